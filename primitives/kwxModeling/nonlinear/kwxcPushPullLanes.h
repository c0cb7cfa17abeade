#pragma once
// A push-pull output stage (kwxcTube3::process_pentode_os of a push-pull
// stage) with its two halves in vector lanes: the two grid filters and
// up-samplers step as one, and the four curve look-ups of a sub-sample (both
// halves on both table channels) as one. Every lane does the scalar
// path's operations in the same order and precision, so the output is bit for
// bit the stage's own; the down-sampler and the output filters stay the
// stage's scalar ones. load() takes the lane-held state from the stage,
// store() gives it back; between them the stage's own path must not run on
// that channel. Real-time engine only (four float lanes in one register).
#include <cstdint>

#include "kwxcTube3.h"
#include "kwxcTubeLanes.h"

template <typename T, int n>
class kwxcPushPullLanes
{
public:
    using Stage = kwxcTube3<T, n>;
    static_assert(sizeof(T) == 4, "four float lanes in one SSE register");
    typedef T V __attribute__((vector_size(4 * sizeof(T))));

    // False, and nothing taken, when the stage is not push-pull or has no
    // table to read (its own path then runs).
    bool load(Stage* s, int audioChannel)
    {
        if (s == nullptr || s->configuration != Stage::kPushPull || audioChannel < 0 || audioChannel > 1)
            return false;
        const T* t0 = s->lut.lookupTable(0);
        const T* t1 = s->lut.lookupTable(1);
        if (t0 == nullptr || t1 == nullptr)
            return false;
        stage = s;
        c = audioChannel;
        table[0] = table[1] = t0;
        table[2] = table[3] = t1;
        const T b0 = s->curveBias[0][c], b1 = s->curveBias[1][c];
        bias = V{b0, b0, b1, b1};
        lutMin = s->lut.getMin();
        invStep = s->lut.getInvStep();
        firstValue = V{t0[0], t0[0], t1[0], t1[0]};
        lastValue = V{t0[kBins - 1], t0[kBins - 1], t1[kBins - 1], t1[kBins - 1]};
        firstSlope = s->lut.getFirstSlope();
        lastSlope = s->lut.getLastSlope();
        previous = V{s->previousInputA[c], s->previousInputB[c], 0, 0};
        take(inputTone, s->inputToneFilter, s->inputToneFilterB);
        take(upsampling, s->upsamplingFilter, s->upsamplingFilterB);
        return true;
    }

    void store()
    {
        if (stage == nullptr)
            return;
        stage->previousInputA[c] = previous[0];
        stage->previousInputB[c] = previous[1];
        give(inputTone, stage->inputToneFilter, stage->inputToneFilterB);
        give(upsampling, stage->upsamplingFilter, stage->upsamplingFilterB);
        stage = nullptr;
    }

    // process_pentode_os(x, xOpposite, supply, channel) of the push-pull stage.
    [[gnu::always_inline]] T process(T x, T xOpposite, T supply)
    {
        const V ab = secondLate(inputTone, V{x, xOpposite, T(0), T(0)});
        const V mid = (previous + ab) * T(0.5f);
        previous = ab;
        const V s1 = secondLate(upsampling, mid);
        const V s2 = secondLate(upsampling, ab);
        const T p1 = curves(s1, supply);
        const T p2 = curves(s2, supply);
        const T r1 = stage->downsamplingFilter.inline_process_2nd_late(p1, c);
        const T r2 = stage->downsamplingFilter.inline_process_2nd_late(p2, c);
        const T v = (r1 + r2) * T(0.5f);
        const T U = stage->outputCouplingFilter.inline_process_1st_denorm(v, c);
        return -stage->outputToneFilter.inline_process_2nd_late(U, c);
    }

private:
    using Filter = kwxcGenfilter<T, n>;
    static constexpr int kBins = Stage::kBins;

    using Lanes = kwxcTubeLanes<T, n>;
    using Second = typename Lanes::Second;

    // Filter a in lane 0, b in lane 1 (coefficients and channel c's memory);
    // lanes 2 and 3 stay silent.
    void take(Second& f, const Filter& a, const Filter& b) const
    {
        f.b0 = V{a.b0, b.b0, 0, 0};
        f.b1 = V{a.b1, b.b1, 0, 0};
        f.b2 = V{a.b2, b.b2, 0, 0};
        f.a1 = V{a.a1, b.a1, 0, 0};
        f.a2 = V{a.a2, b.a2, 0, 0};
        f.x1 = V{a.x1[c], b.x1[c], 0, 0};
        f.x2 = V{a.x2[c], b.x2[c], 0, 0};
        f.y1 = V{a.y1[c], b.y1[c], 0, 0};
        f.y2 = V{a.y2[c], b.y2[c], 0, 0};
    }
    void give(const Second& f, Filter& a, Filter& b) const
    {
        a.x1[c] = f.x1[0];
        a.x2[c] = f.x2[0];
        a.y1[c] = f.y1[0];
        a.y2[c] = f.y2[0];
        b.x1[c] = f.x1[1];
        b.x2[c] = f.x2[1];
        b.y1[c] = f.y1[1];
        b.y2[c] = f.y2[1];
    }

    [[gnu::always_inline]] static V secondLate(Second& f, V x) { return Lanes::secondLate(f, x); }

    [[gnu::always_inline]] V lookup(V u) const
    {
        return kwxLaneLookup<kBins>(table, u, firstValue, firstSlope, lastValue, lastSlope);
    }

    // The push-pull curve difference of one sub-sample: lanes (a, b) of s on
    // table channel 0 and on table channel 1, weighted by the supply.
    [[gnu::always_inline]] T curves(V s, T supply) const
    {
        const V grid = __builtin_shufflevector(s, s, 0, 1, 0, 1);
        const V y = lookup(((bias + grid) - lutMin) * invStep);
        const T d0 = y[0] - y[1];
        if (supply == T(1))
            return d0;
        const T d1 = y[2] - y[3];
        return d0 * supply + d1 * (T(1) - supply);
    }

    Stage* stage = nullptr;
    int c = 0;
    const T* table[4] = {};
    V bias{}, firstValue{}, lastValue{};
    T lutMin = 0, invStep = 0, firstSlope = 0, lastSlope = 0;
    V previous{};
    Second inputTone{}, upsampling{};
};
