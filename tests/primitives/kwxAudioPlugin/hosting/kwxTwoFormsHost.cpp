// A host process holding both plug-in forms, as a DAW with a project of both:
// the LV2 through lilv (its X11 UI on a window of ours) and the VST by its
// entry (its editor on another). Each form is loaded and its editor opened in
// turn, both are driven by idle calls from this thread's timer, then closed
// (editor, then effect) in the order asked. Findings as key=value.
//   kwx_two_forms_host LV2_PATH VST_LIBRARY first=lv2|vst close-first=lv2|vst
//                      [vst-close-under=question|options|tweak]
// With vst-close-under, the VST's rack opens that dialog (the bank's delete
// question, Options, or a model editor over the amplifier's tweak overview)
// by the pointer, and the host's timer closes the VST (editor, then effect)
// inside that dialog's loop, while the LV2's editor stays open.
#include "kwxLv2Ids.h"
#include "kwxVst24Abi.h"
#include "kwxGlibWhen.h"
#include "kwxX11HostSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <glib.h>
#include <lilv/lilv.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Display* g_display = nullptr;

using kwxX11::msSince;

bool viewable(::Window w)
{
    return kwxX11::isViewable(g_display, w);
}

// A shown window inside the host's window (the editor, wrapped) or a shown
// top-level transient for it (floating).
bool editorShown(::Window host)
{
    for (::Window w : kwxX11::childrenOf(g_display, host))
        if (viewable(w))
            return true;
    for (::Window w : kwxX11::topLevels(g_display)) {
        ::Window transientFor = 0;
        if (w != host && XGetTransientForHint(g_display, w, &transientFor) && transientFor == host && viewable(w))
            return true;
    }
    return false;
}

