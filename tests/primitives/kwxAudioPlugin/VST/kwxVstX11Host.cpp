// A plain Xlib VST host for the editor tests: a top-level window on its own X
// connection, libKorvantiVST.so loaded with dlopen, the editor opened on the
// window and driven by editor idle calls. It prints its findings as key=value.
//   kwx_vst_x11host LIBRARY PRODUCT VSTVERSION [offset-y=N] [override=TEXT]
//                   [shot=PATH] [program=N] [effect-first] [again] [close-under-message]
//                   [close-under-tweak] [tweak-entry=X,Y] [step-shots=PREFIX]
//                   [cycles=N]  (N more openings and closings, audio running meanwhile)
//                   [box-shots=PREFIX]  (every message box shown is grabbed and closed)
//                   [close-under=question|options|save]  (that dialog of the rack opened with the
//                   pointer, then the host closes from its timer inside the dialog's loop)
//                   [close-op=editor|effect]  (what the closes under dialogs send: effEditClose or effClose)
//   kwx_vst_x11host --root-shot PATH
//   kwx_vst_x11host --window-shot WINDOW PATH   one window's pixels; status 3 while one colour
#include "kwxVstTestHost.h"
#include "kwxResidentMemory.h"
#include "kwxGlibWhen.h"
#include "kwxX11HostSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Entry = kwxVstEffectRecord* (*)(kwxVstHostCallback);
constexpr std::int32_t kVendorRequest = 0x19742009;

Display* g_display = nullptr;
kwxVstEffectRecord* g_effect = nullptr;
// What the host sends to close under a dialog: the editor's close or the effect's.
std::int32_t g_closeOpcode = kwxVstEffEditClose;

// The close under a dialog; after the effect's close the effect is gone.
void closeUnderDialog()
{
    kwxVstDispatch(g_effect, g_closeOpcode);
    if (g_closeOpcode == kwxVstEffClose)
        g_effect = nullptr;
}

using kwxX11::msSince;

