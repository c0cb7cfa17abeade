// The test hosts' view of the screen's windows, on a display with a window
// manager: a manager's frame whose client it has not marked yet is no
// top-level (its place and size are not the dialog's), its client is once
// marked, and a window that bypasses the manager always is.
#include "kwxX11HostSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

bool listed(const std::vector<::Window>& windows, ::Window w)
{
    return std::find(windows.begin(), windows.end(), w) != windows.end();
}

void markManaged(Display* display, ::Window client)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {1 /* NormalState */, 0};
    XChangeProperty(display, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XSync(display, False);
}

} // namespace

TEST(X11HostSupport, AFrameIsNoTopLevelUntilItsClientIsMarked)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display";
    if (!kwxX11::managerRuns(display)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "no window manager on this display";
    }
    const ::Window root = DefaultRootWindow(display);
    // Left unmapped, so the running manager never takes them in: the tree is
    // what a manager has built the moment before it marks the client.
    const ::Window frame = XCreateSimpleWindow(display, root, 0, 0, 300, 200, 0, 0, 0);
    const ::Window client = XCreateSimpleWindow(display, frame, 10, 30, 280, 160, 0, 0, 0);
    XSetWindowAttributes bypass{};
    bypass.override_redirect = True;
    const ::Window menu = XCreateWindow(display, root, 0, 0, 50, 50, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect, &bypass);
    XSync(display, False);

    std::vector<::Window> tops = kwxX11::topLevels(display);
    EXPECT_FALSE(listed(tops, frame)) << "the frame was taken for a top-level";
    EXPECT_FALSE(listed(tops, client));
    EXPECT_TRUE(listed(tops, menu)) << "a window that bypasses the manager is a top-level";

    markManaged(display, client);
    tops = kwxX11::topLevels(display);
    EXPECT_TRUE(listed(tops, client)) << "the marked client is the top-level";
    EXPECT_FALSE(listed(tops, frame));

    XDestroyWindow(display, menu);
    XDestroyWindow(display, frame);
    XCloseDisplay(display);
}
