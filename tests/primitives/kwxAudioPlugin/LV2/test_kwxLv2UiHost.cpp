// Our own LV2 UI host: the plug-in loaded by lilv, the bundle's library
// opened again with dlopen for its UI, given a parent X window, the plug-in object and
// host functions that record what the UI asks for. Each test runs in a
// process of its own (the toolkit starts once per process).
#include "kwxBuildPath.h"
#include "kwxGenericGUI.h"
#include "kwxGuiWait.h"
#include "II_miscCoreAccess.h"
#include "kwxLv2LilvHost.h"
#include "kwxResidentMemory.h"
#include "kwxWindowGrab.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace kwxlv2test;

struct Recorder
{
    std::vector<std::pair<uint32_t, float>> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::vector<std::pair<int, int>> resizes;
};

void writePort(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    if (size == sizeof(float) && protocol == 0)
        static_cast<Recorder*>(c)->writes.emplace_back(port, *static_cast<const float*>(buffer));
}

int resizeUi(LV2UI_Feature_Handle h, int width, int height)
{
    static_cast<Recorder*>(h)->resizes.emplace_back(width, height);
    return 0;
}

void touchPort(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
{
    static_cast<Recorder*>(h)->touches.emplace_back(port, grabbed);
}

class Lv2UiHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* d = std::getenv("DISPLAY");
        if (d == nullptr || *d == '\0')
            GTEST_SKIP() << "no X display";
        setenv("GDK_BACKEND", "x11", 1);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // Asking about a window the UI destroyed is an answer, not a failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 300, 200, 0, 0, 0x707880);
        XMapWindow(display, parent);
        XSync(display, False);
        uiLibrary = dlopen((kwxTestBundle() + KWX_LV2_BINARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(uiLibrary, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(uiLibrary, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        ui = entry(0);
        ASSERT_NE(ui, nullptr);
        EXPECT_STREQ(ui->URI, KWX_LV2_UI_URI);
        EXPECT_EQ(entry(1), nullptr);
        plugin = std::make_unique<Instance>(world, world.stereo, 256);
        ASSERT_TRUE(plugin->valid());
        dataAccess.data_access = lilv_instance_get_descriptor(plugin->instance)->extension_data;
        resize = {&recorder, &resizeUi};
        touch = {&recorder, &touchPort};
        instanceFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugin->instance)};
        dataFeature = {LV2_DATA_ACCESS_URI, &dataAccess};
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
        resizeFeature = {LV2_UI__resize, &resize};
        touchFeature = {LV2_UI__touch, &touch};
    }
    // The stereo plug-in's port of a control symbol.
    uint32_t controlPortOf(const char* symbol)
    {
        return lilv_port_get_index(
            world.stereo, lilv_plugin_get_port_by_symbol(world.stereo, Instance::symbolNode(world, symbol).get()));
    }
    // The engine's parameter whose control input is port; -1 when none is.
    int parameterAtPort(uint32_t port)
    {
        II_miscNativeAccess* engine = plugin->engine();
        const LV2_Handle h = lilv_instance_get_handle(plugin->instance);
        for (int index = 0; index < engine->getAutomatableParameters(); ++index)
            if (plugin->filterObject()->controlPort(h, index) == port)
                return index;
        return -1;
    }
    void TearDown() override
    {
        // A failed check left the UI open: close it, so the toolkit ends.
        if (openHandle != nullptr)
            ui->cleanup(openHandle);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    LV2UI_Handle open(std::vector<const LV2_Feature*> features)
    {
        features.push_back(nullptr);
        openHandle = ui->instantiate(ui, KWX_LV2_STEREO_URI, kwxTestBundle().c_str(), &writePort,
                                     &recorder, &widget, features.data());
        return openHandle;
    }
    void closeUi(LV2UI_Handle handle)
    {
        ui->cleanup(handle);
        if (handle == openHandle)
            openHandle = nullptr;
    }
    LV2UI_Handle openFull()
    {
        return open({&instanceFeature, &dataFeature, &parentFeature, &resizeFeature, &touchFeature});
    }

    // Idle calls, one a frame as a host's UI timer makes them, until the state
    // holds, up to the shared limit; false (and a note) when it never came.
    bool idleUntil(LV2UI_Handle handle, const char* what, const std::function<bool()>& state)
    {
        const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        EXPECT_NE(idle, nullptr);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            XSync(display, False);
            if (state())
                return true;
            const auto waited = std::chrono::steady_clock::now() - start;
            if (idle == nullptr || waited >= std::chrono::milliseconds(kwxWaitLimitMs())) {
                std::fprintf(stderr, "gave up waiting for %s\n", what);
                return false;
            }
            EXPECT_EQ(idle->idle(handle), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // a host's UI timer: a call a frame
        }
    }

    // Whether the window is viewable on the X server at the size given.
    bool viewableAt(::Window w, const wxSize& size)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable && a.width == size.GetWidth() &&
               a.height == size.GetHeight();
    }

    // Whether the parent holds count windows of UIs, each viewable at the
    // rack's size.
    bool uisShown(std::size_t count)
    {
        const std::vector<::Window> kids = childrenOfParent();
        const wxSize size = plugin->engine()->getGUISize();
        return kids.size() == count &&
               std::all_of(kids.begin(), kids.end(), [this, size](::Window w) { return viewableAt(w, size); });
    }

    // Whether the X server has the pointer at the point (screen coordinates).
    bool pointerAt(const wxPoint& at)
    {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
               rx == at.x && ry == at.y;
    }

    std::vector<::Window> childrenOfParent()
    {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<::Window> out;
        if (XQueryTree(display, parent, &root, &up, &children, &count) && children != nullptr) {
            out.assign(children, children + count);
            XFree(children);
        }
        return out;
    }

    // The window's content once the rack has painted it (many colours: the
    // skin's pictures, not a plain panel).
    std::pair<int, unsigned long long> paintedContent(LV2UI_Handle handle, ::Window w)
    {
        std::pair<int, unsigned long long> c;
        idleUntil(handle, "the rack painted", [&] {
            c = content(w);
            return c.first > 1000;
        });
        return c;
    }

    // The window's pixels on a grid: how many distinct colours, and a sum
    // that changes with what is shown.
    std::pair<int, unsigned long long> content(::Window w)
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, w, &a) == 0 || a.width < 4 || a.height < 4)
            return {0, 0};
        XImage* image = XGetImage(display, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {0, 0};
        std::vector<unsigned long> seen;
        unsigned long long sum = 0;
        for (int y = 0; y < a.height; y += 3)
            for (int x = 0; x < a.width; x += 3) {
                const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFFul;
                seen.push_back(p);
                sum = sum * 31 + p;
            }
        XDestroyImage(image);
        std::sort(seen.begin(), seen.end());
        return {static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin()), sum};
    }

    World world;
    std::unique_ptr<Instance> plugin;
    Display* display = nullptr;
    ::Window parent = 0;
    void* uiLibrary = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle openHandle = nullptr;
    Recorder recorder;
    LV2_Extension_Data_Feature dataAccess{};
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    LV2_Feature instanceFeature{}, dataFeature{}, parentFeature{}, resizeFeature{}, touchFeature{};
};

