// ns per sample of every tube-stage path, the supply, the transformer and the
// diode lookup, in both engines; the cost of one setup; and the latency of one
// step of a dependent chain of filter steps or table look-ups, the unit of the
// amplifiers' per-sample critical paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kwxcAutoLut.h"
#include "kwxcDiode.h"
#include "kwxcGenfilter.h"
#include "kwxcPowerSupply.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"

namespace {

// Two kinds of cost are measured: time per sample, by running sine blocks through a tube path, the
// supply with the transformer, or the diode table, and time per setup, by repeating the setup call
// on one record. BM_DependentSteps adds a third view, chaining each result into the next step to
// expose latency. Records are filled from templates before the loops, and a running sum or a
// result field goes to DoNotOptimize so the work is not removed. Every benchmark is registered for
// float with 0 and double with 1.
constexpr int kBlock = 256;

template <typename T>
std::vector<T> sineBlock(double amplitude)
{
    std::vector<T> v(kBlock);
    // A 1 kHz tone at 44.1 kHz. 256 samples hold about 5.8 periods, so replaying the block puts a
    // jump in the signal at each wrap.
    for (int i = 0; i < kBlock; ++i)
        v[i] = T(amplitude * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    return v;
}

void reportPerSample(benchmark::State& state, double samplesPerIteration)
{
    // The inverted rate of samples: seconds per sample, shown with an SI prefix (n).
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * samplesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename T, int n>
void setupStage(kwxcTube3<T, n>& tube, int type, int config)
{
    TUBE_SET s;
    kwxcTube3<T, n>::loadTemplate(type, s);
    // A negative config keeps the configuration the template chose. Both overrides must come
    // before setup, which reads the record.
    if (config >= 0)
        s.configuration = config;
    if (config == 3)
        s.cathodeResistor = 0.13f;
    tube.setup(44100.0f, &s);
}

// The order matters: the values index the type and config tables in BM_TubePath, and the
// comparison with kTriodeOs there separates the triode paths from the rest. A new path needs an
// entry in both tables and a case in the switch.
enum Path { kTriode, kTriodeOs, kPushPullOs, kPushPull, kSingleEnded };

template <typename T, int n>
void BM_TubePath(benchmark::State& state)
{
    const Path path = Path(state.range(0));
    // Supply in percent: 95 blends both curves (sag), 100 is what preamp stages pass.
    const T supply = T(double(state.range(1)) / 100.0);
    kwxcTube3<T, n> tube;
    // Indexed by path: both triode paths use template 1, both push-pull paths 15, and the
    // single-ended path 14, the only one that also overrides the configuration, with 3.
    const int type[] = {1, 1, 15, 15, 14};
    const int config[] = {-1, -1, -1, -1, 3};
    setupStage(tube, type[path], config[path]);
    // The triode paths get a peak of 0.5, the power-stage paths a peak of 20.
    const std::vector<T> in = sineBlock<T>(path <= kTriodeOs ? 0.5 : 20.0);
    for (auto _ : state) {
        T acc = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < kBlock; ++i) {
                const T x = in[i];
                // The path is constant for the whole run, so this branch always goes the same way;
                // whatever it costs is part of every path's figure.
                switch (path) {
                case kTriode: acc += tube.process_triode(x, supply, ch); break;
                case kTriodeOs: acc += tube.process_triode_os(x, supply, ch); break;
                case kPushPullOs: acc += tube.process_pentode_os(x, -x, supply, ch); break;
                case kPushPull: acc += tube.process_push_pull_sag(x, -x, supply, ch); break;
                // Uses the same function as kPushPullOs, but with the second phase held at zero
                // instead of the mirrored input.
                case kSingleEnded: acc += tube.process_pentode_os(x, T(0), supply, ch); break;
                }
            }
        }
        benchmark::DoNotOptimize(acc);
    }
    // Two channels of 256 samples, so 512 samples per iteration.
    reportPerSample(state, 2.0 * kBlock);
}

template <typename T, int n>
void BM_TubeSetup(benchmark::State& state)
{
    kwxcTube3<T, n> tube;
    TUBE_SET s;
    kwxcTube3<T, n>::loadTemplate(int(state.range(0)), s);
    for (auto _ : state) {
        tube.setup(44100.0f, &s);
        benchmark::DoNotOptimize(tube.stageGain);
    }
}

template <typename T, int n>
void BM_SupplyAndTransformer(benchmark::State& state)
{
    kwxcPowerSupply<T, n> supply;
    RECTIFIER_SET r;
    // Zeroed first, so any field the template does not write has a defined value.
    std::memset(&r, 0, sizeof r);
    kwxcPowerSupply<T, n>::loadTemplate(1, r);
    supply.setup(T(44100), &r);
    kwxcTransformer<T, n> xfmr;
    TRANSFORMER_SET t;
    std::memset(&t, 0, sizeof t);
    kwxcTransformer<T, n>::loadTemplate(5, t);
    // The supply must already be set up here, because its effectiveness is an input to the
    // transformer's setup.
    xfmr.setup(T(44100), &t, false, supply.getEffectivness());
    const std::vector<T> in = sineBlock<T>(100.0);
    T feedback[2] = {};
    for (auto _ : state) {
        T acc = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < kBlock; ++i) {
                acc += supply.getTap(1, ch) + supply.getTap(2, ch) + supply.getTap(3, ch);
                // Read before drain and recharge, so the transformer works with the level from
                // before this sample's load is applied.
                const T level = supply.getTap(0, ch);
                supply.drain(in[i] * T(0.25f), ch);
                supply.recharge(ch);
                acc += xfmr.process(in[i], ch, level, feedback[ch]);
            }
        }
        benchmark::DoNotOptimize(acc);
    }
    reportPerSample(state, 2.0 * kBlock);
}

