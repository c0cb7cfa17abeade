// The audio thread while another thread holds the engine lock (a program
// load, a preparation, a chain edit): the block comes back at once as the
// silence a skip gives, the chain is not run, the ramps restart as after a
// skip, and MIDI and host values that arrive meanwhile are applied at the
// next block instead of being waited for or lost.
#include "kwxAllocCounter.h"
#include "kwxTestControlEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using kwxtest::TestEngine;

namespace {

// Holds the engine lock on a thread of its own, as a load does, until
// released or until a deadline: a caller that waited for the lock gets in
// only after `held()` has turned false.
class LockHolder
{
public:
    enum Skip
    {
        kNoSkip,
        kSlowSkip, // a preparation: doSkipProcessing(false, false)
        kFastSkip, // a program load: doSkipProcessing(true, false)
    };

    LockHolder(II_miscNativeAccess& engine, Skip skip) : m_engine(engine)
    {
        m_thread = std::thread([this, skip] {
            if (skip != kNoSkip)
                m_engine.doSkipProcessing(skip == kFastSkip, false);
            wxCriticalSection* lock = m_engine.getCriticalSectionGUI();
            lock->Enter();
            m_held.store(true);
            {
                std::unique_lock<std::mutex> l(m_mutex);
                m_wake.wait_for(l, std::chrono::seconds(3), [this] { return m_release; });
            }
            m_held.store(false);
            lock->Leave();
            if (skip != kNoSkip)
                m_engine.dontSkipProcessing();
        });
        while (!m_held.load())
            std::this_thread::yield();
    }
    ~LockHolder() { release(); }

    bool held() const { return m_held.load(); }
    void release()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_release = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    II_miscNativeAccess& m_engine;
    std::thread m_thread;
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_release = false;
};

template <typename E>
class EngineLockHeld : public ::testing::Test
{
};
struct RealTime
{
    using T = float;
    static constexpr int Q = 0;
    static constexpr int rate = 1;
};
struct Quality
{
    using T = double;
    static constexpr int Q = 1;
    static constexpr int rate = 4;
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(EngineLockHeld, Engines);

constexpr int kBlock = 64;

// One block of constants through either form; returns the first output channel.
template <typename E>
std::vector<float> block(E& engine, bool interleaved, float left = 0.5f, float right = -0.25f)
{
    if (interleaved) {
        std::vector<float> io(2 * kBlock);
        for (int i = 0; i < kBlock; ++i) {
            io[2 * i] = left;
            io[2 * i + 1] = right;
        }
        engine.processReplacing32bit(io.data(), kBlock, 2);
        std::vector<float> out(kBlock);
        for (int i = 0; i < kBlock; ++i)
            out[i] = io[2 * i];
        for (int i = 0; i < kBlock; ++i)
            EXPECT_EQ(io[2 * i + 1] == 0.0f, io[2 * i] == 0.0f) << "channels differ in silence at " << i;
        return out;
    }
    std::vector<float> in0(kBlock, left), in1(kBlock, right), out0(kBlock, 7.0f), out1(kBlock, 7.0f);
    float* ins[2] = {in0.data(), in1.data()};
    float* outs[2] = {out0.data(), out1.data()};
    engine.processReplacing32bit(ins, outs, kBlock);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(out1[i] == 0.0f, out0[i] == 0.0f) << "channels differ in silence at " << i;
    return out0;
}

// Runs blocks until the start ramps are through.
template <typename E>
void settle(E& engine)
{
    for (int done = 0; done < 24000; done += kBlock)
        block(engine, false);
}

struct HeldCase
{
    const char* name;
    bool interleaved;
    LockHolder::Skip skip;
    int silentAfter; // processing samples of silence the ramp gives once the lock is free
};

const HeldCase kHeldCases[] = {
    {"load, separate buffers", false, LockHolder::kFastSkip, 20},
    {"load, interleaved", true, LockHolder::kFastSkip, 20},
    {"preparation, separate buffers", false, LockHolder::kSlowSkip, 10000},
    {"preparation, interleaved", true, LockHolder::kSlowSkip, 10000},
    {"short hold, separate buffers", false, LockHolder::kNoSkip, 20},
    {"short hold, interleaved", true, LockHolder::kNoSkip, 20},
};

} // namespace

TYPED_TEST(EngineLockHeld, BlockIsSilenceWhileTheLockIsTakenThenTheSkipRamp)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.name);
        auto e = std::make_unique<TestEngine<T, Q>>();
        e->insertModuleLast(kwxtest::kX);
        auto* x = e->module(0);
        settle(*e);
        ASSERT_NEAR(block(*e, c.interleaved)[kBlock - 1], 0.5f, 1e-4);
        const int callsBefore = x->calls;
        const unsigned missedBefore = e->getMissedBlocks();

        LockHolder holder(*e, c.skip);
        std::vector<float> in0(kBlock, 0.5f), in1(kBlock, -0.25f), out(kBlock, 7.0f), out1(kBlock, 7.0f);
        std::vector<float> io(2 * kBlock, 0.5f);
        std::size_t allocations = 99;
        {
            kwxtest::AllocationCounter counter;
            if (c.interleaved) {
                e->processReplacing32bit(io.data(), kBlock, 2);
            } else {
                float* ins[2] = {in0.data(), in1.data()};
                float* outs[2] = {out.data(), out1.data()};
                e->processReplacing32bit(ins, outs, kBlock);
            }
            allocations = counter.count();
        }
        if (c.interleaved)
            for (int i = 0; i < kBlock; ++i) {
                out[i] = io[2 * i];
                ASSERT_EQ(io[2 * i + 1], 0.0f) << i;
            }
        else
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ(out1[i], 0.0f) << i;
        EXPECT_TRUE(holder.held()) << "the block waited for the lock";
        EXPECT_EQ(allocations, 0u);
        for (int i = 0; i < kBlock; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_EQ(x->calls, callsBefore) << "the chain ran without the lock";
        EXPECT_EQ(e->getMissedBlocks(), missedBefore + 1);
        holder.release();

        // The lock is free again: the same ramp a skip gives.
        std::vector<float> after;
        for (int done = 0; done < 12000 / TypeParam::rate + 2 * kBlock; done += kBlock) {
            const std::vector<float> b = block(*e, c.interleaved);
            after.insert(after.end(), b.begin(), b.end());
        }
        EXPECT_GT(x->calls, callsBefore);
        const int silentHost = c.silentAfter / TypeParam::rate;
        for (int i = 0; i < silentHost - 8 / TypeParam::rate; ++i)
            ASSERT_NEAR(after[static_cast<std::size_t>(i)], 0.0f, 1e-9) << i;
        // Then it rises; the start fade (1000 processing samples) runs alongside.
        EXPECT_GT(after[static_cast<std::size_t>(silentHost + 2000 / TypeParam::rate)], 0.05f);
        if (Q == 0) {
            // Exactly the skip's ramp in the real-time engine.
            T ramp = -1;
            T fade = 0;
            const T step = c.silentAfter == 20 ? T(0.05) : T(0.0001);
            for (int i = 0; i < static_cast<int>(after.size()); ++i) {
                const T g = fade * (ramp > 0 ? ramp : T(0));
                ASSERT_NEAR(after[static_cast<std::size_t>(i)], 0.5 * g, 1e-6) << i;
                fade = std::min<T>(T(1), fade + T(0.001));
                ramp = std::min<T>(T(1), ramp + step);
            }
        }
        EXPECT_EQ(e->getSkipCounter(), 0);
    }
}

