// The effect's processing thread while the host changes programs: 64-frame
// processReplacing calls paced as a host makes them, while the benchmark's
// thread sends effSetProgram for every factory program in turn and then a
// chunk (effSetChunk), pass after pass until at least kwxPacedBlocks::kMinBlocks
// calls have been made. Goal: the
// longest processing call stays under 1 ms (a 64-frame block at 48 kHz lasts
// 1.33 ms).
#include "../kwxPacedBlocks.h"
#include "kwxBuildPath.h"
#include "kwxPresetTimer.h"
#include "kwxVSTWrapper.h"
#include "kwxVstEntry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::intptr_t host(kwxVstEffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    if (opcode == kwxVstHostVersion)
        return 2400;
    if (opcode == kwxVstHostGetSampleRate)
        return 48000;
    return 0;
}

struct Effect
{
    Effect()
    {
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
        std::string shared = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
        if (mkdtemp(shared.data()) != nullptr) {
            folder = shared;
            setenv("KORVANTI_SHARED_DIR", shared.c_str(), 1);
        }
        record = kwxVstCreateEffect(&host);
        record->dispatcher(record, kwxVstEffOpen, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
        record->dispatcher(record, kwxVstEffSetBlockSize, 0, 64, nullptr, 0.0f);
        record->dispatcher(record, kwxVstEffMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~Effect()
    {
        record->dispatcher(record, kwxVstEffMainsChanged, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, kwxVstEffClose, 0, 0, nullptr, 0.0f);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    kwxVstEffectRecord* record;
    std::string folder;
};

void BM_ProcessReplacingDuringSetProgram(benchmark::State& state)
{
    // A program change within a second of a chunk is refused by design; the
    // clock moves on by a second at every look so that every change loads.
    static std::atomic<std::int64_t> now{1000000};
    kwxPresetTimer::setClock([] { return now.fetch_add(1001); });
    Effect e;
    // The host's list has 128 places; the factory bank fills the first ones.
    auto* effect = static_cast<kwxVSTWrapper*>(kwxVstEffectBase::fromRecord(e.record));
    const int programs = effect->getCurrentEngine()->getProgramsInBank();
    // The chunk of the last program, handed back as a host restores state.
    e.record->dispatcher(e.record, kwxVstEffSetProgram, 0, programs - 1, nullptr, 0.0f);
    void* data = nullptr;
    const auto size = e.record->dispatcher(e.record, kwxVstEffGetChunk, 1, 0, &data, 0.0f);
    std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);

    std::vector<float> l(64, 0.1f), r(64, -0.1f);
    float* in[2] = {l.data(), r.data()};
    std::vector<float> ol(64), orr(64);
    float* out[2] = {ol.data(), orr.data()};
    kwxPacedBlocks audio([&] { e.record->processReplacing(e.record, in, out, 64); });
    for (auto _ : state) {
        do {
            for (int p = 0; p < programs; ++p) {
                e.record->dispatcher(e.record, kwxVstEffSetProgram, 0, p, nullptr, 0.0f);
                playFor(kBetweenLoads);
            }
            e.record->dispatcher(e.record, kwxVstEffSetChunk, 1, static_cast<std::intptr_t>(chunk.size()),
                                 chunk.data(), 0.0f);
            playFor(kBetweenLoads);
        } while (!audio.enough());
    }
    audio.stop();
    kwxPresetTimer::setClock(nullptr);
    state.counters["programs"] = programs;
    state.counters["longest_call_us"] = audio.longestMicroseconds();
    state.counters["late_blocks"] = static_cast<double>(audio.late());
    state.counters["blocks"] = static_cast<double>(audio.blocks());
    // Calls past the goal are counted, not turned into an error that would hide
    // the other figures: on a busy machine a preempted call can reach it.
    state.counters["calls_over_1ms"] = static_cast<double>(audio.overGoal());
    state.counters["realtime"] = audio.realtime() ? 1 : 0;
}
BENCHMARK(BM_ProcessReplacingDuringSetProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