template <typename T, int n>
void BM_TransformerSetup(benchmark::State& state)
{
    kwxcTransformer<T, n> xfmr;
    TRANSFORMER_SET t;
    std::memset(&t, 0, sizeof t);
    kwxcTransformer<T, n>::loadTemplate(5, t);
    for (auto _ : state) {
        // A constant stands in the place of the supply's effectiveness, so no supply is needed to
        // time this setup.
        xfmr.setup(T(44100), &t, false, 0.1f);
        benchmark::DoNotOptimize(xfmr.k);
    }
}

template <typename T, int n>
void BM_DiodeLookup(benchmark::State& state)
{
    kwxcDiode<T, n> diode;
    DIODE_SET d;
    std::memset(&d, 0, sizeof d);
    kwxcDiode<T, n>::loadTemplate(1, d);
    diode.setup(&d);
    const std::vector<T> in = sineBlock<T>(3.0);
    for (auto _ : state) {
        T acc = 0;
        for (int i = 0; i < kBlock; ++i) {
            const T x = in[i];
            // The table is read with the magnitude and the sign is put back afterwards: an input
            // of -2 looks up 2 and adds the negated result. The cost of this folding is included
            // in the figure.
            const T y = diode.lookup(x < T(0) ? -x : x);
            acc += x < T(0) ? -y : y;
        }
        benchmark::DoNotOptimize(acc);
    }
    reportPerSample(state, kBlock);
}

template <typename T, int n>
void BM_DiodeSetup(benchmark::State& state)
{
    kwxcDiode<T, n> diode;
    DIODE_SET d;
    std::memset(&d, 0, sizeof d);
    kwxcDiode<T, n>::loadTemplate(1, d);
    for (auto _ : state) {
        diode.setup(&d);
        benchmark::DoNotOptimize(diode.k1);
    }
}