TEST_F(Lv2UiHost, WithoutInstanceAccessTheUiRefusesAndMakesNoWindow)
{
    for (const auto& features : {std::vector<const LV2_Feature*>{&dataFeature, &parentFeature, &resizeFeature},
                                 std::vector<const LV2_Feature*>{&instanceFeature, &parentFeature}}) {
        EXPECT_EQ(open(features), nullptr);
        XSync(display, False);
        EXPECT_TRUE(childrenOfParent().empty());
        EXPECT_TRUE(recorder.resizes.empty());
    }
}

TEST_F(Lv2UiHost, TheWindowIsMadeInTheParentAtTheGuiSize)
{
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    const wxSize gui = plugin->engine()->getGUISize();
    EXPECT_TRUE(idleUntil(handle, "the UI's window shown at the rack's size", [&] { return uisShown(1); }));
    EXPECT_EQ(recorder.resizes, (std::vector<std::pair<int, int>>{{gui.GetWidth(), gui.GetHeight()}}));
    const std::vector<::Window> kids = childrenOfParent();
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
    XWindowAttributes a{};
    XGetWindowAttributes(display, kids[0], &a);
    EXPECT_EQ(std::make_tuple(a.x, a.y, a.width, a.height), std::make_tuple(0, 0, gui.GetWidth(), gui.GetHeight()));
    EXPECT_EQ(a.map_state, IsViewable);
    closeUi(handle);
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
}

// The UI shows the engine's GUI: the window shows the product's rack (skin
// pictures, not a plain panel), and a program the engine loads rebuilds it.
TEST_F(Lv2UiHost, TheEngineOfThePluginLibraryShowsTheProductsRack)
{
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    II_miscNativeAccess* engine = plugin->engine();
    EXPECT_NE(engine->getGUI(), nullptr);
    const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    const auto before = paintedContent(handle, own);
    EXPECT_GT(before.first, 1000);
    ASSERT_TRUE(engine->loadProgram(2));
    // The new program's rack, painted and no longer changing (the same at two
    // looks a frame apart).
    std::pair<int, unsigned long long> after, previous;
    EXPECT_TRUE(idleUntil(handle, "the new program's rack painted", [&] {
        previous = std::exchange(after, content(own));
        return after.first > 1000 && after.second != before.second && after == previous;
    }));
    EXPECT_GT(after.first, 1000);
    EXPECT_NE(after.second, before.second);
    closeUi(handle);
    EXPECT_EQ(engine->getGUI(), nullptr);
}

// The options choose the floating window: a top-level of its own, transient
// for the host's window, never inside it.
TEST_F(Lv2UiHost, OptionsChooseTheFloatingWindow)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    std::ofstream(std::string(shared) + "/options.ini")
        << "[options]\nau_override_style_2 = true\nau_standard_style = false\n";
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    // The window manager maps a top-level window.
    EXPECT_TRUE(idleUntil(handle, "the floating window shown at the rack's size",
                          [&] { return viewableAt(own, plugin->engine()->getGUISize()); }));
    EXPECT_TRUE(childrenOfParent().empty());
    ::Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(display, own, &transientFor));
    EXPECT_EQ(transientFor, parent);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, own, &a));
    EXPECT_EQ(a.map_state, IsViewable);
    const wxSize gui = plugin->engine()->getGUISize();
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(gui.GetWidth(), gui.GetHeight()));
    closeUi(handle);
    XSync(display, False);
    EXPECT_FALSE(XGetWindowAttributes(display, own, &a) != 0 && a.map_state == IsViewable);
}

// The engine's reports reach the host's write function on the parameter's
// control port: a whole number a tenth above itself, a switch as 1 or 0, with
// the edit gesture's begin and end through ui:touch.
TEST_F(Lv2UiHost, ReportedParametersWriteThePortsThroughTheHost)
{
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(idleUntil(handle, "the UI's window shown", [&] { return uisShown(1); }));
    II_miscNativeAccess* engine = plugin->engine();
    const kwxLv2FilterObject* filter = plugin->filterObject();
    LV2_Handle h = lilv_instance_get_handle(plugin->instance);
    // The first identifier the engine reports for a host parameter.
    int id = -1;
    for (int candidate = 0; candidate < 1000 && id < 0; ++candidate) {
        recorder.writes.clear();
        engine->automationToHost(candidate, 7);
        if (!recorder.writes.empty())
            id = candidate;
    }
    ASSERT_GE(id, 0);
    ASSERT_EQ(recorder.writes.size(), 1u);
    const uint32_t port = recorder.writes[0].first;
    EXPECT_EQ(recorder.writes[0].second, 7.1f);
    bool known = false;
    for (int index = 0; index < engine->getAutomatableParameters(); ++index)
        known = known || filter->controlPort(h, index) == port;
    EXPECT_TRUE(known) << port;

    recorder.writes.clear();
    recorder.touches.clear();
    engine->beginEditGesture();
    engine->automationToHost(id, true);
    engine->automationToHost(id, false);
    engine->automationToHost(id, 2);
    engine->automationToHost(id, 3.5f); // a drag's first change opens the gesture
    engine->endEditGesture();
    EXPECT_EQ(recorder.writes,
              (std::vector<std::pair<uint32_t, float>>{{port, 1.0f}, {port, 0.0f}, {port, 2.1f}, {port, 3.5f}}));
    EXPECT_EQ(recorder.touches, (std::vector<std::pair<uint32_t, bool>>{{port, true}, {port, false}}));
    closeUi(handle);
    // Withdrawn: later reports go nowhere.
    recorder.writes.clear();
    engine->automationToHost(id, 7);
    EXPECT_TRUE(recorder.writes.empty());
}

// Every window below root, depth first.
void collectWindows(wxWindow* root, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : root->GetChildren()) {
        out.push_back(child);
        collectWindows(child, out);
    }
}

