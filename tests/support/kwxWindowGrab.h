#pragma once
// A window's pixels as the X server holds them, read with XGetImage on that
// window: unlike xwd or a grab of the root, a window that overlaps another
// (or lies under a window manager's frame) still gives its own contents.
//
//   kwxWindowGrab shot = kwxGrabWindow(dialog);       // any wxWindow
//   EXPECT_FALSE(shot.isOneColour());
//   EXPECT_EQ(shot.size(), dialog->GetSize());
//   shot.writePng(kwxScreenshotPath("message-box-ok"));
//
// kwxGrabX11Window works on any X window id, for tests that drive another
// program (the tool kwx_grab_window does the same from a shell script).
#include "kwxWaitLimit.h"

#include <cstdint>
#include <string>
#include <vector>

class wxWindow;
// Xlib's Display and Window, without Xlib's macros (None, Status, Bool) in
// every file that includes this one.
struct _XDisplay;
using kwxXDisplay = _XDisplay;
using kwxXWindow = unsigned long;

struct kwxWindowGrab
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, row by row
    std::string error;                 // why the grab failed, empty when it worked

    bool ok() const { return width > 0 && height > 0 && error.empty(); }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // True when every pixel has the same colour (a blank or unpainted window).
    bool isOneColour() const;
    // How many different colours the rectangle holds (clipped to the grab).
    int distinctColours(int x, int y, int w, int h) const;
    // The mean of r, g and b over the rectangle (clipped), 0 for an empty one.
    double meanLevel(int x, int y, int w, int h) const;
    kwxWindowGrab crop(int x, int y, int w, int h) const;
    bool writePng(const std::string& path) const;
};

// XGetImage of the window's whole area; the parts outside the screen (where
// the server keeps nothing) are left black.
kwxWindowGrab kwxGrabX11Window(kwxXDisplay* display, kwxXWindow window);

// The window's area on screen, read from its top-level window's X window
// (a child control has no X window of its own). The caller shows the window
// and lets it paint first (kwxSettleWindow).
kwxWindowGrab kwxGrabWindow(wxWindow* window);

// Runs the event loop until the window's top level is viewable on the X
// server, taken in by the window manager (when one runs), at one place and
// painted, with nothing left for the toolkit to do, or until ms have passed
// (the shared limit unless told); false when it never became viewable.
bool kwxSettleWindow(wxWindow* window, int ms = kwxWaitLimitMs());

// Whether the window's top level is viewable on the X server now: under a
// window manager a shown window is mapped a little later, and a click before
// that goes to whatever lies there.
bool kwxIsViewable(wxWindow* window);

// build/screenshots/<name>.png (KWX_SCREENSHOT_DIR overrides the folder);
// the folder is made when missing.
std::string kwxScreenshotPath(const std::string& name);

// The X window id of a wxWindow's own native window (0 when it has none).
kwxXWindow kwxXWindowOf(wxWindow* window);
