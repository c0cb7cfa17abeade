// ns per frame of the three Glowcrest modules: each engine, mono and stereo,
// reverb off and on (the power amp has no reverb). Blocks of 256 frames at a
// 48 kHz host rate (the quality engine runs four times as many frames).
#include <benchmark/benchmark.h>

#include <chrono>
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

// The amplifier's stereo cost against its mono cost, measured side by side:
// each iteration runs a mono block on one module and a stereo block on
// another (in turn first), so that both see the same state of a shared
// machine and the ratio holds where the single timings swing. Plucked tones
// of two pitches, one per channel; channel 0 clean, 1 lead.
void stereoAgainstMono(benchmark::State& state)
{
    using Amp = amp_tarvexGlowcrest<float, 0>;
    provideImpulse();
    const bool lead = state.range(0) != 0;
    const bool reverb = state.range(1) != 0;
    kwxFakeModuleEngine engine(kHostRate, false);
    engine.maxBlock = kHostBlock;
    std::unique_ptr<Amp> amps[2];
    for (int k = 0; k < 2; ++k) {
        amps[k].reset(new Amp(&engine));
        amps[k]->postCtor();
        amps[k]->setCurrentProcessingChannels(k + 1);
        amps[k]->prepare();
        amps[k]->paramToCore(162, reverb ? 50.0f : 0.0f);
        amps[k]->paramToCore(4, !lead);
    }
    std::vector<float> wave[2];
    for (int c = 0; c < 2; ++c) {
        wave[c].resize(std::size_t(1) << 16);
        const double pitch = c == 0 ? 0.0257 : 0.0343; // radians per sample
        for (std::size_t i = 0; i < wave[c].size(); ++i) {
            const double t = double(i % 12000);
            wave[c][i] = float(0.4 * std::exp(-t / 3000.0) * (std::sin(pitch * double(i)) +
                                                               0.3 * std::sin(3.0 * pitch * double(i))));
        }
    }
    std::vector<kwxSafeStorage<float>> buffers(4);
    for (auto& b : buffers)
        b.reset(kHostBlock);
    std::size_t at = 0;
    double seconds[2] = {0, 0};
    bool stereoFirst = false;
    for (auto _ : state) {
        for (int i = 0; i < kHostBlock; ++i) {
            buffers[0].data[i] = wave[0][at];
            buffers[2].data[i] = wave[0][at];
            buffers[3].data[i] = wave[1][at];
            at = (at + 1) & (wave[0].size() - 1);
        }
        for (int turn = 0; turn < 2; ++turn) {
            const int k = (turn == 0) == stereoFirst ? 1 : 0;
            const auto start = std::chrono::steady_clock::now();
            amps[k]->processSamples(buffers.data() + 2 * k, kHostBlock, k + 1);
            seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        stereoFirst = !stereoFirst;
        benchmark::DoNotOptimize(buffers[0].data[0]);
        benchmark::DoNotOptimize(buffers[2].data[0]);
    }
    const double frames = double(state.iterations()) * kHostBlock;
    state.counters["mono_ns"] = seconds[0] / frames * 1e9;
    state.counters["stereo_ns"] = seconds[1] / frames * 1e9;
    state.counters["ratio"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0.0;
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
BENCHMARK(stereoAgainstMono)->ArgNames({"lead", "reverb"})->ArgsProduct({{0, 1}, {0, 1}})->MinTime(0.5);
BENCHMARK_TEMPLATE(runModule, amp_tarvexGlowcrest, double, 1)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, pre_tarvexGlowcrest, float, 0)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, pre_tarvexGlowcrest, double, 1)->Apply(reverbArgs);
BENCHMARK_TEMPLATE(runModule, power_tarvexGlowcrest, float, 0)->Apply(dryArgs);
BENCHMARK_TEMPLATE(runModule, power_tarvexGlowcrest, double, 1)->Apply(dryArgs);
