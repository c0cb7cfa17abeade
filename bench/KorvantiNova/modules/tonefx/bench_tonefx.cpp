// Processing cost of the tone and effects modules: ns per sample (frames x
// channels), mono and stereo, for the real-time and the quality engine.
#include "compressor_simple.h"
#include "fx_gr8.h"
#include "kwxFakeModuleEngine.h"
#include "ped_overdrive.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kFrames = 512;

template <typename M>
void configure(M&)
{
}

// Working settings rather than the flat defaults.
template <typename T, int Q>
void configure(fx_gr8<T, Q>& m)
{
    for (int b = 0; b < 8; ++b)
        m.paramToCore(fx_gr8<T, Q>::kGainIds[b], b % 2 == 0 ? 6.0f : -6.0f);
}

template <typename T, int Q>
void configure(ped_overdrive<T, Q>& m)
{
    m.paramToCore(234, 6.0f);
    m.paramToCore(240, 7.0f);
    m.paramToCore(241, 80.0f);
}

template <template <typename, int> class M, typename T, int Q>
void bmModule(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    kwxFakeModuleEngine engine(44100.0f, Q == 1);
    engine.maxBlock = kFrames;
    M<T, Q> m(&engine);
    m.postCtor();
    m.setCurrentProcessingChannels(channels);
    m.prepare();
    configure(m);
    kwxSafeStorage<T> buffers[2];
    for (auto& b : buffers) {
        b.reset(kFrames);
        for (int n = 0; n < kFrames; ++n)
            b.data[n] = T(0.4 * std::sin(0.05 * n));
    }
    for (auto _ : state) {
        // Keep the level steady so the loop measures the same work each time.
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < kFrames; ++n)
                buffers[c].data[n] = T(0.4 * ((n & 63) - 32) / 32.0);
        m.processSamples(buffers, kFrames, channels);
        benchmark::DoNotOptimize(buffers[0].data[kFrames - 1]);
    }
    // Samples in units of 1e9, inverted as a rate: nanoseconds per sample.
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * channels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_TEMPLATE(bmModule, compressor_simple, float, 0)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(bmModule, compressor_simple, double, 1)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(bmModule, fx_gr8, float, 0)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(bmModule, fx_gr8, double, 1)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(bmModule, ped_overdrive, float, 0)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(bmModule, ped_overdrive, double, 1)->Arg(1)->Arg(2);
