#include "kwxMacTlwHook.h"

#include "kwxTlwAlwaysStyle.h"
#include "kwxX11Host.h"
#include "ulxLog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xutil.h>

namespace {

// When the host destroys its window, ours goes with it. GDK would warn about a
// window destroyed behind its back; the event is taken here instead, and the
// hosting window keeps every later X error of its own trapped until it closes.
GdkFilterReturn destroyFilter(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != DestroyNotify)
        return GDK_FILTER_CONTINUE;
    auto* hook = static_cast<kwxMacTlwHook*>(data);
    GdkWindow* ours = gtk_widget_get_window(hook->GetHandle());
    GdkWindow* dying = gdk_x11_window_lookup_for_display(gdk_display_get_default(),
                                                         event->xdestroywindow.window);
    bool inOurs = false;
    for (GdkWindow* w = dying; w != nullptr && !inOurs; w = gdk_window_get_parent(w))
        inOurs = w == ours;
    if (ours == nullptr || !inOurs)
        return GDK_FILTER_CONTINUE;
    hook->noteHostGone();
    return GDK_FILTER_REMOVE;
}

// A host window that is a top-level of this process's own toolkit (a host on
// the same toolkit).
wxWindow* toolkitHostWindow(::Window host)
{
    for (wxWindow* window : wxTopLevelWindows) {
        GtkWidget* widget = window->GetHandle();
        GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
        if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow) && GDK_WINDOW_XID(gdkWindow) == host)
            return window;
    }
    return nullptr;
}

// The host's window takes the GUI's size. A host frame of this toolkit is
// resized through the toolkit as well: metacity keeps a managed window's size
// against a bare X request, and the toolkit would put its own size back.
// (openbox takes the X request, whose size the toolkit then adopts.)
bool resizeHostWindow(Display* display, ::Window host, const wxSize& size)
{
    wxWindow* window = toolkitHostWindow(host);
    if (window != nullptr)
        window->SetClientSize(size);
    XResizeWindow(display, host, size.x, size.y);
    return window != nullptr;
}

}  // namespace

kwxMacTlwHook::kwxMacTlwHook(unsigned long windowRefExisting, const wxSize& size, bool bStayOnTop,
                             bool bPassClose)
    : m_windowRefExisting(windowRefExisting), m_guiSize(size), m_bPassClose(bPassClose)
{
    MacCreateRealWindow(size, bStayOnTop);
}

void kwxMacTlwHook::MacCreateRealWindow(const wxSize& size, bool bStayOnTop)
{
    long style = wxNO_BORDER | wxCLIP_CHILDREN | wxFRAME_NO_TASKBAR;
    if (bStayOnTop) {
        kwxSetHostingAlwaysStyle(wxSTAY_ON_TOP);
        style |= wxSTAY_ON_TOP;
    }
    wxFrame::Create(nullptr, wxID_ANY, "kwxMacTlwHook", wxPoint(0, 0), size, style, "kwxMacTlwHook");
    Display* display = kwxX11Display();
    m_own = kwxX11WindowOf(this);
    if (display == nullptr || m_own == 0)
        return;
    gdk_window_add_filter(nullptr, destroyFilter, this);
    {
        kwxX11Trap trap;
        if (size != wxDefaultSize && resizeHostWindow(display, m_windowRefExisting, size))
            m_hostResizeTicks = 10;
        // A host window of this process's own GDK (a GTK host, or a toolkit
        // plug it made for us) takes ours through GDK: placed behind its back,
        // GDK would count ours a top-level of its own, take the host's
        // top-level for the one under the pointer whenever a pointer grab
        // ends (any click), and drop every plain motion over ours from then on.
        GdkWindow* ownGdk = gtk_widget_get_window(GetHandle());
        GdkWindow* hostGdk = gdk_x11_window_lookup_for_display(gdk_display_get_default(), m_windowRefExisting);
        if (ownGdk != nullptr && hostGdk != nullptr && gdk_window_get_window_type(hostGdk) != GDK_WINDOW_FOREIGN) {
            gdk_window_reparent(ownGdk, hostGdk, 0, 0);
            m_bGdkParent = true;
        } else {
            XReparentWindow(display, m_own, m_windowRefExisting, 0, 0);
        }
        if (trap.failed())
            KWX_LOG(ULX_LOG_ERROR, "Could not place the editor in host window 0x%lx", m_windowRefExisting);
    }
    Show();
    {
        kwxX11Trap trap;
        XMoveWindow(display, m_own, 0, 0);
        setNormalHints();
    }
    kwxDllAppAddTicker(this);
    XFlush(display);
}

