#pragma once
// Two channels of one serial stage in the two lanes of a vector: lane 0 is the
// left channel, lane 1 the right. Every lane computes what the scalar step
// computes, in the same order and precision (no contraction), flush included,
// so a stereo pair costs about what one channel does and gives the same bits.
#include <cstdint>
#include <cstring>

#include "kwxFlushDenormal.h"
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
    static inline V flush(V y) { return kwxFlushDenormalLanes<T>(y); }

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

// Two biquads in series on a float stereo pair in the four lanes of one
// vector, a step apart: lanes 0 and 1 hold filter a (left, right), lanes 2
// and 3 filter b, which takes link(its input a step earlier, a's output a step
// earlier). Each lane computes inline_process_2nd_denorm of its filter and
// channel (channel 0 of the filters a0/b0 on the left, of a1/b1 on the right);
// in the first and the last step the lanes without a sample keep their state.
template <int Q>
struct kwxStereoChainOfTwo
{
    typedef float V __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    V c0, c1, c2, d1, d2, u1, u2, v1, v2;

    // Left lanes: channel 0 of a0 and b0; right lanes: channel 0 of a1 and b1.
    void take(const kwxcGenfilter<float, Q>& a0, const kwxcGenfilter<float, Q>& a1, const kwxcGenfilter<float, Q>& b0,
              const kwxcGenfilter<float, Q>& b1)
    {
        c0 = V{a0.b0, a1.b0, b0.b0, b1.b0};
        c1 = V{a0.b1, a1.b1, b0.b1, b1.b1};
        c2 = V{a0.b2, a1.b2, b0.b2, b1.b2};
        d1 = V{a0.a1, a1.a1, b0.a1, b1.a1};
        d2 = V{a0.a2, a1.a2, b0.a2, b1.a2};
        u1 = V{a0.x1[0], a1.x1[0], b0.x1[0], b1.x1[0]};
        u2 = V{a0.x2[0], a1.x2[0], b0.x2[0], b1.x2[0]};
        v1 = V{a0.y1[0], a1.y1[0], b0.y1[0], b1.y1[0]};
        v2 = V{a0.y2[0], a1.y2[0], b0.y2[0], b1.y2[0]};
    }
    static void put(V v, float& p0, float& p1, float& p2, float& p3)
    {
        p0 = v[0];
        p1 = v[1];
        p2 = v[2];
        p3 = v[3];
    }
    void give(kwxcGenfilter<float, Q>& a0, kwxcGenfilter<float, Q>& a1, kwxcGenfilter<float, Q>& b0,
              kwxcGenfilter<float, Q>& b1) const
    {
        put(u1, a0.x1[0], a1.x1[0], b0.x1[0], b1.x1[0]);
        put(u2, a0.x2[0], a1.x2[0], b0.x2[0], b1.x2[0]);
        put(v1, a0.y1[0], a1.y1[0], b0.y1[0], b1.y1[0]);
        put(v2, a0.y2[0], a1.y2[0], b0.y2[0], b1.y2[0]);
    }
    inline V step(V u)
    {
        const V y = kwxFlushDenormalLanes<float>(c0 * u + c1 * u1 + c2 * u2 - d1 * v1 - d2 * v2);
        u2 = u1;
        u1 = u;
        v2 = v1;
        v1 = y;
        return y;
    }
    inline V stepSome(V u, I active)
    {
        const V o1 = u1, o2 = u2, p1 = v1, p2 = v2;
        const V y = step(u);
        u1 = active ? u1 : o1;
        u2 = active ? u2 : o2;
        v1 = active ? v1 : p1;
        v2 = active ? v2 : p2;
        return y;
    }

    // n samples of x0 (left) and x1 (right) through a then b, results into
    // y0, y1 (which may be x0, x1). link(input of a, output of a) gives b's input.
    template <typename Link>
    void run(const float* x0, const float* x1, float* y0, float* y1, int n, Link link)
    {
        if (n <= 0)
            return;
        V in = V{x0[0], x1[0], 0.0f, 0.0f};
        V y = stepSome(in, I{-1, -1, 0, 0});
        for (int s = 1; s < n; ++s) {
            const V b = link(in, y);
            in = V{x0[s], x1[s], b[0], b[1]};
            y = step(in);
            y0[s - 1] = y[2];
            y1[s - 1] = y[3];
        }
        const V b = link(in, y);
        y = stepSome(V{0.0f, 0.0f, b[0], b[1]}, I{0, 0, -1, -1});
        y0[n - 1] = y[2];
        y1[n - 1] = y[3];
    }
};
