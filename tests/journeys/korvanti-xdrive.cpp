// The player's hands and eyes for the journeys: finds a window by its title,
// moves the pointer and clicks or types through XTest, and grabs a window's
// own pixels with XGetImage into a PNG, refusing one that is blank.
//
//   korvanti-xdrive find TITLE [SECONDS]     window id of a shown window whose title starts with TITLE
//   korvanti-xdrive gone TITLE [SECONDS]     0 once no shown window's title starts with TITLE
//   korvanti-xdrive menu [SECONDS]           window id of an open menu or drop-down list
//   korvanti-xdrive menu-gone [SECONDS]      0 once no menu is open
//   korvanti-xdrive grab ID FILE.png [W H]   the window's pixels; fails when one colour or not W x H
//   korvanti-xdrive click X Y [BUTTON]       at screen pixels (button 1 left, 3 right)
//   korvanti-xdrive move X Y                 the pointer to screen pixels, no click
//   korvanti-xdrive drag X0 Y0 X1 Y1 [MS]    button 1 held from one point to the other (and MS there)
//   korvanti-xdrive drag X0 Y0 X1 Y1 until FILE  ... held there until FILE exists (up to the shared
//                                            limit, KWX_WAIT_SECONDS, default 60 s), so the journey looks
//                                            at the gesture's state before the button is let go
//   korvanti-xdrive key KEY...               key names as X spells them, "ctrl+a" for chords
//   korvanti-xdrive type TEXT                printable ASCII
//   korvanti-xdrive count X Y W H RRGGBB [T] pixels of that colour (each channel within T) in a screen rectangle
//   korvanti-xdrive keep X Y W H FILE        the screen rectangle's pixels, kept for `changed`
//   korvanti-xdrive changed X Y W H FILE     pixels of the rectangle that differ from the kept ones
//   korvanti-xdrive hash X Y W H             a checksum of a screen rectangle's pixels (did it change?)
//   korvanti-xdrive at X Y                   id of the top-most shown window at a screen point
//   korvanti-xdrive close ID                 asks the window to close, as its close box does
//   korvanti-xdrive repaint ID               has the program paint the whole window afresh (an expose)
//   korvanti-xdrive list                     every shown window with a title (for a failing journey's log)
//   korvanti-xdrive soak SEED SECONDS X Y W H  random clicks, drags, wheel turns and keys in a screen rectangle
// Exit 0 done, 1 failed (said on stderr), 2 bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include "kwxX11HostSupport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

Display* g_display = nullptr;

