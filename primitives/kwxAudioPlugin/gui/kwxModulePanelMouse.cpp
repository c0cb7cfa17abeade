// The module panel under the mouse: the face menu, the chain edits it starts,
// the module chooser before an insert or replace, and dragging a module to
// another place in the chain or off the rack.
//
// While a drag is armed the panel keeps the drag state (snapshot, canvas,
// band, target); the rack view's canvas is shown by a frameless window laid
// over the rack, since GTK3 draws no client DC over child windows and gives
// sibling windows no dependable stacking.
#include "kwxModulePanel.h"

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "chooseModuleDialog.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxGenericGUI.h"
#include "kwxPopupMenu.h"
#include "kwxRasterPaint.h"
#include "ulxLog.h"

#include "MODULE_CORE_INFO.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/xrc/xmlres.h>

namespace {

// Both tests in zoneAt() are strict: x = 31 is in the left strip, 32 to 718 is face, and 719
// starts the right strip.
constexpr int kLeftStrip = 32;   // x below: left drag strip
constexpr int kRightStrip = 718; // x above: right drag strip
constexpr int kDeleteReach = 10; // sideways beyond the panel by more: delete
constexpr int kRackWidth = kwxGenericGUI::kColumnWidth;

// Shows a drag's canvas over the rack view's panels.
class kwxDragOverlay : public wxPopupWindow
{
public:
    // The overlay keeps the address of the owner's canvas pointer, not the pointer itself. A paint
    // after the canvas has been deleted and the pointer nulled therefore finds null and draws
    // nothing. The pointer variable must outlive the overlay.
    kwxDragOverlay(wxWindow* rack, const kwxBitmap* const* canvas) : m_canvas(canvas)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Create(rack, wxBORDER_NONE);
        // A popup is placed in screen coordinates, so the rack's client origin is converted first.
        // Canvas pixel (0, 0) then lies exactly over the rack's top left corner.
        SetSize(wxRect(rack->ClientToScreen(wxPoint(0, 0)), rack->GetClientSize()));
        Bind(wxEVT_PAINT, &kwxDragOverlay::OnPaint, this);
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
        Show();
    }

    // Shows the rows [top, bottom) of the canvas now.
    void showRows(int top, int bottom)
    {
        const kwxBitmap* canvas = *m_canvas;
        if (canvas == nullptr)
            return;
        // The caller passes unclipped rows: a ghost half above the rack may ask for -40 to 60,
        // which becomes 0 to 60. Rows wholly outside the canvas end up empty and are dropped.
        top = std::max(0, top);
        bottom = std::min(canvas->GetHeight(), bottom);
        if (bottom <= top)
            return;
        RefreshRect(wxRect(0, top, canvas->GetWidth(), bottom - top), false);
        // Update() paints at once; a refresh alone would wait while mouse motions keep coming, and
        // the ghost would lag behind.
        Update();
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        // The paint DC is made before the early returns because wxWidgets requires one in a paint
        // handler even when nothing is drawn.
        wxPaintDC dc(this);
        const kwxBitmap* canvas = *m_canvas;
        if (canvas == nullptr || !canvas->Ok())
            return;
        // Clipping to the canvas keeps the copy below from reading outside it when the window is
        // larger than the picture.
        const wxRect box = GetUpdateRegion().GetBox().Intersect(wxRect(canvas->GetSize()));
        if (box.IsEmpty())
            return;
        // The band is a part of the canvas: fastBlit refuses a source larger
        // than its destination, so the rows are copied with fastBlit2.
        kwxBitmap band(box.width, box.height);
        band.fastBlit2(canvas, 0, 0, box.width, box.height, box.x, box.y);
        kwxDrawRaster(dc, &band, box.GetTopLeft());
    }

    const kwxBitmap* const* m_canvas;
};

// Centres the marker in the box x, y, w, h with integer halves: a 100 wide marker in a 700 wide
// box at x = 0 starts at 350 - 50 = 300. A marker that is null or failed to load is skipped.
void drawCentred(kwxBitmap* canvas, const kwxBitmap* marker, int x, int y, int w, int h)
{
    if (marker == nullptr || !marker->Ok())
        return;
    canvas->normal(marker, x + w / 2 - marker->GetWidth() / 2, y + h / 2 - marker->GetHeight() / 2, 1.0f);
}

} // namespace

