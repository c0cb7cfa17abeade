// A plain Xlib host for the hosting tests: a top-level window of a given size
// on its own X connection, a plug-in library loaded with dlopen, and a loop that
// is either GLib's (with an idle call every 16 ms, as GTK hosts do) or only the
// idle calls. It runs one scenario and prints its findings as key=value lines.
//   kwx_hosting_testhost PLUGIN SCENARIO [glib|idle] [SCREENSHOT.png]
#include "kwxTestPluginAbi.h"
#include "kwxGlibWhen.h"
#include "kwxX11HostSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The members come from the KWXTP_SYMBOLS list: each entry becomes a function pointer of the same
// name here and a lookup in load(). An entry point added to that list therefore needs no further
// line in this struct.
struct Plugin
{
    void* lib = nullptr;
#define KWXTP_MEMBER(name, type) type name = nullptr;
    KWXTP_SYMBOLS(KWXTP_MEMBER)
#undef KWXTP_MEMBER

    bool load(const char* path)
    {
        // RTLD_NOW resolves the library's undefined functions here, so a missing dependency shows
        // as a dlopen_error line and not as a crash in the middle of a scenario. RTLD_LOCAL keeps
        // the plug-in's symbols out of the lookup of libraries loaded later.
        lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            std::printf("dlopen_error=%s\n", dlerror());
            return false;
        }
// #name turns the list entry into the string that dlsym looks up, so the member name and the
// exported C name have to be identical.
#define KWXTP_RESOLVE(name, type) name = reinterpret_cast<type>(dlsym(lib, #name));
        KWXTP_SYMBOLS(KWXTP_RESOLVE)
#undef KWXTP_RESOLVE
        return kwxtp_new != nullptr;
    }
    void unload()
    {
        // After this the function pointers still hold addresses in the closed library. Nothing may
        // call through them, idle calls included, until load() has filled them again, so g_inst
        // has to be null by now.
        dlclose(lib);
        lib = nullptr;
    }
};

Plugin g_plugin;
// The instance that idleTick, runFor and settle send idle calls to; null stops those calls.
// Scenarios set it to null right after kwxtp_delete, before the host's loop can run again with a
// stale pointer.
void* g_inst = nullptr;
Display* g_display = nullptr;
::Window g_host = 0;
// Chosen once in main and read by runFor and settle: true runs GLib's main loop, false leaves the
// progress of the plug-in to its idle calls.
bool g_glib = true;
int g_xErrors = 0;

// Xlib's default handler ends the process on a protocol error. Counting instead lets a scenario
// ask about a window that is already gone and go on; main prints the total as host_x_errors.
int countErrors(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// Under a window manager a host's window is framed (reparented, and so moved
// by its title bar) a little after it is mapped: a plug-in window placed from
// the host's position before that would be placed from where the host no
// longer is. Without a window manager it is only waited until viewable.
void waitUntilFramed(::Window window)
{
    // Without a manager the window stays a child of the root, so waiting for a new parent would
    // last until the limit; this flag drops that condition from the test below.
    const bool managed = kwxX11::managerRuns(g_display);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kwxX11::waitLimitMs())) {
            kwxX11::gaveUp("the host's window to be framed");
            return;
        }
        // The round trip sends what is still buffered, such as the map request, before the state
        // is read.
        XSync(g_display, False);
        XWindowAttributes a{};
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        const bool viewable = XGetWindowAttributes(g_display, window, &a) && a.map_state == IsViewable;
        // Only the parent is of interest, but XQueryTree also allocates a list of children, which
        // has to be freed on each turn of the loop.
        const bool reparented = XQueryTree(g_display, window, &root, &parent, &children, &count) && parent != root;
        if (children != nullptr)
            XFree(children);
        if (viewable && (!managed || reparented))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // how often to look
    }
}

