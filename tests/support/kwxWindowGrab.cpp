/*
 * Reads windows back from the X server as 0xRRGGBB pixels, and measures, crops or saves the
 * result. A toolkit window is grabbed through its top level's X window and then cut out of that
 * picture, since a child may have no X window of its own. Failures travel in the error text of the
 * returned grab instead of being thrown. The X error handler is swapped for the length of a grab,
 * and one global holds the last error, so grabs must not run on two threads at once. Waiting for a
 * window to be ready is a separate step, which a grab does not do.
 */
#include "kwxBuildPath.h"
#include "kwxWindowGrab.h"
#include "kwxX11HostSupport.h"

#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

int g_lastXError = 0;
// Xlib's default handler ends the process on an error; this one keeps the code so that the grab
// can report it.
int recordXError(Display*, XErrorEvent* event)
{
    g_lastXError = event->error_code;
    return 0;
}

} // namespace

bool kwxWindowGrab::isOneColour() const
{
    // A failed grab counts as one colour, so a check for a drawn picture does not pass on it.
    if (!ok())
        return true;
    return std::all_of(pixels.begin(), pixels.end(), [this](std::uint32_t p) { return p == pixels.front(); });
}

int kwxWindowGrab::distinctColours(int x, int y, int w, int h) const
{
    std::set<std::uint32_t> seen;
    // The rectangle is clipped to the picture; one that lies wholly outside gives 0.
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
            seen.insert(at(i, j));
    return static_cast<int>(seen.size());
}

double kwxWindowGrab::meanLevel(int x, int y, int w, int h) const
{
    double sum = 0.0;
    long count = 0;
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i) {
            const std::uint32_t p = at(i, j);
            // The three channels weigh the same: a pure red pixel adds 255, and the division by 3
            // at the end makes its level 85.
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            ++count;
        }
    return count > 0 ? sum / (3.0 * count) : 0.0;
}

kwxWindowGrab kwxWindowGrab::crop(int x, int y, int w, int h) const
{
    kwxWindowGrab out;
    out.error = error;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    if (x1 <= x0 || y1 <= y0) {
        out.error = "empty crop";
        return out;
    }
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            out.pixels.push_back(at(i, j));
    return out;
}

bool kwxWindowGrab::writePng(const std::string& path) const
{
    if (!ok())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, so this branch does the clean-up for each
    // png call that follows.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = at(x, y);
            // The cast keeps the low 8 bits: for 0x123456 the three shifts give 0x12, 0x34 and
            // 0x56.
            row[x * 3 + 0] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(file) == 0;
}

kwxWindowGrab kwxGrabX11Window(kwxXDisplay* display, kwxXWindow window)
{
    kwxWindowGrab out;
    if (display == nullptr || window == 0) {
        out.error = "no display or no window";
        return out;
    }
    // Errors of requests sent earlier arrive now, under the caller's handler, and are not mistaken
    // for the grab's own.
    XSync(display, False);
    auto* previous = XSetErrorHandler(recordXError);
    g_lastXError = 0;
    XWindowAttributes a{};
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    // rootX and rootY become the place of the window's top left corner on the root; they are
    // negative when it sticks out to the left or above.
    const bool known = XGetWindowAttributes(display, window, &a) != 0 &&
                       XTranslateCoordinates(display, window, a.root, 0, 0, &rootX, &rootY, &child) != 0;
    XSync(display, False);
    if (!known || g_lastXError != 0) {
        XSetErrorHandler(previous);
        out.error = "the window is gone";
        return out;
    }
    // XGetImage on a window that is not viewable is an X error, so this is told apart beforehand.
    if (a.map_state != IsViewable) {
        XSetErrorHandler(previous);
        out.error = "the window is not viewable";
        return out;
    }
    out.width = a.width;
    out.height = a.height;
    // The picture has the window's full size from the start; what lies off the screen stays black.
    out.pixels.assign(static_cast<std::size_t>(a.width) * a.height, 0);
    // The server keeps nothing outside the root: read only what lies on it.
    XWindowAttributes root{};
    XGetWindowAttributes(display, a.root, &root);
    // These bounds are in the window's own coordinates. A window 300 wide at rootX -50 on a root
    // 1920 wide gives x0 = 50 and x1 = min(300, 1970) = 300.
    const int x0 = std::max(0, -rootX), y0 = std::max(0, -rootY);
    const int x1 = std::min(a.width, root.width - rootX), y1 = std::min(a.height, root.height - rootY);
    if (x1 <= x0 || y1 <= y0) {
        XSetErrorHandler(previous);
        out.error = "the window is off the screen";
        return out;
    }
    XImage* image = XGetImage(display, window, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
    // Late errors must arrive before the previous handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr || g_lastXError != 0) {
        if (image != nullptr)
            XDestroyImage(image);
        out.error = "XGetImage failed (X error " + std::to_string(g_lastXError) + ")";
        return out;
    }
    // Scales a channel of any width to 0..255. For the mask 0xF800 the shift is 11 and max is 31,
    // so a value of 16 becomes 16 * 255 / 31 = 131.
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const unsigned long v = (pixel & mask) >> shift;
        const unsigned long max = mask >> shift;
        return static_cast<std::uint32_t>(v * 255 / max);
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The image starts at x0, y0, while out.pixels is indexed from the window's corner.
            const unsigned long p = XGetPixel(image, x - x0, y - y0);
            out.pixels[static_cast<std::size_t>(y) * a.width + x] =
                (channel(p, image->red_mask) << 16) | (channel(p, image->green_mask) << 8) |
                channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    return out;
}