// Editor idle calls every 16 ms, as a host's UI timer makes them.
void runFor(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    while (msSince(start) < ms) {
        // Once the effect is closed, only the host's own loop runs.
        if (g_effect != nullptr)
            kwxVstDispatch(g_effect, kwxVstEffEditIdle);
        else
            g_main_context_iteration(nullptr, FALSE);
        usleep(16000); // a host's UI timer: an idle call a frame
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

::Window findEditor(::Window host, bool& wrapped);
::Window g_hostWindow = 0;

// Runs the host until its loop has nothing left to do: every X event, source
// and idle call the last step started handled (a close, a redraw request).
// With no editor shown the idle calls run nothing, so one is all there is.
void settle()
{
    XSync(g_display, False);
    bool wrapped = false;
    if (g_effect != nullptr && (g_hostWindow == 0 || findEditor(g_hostWindow, wrapped) == 0)) {
        kwxVstDispatch(g_effect, kwxVstEffEditIdle);
        XSync(g_display, False);
        return;
    }
    kwxX11::settle(g_display, [](std::chrono::steady_clock::time_point start) {
        bool busy = g_main_context_pending(nullptr);
        if (g_effect != nullptr)
            kwxVstDispatch(g_effect, kwxVstEffEditIdle);
        else
            kwxDrainLoop(start);
        XSync(g_display, False);
        return busy || g_main_context_pending(nullptr);
    });
}

// The pointer moved (XTest) and the X server has it there.
void movePointer(int x, int y)
{
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    XSync(g_display, False);
    runUntil("the pointer to arrive", [x, y] { return kwxX11::pointerAt(g_display, x, y); });
    settle();
}

bool viewable(::Window w)
{
    return kwxX11::isViewable(g_display, w);
}

// A top-level transient for the host, shown or not yet. Before the window
// manager took it in it is still the root's child.
::Window findTransient(::Window host)
{
    std::vector<::Window> candidates = kwxX11::childrenOf(g_display, DefaultRootWindow(g_display));
    for (::Window w : kwxX11::topLevels(g_display))
        candidates.push_back(w);
    for (::Window w : candidates) {
        ::Window transientFor = 0;
        if (w != host && XGetTransientForHint(g_display, w, &transientFor) && transientFor == host)
            return w;
    }
    return 0;
}

// The editor's window: inside the host's window (wrapped) or a viewable
// top-level transient for it (floating).
::Window findEditor(::Window host, bool& wrapped)
{
    for (::Window w : kwxX11::childrenOf(g_display, host))
        if (viewable(w)) {
            wrapped = true;
            return w;
        }
    for (::Window w : kwxX11::topLevels(g_display)) {
        ::Window transientFor = 0;
        if (w != host && XGetTransientForHint(g_display, w, &transientFor) && transientFor == host && viewable(w)) {
            wrapped = false;
            return w;
        }
    }
    return 0;
}

// Waits up to the shared limit for the editor an open asked for; 0 when none came.
::Window awaitEditor(::Window host, bool& wrapped)
{
    ::Window editor = 0;
    runUntil("the editor to be shown", [&] { return (editor = findEditor(host, wrapped)) != 0; });
    return editor;
}

::Window makeHost(int x, int y, int w, int h)
{
    const int screen = DefaultScreen(g_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x707880;
    ::Window window = XCreateWindow(g_display, RootWindow(g_display, screen), x, y, w, h, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(g_display, window, "Korvanti VST test host");
    kwxX11::mapPlaced(g_display, window, x, y);
    return window;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Watches, on a display connection of its own, for message boxes (shown
// top-levels other than the host and the editor) while the host's thread may
// be blocked inside the effect: each is grabbed once drawn, then closed as
// the window manager's close box does (WM_DELETE_WINDOW).
class BoxWatcher
{
public:
    BoxWatcher(::Window host, std::string shots) : m_host(host), m_shots(std::move(shots))
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display != nullptr)
            m_before = kwxX11::topLevels(m_display);
        m_thread = std::thread([this] { watch(); });
    }
    ~BoxWatcher() { stop(); }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }
    int seen() const { return m_seen.load(); }
    int drawn() const { return m_drawn.load(); }
    // Whether a box is being grabbed and closed now.
    bool handling() const { return m_boxes.load() != 0; }
    void ignore(::Window w) { m_ignored.store(w); }

private:
    void watch()
    {
        if (m_display == nullptr)
            return;
        std::vector<::Window> handled;
        while (m_running) {
            for (::Window w : kwxX11::topLevels(m_display)) {
                XWindowAttributes a{};
                if (w == m_host || w == m_ignored.load() ||
                    std::find(m_before.begin(), m_before.end(), w) != m_before.end() ||
                    std::find(handled.begin(), handled.end(), w) != handled.end() ||
                    XGetWindowAttributes(m_display, w, &a) == 0 || a.map_state != IsViewable)
                    continue;
                ::Window transientFor = 0;
                // A floating editor is transient for the host and carries no buttons to close.
                if (XGetTransientForHint(m_display, w, &transientFor) && transientFor == m_host && a.width > 400)
                    continue;
                handled.push_back(w);
                m_boxes = 1;
                const int number = ++m_seen;
                int colours = 0;
                const std::string path = m_shots + "-" + std::to_string(number) + ".png";
                // Grabbed once it is painted (more than one colour), up to the
                // shared limit of a wait.
                const int limit = kwxX11::waitLimitMs() / 100; // looks 100 ms apart
                bool grabbed = false;
                for (int i = 0; i < limit; ++i) {
                    grabbed = kwxX11::writeWindowPng(m_display, w, path.c_str(), colours);
                    if (grabbed && colours > 1)
                        break;
                    usleep(100000); // how often to look, not how long a paint takes
                }
                if (grabbed && colours > 1)
                    ++m_drawn;
                else
                    std::printf("gave up waiting for box %d to be painted\n", number);
                std::printf("box_%d=%dx%d colours=%d\n", number, a.width, a.height, colours);
                std::fflush(stdout);
                XEvent close{};
                close.xclient.type = ClientMessage;
                close.xclient.window = w;
                close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
                close.xclient.format = 32;
                close.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
                close.xclient.data.l[1] = CurrentTime;
                XSendEvent(m_display, w, False, NoEventMask, &close);
                XSync(m_display, False);
                // Gone (up to the shared limit): a later box may get the same id.
                bool gone = false;
                for (int i = 0; i < limit && !gone; ++i) {
                    XWindowAttributes after{};
                    gone = XGetWindowAttributes(m_display, w, &after) == 0 || after.map_state != IsViewable;
                    if (!gone)
                        usleep(100000); // how often to look
                }
                if (gone)
                    handled.erase(std::find(handled.begin(), handled.end(), w));
                else
                    std::printf("gave up waiting for box %d to close\n", number);
                m_boxes = 0;
            }
            usleep(100000); // how often to look for a box
        }
    }

    Display* m_display = nullptr;
    ::Window m_host;
    std::string m_shots;
    std::vector<::Window> m_before;
    std::atomic<bool> m_running{true};
    std::atomic<int> m_seen{0};
    std::atomic<int> m_drawn{0};
    std::atomic<int> m_boxes{0};
    std::atomic<::Window> m_ignored{0};
    std::thread m_thread;
};

// What the editor shows: the distinct colours on a grid over its window and
// the share (per cent) of the plain panel's background, which only the
// stand-in shown without the product's rack paints.
void measureContent(::Window editor, int& colours, int& plainShare)
{
    colours = 0;
    plainShare = 100;
    XWindowAttributes a{};
    if (XGetWindowAttributes(g_display, editor, &a) == 0 || a.width < 4 || a.height < 4)
        return;
    XImage* image = XGetImage(g_display, editor, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return;
    std::vector<unsigned long> seen;
    int samples = 0, plain = 0;
    for (int y = 0; y < a.height; y += 3)
        for (int x = 0; x < a.width; x += 3) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFFul;
            ++samples;
            if (p == 0x262A32ul)
                ++plain;
            seen.push_back(p);
        }
    XDestroyImage(image);
    std::sort(seen.begin(), seen.end());
    colours = static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
    plainShare = samples > 0 ? plain * 100 / samples : 100;
}

// Opens the editor again after a close and waits for the rack to show:
// the distinct colours it shows (0 when no editor came).
int reopenedColours(::Window hostWindow)
{
    kwxVstDispatch(g_effect, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow)));
    bool wrapped = false;
    const ::Window reopened = awaitEditor(hostWindow, wrapped);
    int colours = 0, plainShare = 100;
    if (reopened != 0)
        runUntil("the reopened rack to be painted", [&] {
            measureContent(reopened, colours, plainShare);
            return colours > 1000;
        });
    return colours;
}

} // namespace

