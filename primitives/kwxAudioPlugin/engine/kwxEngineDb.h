#pragma once
// Level conversions of the engine: gain = exp(dB / 8.656), with the lowest
// float standing for minus infinity (gain 0).
#include <cfloat>
#include <cmath>

inline constexpr float kwxMinusInfinityDb = -FLT_MAX; // -3.4028235e38
// Range of the chain header's level controls where the parameter table gives none.
inline constexpr float kwxLevelControlRangeDb = 32.0f;

// Both engines form the quotient and the result in single precision.
inline float kwxEngineLevelGain(float dB)
{
    if (dB == kwxMinusInfinityDb)
        return 0.0f;
    return static_cast<float>(std::exp(static_cast<double>(dB / 8.656f)));
}

// 8.656 * ln(x), computed in double as ln(x) * 4.328 * 2 and rounded to float;
// x <= 0 (or NaN) gives minus infinity.
inline float kwxEngineLinearToDb(double x)
{
    if (!(x > 0.0))
        return kwxMinusInfinityDb;
    return static_cast<float>(std::log(x) * 4.328 * 2.0);
}