::Window makeHost(int x, int y, int w, int h, bool mapped = true)
{
    const int screen = DefaultScreen(g_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x707880;
    ::Window window = XCreateWindow(g_display, RootWindow(g_display, screen), x, y, w, h, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(g_display, window, "Korvanti test host");
    // USPosition marks the position as the user's own choice, which window managers commonly
    // respect in place of their own placement. It is set before mapping, because the manager reads
    // the hints when it takes the window over.
    XSizeHints hints{};
    hints.flags = USPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(g_display, window, &hints);
    // An unmapped host skips the wait as well, since it would not become viewable and the wait
    // would run to its limit.
    if (mapped) {
        XMapWindow(g_display, window);
        waitUntilFramed(window);
    }
    // The plug-in gets this window's id on another X connection, and requests of two connections
    // have no order between them. The round trip makes sure that the server has created the window
    // before the id is handed on.
    XSync(g_display, False);
    return window;
}

using kwxX11::msSince;

// Returning G_SOURCE_CONTINUE keeps the timer going; runFor removes it by its id when the loop has
// ended.
gboolean idleTick(gpointer)
{
    if (g_inst != nullptr)
        g_plugin.kwxtp_idle(g_inst);
    return G_SOURCE_CONTINUE;
}

// Fires once and removes itself, which is why runFor keeps no id for it.
gboolean quitLoop(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Runs the host for a while: GLib's loop with idle calls, or idle calls only.
void runFor(int ms)
{
    // The two modes differ a little in length. For runFor(20), the GLib loop makes about one idle
    // call, at 16 ms, and quits at about 20 ms; the other branch makes one at 0 and one at 16 ms
    // and leaves after about 32 ms, because the time is checked only between sleeps.
    if (g_glib) {
        // A null context means the default one, so sources that others attached there, such as a
        // toolkit's or a scenario's closer, run in this loop too.
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        const guint idle = g_timeout_add(16, idleTick, nullptr);
        g_timeout_add(ms, quitLoop, loop);
        g_main_loop_run(loop);
        // Without this each call of runFor would leave another 16 ms timer behind in the default
        // context, and runUntil calls runFor many times.
        g_source_remove(idle);
        g_main_loop_unref(loop);
    } else {
        const auto start = std::chrono::steady_clock::now();
        while (msSince(start) < ms) {
            if (g_inst != nullptr)
                g_plugin.kwxtp_idle(g_inst);
            usleep(16000); // a host's UI timer: an idle call a frame
        }
    }
    XSync(g_display, False);
}

// Runs the host in turns of 20 ms until done(), up to the shared limit;
// false, with a "gave up waiting for WHAT" line, if it never was.
template <typename Done>
bool runUntil(const char* what, Done done)
{
    return kwxX11::runUntil(what, done, [] { runFor(20); });
}

// Runs the host until its loop has nothing left to do: every X event, source
// and idle call the last step started handled (a close, a destroyed parent).
void settle()
{
    kwxX11::settle(g_display, [](std::chrono::steady_clock::time_point start) {
        if (g_inst != nullptr)
            g_plugin.kwxtp_idle(g_inst);
        // In idle mode the context is only asked whether something is pending and is not run from
        // here, so that dispatching stays the work of the plug-in's idle call.
        return g_glib ? kwxDrainLoop(start) : g_main_context_pending(nullptr) != FALSE;
    });
}

// Idle calls over one tick of the hosting windows: the tick is their own
// timer, so this time is the behaviour under test, not a guess.
void runOneTick()
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Taken before the idle call, so that at least one idle call starts after the 101 ms have
        // passed. If a turn starts at 99 ms, it sleeps and the next, at about 104 ms, makes the
        // final call; testing after the call could end the loop without one.
        const bool last = msSince(start) > 101.0;
        g_plugin.kwxtp_idle(g_inst);
        if (last)
            break;
        usleep(5000); // idle calls as a busy host makes them, over the tick
    }
    XSync(g_display, False);
}

// Moves the real pointer and presses button one through XTest, waiting after each step until its
// effect can be seen. The last wait is for a click count above 0, so it only means something for
// the first click on an instance; a second would find it already met.
void click(int x, int y)
{
    // Screen -1 stands for the screen the pointer is on, and x and y are root coordinates, the
    // same kind that kwxtp_button_centre returns.
    XTestFakeMotionEvent(g_display, -1, x, y, 0);
    XSync(g_display, False);
    runUntil("the pointer to arrive", [x, y] { return kwxX11::pointerAt(g_display, x, y); });
    // The plug-in's loop handles the pointer's arrival before the press is sent, so the button
    // already knows that the pointer is over it.
    settle();
    XTestFakeButtonEvent(g_display, 1, True, 0);
    XSync(g_display, False);
    runUntil("the press to be taken", [] { return kwxX11::buttonOneDown(g_display); });
    settle();
    XTestFakeButtonEvent(g_display, 1, False, 0);
    XSync(g_display, False);
    runUntil("the click to reach the button", [] { return g_plugin.kwxtp_clicks(g_inst) > 0; });
    settle();
}

// Prints one line in root coordinates, for example host_frame_before_move=20,30,300x200,viewable
// for an unframed host, or NAME=gone when no rectangle can be read.
void printOneRect(const std::string& name, ::Window w)
{
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
    if (kwxX11::rootRect(g_display, w, x, y, width, height, viewable))
        std::printf("%s=%d,%d,%dx%d,%s\n", name.c_str(), x, y, width, height, viewable ? "viewable" : "hidden");
    else
        std::printf("%s=gone\n", name.c_str());
}

// The window's place, and the host's at the same moment as host_<name>: a
// window manager puts the host's content below its title bar.
void printRect(const char* name, ::Window w)
{
    printOneRect(name, w);
    printOneRect(std::string("host_") + name, g_host);
}

// Runs the host until the editor's window is viewable and painted (it shows
// more than its background), and its loop has settled after that.
void runUntilShown()
{
    // The window id is asked for on each turn, because kwxtp_frame_xid gives 0 as long as there is
    // no hosting window. Only g_inst is watched, so it has to be the instance that was just
    // opened.
    runUntil("the editor to be shown and painted", [] {
        const ::Window frame = g_plugin.kwxtp_frame_xid(g_inst);
        return kwxX11::isViewable(g_display, frame) && kwxX11::colourCount(g_display, frame) > 1;
    });
    settle();
}

// Larger than the 300x200 host window that the scenarios using it create, so the editor does not
// fit its parent when it is opened.
constexpr int kGuiW = 640;
constexpr int kGuiH = 360;

// Opens the editor as a child of the host window, prints how it sits there, clicks its button and
// closes it. The host window belongs to this program and is looked at again after the close, to
// tell whether closing the editor left it alone.
int scenarioWrapped(const char* shot)
{
    g_host = makeHost(60, 40, 300, 200);
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, g_host, 0, 1, 0, kGuiW, kGuiH));
    runUntilShown();
    const ::Window frame = g_plugin.kwxtp_frame_xid(g_inst);
    // The tree is read from the server on the host's connection, so it shows the real parent of
    // the editor's window and not what the toolkit believes.
    const std::vector<::Window> kids = kwxX11::childrenOf(g_display, g_host);
    std::printf("host_children=%zu\n", kids.size());
    std::printf("child_is_ours=%d\n", kids.size() == 1 && kids[0] == frame ? 1 : 0);
    XWindowAttributes a{};
    XGetWindowAttributes(g_display, frame, &a);
    std::printf("child_geometry=%d,%d,%dx%d\n", a.x, a.y, a.width, a.height);
    // Read after the 640x360 editor was opened in the 300x200 host, so the line shows whether the
    // host window was resized.
    XGetWindowAttributes(g_display, g_host, &a);
    std::printf("host_size=%dx%d\n", a.width, a.height);
    // Zeroed because XGetWMNormalHints leaves it untouched when the property is absent; the line
    // then reads hints=,min=0x0,base=0x0.
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(g_display, frame, &hints, &supplied);
    std::printf("hints=%s%s%s,min=%dx%d,base=%dx%d\n", (hints.flags & PMinSize) ? "min" : "",
                (hints.flags & PBaseSize) ? "+base" : "", (hints.flags & PSize) ? "+size" : "", hints.min_width,
                hints.min_height, hints.base_width, hints.base_height);
    if (shot != nullptr)
        std::printf("screenshot=%d\n", kwxX11::writeRootPng(g_display, shot) ? 1 : 0);
    int x = 0, y = 0;
    g_plugin.kwxtp_button_centre(g_inst, &x, &y);
    click(x, y);
    std::printf("clicks=%d\n", g_plugin.kwxtp_clicks(g_inst));
    g_plugin.kwxtp_close(g_inst);
    XSync(g_display, False);
    // XGetWindowAttributes returns 0 for a window that no longer exists, and the failed request
    // also adds to g_xErrors.
    std::printf("host_after_close=%s\n", XGetWindowAttributes(g_display, g_host, &a) ? "exists" : "gone");
    std::printf("host_children_after_close=%zu\n", kwxX11::childrenOf(g_display, g_host).size());
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    std::printf("app_running_after_delete=%d\n", g_plugin.kwxtp_app_running());
    return 0;
}

