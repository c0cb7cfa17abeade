// The plug-in window layer's costs in a host: a pump call with nothing ready
// (hosts call idle 30-60 times a second; goal 20 us or less) and the time a
// floating window takes to follow a host move (goal 100 ms or less). Needs an
// X display: xvfb-run -a bench_kwxHosting
#include "kwxDllApp.h"
#include "kwxHostingContent.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"

#include <benchmark/benchmark.h>

#include <wx/panel.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// The host's side: its own X connection and a plain top-level window.
struct Host
{
    Display* display = nullptr;
    ::Window window = 0;

    bool open(int x, int y, int w, int h)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, w, h, 0, 0, 0x707880);
        XMapWindow(display, window);
        XSync(display, False);
        return true;
    }
    void close()
    {
        if (display != nullptr) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
        display = nullptr;
    }
};

void settle(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        kwxDllAppPump(kwxPumpPerIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

wxWindow* placeholder(wxWindow* parent) { return new wxPanel(parent); }

void BM_PumpNothingReady(benchmark::State& state)
{
    Host host;
    kwxDllAppAddInstance();
    if (!host.open(40, 40, 300, 200) || !kwxDllAppStart()) {
        state.SkipWithError("no X display");
        kwxDllAppRemoveInstance();
        return;
    }
    auto* window = new kwxMacTlwHook(host.window, wxSize(640, 360), true, false);
    kwxFillHostingWindow(window, placeholder);
    settle(300);
    for (auto _ : state)
        kwxDllAppPump(kwxPumpPerIdle);
    closeKwxTlwHook(window);
    kwxDllAppRemoveInstance();
    host.close();
}
BENCHMARK(BM_PumpNothingReady)->Unit(benchmark::kMicrosecond);

// Host idle calls every 5 ms until the frame stands over the moved host.
void BM_FollowHostMove(benchmark::State& state)
{
    Host host;
    kwxDllAppAddInstance();
    if (!host.open(200, 100, 800, 500) || !kwxDllAppStart()) {
        state.SkipWithError("no X display");
        kwxDllAppRemoveInstance();
        return;
    }
    auto* frame = new kwxMacTLW(host.window, wxSize(760, 448), true, true, true, 0.0f, 0.0f);
    kwxFillHostingWindow(frame, placeholder);
    settle(300);
    int step = 0;
    for (auto _ : state) {
        const int x = (step++ % 2) == 0 ? 260 : 200;
        const auto start = std::chrono::steady_clock::now();
        XMoveWindow(host.display, host.window, x, 100);
        XSync(host.display, False);
        // Same size as the GUI after creation: the frame goes to the host's origin.
        while (frame->GetPosition() != wxPoint(x, 100)) {
            kwxDllAppPump(kwxPumpPerIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    closeKwxTlw(frame);
    kwxDllAppRemoveInstance();
    host.close();
}
BENCHMARK(BM_FollowHostMove)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Opening a wrapped editor until its window is viewable in the host's window,
// with a placeholder panel (the lead program's GUI comes with the GUI shell;
// goal for that: 500 ms or less).
void BM_OpenWrapped(benchmark::State& state)
{
    Host host;
    kwxDllAppAddInstance();
    if (!host.open(40, 40, 300, 200) || !kwxDllAppStart()) {
        state.SkipWithError("no X display");
        kwxDllAppRemoveInstance();
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* window = new kwxMacTlwHook(host.window, wxSize(640, 360), true, false);
        kwxFillHostingWindow(window, placeholder);
        for (;;) {
            kwxDllAppPump(kwxPumpPerIdle);
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XWindowAttributes attributes{};
            bool viewable = false;
            if (XQueryTree(host.display, host.window, &root, &parent, &children, &count) && count == 1)
                viewable = XGetWindowAttributes(host.display, children[0], &attributes)
                           && attributes.map_state == IsViewable;
            if (children != nullptr)
                XFree(children);
            if (viewable)
                break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        closeKwxTlwHook(window);
    }
    kwxDllAppRemoveInstance();
    host.close();
}
BENCHMARK(BM_OpenWrapped)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
