#pragma once
// Small X11 services of the hosting windows, on the toolkit's own X
// connection. Every call that touches a window of the host goes through
// kwxX11Trap: the host may destroy its windows at any time, and an untrapped
// X error ends the whole host process.
#include "kwxHostingGeometry.h"

#include <X11/Xlib.h>

class wxWindow;

Display* kwxX11Display();                 // the toolkit's display, or null
::Window kwxX11WindowOf(wxWindow* window);  // realises the window first

class kwxX11Trap
{
public:
    kwxX11Trap();
    ~kwxX11Trap();
    bool failed();  // syncs; true when an X error happened since construction
    kwxX11Trap(const kwxX11Trap&) = delete;
    kwxX11Trap& operator=(const kwxX11Trap&) = delete;

private:
    bool m_popped = false;
    bool m_failed = false;
};

// The host's top-level window: the highest ancestor that a window manager
// marked as a client (WM_STATE), or the child of the root without one.
::Window kwxX11TopLevelOf(Display* display, ::Window window);

// Whether a compositing manager draws the window's screen (it owns the
// screen's _NET_WM_CM_Sn selection); false when the window is gone.
bool kwxX11IsComposited(Display* display, ::Window window);
// Logs (Status) whether the host's window is composited, on the toolkit's display.
void kwxX11LogParentCompositing(::Window parent);

// The window's rectangle in root coordinates and whether it is viewable;
// false when the window is gone.
bool kwxX11RootRect(Display* display, ::Window window, kwxHostRect& rect, bool& viewable);

// The window's origin inside an ancestor; false when either is gone.
bool kwxX11OffsetIn(Display* display, ::Window window, ::Window ancestor, int& x, int& y);