// The server destroys a window's children with it, so here the wrapped editor loses its X window
// while its toolkit objects still exist. Reaching survived=1 means that closing and deleting
// afterwards did not end the process.
int scenarioHostDestroysFirst()
{
    g_host = makeHost(60, 40, 300, 200);
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, g_host, 0, 1, 0, kGuiW, kGuiH));
    runUntilShown();
    XDestroyWindow(g_display, g_host);
    XSync(g_display, False);
    // Lets the plug-in handle the news of the destroyed window before the close; without it the
    // close would come first and a different order would be tested.
    settle();
    g_plugin.kwxtp_close(g_inst);
    settle();
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    std::printf("survived=1\n");
    return 0;
}

// Opens the editor as a window of its own that is tied to the host by hints, then moves, hides and
// shows the host and prints where both windows are after each step. emulate is passed on as
// emulateMoves, so the same steps run with and without it.
int scenarioFloating(bool emulate, const char* shot)
{
    g_host = makeHost(20, 30, 300, 200);
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, g_host, 1, 1, emulate ? 1 : 0, 760, 448));
    runUntilShown();
    const ::Window frame = g_plugin.kwxtp_frame_xid(g_inst);
    ::Window transientFor = 0;
    // transientFor stays 0 when the hint is missing, which cannot equal the host's id.
    XGetTransientForHint(g_display, frame, &transientFor);
    std::printf("transient_for_host=%d\n", transientFor == g_host ? 1 : 0);
    std::printf("above=%d\n", kwxX11::hasNetState(g_display, frame, "_NET_WM_STATE_ABOVE") ? 1 : 0);
    // 0x8000 is the toolkit's wxSTAY_ON_TOP flag, written as a number because the host includes no
    // toolkit headers.
    std::printf("frame_style_stay_on_top=%d\n", (g_plugin.kwxtp_frame_style(g_inst) & 0x8000) != 0 ? 1 : 0);
    std::printf("attributes=%d\n", g_plugin.kwxtp_group_attributes(g_inst));
    XWMHints* hints = XGetWMHints(g_display, frame);
    const ::Window group = (hints != nullptr && (hints->flags & WindowGroupHint)) ? hints->window_group : 0;
    if (hints != nullptr)
        XFree(hints);
    // Compares both sides of the grouping: the hint as the server holds it and the leader as the
    // plug-in remembers it. Both have to name the host for a 1.
    std::printf("group_is_host=%d\n", group == g_host && g_plugin.kwxtp_group_leader(g_inst) == g_host ? 1 : 0);
    std::printf("group_twice_same=%d\n", g_plugin.kwxtp_group_again(g_inst) == g_host ? 1 : 0);
    // Read afresh, because kwxtp_group_again has grouped the window twice more since the first
    // copy was taken and freed.
    hints = XGetWMHints(g_display, frame);
    std::printf("group_after_twice_is_host=%d\n",
                hints != nullptr && (hints->flags & WindowGroupHint) && hints->window_group == g_host ? 1 : 0);
    if (hints != nullptr)
        XFree(hints);
    printRect("frame_before_move", frame);

    // Without a window manager this moves the host from 20,30 to 200,100, a shift of 180,70, and
    // also resizes it. Comparing the frame lines before and after shows whether the editor went
    // along.
    XMoveResizeWindow(g_display, g_host, 200, 100, 800, 500);
    XSync(g_display, False);
    runOneTick();
    printRect("frame_after_move", frame);
    if (shot != nullptr) {
        settle();
        // A moved window may have to be painted again, so the picture is taken only when more than
        // one colour is visible in it.
        runUntil("the moved editor to be painted", [frame] { return kwxX11::colourCount(g_display, frame) > 1; });
        std::printf("screenshot=%d\n", kwxX11::writeRootPng(g_display, shot) ? 1 : 0);
    }

    // The hosting window was opened with stayOnTop, and this dialog does not ask for it. Its style
    // and window state show whether the setting leaks into windows made later.
    long style = 0;
    const ::Window later = g_plugin.kwxtp_later_dialog(g_inst, &style);
    runUntil("the later dialog to be shown", [later] { return kwxX11::isViewable(g_display, later); });
    settle();
    std::printf("later_dialog_above=%d\n", kwxX11::hasNetState(g_display, later, "_NET_WM_STATE_ABOVE") ? 1 : 0);
    std::printf("later_dialog_style_stay_on_top=%d\n", (style & 0x8000) != 0 ? 1 : 0);

    XUnmapWindow(g_display, g_host);
    XSync(g_display, False);
    runOneTick();
    printRect("frame_host_hidden", frame);
    XMapWindow(g_display, g_host);
    // Mapping again can make the window manager frame the host anew, so its position is not used
    // until that is done.
    waitUntilFramed(g_host);
    XSync(g_display, False);
    runOneTick();
    printRect("frame_host_shown", frame);

    g_plugin.kwxtp_close(g_inst);
    XSync(g_display, False);
    XWindowAttributes a{};
    std::printf("host_after_close=%s\n", XGetWindowAttributes(g_display, g_host, &a) ? "exists" : "gone");
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    return 0;
}

