#include "kwxMouseCapture.h"

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cmath>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#ifdef __WXGTK__
namespace {

// The window wx grabs with: the drawing window of a generic window, else the
// connect widget's. Its coordinates are the ones wx gives mouse events.
GdkWindow* grabWindow(wxWindow* window)
{
    return window->m_wxwindow != nullptr ? window->GTKGetDrawingWindow()
                                         : gtk_widget_get_window(window->GetConnectWidget());
}

} // namespace
#endif

bool kwxMouseCapture::canGrab(wxWindow* window)
{
    if (window == nullptr || window->GetHandle() == nullptr || window->IsBeingDeleted() ||
        !window->IsShownOnScreen())
        return false;
#ifdef __WXGTK__
    // wx cannot grab (and says "CaptureMouse() failed") when the window does
    // not exist yet.
    return grabWindow(window) != nullptr;
#else
    return true;
#endif
}

wxPoint kwxMouseCapture::place(const wxMouseEvent& event) const
{
#ifdef __WXGTK__
    if (!m_held || m_owner->GetHandle() == nullptr)
        return event.GetPosition();
    GdkWindow* window = grabWindow(m_owner);
    if (window == nullptr)
        return event.GetPosition();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    if (pointer == nullptr)
        return event.GetPosition();
    // Asking the window for the pointer also re-arms GTK's hints at once,
    // so a motion made after this one is handed on.
    double x = 0.0, y = 0.0;
    GdkModifierType mask{};
    gdk_window_get_device_position_double(window, pointer, &x, &y, &mask);
    if ((mask & GDK_BUTTON1_MASK) == 0)
        return event.GetPosition();
    return wxPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
#else
    return event.GetPosition();
#endif
}

bool kwxMouseCapture::take()
{
    if (m_held)
        return true;
    if (!canGrab(m_owner) || m_owner->HasCapture())
        return false;
    m_owner->CaptureMouse();
    m_held = true;
    return true;
}

void kwxMouseCapture::release()
{
    if (!m_held)
        return;
    m_held = false;
    // Another window may have captured over ours (it is then on top of the
    // stack); wx gives the capture back to us when it lets go, and only the
    // top of the stack may release.
    if (m_owner->HasCapture())
        m_owner->ReleaseMouse();
}