// The snapshot is extended by the controls, which are child windows of the panels with canvases of
// their own. They are blended on top in stacking order of the panels, so the result matches what
// the user sees when the drag starts.
std::unique_ptr<kwxBitmap> kwxComposeRackWithControls(kwxGenericGUI* gui)
{
    std::unique_ptr<kwxBitmap> shot = gui->composeSnapshot();
    for (kwxModulePanel* panel : gui->stackedPanels()) {
        const wxPoint at = panel->GetPosition();
        for (wxWindow* child : panel->GetChildren()) {
            // The order of the tests matters: a hidden control is not composed, and composeNow()
            // has to succeed before getCanvas() is used below.
            auto* control = dynamic_cast<kwxControl*>(child);
            if (control == nullptr || !control->IsShown() || !control->composeNow())
                continue;
            const wxPoint c = control->GetPosition();
            // A control's position is relative to its panel, so the two are added: a panel at (0,
            // 200) with a control at (40, 30) puts it at (40, 230).
            shot->normal(control->getCanvas(), at.x + c.x, at.y + c.y, 1.0f);
        }
    }
    return shot;
}

// Draws one step of the drag in three stages: the old band is restored from the snapshot, the
// ghost is blended in, then the outline and marker go on top. Without the restore, earlier ghosts
// would stay behind as a trail. The snapshot itself is never written, so it can serve the whole
// drag. On a bad canvas or snapshot the function returns without touching the two output values.
void kwxComposeDragFeedback(kwxBitmap* canvas, const kwxBitmap* snapshot, const kwxBitmap* background,
                            const kwxBitmap* moveMarker, const kwxBitmap* deleteMarker, int bandTop, int bandBottom,
                            const kwxDragFeedback& feedback, int panelHeight, int* changedTop, int* changedBottom)
{
    if (canvas == nullptr || !canvas->Ok() || snapshot == nullptr || !snapshot->Ok())
        return;
    const int width = canvas->GetWidth();
    const int top = std::max(0, bandTop);
    const int bottom = std::min(canvas->GetHeight(), bandBottom);
    if (bottom > top)
        canvas->fastBlit(snapshot, 0, top, width, bottom - top, 0, top);
    const int x0 = feedback.ghostX;
    const int y0 = feedback.ghostY;
    // The ghost is stronger when letting go here would change the chain, and faint when it would
    // do nothing.
    const bool strong = feedback.kind != kwxDragFeedback::Kind::none;
    int ghostW = kRackWidth;
    int ghostH = panelHeight;
    if (background != nullptr && background->Ok() && background->GetWidth() > 0) {
        ghostW = background->GetWidth();
        ghostH = background->GetHeight();
        canvas->normal(background, x0, y0, strong ? 0.66f : 0.25f);
    } else {
        // No picture to blend: a grey band of the panel's size stands in.
        canvas->set(wxColour(128, 128, 128), x0, std::max(0, y0), x0 + kRackWidth,
                    std::min(canvas->GetHeight(), y0 + panelHeight), strong ? 0.66f : 0.25f);
    }
    const wxColour red(255, 0, 0);
    // The outline and cross start at x = 0 with the rack's width, while the marker is centred on
    // the ghost as it was drawn, which may have the background picture's size.
    if (feedback.kind == kwxDragFeedback::Kind::remove) {
        canvas->DrawEtchedRectangle(wxRect(0, y0, kRackWidth, panelHeight), red, false);
        canvas->drawLine(0, y0, kRackWidth - 1, y0 + panelHeight - 1, red, 1.0f);
        canvas->drawLine(kRackWidth - 1, y0, 0, y0 + panelHeight - 1, red, 1.0f);
        drawCentred(canvas, deleteMarker, x0, y0, ghostW, ghostH);
    } else if (feedback.kind == kwxDragFeedback::Kind::move) {
        drawCentred(canvas, moveMarker, x0, y0, ghostW, ghostH);
        canvas->DrawEtchedRectangle(wxRect(0, y0, kRackWidth - 1, panelHeight), red, false);
    }
    // The changed rows join the old band and the new ghost, so that both the erased and the drawn
    // part get shown. An old band of 100 to 200 and a ghost at 130 with height 100 give 100 to
    // 230. The values may lie outside the canvas; showRows() clips them.
    if (changedTop != nullptr)
        *changedTop = std::min(y0, bandTop);
    if (changedBottom != nullptr)
        *changedBottom = std::max(y0 + panelHeight, bandBottom);
}