// MIDI and host values reach the audio thread while a load holds the lock:
// neither waits, none is lost, a program change is asked for at once, and
// the rest is applied by the next block that gets the lock, in order.
TYPED_TEST(EngineLockHeld, MidiAndHostValuesWaitForTheNextBlock)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    kwxtest::ScopedPanelHooks hooks;
    kwxtest::RecordingWrapper wrapper;
    auto e = std::make_unique<kwxtest::ControlEngine<T, Q>>(&wrapper);
    auto* m = e->addParamModule({kwxtest::kGain, kwxtest::kSwitch, kwxtest::kVolume});
    e->createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    const int midiBefore = m->midiSeen;

    // The host's audio thread; this one is the GUI thread.
    std::thread audio([&] {
        block(*e, false);
        ASSERT_TRUE(e->callerIsAudioThread());
        struct Step
        {
            const char* what;
            std::function<void()> run;
        };
        const Step steps[] = {
            {"controller", [&] { e->processMidiMessage(0xB0, 1, 127); }},
            {"program change", [&] { e->processMidiMessage(0xC0, 5, 0); }},
            {"host value, normalised", [&] { e->setPluginAutomationFloat_0_1(1, 1.0f); }},
            {"host value, units", [&] { e->setPluginAutomationFloat(2, 12.0f); }},
            {"host value, units, newer", [&] { e->setPluginAutomationFloat(2, -6.0f); }},
        };
        LockHolder holder(*e, LockHolder::kFastSkip);
        for (const Step& s : steps) {
            kwxtest::AllocationCounter counter;
            s.run();
            const std::size_t allocations = counter.count();
            EXPECT_TRUE(holder.held()) << s.what << " waited for the lock";
            EXPECT_EQ(allocations, 0u) << s.what;
        }
        EXPECT_EQ(m->midiSeen, midiBefore);
        EXPECT_EQ(m->floats[kwxtest::kGain], 0.0f);
        EXPECT_FALSE(m->bools[kwxtest::kSwitch]);
    });
    audio.join();
    // The program change was handed to the GUI thread without the lock.
    EXPECT_EQ(kwxServiceGuiRequests(), 1u);
    EXPECT_EQ(e->loads, (std::vector<int>{5}));

    block(*e, false);
    EXPECT_EQ(m->midiSeen, midiBefore + 2);
    EXPECT_EQ(m->lastMidi, (0xC0 << 16) | (5 << 8));
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kGain], 10.0f);
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], -6.0f); // the newest value wins
    // Replayed once only: the program is not asked for twice.
    EXPECT_EQ(kwxServiceGuiRequests(), 0u);
    EXPECT_EQ(e->loads, (std::vector<int>{5}));
    block(*e, false);
    EXPECT_EQ(m->midiSeen, midiBefore + 2);
}
