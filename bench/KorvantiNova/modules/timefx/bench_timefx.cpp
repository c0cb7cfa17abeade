// Cost per sample of each time-effect module, mono and stereo, in both
// engines; and the cost of silence long after an impulse against the cost
// right after it (decaying tails must not turn into slow denormal arithmetic).
#include "chorus.h"
#include "delay2.h"
#include "fx_03.h"
#include "reverb_2.h"
#include "wah.h"

#include "II_miscModuleEngine.h"

#include <algorithm>
#include <type_traits>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>
#include <wx/thread.h>

namespace {

// Each module is built on a stub engine and fed blocks of fixed size, through one helper that
// picks the entry point for the sample type. One benchmark repeats a block of noise; the other
// sends a single impulse and then times silence, either at once or after a long untimed stretch.
// The macro at the end registers both for the float and the double form of a module. The input is
// rewritten before every block, because the module gets writable pointers to the buffers.
constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

// Both forms of a module see the same rate, block limit and mode from this engine, so their
// figures compare at equal sample counts. The block limit equals the size that processBlock
// passes.
class BenchEngine : public II_miscModuleEngine
{
public:
    wxCriticalSection* getCriticalSectionGUI() override { return &lock; }
    void doSkipProcessing(bool, bool) override {}
    void dontSkipProcessing() override {}
    float getInternalSampleRate() override { return kRate; }
    bool isRunningQualityMode() override { return false; }
    int getProcessingChannelCount() override { return 2; }
    int getMaximumBlockFrames() override { return kBlock; }
    II_miscNativeAccess* getNativeAccess() override { return nullptr; }
    bool automationToHost(int, float) override { return false; }
    bool automationToHost(int, bool) override { return false; }
    bool automationToHost(int, int) override { return false; }
    wxCriticalSection lock;
};

// ch must point to two vectors of at least kBlock samples even for mono, since both pointers are
// taken. The branch is chosen at compile time; the other is dropped, as a float* array would not
// convert to the double signature.
template <typename T>
void processBlock(II_miscCoreAccess& m, std::vector<T>* ch, int channels)
{
    T* p[2] = {ch[0].data(), ch[1].data()};
    if constexpr (sizeof(T) == 4)
        m.processSamples32bit(p, kBlock, channels);
    else
        m.processSamples64bit(p, kBlock, channels);
}

// The channel count is set before prepare(). The module keeps no ownership of the engine, so
// callers declare the engine first and it outlives the module.
template <typename M, typename T>
std::unique_ptr<M> build(BenchEngine& engine, int channels)
{
    auto m = std::make_unique<M>(&engine);
    m->postCtor();
    m->setCurrentProcessingChannels(channels);
    m->prepare();
    return m;
}

// Steady noise through the module; the figure is ns per sample (per channel).
template <typename M, typename T>
void BM_Module(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    BenchEngine engine;
    auto m = build<M, T>(engine, channels);
    // The fixed seed gives every module the same noise in every run.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<T> ch[2] = {std::vector<T>(kBlock), std::vector<T>(kBlock)};
    std::vector<T> source(kBlock);
    for (auto& x : source)
        x = static_cast<T>(d(rng));
    for (auto _ : state) {
        // The copy is part of the timed work, and both channels are copied even in mono. The sizes
        // match, so it allocates nothing.
        ch[0] = source;
        ch[1] = source;
        processBlock<T>(*m, ch, channels);
        benchmark::DoNotOptimize(ch[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * channels);
    // The inverted rate is time divided by samples: a stereo block taking 5.12 µs covers 512
    // samples and gives 10 ns.
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * channels,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Silence, timed either right after an impulse (range 0) or after 10 s of it.
template <typename M, typename T>
void BM_Tail(benchmark::State& state)
{
    const bool late = state.range(0) != 0;
    BenchEngine engine;
    auto m = build<M, T>(engine, 2);
    std::vector<T> ch[2] = {std::vector<T>(kBlock, T(0)), std::vector<T>(kBlock, T(0))};
    // One full-scale sample on both channels, processed before timing starts; everything after it
    // is silence.
    ch[0][0] = ch[1][0] = T(1);
    processBlock<T>(*m, ch, 2);
    if (late) {
        // 441000 / 256 rounds down to 1722 blocks, just under ten seconds.
        const int blocks = static_cast<int>(10 * kRate) / kBlock;
        for (int b = 0; b < blocks; ++b) {
            std::fill(ch[0].begin(), ch[0].end(), T(0));
            std::fill(ch[1].begin(), ch[1].end(), T(0));
            processBlock<T>(*m, ch, 2);
        }
    }
    for (auto _ : state) {
        std::fill(ch[0].begin(), ch[0].end(), T(0));
        std::fill(ch[1].begin(), ch[1].end(), T(0));
        processBlock<T>(*m, ch, 2);
        benchmark::DoNotOptimize(ch[0].data());
    }
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * 2,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// NAME must be a bare template name, as it is both instantiated and turned into the label. Arg
// means the channel count for BM_Module but early (0) or late (1) for the tail, so each use
// registers eight runs. The last line has no semicolon; the place of use supplies it.
#define TIMEFX_BENCH(NAME)                                                                  \
    BENCHMARK(BM_Module<NAME<float, 0>, float>)->Name(#NAME "<float,0>")->Arg(1)->Arg(2);   \
    BENCHMARK(BM_Module<NAME<double, 1>, double>)->Name(#NAME "<double,1>")->Arg(1)->Arg(2); \
    BENCHMARK(BM_Tail<NAME<float, 0>, float>)->Name(#NAME "<float,0>/tail")->Arg(0)->Arg(1); \
    BENCHMARK(BM_Tail<NAME<double, 1>, double>)->Name(#NAME "<double,1>/tail")->Arg(0)->Arg(1)

TIMEFX_BENCH(chorus);
TIMEFX_BENCH(fx_03);
TIMEFX_BENCH(delay2);
TIMEFX_BENCH(delay);
TIMEFX_BENCH(reverb_2);
TIMEFX_BENCH(wah);

} // namespace
