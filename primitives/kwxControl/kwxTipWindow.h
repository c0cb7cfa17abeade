#pragma once
// First forms of the floating value tip and of the popup menu that skinned
// controls open; the skinned versions replace them behind the same calls.
#include "kwxBitmap.h"

#include <wx/popupwin.h>

#include <functional>

class kwxControl;
class wxMenu;

// A floating window that shows a picture at a screen position, as large as
// the picture. It owns the picture it was given last.
class kwxTipWindow : public wxPopupWindow
{
public:
    // Records only; postCtor creates and shows the window.
    kwxTipWindow(wxWindow* parent, kwxBitmap* picture, const wxPoint& screenPosition, kwxControl* owner);
    ~kwxTipWindow() override;
    void postCtor();
    // Takes the new picture (the previous one is freed), moves and resizes to
    // it; repaints when refresh.
    void Move(kwxBitmap* picture, const wxPoint& screenPosition, bool refresh, kwxControl* owner);
    using wxPopupWindow::Move;
    kwxControl* getOwner() const { return m_owner; }
    const kwxBitmap* getPicture() const { return m_picture; }
    wxPoint getScreenPosition() const { return m_position; }

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow* m_parentWindow;
    kwxBitmap* m_picture;
    wxPoint m_position;
    kwxControl* m_owner;
    bool m_created = false;
};

// Shows the menu for the window after the current event, owns it, and posts
// the chosen item's identifier as a menu command to the window (nothing when
// the user picks none). The one menu shown last is the current one.
void PopupMenuWrapper(wxWindow* window, wxMenu* menu);

// Tests answer menus without showing them: the chooser gets the window and
// the menu and answers the identifier picked (wxID_NONE: none). An empty
// chooser restores the toolkit's menu. Answers the previous chooser.
using kwxPopupMenuChooser = std::function<int(wxWindow*, wxMenu&)>;
kwxPopupMenuChooser kwxSetPopupMenuChooser(kwxPopupMenuChooser chooser);
