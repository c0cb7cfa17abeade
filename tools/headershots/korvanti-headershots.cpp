// korvanti-headershots OUT_FOLDER: writes header.png (the chain header with a
// program loaded, levels shown and input normalising), options.png and
// options-expert.png (the options dialog, expert part hidden and shown),
// midimap-list.png and midimap-single.png (the MIDI map dialog in its two modes).
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "autoParamMidiMap.h"
#include "chainHeaderPanel.h"
#include "kvnoptions.h"
#include "kwxBuildPath.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxFormatWrapperLive.h"
#include "kwxGuiThreadPost.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "kwxModulePanel.h"
#include "kwxPushButton.h"
#include "kwxTextFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace {

// Exists so that the toolkit has a GUI application object. OnInit opens no window and main never
// calls OnRun, so events are handled only while a settle or a wait runs them.
class ShotApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Runs the event loop and the panels' pending reflections until nothing is left.
void settleStep()
{
    kwxModulePanel::reflectPendingPanels();
}
void settle()
{
    kwxSettle(settleStep);
}

// True when every pixel equals the first. Each byte is compared with the same channel of pixel 0:
// byte 7 is the green of pixel 2 and is checked against byte 1. An image of one pixel also counts
// as blank.
bool blank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    for (long i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

bool write(wxImage image, const std::string& path)
{
    if (image.HasAlpha())
        image.ClearAlpha();
    // The tests run left to right: blank() reads the pixel data, so IsOk() has to come before it.
    // A picture of one flat colour counts as a failure and is not saved.
    const bool ok = image.IsOk() && !blank(image) && image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// A panel of skinned controls from its own pictures: background, then each face.
wxImage composePanel(kwxModulePanel* panel)
{
    // The background sets the size of the picture. Without one the result is an invalid image,
    // which write() reports as failed.
    const kwxBitmap* background = panel->getBackground();
    if (background == nullptr)
        return wxImage();
    kwxBitmap shot(background->GetWidth(), background->GetHeight());
    shot.copyDirect(background);
    // Only direct children that are kwxControl, shown and successfully composed are drawn, in
    // child order, so a later one covers an earlier one where they overlap.
    for (wxWindow* child : panel->GetChildren())
        if (auto* c = dynamic_cast<kwxControl*>(child))
            if (c->IsShown() && c->composeNow())
                shot.normal(c->getCanvas(), child->GetPosition().x, child->GetPosition().y, 1.0f);
    return shot.cloneToImage();
}

// A dialog of toolkit controls is read back from the display.
wxImage grab(wxWindow* window)
{
    // Show() returns at once, unlike ShowModal(), so the caller goes on. The window stays open
    // afterwards and the caller hides it.
    window->Show();
    return kwxShownPicture(window, settleStep);
}

using Engine = KvnNative_lxpr<float, 0>;

} // namespace

// Returns 2 for a missing argument, 1 when setup or any picture failed, and 0 otherwise. A failed
// picture is only counted, so the remaining ones are still taken.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanti-headershots OUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-headershots-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so from here tmpl holds the real folder name that is
    // exported below and removed at the end.
    if (mkdtemp(tmpl.data()) == nullptr)
        return 1;
    setenv("KORVANTI_SHARED_DIR", tmpl.c_str(), 1);
    if (std::getenv("KORVANTI_DATA_DIR") == nullptr)
        setenv("KORVANTI_DATA_DIR", KVN_BUILD_DATA_DIR, 1);

    // Has to be set before wxEntryStart, which would otherwise create an application object of its
    // own. wxEntryCleanup deletes it.
    wxApp::SetInstance(new ShotApp);
    // A count of 1 shows the toolkit only the program name, so it does not try to parse
    // OUT_FOLDER.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "korvanti-headershots: no display\n");
        return 1;
    }
    kwxMarkGuiThread();
    kwxStillGtkAnimations();
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    kvnInstallProductGui();
    int failures = 0;
    {
        // Declared before the engine that is given its address, so it is destroyed after it. The
        // enclosing block ends before wxEntryCleanup, while the toolkit is still up.
        kwxFormatWrapperLive wrapper;
        Engine engine(&wrapper);
        engine.postCtor(-1, -1);
        kwxTextFile* options = engine.openOptionsFile(true);
        engine.setPref(options, "unit_height", 6u);
        engine.closeOptionsFile(options);
        engine.loadProgram(2);
        engine.enableLimiter(true);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanti", wxPoint(0, 0), wxSize(800, 500));
        frame->Show();
        auto* gui = static_cast<KvgGUI*>(engine.createGUI(frame));
        // On the screen before the first dialog: the window manager gives the
        // focus to the window mapped last.
        kwxWaitPainted(frame, settleStep);
        auto* header = dynamic_cast<chainHeaderPanel*>(gui->getHeaderPanel());
        if (header == nullptr) {
            std::fprintf(stderr, "korvanti-headershots: no chain header\n");
            ++failures;
        } else {
            // Stopped before the values below are set, so that a tick cannot come between them and
            // the picture.
            header->levelsTimer()->Stop();
            header->inputKnob()->setValue(4.5f);
            header->outputKnob()->setValue(-6.0f);
            header->normalizeInputButton()->press(true, false);
            for (const char* meter : {"IDS_PROGRESS_INPUT", "IDS_PROGRESS_OUTPUT", "IDS_PROGRESS_DAC"})
                if (auto* c = dynamic_cast<kwxControl*>(header->FindWindow(wxXmlResource::GetXRCID(meter))))
                    c->setValue(meter[13] == 'I' ? -14.0f : meter[13] == 'O' ? -9.0f : -7.5f);
            if (header->limitLamp() != nullptr)
                header->limitLamp()->setValue(1.0f);
            failures += write(composePanel(header), out + "/header.png") ? 0 : 1;

            // On the stack, so it is destroyed at the end of this branch, while its parent header
            // still exists.
            Kvnoptions dialog(header, chainHeaderPanel::kOptionsDialogId, "Options...", wxDefaultPosition,
                              wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
            dialog.setPlugin(&engine);
            failures += write(grab(&dialog), out + "/options.png") ? 0 : 1;
            dialog.m_pExpert->SetValue(true);
            // SetValue changes a control without sending an event, so each handler is called by
            // hand with an event made for it.
            wxCommandEvent expert(wxEVT_CHECKBOX, Kvnoptions::ID_EXPERT);
            dialog.OnCheckbox9Click(expert);
            dialog.m_pVstOverride->SetValue(true);
            wxCommandEvent vst(wxEVT_CHECKBOX, Kvnoptions::ID_VST_OVERRIDE);
            dialog.OnSMacVstOverrideClick(vst);
            dialog.m_pVstLegacy->SetValue(true);
            wxCommandEvent legacy(wxEVT_RADIOBUTTON, Kvnoptions::ID_VST_LEGACY);
            dialog.OnRadiobuttonVSTLegacy(legacy);
            failures += write(grab(&dialog), out + "/options-expert.png") ? 0 : 1;
            dialog.Hide();
        }
        // A few mappings, as a player would have made them.
        {
            // A copy, so the iterator stays valid whatever createNewMidiMap does to the engine's
            // own list.
            const kwxAutoParamList entries = *engine.getAutoParamList();
            const int learned[][2] = {{0xB0, 7}, {0xB0, 11}, {0x90, 60}, {0xE0, 0}};
            auto entry = entries.begin();
            // Round 2 skips both its entry and its pair, so entries 0, 1 and 3 are mapped, the
            // last to {0xE0, 0}. A shorter list ends the loop early.
            for (int i = 0; i < 4 && entry != entries.end(); ++i, ++entry)
                if (i != 2)
                    engine.createNewMidiMap(entry->iModule, entry->iParamId, learned[i][0], learned[i][1]);
        }
        {
            auto* list = static_cast<autoParamMidiMap*>(kvnMakeMidiLearnDialog(frame, &engine, -1, -1));
            // Rows count from 0, so this is the third. The dialog's choice and the list control's
            // highlight are set separately.
            list->chooseRow(2);
            list->list()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            failures += write(grab(list), out + "/midimap-list.png") ? 0 : 1;
            list->Hide();
            // Deleted directly, not through Destroy(), which would put it off; the dialog is gone
            // before the next one is made.
            delete list;
        }
        {
            auto* single = static_cast<autoParamMidiMap*>(kvnMakeMidiLearnDialog(frame, &engine, 0, 12));
            failures += write(grab(single), out + "/midimap-single.png") ? 0 : 1;
            single->Hide();
            delete single;
        }
        engine.OnDestroyGUI();
        // Destroy() only queues a top-level window for deletion. The settle() after it lets that
        // happen while the engine and wrapper still exist.
        frame->Destroy();
        settle();
    }
    wxEntryCleanup();
    std::error_code ec;
    // With an error code this overload does not throw on a file system error, and a folder that
    // cannot be removed leaves the exit status alone.
    std::filesystem::remove_all(tmpl, ec);
    return failures == 0 ? 0 : 1;
}
