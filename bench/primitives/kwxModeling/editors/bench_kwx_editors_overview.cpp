// How long the filter-band editor holds the engine's lock per change (the
// copy of a finished design into the running instances; goal: a tenth of a
// 64-frame block at 48 kHz, 0.13 ms), a signal-I/O drag step with the bank's
// refresh (goal 1 ms), the overview's layout and hit test, and the tube
// editor's Bode run through its private stage (goal 1 s with the plot).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "TweakModuleGenfilterCore.h"
#include "TweakModuleSignalIOCore.h"
#include "kwxFakeCoreAccess.h"
#include "kwxTubeTransferPlot.h"
#include "kwxTweakOverview.h"
#include "kwxcSignalIO.h"

namespace {

using Clock = std::chrono::steady_clock;

// Adds up the time between entering and leaving the GUI section.
class TimedEngine : public kwxFakeCoreAccess
{
public:
    void enterGUISection() override { since = Clock::now(); }
    void leaveGUISection() override { held += Clock::now() - since; }
    Clock::time_point since;
    Clock::duration held{};
};

void BM_FilterEditorLockHold(benchmark::State& state)
{
    const int instances = static_cast<int>(state.range(0));
    std::vector<kwxcGenfilter<float, 0>> filters(static_cast<std::size_t>(instances));
    GENFILTER_SET record;
    record.type = 1;
    record.frequency = 1000.0f;
    record.q = 0.7f;
    for (auto& f : filters) {
        f.setSamplerate(48000.0f);
        f.set(&record);
    }
    TimedEngine engine;
    engine.logCalls = false;
    TweakModuleGenfilterCore editor;
    editor.setEngine(&engine);
    editor.setStruct(&record, filters.data(), instances, 0);
    float f = 1000.0f;
    for (auto _ : state) {
        f = f > 5000.0f ? 1000.0f : f * 1.01f;
        engine.held = {};
        editor.onSlider(TweakModuleGenfilterCore::kFrequency, f);
        state.SetIterationTime(std::chrono::duration<double>(engine.held).count());
    }
}
BENCHMARK(BM_FilterEditorLockHold)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SignalIODragStep(benchmark::State& state)
{
    SIGNALIO_SET set;
    kwxcSignalIO<float, 0>::loadTemplate(&set);
    for (int k = 0; k < 3; ++k) {
        set.inputEnabled[k] = true;
        set.outputEnabled[k] = true;
    }
    kwxcSignalIO<float, 0> bank;
    kwxFakeCoreAccess engine;
    engine.logCalls = false;
    TweakModuleSignalIOCore editor;
    editor.setEngine(&engine);
    editor.setStruct(&set, &bank);
    float f = 100.0f;
    for (auto _ : state) {
        f = f > 5000.0f ? 100.0f : f * 1.01f;
        editor.onBandSlider(1, TweakModuleSignalIOCore::kFrequency, f);
    }
}
BENCHMARK(BM_SignalIODragStep)->Unit(benchmark::kMicrosecond);

void BM_OverviewLayoutAndHover(benchmark::State& state)
{
    const kwxPictureSizer size = [](const std::string&) { return kwxPictureSize{64, 64}; };
    for (auto _ : state) {
        kwxTweakList list;
        kwxFillTweakOverview(list, nullptr, nullptr);
        for (int c = 0; c < 12; ++c) {
            list.addTweak(std::string("tweak_gain.png"), "Gain", -1, -1);
            list.addTweak(std::string("tweak_arrow_right.png"), nullptr, -1, -1);
            ++list.tweakColumn;
        }
        kwxSetXandY(list, size);
        benchmark::DoNotOptimize(kwxTweakHitTest(list, size, 375, 201));
    }
}
BENCHMARK(BM_OverviewLayoutAndHover)->Unit(benchmark::kMicrosecond);

// A sweep source that records nothing: the stage's share of the run.
struct SweepOnly
{
    double phase = 0.0, increment = 6.283 / 44100.0;
    void probe_line(double& v, bool, int line, char*)
    {
        if (line == -1) {
            v = 0.001 * std::sin(phase);
            phase += increment;
            increment *= 1.0000305;
        }
    }
};

void BM_TubeBodeMeasure(benchmark::State& state)
{
    TUBE_SET record{};
    kwxcTube3<float, 0>::loadTemplate(1, record);
    for (auto _ : state) {
        SweepOnly flogger;
        benchmark::DoNotOptimize(kwxTubeBodeMeasure(record, flogger, 32768));
    }
}
BENCHMARK(BM_TubeBodeMeasure)->Unit(benchmark::kMillisecond);

} // namespace
