#pragma once
// The GLib side of the test hosts' waits. Inside a plug-in's modal loop a
// host's own code runs only from its loop's sources (timers): kwxWhenReady
// looks every 10 ms until ready() holds, then runs act(true); at the shared
// limit it notes "gave up waiting for WHAT" and runs act(false). So a step
// waits for a state, never for a guessed time.
#include "kwxX11HostSupport.h"

#include <X11/extensions/XTest.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Runs the default main context's ready sources until none is left (or the
// shared limit from start has passed); whether there were any.
inline bool kwxDrainLoop(std::chrono::steady_clock::time_point start)
{
    bool busy = false;
    while (g_main_context_pending(nullptr) && kwxX11::msSince(start) < kwxX11::waitLimitMs()) {
        g_main_context_iteration(nullptr, FALSE);
        busy = true;
    }
    return busy;
}

inline void kwxWhenReady(const char* what, std::function<bool()> ready, std::function<void(bool)> act)
{
    struct Pending
    {
        const char* what;
        std::function<bool()> ready;
        std::function<void(bool)> act;
        std::chrono::steady_clock::time_point start;
    };
    auto* p = new Pending{what, std::move(ready), std::move(act), std::chrono::steady_clock::now()};
    g_timeout_add(10, [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        const bool ok = p->ready();
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - p->start);
        if (!ok && waited.count() < kwxX11::waitLimitMs())
            return G_SOURCE_CONTINUE;
        if (!ok)
            kwxX11::gaveUp(p->what);
        // The action may start another wait (its own source).
        auto act = std::move(p->act);
        delete p;
        act(ok);
        return G_SOURCE_REMOVE;
    }, p);
}

// The steps of a module's tweak overview inside the plug-in's modal loops, on
// the host's timers, each once the state it needs is there. The momentary
// tweak key (pressed by the caller after the start) is let go once the
// overview is shown: it draws itself only then. Its entry is clicked once it
// has drawn itself (its controls take no press before their first paint) and
// stands still; then the model editor is awaited. done() runs inside the
// innermost loop reached. The record lives until done() has run.
struct kwxTweakSteps
{
    Display* display = nullptr;
    int entryX = 0, entryY = 0;            // the entry, in the overview's window
    std::function<void(const char*)> shot; // a picture of the screen at a step (may be empty)
    std::function<void(bool overview, bool editor)> done;

    ::Window overview = 0;
    std::vector<::Window> before;
    std::unique_ptr<kwxX11::RootPicture> beneath;
    std::size_t look = 0;
};

// A shown dialog that is not among before, other than except.
inline ::Window kwxNewDialog(Display* display, const std::vector<::Window>& before, ::Window except)
{
    for (::Window w : kwxX11::topLevels(display))
        if (w != except && std::find(before.begin(), before.end(), w) == before.end() &&
            kwxX11::isShownDialog(display, w))
            return w;
    return 0;
}

inline void kwxStartTweakSteps(kwxTweakSteps& steps)
{
    kwxTweakSteps* t = &steps;
    t->before = kwxX11::topLevels(t->display);
    t->beneath = std::make_unique<kwxX11::RootPicture>(t->display);
    const auto shot = [t](const char* name) {
        if (t->shot)
            t->shot(name);
    };
    kwxWhenReady("the tweak overview", [t] { return (t->overview = kwxNewDialog(t->display, t->before, 0)) != 0; },
                 [t, shot](bool shown) {
        XTestFakeButtonEvent(t->display, 1, False, CurrentTime);
        XSync(t->display, False);
        if (!shown)
            return t->done(false, false);
        kwxWhenReady("the tweak overview to be drawn", [t] {
            const std::size_t look = kwxX11::windowLook(t->display, t->overview);
            const bool steady = look != 0 && look == t->look && t->beneath->coveredBy(t->overview);
            t->look = look;
            return steady;
        }, [t, shot](bool drawn) {
            shot("overview");
            if (!drawn)
                return t->done(true, false);
            t->before = kwxX11::topLevels(t->display);
            int ox = 0, oy = 0, ow = 0, oh = 0;
            bool ov = false;
            kwxX11::rootRect(t->display, t->overview, ox, oy, ow, oh, ov);
            const int x = ox + t->entryX, y = oy + t->entryY;
            XTestFakeMotionEvent(t->display, -1, x, y, CurrentTime);
            XSync(t->display, False);
            kwxWhenReady("the pointer on the overview's entry",
                         [t, x, y] { return kwxX11::pointerAt(t->display, x, y); }, [t, shot](bool) {
                XTestFakeButtonEvent(t->display, 1, True, CurrentTime);
                XTestFakeButtonEvent(t->display, 1, False, CurrentTime);
                XSync(t->display, False);
                kwxWhenReady("the model editor", [t] { return kwxNewDialog(t->display, t->before, t->overview) != 0; },
                             [t, shot](bool editor) {
                    shot("model-editor");
                    t->done(true, editor);
                });
            });
        });
    });
}
