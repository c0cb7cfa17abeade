/*
 * Answers the hosting windows' questions about X windows over the connection GDK already holds.
 * Queries about a host's window run inside a kwxX11Trap, and a positive answer is given only after
 * failed() has popped it. Without a usable display or native window the lookups return null or 0.
 */
#include "kwxX11Host.h"

#include "ulxLog.h"

#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>

#include <string>

Display* kwxX11Display()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
}

::Window kwxX11WindowOf(wxWindow* window)
{
    GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
    if (widget == nullptr)
        return 0;
    // An unrealized widget has no GdkWindow yet, so without this the lookup below would find no
    // XID.
    gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow))
        return 0;
    return gdk_x11_window_get_xid(gdkWindow);
}

kwxX11Trap::kwxX11Trap()
{
    // With no display nothing is pushed, so the trap starts as popped and failed() never pops one
    // it does not own.
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_x11_display_error_trap_push(display);
    else
        m_popped = true;
}

kwxX11Trap::~kwxX11Trap() { failed(); }

bool kwxX11Trap::failed()
{
    // One pop per push: later calls, the destructor's included, return the kept result. X errors
    // after the first call are no longer caught by this trap.
    if (!m_popped) {
        m_popped = true;
        m_failed = gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0;
    }
    return m_failed;
}

namespace {

bool hasWmState(Display* display, ::Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, wmState, 0, 2, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data != nullptr)
        XFree(data);
    // Reading an absent property also succeeds, with type None, so both tests are needed.
    return status == Success && type != None;
}

}  // namespace

::Window kwxX11TopLevelOf(Display* display, ::Window window)
{
    kwxX11Trap trap;
    ::Window current = window;
    ::Window client = 0;
    ::Window belowRoot = window;
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, current, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        // Overwritten on the way up, so the highest marked window wins: with editor, client,
        // frame, root and WM_STATE on the client, the walk ends at the frame but returns the
        // client.
        if (hasWmState(display, current))
            client = current;
        if (parent == root || parent == 0) {
            belowRoot = current;
            break;
        }
        current = parent;
    }
    // After an error the ancestry is unreliable, so the caller gets its own window back.
    if (trap.failed())
        return window;
    return client != 0 ? client : belowRoot;
}

bool kwxX11RootRect(Display* display, ::Window window, kwxHostRect& rect, bool& viewable)
{
    kwxX11Trap trap;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child))
        return false;
    if (trap.failed())
        return false;
    // Vertical edges come first: a 400 by 300 window at x 100, y 50 gives {50, 100, 350, 500}.
    rect = {y, x, y + attributes.height, x + attributes.width};
    viewable = attributes.map_state == IsViewable;
    return true;
}

bool kwxX11OffsetIn(Display* display, ::Window window, ::Window ancestor, int& x, int& y)
{
    kwxX11Trap trap;
    ::Window child = 0;
    const bool ok = XTranslateCoordinates(display, window, ancestor, 0, 0, &x, &y, &child);
    return ok && !trap.failed();
}

bool kwxX11IsComposited(Display* display, ::Window window)
{
    if (display == nullptr || window == 0)
        return false;
    kwxX11Trap trap;
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, window, &a) == 0 || trap.failed() || a.screen == nullptr)
        return false;
    // The selection is per screen, not per window: screen 0 asks for _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(XScreenNumberOfScreen(a.screen));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
}

void kwxX11LogParentCompositing(::Window parent)
{
    if (kwxX11IsComposited(kwxX11Display(), parent))
        KWX_LOG(ULX_LOG_STATUS, "Parent window is composited");
    else
        KWX_LOG(ULX_LOG_STATUS, "Parent window is NOT composited");
}