// A real pointer drag on a knob of the lead program's rack, made with XTest
// through the host's own display connection: the knob moves the engine's
// parameter, and the host's write function gets the new value on that
// parameter's port, inside one touch gesture.
TEST_F(Lv2UiHost, AKnobDraggedWithThePointerWritesItsPort)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        GTEST_SKIP() << "the display has no XTest";
    II_miscNativeAccess* engine = plugin->engine();
    ASSERT_TRUE(engine->loadProgram(2));
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));

    // The lead program's amplifier comes first in the rack: its bass knob is
    // the topmost one of that name.
    kwxGenericGUI* gui = engine->getGUI();
    ASSERT_NE(gui, nullptr);
    std::vector<wxWindow*> all;
    collectWindows(gui, all);
    wxWindow* knob = nullptr;
    for (wxWindow* w : all)
        if (w->GetName() == "IDS_BASS" && w->GetClassInfo()->IsKindOf(wxClassInfo::FindClass("kwxKnob")) &&
            w->IsShownOnScreen() && (knob == nullptr || w->GetScreenPosition().y < knob->GetScreenPosition().y))
            knob = w;
    ASSERT_NE(knob, nullptr);
    const uint32_t bassPort = controlPortOf("amp_bass_tone_control");
    const int bassIndex = parameterAtPort(bassPort);
    ASSERT_GE(bassIndex, 0);
    const float before = engine->getHostAutomationFloat_Now(bassIndex);
    EXPECT_NEAR(before, 5.0f, 0.01f); // the lead program's bass

    const wxSize size = knob->GetClientSize();
    const wxPoint centre = knob->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    recorder.writes.clear();
    recorder.touches.clear();
    // The knob's ticks sample the pointer and coast on with inertia: it has
    // taken the drag when the bass stands still (the same within a thousandth
    // at three frames in a row) away from where it was.
    const auto bassAtRest = [engine, bassIndex, before, last = before, still = 0]() mutable {
        const float now = engine->getHostAutomationFloat_Now(bassIndex);
        still = now != before && std::fabs(now - last) < 1e-3f ? still + 1 : 0;
        last = now;
        return still >= 3;
    };
    XTestFakeMotionEvent(display, -1, centre.x, centre.y, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(idleUntil(handle, "the pointer on the knob", [&] { return pointerAt(centre); }));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(idleUntil(handle, "the knob to take the press", [&] { return wxWindow::GetCapture() == knob; }));
    for (int i = 1; i <= 10; ++i) {
        const wxPoint at(centre.x, centre.y - 3 * i);
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XSync(display, False);
        EXPECT_TRUE(idleUntil(handle, "the pointer at the drag's step", [&] { return pointerAt(at); }));
    }
    // The ticks take the last movement before the release.
    EXPECT_TRUE(idleUntil(handle, "the knob at rest under the held button", bassAtRest));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    // Released, the knob coasts to rest (a tick after the release reports
    // once more).
    EXPECT_TRUE(idleUntil(handle, "the knob to take the release", [&] { return wxWindow::GetCapture() != knob; }));
    EXPECT_TRUE(idleUntil(handle, "the knob at rest after the release", bassAtRest));

    // 30 pixels up at the knob's 1.1 % of travel per pixel: 5 + 3.3.
    const float after = engine->getHostAutomationFloat_Now(bassIndex);
    EXPECT_NEAR(after, 8.3f, 0.2f);
    ASSERT_FALSE(recorder.writes.empty());
    for (const auto& [port, value] : recorder.writes)
        EXPECT_EQ(port, bassPort) << value;
    EXPECT_NEAR(recorder.writes.back().second, after, 1e-4f);
    // Gestures open and close in turn (the tick after the release reports
    // once more, in a gesture of its own).
    ASSERT_GE(recorder.touches.size(), 2u);
    ASSERT_EQ(recorder.touches.size() % 2, 0u);
    for (std::size_t i = 0; i < recorder.touches.size(); ++i)
        EXPECT_EQ(recorder.touches[i], std::make_pair(bassPort, i % 2 == 0)) << i;
    closeUi(handle);
}

// The host cleans the plug-in up first: the plug-in unhooks the GUI, the UI's
// own cleanup then touches nothing of the plug-in.
TEST_F(Lv2UiHost, BothClosingOrders)
{
    LV2UI_Handle first = openFull();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(idleUntil(first, "the first UI's window shown", [&] { return uisShown(1); }));
    plugin.reset();
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
    closeUi(first);

    plugin = std::make_unique<Instance>(world, world.stereo, 256);
    instanceFeature.data = lilv_instance_get_handle(plugin->instance);
    LV2UI_Handle second = openFull();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(idleUntil(second, "the second UI's window shown", [&] { return uisShown(1); }));
    EXPECT_EQ(childrenOfParent().size(), 1u);
    // The toolkit started again and the rack still has its skin.
    EXPECT_GT(paintedContent(second, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget))).first, 1000);
    closeUi(second);
    plugin.reset();
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
}


// ---- inside a GTK host's loop ----------------------------------------------------
// jalv.gtk3's way: the host runs gtk_main and calls the UI's idle from a GLib
// timer. Steps run in turn from a timer of their own, each until it answers
// true; an action that runs a modal loop is started from a one-shot source
// (later), so that the steps go on while the loop runs.

void later(std::function<void()> action)
{
    auto* held = new std::function<void()>(std::move(action));
    g_timeout_add(0, [](gpointer p) -> gboolean {
        auto* a = static_cast<std::function<void()>*>(p);
        (*a)();
        delete a;
        return G_SOURCE_REMOVE;
    }, held);
}

wxDialog* shownModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal() && d->IsShownOnScreen())
            return d;
    return nullptr;
}

wxWindow* findShown(wxWindow* root, const std::function<bool(wxWindow*)>& match)
{
    std::vector<wxWindow*> all;
    collectWindows(root, all);
    for (wxWindow* w : all)
        if (w->IsShownOnScreen() && match(w))
            return w;
    return nullptr;
}

// Whether a window stands shown and painted: its top level viewable on the
// X server, at the same place on the screen at three looks in a row, and the
// toolkit with nothing pending at each look (the expose and its paint have
// run; a skinned control takes no press before its first paint). Looks come
// from the host's step timer, which shares its turns of the loop with other
// timers of its period; so "nothing pending" is an idle below the redraw's
// priority that has run since the last look (the loop had no event, timer or
// paint left before it), and no X event queued for the toolkit.
class ShownWindow
{
public:
    bool operator()(wxWindow* w)
    {
        XSync(gdk_x11_display_get_xdisplay(gdk_display_get_default()), False);
        const bool quiet = quietSinceLastLook() && !gdk_events_pending();
        if (w == nullptr || !kwxIsViewable(w) || !quiet) {
            looks = 0;
            return false;
        }
        const wxPoint at = w->GetScreenPosition();
        looks = w == last && at == place ? looks + 1 : 1;
        last = w;
        place = at;
        return looks >= 3;
    }

private:
    // Whether the idle posted at the last look has run; posts the next.
    bool quietSinceLastLook()
    {
        const bool ran = posted != nullptr && *posted;
        if (posted == nullptr || ran) {
            posted = std::make_shared<bool>(false);
            auto* held = new std::shared_ptr<bool>(posted);
            g_idle_add_full(GDK_PRIORITY_REDRAW + 1, [](gpointer p) -> gboolean {
                **static_cast<std::shared_ptr<bool>*>(p) = true;
                return G_SOURCE_REMOVE;
            }, held, [](gpointer p) { delete static_cast<std::shared_ptr<bool>*>(p); });
        }
        return ran;
    }

    wxWindow* last = nullptr;
    wxPoint place;
    int looks = 0;
    std::shared_ptr<bool> posted;
};

struct GtkHostRun
{
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle* handle = nullptr;  // the UI the idle calls go to; null stops them
    std::vector<std::function<bool()>> steps;
    std::size_t next = 0;
    std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
    bool gaveUp = false;
    bool quitByHost = false;
    guint idleTimer = 0;
    guint stepTimer = 0;
};

gboolean hostIdle(gpointer p)
{
    auto* run = static_cast<GtkHostRun*>(p);
    if (*run->handle != nullptr)
        run->idle->idle(*run->handle);
    return G_SOURCE_CONTINUE;
}

