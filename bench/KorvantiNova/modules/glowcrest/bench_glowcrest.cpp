// ns per frame of the three Glowcrest modules: each engine, mono and stereo,
// reverb off and on (the power amp has no reverb). Blocks of 256 frames at a
// 48 kHz host rate (the quality engine runs four times as many frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "amp_tarvexGlowcrest.h"
#include "kwxDirectories.h"
#include "kwxFakeModuleEngine.h"
#include "kwxmmFileHandling.h"
#include "power_tarvexGlowcrest.h"
#include "pre_tarvexGlowcrest.h"

namespace {

constexpr int kHostBlock = 256;
constexpr float kHostRate = 48000.0f;

// A shared directory of the benchmark's own with a generated reverb impulse.
void provideImpulse()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "glowcrest-bench";
    std::filesystem::create_directories(dir / "reverbs" / "Amps");
    std::vector<float> h(4096);
    unsigned seed = 7u;
    for (std::size_t i = 0; i < h.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        h[i] = (float(seed >> 8) / float(1 << 24) - 0.5f) * std::exp(-4.0f * float(i) / float(h.size()));
    }
    const std::string path = (dir / "reverbs" / "Amps" / "Glowcrest.ewav").string();
    kwxmmFileHandling file(wxString::FromUTF8(path.c_str()), kwxmmFileHandling::kKindRiff, true, true);
    file.saveWaveData(h.data(), int(h.size()), 1, 44100);
    file.Close();
    g_sharedDirectory = wxString::FromUTF8(dir.string().c_str());
}

template <template <typename, int> class M, typename T, int Q>
void runModule(benchmark::State& state)
{
    provideImpulse();
    const int channels = int(state.range(0));
    const bool reverb = state.range(1) != 0;
    kwxFakeModuleEngine engine(kHostRate, Q == 1);
    const int frames = Q == 1 ? 4 * kHostBlock : kHostBlock;
    engine.maxBlock = frames;
    std::unique_ptr<M<T, Q>> m(new M<T, Q>(&engine));
    m->postCtor();
    m->setCurrentProcessingChannels(channels);
    m->prepare();
    if (m->accepts(162))
        m->paramToCore(162, reverb ? 50.0f : 0.0f);
    m->paramToCore(4, false); // the lead channel: the longer path
    std::vector<kwxSafeStorage<T>> buffers(2);
    for (auto& b : buffers)
        b.reset(frames);
    // The input is made once, so that the loop times the module and not the
    // sine; it wraps every 65536 samples.
    std::vector<T> wave(std::size_t(1) << 16);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = T(0.3 * std::sin(0.13 * double(i)));
    std::size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                buffers[std::size_t(c)].data[i] = wave[at];
            at = (at + 1) & (wave.size() - 1);
        }
        m->processSamples(buffers.data(), frames, channels);
        benchmark::DoNotOptimize(buffers[0].data[0]);
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void reverbArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"channels", "reverb"});
    for (int ch : {1, 2})
        for (int rv : {0, 1})
            b->Args({ch, rv});
}

void dryArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"channels", "reverb"});
    for (int ch : {1, 2})
        b->Args({ch, 0});
}

} // namespace

BENCHMARK_TEMPLATE(runModule, amp_tarvexGlowcrest, float, 0)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, amp_tarvexGlowcrest, double, 1)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, pre_tarvexGlowcrest, float, 0)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, pre_tarvexGlowcrest, double, 1)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, power_tarvexGlowcrest, float, 0)->Apply(dryArgs);
BENCHMARK_TEMPLATE(runModule, power_tarvexGlowcrest, double, 1)->Apply(dryArgs);
