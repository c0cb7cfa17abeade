#pragma once
// Helpers shared by the tone and effects module tests: driving a module
// through its access interface and measuring sine responses.
#include "II_miscCoreAccess.h"

#include <cmath>
#include <numbers>
#include <vector>
#include <wx/gdicmn.h>

namespace tonefxtest {

// Engine tag of each precision, for typed tests.
template <template <typename, int> class M, typename T, int Q>
struct Engine
{
    using Module = M<T, Q>;
    using Sample = T;
    static constexpr bool quality = Q == 1;
};

// Runs one or two channels through the module in blocks of at most 512
// frames (the fake engine's largest block), in place.
inline void run(II_miscCoreAccess& m, std::vector<double>& left, std::vector<double>* right = nullptr)
{
    const int frames = static_cast<int>(left.size());
    const int channels = right != nullptr ? 2 : 1;
    for (int start = 0; start < frames; start += 512) {
        const int n = frames - start < 512 ? frames - start : 512;
        double* ch[2] = {left.data() + start, right != nullptr ? right->data() + start : nullptr};
        m.processSamples64bit(ch, n, channels);
    }
}

inline std::vector<double> sine(double frequency, double rate, double amplitude, int frames)
{
    std::vector<double> v(static_cast<std::size_t>(frames));
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    for (int n = 0; n < frames; ++n)
        v[static_cast<std::size_t>(n)] = amplitude * std::sin(w * n);
    return v;
}

// Least-squares amplitude of a sine of the given frequency in v[from ... end).
inline double sineAmplitude(const std::vector<double>& v, int from, double frequency, double rate)
{
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t n = static_cast<std::size_t>(from); n < v.size(); ++n) {
        const double s = std::sin(w * static_cast<double>(n));
        const double c = std::cos(w * static_cast<double>(n));
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += v[n] * s;
        yc += v[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}

// The system's decibel: 8.656 ln(gain).
inline double toDb(double gain)
{
    return 8.656 * std::log(gain);
}

// Gain in decibels (20 log10) of a sine through the module.
inline double measureDb(II_miscCoreAccess& m, double frequency, double rate)
{
    const double amplitude = 1e-3;
    // Long enough for the lowest band's transient to die away.
    const int settle = static_cast<int>(rate * 0.25);
    const int measure = static_cast<int>(rate * 0.1);
    std::vector<double> v = sine(frequency, rate, amplitude, settle + measure);
    run(m, v);
    return 20.0 * std::log10(sineAmplitude(v, settle, frequency, rate) / amplitude);
}

} // namespace tonefxtest
