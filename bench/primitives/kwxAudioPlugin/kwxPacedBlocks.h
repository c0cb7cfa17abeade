#pragma once
// Plays a host's audio callback: calls `process` once per period of
// a 64-frame block at 48 kHz on a thread of its own and keeps the longest
// call. Program loads run meanwhile on the benchmark's thread; the goal is
// that no call comes near the period (1333 us), whatever a load does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <thread>

// Between two loads the program plays for a while, so that blocks that run
// the whole chain are measured too.
constexpr std::chrono::milliseconds kBetweenLoads{20};
inline void playFor(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

class kwxPacedBlocks
{
public:
    static constexpr std::chrono::nanoseconds kPeriod{1333333}; // 64 frames at 48 kHz
    // Calls a longest-call figure rests on at least (about 27 s of playing):
    // a rare slow call shows only over many.
    static constexpr long kMinBlocks = 20000;

    explicit kwxPacedBlocks(std::function<void()> process) : m_process(std::move(process))
    {
        m_thread = std::thread([this] { run(); });
        // The first blocks settle the engine (the start ramp, the thread id).
        while (m_blocks.load() < 4)
            std::this_thread::yield();
        m_longestNs.store(0);
    }
    ~kwxPacedBlocks() { stop(); }
    kwxPacedBlocks(const kwxPacedBlocks&) = delete;
    kwxPacedBlocks& operator=(const kwxPacedBlocks&) = delete;

    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    double longestMicroseconds() const { return static_cast<double>(m_longestNs.load()) / 1000.0; }
    long blocks() const { return m_blocks.load(); }
    bool enough() const { return m_blocks.load() >= kMinBlocks; }
    // Calls that took longer than the block lasts: a host would count an xrun.
    long late() const { return m_late.load(); }
    // Calls of 1 ms or more: past the goal, though not yet late.
    long overGoal() const { return m_overGoal.load(); }
    // Whether the calls ran with real-time priority, as under an audio host.
    bool realtime() const { return m_realtime.load(); }

private:
    void run()
    {
        // As an audio host runs its callback, where the system allows it; a
        // preempted call would count as a long one.
        sched_param param{};
        param.sched_priority = 10;
        m_realtime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0);
        using Clock = std::chrono::steady_clock;
        Clock::time_point next = Clock::now();
        while (!m_stop.load()) {
            const Clock::time_point start = Clock::now();
            m_process();
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
            m_longestNs.store(std::max<long long>(m_longestNs.load(), took.count()));
            if (took >= kPeriod)
                m_late.fetch_add(1);
            if (took >= std::chrono::milliseconds(1))
                m_overGoal.fetch_add(1);
            m_blocks.fetch_add(1);
            next += kPeriod;
            const Clock::time_point now = Clock::now();
            if (next < now)
                next = now; // behind: the host would not catch up either
            std::this_thread::sleep_until(next);
        }
    }

    std::function<void()> m_process;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestNs{0};
    std::atomic<long> m_blocks{0};
    std::atomic<long> m_late{0};
    std::atomic<long> m_overGoal{0};
    std::atomic<bool> m_realtime{false};
};
