// Cost per frame of the cabinet, tuner and level modules, mono and stereo,
// in both engines, through processSamples on blocks of 256 frames. The
// cabinet uses a synthesised library impulse; the tuner's worst block is the
// one in which its 16384-point spectrum runs.
#include "convolver.h"
#include "kvnIrSynth.h"
#include "kwxDirectories.h"
#include "kwxWaveFile.h"
#include "utl_levels.h"
#include "utl_tuner.h"

#include "II_miscModuleEngine.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>
#include <wx/filename.h>
#include <wx/thread.h>

namespace {

// Frames per timed call. The storage, the sine table and the counters all rely on it; the tuner's
// own kBlock is a separate, larger constant.
constexpr int kBlock = 256;

// The least engine a module needs to run alone: skip requests do nothing, automation is refused
// and there is no native access, so a run measures the module only.
class BenchEngine : public II_miscModuleEngine
{
public:
    explicit BenchEngine(float rate, bool quality) : rate(rate), quality(quality) {}
    wxCriticalSection* getCriticalSectionGUI() override { return &lock; }
    void doSkipProcessing(bool, bool) override {}
    void dontSkipProcessing() override {}
    // Quality mode runs inside at four times the given rate: 48000 becomes 192000, so one block of
    // 256 frames covers a quarter of the time.
    float getInternalSampleRate() override { return quality ? rate * 4.0f : rate; }
    bool isRunningQualityMode() override { return quality; }
    int getProcessingChannelCount() override { return 2; }
    int getMaximumBlockFrames() override { return 4096; }
    II_miscNativeAccess* getNativeAccess() override { return nullptr; }
    bool automationToHost(int, float) override { return false; }
    bool automationToHost(int, bool) override { return false; }
    bool automationToHost(int, int) override { return false; }
    wxCriticalSection lock;
    float rate;
    bool quality;
};

// A library with the default cabinet, made once.
void makeLibrary()
{
    // The benchmark library calls a function repeatedly while it settles the iteration count; the
    // flag keeps those calls from synthesising and writing the impulse again.
    static bool made = false;
    if (made)
        return;
    made = true;
    const wxString dir = wxFileName::GetTempDir() + "/kvn_bench_cabinet";
    // Points the whole process at the temporary library, which is why this runs before the
    // convolver is constructed.
    g_sharedDirectory = dir;
    wxFileName::Mkdir(dir + "/impulses", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::vector<KvnLibraryEntry> lib = kvnLibraryEntries();
    const std::vector<float> ir = kvnSynthCabinet(lib[0].cab, lib[0].mic, 44100, 1);
    kwxWriteFloatWaveFile(dir + "/impulses/Default 4x12.ewav", ir.data(), static_cast<int>(ir.size()), 1, 44100, 1);
}

// Blocks of a slow sine, computed once: a block copies one of them.
template <typename T>
void sine(kwxSafeStorage<T>* ch, int offset)
{
    // The table holds 64 blocks, 16384 samples, so the timed loop pays for a copy and not for
    // computing sines.
    constexpr int kCycle = 64;
    static const std::vector<T> wave = [] {
        std::vector<T> w(static_cast<std::size_t>(kBlock) * kCycle);
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = static_cast<T>(0.3 * std::sin(0.01 * double(i)));
        return w;
    }();
    // Offsets wrap by whole blocks: 16640 / 256 is 65, which gives block 1 again.
    const int block = (offset / kBlock) % kCycle;
    for (int c = 0; c < 2; ++c)
        std::memcpy(ch[c].data, wave.data() + block * kBlock, sizeof(T) * kBlock);
}

void report(benchmark::State& state)
{
    // The inverted rate is elapsed time divided by iterations times 256, that is seconds per
    // frame: 25.6 microseconds per block shows as 100 ns.
    state.counters["frame_time"] = benchmark::Counter(double(kBlock),
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times a module that the caller has already prepared and will unprepare afterwards. The first
// benchmark argument is the channel count. Both buffers are refilled on each pass, even in mono,
// and that copy is part of the measured time.
template <typename T, int Q, template <typename, int> class M>
void runModule(benchmark::State& state, M<T, Q>& m)
{
    const int channels = static_cast<int>(state.range(0));
    m.setCurrentProcessingChannels(channels);
    kwxSafeStorage<T> ch[2];
    ch[0].reset(kBlock);
    ch[1].reset(kBlock);
    int offset = 0;
    for (auto _ : state) {
        sine(ch, offset);
        offset += kBlock;
        m.processSamples(ch, kBlock, channels);
        benchmark::DoNotOptimize(ch[0].data[0]);
    }
    report(state);
}

template <typename T, int Q>
void BM_Cabinet(benchmark::State& state)
{
    makeLibrary();
    BenchEngine engine(48000.0f, Q == 1);
    convolver<T, Q> m(&engine);
    // Set before prepare, so that the filter is built with this choice; the label then reports the
    // length that resulted, or 0 taps without a filter.
    m.preset.halfRate = state.range(1) != 0;
    m.prepare();
    state.SetLabel(std::to_string(m.getFir() != nullptr ? m.getFir()->getLength() : 0) + " taps");
    runModule(state, m);
    m.unprepare();
}

template <typename T, int Q>
void BM_Levels(benchmark::State& state)
{
    BenchEngine engine(48000.0f, Q == 1);
    utl_levels<T, Q> m(&engine);
    m.prepare();
    runModule(state, m);
    m.unprepare();
}

// Makes the tuner's panel pointer non-null without building a GUI. It addresses a single char, so
// it can serve only as a sign that a panel exists; nothing may be read or called through it.
template <typename T, int Q>
class ShownTuner : public utl_tuner<T, Q>
{
public:
    using utl_tuner<T, Q>::utl_tuner;
    void show() { this->panel = reinterpret_cast<kwxModulePanel*>(&stand_in); }
    char stand_in = 0;
};

template <typename T, int Q>
void BM_Tuner(benchmark::State& state)
{
    BenchEngine engine(48000.0f, Q == 1);
    ShownTuner<T, Q> m(&engine);
    m.show();
    m.prepare();
    runModule(state, m);
    m.unprepare();
}

// Only the block that completes the analysis buffer: the spectrum runs in it.
template <typename T, int Q>
void BM_TunerWorstBlock(benchmark::State& state)
{
    BenchEngine engine(48000.0f, Q == 1);
    ShownTuner<T, Q> m(&engine);
    m.show();
    m.prepare();
    kwxSafeStorage<T> ch[2];
    ch[0].reset(kBlock);
    ch[1].reset(kBlock);
    int offset = 0;
    for (auto _ : state) {
        // Filling is left out of the timing. With a buffer of 16384 frames, 16384 / 256 - 1 = 63
        // blocks go in here and the 64th is timed. Each iteration feeds exactly one buffer, so the
        // next one starts at the same fill level.
        state.PauseTiming();
        for (int i = 0; i < utl_tuner<T, Q>::kBlock / kBlock - 1; ++i) {
            sine(ch, offset);
            offset += kBlock;
            m.processSamples(ch, kBlock, 1);
        }
        sine(ch, offset);
        offset += kBlock;
        state.ResumeTiming();
        m.processSamples(ch, kBlock, 1);
    }
    // Counts one per iteration, so the inverted rate is seconds per timed block, not per frame.
    state.counters["block_time"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    m.unprepare();
}

void Channels(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(2);
}
void ChannelsAndHalfRate(benchmark::internal::Benchmark* b)
{
    // The channel count goes first because runModule reads range(0); BM_Cabinet reads the
    // half-rate switch from range(1). This yields four runs for each precision.
    for (int half : {0, 1})
        for (int channels : {1, 2})
            b->Args({channels, half});
}

// Plain functions give the macros below names without template commas. The pairs are fixed: float
// goes with 0 and the plain rate, double with 1 and quality mode.
void BM_CabinetFloat(benchmark::State& s) { BM_Cabinet<float, 0>(s); }
void BM_CabinetDouble(benchmark::State& s) { BM_Cabinet<double, 1>(s); }
void BM_LevelsFloat(benchmark::State& s) { BM_Levels<float, 0>(s); }
void BM_LevelsDouble(benchmark::State& s) { BM_Levels<double, 1>(s); }
void BM_TunerFloat(benchmark::State& s) { BM_Tuner<float, 0>(s); }
void BM_TunerDouble(benchmark::State& s) { BM_Tuner<double, 1>(s); }
void BM_TunerWorstBlockFloat(benchmark::State& s) { BM_TunerWorstBlock<float, 0>(s); }
void BM_TunerWorstBlockDouble(benchmark::State& s) { BM_TunerWorstBlock<double, 1>(s); }

} // namespace

BENCHMARK(BM_CabinetFloat)->Apply(ChannelsAndHalfRate);
BENCHMARK(BM_CabinetDouble)->Apply(ChannelsAndHalfRate);
BENCHMARK(BM_LevelsFloat)->Apply(Channels);
BENCHMARK(BM_LevelsDouble)->Apply(Channels);
BENCHMARK(BM_TunerFloat)->Apply(Channels);
BENCHMARK(BM_TunerDouble)->Apply(Channels);
// Registered without arguments, since the worst-block run is always mono and never reads a range.
BENCHMARK(BM_TunerWorstBlockFloat);
BENCHMARK(BM_TunerWorstBlockDouble);
