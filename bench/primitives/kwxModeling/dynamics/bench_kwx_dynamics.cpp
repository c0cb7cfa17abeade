// Cost per sample of each dynamics, modulation and reverb primitive, in both
// engines. The "per_sample" counter is the time for one sample of one channel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kwxcDelayline.h"
#include "kwxcZine.h"
#if defined(KWX_BENCH_FILTERS)
#include "kwxcDiodeGate.h"
#include "kwxcTransientDetector.h"
#endif
#if defined(KWX_BENCH_NONLINEAR)
#include "kwxcPhaser.h"
#include "kwxcSimpleCompressor.h"
#endif
#if defined(KWX_BENCH_MODULATION)
#include "kwxcChorus.h"
#include "kwxcReverbchannel.h"
#include "kwxcVibrato.h"
#endif

namespace {

// Times each primitive on blocks of 512 samples, in float with Q = 0 and in double with Q = 1. A
// benchmark configures its object first, then feeds it the same precomputed block sample by
// sample, and finally calls perSample to turn the total into time per sample. Objects keep their
// state from one iteration to the next, so the loop measures continuous running and not a fresh
// start. Apart from the delay line and the table read, each group is compiled only when its macro
// is defined, the same one that guards its headers.
constexpr int kBlock = 512;

// Two sines with periods of about 203 and 37 samples, whose sum stays within 0.7. The block does
// not hold whole periods, so the signal jumps where one iteration follows another.
template <typename T>
std::vector<T> testSignal()
{
    std::vector<T> x(kBlock);
    for (int i = 0; i < kBlock; ++i)
        x[i] = static_cast<T>(0.5 * std::sin(0.031 * i) + 0.2 * std::sin(0.17 * i));
    return x;
}

// Call it after the timed loop, when the iteration count is final. For example, 1000 iterations
// with 2 channels are 1,024,000 samples; if they take 10.24 ms, the counter shows 10 ns. channels
// must equal the number of channels the loop runs.
void perSample(benchmark::State& state, int channels = 1)
{
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * channels,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename T, int Q>
void BM_Delayline(benchmark::State& state)
{
    kwxcDelayline<T, Q> line(4410);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(line.inline_process(x[i]));
    }
    perSample(state);
}
BENCHMARK(BM_Delayline<float, 0>);
BENCHMARK(BM_Delayline<double, 1>);

template <typename T, int Q>
void BM_ZineRead(benchmark::State& state)
{
    kwxcZine<256, T, Q> z;
    // Declared outside the loop, so whatever read leaves in it carries over to the next block.
    T phase = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(z.read(phase, T(0.0069659)));
    }
    perSample(state);
}
BENCHMARK(BM_ZineRead<float, 0>);
BENCHMARK(BM_ZineRead<double, 1>);

#if defined(KWX_BENCH_FILTERS)
template <typename T, int Q>
void BM_DiodeGate(benchmark::State& state)
{
    auto gate = std::make_unique<kwxcDiodeGate<T, Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    // The double engine is set up at 176400 Hz, four times the float engine's 44100 Hz. The
    // counter is still per processed sample, so equal figures mean four times the load per second
    // of sound.
    gate->setup(Q ? 176400.0f : 44100.0f, &set);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(gate->process(x[i], x[i], 0));
    }
    perSample(state);
}
BENCHMARK(BM_DiodeGate<float, 0>);
BENCHMARK(BM_DiodeGate<double, 1>);

template <typename T, int Q>
void BM_TransientDetector(benchmark::State& state)
{
    auto detector = std::make_unique<kwxcTransientDetector<T, Q>>();
    detector->setup(T(Q ? 176400 : 44100));
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(detector->process(x[i], 0));
    }
    perSample(state);
}
BENCHMARK(BM_TransientDetector<float, 0>);
BENCHMARK(BM_TransientDetector<double, 1>);
#endif

