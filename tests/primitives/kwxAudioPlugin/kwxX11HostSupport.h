#pragma once
// Xlib helpers the plain test hosts share: window geometry, the window tree,
// _NET_WM_STATE, a window's picture and a screenshot of the root window, and
// their waits for a state.
#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace kwxX11 {

// The window's place on the root and its size; false if it is gone.
bool rootRect(Display* display, ::Window w, int& x, int& y, int& width, int& height, bool& viewable);
std::vector<::Window> childrenOf(Display* display, ::Window w);
// Whether a window manager runs on the display (it names its check window).
bool managerRuns(Display* display);
// Whether a window manager has taken the window in as a client of its own
// (WM_STATE on it), framed or not.
bool hasWmState(Display* display, ::Window w);
// The applications' top-level windows: the root's children, or under a window
// manager that reparents (openbox, metacity) the client windows inside its
// frames (those carrying WM_STATE, found below the root's children); a frame
// whose client the manager has not marked yet is not among them.
std::vector<::Window> topLevels(Display* display);
// Maps a top-level window at (x, y) as a host's window and returns once it is
// viewable where the window manager put it (a host opens editors on a shown
// window); the position is given as the user's, which a manager keeps.
void mapPlaced(Display* display, ::Window w, int x, int y);
bool hasNetState(Display* display, ::Window w, const char* stateName);
// How many distinct colours the window shows now (on a 2-pixel grid); 0 if it
// is gone. A painted editor shows more than its background's one.
int colourCount(Display* display, ::Window window);
// A fingerprint of the window's place, size and picture (0 if it is not
// shown): the same at two looks in a row once it has stopped changing (placed
// by the window manager, laid out and painted).
std::size_t windowLook(Display* display, ::Window window);
// The screen as it was, to tell when a new window has painted its own
// picture: until it has, the X server shows there what was beneath it.
class RootPicture
{
public:
    explicit RootPicture(Display* display);
    ~RootPicture();
    RootPicture(const RootPicture&) = delete;
    RootPicture& operator=(const RootPicture&) = delete;
    // Whether most of the window's pixels differ from those it now covers.
    bool coveredBy(::Window window) const;

private:
    Display* display;
    XImage* image = nullptr;
};
// Whether the X server has the pointer at (x, y) / holds button 1 down.
bool pointerAt(Display* display, int x, int y);
bool buttonOneDown(Display* display);
// Whether the window exists and is viewable.
bool isViewable(Display* display, ::Window w);
// Whether the window is a shown window the window manager handles (a
// dialog), not a tip or a menu (those bypass the manager).
bool isShownDialog(Display* display, ::Window w);

// The shared limit of a wait for a state (KWX_WAIT_SECONDS, default 60 s),
// as the GUI tests' kwxWaitLimitMs() reads it.
int waitLimitMs();
// Notes on stderr that a state never came: "gave up waiting for WHAT".
void gaveUp(const char* what);

double msSince(std::chrono::steady_clock::time_point start);
// The pause between two looks of a wait: how often to look, not how long
// anything takes.
void pauseBetweenLooks();

// Runs turn() (the host's loop for a moment) until done() holds, up to the
// shared limit; false, with a "gave up waiting for WHAT" line, if it never did.
template <typename Done, typename Turn>
bool runUntil(const char* what, Done done, Turn turn)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (msSince(start) > waitLimitMs()) {
            gaveUp(what);
            return false;
        }
        turn();
    }
    return true;
}

// Runs round() (one round of the host's idle calls and loop; true when it
// found work) until three rounds in a row found none: every X event, source
// and idle call the last step started has been handled.
template <typename Round>
void settle(Display* display, Round round)
{
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    int quiet = 0;
    while (quiet < 3 && msSince(start) < waitLimitMs()) {
        const bool busy = round(start);
        XSync(display, False);
        quiet = busy ? 0 : quiet + 1;
        pauseBetweenLooks();
    }
    if (quiet < 3)
        gaveUp("the host's loop to settle");
}

// The whole root window as an RGB PNG.
bool writeRootPng(Display* display, const char* path);
// One window as an RGB PNG (XGetImage of that window); colours: how many
// distinct colours it shows (on a 2-pixel grid).
bool writeWindowPng(Display* display, ::Window window, const char* path, int& colours);

} // namespace kwxX11