::Window groupOf(::Window frame)
{
    // XGetWMHints returns an allocated copy, or null without the property. Both a missing property
    // and a missing group flag give 0, which is no host's id.
    XWMHints* hints = XGetWMHints(g_display, frame);
    const ::Window group = (hints != nullptr && (hints->flags & WindowGroupHint)) ? hints->window_group : 0;
    if (hints != nullptr)
        XFree(hints);
    return group;
}

// A host window that is not shown yet when the editor opens.
int scenarioFloatingHidden()
{
    g_host = makeHost(100, 80, 300, 200, false);
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, g_host, 1, 0, 1, 400, 240));
    // Waits only for the window's id and not for runUntilShown, because this scenario makes no
    // demand that the editor be viewable while its host is unmapped.
    runUntil("the editor's window to be made", [] { return g_plugin.kwxtp_frame_xid(g_inst) != 0; });
    settle();
    const ::Window frame = g_plugin.kwxtp_frame_xid(g_inst);
    printRect("frame_host_never_shown", frame);
    std::printf("grouped_before_show=%d\n", groupOf(frame) == g_host ? 1 : 0);
    std::printf("attributes_before_show=%d\n", g_plugin.kwxtp_group_attributes(g_inst));
    XMapWindow(g_display, g_host);
    waitUntilFramed(g_host);
    XSync(g_display, False);
    runOneTick();
    printRect("frame_host_shown", frame);
    std::printf("grouped_after_show=%d\n", groupOf(frame) == g_host ? 1 : 0);
    std::printf("attributes_after_show=%d\n", g_plugin.kwxtp_group_attributes(g_inst));
    g_plugin.kwxtp_close(g_inst);
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    return 0;
}

