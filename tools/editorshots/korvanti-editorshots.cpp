// korvanti-editorshots OUT_FOLDER: opens the model editors on a (virtual)
// display with real module cores and writes what they show as PNG pictures:
// overview-<module>.png for every module type (the ones without components
// show the note), overview-hover.png with a tube's caption, tube-triode.png,
// tube-pentode.png, tube-internals.png, filter-flags0.png,
// filter-flags20002.png, signalio.png, tube-transfer.png and tube-bode.png.
// The windows hold toolkit controls, so their pictures are read back from
// the display. Exit status 0 when every picture shows something, 1 when one
// does not, 77 without a display.
#include "KvnModuleStock.h"
#include "KvnNative_lxpr.h"
#include "kwxBuildPath.h"
#include "Tubeinternalproperties.h"
#include "TweakModuleGenfilter.h"
#include "TweakModuleSignalIO.h"
#include "TweakModuleTubeV2.h"
#include "kwxDirectories.h"
#include "kwxFormatWrapperLive.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "kwxGuiThreadPost.h"
#include "kwxTweakEditorTable.h"
#include "kwxAutoGraph.h"
#include "kwxcModuleCore.h"
#include "tweakModuleDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

// Registers the image handlers, among them the PNG one that grab needs for saving. Windows are
// created later, in main.
class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

// True when all pixels have the colour of the first one, whatever that colour is. Each byte is
// compared with the same channel of pixel 0: byte 7 is the green of pixel 2 and is checked against
// p[1]. One differing byte is enough to count as a picture. The data is read unchecked, so the
// image must be valid.
bool blank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    for (long i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

// Counts the pictures that failed; main makes the exit status from it at the end, so one failure
// does not stop the remaining pictures.
int g_failures = 0;
std::string g_out;

// The window as the display shows it. paintOver, when given, paints what the
// window itself draws (the overview's board) over the picture read back, so
// another program's window passing over the display cannot spoil it.
void grab(wxWindow& window, const std::string& name, const std::function<void(wxDC&)>& paintOver = {})
{
    // Away from the top left, where other programs on the display open their frames.
    const wxSize screen = wxGetDisplaySize();
    // Bottom right corner: on a screen 1920 wide, a window 400 wide goes to x = 1520. A window
    // larger than the screen is held at 0, so its top left stays visible.
    window.Move(std::max(0, screen.x - window.GetSize().x), std::max(0, screen.y - window.GetSize().y));
    window.Show();
    wxImage image = kwxShownPicture(&window);
    const wxSize size = window.GetClientSize();
    wxBitmap shot(image);
    if (paintOver) {
        // Only the board part: the controls below it are the toolkit's.
        wxBitmap painted(size);
        {
            // Both device contexts live in this inner block because a bitmap must be released by
            // its wxMemoryDC before it is used elsewhere; shot is converted right after the block.
            wxMemoryDC own(painted);
            paintOver(own);
            wxMemoryDC target(shot);
            // The board with its margin above and below. A window shorter than this is copied just
            // to its own client height.
            const int boardBottom = kwxBoardHeight + 2 * kwxBoardOffset;
            target.Blit(0, 0, size.x, std::min(size.y, boardBottom), &own, 0, 0);
        }
        image = shot.ConvertToImage();
    }
    const std::string path = g_out + "/" + name;
    // The order counts: blank reads the pixel data, so IsOk comes first, and a blank picture is
    // never written. The line printed below tells which pictures failed.
    const bool ok = image.IsOk() && !blank(image) && image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", path.c_str(), size.x, size.y);
    g_failures += ok ? 0 : 1;
}

// Grabs the modal window of type W that the next call opens, then ends it.
template <typename W>
void grabNextModal(const std::string& name)
{
    // Must be called before the code that opens the window, since that call does not return until
    // the modal window has ended. The queued function then runs inside the modal window's own
    // event loop. The name is captured by value because grabNextModal has returned long before.
    wxTheApp->CallAfter([name] {
        W* modal = nullptr;
        kwxWaitFor("the modal window", [&] {
            // Looks through the open top-level windows for one of type W that is really running
            // modally; a window of that type shown in the ordinary way is not taken.
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<W*>(w); d != nullptr && d->IsModal())
                    modal = d;
            return modal != nullptr;
        });
        // No window came up in time. It is counted as a failed picture, and there is nothing to
        // end.
        if (modal == nullptr) {
            std::printf("FAILED %s: no window opened\n", name.c_str());
            ++g_failures;
            return;
        }
        grab(*modal, name);
        // Ends the modal loop, which lets the blocked click handler in main return.
        modal->EndModal(0);
    });
}

using Engine = KvnNative_lxpr<float, 0>;

// A module type's name and the core made for it. The core is a plain pointer that copies of this
// struct share; main deletes it once, at the end.
struct Module
{
    std::string identifier;
    kwxcModuleCore<float, 0>* core = nullptr;
};

