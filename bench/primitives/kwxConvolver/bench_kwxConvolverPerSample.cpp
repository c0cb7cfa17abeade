// The per-sample path as the Glowcrest's spring reverb runs it (N = 512, half
// rate, one sample in and one wet sample out at a time), with a two-second
// impulse: 188 partitions in float at 48 kHz, 751 in double at 192 kHz (the
// quality engine). Reports ns per 48 kHz host frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kwxcFFTConvolver.h"

namespace {

template <typename T, int Q>
void perSample(benchmark::State& state)
{
    const float rate = Q == 1 ? 192000.0f : 48000.0f;
    const float convRate = rate * 0.5f;
    kwxcFFTConvolver<T, Q, 9, 512> conv;
    FFT_CONVOLVER_SET settings;
    settings.halfRate = true;
    conv.setup(rate, &settings, ""); // no file: sizes the buffers
    const int frames0 = static_cast<int>(2.0f * convRate);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<T> h(static_cast<std::size_t>(frames0));
    for (int i = 0; i < frames0; ++i)
        h[i] = static_cast<T>(d(rng) * std::exp(-9.0 * i / frames0));
    h[0] = T(0.9);
    int frames = frames0;
    conv.prepare(h.data(), frames, 1, convRate, convRate);
    conv.setWetLin10(5.0f);
    conv.enabled = true;
    std::vector<T> x(1 << 16);
    for (auto& v : x)
        v = static_cast<T>(0.3 * d(rng));
    std::size_t at = 0;
    T sum = 0;
    constexpr int kBlock = 1024;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            sum += conv.processWet(x[(at + i) & (x.size() - 1)], 0, 2);
        at += kBlock;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["partitions"] = conv.partitionCount;
    const double hostFrames = kBlock * 48000.0 / rate;
    state.counters["ns_per_host_frame"] = benchmark::Counter(
        hostFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_TEMPLATE(perSample, float, 0);
BENCHMARK_TEMPLATE(perSample, double, 1);
