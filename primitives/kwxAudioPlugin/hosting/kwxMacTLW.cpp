#include "kwxMacTLW.h"

#include "kwxTlwAlwaysStyle.h"
#include "kwxX11Host.h"
#include "ulxLog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xutil.h>

namespace {

// The host's group leader when it names one, else its top-level.
::Window hostGroupLeader(Display* display, ::Window hostTop, bool parentGroup)
{
    if (!parentGroup)
        return hostTop;
    kwxX11Trap trap;
    ::Window leader = hostTop;
    if (XWMHints* hints = XGetWMHints(display, hostTop)) {
        if ((hints->flags & WindowGroupHint) != 0 && hints->window_group != 0)
            leader = hints->window_group;
        XFree(hints);
    }
    return trap.failed() ? hostTop : leader;
}

// The host's structure events (moved, resized, shown, hidden) reach the
// toolkit's X connection once it asks for them; the frame follows at once
// and GDK goes on with the event as usual.
GdkFilterReturn hostFilter(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    auto* event = static_cast<XEvent*>(xevent);
    auto* frame = static_cast<kwxMacTLW*>(data);
    switch (event->type) {
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
        if (event->xany.window == frame->hostTopLevel())
            frame->hostingTick();
        break;
    default:
        break;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

kwxMacTLW::kwxMacTLW(unsigned long windowRefExisting, const wxSize& size, bool bStayOnTop,
                     bool bParentGroup, bool bEmulateMovements, float offsetX, float offsetY)
    : m_windowRefExisting(windowRefExisting), m_bParentGroup(bParentGroup), m_offsetX(offsetX),
      m_offsetY(offsetY), m_bEmulateMovements(bEmulateMovements)
{
    Create(size, bStayOnTop);
}

void kwxMacTLW::Create(const wxSize& size, bool bStayOnTop)
{
    Display* display = kwxX11Display();
    m_hostTop = m_windowRefExisting;
    kwxHostRect host;
    bool hostVisible = false;
    if (display != nullptr) {
        m_hostTop = kwxX11TopLevelOf(display, m_windowRefExisting);
        if (size != wxDefaultSize) {
            kwxX11Trap trap;
            XResizeWindow(display, m_windowRefExisting, size.x, size.y);
        }
        kwxX11RootRect(display, m_hostTop, host, hostVisible);
        // A window inside the host's top-level plays the content view: the
        // frame lines up with its origin.
        int x = 0, y = 0;
        if (m_hostTop != m_windowRefExisting
            && kwxX11OffsetIn(display, m_windowRefExisting, m_hostTop, x, y)) {
            m_bContentViewReference = true;
            m_contentViewOffsetX = x;
            m_contentViewOffsetY = y;
        }
    }
    m_bHostVisible = hostVisible;

    long style = wxNO_BORDER | wxCLIP_CHILDREN | wxFRAME_NO_TASKBAR;
    if (bStayOnTop) {
        kwxSetHostingAlwaysStyle(wxSTAY_ON_TOP);
        style |= wxSTAY_ON_TOP;
    }
    const kwxHostPoint at = kwxInitialPosition(host, size.x, size.y, m_bContentViewReference,
                                               m_contentViewOffsetX, m_contentViewOffsetY,
                                               m_offsetX, m_offsetY);
    wxFrame::Create(nullptr, wxID_ANY, "kwxMacTLW", wxPoint(at.left, at.top), size, style, "frame");

    // Transient for the host before the first map, so a window manager places
    // and stacks the frame with it from the start.
    const ::Window own = kwxX11WindowOf(this);
    if (display != nullptr && own != 0) {
        kwxX11Trap trap;
        XSetTransientForHint(display, own, m_hostTop);
    }
    if (GtkWidget* widget = GetHandle())
        gtk_window_set_accept_focus(GTK_WINDOW(widget), TRUE);

    if (hostVisible) {
        Show();
        group();
    }
    m_bHooked = true;
    kwxDllAppAddTicker(this);
    if (display != nullptr) {
        kwxX11Trap trap;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, m_hostTop, &attributes) != 0) {
            // Add to what this connection already selects (a GTK host shares it).
            m_bAddedStructureMask = (attributes.your_event_mask & StructureNotifyMask) == 0;
            XSelectInput(display, m_hostTop, attributes.your_event_mask | StructureNotifyMask);
        }
        gdk_window_add_filter(nullptr, hostFilter, this);
    }
    if (hostVisible)
        Raise();
    if (display != nullptr)
        XFlush(display);
}

kwxMacTLW::~kwxMacTLW()
{
    removeHook();
    unGroup();
}

// The group is named in the frame's WM_HINTS. GDK writes those hints afresh
// whenever it maps the frame, so they are put back after every show.
void kwxMacTLW::applyGroupHint(::Window leader)
{
    Display* display = kwxX11Display();
    const ::Window own = kwxX11WindowOf(this);
    if (display == nullptr || own == 0)
        return;
    kwxX11Trap trap;
    XWMHints* old = XGetWMHints(display, own);
    XWMHints hints{};
    if (old != nullptr) {
        hints = *old;
        XFree(old);
    }
    if (leader != 0) {
        hints.flags |= WindowGroupHint;
        hints.window_group = leader;
    } else {
        hints.flags &= ~WindowGroupHint;
        hints.window_group = 0;
    }
    XSetWMHints(display, own, &hints);
}

bool kwxMacTLW::group()
{
    if (m_bGrouped)
        return true;
    Display* display = kwxX11Display();
    if (display == nullptr)
        return true;
    m_groupLeader = hostGroupLeader(display, m_hostTop, m_bParentGroup);
    applyGroupHint(m_groupLeader);
    Raise();
    m_groupAttributes = kwxGroupAttributes(m_bEmulateMovements);
    m_bGrouped = true;
    return true;
}

bool kwxMacTLW::unGroup()
{
    if (!m_bGrouped)
        return true;
    GtkWidget* widget = GetHandle();
    GdkWindow* own = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (own != nullptr && !gdk_window_is_destroyed(own))
        applyGroupHint(0);
    m_groupLeader = 0;
    m_groupAttributes = 0;
    m_bGrouped = false;
    return true;
}

bool kwxMacTLW::moveToParentPosition()
{
    if (!m_bEmulateMovements)
        return true;
    Display* display = kwxX11Display();
    kwxHostRect host;
    bool visible = false;
    if (display == nullptr || !kwxX11RootRect(display, m_hostTop, host, visible))
        return true;
    const wxSize size = GetSize();
    const kwxHostPoint target = kwxFollowTarget(host, size.x, size.y, m_bContentViewReference,
                                                m_contentViewOffsetX, m_contentViewOffsetY);
    const wxPoint now = GetPosition();
    if (now.x != target.left || now.y != target.top) {
        Move(target.left, target.top);
        XSync(display, False);
    }
    return true;
}

void kwxMacTLW::removeHook()
{
    if (!m_bHooked)
        return;
    m_bHooked = false;
    kwxDllAppRemoveTicker(this);
    gdk_window_remove_filter(nullptr, hostFilter, this);
    Display* display = kwxX11Display();
    if (display != nullptr && m_bAddedStructureMask) {
        kwxX11Trap trap;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, m_hostTop, &attributes) != 0)
            XSelectInput(display, m_hostTop, attributes.your_event_mask & ~StructureNotifyMask);
    }
    m_bAddedStructureMask = false;
}

