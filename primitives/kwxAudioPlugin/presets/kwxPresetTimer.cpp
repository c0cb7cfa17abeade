/*
 * Measures the time since the last start against a window, on a clock that can be replaced for the
 * whole process.
 */
#include "kwxPresetTimer.h"

#include "ulxLog.h"

#include <chrono>

namespace {

std::atomic<kwxPresetTimer::Clock> g_clock{nullptr};

} // namespace

std::int64_t kwxPresetTimer::nowMs()
{
    if (const Clock c = g_clock.load(std::memory_order_acquire))
        return c();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void kwxPresetTimer::setClock(Clock clock) { g_clock.store(clock, std::memory_order_release); }

void kwxPresetTimer::start()
{
    // The time is stored before the flag; the release store pairs with the acquire in hasStarted,
    // so whoever sees the flag also sees a time.
    m_start.store(nowMs(), std::memory_order_relaxed);
    m_started.store(true, std::memory_order_release);
}

bool kwxPresetTimer::isTooClose(int milliseconds) const
{
    if (!hasStarted())
        return false;
    const std::int64_t start = m_start.load(std::memory_order_relaxed);
    const std::int64_t now = nowMs();
    // Negative once time has passed: start 1000 and now 1200 show -200. With a window of 500 that
    // is too close; at 1500 it no longer is.
    const int shown = static_cast<int>(start - now);
    if (now < start + milliseconds) {
        KWX_LOG(ULX_LOG_WARNING, "testPresetTimerTooClose too close (%d ms.). Did we just reset the timer?",
                       shown);
        return true;
    }
    KWX_LOG(ULX_LOG_STATUS, "testPresetTimerTooClose says (%d ms.)", shown);
    return false;
}
