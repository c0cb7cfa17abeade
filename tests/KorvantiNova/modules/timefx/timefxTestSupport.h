#pragma once
// Shared drivers for the time-effect module tests: build a module on the fake
// engine, run sample vectors through it in engine-sized blocks, and check
// records byte for byte.
#include "kwxFakeModuleEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace timefxtest {

template <typename T, int Q>
struct Engine
{
    using Sample = T;
    static constexpr int kQ = Q;
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;

template <typename M>
std::unique_ptr<M> make(kwxFakeModuleEngine& engine)
{
    auto m = std::make_unique<M>(&engine);
    m->postCtor();
    return m;
}

// Runs the signal through the module in blocks of at most the engine's largest.
template <typename M, typename T>
void run(M& m, std::vector<T>& left, std::vector<T>* right = nullptr, int block = 512)
{
    const int n = static_cast<int>(left.size());
    for (int pos = 0; pos < n; pos += block) {
        const int len = std::min(block, n - pos);
        T* ch[2] = {left.data() + pos, right != nullptr ? right->data() + pos : nullptr};
        const int count = right != nullptr ? 2 : 1;
        if constexpr (sizeof(T) == 4)
            m.processSamples32bit(ch, len, count);
        else
            m.processSamples64bit(ch, len, count);
    }
}

template <typename T>
std::vector<T> impulse(int n, T height = T(1))
{
    std::vector<T> v(static_cast<std::size_t>(n), T(0));
    v[0] = height;
    return v;
}

// White noise of single-precision values (both engines can carry them exactly).
template <typename T>
std::vector<T> noise(int n, unsigned seed = 7, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<T> v(static_cast<std::size_t>(n));
    for (auto& x : v)
        x = static_cast<T>(dist(rng));
    return v;
}

template <typename T>
bool allFinite(const std::vector<T>& v)
{
    return std::all_of(v.begin(), v.end(), [](T x) { return std::isfinite(x); });
}

template <typename T>
bool anySubnormal(const std::vector<T>& v)
{
    return std::any_of(v.begin(), v.end(), [](T x) { return std::fpclassify(x) == FP_SUBNORMAL; });
}

// The value of a float field of a record copy at a byte offset.
inline float floatAt(const char* record, int offset)
{
    float f;
    std::memcpy(&f, record + offset, 4);
    return f;
}
inline std::int32_t intAt(const char* record, int offset)
{
    std::int32_t i;
    std::memcpy(&i, record + offset, 4);
    return i;
}
inline void putFloat(char* record, int offset, float f)
{
    std::memcpy(record + offset, &f, 4);
}

// Naive DFT of a finite response at normalised frequency w (radians per sample).
template <typename T>
std::complex<double> dft(const std::vector<T>& h, double w)
{
    std::complex<double> sum = 0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return sum;
}

// Values a preset from outside may hold in any float field.
inline std::vector<float> hostileFloats()
{
    return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e-40f, -1.0e6f, 1.0e9f};
}

// Writes one hostile value into every float field (the offsets given), loads
// the record, prepares and runs noise in stereo; true when every
// output sample stays finite.
template <typename M, typename T>
bool finiteWithRecord(kwxFakeModuleEngine& engine, const std::vector<int>& floatOffsets, float value)
{
    auto m = make<M>(engine);
    char* rec = m->OnGetPreset();
    const int size = m->OnGetPresetSize();
    for (int off : floatOffsets)
        putFloat(rec, off, value);
    m->OnSetPreset(rec, size);
    delete[] rec;
    m->setCurrentProcessingChannels(2);
    m->prepare();
    std::vector<T> l = noise<T>(8192, 3, 0.9f);
    std::vector<T> r = noise<T>(8192, 4, 0.9f);
    l[100] = T(1);
    run(*m, l, &r);
    return allFinite(l) && allFinite(r);
}

} // namespace timefxtest
