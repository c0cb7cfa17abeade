#pragma once
// Shared helpers of the Glowcrest module tests: a module on a fake engine,
// block processing through the base's outside path, tone measurement and a
// generated impulse file.
#include <cmath>
#include <cstdlib>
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

namespace glowtest {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 256;

// The shared directory the test main made for this run.
inline std::string sharedDir()
{
    const char* d = std::getenv("KORVANTI_SHARED_DIR");
    return d != nullptr ? d : "";
}

inline void useSharedDir()
{
    g_sharedDirectory = wxString::FromUTF8(sharedDir().c_str());
}

// A decaying noise burst as reverb impulse, written through the chunk-file writer.
inline bool writeImpulse(const std::string& path, int frames = 2048, int rate = 44100, int channels = 1)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<float> data(static_cast<std::size_t>(frames * channels));
    unsigned seed = 12345u;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const float noise = float(int(seed >> 9) - (1 << 22)) / float(1 << 22);
            data[std::size_t(i * channels + c)] = noise * std::exp(-4.0f * float(i) / float(frames));
        }
    kwxmmFileHandling file(wxString::FromUTF8(path.c_str()), kwxmmFileHandling::kKindRiff, true, true);
    if (!file.IsOpened())
        return false;
    const bool ok = file.saveWaveData(data.data(), frames, channels, rate);
    return file.Close() && ok;
}

inline std::string defaultImpulsePath()
{
    return sharedDir() + "/reverbs/Amps/Glowcrest.ewav";
}

// A module of either engine on its own fake engine (44.1 kHz host rate).
template <template <typename, int> class M, typename T, int Q>
struct Rig
{
    using Module = M<T, Q>;
    kwxFakeModuleEngine engine{44100.0f, Q == 1};
    std::unique_ptr<Module> module;

    Rig()
    {
        module.reset(new Module(&engine));
        module->postCtor();
    }
    float rate() const { return Q == 1 ? 176400.0f : 44100.0f; }

    // Processes the channels in place, in blocks, through the base's path.
    void run(std::vector<std::vector<T>>& ch)
    {
        const int channels = int(ch.size());
        const int n = int(ch[0].size());
        for (int pos = 0; pos < n; pos += kBlock) {
            const int frames = std::min(kBlock, n - pos);
            T* ptr[2] = {ch.front().data() + pos, ch.back().data() + pos};
            if constexpr (Q == 0)
                module->processSamples32bit(ptr, frames, channels);
            else
                module->processSamples64bit(ptr, frames, channels);
        }
    }
};

template <typename T>
std::vector<T> sine(double freq, double rate, double amplitude, int n)
{
    std::vector<T> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = T(amplitude * std::sin(2.0 * kPi * freq * double(i) / rate));
    return v;
}

// Amplitude of the component at freq over the samples from start (Goertzel).
template <typename T>
double toneAmplitude(const std::vector<T>& x, int start, double freq, double rate)
{
    const double w = 2.0 * kPi * freq / rate;
    double re = 0, im = 0;
    const int n = int(x.size()) - start;
    for (int i = 0; i < n; ++i) {
        const double s = double(x[std::size_t(start + i)]) * (0.5 - 0.5 * std::cos(2.0 * kPi * i / n));
        re += s * std::cos(w * i);
        im -= s * std::sin(w * i);
    }
    return 2.0 * std::sqrt(re * re + im * im) / (0.5 * n);
}

// Harmonics 2..6 relative to the fundamental.
template <typename T>
double harmonicRatio(const std::vector<T>& x, int start, double freq, double rate)
{
    const double f1 = toneAmplitude(x, start, freq, rate);
    double h = 0;
    for (int k = 2; k <= 6; ++k) {
        const double a = toneAmplitude(x, start, freq * k, rate);
        h += a * a;
    }
    return std::sqrt(h) / (f1 > 0 ? f1 : 1e-30);
}

template <typename T>
bool allFinite(const std::vector<T>& x)
{
    for (T v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace glowtest