// The pace of a player's hand between two input events: the journeys wait for
// what the input did (a window, a picture, a log line), never for this.
void settle(int ms = 60)
{
    XSync(g_display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string titleOf(Window w)
{
    Atom netName = XInternAtom(g_display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(g_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(g_display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count > 0)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(g_display, w, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

bool viewable(Window w)
{
    return kwxX11::isViewable(g_display, w);
}

// Every viewable window with a title, children of window-manager frames included.
void collect(Window w, std::vector<std::pair<Window, std::string>>& out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(g_display, w, &root, &parent, &children, &n))
        return;
    for (unsigned i = 0; i < n; ++i) {
        if (!viewable(children[i]))
            continue;
        const std::string title = titleOf(children[i]);
        if (!title.empty())
            out.emplace_back(children[i], title);
        collect(children[i], out);
    }
    if (children != nullptr)
        XFree(children);
}

Window findWindow(const std::string& prefix)
{
    std::vector<std::pair<Window, std::string>> all;
    collect(DefaultRootWindow(g_display), all);
    for (const auto& [w, title] : all)
        if (title.compare(0, prefix.size(), prefix) == 0)
            return w;
    return 0;
}

// Until look() finds a window (printed), or finds none when wantGone; says
// which it gave up on (missing or still there) after the seconds given.
int waitForWindow(double seconds, bool wantGone, const std::function<Window()>& look, const std::string& missing,
                  const std::string& still)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    do {
        const Window w = look();
        if (!wantGone && w != 0) {
            std::printf("0x%lx\n", w);
            return 0;
        }
        if (wantGone && w == 0)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    std::fprintf(stderr, "korvanti-xdrive: %s after %.1f s\n", (wantGone ? still : missing).c_str(), seconds);
    return 1;
}

int find(const std::string& prefix, double seconds, bool wantGone)
{
    return waitForWindow(seconds, wantGone, [&] { return findWindow(prefix); }, "no window \"" + prefix + "\"",
                         "still a window \"" + prefix + "\"");
}

// An open menu or drop-down list: a shown override-redirect window that says
// it is one. A tooltip says it is a tooltip and is not one.
bool isMenu(Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(g_display, w, &a) || !a.override_redirect || a.map_state != IsViewable)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool menu = false;
    if (XGetWindowProperty(g_display, w, XInternAtom(g_display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const char* kinds[] = {"_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                               "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_MENU"};
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !menu; ++i)
            for (const char* kind : kinds)
                menu = menu || atoms[i] == XInternAtom(g_display, kind, False);
    }
    if (data != nullptr)
        XFree(data);
    return menu;
}

Window openMenu()
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(g_display, DefaultRootWindow(g_display), &root, &parent, &children, &n))
        for (unsigned i = 0; i < n; ++i)
            if (isMenu(children[i]))
                found = children[i];
    if (children != nullptr)
        XFree(children);
    return found;
}

// Until a menu is open (it has the keyboard and pointer then), or none is.
int menu(double seconds, bool wantGone)
{
    return waitForWindow(seconds, wantGone, openMenu, "no menu open", "a menu still open");
}

int grab(Window w, const char* file, int wantW, int wantH)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_display, w, &a)) {
        std::fprintf(stderr, "korvanti-xdrive: no window 0x%lx\n", w);
        return 1;
    }
    XImage* image = XGetImage(g_display, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "korvanti-xdrive: XGetImage failed on 0x%lx\n", w);
        return 1;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(a.width) * a.height * 3);
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            if (colours.size() < 64)
                colours.insert(p & 0xFFFFFF);
            unsigned char* o = &rgb[(static_cast<std::size_t>(y) * a.width + x) * 3];
            o[0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
            o[1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
            o[2] = static_cast<unsigned char>(p & image->blue_mask);
        }
    XDestroyImage(image);
    FILE* out = std::fopen(file, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "korvanti-xdrive: cannot write %s\n", file);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, a.width, a.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < a.height; ++y)
        png_write_row(png, &rgb[static_cast<std::size_t>(y) * a.width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    std::printf("%dx%d colours=%zu%s\n", a.width, a.height, colours.size(), colours.size() >= 64 ? "+" : "");
    if (colours.size() < 2) {
        std::fprintf(stderr, "korvanti-xdrive: %s is blank (one colour)\n", file);
        return 1;
    }
    if (wantW > 0 && (a.width != wantW || a.height != wantH)) {
        std::fprintf(stderr, "korvanti-xdrive: %s is %dx%d, not %dx%d\n", file, a.width, a.height, wantW, wantH);
        return 1;
    }
    return 0;
}

int count(int x, int y, int w, int h, unsigned long colour, int tolerance)
{
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "korvanti-xdrive: XGetImage failed\n");
        return 1;
    }
    auto near = [tolerance](unsigned long a, unsigned long b, int shift) {
        return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= tolerance;
    };
    long n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            n += near(p, colour, 16) && near(p, colour, 8) && near(p, colour, 0) ? 1 : 0;
        }
    XDestroyImage(image);
    std::printf("%ld\n", n);
    return 0;
}

// The rectangle's pixels as raw 32-bit values, row by row.
bool screenPixels(int x, int y, int w, int h, std::vector<std::uint32_t>& out)
{
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "korvanti-xdrive: XGetImage failed\n");
        return false;
    }
    out.resize(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out[static_cast<std::size_t>(j) * w + i] = static_cast<std::uint32_t>(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return true;
}

int keep(int x, int y, int w, int h, const char* file)
{
    std::vector<std::uint32_t> pixels;
    if (!screenPixels(x, y, w, h, pixels))
        return 1;
    FILE* out = std::fopen(file, "wb");
    if (out == nullptr || std::fwrite(pixels.data(), sizeof(std::uint32_t), pixels.size(), out) != pixels.size()) {
        std::fprintf(stderr, "korvanti-xdrive: cannot write %s\n", file);
        if (out != nullptr)
            std::fclose(out);
        return 1;
    }
    std::fclose(out);
    return 0;
}

int changed(int x, int y, int w, int h, const char* file)
{
    std::vector<std::uint32_t> now, before(static_cast<std::size_t>(w) * h);
    FILE* in = std::fopen(file, "rb");
    const bool read = in != nullptr && std::fread(before.data(), sizeof(std::uint32_t), before.size(), in) == before.size();
    if (in != nullptr)
        std::fclose(in);
    if (!read) {
        std::fprintf(stderr, "korvanti-xdrive: no kept %dx%d pixels in %s\n", w, h, file);
        return 1;
    }
    if (!screenPixels(x, y, w, h, now))
        return 1;
    long n = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        n += now[i] != before[i] ? 1 : 0;
    std::printf("%ld\n", n);
    return 0;
}

// Top-level windows are the root's children, bottom to top.
int windowAt(int x, int y)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(g_display, DefaultRootWindow(g_display), &root, &parent, &children, &n))
        return 1;
    Window found = 0;
    for (unsigned i = n; i-- > 0 && found == 0;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(g_display, children[i], &a) && a.map_state == IsViewable && x >= a.x &&
            y >= a.y && x < a.x + a.width && y < a.y + a.height)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    if (found == 0) {
        std::fprintf(stderr, "korvanti-xdrive: no window at %d %d\n", x, y);
        return 1;
    }
    std::printf("0x%lx\n", found);
    return 0;
}

