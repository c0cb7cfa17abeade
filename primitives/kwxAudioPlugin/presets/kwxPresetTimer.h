#pragma once
// Notes when a state was loaded, so that a host's program change that follows
// too closely can be refused and the state just loaded is kept. Runs on a
// monotonic clock (a change of the wall clock must not open or close the
// window); tests inject their own clock. No lock: start and test are called
// from the host's thread that delivers chunks and program changes.
#include <atomic>
#include <cstdint>

class kwxPresetTimer
{
public:
    using Clock = std::int64_t (*)();

    // Milliseconds of the monotonic clock, or of the injected one.
    static std::int64_t nowMs();
    // Replaces the clock for the whole process; null restores the monotonic one.
    static void setClock(Clock clock);

    // Notes the time of a state load.
    void start();
    // Whether the last start was less than milliseconds ago; false before the
    // first start.
    bool isTooClose(int milliseconds) const;
    bool hasStarted() const { return m_started.load(std::memory_order_acquire); }

private:
    std::atomic<std::int64_t> m_start{0}; // nowMs() of the last start
    std::atomic<bool> m_started{false};
};