// Follows the toolkit's life across instances: counted by kwxtp_new, started by the first
// kwxtp_open, looked at after each delete, then started again for a third instance in the same
// process.
int scenarioApp()
{
    g_host = makeHost(60, 40, 300, 200);
    void* a = g_plugin.kwxtp_new();
    void* b = g_plugin.kwxtp_new();
    std::printf("instances=%d\n", g_plugin.kwxtp_instances());
    std::printf("running_before_open=%d\n", g_plugin.kwxtp_app_running());
    g_inst = a;
    std::printf("opened=%d\n", g_plugin.kwxtp_open(a, g_host, 0, 0, 0, 320, 200));
    runUntilShown();
    std::printf("running_after_open=%d\n", g_plugin.kwxtp_app_running());
    g_plugin.kwxtp_close(a);
    g_plugin.kwxtp_delete(a);
    // The first instance is deleted by now, so idle calls have to go to the one that is left.
    g_inst = b;
    std::printf("running_after_first_delete=%d\n", g_plugin.kwxtp_app_running());
    g_plugin.kwxtp_delete(b);
    g_inst = nullptr;
    std::printf("running_after_both=%d\n", g_plugin.kwxtp_app_running());
    void* c = g_plugin.kwxtp_new();
    g_inst = c;
    std::printf("reopened=%d\n", g_plugin.kwxtp_open(c, g_host, 0, 0, 0, 320, 200));
    runUntilShown();
    int x = 0, y = 0;
    // A new instance counts its clicks from 0, so the wait in click() is valid again. A click that
    // arrives shows that the restarted toolkit handles events, not merely that it says it runs.
    g_plugin.kwxtp_button_centre(c, &x, &y);
    click(x, y);
    std::printf("clicks_after_restart=%d\n", g_plugin.kwxtp_clicks(c));
    std::printf("running_after_restart=%d\n", g_plugin.kwxtp_app_running());
    // No kwxtp_close comes first here: kwxtp_delete closes the editor itself.
    g_plugin.kwxtp_delete(c);
    g_inst = nullptr;
    std::printf("running_at_end=%d\n", g_plugin.kwxtp_app_running());
    return 0;
}

