// The VST effect's costs on the processing thread: processReplacing with an
// engine that does nothing (goal: 50 ns per block or less), and a list of 128
// MIDI events with logging off (goal: 10 us or less; a 64-frame block at
// 48 kHz lasts 1333 us), through the real engine and with the idle one.
#include "kwxBuildPath.h"
#include "kwxFormatWrapperLive.h"
#include "kwxVSTWrapper.h"
#include "kwxVstEntry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
        useScratchSharedDirectory();
        record = kwxVstCreateEffect(&host);
        effect = static_cast<kwxVSTWrapper*>(kwxVstEffectBase::fromRecord(record));
        engine = effect->getCurrentEngine();
        record->dispatcher(record, kwxVstEffOpen, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
        record->dispatcher(record, kwxVstEffMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~Effect()
    {
        effect->m_pCurrentEngine = engine;
        record->dispatcher(record, kwxVstEffMainsChanged, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, kwxVstEffClose, 0, 0, nullptr, 0.0f);
    }
    kwxVstEffectRecord* record;
    kwxVSTWrapper* effect;
    II_miscNativeAccess* engine;
};

// An engine that does nothing: what is left is the effect's own path.
class IdleEngine : public kwxFormatWrapperLive
{
public:
    void processReplacing32bit(float**, float**, int) override {}
    bool processMidiMessage(unsigned char, unsigned char, unsigned char) override { return true; }
};

void BM_ProcessReplacingOwnCost(benchmark::State& state)
{
    Effect e;
    IdleEngine idle;
    e.effect->m_pCurrentEngine = &idle;
    std::vector<float> l(64), r(64);
    float* in[] = {l.data(), r.data()};
    float* out[] = {l.data(), r.data()};
    for (auto _ : state) {
        e.record->processReplacing(e.record, in, out, 64);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcessReplacingOwnCost);

// own = true: with the engine that does nothing, the effect's share alone.
void processEvents128(benchmark::State& state, bool own)
{
    Effect e;
    IdleEngine idle;
    if (own)
        e.effect->m_pCurrentEngine = &idle;
    std::vector<kwxVstMidiEvent> events(128);
    struct
    {
        std::int32_t numEvents;
        std::intptr_t reserved;
        kwxVstEvent* events[128];
    } list{};
    for (int i = 0; i < 128; ++i) {
        kwxVstMidiEvent& m = events[static_cast<std::size_t>(i)];
        m.type = kwxVstEventMidi;
        m.byteSize = sizeof(kwxVstMidiEvent);
        m.deltaFrames = i / 2;
        // Controller changes that no assignment listens to.
        m.midiData[0] = static_cast<char>(0xB0);
        m.midiData[1] = static_cast<char>(20 + i % 8);
        m.midiData[2] = static_cast<char>(i);
        list.events[i] = reinterpret_cast<kwxVstEvent*>(&m);
    }
    list.numEvents = 128;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.record->dispatcher(e.record, kwxVstEffProcessEvents, 0, 0, &list, 0.0f));
    // The engine walks its whole automation list for every message.
    state.counters["map_entries"] = static_cast<double>(e.engine->getAutoParamList()->size());
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ProcessEvents128(benchmark::State& state) { processEvents128(state, false); }
void BM_ProcessEvents128OwnCost(benchmark::State& state) { processEvents128(state, true); }
BENCHMARK(BM_ProcessEvents128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessEvents128OwnCost)->Unit(benchmark::kMicrosecond);

} // namespace