gboolean hostStep(gpointer p)
{
    auto* run = static_cast<GtkHostRun*>(p);
    // Each step waits for its state up to the shared limit; the host ends its
    // own loop when the steps are done.
    const bool done = run->next == run->steps.size();
    if (!done && !run->gaveUp &&
        std::chrono::steady_clock::now() - run->stepStart >= std::chrono::milliseconds(kwxWaitLimitMs())) {
        std::fprintf(stderr, "gave up waiting for step %zu\n", run->next);
        run->gaveUp = true;
    }
    if (done || run->gaveUp) {
        // Out of time: a dialog still open is ended, so that the host's quit
        // reaches the host's loop.
        if (wxDialog* d = shownModalDialog(); d != nullptr && !done) {
            ADD_FAILURE() << "a dialog is still open at step " << run->next << ": " << d->GetTitle();
            d->EndModal(wxID_CANCEL);
            return G_SOURCE_CONTINUE;
        }
        run->quitByHost = true;
        run->stepTimer = 0;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (run->steps[run->next]()) {
        ++run->next;
        run->stepStart = std::chrono::steady_clock::now();
    }
    return G_SOURCE_CONTINUE;
}

class Lv2UiGtkHost : public Lv2UiHost
{
protected:
    // Runs the steps inside the host's gtk_main; answers how many were done.
    // The host's loop must end only by the host's own quit.
    std::size_t runInGtkMain(LV2UI_Handle& handle, std::vector<std::function<bool()>> steps)
    {
        GtkHostRun run;
        run.idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        run.handle = &handle;
        run.steps = std::move(steps);
        run.idleTimer = g_timeout_add(16, &hostIdle, &run);
        run.stepTimer = g_timeout_add(50, &hostStep, &run);
        gtk_main();
        g_source_remove(run.idleTimer);
        if (run.stepTimer != 0)
            g_source_remove(run.stepTimer);
        EXPECT_TRUE(run.quitByHost) << "the host's own loop was quit by the plug-in after step " << run.next;
        return run.next;
    }

    // A pointer click through XTest in three steps (move, press, release).
    // The target must stand shown and painted first (a new dialog is mapped,
    // placed and given the focus by the window manager), and the X server
    // have the pointer on it before the press.
    void addClick(std::vector<std::function<bool()>>& steps, std::function<wxWindow*()> target)
    {
        auto where = std::make_shared<wxPoint>();
        auto shown = std::make_shared<ShownWindow>();
        steps.push_back([this, target, where, shown] {
            wxWindow* w = target();
            if (!(*shown)(w))
                return false;
            const wxSize size = w->GetClientSize();
            *where = w->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
            XTestFakeMotionEvent(display, -1, where->x, where->y, CurrentTime);
            XFlush(display);
            return true;
        });
        steps.push_back([this, where] {
            if (!pointerAt(*where))
                return false;
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XFlush(display);
            return true;
        });
        steps.push_back([this] {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            return true;
        });
    }

    bool hasXTest()
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(display, &event, &error, &major, &minor);
    }
};

// The chain header's Options dialog, opened and closed with the pointer, and
// an engine message (a missing impulse) shown as the rack's skinned box and
// closed with its button: each ends its own loop and the host's loop runs on.
TEST_F(Lv2UiGtkHost, DialogsClosedInsideTheHostsLoopEndOnlyThemselves)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    II_miscNativeAccess* engine = plugin->engine();
    ASSERT_TRUE(engine->loadProgram(2));
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
    kwxGenericGUI* gui = engine->getGUI();
    ASSERT_NE(gui, nullptr);
    char convolverName[] = "convolver";
    II_miscCoreAccess* cabinet = engine->findFirstModule(convolverName);
    ASSERT_NE(cabinet, nullptr) << "the lead program has a cabinet";

    int dialogsSeen = 0; // bits: the options, the message
    std::vector<std::function<bool()>> steps;
    // Options, then Done.
    addClick(steps, [gui] {
        return findShown(gui, [](wxWindow* w) { return w->GetId() == wxXmlResource::GetXRCID("IDS_OPTIONS"); });
    });
    addClick(steps, [&dialogsSeen] {
        wxDialog* d = shownModalDialog();
        const auto isDone = [](wxWindow* w) { return wxStripMenuCodes(w->GetLabel()) == "Done"; };
        wxWindow* done = d != nullptr ? findShown(d, isDone) : nullptr;
        if (done != nullptr)
            dialogsSeen |= 1;
        return done;
    });
    steps.push_back([] { return shownModalDialog() == nullptr; });
    // The engine's message, then its Ok.
    steps.push_back([cabinet] {
        later([cabinet] { cabinet->loadDefaultCabinet("no-such-impulse.wav"); });
        return true;
    });
    // The rack's skinned box is the rack's child (the plain box has no parent).
    addClick(steps, [&dialogsSeen, gui] {
        wxDialog* d = shownModalDialog();
        if (d == nullptr || d->GetParent() != gui)
            return static_cast<wxWindow*>(nullptr);
        wxWindow* ok = findShown(d, [](wxWindow* w) { return w->GetLabel() == "Ok"; });
        if (ok == nullptr && !d->GetChildren().empty())
            ok = d->GetChildren().front();
        if (ok != nullptr)
            dialogsSeen |= 2;
        return ok;
    });
    steps.push_back([] { return shownModalDialog() == nullptr; });
    // The host's loop goes on: a few more idle calls (the behaviour under
    // test, not a wait).
    auto ticks = std::make_shared<int>(0);
    steps.push_back([ticks] { return ++*ticks > 10; });
    const std::size_t total = steps.size();
    EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
    EXPECT_EQ(dialogsSeen, 3); // both dialogs were shown
    EXPECT_EQ(gui, engine->getGUI());
    closeUi(handle);
}

// A new rack height chosen in the Options dialog shows at once: the UI asks
// the host to resize its window through ui:resize, and the window has it.
TEST_F(Lv2UiGtkHost, ANewRackHeightFromTheOptionsResizesTheHostsWindow)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    II_miscNativeAccess* engine = plugin->engine();
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    paintedContent(handle, own);
    const wxSize before = engine->getGUISize();
    ASSERT_NE(before.GetHeight(), 5 * 64);
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    // The dialog shows what the file holds, and Done keeps it.
    std::ofstream(std::string(shared) + "/options.ini") << "[options]\nunit_height = 5\n";
    kwxGenericGUI* gui = engine->getGUI();
    ASSERT_NE(gui, nullptr);
    std::vector<std::function<bool()>> steps;
    addClick(steps, [gui] {
        return findShown(gui, [](wxWindow* w) { return w->GetId() == wxXmlResource::GetXRCID("IDS_OPTIONS"); });
    });
    addClick(steps, [] {
        wxDialog* d = shownModalDialog();
        return d != nullptr ? findShown(d, [](wxWindow* w) { return wxStripMenuCodes(w->GetLabel()) == "Done"; })
                            : nullptr;
    });
    steps.push_back([] { return shownModalDialog() == nullptr; });
    steps.push_back([this, before] { return !recorder.resizes.empty() && recorder.resizes.back().second != before.GetHeight(); });
    const std::size_t total = steps.size();
    EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
    ASSERT_FALSE(recorder.resizes.empty());
    EXPECT_EQ(recorder.resizes.back(), std::make_pair(before.GetWidth(), 5 * 64));
    EXPECT_TRUE(idleUntil(handle, "the window at the new rack height",
                          [&] { return viewableAt(own, wxSize(before.GetWidth(), 5 * 64)); }));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, own, &a));
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(before.GetWidth(), 5 * 64));
    closeUi(handle);
}

