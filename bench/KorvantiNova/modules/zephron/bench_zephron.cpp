// Cost of the amplifier modules per processed frame: the Zephron in each
// channel and the generic power amplifier, mono and stereo, both engines.
// Host rate 48 kHz, blocks of 256 frames (the quality engine's module runs at
// four times the rate, so its frames are quarter-length).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp_tarvexZephron.h"
#include "kwxFakeModuleEngine.h"
#include "power_01.h"

namespace {

constexpr int kBlock = 256;
constexpr float kHostRate = 48000.0f;

template <typename M, typename T>
void runModule(benchmark::State& state, M& module, kwxFakeModuleEngine& engine, int channels)
{
    kwxSafeStorage<T> buffers[2];
    const int frames = kBlock;
    const double rate = double(engine.getInternalSampleRate());
    buffers[0].reset(frames);
    buffers[1].reset(frames);
    // Eleven periods of 110 Hz (a tenth of a second) repeat without a seam;
    // made once, so that the loop times the module and not the sine.
    std::vector<T> wave(std::size_t(rate / 10.0));
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = T(0.5 * std::sin(6.283185307179586 * 110.0 * double(i) / rate));
    std::size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                buffers[c].data[i] = wave[at];
            at = at + 1 == wave.size() ? 0 : at + 1;
        }
        module.processSamples(buffers, frames, channels);
        benchmark::DoNotOptimize(buffers[0].data[0]);
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(0): channel parameter (182 clean, 181 crunch, 180 ultra); range(1): channels.
template <typename T, int Q>
void BM_Zephron(benchmark::State& state)
{
    auto engine = std::make_unique<kwxFakeModuleEngine>(kHostRate, Q == 1);
    engine->maxBlock = kBlock;
    auto module = std::make_unique<amp_tarvexZephron<T, Q>>(engine.get());
    module->prepare();
    module->paramToCore(int(state.range(0)), true);
    runModule<amp_tarvexZephron<T, Q>, T>(state, *module, *engine, int(state.range(1)));
}

template <typename T, int Q>
void BM_Power01(benchmark::State& state)
{
    auto engine = std::make_unique<kwxFakeModuleEngine>(kHostRate, Q == 1);
    engine->maxBlock = kBlock;
    auto module = std::make_unique<power_01<T, Q>>(engine.get());
    module->prepare();
    runModule<power_01<T, Q>, T>(state, *module, *engine, int(state.range(0)));
}

void zephronArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"channel", "channels"});
    for (int channel : {182, 181, 180})
        for (int channels : {1, 2})
            b->Args({channel, channels});
}

} // namespace

BENCHMARK(BM_Zephron<float, 0>)->Apply(zephronArgs);
BENCHMARK(BM_Zephron<double, 1>)->Apply(zephronArgs);
BENCHMARK(BM_Power01<float, 0>)->ArgName("channels")->Arg(1)->Arg(2);
BENCHMARK(BM_Power01<double, 1>)->ArgName("channels")->Arg(1)->Arg(2);
