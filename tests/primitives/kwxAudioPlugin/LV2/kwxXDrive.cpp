// A small X driver for the tests that run a real host in another process
// (jalv): finds windows, clicks, drags and types through XTest, and grabs a
// window into a PNG. Prints its findings as key=value.
//   kwx_xdrive find NAME [TIMEOUT_MS]   a window (WM_NAME) anywhere in the tree
//   kwx_xdrive clients                  the window manager's client windows
//   kwx_xdrive click X Y                press and release button 1 at X, Y (root)
//   kwx_xdrive rclick X Y               the same with button 3 (context menus)
//   kwx_xdrive drag X Y DY              button 1 down at X, Y, moved by DY, up
//   kwx_xdrive move X Y                 the pointer to X, Y (root), no button held
//   kwx_xdrive tip X Y [TIMEOUT_MS]     the pointer moved onto X, Y; waits for a
//                                       floating tip window beside the pointer
//   kwx_xdrive key KEYSYM               one key press and release (XStringToKeysym)
//   kwx_xdrive type TEXT                the text's keys in turn (path characters)
//   kwx_xdrive shot WINDOW PATH         the window (an id) as a PNG
//   kwx_xdrive sum WINDOW X Y W H       a fingerprint of that part of the window
//                                       (a control's drawing, to compare) and
//                                       how many colours it holds
//   kwx_xdrive popup [TIMEOUT_MS]       the topmost viewable override-redirect
//                                       window (an open menu), waited for
//   kwx_xdrive focus WINDOW [TIMEOUT_MS] waits until the keyboard's focus is in
//                                       that window (an id): keys sent before go
//                                       to the window that had it
#include "kwxX11HostSupport.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string nameOf(Display* d, ::Window w)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name != nullptr) {
        out = name;
        XFree(name);
    }
    return out;
}

// The first viewable window of that name.
::Window findNamed(Display* d, ::Window w, const std::string& name)
{
    if (nameOf(d, w) == name && kwxX11::isViewable(d, w))
        return w;
    for (::Window child : kwxX11::childrenOf(d, w))
        if (::Window found = findNamed(d, child, name); found != 0)
            return found;
    return 0;
}

void printWindow(Display* d, ::Window w)
{
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
    kwxX11::rootRect(d, w, x, y, width, height, viewable);
    // A dialog names the window it belongs to (a parentless one names none).
    ::Window owner = 0;
    XGetTransientForHint(d, w, &owner);
    // The window manager's frame around it: the title bar is the top extent.
    long extents[4] = {0, 0, 0, 0};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success && data != nullptr) {
        for (unsigned long i = 0; i < count && i < 4; ++i)
            extents[i] = reinterpret_cast<const long*>(data)[i];
        XFree(data);
    }
    std::printf("window=0x%lx x=%d y=%d width=%d height=%d viewable=%d transient=0x%lx frame_right=%ld frame_top=%ld "
                "name=%s\n", w, x, y, width, height, viewable ? 1 : 0, owner, extents[1], extents[2],
                nameOf(d, w).c_str());
}

// A viewable override-redirect window of the root whose top left corner lies
// just right of the pointer at X, Y (where the value tip opens).
::Window tipBeside(Display* d, int x, int y)
{
    for (::Window w : kwxX11::childrenOf(d, DefaultRootWindow(d))) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable || !a.override_redirect)
            continue;
        if (a.x > x && a.x <= x + 40 && std::abs(a.y - y) <= 8)
            return w;
    }
    return 0;
}