// The host closes the UI from inside the loop of a skinned message (its
// events run there): the loop ends, unwinds, and only then the rack goes; a
// new UI shows the rack again.
TEST_F(Lv2UiGtkHost, ClosingTheUiUnderAnOpenMessageEndsItFirst)
{
    II_miscNativeAccess* engine = plugin->engine();
    ASSERT_TRUE(engine->loadProgram(2));
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
    char convolverName[] = "convolver";
    II_miscCoreAccess* cabinet = engine->findFirstModule(convolverName);
    ASSERT_NE(cabinet, nullptr);
    bool returned = false;
    std::vector<std::function<bool()>> steps;
    steps.push_back([cabinet, &returned] {
        later([cabinet, &returned] {
            cabinet->loadDefaultCabinet("no-such-impulse.wav");
            returned = true;
        });
        return true;
    });
    steps.push_back([this, &handle] {
        if (shownModalDialog() == nullptr)
            return false;
        LV2UI_Handle closing = handle;
        handle = nullptr;
        closeUi(closing);
        return true;
    });
    steps.push_back([&returned] { return returned && shownModalDialog() == nullptr; });
    // The host's loop goes on: a few more idle calls on no UI (the behaviour
    // under test, not a wait).
    auto ticks = std::make_shared<int>(0);
    steps.push_back([ticks] { return ++*ticks > 10; });
    const std::size_t total = steps.size();
    EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
    EXPECT_TRUE(returned);
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
    EXPECT_EQ(engine->getGUI(), nullptr);

    handle = openFull();
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget))).first, 1000);
    closeUi(handle);
}

// Every window of the process below its top-level windows.
std::vector<wxWindow*> allWindows()
{
    std::vector<wxWindow*> all;
    for (wxWindow* top : wxTopLevelWindows) {
        all.push_back(top);
        collectWindows(top, all);
    }
    return all;
}

// ---- the plug-in freed under its UI's dialogs ------------------------------------
// The host frees the plug-in from its timer on the UI thread while a dialog
// of the UI runs (the timer runs inside the dialog's loop), with the session
// log on. The dialogs end, the rack's window goes once their loops have
// returned, nothing freed is touched (the sanitizer build checks), the UI
// outlives the plug-in until the host cleans it up, and the log is written to
// the plug-in's end.

class Lv2UiFreedUnderDialog : public Lv2UiGtkHost
{
protected:
    static std::string readText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string sessionLog() const { return std::string(std::getenv("KORVANTI_SHARED_DIR")) + "/Session.htm"; }

    // A new instance whose engine starts the session log.
    void restartWithLog()
    {
        plugin.reset();
        std::ofstream(std::string(std::getenv("KORVANTI_SHARED_DIR")) + "/options.ini") << "[options]\nlog = true\n";
        plugin = std::make_unique<Instance>(world, world.stereo, 256);
        ASSERT_TRUE(plugin->valid());
        instanceFeature.data = lilv_instance_get_handle(plugin->instance);
        dataAccess.data_access = lilv_instance_get_descriptor(plugin->instance)->extension_data;
    }

    // A click at (x, y) of window w: move, press once the X server has the
    // pointer there, and release at the next step; or, for a momentary key
    // that answers while held with a dialog of its own, once a modal dialog
    // is shown (its loop runs inside the press).
    enum class Release { atOnce, whenDialogShown };
    void addClickAt(std::vector<std::function<bool()>>& steps, std::function<wxWindow*()> w, int x, int y,
                    Release release = Release::atOnce)
    {
        auto where = std::make_shared<wxPoint>();
        steps.push_back([this, w, x, y, where] {
            wxWindow* target = w();
            if (target == nullptr)
                return false;
            *where = target->ClientToScreen(wxPoint(x, y));
            XTestFakeMotionEvent(display, -1, where->x, where->y, CurrentTime);
            XFlush(display);
            return true;
        });
        steps.push_back([this, where] {
            if (!pointerAt(*where))
                return false;
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XFlush(display);
            return true;
        });
        steps.push_back([this, release] {
            if (release == Release::whenDialogShown && shownModalDialog() == nullptr)
                return false;
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            return true;
        });
    }

    // Runs the opening steps, frees the plug-in inside the loop of the
    // innermost dialog, and checks what follows.
    void freeUnder(LV2UI_Handle handle, std::vector<std::function<bool()>> steps, std::size_t dialogs)
    {
        bool freed = false;
        steps.push_back([this, &freed] {
            plugin.reset();
            freed = true;
            return true;
        });
        steps.push_back([] { return shownModalDialog() == nullptr; });
        steps.push_back([this] {
            XSync(display, False);
            return childrenOfParent().empty();
        });
        // The host's loop goes on: a few more idle calls to the UI that
        // outlives its plug-in (the behaviour under test, not a wait).
        auto ticks = std::make_shared<int>(0);
        steps.push_back([ticks] { return ++*ticks > 10; });
        const std::size_t total = steps.size();
        EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
        EXPECT_TRUE(freed);
        EXPECT_EQ(seen.size(), dialogs);
        // The UI still answers its host until the host cleans it up.
        const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        EXPECT_EQ(idle->idle(handle), 0);
        closeUi(handle);
        const std::string log = readText(sessionLog());
        EXPECT_NE(log.find("Requesting it unhooks the main GUI"), std::string::npos);
        EXPECT_NE(log.find("~kwxLv2Plugin"), std::string::npos) << "the plug-in's end is logged";
    }

    // A new instance with the log on, its UI open and painted.
    void openWithLog(LV2UI_Handle& handle, kwxGenericGUI*& gui)
    {
        restartWithLog();
        handle = openFull();
        ASSERT_NE(handle, nullptr);
        paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
        gui = plugin->engine()->getGUI();
        ASSERT_NE(gui, nullptr);
    }

    std::vector<wxDialog*> seen;

    // Waits until count modal dialogs are shown (the newest on top) and the
    // newest stands shown and painted; grabs it.
    std::function<bool()> waitForDialogs(int count, const char* shot)
    {
        auto settled = std::make_shared<ShownWindow>();
        return [this, count, shot, settled] {
            std::vector<wxDialog*> shown;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal() && d->IsShownOnScreen())
                    shown.push_back(d);
            if (static_cast<int>(shown.size()) < count)
                return false;
            wxDialog* newest = nullptr;
            for (wxDialog* d : shown)
                if (std::find(seen.begin(), seen.end(), d) == seen.end())
                    newest = d;
            if (!(*settled)(newest != nullptr ? newest : seen.back()))
                return false;
            for (wxDialog* d : shown)
                if (std::find(seen.begin(), seen.end(), d) == seen.end())
                    seen.push_back(d);
            const kwxWindowGrab grab = kwxGrabWindow(seen.back());
            EXPECT_TRUE(grab.ok()) << shot << ": " << grab.error;
            EXPECT_FALSE(grab.isOneColour()) << shot;
            EXPECT_EQ(wxSize(grab.width, grab.height), seen.back()->GetClientSize()) << shot;
            grab.writePng(kwxScreenshotPath(shot));
            return true;
        };
    }
};

TEST_F(Lv2UiFreedUnderDialog, UnderTheRacksQuestion)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    LV2UI_Handle handle = nullptr;
    kwxGenericGUI* gui = nullptr;
    ASSERT_NO_FATAL_FAILURE(openWithLog(handle, gui));
    std::vector<std::function<bool()>> steps;
    // The bank's delete key asks first (the rack's skinned question).
    addClickAt(steps, [gui] { return gui; }, 477, 96);
    steps.push_back(waitForDialogs(1, "lv2-freed-under-question"));
    freeUnder(handle, std::move(steps), 1);
}