kwxXWindow kwxXWindowOf(wxWindow* window)
{
    GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
    if (widget == nullptr)
        return 0;
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow))
        return 0;
    // A child widget may draw into its top level's window: then it has none.
    return gdk_window_has_native(gdkWindow) ? gdk_x11_window_get_xid(gdkWindow) : 0;
}

namespace {

Display* xDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return GDK_DISPLAY_XDISPLAY(display);
}

} // namespace

kwxWindowGrab kwxGrabWindow(wxWindow* window)
{
    kwxWindowGrab out;
    Display* display = xDisplay();
    wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
    if (display == nullptr || top == nullptr) {
        out.error = "no X display or no window";
        return out;
    }
    const ::Window xTop = kwxXWindowOf(top);
    kwxWindowGrab whole = kwxGrabX11Window(display, xTop);
    if (!whole.ok() || window == top) {
        // The top level's X window is the toolkit window: its size is the
        // window's size as the toolkit sees it.
        return whole;
    }
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    // GetScreenPosition counts from the screen's corner, the grab from its X window's: a child at
    // 130 in a top level at 100 is cut from x = 30.
    XTranslateCoordinates(display, xTop, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    const wxPoint at = window->GetScreenPosition();
    const wxSize size = window->GetSize();
    kwxWindowGrab part = whole.crop(at.x - rootX, at.y - rootY, size.x, size.y);
    // crop clips silently, so a smaller size is the only sign that a part is lacking. The pixels
    // that were found stay in the result beside the error.
    if (part.ok() && (part.width != size.x || part.height != size.y))
        part.error = "the window lies partly outside its top level";
    return part;
}

bool kwxIsViewable(wxWindow* window)
{
    Display* display = xDisplay();
    wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
    // The top level stands for the window: a hidden child in a viewable top level still gives
    // true.
    const ::Window x = top != nullptr ? kwxXWindowOf(top) : 0;
    if (display == nullptr || x == 0)
        return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(display, x, &a) != 0 && a.map_state == IsViewable;
}

namespace {

// Whether a window manager has taken the window in: its parent is a frame
// of the manager's, not the root.
bool reparented(Display* display, ::Window w)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
        return false;
    // XQueryTree allocates the list of children, which the caller must free even when only the
    // parent is wanted.
    if (children != nullptr)
        XFree(children);
    return parent != root;
}

} // namespace

bool kwxSettleWindow(wxWindow* window, int ms)
{
    Display* display = xDisplay();
    wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
    if (display == nullptr || top == nullptr)
        return false;
    wxStopWatch clock;
    bool viewable = false;
    int quietRounds = 0, lastX = 0, lastY = 0;
    // Asked once: without a window manager there is no frame to wait for, and being viewable is
    // enough.
    const bool managed = kwxX11::managerRuns(display);
    while (clock.Time() < ms) {
        if (wxTheApp != nullptr)
            wxTheApp->Yield(true);
        bool busy = false;
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
            busy = true;
        }
        top->Update();
        XSync(display, False);
        // The XSync may have brought new events in; they make this round a busy one too.
        busy = busy || gtk_events_pending();
        XWindowAttributes a{};
        const ::Window x = kwxXWindowOf(top);
        viewable = x != 0 && XGetWindowAttributes(display, x, &a) != 0 && a.map_state == IsViewable;
        // Taken in by the window manager (a frame around it, or its mark on a
        // window it leaves unframed, as metacity does a splash; unless it
        // bypasses the manager), at one place over a few rounds in which the
        // toolkit had nothing left to do: the expose and the paint it starts
        // come one after the other.
        int rx = 0, ry = 0;
        ::Window child = 0;
        const bool placed =
            viewable &&
            (!managed || a.override_redirect || reparented(display, x) || kwxX11::hasWmState(display, x)) &&
            XTranslateCoordinates(display, x, DefaultRootWindow(display), 0, 0, &rx, &ry, &child);
        // Any work, move or loss of placement starts the count again. A window that appears at
        // 100, 80 differs from the last place in its first round, so it needs three more quiet
        // ones.
        quietRounds = placed && !busy && rx == lastX && ry == lastY ? quietRounds + 1 : 0;
        lastX = rx;
        lastY = ry;
        if (quietRounds >= 3)
            return true;
        wxMilliSleep(10); // how often to look, not how long anything takes
    }
    // Out of time: a window that is viewable but never came to rest still gives true.
    return viewable;
}

std::string kwxScreenshotPath(const std::string& name)
{
    std::filesystem::path dir;
    // An empty variable counts as unset; the fallback below is a macro of the same name, set when
    // compiling.
    if (const char* env = std::getenv("KWX_SCREENSHOT_DIR"); env != nullptr && *env != '\0')
        dir = env;
    else
        dir = KWX_SCREENSHOT_DIR;
    std::error_code ec;
    // A failure is not reported here: the path is returned all the same, and writing to it then
    // fails.
    std::filesystem::create_directories(dir, ec);
    return (dir / (name + ".png")).string();
}
