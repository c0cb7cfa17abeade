#pragma once
// The floating hosting window: a borderless frame of its own, transient for the
// host's top-level X window and in its window group, kept above when asked,
// shown and hidden with the host and, with emulated movements, following the
// host by moving itself. The host's window is never changed beyond taking the
// GUI size. Start the toolkit (kwxDllAppStart) before constructing one; close
// it with closeKwxTlw.
#include "kwxDllApp.h"
#include "kwxHostingGeometry.h"

#include <wx/frame.h>

#include <X11/Xlib.h>

class kwxMacTLW : public wxFrame, public kwxHostingTicker
{
public:
    // windowRefExisting: the X window the host gave the editor (its top-level
    // or a window inside it); size: the GUI size or wxDefaultSize.
    kwxMacTLW(unsigned long windowRefExisting, const wxSize& size, bool bStayOnTop, bool bParentGroup,
              bool bEmulateMovements, float offsetX, float offsetY);
    ~kwxMacTLW() override;

    bool group();
    bool unGroup();
    bool moveToParentPosition();
    void removeHook();
    bool Destroy() override;
    void hostingTick() override;

    bool isGrouped() const { return m_bGrouped; }
    unsigned groupAttributes() const { return m_groupAttributes; }
    ::Window hostTopLevel() const { return m_hostTop; }
    ::Window groupLeader() const { return m_groupLeader; }
    bool emulatesMovements() const { return m_bEmulateMovements; }

    bool m_bClosing = false;

private:
    void Create(const wxSize& size, bool bStayOnTop);
    void applyGroupHint(::Window leader);

    ::Window m_windowRefExisting = 0;
    ::Window m_hostTop = 0;
    ::Window m_groupLeader = 0;
    bool m_bParentGroup = false;
    bool m_bGrouped = false;
    bool m_bHooked = false;
    bool m_bAddedStructureMask = false;
    bool m_bHostVisible = false;
    unsigned m_groupAttributes = 0;
    bool m_bContentViewReference = false;
    double m_contentViewOffsetX = 0.0;
    double m_contentViewOffsetY = 0.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    bool m_bEmulateMovements = false;
};

// Closes the window (null does nothing): ends the modal dialogs over the GUI,
// stops following the host, ungroups, destroys the frame and its GUI, pumps.
void closeKwxTlw(kwxMacTLW* frame);
