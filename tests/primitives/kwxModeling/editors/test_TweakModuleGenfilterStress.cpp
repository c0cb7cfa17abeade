// The filter-band editor against a running audio thread: the GUI thread moves
// every control across its whole range while the audio thread runs blocks
// through the same instances under the engine's lock. Nothing the audio
// thread produces may be NaN or infinite, and (under ThreadSanitizer) no
// unguarded access may show. Runs 10 s (KWX_STRESS_SECONDS changes that), so
// it carries its own label and stays out of the headless runs.
#include "TweakModuleGenfilterCore.h"
#include "kwxFakeCoreAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace {

TEST(TweakModuleGenfilterStress, GuiAgainstAudioStaysFinite)
{
    double seconds = 10.0;
    if (const char* s = std::getenv("KWX_STRESS_SECONDS"))
        seconds = std::atof(s);

    constexpr int kInstances = 4;
    kwxcGenfilter<float, 0> filters[kInstances];
    GENFILTER_SET record;
    record.type = 1;
    record.frequency = 1000.0f;
    record.bandGainDb = 0.0f;
    record.q = 0.7f;
    record.overallGainDb = 0.0f;
    for (auto& f : filters) {
        f.setSamplerate(48000.0f);
        f.set(&record);
    }
    std::mutex engineLock;
    kwxFakeCoreAccess engine;
    engine.logCalls = false;
    engine.engineLock = &engineLock;

    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::minstd_rand noise(7);
        std::uniform_real_distribution<float> sample(-0.1f, 0.1f);
        while (!stop.load(std::memory_order_relaxed)) {
            {
                std::lock_guard<std::mutex> hold(engineLock);
                for (int n = 0; n < 64; ++n) {
                    const float x = sample(noise);
                    for (auto& f : filters)
                        for (int c = 0; c < 2; ++c)
                            if (!std::isfinite(f.inline_process_2nd_denorm(x, c)))
                                bad.store(true, std::memory_order_relaxed);
                }
            }
            blocks.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });

    TweakModuleGenfilterCore editor;
    editor.setEngine(&engine);
    editor.setStruct(&record, filters, kInstances, 0);
    std::minstd_rand gui(11);
    std::uniform_real_distribution<float> travel(0.0f, 1.0f);
    std::uniform_int_distribution<int> control(0, 4);
    std::uniform_int_distribution<int> entry(0, 6);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long moves = 0;
    while (std::chrono::steady_clock::now() < end) {
        const int c = control(gui);
        if (c == TweakModuleGenfilterCore::kType) {
            editor.onType(entry(gui));
        } else {
            const auto row = TweakModuleGenfilterCore::Row(c);
            editor.onSlider(row, editor.slider(row).valueAt(travel(gui)));
        }
        ++moves;
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(bad.load());
    EXPECT_GT(moves, 0);
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
