#pragma once
// Small helpers shared by the circuit primitives' preparation code (not the
// audio path): transcendental functions evaluated in double precision and
// rounded to the sample type, record reads, and the divisor guard.
#include <cmath>

#include "kwxCrackers.h"
#include "ulxLog.h"

namespace kwxNonlinearMath {

template <typename T>
inline T expD(T x) { return static_cast<T>(std::exp(static_cast<double>(x))); }
template <typename T>
inline T logD(T x) { return static_cast<T>(std::log(static_cast<double>(x))); }
template <typename T>
inline T powD(T x, T y) { return static_cast<T>(std::pow(static_cast<double>(x), static_cast<double>(y))); }
template <typename T>
inline T atanD(T x) { return static_cast<T>(std::atan(static_cast<double>(x))); }

// A record float through the silent sanitiser, widened to the sample type.
template <typename T>
inline T rec(const float32le& v) { return static_cast<T>(static_cast<float>(v)); }

// A divisor at or below 1e-12 (or NaN) would blow the result up: use the
// replacement instead and say so.
template <typename T>
inline T guardDivisor(T d, T replacement, const char* what)
{
    if (d > T(1e-12))
        return d;
    KWX_LOG(ULX_LOG_WARNING, "%s: divisor %g replaced by %g", what, static_cast<double>(d),
            static_cast<double>(replacement));
    return replacement;
}

} // namespace kwxNonlinearMath
