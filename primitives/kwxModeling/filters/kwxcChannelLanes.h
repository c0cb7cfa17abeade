#pragma once
// The two audio channels of one serial chain in lanes 0 and 1 of a float
// vector (lanes 2 and 3 ride along and are never stored). Each step reads its
// coefficients and both channels' memories from the filter itself and writes
// the memories back, doing per lane the scalar step's operations in the same
// order and precision (flush included), so a lane gives bit for bit what the
// step of its channel gives, and the filters stay in step with their scalar
// paths from one sample to the next. Float engine only (SSE2).
#include <cstdint>

#include <emmintrin.h>

#include "kwxcGenfilter.h"

namespace kwxChannelLanes {

typedef float V __attribute__((vector_size(16)));
typedef std::int32_t VI __attribute__((vector_size(16)));
typedef double VD __attribute__((vector_size(16)));

// Channels 0 and 1 of a per-channel array; lanes 2 and 3 zero.
[[gnu::always_inline]] inline V pair(const float* p)
{
    return (V)_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
[[gnu::always_inline]] inline void put(float* p, V v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), (__m128i)v);
}
// Two channels' arrays in lanes 0, 1 (a) and 2, 3 (b), and back.
[[gnu::always_inline]] inline V quad(const float* a, const float* b)
{
    return (V)_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}
[[gnu::always_inline]] inline void putQuad(float* a, float* b, V v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a), (__m128i)v);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b), (__m128)v);
}
[[gnu::always_inline]] inline V splat(float s)
{
    return V{s, s, s, s};
}
[[gnu::always_inline]] inline V both(float a, float b)
{
    return V{a, b, 0.0f, 0.0f};
}

// kwxFlushDenormal, lane by lane. The mask is applied behind a branch on the
// lanes in Lanes (a bit per lane), so that while the signal is loud it adds no
// latency to the chain (the scalar flush is a predicted branch too). The
// channel chains test lanes 0 and 1 and keep lanes 2 and 3 at zero or normal
// values; forms that carry signal in lanes 2 and 3 test all four.
template <int Lanes = 3>
[[gnu::always_inline]] inline V flush(V y)
{
    // |y| below the smallest normal: exponent field 0 (NaN compares false).
    const VI tiny = (V)((VI)y & 0x7FFFFFFF) < 0x1p-126f;
    if (__builtin_expect((_mm_movemask_ps((__m128)tiny) & Lanes) != 0, 0))
        return (V)(~tiny & (VI)y);
    return y;
}

// float(double(x) * a) and float(double(x) * a * b) of lanes 0 and 1.
[[gnu::always_inline]] inline V timesDouble(V x, double a)
{
    const VD d = (VD)_mm_cvtps_pd((__m128)x) * a;
    return (V)_mm_cvtpd_ps((__m128d)d);
}
[[gnu::always_inline]] inline V timesDouble(V x, double a, double b)
{
    const VD d = (VD)_mm_cvtps_pd((__m128)x) * a * b;
    return (V)_mm_cvtpd_ps((__m128d)d);
}

// Lane c through a scalar step of channel c, for the parts that stay scalar.
// Lanes 2 and 3 cleared.
[[gnu::always_inline]] inline V two(V v)
{
    return (V)((VI)v & VI{-1, -1, 0, 0});
}

template <typename Fn>
[[gnu::always_inline]] inline V perChannel(V x, Fn&& fn)
{
    const float a = fn(x[0], 0);
    const float b = fn(x[1], 1);
    return both(a, b);
}

// kwxcGenfilter's steps with the coefficients taken once (per block) into
// vectors, so that the per-sample step does not broadcast them again. The filter's
// coefficients must not change while one of these is in use.
template <int Q>
struct First
{
    V b0{}, b1{}, pole{};

    First() = default;
    explicit First(const kwxcGenfilter<float, Q>& g) : b0(splat(g.b0_1st)), b1(splat(g.b1_1st)), pole(splat(g.pole1))
    {
    }
    [[gnu::always_inline]] V operator()(kwxcGenfilter<float, Q>& f, V x) const
    {
        const V y = flush(b0 * x + b1 * pair(f.x1) + pole * pair(f.y1));
        put(f.y1, y);
        put(f.x1, x);
        return y;
    }
};