// main runs this before it opens a display, so g_display is null, and runFor, settle and
// runOneTick, which all sync on it, cannot be used; the one idle call is made directly. With the
// test plug-in's gain of 0.5 the two results are 1.5 and 2, before and after the attempt to open.
int scenarioRefused()
{
    g_inst = g_plugin.kwxtp_new();
    std::printf("processed=%g\n", g_plugin.kwxtp_process(g_inst, 3.0));
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, 0, 0, 1, 0, 320, 200));
    std::printf("refusal=%s\n", g_plugin.kwxtp_refusal());
    std::printf("processed_after=%g\n", g_plugin.kwxtp_process(g_inst, 4.0));
    g_plugin.kwxtp_idle(g_inst);
    g_plugin.kwxtp_close(g_inst);
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    std::printf("survived=1\n");
    return 0;
}

// Opens, closes and unloads the library three times in one process. Round 0 uses the library main
// has loaded and the later rounds load it again; round 1 is floating, rounds 0 and 2 are wrapped.
int scenarioCycles(const char* path)
{
    for (int round = 0; round < 3; ++round) {
        if (round > 0 && !g_plugin.load(path))
            return 1;
        g_host = makeHost(60, 40, 300, 200);
        g_inst = g_plugin.kwxtp_new();
        const int opened = g_plugin.kwxtp_open(g_inst, g_host, round == 1 ? 1 : 0, 1, 1, 320, 200);
        // After a refused open no window would appear, and the wait would only run to its limit.
        if (opened != 0)
            runUntilShown();
        g_plugin.kwxtp_close(g_inst);
        // What the close left for later has to run while the library's code is still mapped, that
        // is, before unload().
        settle();
        g_plugin.kwxtp_delete(g_inst);
        g_inst = nullptr;
        g_plugin.unload();
        XDestroyWindow(g_display, g_host);
        XSync(g_display, False);
        std::printf("round%d=%d\n", round, opened);
    }
    std::printf("survived=1\n");
    return 0;
}

