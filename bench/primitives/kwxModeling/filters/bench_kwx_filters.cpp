// Cost per sample of each filter primitive in both engines, and the silence
// benchmark: an impulse followed by 10 s of zeros must cost no more per
// sample than running signal (no denormal slow-down).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "kwxcDiffint.h"
#include "kwxcHalfBandFilter.h"
#include "kwxcPresence.h"
#include "kwxcRCFilterPair.h"
#include "kwxcSignalIO.h"
#include "kwxcSignalSplit.h"
#include "kwxcTonestack.h"

namespace {

// Each benchmark sets up one filter and passes a lambda that processes a single sample to
// runNoise, which feeds it blocks of the same repeatable noise while PerSample counts samples and
// reports nanoseconds per sample. BM_Silence instead chains four filters and compares a decaying
// tail with running noise. The registrations at the end instantiate every benchmark as float with
// 0 and as double with 1.
constexpr int kBlock = 4096;

template <typename T>
const std::vector<T>& noise()
{
    // Built once per sample type from a fixed seed, so repeated runs process identical input.
    static const std::vector<T> v = [] {
        std::vector<T> n(kBlock);
        unsigned s = 12345;
        for (auto& x : n) {
            s = s * 1664525u + 1013904223u;
            // The top 24 bits of the 32-bit state give a fraction in [0, 1), which is then
            // stretched to [-1, 1). A shifted value of 8388608, half of 2^24, becomes 0.5 and then
            // 0. 24 bits also fit a float exactly.
            x = T((double(s >> 8) / double(1 << 24)) * 2 - 1);
        }
        return n;
    }();
    return v;
}

// Reports the wall time per processed sample, in nanoseconds.
class PerSample
{
public:
    explicit PerSample(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    // Reporting happens on destruction, so the object must be created just before the benchmark
    // loop and leave scope right after it. If no sample was counted, the result is 0 instead of a
    // division by zero.
    ~PerSample()
    {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
        state_.SetItemsProcessed(samples);
        state_.counters["ns_per_sample"] = samples > 0 ? ns / double(samples) : 0.0;
    }
    std::int64_t samples = 0;

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

// Runs step over noise blocks; step(x) -> T.
template <typename T, typename Step>
void runNoise(benchmark::State& state, Step&& step)
{
    // Fetched before the timer is created, so generating the noise on first use is not charged to
    // the filter.
    const auto& in = noise<T>();
    PerSample count(state);
    for (auto _ : state) {
        T acc = 0;
        for (int i = 0; i < kBlock; ++i)
            acc += step(in[size_t(i)]);
        // The sum of all outputs is kept alive here; without it the compiler could drop the filter
        // calls.
        benchmark::DoNotOptimize(acc);
        count.samples += kBlock;
    }
}

template <typename T, int Q>
void BM_Genfilter2nd(benchmark::State& state)
{
    kwxcGenfilter<T, Q> f(1, T(44100));
    f.setupEQ(T(44100), T(800), T(6), T(0.7));
    runNoise<T>(state, [&](T x) { return f.inline_process_2nd_denorm(x, 0); });
}

template <typename T, int Q>
void BM_Genfilter1st(benchmark::State& state)
{
    kwxcGenfilter<T, Q> f(1, T(44100));
    f.setupLS(T(44100), T(300), T(-6), T(0.7));
    runNoise<T>(state, [&](T x) { return f.inline_process_1st_denorm(x, 0); });
}

template <typename T, int Q>
void BM_RCFilterPair(benchmark::State& state)
{
    kwxcRCFilterPair<T, Q> p;
    GENFILTER_RC_PAIR_SET r;
    // Corner frequencies are first turned into component values, because the filter is set from
    // those.
    kwxcRCFilterPair<T, Q>::getRCfromFreq(T(100), T(2000), T(0.5), &r);
    p.set(T(44100), &r);
    runNoise<T>(state, [&](T x) { return p.inline_process(x, 0); });
}

template <typename T, int Q>
void BM_Tonestack(benchmark::State& state)
{
    kwxcTonestack<T, Q> ts;
    TONESTACK_SET r;
    r.type = int(state.range(0));
    r.bass = r.middle = r.treble = 5.0f;
    ts.setup(T(44100), &r);
    runNoise<T>(state, [&](T x) { return ts.inline_process(x, 0); });
}

template <typename T, int Q>
void BM_Presence(benchmark::State& state)
{
    kwxcPresence<T, Q> p;
    p.presence = T(6);
    p.resonance = T(4);
    // The two fields are plain assignments; applyParams follows to put them into effect before the
    // first sample.
    p.applyParams();
    runNoise<T>(state, [&](T x) { return p.processPresenceResonance(x, 0); });
}

template <typename T, int Q>
void BM_Diffint(benchmark::State& state)
{
    kwxcDiffint<T, Q> d;
    d.reset(T(44100), T(60), T(15000));
    runNoise<T>(state, [&](T x) { return d.integrate(d.differentiate(x, 0), 0); });
}

template <typename T, int Q>
void BM_SignalSplit(benchmark::State& state)
{
    kwxcSignalSplit<T, Q> s;
    s.setup(T(44100), T(1e6), T(270e-12), T(0.4), T(-1), false, 0);
    runNoise<T>(state, [&](T x) { return s.inline_process_treblegain(x, 0); });
}

template <typename T, int Q>
void BM_SignalIO(benchmark::State& state)
{
    kwxcSignalIO<T, Q> io;
    SIGNALIO_SET r;
    // The record starts uninitialised, so the template has to fill it before the bands are
    // switched on, and refresh comes last to take in both.
    io.loadTemplate(&r);
    for (int k = 0; k < 3; ++k)
        r.inputEnabled[k] = r.outputEnabled[k] = true;
    io.refresh(&r);
    runNoise<T>(state, [&](T x) { return io.process_output(io.process_input(x, 0), 0); });
}

template <typename T, int Q>
void BM_HalfBand(benchmark::State& state)
{
    kwxcHalfBandFilter<T, Q> h;
    h.reset(4, false);
    runNoise<T>(state, [&](T x) { return h.process(x, 0); });
}

// Impulse, then 10 s of zeros at 44.1 kHz (arg 1), against 10 s of noise (arg 0).
template <typename T, int Q>
void BM_Silence(benchmark::State& state)
{
    const bool silent = state.range(0) == 1;
    kwxcTonestack<T, Q> ts;
    TONESTACK_SET r;
    r.type = 11;
    r.bass = r.middle = r.treble = 5.0f;
    ts.setup(T(44100), &r);
    kwxcPresence<T, Q> pr;
    pr.presence = T(6);
    pr.applyParams();
    kwxcHalfBandFilter<T, Q> hb;
    hb.reset(4, false);
    kwxcGenfilter<T, Q> eq(1, T(44100));
    eq.setupEQ(T(44100), T(800), T(6), T(0.7));
    const auto& in = noise<T>();
    // 10 s at 44100 samples per second.
    const int total = 441000;
    PerSample count(state);
    for (auto _ : state) {
        // Every pass starts from rest, so the silent case always shows the response to a single
        // impulse and not the remains of an earlier pass.
        ts.clearState();
        pr.clearState();
        hb.clearState();
        eq.clearState();
        T acc = 0;
        for (int i = 0; i < total; ++i) {
            // The silent case is 1 at sample 0 and 0 for the other 440999; the noise case repeats
            // its 4096-sample block.
            const T x = silent ? (i == 0 ? T(1) : T(0)) : in[size_t(i % kBlock)];
            // Read from the inside out: tonestack, presence, equaliser, half-band. The tail of
            // each filter feeds the next, so later filters also receive very small values.
            acc += hb.process(eq.inline_process_2nd_denorm(pr.processPresenceResonance(ts.inline_process(x, 0), 0), 0), 0);
        }
        benchmark::DoNotOptimize(acc);
        count.samples += total;
    }
}

} // namespace

// Expands to two statements, the second without its semicolon, which the call site supplies. An
// option such as ->Arg appended to a use would reach only the double version, so benchmarks with
// arguments are registered by hand.
#define KWX_BOTH(fn)                                                                                                   \
    BENCHMARK_TEMPLATE(fn, float, 0);                                                                                  \
    BENCHMARK_TEMPLATE(fn, double, 1)

KWX_BOTH(BM_Genfilter2nd);
KWX_BOTH(BM_Genfilter1st);
KWX_BOTH(BM_RCFilterPair);
BENCHMARK_TEMPLATE(BM_Tonestack, float, 0)->Arg(11)->Arg(16);
BENCHMARK_TEMPLATE(BM_Tonestack, double, 1)->Arg(11)->Arg(16);
KWX_BOTH(BM_Presence);
KWX_BOTH(BM_Diffint);
KWX_BOTH(BM_SignalSplit);
KWX_BOTH(BM_SignalIO);
KWX_BOTH(BM_HalfBand);
BENCHMARK_TEMPLATE(BM_Silence, float, 0)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Silence, double, 1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