// The amplifier's tweak key opens its tweak overview (a loop inside the
// key's press), the overview's frequency tool opens its measurement: two
// loops, one inside the other, when the plug-in goes.
TEST_F(Lv2UiFreedUnderDialog, UnderATweakEditor)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    LV2UI_Handle handle = nullptr;
    kwxGenericGUI* gui = nullptr;
    ASSERT_NO_FATAL_FAILURE(openWithLog(handle, gui));
    std::vector<std::function<bool()>> steps;
    addClickAt(steps, [gui] { return gui; }, 681, 339, Release::whenDialogShown);
    steps.push_back(waitForDialogs(1, "lv2-freed-tweak-overview"));
    addClickAt(steps, [this]() -> wxWindow* { return seen.empty() ? nullptr : seen.front(); }, 41, 42);
    steps.push_back(waitForDialogs(2, "lv2-freed-tweak-tool"));
    freeUnder(handle, std::move(steps), 2);
}

// A second UI opened while the rack's question runs shows the note. Then,
// inside the question's loop, either the plug-in is freed (both windows go,
// the waiting one never builds a rack on the going engine) or the first UI
// is closed (the question ends, and once its loop has returned the second
// UI's window shows the rack).
class Lv2UiGtkHostSecondUiUnderQuestion : public Lv2UiFreedUnderDialog
{
protected:
    void secondUiUnderTheQuestion(bool freePlugin)
    {
        LV2UI_Handle handle = nullptr;
        kwxGenericGUI* gui = nullptr;
        ASSERT_NO_FATAL_FAILURE(openWithLog(handle, gui));
        seen.clear();
        LV2UI_Handle second = nullptr;
        ::Window secondWindow = 0;
        std::vector<std::function<bool()>> steps;
        addClickAt(steps, [gui] { return gui; }, 477, 96);
        steps.push_back(waitForDialogs(1, "lv2-second-ui-under-question"));
        steps.push_back([this, &second, &secondWindow] {
            second = openFull();
            openHandle = nullptr;
            secondWindow = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
            return true;
        });
        steps.push_back([this, &secondWindow] {
            for (wxWindow* w : allWindows())
                if (w->GetClassInfo()->IsKindOf(wxCLASSINFO(wxStaticText)) && w->IsShownOnScreen() &&
                    w->GetLabel() == "The rack is open in another window")
                    return true;
            return false;
        });
        if (freePlugin) {
            // The first UI's handle stays with the host's idle calls.
            freeUnder(handle, std::move(steps), 1);
            ASSERT_NE(second, nullptr);
            closeUi(second);
            return;
        }
        steps.push_back([this, &handle, &second] {
            // The host's idle calls go to the second UI before the first goes
            // (the clean-up runs the main context).
            const LV2UI_Handle first = handle;
            handle = second;
            closeUi(first);
            return true;
        });
        steps.push_back([] { return shownModalDialog() == nullptr; });
        steps.push_back([this, &secondWindow] {
            kwxGenericGUI* rack = plugin->engine()->getGUI();
            if (rack == nullptr || wxGetTopLevelParent(rack)->GetHandle() == nullptr)
                return false;
            GdkWindow* top = gtk_widget_get_window(wxGetTopLevelParent(rack)->GetHandle());
            return top != nullptr && gdk_x11_window_get_xid(top) == secondWindow &&
                   content(secondWindow).first > 1000;
        });
        steps.push_back([this, &secondWindow] {
            kwxGrabX11Window(display, secondWindow).writePng(kwxScreenshotPath("lv2-second-ui-rack-after-question"));
            return true;
        });
        const std::size_t total = steps.size();
        EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
        ASSERT_EQ(handle, second);
        closeUi(second);
        XSync(display, False);
        EXPECT_TRUE(childrenOfParent().empty());
    }
};

TEST_F(Lv2UiGtkHostSecondUiUnderQuestion, ThePluginFreed)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    secondUiUnderTheQuestion(true);
}

TEST_F(Lv2UiGtkHostSecondUiUnderQuestion, TheFirstUiClosed)
{
    if (!hasXTest())
        GTEST_SKIP() << "the display has no XTest";
    secondUiUnderTheQuestion(false);
}


// The tone's energy through the plug-in over a few blocks.
double toneEnergy(Instance& plugin)
{
    double energy = 0.0;
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 256; ++i)
            plugin.in[0][static_cast<std::size_t>(i)] = plugin.in[1][static_cast<std::size_t>(i)] =
                0.2f * std::sin(0.02f * static_cast<float>(block * 256 + i));
        plugin.run(256);
        for (float v : plugin.out[0])
            energy += static_cast<double>(v) * v;
    }
    return energy;
}

