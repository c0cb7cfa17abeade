// The factory lead program (amplifier with its spring reverb, cabinet, chorus,
// delay, studio reverb) through the whole product engine at 48 kHz, in both
// engines and two block sizes. per_frame is the time per host frame;
// audio_seconds is seconds of audio processed per second (the real-time factor).
#include "II_miscNativeAccess.h"
#include "kvnPluckSynth.h"
#include "kvnRig.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRate = 48000;

// A private shared directory, seeded from the build's data, so that the
// benchmark never touches the user's own.
void useScratchSharedDirectory()
{
    static const bool done = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
        if (mkdtemp(dir.data()) != nullptr) {
            setenv("KORVANTI_SHARED_DIR", dir.c_str(), 1);
            static std::string keep = dir;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(keep, ec);
            });
        }
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
        return true;
    }();
    (void)done;
}

bool g_quality = false;
bool qualityReader(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? g_quality : defaultValue;
}

// The module types of the stock, for the per-module breakdown.
const char* const kTypes[] = {"fx_gr8",  "reverb_2", "amp_tarvexGlowcrest", "amp_tarvexZephron", "pre_tarvexGlowcrest",
                              "power_tarvexGlowcrest", "power_01", "convolver", "ped_overdrive", "compressor_simple",
                              "chorus", "wah", "fx_03", "delay2", "utl_tuner", "utl_levels"};
constexpr int kTypeCount = static_cast<int>(sizeof kTypes / sizeof kTypes[0]);

// typeIndex < 0: the lead program; else one module of that type alone.
void runChain(benchmark::State& state, bool quality, int block, int typeIndex)
{
    useScratchSharedDirectory();
    g_quality = quality;
    kwxFormatWrapperLive wrapper;
    kwxSetEngineOptionReader(&qualityReader);
    createOurNativePlug(&wrapper);
    kwxSetEngineOptionReader(nullptr);
    if (wrapper.getCurrentEngine() == nullptr) {
        state.SkipWithError("no engine");
        return;
    }
    wrapper.setChannels(1);
    wrapper.setExternalSampleRate(static_cast<float>(kRate));
    wrapper.prepareProcessing();
    if (typeIndex < 0) {
        buildLeadRig(*wrapper.getCurrentEngine());
    } else if (kvnClearChain(*wrapper.getCurrentEngine()),
               kvnAppendModule(*wrapper.getCurrentEngine(), kTypes[typeIndex]) == nullptr) {
        state.SkipWithError("module type not available");
        destroyOurNativePlug(&wrapper);
        return;
    }

    const std::vector<float> dry = kvnRenderPlucks(kvnTestPhrase(), kRate, 10.0, 0.5);
    std::vector<float> out(static_cast<std::size_t>(block));
    std::size_t at = 0;
    // Past the start-up fades before measuring.
    for (int i = 0; i < kRate / block; ++i) {
        float* ins[2] = {const_cast<float*>(dry.data()) + at, nullptr};
        float* outs[2] = {out.data(), nullptr};
        wrapper.processReplacing32bit(ins, outs, block);
        at += static_cast<std::size_t>(block);
    }
    for (auto _ : state) {
        if (at + static_cast<std::size_t>(block) > dry.size())
            at = 0;
        float* ins[2] = {const_cast<float*>(dry.data()) + at, nullptr};
        float* outs[2] = {out.data(), nullptr};
        wrapper.processReplacing32bit(ins, outs, block);
        benchmark::DoNotOptimize(out.data());
        at += static_cast<std::size_t>(block);
    }
    const double frames = static_cast<double>(state.iterations()) * block;
    // Shown as a time per frame, and as seconds of audio per second of
    // processing (the real-time factor).
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(typeIndex < 0 ? "lead program" : kTypes[typeIndex]) +
                   (quality ? ", quality engine" : ", real-time engine"));
    wrapper.unprepareProcessing();
    destroyOurNativePlug(&wrapper);
}

void BM_LeadProgram(benchmark::State& state)
{
    runChain(state, state.range(0) != 0, static_cast<int>(state.range(1)), -1);
}

// Where the lead program's time goes: each module type alone, block 256.
void BM_OneModule(benchmark::State& state)
{
    runChain(state, state.range(0) != 0, 256, static_cast<int>(state.range(1)));
}

} // namespace

BENCHMARK(BM_OneModule)->ArgNames({"quality", "type"})->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, kTypeCount - 1, 1)});

BENCHMARK(BM_LeadProgram)
    ->ArgNames({"quality", "block"})
    ->Args({0, 64})
    ->Args({0, 256})
    ->Args({1, 64})
    ->Args({1, 256})
    ->Unit(benchmark::kMicrosecond);