int hash(int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    if (!screenPixels(x, y, w, h, pixels))
        return 1;
    unsigned long long sum = 1469598103934665603ull; // FNV-1a
    for (std::uint32_t p : pixels) {
        sum ^= p;
        sum *= 1099511628211ull;
    }
    std::printf("%016llx\n", sum);
    return 0;
}

void moveTo(int x, int y)
{
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    settle(40);
}

int click(int x, int y, unsigned button)
{
    moveTo(x, y);
    XTestFakeButtonEvent(g_display, button, True, CurrentTime);
    settle(40);
    XTestFakeButtonEvent(g_display, button, False, CurrentTime);
    settle();
    return 0;
}

// Whether the file exists, looked for every 10 ms up to the shared limit.
bool awaitFile(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    while (::access(path.c_str(), F_OK) != 0) {
        if (kwxX11::msSince(start) >= kwxX11::waitLimitMs()) {
            kwxX11::gaveUp(path.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // how often to look
    }
    return true;
}

// The hold at the target is holdMs, or until holdUntil exists when named.
int drag(int x0, int y0, int x1, int y1, int holdMs, const std::string& holdUntil = {})
{
    moveTo(x0, y0);
    XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
    settle(80);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i)
        moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    settle(80 + holdMs);
    const bool told = holdUntil.empty() || awaitFile(holdUntil);
    XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
    settle(120);
    return told ? 0 : 1;
}

bool pressChord(const std::string& chord)
{
    std::vector<KeyCode> codes;
    std::size_t start = 0;
    while (start <= chord.size()) {
        std::size_t plus = chord.find('+', start + 1);
        if (plus == std::string::npos)
            plus = chord.size();
        std::string name = chord.substr(start, plus - start);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "alt")
            name = "Alt_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(g_display, sym) : 0;
        if (code == 0) {
            std::fprintf(stderr, "korvanti-xdrive: unknown key \"%s\"\n", name.c_str());
            return false;
        }
        codes.push_back(code);
        start = plus + 1;
    }
    for (KeyCode c : codes)
        XTestFakeKeyEvent(g_display, c, True, CurrentTime);
    settle(20);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(g_display, *it, False, CurrentTime);
    settle(40);
    return true;
}

int typeText(const std::string& text)
{
    for (char c : text) {
        std::string name;
        if (c == ' ')
            name = "space";
        else if (c == '-')
            name = "minus";
        else if (c == '.')
            name = "period";
        else if (c == '_')
            name = "shift+underscore";
        else if (c >= 'A' && c <= 'Z')
            name = std::string("shift+") + static_cast<char>(c);
        else
            name = std::string(1, c);
        if (!pressChord(name))
            return 1;
    }
    return 0;
}

int closeWindow(Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(g_display, w, False, NoEventMask, &e);
    settle();
    return 0;
}

// The X server tells the program that the whole window needs painting, as
// when a window over it goes away: what it then shows is a fresh repaint.
int repaintWindow(Window w)
{
    XClearArea(g_display, w, 0, 0, 0, 0, True);
    settle();
    return 0;
}