::Window makeHost(int x, const char* name)
{
    const int screen = DefaultScreen(g_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x707880;
    ::Window window = XCreateWindow(g_display, RootWindow(g_display, screen), x, 20, 400, 300, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(g_display, window, name);
    kwxX11::mapPlaced(g_display, window, x, 20);
    return window;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// ---- the LV2 form ----

std::map<std::string, LV2_URID> g_urids;
std::vector<std::string> g_uris;

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri)
{
    auto it = g_urids.find(uri);
    if (it != g_urids.end())
        return it->second;
    g_uris.emplace_back(uri);
    return g_urids[uri] = static_cast<LV2_URID>(g_uris.size());
}

const char* unmapUrid(LV2_URID_Unmap_Handle, LV2_URID id)
{
    return id >= 1 && id <= g_uris.size() ? g_uris[id - 1].c_str() : nullptr;
}

LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

void uiWrite(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

struct Lv2Form
{
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    void* uiLibrary = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    LV2UI_Handle uiHandle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::vector<float> ports;
    std::vector<std::vector<float>> buffers;
    LV2_URID_Map map{nullptr, &mapUri};
    LV2_URID_Unmap unmap{nullptr, &unmapUrid};
    LV2_Worker_Schedule schedule{nullptr, &scheduleWork};
    LV2_Extension_Data_Feature dataAccess{};

    bool load(const char* path)
    {
        setenv("LV2_PATH", path, 1);
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, KWX_LV2_STEREO_URI);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (plugin == nullptr) {
            // Whatever the bundle holds first.
            const LilvPlugins* all = lilv_world_get_all_plugins(world);
            LilvIter* first = lilv_plugins_begin(all);
            plugin = lilv_plugins_is_end(all, first) ? nullptr : lilv_plugins_get(all, first);
        }
        if (plugin == nullptr)
            return false;
        static LV2_Feature mapFeature, unmapFeature, scheduleFeature;
        mapFeature = {LV2_URID__map, &map};
        unmapFeature = {LV2_URID__unmap, &unmap};
        scheduleFeature = {LV2_WORKER__schedule, &schedule};
        const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &scheduleFeature, nullptr};
        instance = lilv_plugin_instantiate(plugin, 48000, features);
        if (instance == nullptr)
            return false;
        const uint32_t n = lilv_plugin_get_num_ports(plugin);
        ports.assign(n, 0.0f);
        buffers.assign(n, std::vector<float>(4096, 0.0f));
        std::vector<float> defaults(n, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            if (lilv_port_is_a(plugin, port, control)) {
                ports[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance, i, &ports[i]);
            } else {
                lilv_instance_connect_port(instance, i, buffers[i].data());
            }
        }
        lilv_node_free(control);
        // The UI's library: the one the plug-in's UI names.
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        for (LilvIter* i = lilv_uis_begin(uis); !lilv_uis_is_end(uis, i) && ui == nullptr; i = lilv_uis_next(uis, i)) {
            const LilvUI* one = lilv_uis_get(uis, i);
            char* file = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(one)), nullptr);
            uiLibrary = dlopen(file, RTLD_NOW | RTLD_LOCAL);
            lilv_free(file);
            const auto entry = uiLibrary != nullptr
                                   ? reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
                                         dlsym(uiLibrary, "lv2ui_descriptor"))
                                   : nullptr;
            const char* wanted = lilv_node_as_uri(lilv_ui_get_uri(one));
            for (uint32_t k = 0; entry != nullptr && ui == nullptr; ++k) {
                const LV2UI_Descriptor* d = entry(k);
                if (d == nullptr)
                    break;
                if (std::strcmp(d->URI, wanted) == 0)
                    ui = d;
            }
        }
        lilv_uis_free(uis);
        return ui != nullptr;
    }

    bool open(::Window parent)
    {
        dataAccess.data_access = lilv_instance_get_descriptor(instance)->extension_data;
        LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
        LV2_Feature dataFeature{LV2_DATA_ACCESS_URI, &dataAccess};
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
        LV2_Feature mapFeature{LV2_URID__map, &map};
        const LV2_Feature* features[] = {&instanceFeature, &dataFeature, &parentFeature, &mapFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        uiHandle = ui->instantiate(ui, "urn:korvanti", "", &uiWrite, nullptr, &widget, features);
        if (uiHandle == nullptr)
            return false;
        idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        return true;
    }

    void tick()
    {
        if (uiHandle != nullptr && idle != nullptr)
            idle->idle(uiHandle);
    }

    void close()
    {
        if (uiHandle != nullptr)
            ui->cleanup(uiHandle);
        uiHandle = nullptr;
        if (instance != nullptr)
            lilv_instance_free(instance);
        instance = nullptr;
    }
};

// ---- the VST form ----

std::intptr_t vstHost(kwxVstEffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr, float)
{
    switch (opcode) {
    case kwxVstHostVersion:
        return 2400;
    case kwxVstHostGetSampleRate:
        return 48000;
    case kwxVstHostGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Somehost");
        return 1;
    default:
        return 0;
    }
}

struct VstForm
{
    kwxVstEffectRecord* effect = nullptr;
    bool editorOpen = false;

    bool load(const char* library)
    {
        void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        using Entry = kwxVstEffectRecord* (*)(kwxVstHostCallback);
        const auto entry = lib != nullptr ? reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain")) : nullptr;
        effect = entry != nullptr ? entry(&vstHost) : nullptr;
        if (effect == nullptr)
            return false;
        effect->dispatcher(effect, kwxVstEffOpen, 0, 0, nullptr, 0.0f);
        return true;
    }
    bool open(::Window parent)
    {
        editorOpen = effect->dispatcher(effect, kwxVstEffEditOpen, 0, 0,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), 0.0f) != 0;
        return editorOpen;
    }
    void tick()
    {
        if (editorOpen)
            effect->dispatcher(effect, kwxVstEffEditIdle, 0, 0, nullptr, 0.0f);
    }
    void close()
    {
        if (effect == nullptr)
            return;
        effect->dispatcher(effect, kwxVstEffEditClose, 0, 0, nullptr, 0.0f);
        editorOpen = false;
        effect->dispatcher(effect, kwxVstEffClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }
};

