// Screenshots of the circuit-part editors: each editor window on a test
// record (the power supply on "Ideal" and on "Tube sagging"), the output
// transformer's drive/flux loop, every component picture of the skin at
// twice its size, and the tweak overview before and after its speakers and
// miking editors have run. Needs a display (run under xvfb-run).
#include "TweakModuleCabinetBox.h"
#include "TweakModuleDB.h"
#include "TweakModuleMiking.h"
#include "TweakModuleNFB.h"
#include "TweakModulePowerSupply.h"
#include "TweakModuleSpeakers.h"
#include "TweakModuleTonestack.h"
#include "TweakModuleTransformer.h"
#include "kwxDirectories.h"
#include "kwxStaticBitmap.h"
#include "kwxTweakEditorTable.h"
#include "kwxTweakOverview.h"
#include "kwxcTonestack.h"
#include "kwxEditorTweaks.h"
#include "kwxFakeCoreAccess.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "tweakModuleDialog.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

wxString g_out;
int g_failures = 0;

// A picture of one colour shows nothing.
bool blank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    for (long i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

void save(const wxImage& image, const char* name)
{
    const wxString path = g_out + "/" + name;
    const bool ok = image.IsOk() && !blank(image) && image.SaveFile(path, wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", static_cast<const char*>(path.utf8_str()));
    g_failures += ok ? 0 : 1;
}

// The dialog's client area as the display shows it.
void shoot(wxDialog& dialog, const char* name)
{
    dialog.Show();
    save(kwxShownPicture(&dialog), name);
    dialog.Hide();
    kwxSettle();
}

wxImage skinPicture(const std::string& name)
{
    wxImage image;
    const wxString path = g_resourceDirectory + "/skins/" + wxString::FromUTF8(name);
    if (wxFileName::FileExists(path))
        image.LoadFile(path, wxBITMAP_TYPE_ANY);
    return image;
}

// Every component picture of the circuit-part editors, twice their size, on
// the overview's board colour, each named below.
void pictureSheet()
{
    std::vector<std::string> names = {"tweak_db.png", "tweak_cabinet_box.png", "tweak_speakers_1.png",
                                      "tweak_speakers_2.png", "tweak_speakers_4.png", "tweak_mike_none.png"};
    for (int n = 0; n < 20; ++n)
        names.push_back("tweak_mike_" + std::to_string(n) + ".png");
    const int cell = 150, columns = 6;
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    wxBitmap sheet(cell * columns, cell * rows, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(24, 72, 44)));
        dc.Clear();
        dc.SetFont(wxFontInfo(9));
        dc.SetTextForeground(wxColour(235, 230, 210));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int x = static_cast<int>(i % columns) * cell, y = static_cast<int>(i / columns) * cell;
            wxImage picture = skinPicture(names[i]);
            if (picture.IsOk()) {
                picture.Rescale(picture.GetWidth() * 2, picture.GetHeight() * 2, wxIMAGE_QUALITY_NEAREST);
                dc.DrawBitmap(wxBitmap(picture), x + (cell - picture.GetWidth()) / 2, y + 8, true);
            } else {
                ++g_failures;
                std::printf("missing picture %s\n", names[i].c_str());
            }
            const wxString label = wxString::FromUTF8(names[i]);
            const wxSize extent = dc.GetTextExtent(label);
            dc.DrawText(label, x + (cell - extent.x) / 2, y + cell - 26);
        }
    }
    save(sheet.ConvertToImage(), "circuit-part-pictures.png");
}

void pickChoice(wxChoice* choice, int n)
{
    choice->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(n);
    choice->GetEventHandler()->ProcessEvent(e);
}

// Grabs the overview's client area as the display shows it, the board part
// painted again by the overview itself over the picture read back, so that no
// other window passing over the display spoils it.
wxImage grabOverview(tweakModuleDialog& overview)
{
    overview.Show();
    const wxSize size = overview.GetClientSize();
    wxBitmap shot(kwxShownPicture(&overview));
    {
        wxMemoryDC target(shot);
        wxBitmap painted(size);
        wxMemoryDC own(painted);
        overview.paint(own);
        const int boardBottom = kwxBoardHeight + 2 * kwxBoardOffset;
        target.Blit(0, 0, size.x, std::min(size.y, boardBottom), &own, 0, 0);
    }
    return shot.ConvertToImage();
}

