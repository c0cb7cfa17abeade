// Opening the editor of the built libKorvantiVST.so on the lead program
// (program 2 of the factory bank): from the host's open request until the
// rack stands viewable in the host's window, through editor idle calls as a
// host makes them. Goal: 500 ms or less. The first opening, which starts the
// toolkit and loads the skin, is timed apart from the later ones.
// Needs an X display: xvfb-run -a bench_kwx_vst_editor_open
#include "kwxBuildPath.h"
#include "kwxVstTestHost.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

using Entry = kwxVstEffectRecord* (*)(kwxVstHostCallback);

struct Session
{
    Display* display = nullptr;
    ::Window host = 0;
    void* library = nullptr;
    kwxVstEffectRecord* effect = nullptr;
    kwxVstTestHost vstHost;

    bool open()
    {
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 0);
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        host = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 30, 300, 200, 0, 0, 0x707880);
        XMapWindow(display, host);
        XSync(display, False);
        library = dlopen(KWX_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain")) : nullptr;
        effect = entry != nullptr ? entry(&kwxVstTestHost::callback) : nullptr;
        if (effect == nullptr)
            return false;
        kwxVstDispatch(effect, kwxVstEffOpen);
        kwxVstDispatch(effect, kwxVstEffSetProgram, 0, 2);
        return true;
    }

    bool editorViewable()
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool viewable = false;
        if (XQueryTree(display, host, &root, &parent, &children, &count) && count == 1) {
            XWindowAttributes a{};
            viewable = XGetWindowAttributes(display, children[0], &a) && a.map_state == IsViewable;
        }
        if (children != nullptr)
            XFree(children);
        return viewable;
    }

    // Open, idle until viewable; the seconds it took.
    double openOnce()
    {
        const auto start = std::chrono::steady_clock::now();
        kwxVstDispatch(effect, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)));
        while (!editorViewable())
            kwxVstDispatch(effect, kwxVstEffEditIdle);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void closeEditor()
    {
        kwxVstDispatch(effect, kwxVstEffEditClose);
        XSync(display, False);
    }

    ~Session()
    {
        if (effect != nullptr)
            kwxVstDispatch(effect, kwxVstEffClose);
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

Session* g_session = nullptr;

Session* session()
{
    if (g_session == nullptr) {
        g_session = new Session;
        if (!g_session->open()) {
            delete g_session;
            g_session = nullptr;
        }
    }
    return g_session;
}

void BM_OpenEditorFirst(benchmark::State& state)
{
    Session* s = session();
    if (s == nullptr) {
        state.SkipWithError("no X display or no library");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(s->openOnce());
        s->closeEditor();
    }
}
BENCHMARK(BM_OpenEditorFirst)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenEditorAgain(benchmark::State& state)
{
    Session* s = session();
    if (s == nullptr) {
        state.SkipWithError("no X display or no library");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(s->openOnce());
        s->closeEditor();
    }
}
BENCHMARK(BM_OpenEditorAgain)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
