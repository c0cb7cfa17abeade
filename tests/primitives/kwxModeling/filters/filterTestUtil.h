#pragma once
// Helpers shared by the filter tests: the two engine instantiations as a
// typed-test list, and closed-form frequency responses of rational filters.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

template <typename TT, int QQ>
struct Engine
{
    using T = TT;
    static constexpr int Q = QQ;
    // Relative accuracy expected of a coefficient designed in this precision.
    static constexpr double tol = sizeof(TT) == 4 ? 5e-6 : 1e-11;
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;

constexpr double kPi = 3.14159265358979323846;

// H(e^jw) of sum b_k z^-k / sum a_k z^-k.
inline std::complex<double> rational(const std::vector<double>& b, const std::vector<double>& a, double w)
{
    std::complex<double> num = 0, den = 0;
    for (size_t k = 0; k < b.size(); ++k)
        num += b[k] * std::polar(1.0, -w * double(k));
    for (size_t k = 0; k < a.size(); ++k)
        den += a[k] * std::polar(1.0, -w * double(k));
    return num / den;
}

inline double dB20(double mag) { return 20.0 * std::log10(mag); }

// Complex gain of a running system at frequency f: settle, then correlate one
// second of output with the driving sine. process(x) returns one output sample.
template <typename Fn>
std::complex<double> measureGain(Fn&& process, double f, double fs, double settleSeconds = 0.5)
{
    const double w = 2 * kPi * f / fs;
    const int settle = int(settleSeconds * fs);
    const int n = int(fs); // an integer number of cycles for integer f
    std::complex<double> acc = 0;
    for (int i = 0; i < settle + n; ++i) {
        const double y = process(std::sin(w * i));
        if (i >= settle)
            acc += y * std::polar(1.0, -(w * i - kPi / 2));
    }
    return acc * (2.0 / n);
}
