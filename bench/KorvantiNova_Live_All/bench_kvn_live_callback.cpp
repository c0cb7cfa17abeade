// The stream callback's own cost per block around the wrapper call (goal:
// at most 200 ns), and the load the lead program puts on a 256-frame block at
// 48 kHz through the standalone's wrapper (goal: at most 10 %).
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxLiveAudio.h"
#include "kwxLiveFakes.h"
#include "kwxPref.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A wrapper whose processing costs nothing, so only the callback is timed.
class NullWrapper : public livetest::FakeWrapper
{
public:
    void processReplacing32bit(float** in, float** out, int) override
    {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(out);
    }
};

// Opens a stream on the fake device table and times paCallback directly.
void runCallback(benchmark::State& state, int selector)
{
    livetest::FakeAudioApi api;
    api.devices = {{"system", 12, 4, 4, 48000.0}};
    NullWrapper wrapper;
    kwxPref prefs;
    kwxLiveAudio audio(api, prefs, wrapper);
    audio.prepareAudioSubSystem();
    audio.technology() = kLiveTechJack;
    audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(0, selector);
    if (!audio.startAudio()) {
        state.SkipWithError("no stream");
        return;
    }
    const unsigned long frames = 256;
    std::vector<std::vector<float>> in(static_cast<size_t>(api.inParams.channelCount), std::vector<float>(frames, 0.1f));
    std::vector<std::vector<float>> out(static_cast<size_t>(api.outParams.channelCount), std::vector<float>(frames));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in)
        inPtr.push_back(c.data());
    for (auto& c : out)
        outPtr.push_back(c.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(api.callback(inPtr.data(), outPtr.data(), frames, nullptr, 0, api.userData));
    audio.stopAudio();
}

void BM_CallbackStereoPair(benchmark::State& state) { runCallback(state, 0); }
// Channel 4 alone: three unselected output channels are zeroed every block.
void BM_CallbackChannelFour(benchmark::State& state) { runCallback(state, 5); }
BENCHMARK(BM_CallbackStereoPair);
BENCHMARK(BM_CallbackChannelFour);

void BM_LeadProgramBlockLoad(benchmark::State& state)
{
    setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
    kwxFormatWrapperLive wrapper;
    createOurNativePlug(&wrapper);
    if (wrapper.getCurrentEngine() == nullptr || !wrapper.getCurrentEngine()->loadProgram(2)) {
        state.SkipWithError("no engine");
        destroyOurNativePlug(&wrapper);
        return;
    }
    wrapper.enableLimiter(true);
    wrapper.setExternalSampleRate(48000.0f);
    wrapper.setChannels(2);
    wrapper.prepareProcessing();
    const int frames = 256;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    double phase = 0.0;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            inL[static_cast<size_t>(i)] = inR[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(phase));
            phase += 2.0 * 3.14159265358979 * 1000.0 / 48000.0;
        }
        wrapper.processReplacing32bit(in, out, frames);
        benchmark::DoNotOptimize(outL.data());
    }
    // Share of the block's 5.33 ms taken by processing it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["load_percent"] =
        seconds / (static_cast<double>(state.iterations()) * frames / 48000.0) * 100.0;
    wrapper.unprepareProcessing();
    destroyOurNativePlug(&wrapper);
}
BENCHMARK(BM_LeadProgramBlockLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
