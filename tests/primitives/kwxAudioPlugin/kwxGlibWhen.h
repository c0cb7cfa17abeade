#pragma once
// The GLib side of the test hosts' waits. Inside a plug-in's modal loop a
// host's own code runs only from its loop's sources (timers): kwxWhenReady
// looks every 10 ms until ready() holds, then runs act(true); at the shared
// limit it notes "gave up waiting for WHAT" and runs act(false). So a step
// waits for a state, never for a guessed time.
#include "kwxX11HostSupport.h"

#include <glib.h>

#include <chrono>
#include <functional>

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
