#pragma once
// The denormal flush every recursive step applies to its result. It tests the
// bits of the value and never touches the processor's floating-point modes.
//  float:  exponent field 0 (zero or denormal)           -> +0
//  double: exponent field 0 or 1 (magnitude < 2^-1021)   -> +0
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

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

// kwxFlushDenormal on every lane of a 16-byte vector V of T.
template <typename T, typename V>
inline V kwxFlushDenormalLanes(V y)
{
    static_assert(sizeof(V) == 16, "one SSE register");
    if constexpr (sizeof(T) == 4) {
        typedef std::int32_t I __attribute__((vector_size(16)));
        I bits;
        std::memcpy(&bits, &y, sizeof bits);
        bits &= (bits & 0x7F800000) != 0;
        std::memcpy(&y, &bits, sizeof y);
    } else {
        // Exponent field 0 or 1 is exactly a magnitude below 2^-1021; the
        // magnitude compare stays in the vector unit, where a 64-bit
        // integer compare (none before SSE4.2) went through scalar code.
        typedef std::int64_t I __attribute__((vector_size(16)));
        I bits;
        std::memcpy(&bits, &y, sizeof bits);
        const I magnitudeBits = bits & std::numeric_limits<std::int64_t>::max();
        V magnitude;
        std::memcpy(&magnitude, &magnitudeBits, sizeof magnitude);
        bits &= ~(magnitude < T(0x1p-1021));
        std::memcpy(&y, &bits, sizeof y);
    }
    return y;
}
