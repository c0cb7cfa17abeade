// Costs of the module frame: outside-buffer processing, the fades, the 2:1
// decimator, a locked parameter write and the wrapper's forwarding.
#include "II_miscNativeAccess.h"
#include "kwxFormatWrapperLive.h"
#include "utl_splitter_a.h"
#include "utl_splitter_merge.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>
#include <wx/thread.h>

namespace {

// A stand-alone engine that gives modules fixed answers (44.1 kHz, two channels, no host
// automation), so the timings hold module work and hardly any engine work. Each benchmark declares
// it before the module built on its address, so it is destroyed after that module.
class BenchEngine : public II_miscModuleEngine
{
public:
    wxCriticalSection* getCriticalSectionGUI() override { return &lock; }
    void doSkipProcessing(bool, bool) override {}
    void dontSkipProcessing() override {}
    float getInternalSampleRate() override { return 44100.0f; }
    bool isRunningQualityMode() override { return false; }
    int getProcessingChannelCount() override { return 2; }
    // The largest block registered at the end is also 4096 frames; a bigger Arg there needs this
    // limit raised with it.
    int getMaximumBlockFrames() override { return 4096; }
    II_miscNativeAccess* getNativeAccess() override { return nullptr; }
    bool automationToHost(int, float) override { return false; }
    bool automationToHost(int, bool) override { return false; }
    bool automationToHost(int, int) override { return false; }
    wxCriticalSection lock;
};

// A pass-through module whose fades can be re-armed without a prepare.
template <typename T, int Q>
class FadingSplitter : public utl_splitter_a<T, Q>
{
public:
    using utl_splitter_a<T, Q>::utl_splitter_a;
    // Puts the input fade back to its start, active with gain 0, by writing the base class members
    // directly. The this-> is required because the base depends on the template parameters.
    void rearm()
    {
        this->inputFadeActive = true;
        this->inputFadeGain = T(0);
    }
};

template <typename T, int Q>
void BM_ProcessSamples32bit(benchmark::State& state)
{
    // The call gets one set of buffers, so whatever it writes there is the input of the next
    // iteration.
    BenchEngine engine;
    utl_splitter_a<T, Q> m(&engine);
    m.prepare();
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> l(frames, 0.25f), r(frames, -0.25f);
    float* ch[2] = {l.data(), r.data()};
    for (auto _ : state) {
        m.processSamples32bit(ch, frames, 2);
        benchmark::ClobberMemory();
    }
    // Items are frames, not samples: a 256-frame stereo block counts as 256.
    state.SetItemsProcessed(state.iterations() * frames);
}

template <typename T, int Q>
void BM_FadeIn(benchmark::State& state)
{
    BenchEngine engine;
    FadingSplitter<T, Q> m(&engine);
    m.prepare();
    constexpr int kFrames = 256;
    kwxSafeStorage<T> ch[2];
    ch[0].reset(kFrames);
    ch[1].reset(kFrames);
    for (auto _ : state) {
        // Without this, a pass would start from the fade state the previous call left, and the
        // average would mix fading with whatever follows the fade.
        m.rearm();
        m.fadeInStreamIfNeeded(ch, kFrames, 2, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

template <typename T, int Q>
void BM_SampleDown2(benchmark::State& state)
{
    BenchEngine engine;
    utl_splitter_a<T, Q> m(&engine);
    m.prepare();
    constexpr int kFrames = 256;
    std::vector<T> src(kFrames), work(kFrames);
    for (int i = 0; i < kFrames; ++i)
        src[i] = T(std::sin(0.01 * i));
    for (auto _ : state) {
        // The decimator gets a writable pointer, so the sine is copied in afresh to give each pass
        // the same input. Both vectors hold 256 elements, so the assignment does not allocate, but
        // the copy is part of the measured time.
        work = src;
        benchmark::DoNotOptimize(m.sampleDown2(work.data(), kFrames, 0));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

template <typename T, int Q>
void BM_MergePaths(benchmark::State& state)
{
    BenchEngine engine;
    utl_splitter_merge<T, Q> m(&engine);
    // Set once ahead of the loop, so the parameter write is not in the timing.
    m.paramToCore(230, 30.0f);
    constexpr int kFrames = 256;
    kwxSafeStorage<T> a[2], b[2], out[2];
    for (int c = 0; c < 2; ++c) {
        a[c].reset(kFrames);
        b[c].reset(kFrames);
        out[c].reset(kFrames);
    }
    for (auto _ : state) {
        m.processSamplesFX(a, b, out, kFrames, 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Only one thread runs here, so the lock is never contended and the figure is the lowest cost of a
// write. The value is the same in every pass.
void BM_ParamToCoreLocked(benchmark::State& state)
{
    BenchEngine engine;
    utl_splitter_a<float, 0> m(&engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.paramToCore(141, 0.5f));
}

// Derives from the wrapper class so that it fits an engine slot. Its block call does no audio work
// and never touches the buffers, which is why the forwarding benchmark can pass null pointers.
class NullEngine : public kwxFormatWrapperLive
{
public:
    void processReplacing32bit(float**, float**, int frames) override { benchmark::DoNotOptimize(frames); }
};

void BM_WrapperForwardBlock(benchmark::State& state)
{
    NullEngine engine;
    kwxFormatWrapperLive wrapper;
    wrapper.m_pEngineFloat[0] = &engine;
    // The slot is filled before it is selected, so the selection finds an engine there.
    wrapper.selectEngine(0, 0);
    for (auto _ : state)
        wrapper.processReplacing32bit(nullptr, nullptr, 256);
}

// Only slot 0 is filled and no engine is selected. NullEngine does not override setChannels, so a
// call that reaches it runs the wrapper's own code again on the engine's slots.
void BM_WrapperSetChannelsAllSlots(benchmark::State& state)
{
    NullEngine engine;
    kwxFormatWrapperLive wrapper;
    wrapper.m_pEngineFloat[0] = &engine;
    for (auto _ : state)
        wrapper.setChannels(2);
}

} // namespace

BENCHMARK(BM_ProcessSamples32bit<float, 0>)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_ProcessSamples32bit<double, 1>)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_FadeIn<float, 0>);
BENCHMARK(BM_FadeIn<double, 1>);
BENCHMARK(BM_SampleDown2<float, 0>);
BENCHMARK(BM_SampleDown2<double, 1>);
BENCHMARK(BM_MergePaths<float, 0>);
BENCHMARK(BM_MergePaths<double, 1>);
BENCHMARK(BM_ParamToCoreLocked);
BENCHMARK(BM_WrapperForwardBlock);
BENCHMARK(BM_WrapperSetChannelsAllSlots);