// Late: inline_process_2nd_late; otherwise inline_process_2nd_denorm.
template <int Q, bool Late>
struct Second
{
    V b0{}, b1{}, b2{}, a1{}, a2{};

    Second() = default;
    explicit Second(const kwxcGenfilter<float, Q>& g)
        : b0(splat(g.b0)), b1(splat(g.b1)), b2(splat(g.b2)), a1(splat(g.a1)), a2(splat(g.a2))
    {
    }
    [[gnu::always_inline]] V operator()(kwxcGenfilter<float, Q>& f, V x) const
    {
        const V x1 = pair(f.x1), y1 = pair(f.y1);
        V y;
        if constexpr (Late) {
            const V zeros = b1 * x1 + b2 * pair(f.x2);
            const V poles = -(a1 * y1) - a2 * pair(f.y2);
            y = flush((b0 * x + zeros) + poles);
        } else {
            y = flush(b0 * x + b1 * x1 + b2 * pair(f.x2) - a1 * y1 - a2 * pair(f.y2));
        }
        put(f.x2, x1);
        put(f.x1, x);
        put(f.y2, y1);
        put(f.y1, y);
        return y;
    }
};
template <int Q>
using Late = Second<Q, true>;
template <int Q>
using Denorm = Second<Q, false>;

// The same for stages that compute in double precision: channel c in lane c
// of a two-lane double vector.
typedef std::int64_t VL __attribute__((vector_size(16)));

[[gnu::always_inline]] inline VD pairD(const double* p)
{
    return (VD)_mm_loadu_pd(p);
}
[[gnu::always_inline]] inline void putD(double* p, VD v)
{
    _mm_storeu_pd(p, (__m128d)v);
}
[[gnu::always_inline]] inline VD splatD(double s)
{
    return VD{s, s};
}

// kwxFlushDenormal for double (exponent field 0 or 1 gives +0), behind a
// branch like flush(). NaN and infinity stay.
[[gnu::always_inline]] inline VD flushD(VD y)
{
    const VL tiny = (VD)((VL)y & 0x7FFFFFFFFFFFFFFF) < 0x1p-1021;
    if (__builtin_expect(_mm_movemask_pd((__m128d)tiny) != 0, 0))
        return (VD)(~tiny & (VL)y);
    return y;
}

template <int Q>
struct FirstD
{
    VD b0{}, b1{}, pole{};

    FirstD() = default;
    explicit FirstD(const kwxcGenfilter<double, Q>& g)
        : b0(splatD(g.b0_1st)), b1(splatD(g.b1_1st)), pole(splatD(g.pole1))
    {
    }
    [[gnu::always_inline]] VD operator()(kwxcGenfilter<double, Q>& f, VD x) const
    {
        const VD y = flushD(b0 * x + b1 * pairD(f.x1) + pole * pairD(f.y1));
        putD(f.y1, y);
        putD(f.x1, x);
        return y;
    }
};

template <int Q>
struct LateD
{
    VD b0{}, b1{}, b2{}, a1{}, a2{};

    LateD() = default;
    explicit LateD(const kwxcGenfilter<double, Q>& g)
        : b0(splatD(g.b0)), b1(splatD(g.b1)), b2(splatD(g.b2)), a1(splatD(g.a1)), a2(splatD(g.a2))
    {
    }
    [[gnu::always_inline]] VD operator()(kwxcGenfilter<double, Q>& f, VD x) const
    {
        const VD x1 = pairD(f.x1), y1 = pairD(f.y1);
        const VD zeros = b1 * x1 + b2 * pairD(f.x2);
        const VD poles = -(a1 * y1) - a2 * pairD(f.y2);
        const VD y = flushD((b0 * x + zeros) + poles);
        putD(f.x2, x1);
        putD(f.x1, x);
        putD(f.y2, y1);
        putD(f.y1, y);
        return y;
    }
};

} // namespace kwxChannelLanes
