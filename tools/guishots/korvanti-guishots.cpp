// korvanti-guishots OUT_FOLDER: opens the real product GUI on a (virtual)
// display and writes PNG pictures of it: rack-p<N>-u<U>[-scrolled].png for
// every factory program at 2 and 16 rack units (scrolled to the bottom where
// the stack overflows), message-*.png, about.png and selector.png, and
// panel-<module>-factory.png and -second.png for every module panel.
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "kwxBuildPath.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxFormatWrapperLive.h"
#include "kwxGtkFrame.h"
#include "kwxGuiThreadPost.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanel.h"
#include "kwxSkinButtons.h"
#include "kwxStaticText.h"
#include "kwxSplash.h"
#include "kwxTextFile.h"
#include "kwxWindowGrab.h"
#include "kvnShotsRackEdit.h"
#include "kvnPanelShotsB.h"
#include "kvnPanelShots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

// OnInit opens nothing and only lets CallOnInit succeed. No main loop is ever entered, so main
// runs the events itself through pump.
class ShotApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void pump()
{
    // Handling one event can queue another, so several rounds are made. The number is fixed: this
    // does not wait until the queue is empty.
    for (int i = 0; i < 6; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

// A picture of one colour shows nothing: a failure.
bool blank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    // Each byte is compared with the same channel of the first pixel: byte 7 is green, as 7 % 3 is
    // 1, and is held against byte 1. A picture of a single pixel therefore counts as blank.
    for (long i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

// Works on a copy, so dropping the alpha leaves the caller's bitmap as it was. The result is also
// printed, and callers turn false into one more failure.
bool save(kwxBitmap& picture, const std::string& path)
{
    wxImage image = picture.cloneToImage();
    if (image.HasAlpha())
        image.ClearAlpha();
    const bool ok = !blank(image) && image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

using Engine = KvnNative_lxpr<float, 0>;

// Call this before createGUI, as each caller here does, so that the new GUI is built with the
// height already stored.
void setUnits(Engine& engine, int units)
{
    kwxTextFile* options = engine.openOptionsFile(true);
    engine.setPref(options, "unit_height", static_cast<unsigned int>(units));
    engine.closeOptionsFile(options);
}

// The dialog's face with its labels over it, as it shows.
std::unique_ptr<kwxBitmap> composeMessage(kwxMessageDialog& dialog)
{
    auto shot = std::make_unique<kwxBitmap>(dialog.getFace()->GetWidth(), dialog.getFace()->GetHeight());
    shot->copyDirect(dialog.getFace());
    for (wxWindow* child : dialog.GetChildren())
        if (auto* label = dynamic_cast<kwxStaticText*>(child); label != nullptr && label->composeNow())
            shot->normal(label->getCanvas(), label->GetPosition().x, label->GetPosition().y, 1.0f);
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanti-guishots OUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    // A private shared folder, seeded from the build's data tree.
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-shots-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, hence the mutable string. The same
    // string later names the folder to remove.
    if (mkdtemp(tmpl.data()) == nullptr)
        return 1;
    // Set before the directory setup below. The last argument 1 replaces a shared folder already
    // in the environment, while a data folder given by the caller is kept.
    setenv("KORVANTI_SHARED_DIR", tmpl.c_str(), 1);
    if (std::getenv("KORVANTI_DATA_DIR") == nullptr)
        setenv("KORVANTI_DATA_DIR", KVN_BUILD_DATA_DIR, 1);

    // The toolkit owns the app object from here on; wxEntryCleanup deletes it.
    wxApp::SetInstance(new ShotApp);
    // The toolkit is told of one argument only, the program name, so it does not try to parse
    // OUT_FOLDER.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "korvanti-guishots: no display\n");
        return 1;
    }
    kwxMarkGuiThread();
    kwxStillGtkAnimations(); // pictures of controls at rest, never half way
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    kvnInstallProductGui();
    int failures = 0;
    {
        // The scope ends the engine and its wrapper, in that order, before the later shots make
        // engines of their own and before wxEntryCleanup shuts the toolkit down.
        kwxFormatWrapperLive wrapper;
        Engine engine(&wrapper);
        engine.postCtor(-1, -1);
        for (int units : {2, 16}) {
            for (int program = 0; program <= 5; ++program) {
                // The height and the program are both set before the GUI exists, so every picture
                // starts from a fresh GUI, not from one resized or still scrolled by the previous
                // turn.
                setUnits(engine, units);
                engine.loadProgram(program);
                auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxDefaultPosition, wxSize(800, 1100));
                frame->Show();
                kwxGenericGUI* gui = engine.createGUI(frame);
                pump();
                const std::string base = out + "/rack-p" + std::to_string(program) + "-u" + std::to_string(units);
                failures += save(*kwxComposeRackWithControls(gui), base + ".png") ? 0 : 1;
                // A rack unit is counted as 64 pixels: at 2 units a stack taller than 128 is also
                // shot scrolled, at 16 units only one taller than 1024.
                if (gui->getTotalHeight() > units * 64) {
                    for (int i = 0; i < 64; ++i)
                        gui->wheelStep(-120);
                    failures += save(*kwxComposeRackWithControls(gui), base + "-scrolled.png") ? 0 : 1;
                }
                // The GUI goes before the frame that holds it. Destroy only queues a top-level
                // window for deletion, so the pump is what really removes it before the next frame
                // opens.
                engine.OnDestroyGUI();
                frame->Destroy();
                pump();
            }
        }

        failures += kvnShootPanelsB(engine, out);

        // The panel shots above used this same engine and left their own modules in it, so the
        // height and the program are set again.
        setUnits(engine, 8);
        engine.loadProgram(0);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        kwxGenericGUI* gui = engine.createGUI(frame);
        pump();
        struct Message
        {
            int style;
            const char* name;
            const char* text;
        };
        const Message messages[] = {
            {0x204, "message-error", "Please reinstall program.\nCould not load resource file."},
            {0x40A, "message-question", "Delete the bank \"My sounds\"?\n\nIts programs cannot be recovered."},
            {0x814, "message-ok-cancel", "The export function saves the preset currently selected\nin the drop "
                                         "down list."},
            {0x804, "message-info", "Bank 3 does not exist"},
        };
        for (const Message& m : messages) {
            // ShowModal is not called, so nothing waits for an answer; the picture is put together
            // from the dialog's face and labels.
            kwxMessageDialog dialog(static_cast<kwxGenericGUI*>(gui), m.style, wxString::FromUTF8(m.text));
            failures += save(*composeMessage(dialog), out + "/" + m.name + ".png") ? 0 : 1;
        }

        kwxSplash* about = kvnOpenAbout(&engine, frame);
        pump();
        failures += save(*about->composeCanvas(), out + "/about.png") ? 0 : 1;
        about->Destroy();
        pump();

        // The selector is made of toolkit controls: its picture is read back.
        {
            // Kept in an inner scope so that it is gone before OnDestroyGUI below. A toolkit
            // parent deletes the children it still has, which must not happen to an object on the
            // stack.
            kwxFileSelector selector(gui, 10000, "File Selector", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
            wxArrayString suffixes;
            suffixes.Add("bank");
            selector.SetupLoad(g_sharedDirectory, g_sharedDirectory + "/banks", suffixes, "Importing bank");
            selector.Show();
            // The order matters: the pixels come from the window itself, so it has to be shown,
            // settled and drawn before it is grabbed.
            kwxSettleWindow(&selector);
            kwxWaitFrameDrawn(&selector);
            // Its own pixels, read from the X server: nothing lying over it shows.
            const kwxWindowGrab shot = kwxGrabWindow(&selector);
            const std::string path = out + "/selector.png";
            const bool ok = shot.ok() && !shot.isOneColour() && shot.writePng(path);
            std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
            failures += ok ? 0 : 1;
            selector.Hide();
        }
        engine.OnDestroyGUI();
        frame->Destroy();
        pump();
    }
    failures += kvnShotsRackEdit(out);
    failures += kvnWritePanelShots(out);
    wxEntryCleanup();
    std::error_code ec;
    // With an error code given, a folder that cannot be removed neither throws nor changes the
    // exit status.
    std::filesystem::remove_all(tmpl, ec);
    return failures == 0 ? 0 : 1;
}