// The nth entry of a type, counted from 0, or null when there are fewer. nth goes down just on
// entries whose type matches, because && skips the second test otherwise. The result points into
// the overview's own table, so the overview must outlive its use.
const TWEAK_PARAM* find(tweakModuleDialog& overview, int type, int nth = 0)
{
    for (const TWEAK_PARAM& e : overview.tweaks().entries)
        if (e.type == type && nth-- == 0)
            return &e;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanti-editorshots OUT_FOLDER\n");
        return 2;
    }
    g_out = argv[1];
    std::filesystem::create_directories(g_out);
    // mkdtemp replaces the X characters in place, so from then on tmpl holds the path of the new
    // folder. It is also what gets removed at the end.
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-editorshots-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        return 1;
    // The last argument replaces a value that is already set, so the run works in its temporary
    // folder and not in the user's shared one. The data folder below is treated the other way
    // round: a value from outside wins over the build's own.
    setenv("KORVANTI_SHARED_DIR", tmpl.c_str(), 1);
    if (std::getenv("KORVANTI_DATA_DIR") == nullptr)
        setenv("KORVANTI_DATA_DIR", KVN_BUILD_DATA_DIR, 1);
    if (std::getenv("DISPLAY") == nullptr)
        return 77;

    wxApp::SetInstance(new ShotApp);
    // Passes on just the program name, so the toolkit does not try to read OUT_FOLDER as an
    // option.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "korvanti-editorshots: no display\n");
        return 77;
    }
    kwxMarkGuiThread();
    kwxStillGtkAnimations();
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    kwxInstallTweakEditors();
    {
        // The engine holds a pointer to the wrapper, so it is declared second and destroyed first.
        // The surrounding block makes both go away before wxEntryCleanup shuts the toolkit down.
        kwxFormatWrapperLive wrapper;
        Engine engine(&wrapper);
        engine.postCtor(-1, -1);
        kwxModuleCoreInfoList stock;
        kvnLoadModuleStock(stock);
        std::vector<Module> modules;
        for (const MODULE_CORE_INFO& info : stock) {
            // Stock entries that are marked unavailable or have no creator for float cores are
            // passed over, and so are creators that return null.
            if (!info.bAvailable || info.pfnCreateFloat == nullptr)
                continue;
            Module m;
            m.identifier = info.strName.utf8_string();
            m.core = info.pfnCreateFloat(&engine);
            if (m.core == nullptr)
                continue;
            m.core->prepare();
            modules.push_back(m);
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "editors", wxPoint(0, 0), wxSize(200, 100));
        frame->Show();
        // On the screen before the first editor: the window manager gives
        // the focus to the window mapped last.
        kwxWaitPainted(frame);

        // All modules whose overview shows just the note would give the same picture, so the first
        // of them is saved as overview-none.png and the others are skipped.
        bool noneShown = false;
        for (const Module& m : modules) {
            tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, m.core);
            const bool none = find(overview, kwxTweakList::kPicture) != nullptr &&
                              std::any_of(overview.tweaks().entries.begin(), overview.tweaks().entries.end(),
                                          [](const TWEAK_PARAM& e) { return e.picture == "tweak_none.png"; });
            if (none && noneShown)
                continue;
            noneShown = noneShown || none;
            grab(overview, "overview-" + (none ? std::string("none") : m.identifier) + ".png",
                 [&overview](wxDC& dc) { overview.paint(dc); });
            // Hidden before the next window is grabbed, so that it does not lie over it on the
            // display.
            overview.Hide();
        }

        Module* zephron = nullptr;
        Module* power = nullptr;
        Module* eq = nullptr;
        Module* amp = nullptr;
        // A module missing from the stock leaves its pointer null, and its pictures are skipped
        // without counting as failures. The pointers stay valid because the vector no longer
        // grows. The one called eq is the chorus, used below for its filter.
        for (Module& m : modules) {
            if (m.identifier == "amp_tarvexZephron")
                zephron = &m;
            if (m.identifier == "power_tarvexGlowcrest")
                power = &m;
            if (m.identifier == "chorus")
                eq = &m;
            if (m.identifier == "amp_tarvexGlowcrest")
                amp = &m;
        }
        if (zephron != nullptr) {
            tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, zephron->core);
            overview.composeBoard();
            // The tube nearest the middle of the board.
            const TWEAK_PARAM* tube = nullptr;
            // Just the horizontal distance is compared. With two tubes equally far from the
            // middle, the first one in the table is kept.
            for (const TWEAK_PARAM& e : overview.tweaks().entries)
                if (e.type == kwxTweakList::kTube &&
                    (tube == nullptr || std::abs(e.x - kwxBoardWidth / 2) < std::abs(tube->x - kwxBoardWidth / 2)))
                    tube = &e;
            if (tube != nullptr) {
                wxMouseEvent motion(wxEVT_MOTION);
                // The table counts from the corner of the board and mouse events from the corner
                // of the window, so the board's margin is added.
                motion.m_x = tube->x + kwxBoardOffset;
                motion.m_y = tube->y + kwxBoardOffset;
                overview.Show();
                kwxWaitPainted(&overview);
                // The handler is called directly and needs no real pointer. The picture is painted
                // afterwards, so what the motion changed is in it.
                overview.OnMotion(motion);
                grab(overview, "overview-hover.png", [&overview](wxDC& dc) { overview.paint(dc); });
            }
            overview.Hide();

            // The first tube in the table, which need not be the one hovered above.
            const TWEAK_PARAM* triode = find(overview, kwxTweakList::kTube);
            if (triode != nullptr) {
                TweakModuleTubeV2 editor(frame, wxID_ANY, wxString::FromUTF8(triode->label.c_str()));
                // static_cast checks nothing at run time. The casts fit because find returned an
                // entry of type kTube; the same holds for the signal and filter editors below.
                editor.setStruct(static_cast<TUBE_SET*>(triode->record), zephron->core,
                                 static_cast<II_kwxcTube*>(triode->processor), 1, 0);
                grab(editor, "tube-triode.png");
                wxCommandEvent click;
                // Queued first, then the click that opens the graph: the click handler returns
                // once the queued function has taken its picture and closed the window. The second
                // pair works the same way.
                grabNextModal<kwxAutoGraph>("tube-transfer.png");
                editor.OnButtonTransferClick(click);
                grabNextModal<kwxAutoGraph>("tube-bode.png");
                editor.OnButton2Click(click);
                editor.Hide();

                // Opened on the same tube record as the editor above, which is hidden by now.
                Tubeinternalproperties page(frame, 10029, "Tube internal properties");
                page.setStruct(static_cast<TUBE_SET*>(triode->record));
                grab(page, "tube-internals.png");
                page.Hide();
            }
            const TWEAK_PARAM* io = find(overview, kwxTweakList::kSignalIO);
            if (io != nullptr) {
                TweakModuleSignalIO editor(frame, wxID_ANY, "Input & Output shaping");
                editor.setEngine(zephron->core);
                editor.setStruct(static_cast<SIGNALIO_SET*>(io->record), static_cast<II_kwxcSignalIO*>(io->processor));
                grab(editor, "signalio.png");
                editor.Hide();
            }
        }
        if (power != nullptr || amp != nullptr) {
            // The power module is preferred, and the amp stands in when the stock has no power
            // module.
            Module* m = power != nullptr ? power : amp;
            tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, m->core);
            const TWEAK_PARAM* pentode = nullptr;
            // A tube with a configuration other than 0 is taken as the pentode. The loop does not
            // stop at the first match, so the last one in the table is used.
            for (const TWEAK_PARAM& e : overview.tweaks().entries)
                if (e.type == kwxTweakList::kTube && int(static_cast<TUBE_SET*>(e.record)->configuration) != 0)
                    pentode = &e;
            if (pentode != nullptr) {
                TweakModuleTubeV2 editor(frame, wxID_ANY, wxString::FromUTF8(pentode->label.c_str()));
                editor.setStruct(static_cast<TUBE_SET*>(pentode->record), m->core,
                                 static_cast<II_kwxcTube*>(pentode->processor), 1, 0);
                grab(editor, "tube-pentode.png");
                editor.Hide();
            }
        }
        if (eq != nullptr) {
            // A filter the chorus offers; the flags the graphic equaliser would pass are shown too.
            tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, eq->core);
            const TWEAK_PARAM* band = find(overview, kwxTweakList::kFilterFloat);
            if (band != nullptr) {
                // Same filter, two pictures: a fresh editor is built for each flags value, so
                // nothing carries over from the first to the second.
                for (int flags : {0, 0x20002}) {
                    TweakModuleGenfilter editor(frame, wxID_ANY, wxString::FromUTF8(band->label.c_str()));
                    editor.setEngine(eq->core);
                    editor.setStruct(static_cast<GENFILTER_SET*>(band->record),
                                     static_cast<kwxcGenfilter<float, 0>*>(band->processor), band->instances, flags);
                    grab(editor, flags == 0 ? "filter-flags0.png" : "filter-flags20002.png");
                    editor.Hide();
                }
            }
        }
        // The cores were created with a pointer to the engine, so they are deleted while it still
        // exists. The overviews and editors that used them have already gone out of scope.
        for (Module& m : modules)
            delete m.core;
        // The editors were children of this frame but lived on the stack. They have to be gone
        // before this point, because a window deletes its remaining children itself.
        frame->Destroy();
        kwxSettle();
    }
    wxEntryCleanup();
    std::error_code ec;
    // With an error code passed in, a folder that cannot be removed neither throws nor changes the
    // exit status.
    std::filesystem::remove_all(tmpl, ec);
    return g_failures == 0 ? 0 : 1;
}