// MIDI learn from the UI: the rack's learn dialog opens for the lead
// program's bass, a control change through the plug-in's MIDI input ends it
// and maps it; the same controller then moves the bass and the sound, and the
// MIDI map lists the mapping.
TEST_F(Lv2UiGtkHost, MidiLearnMapsAControllerThatMovesTheParameterAndTheMapListsIt)
{
    II_miscNativeAccess* engine = plugin->engine();
    ASSERT_TRUE(engine->loadProgram(2));
    LV2UI_Handle handle = openFull();
    ASSERT_NE(handle, nullptr);
    paintedContent(handle, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
    kwxGenericGUI* gui = engine->getGUI();
    ASSERT_NE(gui, nullptr);
    const uint32_t bassPort = controlPortOf("amp_bass_tone_control");
    const int bassIndex = parameterAtPort(bassPort);
    ASSERT_GE(bassIndex, 0);
    // The host's parameters are the automation map's entries in order.
    const kwxAutoParamList entries = *engine->getAutoParamList();
    ASSERT_GT(static_cast<int>(entries.size()), bassIndex);
    auto entry = entries.begin();
    std::advance(entry, bassIndex);
    const int module = entry->iModule, paramId = entry->iParamId;

    // The host runs the plug-in on its own (here: the UI's) thread.
    const auto controlChange = [this](int value) {
        plugin->clearMidi();
        plugin->addMidi(0, {0xB0, 20, static_cast<uint8_t>(value)});
        plugin->run(256);
        plugin->clearMidi();
    };
    bool learnShown = false, learnReturned = false, mapReturned = false;
    int listed = -1;
    std::string mapping;
    std::vector<std::function<bool()>> steps;
    steps.push_back([&] {
        later([&] { learnReturned = engine->dialogMidiMap(gui, module, paramId); });
        return true;
    });
    auto shown = std::make_shared<ShownWindow>();
    steps.push_back([&, shown] {
        wxDialog* d = shownModalDialog();
        if (!(*shown)(d))
            return false;
        learnShown = d->GetTitle() == "MIDI map";
        if (const auto c = content(static_cast<::Window>(gdk_x11_window_get_xid(gtk_widget_get_window(d->GetHandle()))));
            c.first <= 1)
            ADD_FAILURE() << "the learn dialog is blank";
        controlChange(64);
        return true;
    });
    steps.push_back([] { return shownModalDialog() == nullptr; });
    steps.push_back([&] {
        later([&] { mapReturned = engine->dialogMidiMap(gui, -1, -1); });
        return true;
    });
    auto shownMap = std::make_shared<ShownWindow>();
    steps.push_back([&, shownMap] {
        wxDialog* d = shownModalDialog();
        if (!(*shownMap)(d))
            return false;
        if (auto* list = dynamic_cast<wxListCtrl*>(findShown(d, [](wxWindow* w) { return dynamic_cast<wxListCtrl*>(w) != nullptr; }))) {
            listed = list->GetItemCount();
            for (int row = 0; row < list->GetItemCount(); ++row)
                for (int column = 0; column < list->GetColumnCount(); ++column)
                    if (list->GetItemText(row, column).Contains("20"))
                        mapping = list->GetItemText(row, list->GetColumnCount() - 1).utf8_string();
        }
        d->EndModal(wxID_OK);
        return true;
    });
    steps.push_back([] { return shownModalDialog() == nullptr; });
    const std::size_t total = steps.size();
    EXPECT_EQ(runInGtkMain(handle, std::move(steps)), total);
    EXPECT_TRUE(learnShown);
    EXPECT_TRUE(learnReturned);
    EXPECT_TRUE(mapReturned);
    EXPECT_GT(listed, 0);
    EXPECT_FALSE(mapping.empty());

    // The learned controller moves the bass, and with it the sound.
    const float before = engine->getHostAutomationFloat_Now(bassIndex);
    const double energyBefore = toneEnergy(*plugin);
    controlChange(127);
    EXPECT_TRUE(idleUntil(handle, "the controller to move the bass",
                          [&] { return engine->getHostAutomationFloat_Now(bassIndex) != before; }));
    const float after = engine->getHostAutomationFloat_Now(bassIndex);
    EXPECT_GT(after, before + 1.0f);
    const double energyAfter = toneEnergy(*plugin);
    EXPECT_GT(std::fabs(10.0 * std::log10(energyAfter / energyBefore)), 0.5) << energyBefore << " " << energyAfter;
    closeUi(handle);
}

// Two UIs on one instance (the second shows the placeholder), closed in
// every order around the plug-in's cleanup: each UI withdraws only itself,
// the plug-in unhooks every UI still open, and no UI calls a plug-in that
// is gone.
TEST_F(Lv2UiHost, TwoUisOnOneInstanceCloseInEveryOrder)
{
    struct Case
    {
        bool firstUiFirst;
        int pluginAfter;  // UIs closed before the plug-in's cleanup: 0, 1 or 2
    } cases[] = {{true, 0}, {true, 1}, {true, 2}, {false, 0}, {false, 1}, {false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first UI first: " << c.firstUiFirst << ", plug-in after " << c.pluginAfter);
        if (plugin == nullptr) {
            plugin = std::make_unique<Instance>(world, world.stereo, 256);
            instanceFeature.data = lilv_instance_get_handle(plugin->instance);
        }
        LV2UI_Handle a = openFull();
        ASSERT_NE(a, nullptr);
        openHandle = nullptr;
        LV2UI_Handle b = openFull();
        ASSERT_NE(b, nullptr);
        openHandle = nullptr;
        EXPECT_TRUE(idleUntil(a, "both UIs' windows shown", [&] { return uisShown(2); }));
        std::vector<LV2UI_Handle> order = c.firstUiFirst ? std::vector<LV2UI_Handle>{a, b}
                                                        : std::vector<LV2UI_Handle>{b, a};
        for (int i = 0; i <= 2; ++i) {
            if (i == c.pluginAfter) {
                plugin.reset();
                XSync(display, False);
            }
            if (i < 2)
                ui->cleanup(order[static_cast<std::size_t>(i)]);
        }
        XSync(display, False);
        EXPECT_TRUE(childrenOfParent().empty());
    }
}


// Lines of the session log that hold every one of the texts given.
int logLinesWith(const std::string& path, std::initializer_list<const char*> texts)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += std::all_of(texts.begin(), texts.end(), [&line](const char* t) { return line.find(t) != std::string::npos; })
                 ? 1
                 : 0;
    return n;
}

// With the session log on, a host that loads the bundle through lilv alone
// (lilv lets go of the library with its last instance) frees the plug-in
// before its UIs are cleaned up: one UI, and two in every order around the
// plug-in's cleanup. Nothing crashes, and every UI's cleanup still reaches
// the log.
TEST_F(Lv2UiHost, WithTheLogOnThePluginMayGoBeforeItsUis)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    std::ofstream(std::string(shared) + "/options.ini") << "[options]\nlog = true\n";
    const std::string log = std::string(shared) + "/Session.htm";
    plugin.reset();
    world.releaseLibrary();
    struct Case
    {
        int uis;
        bool firstUiFirst;
        int pluginAfter; // UIs cleaned up before the plug-in's cleanup
    } cases[] = {{1, true, 0}, {1, true, 1}, {2, true, 0}, {2, true, 1}, {2, true, 2},
                 {2, false, 0}, {2, false, 1}, {2, false, 2}};
    int cleanups = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uis << " UI(s), first UI first: " << c.firstUiFirst
                                        << ", plug-in after " << c.pluginAfter);
        plugin = std::make_unique<Instance>(world, world.stereo, 256);
        ASSERT_TRUE(plugin->valid());
        instanceFeature.data = lilv_instance_get_handle(plugin->instance);
        dataAccess.data_access = lilv_instance_get_descriptor(plugin->instance)->extension_data;
        std::vector<LV2UI_Handle> uis;
        for (int i = 0; i < c.uis; ++i) {
            uis.push_back(openFull());
            ASSERT_NE(uis.back(), nullptr);
            openHandle = nullptr;
        }
        EXPECT_TRUE(idleUntil(uis.front(), "the UIs' windows shown",
                              [&] { return uisShown(static_cast<std::size_t>(c.uis)); }));
        if (!c.firstUiFirst)
            std::reverse(uis.begin(), uis.end());
        for (int i = 0; i <= c.uis; ++i) {
            if (i == c.pluginAfter) {
                plugin.reset();
                XSync(display, False);
            }
            if (i < c.uis) {
                ui->cleanup(uis[static_cast<std::size_t>(i)]);
                ++cleanups;
            }
        }
        XSync(display, False);
        EXPECT_TRUE(childrenOfParent().empty());
    }
    EXPECT_GT(logLinesWith(log, {"Entering scope", "instantiate", "kwxLv2Ui.cpp"}), 0);
    EXPECT_EQ(logLinesWith(log, {"Leaving scope", "cleanup", "kwxLv2Ui.cpp"}), cleanups);
}


