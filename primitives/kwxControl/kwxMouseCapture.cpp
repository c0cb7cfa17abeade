#include "kwxMouseCapture.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

bool kwxMouseCapture::canGrab(wxWindow* window)
{
    if (window == nullptr || window->GetHandle() == nullptr || window->IsBeingDeleted() ||
        !window->IsShownOnScreen())
        return false;
#ifdef __WXGTK__
    // The window wx grabs with: the drawing window of a generic window, else
    // the connect widget's; wx cannot grab (and says "CaptureMouse() failed")
    // when it does not exist yet.
    GdkWindow* grabbed = window->m_wxwindow != nullptr ? window->GTKGetDrawingWindow()
                                                       : gtk_widget_get_window(window->GetConnectWidget());
    return grabbed != nullptr;
#else
    return true;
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