// Buttons and menu items can share an id because the event type tells them apart: IDS_TWEAK goes
// to OnTweak from the button and to OnTweakMenu from the menu. Commands from the face menu arrive
// here because the menu is popped up on this panel.
void kwxModulePanel::bindEditEvents()
{
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnEnable, this, XRCID("IDS_ENABLE_MODULE"));
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnToggleMonoStereo, this, XRCID("IDS_BUTTON_MONO_STEREO"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnForceMono, this, XRCID("IDS_FORCE_MONO"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnForceStereo, this, XRCID("IDS_FORCE_STEREO"));
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnTweak, this, XRCID("IDS_TWEAK"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnTweakMenu, this, XRCID("IDS_TWEAK"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnResetPreset, this, XRCID("IDS_RESET"));
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnLoadPreset, this, XRCID("IDS_LOAD_PRESET"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnLoadPreset, this, XRCID("IDS_LOAD_PRESET"));
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnSavePreset, this, XRCID("IDS_SAVE_PRESET"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnSavePreset, this, XRCID("IDS_SAVE_PRESET"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnMidiLearnControl, this, XRCID("IDS_KWX_CONTROL_MIDI_LEARN"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnMidiClearControl, this, XRCID("IDS_KWX_CONTROL_MIDI_CLEAR"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnReplaceModule, this, XRCID("IDS_REPLACE_MODULE"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnInsertModuleBefore, this, XRCID("IDS_INSERT_MODULE_BEFORE"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnInsertModuleAfter, this, XRCID("IDS_INSERT_MODULE_AFTER"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnDeleteModule, this, XRCID("IDS_DELETE_MODULE"));
    // This binding also serves the event that OnDeleteAllModules() queues from another panel to
    // the chain header.
    Bind(wxEVT_MENU, &kwxModulePanel::OnDeleteAllModules, this, XRCID("IDS_DELETE_ALL_MODULES"));
    Bind(wxEVT_LEFT_DOWN, &kwxModulePanel::OnMouseClick, this);
    Bind(wxEVT_RIGHT_DOWN, &kwxModulePanel::OnMouseClick, this);
    // A quick second press arrives as a double click: it is a press all the same.
    Bind(wxEVT_LEFT_DCLICK, &kwxModulePanel::OnMouseClick, this);
    Bind(wxEVT_RIGHT_DCLICK, &kwxModulePanel::OnMouseClick, this);
    Bind(wxEVT_LEFT_UP, &kwxModulePanel::OnMouseUp, this);
    Bind(wxEVT_RIGHT_UP, &kwxModulePanel::OnMouseUp, this);
    Bind(wxEVT_MOTION, &kwxModulePanel::OnMouseMove, this);
    // wxWidgets expects a window that captures the mouse to handle the loss of capture, and
    // asserts if it does not.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kwxModulePanel::OnCaptureLost, this);
}

kwxModulePanel::Zone kwxModulePanel::zoneAt(int x)
{
    if (m_pCore != nullptr && m_pCore->isSplitterModule() != 0)
        return Zone::face; // a splitter has no drag strips
    return x < kLeftStrip || x > kRightStrip ? Zone::dragStrip : Zone::face;
}

// Loads a fresh menu and fits it to the module's present state. The caller receives the menu, or
// null when there is no module or the resource has no such menu.
wxMenu* kwxModulePanel::buildFaceMenu()
{
    if (m_pCore == nullptr)
        return nullptr;
    wxMenu* menu = nullptr;
    {
        wxLogNull quiet; // a skin without the menu is allowed
        menu = wxXmlResource::Get()->LoadMenu("IDS_POPUP_ON_MODULE_FACE");
    }
    if (menu == nullptr)
        return nullptr;
    // The mask decides which entries are usable: 0x11 enables tweak and load preset but greys out
    // save preset.
    const int mask = getButtonsMask();
    const int channels = m_pCore->getCurrentProcessingChannels();
    const bool splitter = m_pCore->isSplitterModule() != 0;
    // A check value of -1 leaves the tick alone, 0 clears it and 1 sets it. Entries that the
    // skin's menu lacks are passed over, and the IsCheckable() test avoids ticking a plain item,
    // which wxWidgets rejects.
    auto set = [menu](const char* name, bool enable, int check) {
        wxMenuItem* item = menu->FindItem(XRCID(name));
        if (item == nullptr)
            return;
        if (check >= 0 && item->IsCheckable())
            item->Check(check == 1);
        item->Enable(enable);
    };
    set("IDS_FORCE_MONO", !splitter, channels == 1 ? 1 : 0);
    set("IDS_FORCE_STEREO", !splitter, channels == 2 ? 1 : 0);
    set("IDS_TWEAK", (mask & 0x10) != 0, -1);
    set("IDS_LOAD_PRESET", (mask & 0x01) != 0, -1);
    set("IDS_SAVE_PRESET", (mask & 0x02) != 0, -1);
    return menu;
}

// Left and right presses are treated alike: on the face they open the menu, on a strip they start
// a drag. A panel without a module, or one marked detached, ignores both.
void kwxModulePanel::OnMouseClick(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    KWX_LOG(ULX_LOG_VERBOSE, "Mouse click on client position  %dx%d, module %s", at.x, at.y,
            m_pCore != nullptr ? m_pCore->getName() : "Unknown");
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    if (zoneAt(at.x) == Zone::face) {
        if (wxMenu* menu = buildFaceMenu())
            PopupMenuWrapper(this, menu);
        return;
    }
    dragPress(at);
}

void kwxModulePanel::dragPress(const wxPoint& at)
{
    kwxGenericGUI* gui = m_pMainGUI;
    if (gui == nullptr || m_pCore == nullptr)
        return;
    // A press with the second button can come while a drag is still armed. Ending that drag first
    // frees its bitmaps and overlay, whose pointers are overwritten below.
    endDrag();
    m_bDragArmed = true;
    // The row where the panel was gripped is kept so that the ghost stays under the pointer
    // instead of jumping its top edge to it.
    m_iGrabY = at.y;
    m_dragCapture.take();
    // The rack as shown now is what the ghost moves over.
    std::unique_ptr<kwxBitmap> shot = kwxComposeRackWithControls(gui);
    // The panel owns the snapshot, canvas and marker as raw pointers from here until endDrag()
    // deletes them.
    m_pDragSnapshot = shot.release();
    m_pDragCanvas = new kwxBitmap(m_pDragSnapshot->GetWidth(), m_pDragSnapshot->GetHeight());
    m_pDragCanvas->fastBlit(m_pDragSnapshot, 0, 0, m_pDragSnapshot->GetWidth(), m_pDragSnapshot->GetHeight(), 0, 0);
    // The first band covers the full height, so the first move restores and shows the whole
    // canvas; later moves handle just the rows around the ghost.
    m_iBandTop = 0;
    m_iBandBottom = m_pDragSnapshot->GetHeight();
    m_pMoveMarker = new kwxBitmap(g_resourceDirectory + "/skins/move_here.png", wxBITMAP_TYPE_ANY);
    m_pDropTarget = nullptr;
    m_bDeleteOnDrop = false;
    m_dragFeedback = kwxDragFeedback();
    // The overlay comes last because its constructor shows it, and by then the canvas has to hold
    // the rack picture. Without a native window the drag state still works, just with nothing
    // shown.
    if (gui->GetHandle() != nullptr)
        m_pDragOverlay = new kwxDragOverlay(gui, const_cast<const kwxBitmap* const*>(&m_pDragCanvas));
}

// Finds the shown module panel containing a point in rack coordinates, which may be this panel
// itself. The lower edge is exclusive: a panel at y = 100 with height 50 covers rows 100 to 149.
kwxModulePanel* kwxModulePanel::panelAt(const wxPoint& rackPoint)
{
    wxWindow* rack = GetParent();
    if (rack == nullptr)
        return nullptr;
    for (wxWindow* child : rack->GetChildren()) {
        auto* panel = dynamic_cast<kwxModulePanel*>(child);
        if (panel == nullptr || !panel->IsShown())
            continue;
        if (wxRect(panel->GetPosition(), panel->GetSize()).Contains(rackPoint))
            return panel;
    }
    return nullptr;
}

void kwxModulePanel::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    // With no drag armed, the cursor shows whether a press here would start one, and the event is
    // passed on.
    if (!m_bDragArmed) {
        m_bDeleteOnDrop = false;
        const bool strip = m_pCore != nullptr && zoneAt(at.x) == Zone::dragStrip;
        SetCursor(strip ? wxCursor(wxCURSOR_SIZING) : wxNullCursor);
        event.Skip();
        return;
    }
    dragMove(m_dragCapture.place(event));
}

// Works out what a release at this point would do and stores it in m_pDropTarget and
// m_bDeleteOnDrop, which dragRelease() reads. The point is relative to this panel. Removal wins
// over moving, and both need a panel at that height: above or below the stack nothing happens.
kwxDragFeedback::Kind kwxModulePanel::aimDrop(const wxPoint& at)
{
    // The panel is a child of the rack view: its position is in rack coordinates.
    const wxPoint origin = GetPosition();
    // The search uses a column just inside this panel rather than the pointer's x, so a panel is
    // still found when the pointer is far off to the side.
    m_pDropTarget = panelAt(wxPoint(origin.x + 1, origin.y + at.y));
    // With a panel 750 wide, x = -10 and x = 760 still count as on the rack, while -11 and 761
    // mean delete.
    m_bDeleteOnDrop = m_pDropTarget != nullptr && (at.x < -kDeleteReach || at.x > GetSize().x + kDeleteReach);
    if (m_bDeleteOnDrop)
        return kwxDragFeedback::Kind::remove;
    // A target without a module is a valid place to drop. A different panel showing the same
    // module is not, since the module would not change place.
    if (m_pDropTarget != nullptr && m_pDropTarget != this &&
        (m_pDropTarget->m_pCore == nullptr || m_pDropTarget->m_pCore != m_pCore))
        return kwxDragFeedback::Kind::move;
    return kwxDragFeedback::Kind::none;
}

void kwxModulePanel::dragMove(const wxPoint& at)
{
    m_bDeleteOnDrop = false;
    if (!m_bDragArmed || m_pDragCanvas == nullptr)
        return;
    SetCursor(wxCursor(wxCURSOR_SIZING));
    const wxSize size = GetSize();
    const wxPoint origin = GetPosition();
    KWX_LOG(ULX_LOG_VERBOSE, "Dragging mouse over main window. Parent coordinates, y = %d", origin.y + at.y);
    KWX_LOG(ULX_LOG_VERBOSE, "Dragging mouse over main window. Our coordinates %dx%d", at.x, at.y);
    kwxDragFeedback feedback;
    feedback.ghostX = origin.x;
    // With the panel at y = 200, gripped at row 30 and the pointer now at row 130 of the panel,
    // the ghost's top is 200 + 130 - 30 = 300.
    feedback.ghostY = origin.y + at.y - m_iGrabY;
    feedback.kind = aimDrop(at);
    m_dragFeedback = feedback;
    // Zero for both means an empty range, so if composing returns early showRows() has nothing to
    // do.
    int top = 0;
    int bottom = 0;
    kwxComposeDragFeedback(m_pDragCanvas, m_pDragSnapshot, m_pBackground, m_pMoveMarker, m_pDeleteMarker, m_iBandTop,
                           m_iBandBottom, feedback, size.y, &top, &bottom);
    if (auto* overlay = dynamic_cast<kwxDragOverlay*>(m_pDragOverlay.get()))
        overlay->showRows(top, bottom);
    // The next move restores exactly the rows this ghost covers.
    m_iBandTop = feedback.ghostY;
    m_iBandBottom = feedback.ghostY + size.y;
}

// Releasing either button ends an armed drag. The result of aimDrop() is not needed here, since
// nothing more is drawn; the target and delete flag it stores are what count.
void kwxModulePanel::OnMouseUp(wxMouseEvent& event)
{
    if (!m_bDragArmed) {
        event.Skip();
        return;
    }
    // Where the button was let go decides: a busy GUI may not have seen the
    // last motions of a quick throw off the rack.
    if (m_pDragCanvas != nullptr)
        aimDrop(event.GetPosition());
    dragRelease();
}

// The capture object hears of the loss before endDrag() calls release() on it, because wxWidgets
// does not allow releasing a capture that is already gone. Target and flag are cleared so that no
// later step can act on them.
void kwxModulePanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag was taken away: nothing is moved.
    m_dragCapture.lost();
    m_bDeleteOnDrop = false;
    m_pDropTarget = nullptr;
    endDrag();
}

// Takes down the drag's display and memory without carrying out the drop. It leaves m_pDropTarget
// and m_bDeleteOnDrop as they are, because dragRelease() reads them afterwards. It may be called
// with no drag running: the pointers are then null and deleting null does nothing.
void kwxModulePanel::endDrag()
{
    const bool wasArmed = m_bDragArmed;
    m_bDragArmed = false;
    m_dragCapture.release();
    bool uncovered = false;
    if (wxWindow* overlay = m_pDragOverlay.get()) {
        m_pDragOverlay = nullptr;
        overlay->Hide();
        overlay->Destroy();
        uncovered = true;
    }
    // Removing an overlay needs the uncovered panels repainted too; a drag that had no overlay
    // needs just a refresh of the rack.
    if (uncovered && m_pMainGUI != nullptr)
        m_pMainGUI->repaintUncovered();
    else if (wasArmed && m_pMainGUI != nullptr)
        m_pMainGUI->Refresh(false);
    // The bitmaps go after the overlay, which reads the canvas when it paints.
    delete m_pDragCanvas;
    m_pDragCanvas = nullptr;
    delete m_pDragSnapshot;
    m_pDragSnapshot = nullptr;
    delete m_pMoveMarker;
    m_pMoveMarker = nullptr;
}

// Carries out the drop that aimDrop() last stored. The display is taken down first, so the chain
// is changed with no overlay or capture left. A deletion is posted to the main GUI, while a move
// goes straight to the engine.
void kwxModulePanel::dragRelease()
{
    if (!m_bDragArmed)
        return;
    endDrag();
    kwxModulePanel* target = m_pDropTarget;
    m_pDropTarget = nullptr;
    if (m_bDeleteOnDrop) {
        m_bDeleteOnDrop = false;
        postToMainGUI(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), 0);
        return;
    }
    if (target == nullptr || target == this || m_pEngine == nullptr || m_pCore == nullptr)
        return;
    const int from = m_pEngine->indexOfModuleCore(m_pCore);
    int to = 0;
    if (target->m_pCore != nullptr) {
        to = m_pEngine->indexOfModuleCore(target->m_pCore);
        const int kind = target->m_pCore->isSplitterModule();
        // Dragging module 5 onto a splitter at 2 gives 3, just behind it. Dragging module 1 down
        // onto a splitter at 4 keeps 4.
        if ((kind == 1 || kind == 2) && from > to)
            ++to; // moved up onto a splitter: lands after it
    } else {
        // A panel without a module is either a filler, which means the end of the chain, or
        // something else, which means the start. In a chain of 6 a filler gives index 5.
        bool filler = false;
        if (m_pMainGUI != nullptr)
            for (int slot = 0; slot < kwxGenericGUI::kFillerSlots; ++slot)
                filler = filler || m_pMainGUI->getFillerPanel(slot) == target;
        to = filler ? m_pEngine->getCurrentModuleNumber() - 1 : 0;
    }
    // A negative index means there is no valid source or destination, such as a count of zero
    // giving -1, and the move is dropped.
    if (from < 0 || to < 0)
        return;
    m_pEngine->moveModule(from, to);
}

// The edit names the module by its core rather than by an index. Without a main GUI or a core the
// request is dropped silently.
void kwxModulePanel::postToMainGUI(int commandId, int moduleType)
{
    if (m_pMainGUI != nullptr && m_pCore != nullptr)
        m_pMainGUI->postChainEdit(commandId, m_pCore, moduleType);
}

// The chooser is modal and runs its own event loop, so postToMainGUI() tests the core again after
// it closes. A result of -1 means nothing was chosen and leaves the chain alone; the two insert
// handlers work the same way.
void kwxModulePanel::OnReplaceModule(wxCommandEvent&)
{
    if (m_pCore == nullptr)
        return;
    const int chosen = askUserChooseModule(true);
    if (chosen != -1)
        postToMainGUI(XRCID("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID"), chosen);
}

void kwxModulePanel::OnInsertModuleBefore(wxCommandEvent&)
{
    if (m_pCore == nullptr)
        return;
    const int chosen = askUserChooseModule(false);
    if (chosen != -1)
        postToMainGUI(XRCID("IDS_INSERT_MODULE_BEFORE_BY_MODULECORE_WITH_ID"), chosen);
}

void kwxModulePanel::OnInsertModuleAfter(wxCommandEvent&)
{
    if (m_pCore == nullptr)
        return;
    const int chosen = askUserChooseModule(false);
    if (chosen != -1)
        postToMainGUI(XRCID("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID"), chosen);
}

void kwxModulePanel::OnDeleteModule(wxCommandEvent&)
{
    if (m_pCore != nullptr)
        postToMainGUI(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), 0);
}

// Any panel may receive this command, but the chain header does the clearing. Other panels queue
// the same command to it, and it then takes the direct branch.
void kwxModulePanel::OnDeleteAllModules(wxCommandEvent&)
{
    if (m_pEngine == nullptr)
        return;
    kwxModulePanel* header = m_pEngine->getChainHeaderGUI();
    if (header == nullptr)
        return;
    if (header == this) {
        KWX_LOG(ULX_LOG_STATUS, "Clearing preset...");
        m_pEngine->setNullPreset();
        return;
    }
    auto* event = new wxCommandEvent(wxEVT_MENU, XRCID("IDS_DELETE_ALL_MODULES"));
    event->SetEventObject(this);
    // wxQueueEvent() takes ownership of the event, which is why it is made with new and not
    // deleted here.
    wxQueueEvent(header, event);
}

// Appending needs no module in this panel, so the engine is called directly and m_pCore is not
// tested.
void kwxModulePanel::OnInsertModuleLast(wxCommandEvent&)
{
    if (m_pEngine == nullptr)
        return;
    const int chosen = askUserChooseModule(false);
    if (chosen != -1)
        m_pEngine->insertModuleLast(chosen);
}

// Runs the chooser and returns the chosen module, or -1 when the engine or one of its lists is not
// there.
int kwxModulePanel::askUserChooseModule(bool replacing)
{
    if (m_pEngine == nullptr || m_pEngine->getAvailableCores() == nullptr ||
        m_pEngine->getAvailableCategories() == nullptr)
        return -1;
    chooseModuleDialog dialog(this, 10004, wxGetTranslation("Modules"), wxDefaultPosition, wxSize(-1, 512),
                              wxDEFAULT_DIALOG_STYLE);
    // The list is a local copy, so hiding an entry below affects this one dialog and not the
    // engine's list.
    kwxModuleCoreInfoList cores = *m_pEngine->getAvailableCores();
    bool splitter = false;
    // The search stops at the first splitter; one is enough to take the splitter out of the
    // choice.
    for (int index = 0; index < m_pEngine->getCurrentModuleNumber() && !splitter; ++index)
        splitter = m_pEngine->isSplitterModule(index) > 0;
    if (splitter) {
        KWX_LOG(ULX_LOG_STATUS, "Chain contains a splitter - remove that from GUI in Choose Module");
        for (MODULE_CORE_INFO& entry : cores)
            if (entry.strName == "utl_splitter_merge") {
                KWX_LOG(ULX_LOG_STATUS, "Found splitter in vCores. Removing it.");
                entry.bAvailable = false;
                break;
            }
    }
    // Replacing opens on the module's own category; inserting opens on the
    // category shown last, Amps the first time.
    int category = -1;
    if (replacing && m_pCore != nullptr)
        category = m_pEngine->getCategoryFromId(wxString::FromUTF8(m_pCore->getName()));
    else if (!g_moduleChooserShown)
        category = 4;
    // The lists have to be loaded before the dialog is shown, and the choice is read while the
    // dialog object still exists.
    dialog.loadCategoriesAndModules(*m_pEngine->getAvailableCategories(), cores, category);
    dialog.ShowModal();
    return dialog.getChosenModule();
}
