// Pictures of editing the rack: the face menu over a module, the module
// chooser on two categories, a drag that moves and one that deletes, and the
// name edit of a module preset save.
#include "kvnShotsRackEdit.h"

#include "KvnNative_lxpr.h"
#include "chooseModuleDialog.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxFormatWrapperLive.h"
#include "kwxGenericGUI.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "kwxModulePanel.h"
#include "kwxPopupMenu.h"
#include "kwxTextFile.h"
#include "kwxWindowGrab.h"

#include <cstdio>
#include <memory>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace {

using Engine = KvnNative_lxpr<float, 0>;

// Each turn of a wait also shows the panels' pending reflections.
void reflect()
{
    kwxModulePanel::reflectPendingPanels();
}

// Runs the event loop and the reflections until nothing is left.
void settle()
{
    kwxSettle(reflect);
}

bool blank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    for (long i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

bool saveImage(wxImage image, const std::string& path)
{
    if (image.HasAlpha())
        image.ClearAlpha();
    const bool ok = image.IsOk() && !blank(image) && image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

bool save(const kwxBitmap* picture, const std::string& path)
{
    if (picture == nullptr) {
        std::printf("FAILED %s\n", path.c_str());
        return false;
    }
    return saveImage(const_cast<kwxBitmap*>(picture)->cloneToImage(), path);
}

// A window made of toolkit controls: its own pixels are read back from the
// X server (XGetImage on the window, so nothing lying over it shows).
bool grab(wxWindow* window, const std::string& path)
{
    window->Raise();
    kwxSettleWindow(window);
    kwxWaitFrameDrawn(window); // as it is now: a control set just before may not be drawn yet
    const kwxWindowGrab shot = kwxGrabWindow(window);
    const bool ok = shot.ok() && !shot.isOneColour() && shot.writePng(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

int stockIndex(Engine& engine, const char* name)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return engine.findFirstFromStock(buffer);
}

} // namespace

int kvnShotsRackEdit(const std::string& out)
{
    int failures = 0;
    kwxFormatWrapperLive wrapper;
    Engine engine(&wrapper);
    engine.postCtor(-1, -1);
    {
        kwxTextFile* options = engine.openOptionsFile(true);
        engine.setPref(options, "unit_height", 10u);
        engine.closeOptionsFile(options);
    }
    engine.setNullPreset();
    for (const char* name : {"ped_overdrive", "amp_tarvexZephron", "chorus", "delay2"})
        engine.insertModuleLast(stockIndex(engine, name));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(800, 700));
    frame->Show();
    kwxGenericGUI* gui = engine.createGUI(frame);
    gui->refreshModuleConfiguration(true);
    // On the screen where the window manager put it before the pointer goes there.
    kwxSettleWindow(frame);
    settle();

    // The face menu over the amplifier, an entry under the pointer.
    {
        kwxModulePanel* amp = engine.getModuleGUI(1, gui);
        wxUIActionSimulator sim;
        const wxPoint at = amp->ClientToScreen(wxPoint(300, 60));
        kwxMovePointer(sim, at, reflect);
        PopupMenuWrapper(amp, amp->buildFaceMenu());
        kwxWaitFor("the face menu", [] { return kwxPopupMenu::current() != nullptr; }, reflect);
        kwxPopupMenu* menu = kwxPopupMenu::current();
        if (menu != nullptr)
            kwxSettleWindow(menu); // at its place, which the picture takes
        if (menu != nullptr && menu->itemRects().size() > 2) {
            const wxRect row = menu->itemRects()[1];
            wxMouseEvent hover(wxEVT_MOTION);
            hover.m_x = row.x + row.width / 2;
            hover.m_y = row.y + row.height / 2;
            menu->OnMouseMove(hover);
            std::unique_ptr<kwxBitmap> shot = kwxComposeRackWithControls(gui);
            std::unique_ptr<kwxBitmap> view = menu->composeView();
            const wxPoint place = gui->ScreenToClient(menu->GetScreenPosition());
            shot->normal(view.get(), place.x, place.y, 1.0f);
            failures += save(shot.get(), out + "/face-menu.png") ? 0 : 1;
            menu->closeParentMenu();
        } else {
            std::printf("FAILED %s/face-menu.png\n", out.c_str());
            ++failures;
        }
        kwxWaitFor("the face menu to close", [] { return kwxPopupMenu::current() == nullptr; }, reflect);
        settle(); // its levels go once the toolkit is idle
    }

    // The chooser on the amplifiers, then on the stomp boxes.
    {
        chooseModuleDialog chooser(gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512),
                                   wxDEFAULT_DIALOG_STYLE);
        chooser.loadCategoriesAndModules(*engine.getAvailableCategories(), *engine.getAvailableCores(), 4);
        chooser.Show();
        failures += grab(&chooser, out + "/chooser-amps.png") ? 0 : 1;
        wxCommandEvent stomp(wxEVT_BUTTON, chooseModuleDialog::kCategoryBase + 5);
        chooser.GetEventHandler()->ProcessEvent(stomp);
        failures += grab(&chooser, out + "/chooser-stompboxes.png") ? 0 : 1;
        chooser.Hide();
        settle();
    }

    // Dragging the chorus: over the amplifier (move), then off to the side (delete).
    {
        kwxModulePanel* chorus = engine.getModuleGUI(2, gui);
        const int height = chorus->GetSize().y;
        chorus->dragPress(wxPoint(8, 40));
        chorus->dragMove(wxPoint(8, 40 - height - 60));
        failures += save(chorus->getDragCanvas(), out + "/drag-move.png") ? 0 : 1;
        chorus->dragMove(wxPoint(chorus->GetSize().x + 40, 40 - 30));
        failures += save(chorus->getDragCanvas(), out + "/drag-delete.png") ? 0 : 1;
        // Back on itself: the release changes nothing.
        chorus->dragMove(wxPoint(8, 40));
        chorus->dragRelease();
        settle();
    }

    // Saving a module preset: the name typed into the selector.
    {
        kwxFileSelector selector(gui, 10000, "File Selector", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
        wxArrayString suffixes;
        suffixes.Add("chorus");
        selector.m_hideSuffix = true;
        wxMkdir(g_resourceDirectory + "/moduleparams");
        kwxModulePanel* chorus = engine.getModuleGUI(2, gui);
        for (const char* name : {"crunch", "crunch lead", "shimmer", "wide"})
            chorus->saveModulePreset(g_resourceDirectory + "/moduleparams/" + name);
        selector.SetupSave(g_resourceDirectory + "/moduleparams", wxString(), suffixes, "Save module parameters");
        selector.typeName("crunch");
        selector.Show();
        failures += grab(&selector, out + "/name-edit.png") ? 0 : 1;
        selector.Hide();
    }
    engine.OnDestroyGUI();
    frame->Destroy();
    settle();
    return failures;
}
