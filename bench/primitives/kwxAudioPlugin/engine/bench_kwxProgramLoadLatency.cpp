// The audio thread during program changes: 64-frame blocks paced as a host
// calls them, while the benchmark's thread loads every factory program in
// turn (and a chunk of the largest one), pass after pass over the bank until
// at least kwxPacedBlocks::kMinBlocks blocks have been played. Goal: the longest processing call stays under 1 ms (a 64-frame block
// at 48 kHz lasts 1.33 ms); a load takes 10 to 45 ms, so the audio thread
// must never wait for one.
#include "../kwxBenchProductEngine.h"
#include "../kwxPacedBlocks.h"
#include "II_miscNativeAccess.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxcGenericNative.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_BlocksDuringProgramLoads(benchmark::State& state)
{
    kwxBenchProductEngine product;
    II_miscNativeAccess* engine = product.engine();
    const int programs = engine->getProgramsInBank();
    // The chunk of the program with the most modules, loaded as a host's state.
    std::vector<char> chunk;
    int most = -1;
    for (int p = 0; p < programs; ++p) {
        engine->loadProgram(p);
        if (engine->getCurrentModuleNumber() > most) {
            most = engine->getCurrentModuleNumber();
            char* block = nullptr;
            int size = 0;
            engine->getPreset(&block, &size);
            chunk.assign(block, block + size);
            delete[] block;
        }
    }
    std::vector<float> l(64, 0.1f), r(64, -0.1f), ol(64), orr(64);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    kwxPacedBlocks audio([&] { product.wrapper.processReplacing32bit(in, out, 64); });
    for (auto _ : state) {
        do {
            for (int p = 0; p < programs; ++p) {
                engine->loadProgram(p);
                playFor(kBetweenLoads);
            }
            engine->setPreset(chunk.data(), static_cast<int>(chunk.size()), false);
            playFor(kBetweenLoads);
        } while (!audio.enough());
    }
    audio.stop();
    auto* native = dynamic_cast<kwxcGenericNative<float, 0>*>(engine);
    state.counters["programs"] = programs;
    state.counters["longest_call_us"] = audio.longestMicroseconds();
    state.counters["late_blocks"] = static_cast<double>(audio.late());
    state.counters["blocks"] = static_cast<double>(audio.blocks());
    state.counters["silenced_blocks"] = native != nullptr ? native->getMissedBlocks() : -1.0;
    // Calls past the goal are counted, not turned into an error that would hide
    // the other figures: on a busy machine a preempted call can reach it.
    state.counters["calls_over_1ms"] = static_cast<double>(audio.overGoal());
    state.counters["realtime"] = audio.realtime() ? 1 : 0;
}
BENCHMARK(BM_BlocksDuringProgramLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
