/*
 * These helpers let a test host look at an X screen from outside the toolkit: they find windows,
 * read their place and state, compare pixels and save pictures. Most queries ask the server anew
 * and return at once, so a caller repeats them until the wanted state is there, within
 * waitLimitMs. topLevels builds on the tree and WM_STATE helpers to see through a manager's
 * frames, and the picture checks build on rootRect. RootPicture alone keeps state between calls:
 * the screen as it was when the object was made.
 */
#include "kwxX11HostSupport.h"
#include "../../support/kwxWaitLimit.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace kwxX11 {

bool rootRect(Display* display, ::Window w, int& x, int& y, int& width, int& height, bool& viewable)
{
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, w, &a) == 0)
        return false;
    ::Window child = 0;
    // The window's own x and y are relative to its parent, which may be a manager's frame, so its
    // origin is translated to the root. On a false return above, the outputs are untouched.
    XTranslateCoordinates(display, w, a.root, 0, 0, &x, &y, &child);
    width = a.width;
    height = a.height;
    viewable = a.map_state == IsViewable;
    return true;
}

std::vector<::Window> childrenOf(Display* display, ::Window w)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> out;
    if (XQueryTree(display, w, &root, &parent, &children, &count) && children != nullptr) {
        // The list belongs to Xlib, so it is copied before being freed. A failed query gives an
        // empty list, the same as a window without children.
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

bool hasWmState(Display* display, ::Window w)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The call also succeeds for a property that does not exist and then reports type None, so
    // both conditions are needed.
    const bool has = XGetWindowProperty(display, w, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data)
                         == Success
                     && type != None;
    if (data != nullptr)
        XFree(data);
    return has;
}

namespace {

// The client inside a manager's frame: the first window with WM_STATE below it.
::Window clientBelow(Display* display, ::Window frame, int depth)
{
    for (::Window w : childrenOf(display, frame)) {
        if (hasWmState(display, w))
            return w;
        // Each window is tested before those inside it. With the depth of 2 that topLevels passes,
        // the search reaches three levels below the frame and then stops.
        if (depth > 0)
            if (const ::Window found = clientBelow(display, w, depth - 1); found != 0)
                return found;
    }
    return 0;
}

} // namespace

bool managerRuns(Display* display)
{
    // True means the atom is not created by asking: None then shows that no client has ever named
    // it on this server, so no property can exist.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                         &type, &format, &count, &after, &data)
                          == Success
                      && count > 0;
    if (data != nullptr)
        XFree(data);
    return runs;
}

// Gives one entry per child of the root: the child itself if it has WM_STATE, else the client
// found inside it, else the bare child if it may be listed. Unmapped windows can be among them, so
// callers who need a shown one must filter, as with isShownDialog.
std::vector<::Window> topLevels(Display* display)
{
    const bool managed = managerRuns(display);
    std::vector<::Window> out;
    for (::Window w : childrenOf(display, DefaultRootWindow(display))) {
        if (hasWmState(display, w)) {
            out.push_back(w);
            continue;
        }
        if (const ::Window client = clientBelow(display, w, 2); client != 0) {
            out.push_back(client);
            continue;
        }
        // Under a manager, a window without WM_STATE on it or below it is one
        // it is still taking in (a frame whose client is not marked yet: its
        // place and size are not the client's) unless it bypasses the manager.
        XWindowAttributes a{};
        if (managed && (XGetWindowAttributes(display, w, &a) == 0 || !a.override_redirect))
            continue;
        out.push_back(w);
    }
    return out;
}

void mapPlaced(Display* display, ::Window w, int x, int y)
{
    // The position is set before mapping because a manager reads the hints when it takes the
    // window in.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display, w, &hints);
    XMapWindow(display, w);
    XSync(display, False);
    // Mapped, then placed by the manager: wait until viewable and still.
    int lastX = -100000, lastY = -100000, still = 0;
    const auto start = std::chrono::steady_clock::now();
    // The starting place matches no real one, so the first look never counts. A window that is
    // viewable and still from the start needs six looks, about 60 ms.
    while (still < 5) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(waitLimitMs())) {
            gaveUp("the host's window to be placed");
            break;
        }
        int rx = 0, ry = 0, rw = 0, rh = 0;
        bool viewable = false;
        rootRect(display, w, rx, ry, rw, rh, viewable);
        // A move, or a look at which the window is not viewable, starts the count again from zero.
        still = viewable && rx == lastX && ry == lastY ? still + 1 : 0;
        lastX = rx;
        lastY = ry;
        struct timespec pause{0, 10 * 1000 * 1000}; // how often to look: "still" is five looks alike
        nanosleep(&pause, nullptr);
    }
}

bool hasNetState(Display* display, ::Window w, const char* stateName)
{
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom wanted = XInternAtom(display, stateName, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr) {
        // Xlib hands over 32-bit items as an array of C longs, so reading them as Atom is right
        // even where a long has 64 bits.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == wanted;
        XFree(data);
    }
    return found;
}