// Set by the closers as they remove themselves. A scenario calls g_source_remove only while this
// is false, because GLib complains about the id of a source that is already gone.
bool g_closed = false;

// The host closes the editor once the message box is up (from its own GLib
// source, which runs inside the box's modal loop).
gboolean closeEditorWhenModal(gpointer)
{
    // Called every 20 ms until a modal loop is running, so the close cannot come before the box is
    // up.
    if (g_plugin.kwxtp_modal_depth() < 1)
        return G_SOURCE_CONTINUE;
    std::printf("modal_depth_before_close=%d\n", g_plugin.kwxtp_modal_depth());
    // The box's ShowModal is still on the call stack under this function, so the close has to end
    // a loop that it is itself called from. The depth on either side shows what the close did
    // about it at once.
    g_plugin.kwxtp_close(g_inst);
    std::printf("modal_depth_after_close=%d\n", g_plugin.kwxtp_modal_depth());
    g_closed = true;
    return G_SOURCE_REMOVE;
}

// The editor without the box. It is not in g_inst, but the test plug-in's kwxtp_idle ignores its
// argument and pumps for all instances, so it is served too.
void* g_other = nullptr;

// Two editors; the box is over the second. Closing the first leaves it open.
gboolean closeBothWhenModal(gpointer)
{
    if (g_plugin.kwxtp_modal_depth() < 1)
        return G_SOURCE_CONTINUE;
    // The editor without the box goes first, so the depth printed next shows whether its close
    // touched the other editor's box.
    g_plugin.kwxtp_close(g_other);
    std::printf("modal_depth_after_other_close=%d\n", g_plugin.kwxtp_modal_depth());
    g_plugin.kwxtp_close(g_inst);
    std::printf("modal_depth_after_own_close=%d\n", g_plugin.kwxtp_modal_depth());
    g_closed = true;
    return G_SOURCE_REMOVE;
}

int scenarioModalTwoEditors()
{
    const ::Window hostA = makeHost(40, 40, 300, 200);
    g_host = makeHost(500, 300, 300, 200);
    g_other = g_plugin.kwxtp_new();
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d,%d\n", g_plugin.kwxtp_open(g_other, hostA, 0, 0, 0, 320, 200),
                g_plugin.kwxtp_open(g_inst, g_host, 0, 0, 0, 320, 200));
    runUntilShown();
    g_plugin.kwxtp_message_box_later(g_inst);
    const guint closer = g_timeout_add(20, closeBothWhenModal, nullptr);
    // -2 is the value an instance starts with, so anything else means that ShowModal has returned.
    runUntil("the box's loop to end", [] { return g_closed && g_plugin.kwxtp_box_result(g_inst) != -2; });
    if (!g_closed)
        g_source_remove(closer);
    settle();
    std::printf("box_result=%d\n", g_plugin.kwxtp_box_result(g_inst));
    g_plugin.kwxtp_delete(g_other);
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    std::printf("survived=1\n");
    return 0;
}

