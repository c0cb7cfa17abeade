// ns per sample of every tube-stage path, the supply, the transformer and the
// diode lookup, in both engines; and the cost of one setup.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kwxcDiode.h"
#include "kwxcPowerSupply.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"

namespace {

constexpr int kBlock = 256;

template <typename T>
std::vector<T> sineBlock(double amplitude)
{
    std::vector<T> v(kBlock);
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
    if (config >= 0)
        s.configuration = config;
    if (config == 3)
        s.cathodeResistor = 0.13f;
    tube.setup(44100.0f, &s);
}

enum Path { kTriode, kTriodeOs, kPushPullOs, kPushPull, kSingleEnded };

template <typename T, int n>
void BM_TubePath(benchmark::State& state)
{
    const Path path = Path(state.range(0));
    // Supply in percent: 95 blends both curves (sag), 100 is what preamp stages pass.
    const T supply = T(double(state.range(1)) / 100.0);
    kwxcTube3<T, n> tube;
    const int type[] = {1, 1, 15, 15, 14};
    const int config[] = {-1, -1, -1, -1, 3};
    setupStage(tube, type[path], config[path]);
    const std::vector<T> in = sineBlock<T>(path <= kTriodeOs ? 0.5 : 20.0);
    for (auto _ : state) {
        T acc = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < kBlock; ++i) {
                const T x = in[i];
                switch (path) {
                case kTriode: acc += tube.process_triode(x, supply, ch); break;
                case kTriodeOs: acc += tube.process_triode_os(x, supply, ch); break;
                case kPushPullOs: acc += tube.process_pentode_os(x, -x, supply, ch); break;
                case kPushPull: acc += tube.process_push_pull_sag(x, -x, supply, ch); break;
                case kSingleEnded: acc += tube.process_pentode_os(x, T(0), supply, ch); break;
                }
            }
        }
        benchmark::DoNotOptimize(acc);
    }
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
    std::memset(&r, 0, sizeof r);
    kwxcPowerSupply<T, n>::loadTemplate(1, r);
    supply.setup(T(44100), &r);
    kwxcTransformer<T, n> xfmr;
    TRANSFORMER_SET t;
    std::memset(&t, 0, sizeof t);
    kwxcTransformer<T, n>::loadTemplate(5, t);
    xfmr.setup(T(44100), &t, false, supply.getEffectivness());
    const std::vector<T> in = sineBlock<T>(100.0);
    T feedback[2] = {};
    for (auto _ : state) {
        T acc = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < kBlock; ++i) {
                acc += supply.getTap(1, ch) + supply.getTap(2, ch) + supply.getTap(3, ch);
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

} // namespace

void pathArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"path", "supply"});
    for (int supply : {95, 100})
        for (int path : {kTriode, kTriodeOs, kPushPullOs, kPushPull, kSingleEnded})
            b->Args({path, supply});
}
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