void kwxMacTlwHook::setNormalHints()
{
    Display* display = kwxX11Display();
    if (display == nullptr || m_own == 0 || m_guiSize == wxDefaultSize)
        return;
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize | PSize;
    hints.min_width = hints.base_width = hints.width = m_guiSize.x;
    hints.min_height = hints.base_height = hints.height = m_guiSize.y;
    XSetWMNormalHints(display, m_own, &hints);
}

// GTK rewrites the hints of its top-level when the content's size request
// changes; ours are put back.
void kwxMacTlwHook::hostingTick()
{
    if (m_bClosing || m_bHostGone || m_guiSize == wxDefaultSize)
        return;
    if (m_hostResizeTicks > 0) {
        --m_hostResizeTicks;
        wxWindow* host = toolkitHostWindow(m_windowRefExisting);
        if (host != nullptr && host->GetClientSize() != m_guiSize)
            host->SetClientSize(m_guiSize);
    }
    Display* display = kwxX11Display();
    if (display == nullptr || m_own == 0)
        return;
    kwxX11Trap trap;
    XSizeHints hints{};
    long supplied = 0;
    const bool read = XGetWMNormalHints(display, m_own, &hints, &supplied) != 0;
    const long want = PMinSize | PBaseSize | PSize;
    if (!read || (hints.flags & want) != want || hints.min_width != m_guiSize.x
        || hints.min_height != m_guiSize.y || hints.base_width != m_guiSize.x
        || hints.base_height != m_guiSize.y)
        setNormalHints();
}

void kwxMacTlwHook::noteHostGone()
{
    if (m_bHostGone)
        return;
    m_bHostGone = true;
    if (GdkDisplay* display = gdk_display_get_default()) {
        gdk_x11_display_error_trap_push(display);
        m_bLongTrap = true;
    }
}

void kwxMacTlwHook::leaveHost()
{
    Display* display = kwxX11Display();
    if (display == nullptr || m_own == 0 || m_bHostGone)
        return;
    Hide();
    GdkWindow* ownGdk = GetHandle() != nullptr ? gtk_widget_get_window(GetHandle()) : nullptr;
    if (m_bGdkParent && ownGdk != nullptr && !gdk_window_is_destroyed(ownGdk)) {
        gdk_window_reparent(ownGdk, gdk_screen_get_root_window(gdk_window_get_screen(ownGdk)), 0, 0);
        m_bGdkParent = false;
    } else {
        XReparentWindow(display, m_own, DefaultRootWindow(display), 0, 0);
    }
    XSync(display, False);
}

kwxMacTlwHook::~kwxMacTlwHook()
{
    kwxDllAppRemoveTicker(this);
    gdk_window_remove_filter(nullptr, destroyFilter, this);
    {
        kwxX11Trap trap;
        leaveHost();
    }
}

namespace {

void destroyWrapped(kwxMacTlwHook* window)
{
    const bool longTrap = window->hostWindowGone();
    {
        kwxX11Trap trap;
        delete window;
        if (Display* display = kwxX11Display())
            XSync(display, False);
    }
    if (longTrap)
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

} // namespace

void closeKwxTlwHook(kwxMacTlwHook* window)
{
    if (window == nullptr)
        return;
    KWX_LOG(ULX_LOG_VERBOSE, "Closing the wrapped window");
    window->m_bClosing = true;
    kwxDllAppRemoveTicker(window);
    kwxEndModalStack(window);
    if (kwxDllAppModalRunning()) {
        // The ended dialogs unwind on our stack: the host's window is left
        // now, the GUI goes once they have returned.
        KWX_LOG(ULX_LOG_STATUS, "Modal loops still unwinding: the window goes once they have returned");
        {
            kwxX11Trap trap;
            window->leaveHost();
        }
        kwxDllAppDestroyWhenUnwound([window] { destroyWrapped(window); });
        return;
    }
    destroyWrapped(window);
    kwxDllAppPump(kwxPumpPerClose);
}