int scenarioModal(bool nested)
{
    g_host = makeHost(60, 40, 300, 200);
    g_inst = g_plugin.kwxtp_new();
    std::printf("opened=%d\n", g_plugin.kwxtp_open(g_inst, g_host, 0, 1, 0, kGuiW, kGuiH));
    runUntilShown();
    if (nested) {
        // Closed from the host's loop while both dialogs run.
        g_plugin.kwxtp_nested_dialogs(g_inst);
        // Waits for a depth of 2, so the editor is closed only when the inner dialog runs inside
        // the outer one's loop.
        const guint closer = g_timeout_add(20, [](gpointer) -> gboolean {
            if (g_plugin.kwxtp_modal_depth() < 2)
                return G_SOURCE_CONTINUE;
            g_plugin.kwxtp_close(g_inst);
            g_closed = true;
            return G_SOURCE_REMOVE;
        }, nullptr);
        runUntil("both dialogs' loops to end", [] {
            // The outer loop can return only after the inner one, so its entry comes last and
            // finding it means that both have ended. If the GUI was gone both times, the log reads
            // inner-gui,outer-gui,.
            return g_closed && std::string(g_plugin.kwxtp_nested_log()).find("outer") != std::string::npos;
        });
        if (!g_closed)
            g_source_remove(closer);
        settle();
        std::printf("nested_log=%s\n", g_plugin.kwxtp_nested_log());
        std::printf("modal_depth_at_end=%d\n", g_plugin.kwxtp_modal_depth());
    } else {
        g_plugin.kwxtp_message_box_later(g_inst);
        const guint closer = g_timeout_add(20, closeEditorWhenModal, nullptr);
        runUntil("the box's loop to end", [] { return g_closed && g_plugin.kwxtp_box_result(g_inst) != -2; });
        if (!g_closed)
            g_source_remove(closer);
        settle();
        std::printf("box_result=%d\n", g_plugin.kwxtp_box_result(g_inst));
        std::printf("modal_depth_at_end=%d\n", g_plugin.kwxtp_modal_depth());
    }
    XWindowAttributes a{};
    std::printf("host_children_after_close=%zu\n", kwxX11::childrenOf(g_display, g_host).size());
    std::printf("host_after_close=%s\n", XGetWindowAttributes(g_display, g_host, &a) ? "exists" : "gone");
    g_plugin.kwxtp_delete(g_inst);
    g_inst = nullptr;
    std::printf("survived=1\n");
    return 0;
}

}  // namespace

// Exits with 2 for a wrong call, 3 without a display, and 1 when the library cannot be loaded or
// the scenario is unknown. Findings are on standard output, so a 0 means that the scenario ran
// through, not that its values are right.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN SCENARIO [glib|idle] [SCREENSHOT]\n", argv[0]);
        return 2;
    }
    // Output to a pipe is otherwise buffered in blocks, and a crash would lose the lines printed
    // before it.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string scenario = argv[2];
    // Anything but the exact word idle selects GLib's loop, a missing argument included.
    g_glib = argc < 4 || std::strcmp(argv[3], "idle") != 0;
    const char* shot = argc >= 5 ? argv[4] : nullptr;
    if (!g_plugin.load(argv[1]))
        return 1;
    // Has to stay before XOpenDisplay: this scenario runs where there may be no display at all.
    if (scenario == "refused")
        return scenarioRefused();
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::printf("no_display=1\n");
        return 3;
    }
    XSetErrorHandler(countErrors);
    // Stays 1 if no scenario name matches below.
    int result = 1;
    if (scenario == "wrapped")
        result = scenarioWrapped(shot);
    else if (scenario == "host-destroys-first")
        result = scenarioHostDestroysFirst();
    else if (scenario == "floating")
        result = scenarioFloating(true, shot);
    else if (scenario == "floating-still")
        result = scenarioFloating(false, shot);
    else if (scenario == "floating-hidden")
        result = scenarioFloatingHidden();
    else if (scenario == "app")
        result = scenarioApp();
    else if (scenario == "cycles")
        result = scenarioCycles(argv[1]);
    else if (scenario == "modal")
        result = scenarioModal(false);
    else if (scenario == "modal-two")
        result = scenarioModalTwoEditors();
    else if (scenario == "modal-nested")
        result = scenarioModal(true);
    std::printf("host_x_errors=%d\n", g_xErrors);
    XCloseDisplay(g_display);
    return result;
}
