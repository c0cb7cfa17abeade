#pragma once
// Helpers of the tool tests: running a tool as a child process, reading its
// output files, and a plain spectrum (an independent radix-2 FFT).
#include "kwxWaveFile.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kvntest {

// A folder below the test's private shared directory.
inline std::string scratchFolder(const std::string& name)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    std::filesystem::path p = std::filesystem::path(shared != nullptr ? shared : "/tmp") / "scratch" / name;
    std::filesystem::create_directories(p);
    return p.string();
}

inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline std::string readText(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with arguments; the child inherits the environment.
inline RunResult run(const std::string& program, const std::vector<std::string>& args)
{
    const std::string folder = scratchFolder("run");
    const std::string outPath = folder + "/stdout.txt", errPath = folder + "/stderr.txt";
    std::string cmd = quote(program);
    for (const std::string& a : args)
        cmd += " " + quote(a);
    cmd += " > " + quote(outPath) + " 2> " + quote(errPath);
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    r.out = readText(outPath);
    r.err = readText(errPath);
    return r;
}

inline kwxWaveContent<float> readWave(const std::string& path)
{
    kwxWaveContent<float> c;
    kwxReadWaveFile(wxString::FromUTF8(path.c_str()), c);
    return c;
}

inline bool writeWave(const std::string& path, const std::vector<std::vector<float>>& channels, int rate)
{
    return bool(kwxWriteFloatWaveFile(wxString::FromUTF8(path.c_str()), channels, rate));
}

// Power spectrum |X[k]|^2 of a Hann-windowed stretch of n (a power of two)
// samples starting at start; bin k stands for k * rate / n Hz.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, std::size_t start, std::size_t n)
{
    std::vector<std::complex<double>> a(n);
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n));
        a[i] = start + i < x.size() ? w * x[start + i] : 0.0;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> p(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        p[k] = std::norm(a[k]);
    return p;
}

// Sum of the power spectrum between two frequencies.
inline double bandEnergy(const std::vector<double>& p, double rate, std::size_t n, double fromHz, double toHz)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(n);
        if (f >= fromHz && f < toHz)
            sum += p[k];
    }
    return sum;
}

inline double dB(double ratio)
{
    return 10.0 * std::log10(ratio);
}

} // namespace kvntest
