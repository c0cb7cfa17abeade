// The plug-in's own share of a block (33 port compares, the MIDI walk, the
// slicing, the program output) on an engine stand-in that does no work, and
// for scale the same block through the real engine with and without the
// plug-in around it. One iteration is one block. Goal: the own share stays
// under 200 ns per block.
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLv2Plugin.h"
#include "kwxParamKindTable.h"

#include "kwxBenchUridMap.h"

#include <benchmark/benchmark.h>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kParameters = 33;

// Answers like an engine and does nothing.
class IdleEngine : public kwxFormatWrapperLive
{
public:
    IdleEngine() : info(kParameters)
    {
        for (AUTO_PARAMETER_INFO& p : info) {
            p.fMin = 0.0f;
            p.fMax = 10.0f;
            p.iKind = KWX_PARAM_KIND_FLOAT;
        }
    }
    int getAutomatableParameters() override { return kParameters; }
    AUTO_PARAMETER_INFO* getAutomatableParameterInfo(int i) override { return &info[static_cast<std::size_t>(i)]; }
    float getHostAutomationFloat_Now(int) override { return 5.0f; }
    bool setPluginAutomationFloat(int, float) override { return true; }
    bool processMidiMessage(unsigned char, unsigned char, unsigned char) override { return true; }
    int getCurrentProgram() override { return 2; }
    void processReplacing32bit(float** in, float** out, int frames) override
    {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(frames);
    }
    std::vector<AUTO_PARAMETER_INFO> info;
};

// Ports and buffers of one plug-in instance; the MIDI input holds `events` note-ons.
struct Ports
{
    Ports(kwxLv2Plugin& plugin, kwxBenchUridMap& urids, int frames, int events)
    {
        for (int c = 0; c < 2; ++c) {
            audio[c].assign(static_cast<std::size_t>(frames), 0.0f);
            plugin.connectPort(kwxLv2Stereo.audioIn(c), audio[c].data());
            plugin.connectPort(kwxLv2Stereo.audioOut(c), audio[c].data());
        }
        controls.assign(kParameters, 5.0f);
        for (int i = 0; i < kParameters; ++i)
            plugin.connectPort(kwxLv2Stereo.firstControl() + i, &controls[static_cast<std::size_t>(i)]);
        plugin.connectPort(kwxLv2Stereo.programOut(), &program);
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi);
        seq->atom.type = urids.map.map(&urids, LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        for (int e = 0; e < events; ++e) {
            const std::size_t at = sizeof(LV2_Atom) + lv2_atom_pad_size(seq->atom.size);
            LV2_Atom_Event ev{};
            ev.time.frames = e;
            ev.body.type = urids.map.map(&urids, LV2_MIDI__MidiEvent);
            ev.body.size = 3;
            const std::uint8_t note[3] = {0x99, 60, 100};
            std::memcpy(midi + at, &ev, sizeof ev);
            std::memcpy(midi + at + sizeof ev, note, 3);
            seq->atom.size += static_cast<std::uint32_t>(lv2_atom_pad_size(sizeof ev + 3));
        }
        plugin.connectPort(kwxLv2Stereo.midiIn(), midi);
    }
    std::vector<float> audio[2];
    std::vector<float> controls;
    float program = 0.0f;
    alignas(8) std::uint8_t midi[2048] = {};
};

// Arguments: frames per block, MIDI events per block.
void BM_RunOwnShare(benchmark::State& state)
{
    IdleEngine engine;
    kwxBenchUridMap urids;
    kwxLv2Plugin plugin(kwxLv2Stereo, 48000.0, urids.features, &engine);
    const int frames = static_cast<int>(state.range(0));
    Ports ports(plugin, urids, frames, static_cast<int>(state.range(1)));
    for (auto _ : state)
        plugin.run(static_cast<std::uint32_t>(frames));
}
BENCHMARK(BM_RunOwnShare)->Args({64, 0})->Args({256, 0})->Args({8192, 0})->Args({64, 4});

bool floatEngine(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? false : defaultValue;
}

// The real engine in its start-up program, directly and inside the plug-in.
struct RealEngine
{
    RealEngine()
    {
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
        std::string shared = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
        if (mkdtemp(shared.data()) != nullptr) {
            folder = shared;
            setenv("KORVANTI_SHARED_DIR", shared.c_str(), 1);
        }
        kwxSetEngineOptionReader(&floatEngine);
        createOurNativePlug(&wrapper);
        kwxSetEngineOptionReader(nullptr);
        wrapper.setChannels(2);
        wrapper.setExternalSampleRate(48000.0f);
        wrapper.prepareProcessing();
    }
    ~RealEngine()
    {
        wrapper.unprepareProcessing();
        destroyOurNativePlug(&wrapper);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    kwxFormatWrapperLive wrapper;
    std::string folder;
};

void BM_EngineBlock(benchmark::State& state)
{
    RealEngine real;
    std::vector<float> a(64, 0.0f), b(64, 0.0f);
    float* io[2] = {a.data(), b.data()};
    for (auto _ : state)
        real.wrapper.processReplacing32bit(io, io, 64);
}
BENCHMARK(BM_EngineBlock);

void BM_PluginBlock(benchmark::State& state)
{
    RealEngine real;
    kwxBenchUridMap urids;
    kwxLv2Plugin plugin(kwxLv2Stereo, 48000.0, urids.features, real.wrapper.getCurrentEngine());
    Ports ports(plugin, urids, 64, 0);
    for (int i = 0; i < kParameters; ++i) // the ports hold what the engine holds: nothing to apply
        ports.controls[static_cast<std::size_t>(i)] = real.wrapper.getCurrentEngine()->getHostAutomationFloat_Now(i);
    for (auto _ : state)
        plugin.run(64);
    plugin.m_pCurrentEngine = nullptr;
}
BENCHMARK(BM_PluginBlock);

} // namespace