int main(int argc, char** argv)
{
    // kwx_vst_x11host --window-shot WINDOW PATH: one window (an id), for a
    // script waiting until it is painted.
    if (argc == 4 && std::strcmp(argv[1], "--window-shot") == 0) {
        g_display = XOpenDisplay(nullptr);
        int colours = 0;
        const bool ok = g_display != nullptr &&
                        kwxX11::writeWindowPng(g_display, static_cast<::Window>(std::strtoul(argv[2], nullptr, 0)),
                                               argv[3], colours);
        std::printf("screenshot=%d colours=%d\n", ok ? 1 : 0, colours);
        return !ok ? 1 : colours > 1 ? 0 : 3;
    }
    // kwx_vst_x11host --root-shot PATH: only a screenshot of the root window.
    if (argc == 3 && std::strcmp(argv[1], "--root-shot") == 0) {
        g_display = XOpenDisplay(nullptr);
        const bool ok = g_display != nullptr && kwxX11::writeRootPng(g_display, argv[2]);
        std::printf("screenshot=%d\n", ok ? 1 : 0);
        return ok ? 0 : 1;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIBRARY PRODUCT VSTVERSION [offset-y=N] [override=TEXT] [shot=PATH] "
                             "[effect-first]\n", argv[0]);
        return 2;
    }
    std::string shot, overrides;
    bool effectFirst = false;
    bool closeUnderMessage = false;
    bool closeUnderTweak = false;
    std::string closeUnder;
    // The first tube of the amplifier's overview, from the overview's origin.
    int tweakEntryX = 81, tweakEntryY = 203;
    std::string stepShots;
    std::string boxShots;
    int cycles = 0;
    bool again = false;
    int program = -1;
    float offsetY = 0.0f;
    bool setOffsetY = false;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("offset-y=", 0) == 0) {
            offsetY = std::strtof(a.c_str() + 9, nullptr);
            setOffsetY = true;
        } else if (a.rfind("override=", 0) == 0)
            overrides = a.substr(9);
        else if (a.rfind("shot=", 0) == 0)
            shot = a.substr(5);
        else if (a.rfind("program=", 0) == 0)
            program = std::atoi(a.c_str() + 8);
        else if (a.rfind("cycles=", 0) == 0)
            cycles = std::atoi(a.c_str() + 7);
        else if (a == "close-under-message")
            closeUnderMessage = true;
        else if (a == "close-under-tweak")
            closeUnderTweak = true;
        else if (a.rfind("close-under=", 0) == 0)
            closeUnder = a.substr(12);
        else if (a == "close-op=effect")
            g_closeOpcode = kwxVstEffClose;
        else if (a.rfind("tweak-entry=", 0) == 0)
            std::sscanf(a.c_str() + 12, "%d,%d", &tweakEntryX, &tweakEntryY);
        else if (a.rfind("step-shots=", 0) == 0)
            stepShots = a.substr(11);
        else if (a.rfind("box-shots=", 0) == 0)
            boxShots = a.substr(10);
        else if (a == "effect-first")
            effectFirst = true;
        else if (a == "again")
            again = true;
    }
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::printf("no_display=1\n");
        return 3;
    }
    XSetErrorHandler(ignoreErrors);

    kwxVstTestHost host;
    host.product = argv[2];
    host.version = std::atoi(argv[3]);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::printf("dlopen_error=%s\n", dlerror());
        return 4;
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
    g_effect = entry != nullptr ? entry(&kwxVstTestHost::callback) : nullptr;
    if (g_effect == nullptr) {
        std::printf("effect=none\n");
        return 5;
    }
    kwxVstDispatch(g_effect, kwxVstEffOpen);
    if (program >= 0) {
        kwxVstDispatch(g_effect, kwxVstEffSetProgram, 0, program);
        std::printf("program=%ld\n", static_cast<long>(kwxVstDispatch(g_effect, kwxVstEffGetProgram)));
    }
    if (setOffsetY)
        kwxVstDispatch(g_effect, kwxVstEffVendorSpecific, kVendorRequest, 1, nullptr, offsetY);
    if (!overrides.empty())
        kwxVstDispatch(g_effect, kwxVstEffVendorSpecific, kVendorRequest, 4, overrides.data());

    kwxVstRect* rect = nullptr;
    kwxVstDispatch(g_effect, kwxVstEffEditGetRect, 0, 0, &rect);
    if (rect != nullptr)
        std::printf("rect_before_open=%d,%d,%d,%d\n", rect->top, rect->left, rect->bottom, rect->right);
    // A redraw request before there is a GUI does nothing.
    kwxVstRect area{0, 0, 50, 50};
    kwxVstDispatch(g_effect, kwxVstEffVendorSpecific, kVendorRequest, 2, &area);
    std::printf("draw_before_gui=done\n");

    const ::Window hostWindow = makeHost(20, 30, 300, 200);
    g_hostWindow = hostWindow;
    // Whether a compositing manager draws the screen (the editor logs it).
    const std::string cm = "_NET_WM_CM_S" + std::to_string(DefaultScreen(g_display));
    std::printf("composited=%d\n", XGetSelectionOwner(g_display, XInternAtom(g_display, cm.c_str(), False)) != None);
    std::unique_ptr<BoxWatcher> boxes;
    if (!boxShots.empty())
        boxes = std::make_unique<BoxWatcher>(hostWindow, boxShots);
    const auto openStart = std::chrono::steady_clock::now();
    const std::intptr_t opened = kwxVstDispatch(g_effect, kwxVstEffEditOpen, 0, 0,
                                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow)));
    std::printf("opened=%ld\n", static_cast<long>(opened));
    if (boxes != nullptr) {
        // Boxes shown before the open returned (each held the open until closed).
        std::printf("open_returned=1\nboxes_during_open=%d\nopen_ms=%.0f\n", boxes->seen(),
                    msSince(openStart));
        std::fflush(stdout);
    }
    // Where a floating editor is placed, before following the host can move it.
    // Measured from the host's content on the root: a window manager puts it
    // below its title bar, away from where the host asked for it.
    if (const ::Window placed = findTransient(hostWindow); placed != 0) {
        int px = 0, py = 0, pw = 0, ph = 0, qx = 0, qy = 0, qw = 0, qh = 0;
        bool pv = false, qv = false;
        kwxX11::rootRect(g_display, placed, px, py, pw, ph, pv);
        kwxX11::rootRect(g_display, hostWindow, qx, qy, qw, qh, qv);
        std::printf("placed_offset=%d,%d\n", px - qx, py - qy);
    }
    bool wrapped = false;
    const ::Window editor = awaitEditor(hostWindow, wrapped);
    settle();
    if (boxes != nullptr) {
        // Boxes the editor showed after the open, while the host runs its idle
        // calls: each holds an idle call until closed, so once the loop has
        // settled with no box in hand, all of them have come and gone.
        if (editor != 0)
            boxes->ignore(editor);
        runUntil("the boxes after the open to be closed", [&] {
            settle();
            return !boxes->handling();
        });
        boxes->stop();
        std::printf("boxes_total=%d\nboxes_drawn=%d\n", boxes->seen(), boxes->drawn());
    }
    if (editor == 0) {
        std::printf("style=none\n");
    } else {
        std::printf("style=%s\n", wrapped ? "wrapped" : "floating");
        std::printf("above=%d\n", kwxX11::hasNetState(g_display, editor, "_NET_WM_STATE_ABOVE") ? 1 : 0);
        int hx = 0, hy = 0, hw = 0, hh = 0, ex = 0, ey = 0, ew = 0, eh = 0;
        bool hv = false, ev = false;
        kwxX11::rootRect(g_display, hostWindow, hx, hy, hw, hh, hv);
        kwxX11::rootRect(g_display, editor, ex, ey, ew, eh, ev);
        std::printf("editor_size=%dx%d\n", ew, eh);
        std::printf("editor_offset=%d,%d\n", ex - hx, ey - hy);
        int colours = 0, plainShare = 100;
        // A loaded machine paints late (or another test's window passes over):
        // painted is the rack, or (no rack to show) a picture that stays the
        // same over three looks with the host's loop settled between them.
        int last = -1, same = 0;
        runUntil("the editor to be painted", [&] {
            settle();
            measureContent(editor, colours, plainShare);
            same = colours > 1 && colours == last ? same + 1 : 0;
            last = colours;
            return colours > 1000 || same >= 3;
        });
        std::printf("editor_colours=%d\nplain_share=%d\n", colours, plainShare);
        if (!shot.empty())
            std::printf("screenshot=%d\n", kwxX11::writeRootPng(g_display, shot.c_str()) ? 1 : 0);
        // The effect's redraw request over the open GUI.
        kwxVstDispatch(g_effect, kwxVstEffVendorSpecific, kVendorRequest, 2, &area);
        settle();
        std::printf("draw_while_open=done\n");
        if (!wrapped) {
            // Emulated movements: the editor follows the host by itself.
            const int hostX = hx, hostY = hy;
            XMoveWindow(g_display, hostWindow, 200, 100);
            XSync(g_display, False);
            // The move's structure events handled, then idle calls over one
            // tick of the floating window's own 100 ms timer (which follows a
            // host whose events never reach it): that time is the behaviour.
            settle();
            const auto tick = std::chrono::steady_clock::now();
            while (msSince(tick) < 101.0)
                runFor(16);
            settle();
            int nx = 0, ny = 0;
            kwxX11::rootRect(g_display, hostWindow, hx, hy, hw, hh, hv);
            kwxX11::rootRect(g_display, editor, nx, ny, ew, eh, ev);
            std::printf("follows=%d\n",
                        nx - hx == ex - hostX && ny - hy == ey - hostY && (nx != ex || ny != ey) ? 1 : 0);
        }
    }
    if (closeUnderTweak && editor != 0) {
        // The host closes the editor while a model editor opened from a
        // module's tweak overview is open: two modal loops, one inside the
        // other, both running the host's GLib events. Then it opens it again.
        int ex = 0, ey = 0, ew = 0, eh = 0;
        bool ev = false;
        kwxX11::rootRect(g_display, editor, ex, ey, ew, eh, ev);
        const std::vector<::Window> initial = kwxX11::topLevels(g_display);
        bool modelEditorShown = false, closed = false;
        // The amplifier's tweak button is momentary and answers while held:
        // the overview's loop runs inside its press, so what follows runs on
        // the host's timers.
        kwxTweakSteps steps;
        steps.display = g_display;
        steps.entryX = tweakEntryX;
        steps.entryY = tweakEntryY;
        if (!stepShots.empty())
            steps.shot = [&stepShots](const char* name) {
                kwxX11::writeRootPng(g_display, (stepShots + "-" + name + ".png").c_str());
            };
        // Inside the innermost loop reached: the host closes the editor.
        steps.done = [&](bool, bool editor) {
            modelEditorShown = editor;
            closeUnderDialog();
            closed = true;
        };
        kwxStartTweakSteps(steps);
        movePointer(ex + 681, ey + 339);
        XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
        XSync(g_display, False);
        runUntil("the host's close under the tweak dialogs", [&] { return closed; });
        settle();
        std::printf("tweak_overview_shown=%d\nmodel_editor_shown=%d\nclosed_under_tweak=%d\n",
                    steps.overview != 0 ? 1 : 0, modelEditorShown ? 1 : 0, closed ? 1 : 0);
        std::printf("editor_after_close_under_tweak=%s\n", viewable(editor) ? "shown" : "gone");
        std::printf("overview_after_close_under_tweak=%s\n",
                    steps.overview != 0 && viewable(steps.overview) ? "shown" : "gone");
        // Shown windows that came with the overview and stayed.
        std::size_t strays = 0;
        for (::Window w : kwxX11::topLevels(g_display))
            strays += viewable(w) && std::find(initial.begin(), initial.end(), w) == initial.end() ? 1 : 0;
        std::printf("windows_left_under_tweak=%zu\n", strays);
        if (g_effect != nullptr)
            std::printf("reopened_colours=%d\n", reopenedColours(hostWindow));
    }
    if (!closeUnder.empty() && editor != 0) {
        // The rack's question (delete the bank?), its Options, or the box a
        // save into the factory bank raises: opened with the pointer; the
        // host's timer then closes inside that dialog's loop, and the host's
        // call has to return with the dialog gone.
        int ex = 0, ey = 0, ew = 0, eh = 0;
        bool ev = false;
        kwxX11::rootRect(g_display, editor, ex, ey, ew, eh, ev);
        const int at[][2] = {{477, 96}, {601, 85}, {429, 40}};
        const int which = closeUnder == "question" ? 0 : closeUnder == "options" ? 1 : 2;
        struct Closing
        {
            std::vector<::Window> before;
            ::Window editor = 0;
            bool dialogShown = false;
            bool closing = false;
            bool closed = false;
        } closing;
        closing.before = kwxX11::topLevels(g_display);
        closing.editor = editor;
        movePointer(ex + at[which][0], ey + at[which][1]);
        XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
        XSync(g_display, False);
        runUntil("the press to be taken", [] { return kwxX11::buttonOneDown(g_display); });
        XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
        XSync(g_display, False);
        // The dialog's loop runs inside the release: the host closes from its
        // timer once the dialog is shown and painted (or at the limit).
        Closing* c = &closing;
        kwxWhenReady("the dialog", [c] { return kwxNewDialog(g_display, c->before, c->editor) != 0; }, [c](bool shown) {
            c->dialogShown = shown;
            c->closing = true;
            std::printf("close_sent=1\n");
            std::fflush(stdout);
            closeUnderDialog();
            c->closed = true;
        });
        runUntil("the host's close under the dialog", [&] { return closing.closed; });
        settle();
        std::size_t strays = 0;
        for (::Window w : kwxX11::topLevels(g_display))
            strays += w != editor && viewable(w) && std::find(closing.before.begin(), closing.before.end(), w) ==
                                                      closing.before.end() ? 1 : 0;
        std::printf("dialog_shown=%d\nclose_returned=%d\nwindows_left=%zu\n", closing.dialogShown ? 1 : 0,
                    closing.closed ? 1 : 0, strays);
        std::printf("editor_after_close_under=%s\n", viewable(editor) ? "shown" : "gone");
        if (g_effect != nullptr)
            std::printf("reopened_colours=%d\n", reopenedColours(hostWindow));
    }
    if (closeUnderMessage && editor != 0) {
        // A host whose events run on GLib (they run inside the plug-in's
        // modal loops too) closes the editor while the rack's skinned
        // message (delete the bank?) is open; then opens it again.
        int ex = 0, ey = 0, ew = 0, eh = 0;
        bool ev = false;
        kwxX11::rootRect(g_display, editor, ex, ey, ew, eh, ev);
        // Shown windows of the root the window manager handles (not tips).
        static const auto shownTops = [] {
            std::size_t shown = 0;
            for (::Window w : kwxX11::childrenOf(g_display, DefaultRootWindow(g_display)))
                shown += kwxX11::isShownDialog(g_display, w) ? 1 : 0;
            return shown;
        };
        const std::size_t topsBefore = shownTops();
        movePointer(ex + 477, ey + 96);
        XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
        XSync(g_display, False);
        runUntil("the press to be taken", [] { return kwxX11::buttonOneDown(g_display); });
        XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
        struct Closing
        {
            std::size_t topsBefore = 0;
            bool messageShown = false;
            bool closed = false;
        } closing{topsBefore};
        Closing* c = &closing;
        kwxWhenReady("the message", [c] { return shownTops() > c->topsBefore; }, [c](bool shown) {
            c->messageShown = shown;
            kwxVstDispatch(g_effect, kwxVstEffEditClose);
            c->closed = true;
        });
        runUntil("the host's close under the message", [&] { return closing.closed; });
        settle();
        std::printf("message_shown=%d\nclosed_under_message=%d\n", closing.messageShown ? 1 : 0,
                    closing.closed ? 1 : 0);
        std::printf("editor_after_close_under_message=%s\n", viewable(editor) ? "shown" : "gone");
        std::printf("reopened_colours=%d\n", reopenedColours(hostWindow));
    }
    if (cycles > 0 && editor != 0) {
        // Audio on a thread of its own while the editor opens and closes.
        kwxVstDispatch(g_effect, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
        kwxVstDispatch(g_effect, kwxVstEffSetBlockSize, 0, 256);
        kwxVstDispatch(g_effect, kwxVstEffMainsChanged, 0, 1);
        std::atomic<bool> playing{true};
        std::atomic<long> blocks{0};
        std::thread audio([&playing, &blocks] {
            std::vector<float> in[2], out[2];
            float* ins[2];
            float* outs[2];
            for (int c = 0; c < 2; ++c) {
                in[c].assign(256, 0.0f);
                out[c].assign(256, 0.0f);
                for (int i = 0; i < 256; ++i)
                    in[c][i] = 0.2f * static_cast<float>(std::sin(i * 0.0573));
                ins[c] = in[c].data();
                outs[c] = out[c].data();
            }
            while (playing.load()) {
                g_effect->processReplacing(g_effect, ins, outs, 256);
                ++blocks;
                usleep(5333); // a block's time at 48 kHz
            }
        });
        kwxVstDispatch(g_effect, kwxVstEffEditClose);
        kwxResidentTrend resident;
        int shown = 0;
        for (int i = 0; i < cycles; ++i) {
            kwxVstDispatch(g_effect, kwxVstEffEditOpen, 0, 0,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow)));
            bool w = false;
            const ::Window e = awaitEditor(hostWindow, w);
            shown += e != 0 ? 1 : 0;
            settle();
            kwxVstDispatch(g_effect, kwxVstEffEditClose);
            settle();
            resident.note(i);
        }
        playing = false;
        audio.join();
        kwxVstDispatch(g_effect, kwxVstEffMainsChanged, 0, 0);
        std::printf("cycles_shown=%d\nrss_growth_kb=%ld\naudio_blocks=%ld\n", shown, resident.growthKb(),
                    blocks.load());
        kwxVstDispatch(g_effect, kwxVstEffEditOpen, 0, 0,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow)));
        bool w = false;
        awaitEditor(hostWindow, w);
        settle();
    }
    if (g_effect == nullptr) {
        // Closed under a dialog: the host's loop runs until it has nothing
        // left to do, as the effect's end waits for the dialogs' loops to return.
        settle();
    } else if (effectFirst) {
        kwxVstDispatch(g_effect, kwxVstEffClose);
        XSync(g_display, False);
        std::printf("editor_after_effect_close=%s\n", editor != 0 && viewable(editor) ? "shown" : "gone");
    } else {
        kwxVstDispatch(g_effect, kwxVstEffEditClose);
        kwxVstDispatch(g_effect, kwxVstEffEditClose);
        XSync(g_display, False);
        std::printf("editor_after_close=%s\n", editor != 0 && viewable(editor) ? "shown" : "gone");
        std::printf("host_children_after_close=%zu\n", kwxX11::childrenOf(g_display, hostWindow).size());
        kwxVstDispatch(g_effect, kwxVstEffClose);
    }
    // A new effect after the last one went (the toolkit ended with it): its
    // editor starts the toolkit again and shows the rack again.
    if (again && g_effect != nullptr) {
        g_effect = entry(&kwxVstTestHost::callback);
        kwxVstDispatch(g_effect, kwxVstEffOpen);
        // The size asked while the toolkit is down.
        kwxVstRect* again = nullptr;
        kwxVstDispatch(g_effect, kwxVstEffEditGetRect, 0, 0, &again);
        if (again != nullptr)
            std::printf("again_rect=%d,%d,%d,%d\n", again->top, again->left, again->bottom, again->right);
        kwxVstDispatch(g_effect, kwxVstEffEditOpen, 0, 0,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow)));
        bool secondWrapped = false;
        const ::Window second = awaitEditor(hostWindow, secondWrapped);
        int colours = 0, plainShare = 100;
        if (second != 0)
            runUntil("the rack to be painted again", [&] {
                measureContent(second, colours, plainShare);
                return colours > 1000;
            });
        std::printf("again_colours=%d\n", colours);
        kwxVstDispatch(g_effect, kwxVstEffEditClose);
        kwxVstDispatch(g_effect, kwxVstEffClose);
    }
    std::printf("survived=1\n");
#ifndef __SANITIZE_ADDRESS__
    dlclose(lib);
#else
    // Kept loaded under the leak checker, so that what the library leaves
    // behind is reported with its own functions, not as an unknown module.
    (void)lib;
#endif
    XCloseDisplay(g_display);
    return 0;
}
