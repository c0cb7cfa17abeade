// kwx_grab_window WINDOW-ID OUT.png: writes an X window's own pixels
// (XGetImage on that window) as a PNG and prints "width height colours".
// Exits 1 when the window cannot be read, 3 when it shows a single colour.
#include "kwxWindowGrab.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID OUT.png\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwx_grab_window: cannot open the display\n");
        return 1;
    }
    const ::Window window = static_cast<::Window>(std::strtoul(argv[1], nullptr, 0));
    const kwxWindowGrab shot = kwxGrabX11Window(display, window);
    XCloseDisplay(display);
    if (!shot.ok()) {
        std::fprintf(stderr, "kwx_grab_window: %s\n", shot.error.c_str());
        return 1;
    }
    if (!shot.writePng(argv[2])) {
        std::fprintf(stderr, "kwx_grab_window: cannot write %s\n", argv[2]);
        return 1;
    }
    const int colours = shot.distinctColours(0, 0, shot.width, shot.height);
    std::printf("%d %d %d\n", shot.width, shot.height, colours);
    return colours <= 1 ? 3 : 0;
}