bool kwxMacTLW::Destroy()
{
    unGroup();
    wxFrame::Destroy();
    return true;
}

// Follows the host's visibility and position: on the host's structure events
// and, for hosts whose events never reach us, every 100 ms.
void kwxMacTLW::hostingTick()
{
    if (m_bClosing || !m_bHooked)
        return;
    Display* display = kwxX11Display();
    kwxHostRect host;
    bool visible = false;
    if (display == nullptr)
        return;
    if (!kwxX11RootRect(display, m_hostTop, host, visible))
        visible = false;  // the host's window is gone: nothing to float over
    if (visible != m_bHostVisible) {
        m_bHostVisible = visible;
        if (visible) {
            Show();
            Enable();
            if (m_bGrouped)
                applyGroupHint(m_groupLeader);
            group();
        } else {
            Hide();
        }
        XFlush(display);
    }
    if (visible)
        moveToParentPosition();
}

void closeKwxTlw(kwxMacTLW* frame)
{
    if (frame == nullptr)
        return;
    KWX_LOG(ULX_LOG_VERBOSE, "Closing the floating window");
    frame->m_bClosing = true;
    frame->removeHook();
    kwxEndModalStack(frame);
    const auto destroy = [frame] {
        kwxX11Trap trap;
        frame->Destroy();
        delete frame;
    };
    if (kwxDllAppModalRunning()) {
        // The ended dialogs unwind on our stack: the GUI goes once they have returned.
        KWX_LOG(ULX_LOG_STATUS, "Modal loops still unwinding: the window goes once they have returned");
        frame->Hide();
        kwxDllAppDestroyWhenUnwound(destroy);
        return;
    }
    destroy();
    kwxDllAppPump(kwxPumpPerClose);
}