// A player gone wild: the same seed gives the same input. Every few steps
// Escape comes back from what a click opened; keys never hold Alt or Control,
// so the menu bar's Quit is out of reach.
int soak(unsigned seed, double seconds, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return 2;
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const std::array<const char*, 16> keys = {"Escape", "Return", "Tab",  "space", "Up",   "Down",
                                                     "Left",   "Right",  "Prior", "Next", "Home", "End",
                                                     "a",      "7",      "BackSpace", "shift+Tab"};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    long steps = 0;
    while (std::chrono::steady_clock::now() < end) {
        const int px = x + pick(w), py = y + pick(h);
        const int what = pick(100);
        if (what < 40) {
            click(px, py, pick(8) == 0 ? 3 : 1);
        } else if (what < 55) {
            drag(px, py, x + pick(w), y + pick(h), pick(200));
        } else if (what < 75) {
            moveTo(px, py);
            const unsigned button = pick(2) == 0 ? 4 : 5;
            for (int i = 1 + pick(4); i > 0; --i) {
                XTestFakeButtonEvent(g_display, button, True, CurrentTime);
                XTestFakeButtonEvent(g_display, button, False, CurrentTime);
                settle(20);
            }
        } else {
            pressChord(keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))]);
        }
        if (++steps % 25 == 0) {
            pressChord("Escape");
            pressChord("Escape");
        }
        settle(30 + pick(60));
    }
    pressChord("Escape");
    pressChord("Escape");
    std::printf("%ld steps\n", steps);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: korvanti-xdrive find|gone|menu|menu-gone|grab|click|drag|key|type|count|keep|changed|at|close|repaint|list|soak ...\n");
    return 2;
}

// Windows come and go while the tree is walked (a splash closing, a menu
// level): a window gone between listing and asking is simply not shown.
// Xlib's default handler would end the program instead.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::fprintf(stderr, "korvanti-xdrive: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    int ev = 0, er = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(g_display, &ev, &er, &major, &minor)) {
        std::fprintf(stderr, "korvanti-xdrive: the display has no XTest\n");
        return 1;
    }
    const std::string command = argv[1];
    int rc = 2;
    if ((command == "find" || command == "gone") && argc >= 3)
        rc = find(argv[2], argc >= 4 ? std::atof(argv[3]) : 10.0, command == "gone");
    else if ((command == "menu" || command == "menu-gone"))
        rc = menu(argc >= 3 ? std::atof(argv[2]) : 10.0, command == "menu-gone");
    else if (command == "grab" && argc >= 4)
        rc = grab(std::strtoul(argv[2], nullptr, 0), argv[3], argc >= 6 ? std::atoi(argv[4]) : 0,
                  argc >= 6 ? std::atoi(argv[5]) : 0);
    else if (command == "click" && argc >= 4)
        rc = click(std::atoi(argv[2]), std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : 1);
    else if (command == "move" && argc >= 4) {
        moveTo(std::atoi(argv[2]), std::atoi(argv[3]));
        rc = 0;
    } else if (command == "drag" && argc >= 8 && std::string(argv[6]) == "until")
        rc = drag(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), 0, argv[7]);
    else if (command == "drag" && argc >= 6)
        rc = drag(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                  argc >= 7 ? std::atoi(argv[6]) : 0);
    else if (command == "key" && argc >= 3) {
        rc = 0;
        for (int i = 2; i < argc && rc == 0; ++i)
            rc = pressChord(argv[i]) ? 0 : 1;
    } else if (command == "type" && argc >= 3)
        rc = typeText(argv[2]);
    else if (command == "count" && argc >= 7)
        rc = count(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   std::strtoul(argv[6], nullptr, 16), argc >= 8 ? std::atoi(argv[7]) : 0);
    else if ((command == "keep" || command == "changed") && argc >= 7)
        rc = (command == "keep" ? keep : changed)(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                                  std::atoi(argv[5]), argv[6]);
    else if (command == "at" && argc >= 4)
        rc = windowAt(std::atoi(argv[2]), std::atoi(argv[3]));
    else if (command == "hash" && argc >= 6)
        rc = hash(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    else if (command == "close" && argc >= 3)
        rc = closeWindow(std::strtoul(argv[2], nullptr, 0));
    else if (command == "repaint" && argc >= 3)
        rc = repaintWindow(std::strtoul(argv[2], nullptr, 0));
    else if (command == "soak" && argc >= 8)
        rc = soak(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0)), std::atof(argv[3]), std::atoi(argv[4]),
                  std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    else if (command == "list") {
        std::vector<std::pair<Window, std::string>> all;
        collect(DefaultRootWindow(g_display), all);
        for (const auto& [w, title] : all)
            std::printf("0x%lx %s\n", w, title.c_str());
        rc = 0;
    } else
        rc = usage();
    XCloseDisplay(g_display);
    return rc;
}
