// The plug-in under a host that loads programs two ways at once: its UI
// thread through the engine, and MIDI program changes that run() hands to
// the host's worker thread, while run() keeps processing. Each load must see
// only modules that exist. Runs KWX_STRESS_SECONDS seconds (3 by default);
// the minute-long run under AddressSanitizer is
//   KWX_STRESS_SECONDS=60 build-asan/.../test_kwx_lv2_program_race
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLv2Plugin.h"
#include "kwxcGenericNative.h"

#include <gtest/gtest.h>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

int stressSeconds()
{
    const char* text = std::getenv("KWX_STRESS_SECONDS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 3;
}

bool realTimeEngine(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? false : defaultValue;
}

// urid:map and a worker whose requests a thread of the test serves.
struct Host
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) {
                         auto& m = static_cast<Host*>(h)->ids;
                         return m.emplace(uri, static_cast<LV2_URID>(m.size() + 1)).first->second;
                     }};
    std::atomic<int> requests{0};
    LV2_Worker_Schedule worker{this, [](LV2_Worker_Schedule_Handle h, std::uint32_t, const void*) {
                                   static_cast<Host*>(h)->requests.fetch_add(1);
                                   return LV2_WORKER_SUCCESS;
                               }};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature workerFeature{LV2_WORKER__schedule, &worker};
    const LV2_Feature* features[3] = {&mapFeature, &workerFeature, nullptr};
    LV2_URID urid(const char* uri) { return map.map(this, uri); }
};

// A MIDI input sequence holding one program change; its program byte is
// rewritten between runs.
struct ProgramChangeInput
{
    explicit ProgramChangeInput(Host& host)
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(bytes);
        seq->atom.type = host.urid(LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        LV2_Atom_Event ev{};
        ev.body.type = host.urid(LV2_MIDI__MidiEvent);
        ev.body.size = 2;
        const std::size_t at = sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body);
        std::memcpy(bytes + at, &ev, sizeof ev);
        program = bytes + at + sizeof ev;
        program[0] = LV2_MIDI_MSG_PGM_CHANGE;
        seq->atom.size += static_cast<std::uint32_t>(lv2_atom_pad_size(sizeof ev + 2));
    }
    alignas(8) std::uint8_t bytes[256] = {};
    std::uint8_t* program = nullptr; // status, then the program number
};

} // namespace

TEST(Lv2ProgramRace, UiLoadsAgainstWorkerMidiLoadsWhileRunning)
{
    setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
    kwxFormatWrapperLive wrapper;
    kwxSetEngineOptionReader(&realTimeEngine);
    createOurNativePlug(&wrapper);
    kwxSetEngineOptionReader(nullptr);
    II_miscNativeAccess* engine = wrapper.getCurrentEngine();
    ASSERT_NE(engine, nullptr);
    const int programs = engine->getProgramsInBank();
    ASSERT_GE(programs, 2);

    Host host;
    {
        kwxLv2Plugin plugin(kwxLv2Stereo, 48000.0, host.features, engine);
        std::vector<float> audio[2] = {std::vector<float>(64, 0.1f), std::vector<float>(64, -0.1f)};
        for (int c = 0; c < 2; ++c) {
            plugin.connectPort(kwxLv2Stereo.audioIn(c), audio[c].data());
            plugin.connectPort(kwxLv2Stereo.audioOut(c), audio[c].data());
        }
        ProgramChangeInput midi(host);
        plugin.connectPort(kwxLv2Stereo.midiIn(), midi.bytes);
        plugin.activate();

        std::atomic<bool> stop{false};
        std::atomic<long> runs{0}, works{0};
        std::thread audioThread([&] {
            for (int i = 0; !stop.load(); ++i) {
                // A program change every eighth block.
                midi.program[0] = i % 8 == 0 ? LV2_MIDI_MSG_PGM_CHANGE : LV2_MIDI_MSG_CONTROLLER;
                midi.program[1] = static_cast<std::uint8_t>((i / 8) % programs);
                plugin.run(64);
                runs.fetch_add(1);
                std::this_thread::yield();
            }
        });
        std::thread workerThread([&] {
            while (!stop.load()) {
                if (host.requests.exchange(0) > 0) {
                    plugin.work();
                    works.fetch_add(1);
                } else {
                    std::this_thread::yield();
                }
            }
        });
        // This thread is the UI's.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(stressSeconds());
        long loads = 0;
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            engine->loadProgram((i * 3) % programs);
            char* block = nullptr;
            int size = 0;
            EXPECT_TRUE(engine->getPreset(&block, &size));
            delete[] block;
            ++loads;
        }
        stop.store(true);
        workerThread.join();
        audioThread.join();
        plugin.work(); // what the last runs asked for
        plugin.deactivate();
        plugin.m_pCurrentEngine = nullptr; // the engine belongs to the wrapper

        EXPECT_GT(runs.load(), 0);
        EXPECT_GT(works.load(), 0);
        EXPECT_GT(loads, 0);
    }
    auto* native = dynamic_cast<kwxcGenericNative<float, 0>*>(engine);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getSkipCounter(), 0);
    destroyOurNativePlug(&wrapper);
}