int colourCount(Display* display, ::Window window)
{
    XWindowAttributes a{};
    // The pixels of a window can be fetched only while it is viewable, so this test must come
    // before XGetImage.
    if (XGetWindowAttributes(display, window, &a) == 0 || a.map_state != IsViewable)
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::vector<unsigned long> seen;
    // Every second pixel in both directions is enough: a 100 by 60 window gives 1500 samples.
    // Detail one pixel wide can be missed.
    for (int y = 0; y < a.height; y += 2)
        for (int x = 0; x < a.width; x += 2)
            seen.push_back(XGetPixel(image, x, y) & 0xFFFFFFul);
    XDestroyImage(image);
    std::sort(seen.begin(), seen.end());
    // unique needs equal values side by side, hence the sort; the distance to its end is the
    // number of different colours.
    return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// Gives a number to compare between two looks: equal values mean that the window most likely
// neither moved, changed size nor repainted. Zero is kept for a window that is not shown or cannot
// be read.
std::size_t windowLook(Display* display, ::Window window)
{
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    if (!rootRect(display, window, x, y, width, height, shown) || !shown)
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    // FNV-1a over the place, the size and every second pixel.
    std::size_t h = 14695981039346656037ull;
    const auto mix = [&h](unsigned long v) { h = (h ^ v) * 1099511628211ull; };
    for (int v : {x, y, width, height})
        mix(static_cast<unsigned long>(v));
    for (int py = 0; py < height; py += 2)
        for (int px = 0; px < width; px += 2)
            mix(XGetPixel(image, px, py) & 0xFFFFFFul);
    XDestroyImage(image);
    // A hash that happens to be 0 is turned into 1, so it cannot be taken for "not shown".
    return h == 0 ? 1 : h;
}

// The picture must be taken before the window in question appears, since coveredBy compares
// against it.
RootPicture::RootPicture(Display* display)
    : display(display)
{
    XWindowAttributes a{};
    const ::Window root = DefaultRootWindow(display);
    if (XGetWindowAttributes(display, root, &a) != 0)
        image = XGetImage(display, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
}

RootPicture::~RootPicture()
{
    if (image != nullptr)
        XDestroyImage(image);
}

// Tells whether a window has painted itself: until then it may still show what lay beneath, which
// matches the old picture.
bool RootPicture::coveredBy(::Window window) const
{
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    if (image == nullptr || !rootRect(display, window, x, y, width, height, shown) || !shown)
        return false;
    XImage* now = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (now == nullptr)
        return false;
    long differ = 0, looked = 0;
    for (int py = 0; py < height; py += 4)
        for (int px = 0; px < width; px += 4) {
            const int rx = x + px, ry = y + py;
            // Parts of the window beyond the screen's edge have no counterpart in the picture and
            // are left out of both counts.
            if (rx < 0 || ry < 0 || rx >= image->width || ry >= image->height)
                continue;
            ++looked;
            differ += (XGetPixel(now, px, py) & 0xFFFFFFul) != (XGetPixel(image, rx, ry) & 0xFFFFFFul) ? 1 : 0;
        }
    XDestroyImage(now);
    // More than half must differ: of 100 pixels looked at, 51 are enough and 50 are not. With none
    // looked at, the answer is false.
    return looked > 0 && differ * 2 > looked;
}

namespace {

bool queryPointer(Display* display, int& x, int& y, unsigned& mask)
{
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    // The result is false when the pointer is on another screen, and pointerAt and buttonOneDown
    // then answer false too.
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask) != 0;
}

} // namespace

bool pointerAt(Display* display, int x, int y)
{
    int px = 0, py = 0;
    unsigned mask = 0;
    return queryPointer(display, px, py, mask) && px == x && py == y;
}

bool buttonOneDown(Display* display)
{
    int px = 0, py = 0;
    unsigned mask = 0;
    return queryPointer(display, px, py, mask) && (mask & Button1Mask) != 0;
}

bool isViewable(Display* display, ::Window w)
{
    XWindowAttributes a{};
    return w != 0 && XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable;
}

// The window's type is not examined: whatever is viewable and does not bypass the manager passes,
// which keeps out menus and tooltips.
bool isShownDialog(Display* display, ::Window w)
{
    XWindowAttributes a{};
    return w != 0 && XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable && !a.override_redirect;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void pauseBetweenLooks()
{
    usleep(2000);
}

int waitLimitMs()
{
    return kwxWaitLimitMs();
}

// This only leaves a note on stderr; the caller must end its own wait, as mapPlaced does with its
// break.
void gaveUp(const char* what)
{
    std::fprintf(stderr, "gave up waiting for %s\n", what);
}

bool writeRootPng(Display* display, const char* path)
{
    int colours = 0;
    return writeWindowPng(display, DefaultRootWindow(display), path, colours);
}

bool writeWindowPng(Display* display, ::Window window, const char* path, int& colours)
{
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, window, &a) == 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    {
        std::vector<unsigned long> seen;
        for (int y = 0; y < a.height; y += 2)
            for (int x = 0; x < a.width; x += 2)
                seen.push_back(XGetPixel(image, x, y) & 0xFFFFFFul);
        std::sort(seen.begin(), seen.end());
        // Set as soon as the image has been read, so the caller gets the count even if the file
        // then cannot be written. On the earlier returns it is unchanged.
        colours = static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        XDestroyImage(image);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this branch has to release everything
    // acquired above.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        XDestroyImage(image);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, a.width, a.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer serves the whole picture, with three bytes for each pixel.
    std::vector<png_byte> row(static_cast<size_t>(a.width) * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The fixed shifts expect eight bits per colour with red on top: 0x336699 gives 0x33,
            // 0x66 and 0x99.
            row[x * 3 + 0] = static_cast<png_byte>((pixel & image->red_mask) >> 16);
            row[x * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel & image->blue_mask);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    XDestroyImage(image);
    return true;
}

} // namespace kwxX11
