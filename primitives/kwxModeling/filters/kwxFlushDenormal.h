#pragma once
// The denormal flush every recursive step applies to its result. It tests the
// bits of the value and never touches the processor's floating-point modes.
//  float:  exponent field 0 (zero or denormal)           -> +0
//  double: exponent field 0 or 1 (magnitude < 2^-1021)   -> +0
#include <bit>
#include <cstdint>

template <typename T>
inline T kwxFlushDenormal(T y)
{
    if constexpr (sizeof(T) == 4) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(y);
        return (bits & 0x7F800000u) != 0 ? y : T(0);
    } else {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(y);
        return ((bits >> 52) & 0x7FFu) >= 2u ? y : T(0);
    }
}
