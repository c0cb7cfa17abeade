#pragma once
// The floating value tip: a frameless window exactly as large as the picture
// it shows, at a screen position. The popup menu's entry points come along,
// since every control opens its menu through them.
#include "kwxBitmap.h"
#include "kwxPopupMenu.h"

#include <wx/popupwin.h>

class kwxControl;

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
    // Hides the window and hands it to the toolkit's deferred destruction.
    bool Close(bool force = false);
    virtual void OnDismiss() {}
    kwxControl* getOwner() const { return m_owner; }
    // Each picture handed over gets the next number; a paint notes the one
    // it drew (0: none yet).
    unsigned pictureSerial() const { return m_serial; }
    unsigned paintedSerial() const { return m_paintedSerial; }
    const kwxBitmap* getPicture() const { return m_picture; }
    wxPoint getScreenPosition() const { return m_position; }

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow* m_parentWindow;
    kwxBitmap* m_picture;
    wxPoint m_position;
    kwxControl* m_owner;
    bool m_created = false;
    unsigned m_serial = 1;
    unsigned m_paintedSerial = 0;
};

