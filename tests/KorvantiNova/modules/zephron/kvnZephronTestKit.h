#pragma once
// Shared helpers of the amplifier module tests: both engines as test types,
// a module on a fake engine, and block processing on owned buffers.
#include <cmath>
#include <cstring>
#include <vector>

#include "kwxFakeModuleEngine.h"
#include "kwxSafeStorage.h"

template <typename T, int Q>
struct Engine
{
    using Sample = T;
    static constexpr int kQ = Q;
    static constexpr bool kQuality = Q == 1;
};

// The module's engine: 44.1 kHz host; the quality engine runs at four times it.
template <typename M, typename E>
struct ModuleOnEngine
{
    ModuleOnEngine() : engine(44100.0f, E::kQuality), module(&engine) {}
    kwxFakeModuleEngine engine;
    M module;
};

template <typename T>
bool allFinite(const kwxSafeStorage<T>& b, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(b.data[i]))
            return false;
    return true;
}

// Full-scale square wave of the given period in samples.
template <typename T>
void fillSquare(kwxSafeStorage<T>& b, int n, int period, int start = 0)
{
    for (int i = 0; i < n; ++i)
        b.data[i] = ((start + i) % period) < period / 2 ? T(1) : T(-1);
}

template <typename T>
void fillSine(kwxSafeStorage<T>& b, int n, double hz, double rate, double amp, int start = 0)
{
    for (int i = 0; i < n; ++i)
        b.data[i] = T(amp * std::sin(6.283185307179586 * hz * double(start + i) / rate));
}

inline float rawFloat(const void* base, int offset)
{
    float f;
    std::memcpy(&f, static_cast<const char*>(base) + offset, 4);
    return f;
}

inline int rawInt(const void* base, int offset)
{
    int v;
    std::memcpy(&v, static_cast<const char*>(base) + offset, 4);
    return v;
}