// Clicks the overview's entry of type (the editor opens through the editor
// table, as a person's click opens it); act runs on the modal editor, then "Done".
template <typename Dialog>
bool clickEntry(tweakModuleDialog& overview, int type, const std::function<void(Dialog&)>& act)
{
    const TWEAK_PARAM* entry = nullptr;
    for (const TWEAK_PARAM& e : overview.tweaks().entries)
        if (e.type == type)
            entry = &e;
    if (entry == nullptr)
        return false;
    bool acted = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d != nullptr && d->IsModal()) {
                kwxWaitPainted(d); // shown and laid out, as a person acts on it
                act(*d);
                wxCommandEvent done(wxEVT_BUTTON, 10027);
                d->GetEventHandler()->ProcessEvent(done);
                acted = true;
                return;
            }
    });
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = entry->x + kwxBoardOffset;
    click.m_y = entry->y + kwxBoardOffset;
    click.SetEventObject(&overview);
    overview.GetEventHandler()->ProcessEvent(click);
    kwxSettle();
    return acted;
}

// The share of pixels that differ inside a square around a board point.
double changedAround(const wxImage& a, const wxImage& b, int x, int y, int half)
{
    int changed = 0, all = 0;
    for (int j = std::max(0, y - half); j < std::min({a.GetHeight(), b.GetHeight(), y + half}); ++j)
        for (int i = std::max(0, x - half); i < std::min({a.GetWidth(), b.GetWidth(), x + half}); ++i) {
            ++all;
            changed += a.GetRed(i, j) != b.GetRed(i, j) || a.GetGreen(i, j) != b.GetGreen(i, j) ||
                       a.GetBlue(i, j) != b.GetBlue(i, j);
        }
    return all == 0 ? 0.0 : static_cast<double>(changed) / all;
}

