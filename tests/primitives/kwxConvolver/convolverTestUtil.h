#pragma once
// Independent references for the convolver tests: direct convolution, the
// impulse that preparation should produce, and a tiny WAVE file writer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace convtest {

inline std::vector<double> randomSignal(int n, unsigned seed, double amplitude = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (auto& x : v)
        x = d(rng);
    return v;
}

// An impulse that preparation neither trims nor finds quiet: loud first and
// last samples.
inline std::vector<double> untrimmedImpulse(int n, unsigned seed)
{
    auto h = randomSignal(n, seed, 0.5);
    h.front() = 0.5;
    h.back() = -0.3;
    return h;
}

inline std::vector<double> directConvolution(const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t) {
        double s = 0.0;
        for (std::size_t m = 0; m < h.size() && m <= t; ++m)
            s += h[m] * x[t - m];
        y[t] = s;
    }
    return y;
}

// The impulse as prepared at equal rates: each channel brought to an RMS of
// -55 dB on the 8.656-per-neper scale (a single-precision constant in both
// engines), times 22050 / rate.
inline std::vector<double> preparedImpulse(const std::vector<double>& h, double rate)
{
    double sum = 0.0;
    for (double v : h)
        sum += v * v;
    const double rms = std::sqrt(sum / static_cast<double>(h.size()));
    const double gain = static_cast<double>(std::exp(-55.0f / 8.656f)) / rms * (22050.0 / rate);
    std::vector<double> out(h);
    for (auto& v : out)
        v *= gain;
    return out;
}

inline double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

inline void put16(std::FILE* f, unsigned v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

inline void put32(std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// A 32-bit float WAVE file; claimFrames > frames writes a data chunk that
// claims more than it holds.
inline void writeFloatWave(const std::string& path, const std::vector<float>& interleaved, int channels,
                           int rate, long claimFrames = -1)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    const long frames = static_cast<long>(interleaved.size()) / channels;
    const long claim = claimFrames < 0 ? frames : claimFrames;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(claim * channels * 4);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 4 + 8 + 16 + 8 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 3);
    put16(f, static_cast<unsigned>(channels));
    put32(f, static_cast<std::uint32_t>(rate));
    put32(f, static_cast<std::uint32_t>(rate * channels * 4));
    put16(f, static_cast<unsigned>(channels * 4));
    put16(f, 32);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    std::fwrite(interleaved.data(), 4, interleaved.size(), f);
    std::fclose(f);
}

} // namespace convtest
