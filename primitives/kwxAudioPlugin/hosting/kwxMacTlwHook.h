#pragma once
// The wrapped hosting window: a borderless frame whose X window is reparented
// into the X window the host gave the editor, at (0, 0), with WM normal hints
// (minimum, base and size = the GUI size); the host's window takes the GUI
// size. On close it leaves the host's window again (back to the root) before
// it is destroyed, so the host's window survives without a child of ours; a
// host that destroyed its window first costs no X error. Start the toolkit
// (kwxDllAppStart) before constructing one; close it with closeKwxTlwHook.
#include "kwxDllApp.h"

#include <wx/frame.h>

#include <X11/Xlib.h>

class kwxMacTlwHook : public wxFrame, public kwxHostingTicker
{
public:
    // bPassClose is kept for the callers' sake: on X11 the host's close request
    // goes to the host's top-level, never to this window.
    kwxMacTlwHook(unsigned long windowRefExisting, const wxSize& size, bool bStayOnTop, bool bPassClose);
    ~kwxMacTlwHook() override;

    void hostingTick() override;

    ::Window hostWindow() const { return m_windowRefExisting; }
    bool hostWindowGone() const { return m_bHostGone; }

    bool m_bClosing = false;

    // Called by the X event filter: our window went down with the host's.
    void noteHostGone();
    // Hides the window and gives it back to the root window.
    void leaveHost();

private:
    void MacCreateRealWindow(const wxSize& size, bool bStayOnTop);
    void setNormalHints();

    ::Window m_windowRefExisting = 0;
    ::Window m_own = 0;
    wxSize m_guiSize;
    bool m_bPassClose = false;
    bool m_bHostGone = false;
    bool m_bLongTrap = false;
    // The host's window is one of this process's toolkit (GDK) windows, and
    // ours is placed in it through GDK, which then knows it as a child.
    bool m_bGdkParent = false;
    // Ticks left in which a host frame of this toolkit is brought to the GUI's
    // size again (its manager's frame becomes known to the toolkit late).
    int m_hostResizeTicks = 0;
};

void closeKwxTlwHook(kwxMacTlwHook* window);