// A straight line over the table's range, so that a look-up of a position
// gives a position again (fixed point at 2000).
template <typename T, int n>
struct HalfLine : kwxcLutTransferFunction<T, n>
{
    // Each pass halves the distance to 2000: starting at 10 the chain goes 1005, 1502.5, 1751.25
    // and so on, never leaving the table's range of 0 to 4096.
    T transferFunction(T x) override { return x * T(0.5) + T(1000); }
};

enum Step { kFirstOrder, kSecondOrder, kLookup };

// Each step takes the previous step's result as its input, so the time per
// step is the latency the processor needs for it, not its throughput.
template <typename T, int n>
void BM_DependentSteps(benchmark::State& state)
{
    constexpr int kSteps = 256;
    kwxcGenfilter<T, n> f(1, T(44100));
    f.setupLP(T(44100), T(1000), T(0.7));
    // These assignments replace the first-order coefficients and so must follow setupLP. 0.5 +
    // 0.25 + 0.25 = 1, so the chain neither grows nor dies away.
    f.b0_1st = T(0.5); // coefficients summing to 1 keep the values normal
    f.b1_1st = T(0.25);
    f.pole1 = T(0.25);
    kwxcAutoLut<4096, 2, T, n> lut; // the tube stage's table shape
    HalfLine<T, n> line;
    lut.setupLut(T(0), T(4096), &line, false, 0);
    T v = T(1);
    T u = T(10);
    for (auto _ : state) {
        switch (Step(state.range(0))) {
        case kFirstOrder:
            for (int i = 0; i < kSteps; ++i)
                v = f.inline_process_1st_denorm(v, 0);
            break;
        case kSecondOrder:
            for (int i = 0; i < kSteps; ++i)
                v = f.inline_process_2nd_late(v, 0) + T(1e-3);
            break;
        case kLookup:
            for (int i = 0; i < kSteps; ++i)
                u = lut.lookupPosition(u, 0);
            break;
        }
        benchmark::DoNotOptimize(v);
        // Only one of the two chains runs for a given argument; keeping both values alive covers
        // all three cases.
        benchmark::DoNotOptimize(u);
    }
    // Same inverted rate as in reportPerSample, but counting 256 chained steps per iteration.
    state.counters["per_step"] = benchmark::Counter(double(state.iterations()) * kSteps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Registers all ten pairs of two supply values and five paths, in the argument order BM_TubePath
// reads: range(0) is the path, range(1) the supply in percent.
void pathArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"path", "supply"});
    for (int supply : {95, 100})
        for (int path : {kTriode, kTriodeOs, kPushPullOs, kPushPull, kSingleEnded})
            b->Args({path, supply});
}
// The macro starts with the arrow, so it continues the registration expression written before it.
#define KWX_PATH_ARGS ->Apply(pathArgs)
BENCHMARK(BM_TubePath<float, 0>) KWX_PATH_ARGS;
BENCHMARK(BM_TubePath<double, 1>) KWX_PATH_ARGS;
BENCHMARK(BM_TubeSetup<float, 0>)->ArgName("template")->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TubeSetup<double, 1>)->ArgName("template")->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SupplyAndTransformer<float, 0>);
BENCHMARK(BM_SupplyAndTransformer<double, 1>);
BENCHMARK(BM_TransformerSetup<float, 0>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformerSetup<double, 1>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiodeLookup<float, 0>);
BENCHMARK(BM_DiodeLookup<double, 1>);
BENCHMARK(BM_DiodeSetup<float, 0>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiodeSetup<double, 1>)->Unit(benchmark::kMicrosecond);
// Passes the Step values as integers, which the benchmark casts back in its switch.
BENCHMARK(BM_DependentSteps<float, 0>)->ArgName("step")->Arg(kFirstOrder)->Arg(kSecondOrder)->Arg(kLookup);
BENCHMARK(BM_DependentSteps<double, 1>)->ArgName("step")->Arg(kFirstOrder)->Arg(kSecondOrder)->Arg(kLookup);
