#pragma once
// Two channels of one serial stage in the two lanes of a vector: lane 0 is the
// left channel, lane 1 the right. Every lane computes what the scalar step
// computes, in the same order and precision (no contraction), flush included,
// so a stereo pair costs about what one channel does and gives the same bits.
#include <cstdint>
#include <cstring>

#include "kwxcGenfilter.h"

template <typename T>
struct kwxStereoLanes
{
    // A full register: for float the two lanes above the pair stay zero.
    typedef T V __attribute__((vector_size(16)));

    static inline V pair(T a, T b) { return V{a, b}; }
    static inline V load(const T* p)
    {
        V v{};
        std::memcpy(&v, p, 2 * sizeof(T));
        return v;
    }
    static inline void store(T* p, V v) { std::memcpy(p, &v, 2 * sizeof(T)); }

    // kwxFlushDenormal on both lanes.
    static inline V flush(V y)
    {
        if constexpr (sizeof(T) == 4) {
            typedef std::int32_t I __attribute__((vector_size(16)));
            I bits;
            std::memcpy(&bits, &y, sizeof bits);
            bits &= (bits & 0x7F800000) != 0;
            std::memcpy(&y, &bits, sizeof y);
        } else {
            typedef std::int64_t I __attribute__((vector_size(16)));
            I bits;
            std::memcpy(&bits, &y, sizeof bits);
            bits &= (bits & std::int64_t(0x7FE0000000000000)) != 0;
            std::memcpy(&y, &bits, sizeof y);
        }
        return y;
    }

    // kwxcGenfilter::inline_process_2nd_denorm of two channels at once; the
    // state lives in registers between take() and give().
    template <int Q>
    struct Biquad
    {
        V c0, c1, c2, d1, d2;
        V u1, u2, v1, v2;

        // Both channels of one filter (the same coefficients).
        inline void take(const kwxcGenfilter<T, Q>& f)
        {
            c0 = pair(f.b0, f.b0);
            c1 = pair(f.b1, f.b1);
            c2 = pair(f.b2, f.b2);
            d1 = pair(f.a1, f.a1);
            d2 = pair(f.a2, f.a2);
            u1 = load(f.x1);
            u2 = load(f.x2);
            v1 = load(f.y1);
            v2 = load(f.y2);
        }
        inline void give(kwxcGenfilter<T, Q>& f) const
        {
            store(f.x1, u1);
            store(f.x2, u2);
            store(f.y1, v1);
            store(f.y2, v2);
        }

        // Channel 0 of filter a in lane 0, channel 0 of filter b in lane 1.
        inline void take(const kwxcGenfilter<T, Q>& a, const kwxcGenfilter<T, Q>& b)
        {
            c0 = pair(a.b0, b.b0);
            c1 = pair(a.b1, b.b1);
            c2 = pair(a.b2, b.b2);
            d1 = pair(a.a1, b.a1);
            d2 = pair(a.a2, b.a2);
            u1 = pair(a.x1[0], b.x1[0]);
            u2 = pair(a.x2[0], b.x2[0]);
            v1 = pair(a.y1[0], b.y1[0]);
            v2 = pair(a.y2[0], b.y2[0]);
        }
        inline void give(kwxcGenfilter<T, Q>& a, kwxcGenfilter<T, Q>& b) const
        {
            a.x1[0] = u1[0];
            b.x1[0] = u1[1];
            a.x2[0] = u2[0];
            b.x2[0] = u2[1];
            a.y1[0] = v1[0];
            b.y1[0] = v1[1];
            a.y2[0] = v2[0];
            b.y2[0] = v2[1];
        }

        inline V step(V u)
        {
            V y = c0 * u + c1 * u1 + c2 * u2 - d1 * v1 - d2 * v2;
            y = flush(y);
            u2 = u1;
            u1 = u;
            v2 = v1;
            v1 = y;
            return y;
        }
    };
};