// Whether the keyboard's focus is WINDOW or a window inside it.
bool focusIn(Display* d, ::Window window)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    for (::Window w = focus; w != 0 && w != PointerRoot && w != DefaultRootWindow(d);) {
        if (w == window)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        w = parent;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr || argc < 2) {
        std::fprintf(stderr, "no display or no command\n");
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string cmd = argv[1];
    if (cmd == "find" && argc >= 3) {
        const int timeout = argc >= 4 ? std::atoi(argv[3]) : 0;
        for (int waited = 0;; waited += 100) {
            if (::Window w = findNamed(d, DefaultRootWindow(d), argv[2]); w != 0) {
                printWindow(d, w);
                return 0;
            }
            if (waited >= timeout)
                break;
            pause(100); // how often to look, not how long a window takes
        }
        std::printf("window=0\n");
        return 1;
    }
    if (cmd == "focus" && argc >= 3) {
        const ::Window window = std::strtoul(argv[2], nullptr, 0);
        const int timeout = argc >= 4 ? std::atoi(argv[3]) : 0;
        for (int waited = 0;; waited += 50) {
            if (focusIn(d, window)) {
                std::printf("focus=1\n");
                return 0;
            }
            if (waited >= timeout)
                break;
            pause(50); // how often to look
        }
        std::printf("focus=0\n");
        return 1;
    }
    if (cmd == "popup") {
        const int timeout = argc >= 3 ? std::atoi(argv[2]) : 0;
        for (int waited = 0;; waited += 50) {
            // The root's children run bottom to top: the last one is the newest menu.
            ::Window found = 0;
            for (::Window w : kwxX11::childrenOf(d, DefaultRootWindow(d))) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(d, w, &a) != 0 && a.override_redirect && a.map_state == IsViewable &&
                    a.width > 20 && a.height > 20)
                    found = w;
            }
            if (found != 0) {
                printWindow(d, found);
                return 0;
            }
            if (waited >= timeout)
                break;
            pause(50); // how often to look, not how long a menu takes
        }
        std::printf("window=0\n");
        return 1;
    }
    if (cmd == "clients") {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success && data != nullptr) {
            const auto* windows = reinterpret_cast<const ::Window*>(data);
            for (unsigned long i = 0; i < count; ++i)
                printWindow(d, windows[i]);
            XFree(data);
        }
        return 0;
    }
    if ((cmd == "click" || cmd == "rclick" || cmd == "drag") && argc >= 4) {
        const unsigned button = cmd == "rclick" ? 3 : 1;
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
        const int dy = cmd == "drag" && argc >= 5 ? std::atoi(argv[4]) : 0;
        // The gesture's own pace, as a player's hand moves: the pointer rests
        // before the press, and a press lasts a moment.
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
        pause(150);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XSync(d, False);
        pause(150);
        for (int i = 1; i <= 10 && dy != 0; ++i) {
            XTestFakeMotionEvent(d, -1, x, y + dy * i / 10, CurrentTime);
            XSync(d, False);
            pause(50);
        }
        pause(dy != 0 ? 200 : 0);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);
        std::printf("%s=1\n", cmd.c_str());
        return 0;
    }
    if (cmd == "move" && argc >= 4) {
        XTestFakeMotionEvent(d, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
        XSync(d, False);
        std::printf("moved=1\n");
        return 0;
    }
    if (cmd == "tip" && argc >= 4) {
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
        const int timeout = argc >= 5 ? std::atoi(argv[4]) : 5000;
        // Plain motion in two steps onto the spot, as a hand moves.
        XTestFakeMotionEvent(d, -1, x - 3, y - 2, CurrentTime);
        XSync(d, False);
        pause(50);
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
        for (int waited = 0;; waited += 50) {
            if (::Window w = tipBeside(d, x, y); w != 0) {
                std::printf("tip=1 ");
                printWindow(d, w);
                return 0;
            }
            if (waited >= timeout)
                break;
            pause(50);
        }
        std::printf("tip=0 gave up waiting for a value tip beside %d,%d\n", x, y);
        return 1;
    }
    if (cmd == "key" && argc >= 3) {
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[2]));
        if (code == 0)
            return 1;
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XSync(d, False);
        pause(50); // a key is held a moment, as by a hand
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
        std::printf("key=1\n");
        return 0;
    }
    if (cmd == "type" && argc >= 3) {
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        for (const char* c = argv[2]; *c != 0; ++c) {
            char name[2] = {*c, 0};
            KeySym sym = XStringToKeysym(name);
            switch (*c) {
            case '/': sym = XK_slash; break;
            case '.': sym = XK_period; break;
            case '-': sym = XK_minus; break;
            case '_': sym = XK_underscore; break;
            case ' ': sym = XK_space; break;
            case '(': sym = XK_parenleft; break;
            case ')': sym = XK_parenright; break;
            default: break;
            }
            const KeyCode code = XKeysymToKeycode(d, sym);
            if (code == 0)
                return 1;
            int per = 0;
            KeySym* syms = XGetKeyboardMapping(d, code, 1, &per);
            const bool shifted = syms != nullptr && per > 1 && syms[0] != sym && syms[1] == sym;
            if (syms != nullptr)
                XFree(syms);
            if (shifted)
                XTestFakeKeyEvent(d, shift, True, CurrentTime);
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XTestFakeKeyEvent(d, code, False, CurrentTime);
            if (shifted)
                XTestFakeKeyEvent(d, shift, False, CurrentTime);
            XSync(d, False);
            pause(30); // a typist's pace between keys
        }
        std::printf("typed=1\n");
        return 0;
    }
    if (cmd == "shot" && argc >= 4) {
        int colours = 0;
        const auto w = static_cast<::Window>(std::strtoul(argv[2], nullptr, 0));
        const bool ok = kwxX11::writeWindowPng(d, w, argv[3], colours);
        std::printf("screenshot=%d colours=%d\n", ok ? 1 : 0, colours);
        return ok ? 0 : 1;
    }
    if (cmd == "sum" && argc >= 7) {
        const auto w = static_cast<::Window>(std::strtoul(argv[2], nullptr, 0));
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        const auto width = static_cast<unsigned>(std::atoi(argv[5]));
        const auto height = static_cast<unsigned>(std::atoi(argv[6]));
        XImage* image = XGetImage(d, w, x, y, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            std::printf("sum=0\n");
            return 1;
        }
        // FNV-1a over the pixels' colours.
        unsigned long long hash = 14695981039346656037ull;
        unsigned long first = 0;
        int colours = 0; // counted up to two: whether the part shows more than one colour
        for (unsigned row = 0; row < height; ++row)
            for (unsigned column = 0; column < width; ++column) {
                const unsigned long pixel =
                    XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) & 0xFFFFFFul;
                if (colours == 0)
                    first = pixel, colours = 1;
                else if (colours == 1 && pixel != first)
                    colours = 2;
                for (int b = 0; b < 3; ++b) {
                    hash ^= (pixel >> (8 * b)) & 0xFFu;
                    hash *= 1099511628211ull;
                }
            }
        XDestroyImage(image);
        std::printf("sum=%016llx colours=%d\n", hash, colours);
        return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
