#pragma once
// What the hostile-value tests do with one module type: make a module of it
// on a stand-in engine, and play a full-scale stereo sine through it.
#include "MODULE_CORE_INFO.h"
#include "kwxFakeModuleEngine.h"
#include "kwxcModuleCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

// A module of the type, set up as the engine sets one up; null when the type
// has no build of this precision.
template <typename T, int Q>
std::unique_ptr<kwxcModuleCore<T, Q>> kvnHostileCreate(const MODULE_CORE_INFO& info, kwxFakeModuleEngine& engine)
{
    kwxcModuleCore<T, Q>* (*factory)(II_miscModuleEngine*) = nullptr;
    if constexpr (Q == 0)
        factory = info.pfnCreateFloat;
    else
        factory = info.pfnCreateDouble;
    std::unique_ptr<kwxcModuleCore<T, Q>> m(factory != nullptr ? factory(&engine) : nullptr);
    if (m)
        m->postCtor();
    return m;
}

// Peak and level of a run: peak infinite and level NaN when a sample is not
// finite; the level is in dBFS, the RMS of both channels over the second half.
struct kvnHostileMeasure
{
    double peak = 0.0;
    double levelDb = 0.0;
};

// Runs frames samples of a stereo sine of the given amplitude (440 Hz left,
// 330 Hz right) through the module in blocks. The quality engine runs at four
// times the host rate: the tones keep their pitch at the module's own rate
// (fallbackRate when it has none).
template <typename T, int Q>
kvnHostileMeasure kvnHostileSineRun(kwxcModuleCore<T, Q>& m, int frames, int block, double fallbackRate,
                                    double amplitude)
{
    std::vector<T> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    const double rate = m.getSampleRate() > 0.0f ? m.getSampleRate() : fallbackRate;
    kvnHostileMeasure out;
    double sum = 0.0;
    long counted = 0;
    for (int done = 0; done < frames; done += block) {
        for (int i = 0; i < block; ++i) {
            const double t = static_cast<double>(done + i) / rate;
            l[static_cast<std::size_t>(i)] = static_cast<T>(amplitude * std::sin(2.0 * M_PI * 440.0 * t));
            r[static_cast<std::size_t>(i)] = static_cast<T>(amplitude * std::sin(2.0 * M_PI * 330.0 * t));
        }
        T* ch[2] = {l.data(), r.data()};
        if constexpr (Q == 0)
            m.processSamples32bit(ch, block, 2);
        else
            m.processSamples64bit(ch, block, 2);
        for (int i = 0; i < block; ++i) {
            const double a = static_cast<double>(l[static_cast<std::size_t>(i)]);
            const double b = static_cast<double>(r[static_cast<std::size_t>(i)]);
            if (!std::isfinite(a) || !std::isfinite(b)) {
                out.peak = std::numeric_limits<double>::infinity();
                out.levelDb = std::numeric_limits<double>::quiet_NaN();
                return out;
            }
            out.peak = std::max({out.peak, std::fabs(a), std::fabs(b)});
            if (done + i >= frames / 2) {
                sum += a * a + b * b;
                counted += 2;
            }
        }
    }
    out.levelDb = 10.0 * std::log10(std::max(sum / static_cast<double>(std::max(counted, 1L)), 1e-30));
    return out;
}

// The peak of a full-scale run, infinite when a sample is not finite.
template <typename T, int Q>
double kvnHostileSinePeak(kwxcModuleCore<T, Q>& m, int frames, int block, double fallbackRate)
{
    return kvnHostileSineRun<T, Q>(m, frames, block, fallbackRate, 1.0).peak;
}

// The level in dBFS of a run of the given amplitude; NaN when a sample is not
// finite.
template <typename T, int Q>
double kvnHostileSineLevelDb(kwxcModuleCore<T, Q>& m, int frames, int block, double fallbackRate, double amplitude)
{
    return kvnHostileSineRun<T, Q>(m, frames, block, fallbackRate, amplitude).levelDb;
}
