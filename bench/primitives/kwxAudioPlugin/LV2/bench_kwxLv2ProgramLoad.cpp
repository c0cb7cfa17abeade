// The plug-in's run() while its UI changes programs: 64-frame runs paced as
// a host makes them, while the benchmark's thread (the UI's) loads every
// factory program in turn through the engine, as the UI's program selector
// does, pass after pass until at least kwxPacedBlocks::kMinBlocks runs have
// been made. Goal: the longest run()
// stays under 1 ms (a 64-frame block at 48 kHz lasts 1.33 ms).
#include "../kwxBenchProductEngine.h"
#include "../kwxPacedBlocks.h"
#include "II_miscNativeAccess.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLv2Plugin.h"

#include "kwxBenchUridMap.h"

#include <benchmark/benchmark.h>

#include <lv2/urid/urid.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

void BM_RunDuringUiProgramLoads(benchmark::State& state)
{
    kwxBenchProductEngine product;
    II_miscNativeAccess* engine = product.engine();
    kwxBenchUridMap urids;
    kwxLv2Plugin plugin(kwxLv2Stereo, 48000.0, urids.features, engine);
    std::vector<float> in[2] = {std::vector<float>(64, 0.1f), std::vector<float>(64, -0.1f)};
    std::vector<float> out[2] = {std::vector<float>(64), std::vector<float>(64)};
    for (int c = 0; c < 2; ++c) {
        plugin.connectPort(kwxLv2Stereo.audioIn(c), in[c].data());
        plugin.connectPort(kwxLv2Stereo.audioOut(c), out[c].data());
    }
    const int programs = engine->getProgramsInBank();
    kwxPacedBlocks run([&] { plugin.run(64); });
    for (auto _ : state) {
        do {
            for (int p = 0; p < programs; ++p) {
                engine->loadProgram(p);
                playFor(kBetweenLoads);
            }
        } while (!run.enough());
    }
    run.stop();
    plugin.m_pCurrentEngine = nullptr; // the engine belongs to the wrapper above
    state.counters["programs"] = programs;
    state.counters["longest_call_us"] = run.longestMicroseconds();
    state.counters["late_blocks"] = static_cast<double>(run.late());
    state.counters["blocks"] = static_cast<double>(run.blocks());
    // Calls past the goal are counted, not turned into an error that would hide
    // the other figures: on a busy machine a preempted call can reach it.
    state.counters["calls_over_1ms"] = static_cast<double>(run.overGoal());
    state.counters["realtime"] = run.realtime() ? 1 : 0;
}
BENCHMARK(BM_RunDuringUiProgramLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