// The overview of a module with a level, a cabinet, speakers and a microphone
// (test records: no module adds them), before and after the speakers editor
// is set to four speakers and the miking editor to "LX70 Omni", both run by
// clicking their pictures on the board.
void overviewAfterEditors(wxWindow* parent)
{
    float32le level;
    level = 0.0f;
    float gain[2] = {1, 1}, compensation[2] = {1, 1};
    CABINETBOX_SET box{};
    box.height = 0.6f;
    box.width = 0.7f;
    box.depth = 0.3f;
    box.speakers = 1;
    SPEAKER_MODEL_SET model{};
    model.model = 3;
    MIKING_SET mic{};
    mic.distance = 0.5f;
    mic.position = 0.3f;
    mic.present = 0;
    mic.microphone = 0;

    kwxFakeCoreAccess module;
    module.entries = [&](kwxTweakList& list) {
        kwxAddLevelTweak(list, &level, gain, compensation, 2, "Output level");
        kwxAddCabinetTweak(list, &box, "Cabinet size", 0, -1, -1);
        kwxAddSpeakersTweak(list, &box, &model, "Speakers", 0, -1, -1);
        kwxAddMikingTweak(list, &mic, 0, -1, -1);
    };
    tweakModuleDialog overview(parent, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &module);
    overview.composeBoard();
    const wxImage before = grabOverview(overview);
    save(before, "circuit-parts-overview-before.png");

    const bool speakersRan = clickEntry<TweakModuleSpeakers>(
        overview, kwxTweakList::kSpeakers, [](TweakModuleSpeakers& d) { pickChoice(d.countChoice(), 2); });
    const bool mikingRan = clickEntry<TweakModuleMiking>(overview, kwxTweakList::kMicrophone,
                                                         [](TweakModuleMiking& d) { pickChoice(d.choice(), 8); });
    const wxImage after = grabOverview(overview);
    save(after, "circuit-parts-after-editors.png");

    // Each renewed picture shows on the board where its entry stands.
    std::string pictures[2];
    double changed[2] = {0, 0};
    int n = 0;
    for (const TWEAK_PARAM& e : overview.tweaks().entries)
        if (e.type == kwxTweakList::kSpeakers || e.type == kwxTweakList::kMicrophone) {
            pictures[n] = e.picture;
            changed[n] = changedAround(before, after, e.x + kwxBoardOffset, e.y + kwxBoardOffset, 20);
            ++n;
        }
    std::printf("after the editors: %s (%.0f %% of its square changed), %s (%.0f %%)\n", pictures[0].c_str(),
                100 * changed[0], pictures[1].c_str(), 100 * changed[1]);
    if (!speakersRan || !mikingRan || n != 2 || pictures[0] != "tweak_speakers_4.png" ||
        pictures[1] != "tweak_mike_7.png" || box.speakers != 4 || mic.present != 1 || mic.microphone != 7 ||
        changed[0] < 0.1 || changed[1] < 0.1) {
        std::printf("FAILED the overview after the speakers and miking editors\n");
        ++g_failures;
    }
    overview.Hide();
    kwxSettle();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvanti-partshots <data folder> <output folder>\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("korvanti-partshots: no display, nothing to show (run under xvfb-run)\n");
        return 77;
    }
    wxApp::SetInstance(new ShotApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::printf("korvanti-partshots: the display cannot be opened\n");
        return 77;
    }
    g_resourceDirectory = wxString::FromUTF8(argv[1]);
    g_out = wxString::FromUTF8(argv[2]);
    wxFileName::Mkdir(g_out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    kwxInstallTweakEditors();
    kwxStillGtkAnimations(); // pictures of controls at rest, never half way
    {
        // Away from the top left, where most other windows of a shared display open.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "overview", wxPoint(480, 560), wxSize(760, 420));
        frame->Show();
        // On the screen before the first editor: the window manager gives
        // the focus to the window mapped last.
        kwxWaitPainted(frame);
        const wxSize size(400, 300);

        TRANSFORMER_SET transformer{};
        transformer.matching = 3;
        transformer.primaryHighPass = 10.0f;
        transformer.secondaryLowPass = 12000.0f;
        transformer.directContribution = 0.05f;
        transformer.matchingCoefficient = -1.0f;
        transformer.fluxLeakage = 0.0003f;
        {
            TweakModuleTransformer d(frame, wxID_ANY, "Audio transformer", wxDefaultPosition, size);
            d.setStruct(&transformer);
            shoot(d, "editor-transformer.png");
            if (kwxBitmap* loop = d.picture()->getBitmap())
                save(loop->cloneToImage(), "editor-transformer-loop.png");
        }
        {
            float32le coefficient;
            coefficient = -2.5f;
            TweakModuleNFB d(frame, wxID_ANY, "Feedback loop (NFB)", wxDefaultPosition, size);
            d.setStruct(&coefficient, nullptr);
            shoot(d, "editor-feedback.png");
        }
        for (int t : {0, 1}) {
            RECTIFIER_SET rectifier{};
            kwxcPowerSupply<float, 0>::loadTemplate(t, rectifier);
            TweakModulePowerSupply d(frame, wxID_ANY, "Power supply", wxDefaultPosition, size);
            d.setStruct(&rectifier);
            shoot(d, t == 0 ? "editor-supply-ideal.png" : "editor-supply-tube-sagging.png");
        }
        {
            TONESTACK_SET tonestack{};
            tonestack.type = 7;
            TweakModuleTonestack d(frame, wxID_ANY, "Tone stack", wxDefaultPosition, size);
            d.setStruct(&tonestack);
            shoot(d, "editor-tonestack.png");
        }
        {
            float32le level;
            level = 6.0f;
            float gain[2], compensation[2];
            TweakModuleDB d(frame, wxID_ANY, "Output level", wxPoint(100, 100), size);
            d.setStruct(&level, gain, compensation, 2);
            shoot(d, "editor-level.png");
        }
        CABINETBOX_SET box{};
        box.height = 0.512f;
        box.width = 0.6f;
        box.depth = 0.3f;
        box.speakers = 2;
        {
            TweakModuleCabinetBox d(frame, wxID_ANY, "Cabinet size", wxDefaultPosition, size);
            d.setStruct(&box);
            shoot(d, "editor-cabinet.png");
        }
        {
            SPEAKER_MODEL_SET model{};
            model.model = 3;
            TweakModuleSpeakers d(frame, wxID_ANY, "Speakers", wxDefaultPosition, size);
            d.setStruct(&box, &model);
            shoot(d, "editor-speakers.png");
        }
        {
            MIKING_SET mic{};
            mic.distance = 1.0f;
            mic.position = 0.25f;
            mic.angle = 1.2f;
            mic.present = 1;
            mic.microphone = 7;
            TweakModuleMiking d(frame, wxID_ANY, "Microphone", wxDefaultPosition, size);
            d.setStruct(&mic);
            shoot(d, "editor-miking.png");
        }
        pictureSheet();
        overviewAfterEditors(frame);
        frame->Destroy();
        kwxSettle();
    }
    wxEntryCleanup();
    return g_failures == 0 ? 0 : 1;
}
