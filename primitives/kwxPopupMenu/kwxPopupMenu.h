#pragma once
// The custom-drawn popup menu through which skinned windows show their
// context menus: one frameless level per open menu, drawn once into a normal
// and a highlight face, the hovered row shown as a highlight box, submenus
// opening to the right on hover, the chosen item posted to the owner as a
// menu command. Levels close when an item is chosen, when a click lands
// outside every level, and when the pointer has left all of them at a tick of
// the root's timer. GUI thread only.
#include "kwxBitmap.h"
#include "kwxControlGeometry.h"

#include <wx/popupwin.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class wxMenu;

// Timer of the root level and its period.
constexpr int KWX_POPUP_TIMER_ID = 501;
constexpr int KWX_POPUP_TIMER_MS = 500;

class kwxPopupMenu : public wxPopupWindow
{
public:
    kwxPopupMenu();
    ~kwxPopupMenu() override;

    void Setup(wxWindow* parent, wxWindow* owner, wxMenu* menu);
    // root null: this level is the root and owns the menu.
    void SetupInternal(wxWindow* parent, wxWindow* owner, kwxPopupMenu* root, wxMenu* menu);
    void openPopup(int item);
    // Closes every level.
    void closeParentMenu();
    bool isCursorWithinAnyPopupWindow() const;
    bool isWithinAnyPopupWindow(const wxPoint& screen) const;

    // Row under a point of this level (client coordinates) that can be
    // highlighted and chosen, -1 when none.
    int itemAt(const wxPoint& client) const;
    // The level as shown: the normal face with the hovered row's box.
    std::unique_ptr<kwxBitmap> composeView() const;

    // State for tests and the screenshots.
    const std::vector<wxRect>& itemRects() const { return m_rects; }
    kwxPopupMenu* openChild() const { return m_child; }
    int openItem() const { return m_openItem; }
    int pressedItem() const { return m_pressed; }
    wxPoint mousePosition() const { return wxPoint(m_mouseX, m_mouseY); }
    wxMenu* menu() const { return m_menu; }
    wxWindow* owner() const { return m_owner; }
    kwxPopupMenu* root() const { return m_root; }
    const kwxBitmap* normalFace() const { return m_normal.get(); }
    const kwxBitmap* highlightFace() const { return m_highlight.get(); }
    const kwxPopupLayout& layout() const { return m_layout; }
    bool isTimerRunning() const { return m_timer.IsRunning(); }
    // The open root level, null when no menu is open.
    static kwxPopupMenu* current();

    void OnMouseMove(wxMouseEvent& event);
    void OnMouseClick(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnLostFocus(wxFocusEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnActivate(wxActivateEvent&) {}
    void OnVisualControlEraseBackground(wxEraseEvent&) {}

private:
    void closeLevel();
    void drawFaces();

    wxMenu* m_menu = nullptr;
    std::vector<wxRect> m_rects;
    wxTimer m_timer;
    std::unique_ptr<kwxBitmap> m_normal;
    std::unique_ptr<kwxBitmap> m_highlight;
    wxWindow* m_owner = nullptr;
    int m_mouseX = -1;
    int m_mouseY = -1;
    kwxPopupMenu* m_child = nullptr;
    int m_openItem = -1;
    kwxPopupMenu* m_root = nullptr;
    int m_pressed = -1;
    kwxPopupLayout m_layout;
    bool m_closing = false;
    class OutsideClickFilter;
    std::unique_ptr<OutsideClickFilter> m_filter;
};

// Where a level of the popup goes: at (x - 2, y - 6) of the pointer (a
// submenu at its parent's right edge), moved back onto the screen area that
// holds the pointer when it would run off it, so that every entry can be
// reached. A level taller than the area starts at the area's top.
wxPoint kwxPlacePopupLevel(const wxPoint& pointer, const wxSize& size, const wxRect& screen);

// Shows a filled menu as the custom-drawn popup at the pointer and returns at
// once; the menu passes to the popup (an empty one is deleted and nothing
// opens). The chosen identifier reaches the window later as a menu command.
void PopupMenuWrapper(wxWindow* window, wxMenu* menu);
void PopupMenuNonNative(wxWindow* window, wxMenu* menu);
// The toolkit's own menu at the pointer; returns when it is dismissed, then
// deletes the menu.
void PopupMenuNative(wxWindow* window, wxMenu* menu);

// Tests answer menus without showing them: the chooser gets the window and
// the menu and answers the identifier picked (wxID_NONE: none), after the
// current event, as a user would. An empty chooser restores the popup.
// Answers the previous chooser.
using kwxPopupMenuChooser = std::function<int(wxWindow*, wxMenu&)>;
kwxPopupMenuChooser kwxSetPopupMenuChooser(kwxPopupMenuChooser chooser);