#if defined(KWX_BENCH_NONLINEAR)
template <typename T, int Q>
void BM_SimpleCompressor(benchmark::State& state)
{
    auto comp = std::make_unique<kwxcSimpleCompressor<T, Q>>();
    SIMPLECOMPRESSOR_SET set;
    set.thresholdDb = -48.0f;
    set.curveFactor = 500.0f;
    set.speedMs = 100.0f;
    comp->setup(T(Q ? 176400 : 44100), &set, true);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        // The multiplication by the gain is part of the measured cost.
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(x[i] * comp->computeGain(x[i]));
    }
    perSample(state);
}
BENCHMARK(BM_SimpleCompressor<float, 0>);
BENCHMARK(BM_SimpleCompressor<double, 1>);

template <typename T, int Q>
void BM_Phaser(benchmark::State& state)
{
    auto ph = std::make_unique<kwxcPhaser<T, Q>>();
    PHASER_SET set;
    // Defaults come first, so that they cannot overwrite the three fields set below.
    ph->loadDefaults(&set);
    set.lfoShape = static_cast<int>(state.range(0));
    set.feedbackDelayMs = 2.0f;
    set.depth = 5.0f;
    ph->setup(T(Q ? 176400 : 44100), set);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        // Runs once per block inside the timed loop, so its cost is spread over 1024 samples.
        ph->checkChannels(2);
        // One channel runs through its whole block before the other starts; the two are not
        // interleaved by sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                benchmark::DoNotOptimize(ph->inline_process(x[i], c));
    }
    perSample(state, 2);
}
BENCHMARK(BM_Phaser<float, 0>)->Arg(0)->Arg(1);
BENCHMARK(BM_Phaser<double, 1>)->Arg(0)->Arg(1);
#endif

#if defined(KWX_BENCH_MODULATION)
template <typename T, int Q>
void BM_Chorus(benchmark::State& state)
{
    auto voice = std::make_unique<kwxcChorus<T, Q>>();
    typename kwxcChorus<T, Q>::Preparation p;
    const float fs = Q ? 176400.0f : 44100.0f;
    p.sampleRate = fs;
    // 50 ms of samples: 2205 at 44100 Hz and 8820 at 176400 Hz. Base delay and depth, 441 + 176.4
    // samples at the lower rate, together stay well below that length.
    p.length = static_cast<int>(fs * 0.05f);
    p.baseDelay = fs * 0.01f;
    p.mix = 0.5f;
    p.feedback = 0.3f;
    // Dividing by the rate keeps the speed the same in both engines: the step is about 0.00464 at
    // 44100 Hz and 0.00116 at 176400 Hz, or 204.8 per second in each.
    p.increment = static_cast<T>(256.0 * 0.8 / fs);
    p.depthSamples = static_cast<T>(fs * 0.004f);
    p.blend = 0.5f;
    voice->prepare(p);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(voice->process(x[i]));
    }
    perSample(state);
}
BENCHMARK(BM_Chorus<float, 0>);
BENCHMARK(BM_Chorus<double, 1>);

template <typename T, int Q>
void BM_Vibrato(benchmark::State& state)
{
    auto vib = std::make_unique<kwxcVibrato<T, Q>>();
    VIBRATO_SET set;
    set.rate = 1.2f;
    set.depth = 5.0f;
    // The benchmark argument switches this: Arg(0) times the vibrato with tube off, Arg(1) with it
    // on.
    set.tube = state.range(0) != 0;
    vib->setup(T(Q ? 176400 : 44100), set);
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                benchmark::DoNotOptimize(vib->inline_process(x[i], c));
    }
    perSample(state, 2);
}
BENCHMARK(BM_Vibrato<float, 0>)->Arg(0)->Arg(1);
BENCHMARK(BM_Vibrato<double, 1>)->Arg(0)->Arg(1);

template <typename T, int Q>
void BM_Reverbchannel(benchmark::State& state)
{
    auto rev = std::make_unique<kwxcReverbchannel<T, Q>>();
    rev->setup(T(Q ? 176400 : 44100), T(2), T(1));
    // Set before timing, because the loop measures the modulated processing call.
    rev->setModulationLin10(T(5));
    const auto x = testSignal<T>();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(rev->inline_process_modulation(x[i]));
    }
    perSample(state);
}
BENCHMARK(BM_Reverbchannel<float, 0>);
BENCHMARK(BM_Reverbchannel<double, 1>);
#endif

} // namespace