// A second UI on one instance while the first shows the rack: the second
// says plainly that the rack is open in another window; the first keeps it.
TEST_F(Lv2UiHost, ASecondUiSaysTheRackIsOpenInAnotherWindow)
{
    LV2UI_Handle first = openFull();
    ASSERT_NE(first, nullptr);
    const auto firstWindow = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    openHandle = nullptr;
    LV2UI_Handle second = openFull();
    ASSERT_NE(second, nullptr);
    const auto secondWindow = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    ASSERT_NE(firstWindow, secondWindow);
    const wxSize size = plugin->engine()->getGUISize();
    std::vector<std::string> notes;
    EXPECT_TRUE(idleUntil(second, "the second window's note shown", [&] {
        notes.clear();
        for (wxWindow* w : allWindows())
            if (w->GetClassInfo()->IsKindOf(wxCLASSINFO(wxStaticText)) && w->IsShownOnScreen())
                notes.push_back(w->GetLabel().utf8_string());
        return !notes.empty() && viewableAt(secondWindow, size) && content(secondWindow).first > 1;
    }));
    EXPECT_NE(std::find(notes.begin(), notes.end(), "The rack is open in another window"), notes.end());
    EXPECT_EQ(std::find(notes.begin(), notes.end(), "The rack is not available in this build"), notes.end());
    // The rack stays in the first window; the second, above it, shows the note.
    kwxGenericGUI* gui = plugin->engine()->getGUI();
    ASSERT_NE(gui, nullptr);
    GtkWidget* top = wxGetTopLevelParent(gui)->GetHandle();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(gdk_x11_window_get_xid(gtk_widget_get_window(top)), firstWindow);
    const auto note = content(secondWindow);
    EXPECT_GT(note.first, 1);
    EXPECT_LT(note.first, 1000);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, secondWindow, &a));
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(size.GetWidth(), size.GetHeight()));
    kwxGrabX11Window(display, secondWindow).writePng(kwxScreenshotPath("lv2-second-ui-note"));
    closeUi(second);
    closeUi(first);
}

// Three UIs on one instance: the first shows the rack, the others the note.
// Each time the window with the rack closes, the next UI's window shows the
// rack itself (many colours, the engine's rack inside it) and no note.
TEST_F(Lv2UiHost, WhenTheRacksWindowClosesTheNextUiShowsTheRack)
{
    std::vector<LV2UI_Handle> uis;
    std::vector<::Window> windows;
    for (int i = 0; i < 3; ++i) {
        uis.push_back(openFull());
        ASSERT_NE(uis.back(), nullptr);
        windows.push_back(static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)));
        openHandle = nullptr;
    }
    const auto notesShown = [] {
        int n = 0;
        for (wxWindow* w : allWindows())
            n += w->GetClassInfo()->IsKindOf(wxCLASSINFO(wxStaticText)) && w->IsShownOnScreen() &&
                         w->GetLabel() == "The rack is open in another window"
                     ? 1
                     : 0;
        return n;
    };
    EXPECT_TRUE(idleUntil(uis[0], "the two notes shown", [&] { return notesShown() == 2; }));
    EXPECT_EQ(notesShown(), 2);
    const wxSize size = plugin->engine()->getGUISize();
    for (std::size_t closed = 0; closed < 2; ++closed) {
        SCOPED_TRACE(testing::Message() << "UIs closed: " << closed + 1);
        ui->cleanup(uis[closed]);
        const std::size_t next = closed + 1;
        // The rack moved into the next window, whose note has gone.
        EXPECT_TRUE(idleUntil(uis[next], "the next window to take the rack", [&] {
            kwxGenericGUI* rack = plugin->engine()->getGUI();
            GtkWidget* top = rack != nullptr ? wxGetTopLevelParent(rack)->GetHandle() : nullptr;
            GdkWindow* gdk = top != nullptr ? gtk_widget_get_window(top) : nullptr;
            return gdk != nullptr && gdk_x11_window_get_xid(gdk) == windows[next] &&
                   notesShown() == static_cast<int>(1 - closed);
        }));
        kwxGenericGUI* gui = plugin->engine()->getGUI();
        ASSERT_NE(gui, nullptr);
        GtkWidget* top = wxGetTopLevelParent(gui)->GetHandle();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(gdk_x11_window_get_xid(gtk_widget_get_window(top)), windows[next]);
        EXPECT_EQ(notesShown(), static_cast<int>(1 - closed));
        EXPECT_EQ(gui->GetSize(), size);
        const auto rack = paintedContent(uis[next], windows[next]);
        EXPECT_GT(rack.first, 1000);
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(display, windows[next], &a));
        EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(size.GetWidth(), size.GetHeight()));
        kwxGrabX11Window(display, windows[next])
            .writePng(kwxScreenshotPath(closed == 0 ? "lv2-second-ui-takes-the-rack" : "lv2-third-ui-takes-the-rack"));
    }
    ui->cleanup(uis[2]);
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
}

// The UI logs whether the host's window is composited: a compositing manager
// owns the screen's _NET_WM_CM_Sn selection (the test takes it for the
// composited case where no manager holds it).
TEST_F(Lv2UiHost, TheLogSaysWhetherTheParentWindowIsComposited)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    std::ofstream(std::string(shared) + "/options.ini") << "[options]\nlog = true\n";
    const std::string log = std::string(shared) + "/Session.htm";
    plugin = std::make_unique<Instance>(world, world.stereo, 256);
    instanceFeature.data = lilv_instance_get_handle(plugin->instance);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom cm = XInternAtom(display, selection.c_str(), False);
    const bool managed = XGetSelectionOwner(display, cm) != None;
    std::vector<bool> composited{managed};
    if (!managed)
        composited.push_back(true);
    for (bool on : composited) {
        SCOPED_TRACE(on ? "composited" : "not composited");
        ::Window owner = 0;
        if (on && !managed) {
            owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            XSetSelectionOwner(display, cm, owner, CurrentTime);
            XSync(display, False);
            ASSERT_EQ(XGetSelectionOwner(display, cm), owner);
        }
        const int yes = logLinesWith(log, {"Parent window is composited"});
        const int no = logLinesWith(log, {"Parent window is NOT composited"});
        LV2UI_Handle handle = openFull();
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(idleUntil(handle, "the compositing line in the log", [&] {
            return logLinesWith(log, {"Parent window is composited"}) + logLinesWith(log, {"Parent window is NOT composited"}) >
                   yes + no;
        }));
        closeUi(handle);
        EXPECT_EQ(logLinesWith(log, {"Parent window is composited"}), yes + (on ? 1 : 0));
        EXPECT_EQ(logLinesWith(log, {"Parent window is NOT composited"}), no + (on ? 0 : 1));
        if (owner != 0) {
            XSetSelectionOwner(display, cm, None, CurrentTime);
            XDestroyWindow(display, owner);
            XSync(display, False);
        }
    }
}


// Fifty openings and closings of the UI while another thread runs the
// plug-in: each shows the rack, and memory stays flat once the caches filled.
TEST_F(Lv2UiHost, FiftyOpeningsWithAudioRunningKeepMemoryFlat)
{
    std::atomic<bool> playing{true};
    std::atomic<long> blocks{0};
    std::thread audio([this, &playing, &blocks] {
        while (playing.load()) {
            plugin->run(256);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(5333)); // a block's time at 48 kHz
        }
    });
    kwxResidentTrend resident;
    int shown = 0;
    for (int i = 0; i < 50; ++i) {
        LV2UI_Handle handle = openFull();
        if (handle == nullptr)
            break;
        const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
        shown += idleUntil(handle, "the UI's window showing the rack",
                           [&] { return uisShown(1) && content(own).first > 1000; })
                     ? 1
                     : 0;
        closeUi(handle);
        resident.note(i);
    }
    playing = false;
    audio.join();
    EXPECT_EQ(shown, 50);
    EXPECT_GT(blocks.load(), 100);
    const long growth = resident.growthKb();
    std::printf("rss_growth_kb=%ld\n", growth);
#ifndef KWX_SANITIZER_BUILD
    // The sanitizers hold freed memory back (quarantine); there the leak
    // checker at exit stands for this.
    EXPECT_LT(growth, 512);
#endif
}

} // namespace