Lv2Form g_lv2;
VstForm g_vst;

// The host's UI timer: idle calls to both editors every 16 ms, and its own
// GLib sources.
void runFor(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    while (msSince(start) < ms) {
        g_lv2.tick();
        g_vst.tick();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        usleep(16000); // a host's UI timer: a tick a frame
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
// and idle call the last step started handled.
void settle()
{
    kwxX11::settle(g_display, [](std::chrono::steady_clock::time_point start) {
        g_lv2.tick();
        g_vst.tick();
        return kwxDrainLoop(start);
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

bool awaitEditor(::Window host)
{
    return runUntil("the editor to be shown", [host] { return editorShown(host); });
}

bool awaitGone(::Window host)
{
    const bool gone = runUntil("the editor to go", [host] { return !editorShown(host); });
    settle();
    return gone;
}

struct CloseUnder
{
    std::vector<::Window> before;
    bool dialogShown = false;
    bool closed = false;
};

void closeVstNow(CloseUnder* c, bool shown)
{
    c->dialogShown = shown;
    g_vst.close();
    c->closed = true;
}

void click(bool press)
{
    XTestFakeButtonEvent(g_display, 1, press ? True : False, CurrentTime);
    XSync(g_display, False);
}

// Opens the dialog with the pointer and closes the VST inside its loop.
void closeVstUnder(const std::string& what, ::Window vstHostWindow, ::Window lv2Host)
{
    // The LV2's editor moves out of the way of the pointer (it stays open).
    int fromX = 0, fromY = 0, w = 0, h = 0;
    bool shown = false;
    kwxX11::rootRect(g_display, lv2Host, fromX, fromY, w, h, shown);
    XMoveWindow(g_display, lv2Host, 1200, 950);
    XRaiseWindow(g_display, vstHostWindow);
    XSync(g_display, False);
    // Moved (where a window manager lets it go) and still over three looks.
    int lastX = fromX, lastY = fromY, still = 0;
    runUntil("the LV2's host window to move away", [&] {
        int x = 0, y = 0;
        kwxX11::rootRect(g_display, lv2Host, x, y, w, h, shown);
        still = (x != fromX || y != fromY) && x == lastX && y == lastY ? still + 1 : 0;
        lastX = x;
        lastY = y;
        return still >= 3;
    });
    settle();
    ::Window editor = 0;
    for (::Window w : kwxX11::childrenOf(g_display, vstHostWindow))
        if (viewable(w))
            editor = w;
    int ex = 0, ey = 0, ew = 0, eh = 0;
    bool ev = false;
    kwxX11::rootRect(g_display, editor, ex, ey, ew, eh, ev);
    CloseUnder closing;
    closing.before = kwxX11::topLevels(g_display);
    const std::vector<::Window> initial = closing.before;
    // The dialogs' loops run inside the press (or the release): what follows
    // runs on the host's timers, each step once the state it needs is there.
    CloseUnder* c = &closing;
    kwxTweakSteps steps; // lives until the steps have run
    if (what == "tweak") {
        // The amplifier's tweak key (momentary: the overview's loop runs
        // inside its press), then the overview's first tube.
        movePointer(ex + 681, ey + 339);
        steps.display = g_display;
        steps.entryX = 81;
        steps.entryY = 203;
        steps.done = [c](bool, bool editor) { closeVstNow(c, editor); };
        kwxStartTweakSteps(steps);
        click(true);
    } else {
        const bool question = what == "question";
        movePointer(ex + (question ? 477 : 601), ey + (question ? 96 : 85));
        // The dialog may open on the press or the release; the X server
        // hands both on in order.
        click(true);
        click(false);
        kwxWhenReady("the dialog", [c] { return kwxNewDialog(g_display, c->before, 0) != 0; },
                     [c](bool shown) { closeVstNow(c, shown); });
    }
    runUntil("the host's close under the dialog", [&] { return closing.closed; });
    awaitGone(vstHostWindow);
    std::size_t strays = 0;
    for (::Window w : kwxX11::topLevels(g_display))
        strays += viewable(w) && std::find(initial.begin(), initial.end(), w) == initial.end() ? 1 : 0;
    std::printf("vst_dialog_shown=%d\nvst_closed_under=%d\nwindows_left=%zu\nvst_gone=%d\nlv2_still_shown=%d\n",
                closing.dialogShown ? 1 : 0, closing.closed ? 1 : 0, strays, !editorShown(vstHostWindow) ? 1 : 0,
                editorShown(lv2Host) ? 1 : 0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s LV2_PATH VST_LIBRARY first=lv2|vst close-first=lv2|vst\n", argv[0]);
        return 2;
    }
    const bool lv2First = std::strcmp(argv[3], "first=lv2") == 0;
    const bool closeLv2First = std::strcmp(argv[4], "close-first=lv2") == 0;
    const std::string closeUnder = argc > 5 && std::strncmp(argv[5], "vst-close-under=", 16) == 0 ? argv[5] + 16 : "";
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::printf("no_display=1\n");
        return 3;
    }
    XSetErrorHandler(ignoreErrors);
    const ::Window lv2Host = makeHost(20, "LV2 host window");
    const ::Window vstHostWindow = makeHost(500, "VST host window");
    std::fflush(stdout);

    // Each form is loaded and its editor opened before the next is loaded:
    // the second library arrives while the toolkit runs.
    for (int step = 0; step < 2; ++step) {
        const bool lv2 = (step == 0) == lv2First;
        if (lv2) {
            const bool loaded = g_lv2.load(argv[1]);
            std::printf("lv2_loaded=%d\n", loaded ? 1 : 0);
            std::printf("lv2_opened=%d\n", loaded && g_lv2.open(lv2Host) ? 1 : 0);
            std::printf("lv2_shown=%d\n", awaitEditor(lv2Host) ? 1 : 0);
        } else {
            const bool loaded = g_vst.load(argv[2]);
            std::printf("vst_loaded=%d\n", loaded ? 1 : 0);
            std::printf("vst_opened=%d\n", loaded && g_vst.open(vstHostWindow) ? 1 : 0);
            std::printf("vst_shown=%d\n", awaitEditor(vstHostWindow) ? 1 : 0);
        }
        std::fflush(stdout);
    }
    settle();
    std::printf("both_shown=%d\n", editorShown(lv2Host) && editorShown(vstHostWindow) ? 1 : 0);
    std::fflush(stdout);

    if (!closeUnder.empty()) {
        closeVstUnder(closeUnder, vstHostWindow, lv2Host);
        g_lv2.close();
        awaitGone(lv2Host);
        std::printf("lv2_gone=%d\n", !editorShown(lv2Host) ? 1 : 0);
        if (g_lv2.world != nullptr)
            lilv_world_free(g_lv2.world);
        std::printf("survived=1\n");
        std::fflush(stdout);
        XCloseDisplay(g_display);
        return 0;
    }
    // The first closed, the other runs on and still shows; then the other.
    if (closeLv2First)
        g_lv2.close();
    else
        g_vst.close();
    awaitGone(closeLv2First ? lv2Host : vstHostWindow);
    std::printf("first_gone=%d\n", !editorShown(closeLv2First ? lv2Host : vstHostWindow) ? 1 : 0);
    std::printf("other_shown=%d\n", editorShown(closeLv2First ? vstHostWindow : lv2Host) ? 1 : 0);
    std::fflush(stdout);
    if (closeLv2First)
        g_vst.close();
    else
        g_lv2.close();
    awaitGone(closeLv2First ? vstHostWindow : lv2Host);
    std::printf("other_gone=%d\n", !editorShown(closeLv2First ? vstHostWindow : lv2Host) ? 1 : 0);
    if (g_lv2.world != nullptr)
        lilv_world_free(g_lv2.world);
    std::printf("survived=1\n");
    std::fflush(stdout);
    XCloseDisplay(g_display);
    return 0;
}
