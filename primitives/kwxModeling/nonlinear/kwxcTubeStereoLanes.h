#pragma once
// The plate-follower and push-pull paths of one tube stage on both audio
// channels at once: channel c in lane c of a float vector (kwxChannelLanes),
// or of a double vector for a stage that computes in double. Each lane does
// the operations of the stage's scalar path on its channel in the same order
// and precision, the supply form chosen per lane (exactly 1 takes the
// full-supply form, as the scalar path decides per call), so the result is bit
// for bit that of process_triode_os, process_pentode_os and process_triode on
// each channel. load() takes the tables and coefficients once per block (they
// must not change until the block ends); the state stays in the stage, so its
// scalar paths can take over between samples. Real-time engine only.
#include <cstdint>

#include "kwxcChannelLanes.h"
#include "kwxcTube3.h"
#include "kwxcTubeLanes.h"

// kwxLaneLookup with the common case first: when every lane lies inside the
// table the end branches are not formed, which takes their selects off the
// look-up's latency. The result is the same in every case.
template <int kBins>
[[gnu::always_inline]] inline kwxChannelLanes::V kwxStereoLookup(const float* const (&table)[4], kwxChannelLanes::V u,
                                                                 kwxChannelLanes::V firstValue, float firstSlope,
                                                                 kwxChannelLanes::V lastValue, float lastSlope)
{
    using V = kwxChannelLanes::V;
    using VI = kwxChannelLanes::VI;
    const VI inside = (u >= 0.0f) & (u < float(kBins - 1));
    if (__builtin_expect(_mm_movemask_ps((__m128)inside) == 0xF, 1)) {
        const VI i = __builtin_convertvector(u, VI);
        // Inside the table the indices are small and not negative. Each lane's
        // two neighbours come in one load; two unpacks sort them into lanes.
        const __m128i both = (__m128i)i;
        const unsigned long long i01 = std::uint64_t(_mm_cvtsi128_si64(both));
        const unsigned long long i23 = std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both)));
        auto neighbours = [](const float* t, unsigned k) __attribute__((always_inline)) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + k)));
        };
        const __m128 p0 = neighbours(table[0], unsigned(i01)), p1 = neighbours(table[1], unsigned(i01 >> 32));
        const __m128 p2 = neighbours(table[2], unsigned(i23)), p3 = neighbours(table[3], unsigned(i23 >> 32));
        const __m128 low01 = _mm_unpacklo_ps(p0, p1);  // lo0 lo1 hi0 hi1
        const __m128 low23 = _mm_unpacklo_ps(p2, p3);  // lo2 lo3 hi2 hi3
        const V lo = (V)_mm_movelh_ps(low01, low23);
        const V hi = (V)_mm_movehl_ps(low23, low01);
        const V f = u - __builtin_convertvector(i, V);
        const V g = __builtin_convertvector(i + 1, V) - u;
        return g * lo + f * hi;
    }
    return kwxLaneLookup<kBins>(table, u, firstValue, firstSlope, lastValue, lastSlope);
}

template <int n>
class kwxcTubeStereoLanes
{
public:
    using Stage = kwxcTube3<float, n>;
    using V = kwxChannelLanes::V;
    using VI = kwxChannelLanes::VI;
    static constexpr int kBins = Stage::kBins;

    // Takes the stage's tables, constants and filter coefficients (once per
    // block). False when a table is missing: the stage's own path has to run.
    bool load(Stage& s)
    {
        const float* t0 = s.lut.lookupTable(0);
        const float* t1 = s.lut.lookupTable(1);
        if (t0 == nullptr || t1 == nullptr)
            return false;
        table[0] = table[1] = t0;
        table[2] = table[3] = t1;
        const float lo = s.lut.getMin();
        invStep = s.lut.getInvStep();
        // [curve][channel]: lanes 0, 1 curve 0, lanes 2, 3 curve 1.
        const V bias = V{s.curveBias[0][0], s.curveBias[0][1], s.curveBias[1][0], s.curveBias[1][1]};
        restPosition = (bias - lo) * invStep;
        firstValue = V{t0[0], t0[0], t1[0], t1[0]};
        lastValue = V{t0[kBins - 1], t0[kBins - 1], t1[kBins - 1], t1[kBins - 1]};
        firstSlope = s.lut.getFirstSlope();
        lastSlope = s.lut.getLastSlope();
        const float g0 = s.gridCurrentThreshold[0], g1 = s.gridCurrentThreshold[1];
        gridThreshold = V{g0, g0, g1, g1};
        gridGain = s.gridCurrentGain;
        linearSlope = V{s.linearSlope[0], s.linearSlope[0], s.linearSlope[1], s.linearSlope[1]};
        linearOffset = V{s.linearOffset[0], s.linearOffset[0], s.linearOffset[1], s.linearOffset[1]};
        distortionGain = s.distortionGain;
        stage = &s;
        inputTone = Late(s.inputToneFilter);
        cathodeBypass = First(s.cathodeBypassFilter);
        miller = First(s.millerFilter);
        upsampling = Late(s.upsamplingFilter);
        distortionOs = First(s.distortionFilterOs);
        cathodeOs = First(s.cathodeFilterOs);
        cathodeHighPassOs = First(s.cathodeHighPassOs);
        downsampling = Late(s.downsamplingFilter);
        outputCoupling = First(s.outputCouplingFilter);
        outputTone = Late(s.outputToneFilter);
        return true;
    }

    // process_triode_os(x, supply, c) of the loaded stage on each lane.
    [[gnu::always_inline]] V triodeOs(V x, V supply) const
    {
        using namespace kwxChannelLanes;
        Stage& s = *stage;
        const VI full = supply == 1.0f;
        const V tone = inputTone(s.inputToneFilter, flush(x));
        const V g = miller(s.millerFilter, cathodeBypass(s.cathodeBypassFilter, tone));
        const V mid = (pair(s.previousInput) + g) * 0.5f;
        put(s.previousInput, g);
        const V s1 = upsampling(s.upsamplingFilter, mid);
        const V s2 = upsampling(s.upsamplingFilter, g);
        const V idle = pair(s.idleOutput);
        auto subSample = [&](V sub, V f, V& plate) __attribute__((always_inline)) {
            V Y, D;
            evaluate(sub, f, supply, full, Y, D);
            const V E = distortionOs(s.distortionFilterOs, D);
            plate = Y - idle;
            return cathodeHighPassOs(s.cathodeHighPassOs, cathodeOs(s.cathodeFilterOs, plate)) - E;
        };
        V o1, o2;
        const V f1 = subSample(s1, pair(s.cathodeFeedback), o1);
        put(s.cathodeFeedback, subSample(s2, f1, o2));
        const V r1 = downsampling(s.downsamplingFilter, -o1);
        const V r2 = downsampling(s.downsamplingFilter, -o2);
        const V P = outputCoupling(s.outputCouplingFilter, (r1 + r2) * 0.5f);
        return outputTone(s.outputToneFilter, P);
    }

    Stage* stage = nullptr;

private:
    using First = kwxChannelLanes::First<n>;
    using Late = kwxChannelLanes::Late<n>;
    Late inputTone, upsampling, downsampling, outputTone;
    First cathodeBypass, miller, distortionOs, cathodeOs, cathodeHighPassOs, outputCoupling;

    [[gnu::always_inline]] static V low(V v) { return __builtin_shufflevector(v, v, 0, 1, 0, 1); }
    [[gnu::always_inline]] static V high(V v) { return __builtin_shufflevector(v, v, 2, 3, 2, 3); }

    // evaluateCurves of both channels: both curves of a channel side by side
    // in one look-up; the full-supply lanes take curve 0 alone.
    [[gnu::always_inline]] void evaluate(V s, V f, V supply, VI full, V& Y, V& D) const
    {
        const V grid = low(s * invStep);
        const V back = low(f * invStep);
        const V u = (restPosition + grid) - back;
        const V y = kwxStereoLookup<kBins>(table, u, firstValue, firstSlope, lastValue, lastSlope);
        const V excess = low(s) - gridThreshold;
        // MAXPS(excess, 0) is excess > 0 ? excess : 0, as the scalar path.
        const V a = y - gridGain * (V)_mm_max_ps((__m128)excess, _mm_setzero_ps());
        const V tangent = linearSlope * u + linearOffset;
        // Lanes 2 and 3 of the results stay zero.
        const V rest = kwxChannelLanes::two(1.0f - supply);
        const V mixed = a * supply + high(a) * rest;
        const V mixedTangent = tangent * supply + high(tangent) * rest;
        // Decided per sample as the scalar path decides per call; the branch
        // is known early (the supply is), the selects would wait on the curves.
        const int fullLanes = _mm_movemask_ps((__m128)full) & 3;
        if (__builtin_expect(fullLanes == 0, 1)) {
            Y = mixed;
            D = (mixed - mixedTangent) * distortionGain;
        } else if (fullLanes == 3) {
            Y = kwxChannelLanes::two(a);
            D = kwxChannelLanes::two((a - tangent) * distortionGain);
        } else {
            Y = full ? a : mixed;
            D = full ? (a - tangent) * distortionGain : (mixed - mixedTangent) * distortionGain;
        }
    }

    const float* table[4] = {};
    V restPosition{}, firstValue{}, lastValue{}, gridThreshold{}, linearSlope{}, linearOffset{};
    float invStep = 0, firstSlope = 0, lastSlope = 0, gridGain = 0, distortionGain = 0;
};

// process_pentode_os(x, 0, supply, c) of a push-pull stage on both channels:
// the in-phase halves in lanes 0 and 1, the opposite halves in lanes 2 and 3
// through the grid filters and up-samplers, then per sub-sample one look-up
// of both halves of both channels on each curve.
template <int n>
class kwxcPushPullStereoLanes
{
public:
    using Stage = kwxcTube3<float, n>;
    using V = kwxChannelLanes::V;
    using VI = kwxChannelLanes::VI;
    static constexpr int kBins = Stage::kBins;

    // False when the stage is not push-pull or a table is missing.
    bool load(Stage& s)
    {
        const float* t0 = s.lut.lookupTable(0);
        const float* t1 = s.lut.lookupTable(1);
        if (s.configuration != Stage::kPushPull || t0 == nullptr || t1 == nullptr)
            return false;
        table0[0] = table0[1] = table0[2] = table0[3] = t0;
        table1[0] = table1[1] = table1[2] = table1[3] = t1;
        bias0 = V{s.curveBias[0][0], s.curveBias[0][1], s.curveBias[0][0], s.curveBias[0][1]};
        bias1 = V{s.curveBias[1][0], s.curveBias[1][1], s.curveBias[1][0], s.curveBias[1][1]};
        lutMin = s.lut.getMin();
        invStep = s.lut.getInvStep();
        first0 = kwxChannelLanes::splat(t0[0]);
        last0 = kwxChannelLanes::splat(t0[kBins - 1]);
        first1 = kwxChannelLanes::splat(t1[0]);
        last1 = kwxChannelLanes::splat(t1[kBins - 1]);
        firstSlope = s.lut.getFirstSlope();
        lastSlope = s.lut.getLastSlope();
        stage = &s;
        inputTone = Halves(s.inputToneFilter, s.inputToneFilterB);
        upsampling = Halves(s.upsamplingFilter, s.upsamplingFilterB);
        downsampling = Late(s.downsamplingFilter);
        outputCoupling = First(s.outputCouplingFilter);
        outputTone = Late(s.outputToneFilter);
        return true;
    }

    [[gnu::always_inline]] V process(V x, V supply) const
    {
        using namespace kwxChannelLanes;
        Stage& s = *stage;
        const V ab = inputTone(s.inputToneFilter, s.inputToneFilterB, two(x));
        const V mid = (quad(s.previousInputA, s.previousInputB) + ab) * 0.5f;
        putQuad(s.previousInputA, s.previousInputB, ab);
        const V s1 = upsampling(s.upsamplingFilter, s.upsamplingFilterB, mid);
        const V s2 = upsampling(s.upsamplingFilter, s.upsamplingFilterB, ab);
        const VI full = supply == 1.0f;
        const bool anySag = !(full[0] && full[1]);
        const V r1 = downsampling(s.downsamplingFilter, curves(s1, supply, full, anySag));
        const V r2 = downsampling(s.downsamplingFilter, curves(s2, supply, full, anySag));
        const V U = outputCoupling(s.outputCouplingFilter, (r1 + r2) * 0.5f);
        return -outputTone(s.outputToneFilter, U);
    }

private:
    using Filter = kwxcGenfilter<float, n>;
    using First = kwxChannelLanes::First<n>;
    using Late = kwxChannelLanes::Late<n>;

    // inline_process_2nd_late of filter a on lanes 0, 1 and of b on lanes 2, 3.
    struct Halves
    {
        V b0{}, b1{}, b2{}, a1{}, a2{};

        Halves() = default;
        Halves(const Filter& fa, const Filter& fb)
            : b0{fa.b0, fa.b0, fb.b0, fb.b0}, b1{fa.b1, fa.b1, fb.b1, fb.b1}, b2{fa.b2, fa.b2, fb.b2, fb.b2},
              a1{fa.a1, fa.a1, fb.a1, fb.a1}, a2{fa.a2, fa.a2, fb.a2, fb.a2}
        {
        }
        [[gnu::always_inline]] V operator()(Filter& a, Filter& b, V x) const
        {
            using namespace kwxChannelLanes;
            const V x1 = quad(a.x1, b.x1), y1 = quad(a.y1, b.y1);
            const V zeros = b1 * x1 + b2 * quad(a.x2, b.x2);
            const V poles = -(a1 * y1) - a2 * quad(a.y2, b.y2);
            const V y = flush<0xF>((b0 * x + zeros) + poles);
            putQuad(a.x2, b.x2, x1);
            putQuad(a.x1, b.x1, x);
            putQuad(a.y2, b.y2, y1);
            putQuad(a.y1, b.y1, y);
            return y;
        }
    };

    Stage* stage = nullptr;
    Halves inputTone, upsampling;
    Late downsampling, outputTone;
    First outputCoupling;

    [[gnu::always_inline]] static V high(V v) { return __builtin_shufflevector(v, v, 2, 3, 2, 3); }

    // pushPullCurves of both channels: lanes (a of channel 0, a of 1, b of 0,
    // b of 1) at the grid samples s.
    [[gnu::always_inline]] V curves(V s, V supply, VI full, bool anySag) const
    {
        const V y0 = kwxStereoLookup<kBins>(table0, ((bias0 + s) - lutMin) * invStep, first0, firstSlope, last0,
                                          lastSlope);
        const V d0 = y0 - high(y0);
        if (!anySag)
            return d0;
        const V y1 = kwxStereoLookup<kBins>(table1, ((bias1 + s) - lutMin) * invStep, first1, firstSlope, last1,
                                          lastSlope);
        const V d1 = y1 - high(y1);
        return full ? d0 : d0 * supply + d1 * (1.0f - supply);
    }

    const float* table0[4] = {};
    const float* table1[4] = {};
    V bias0{}, bias1{}, first0{}, last0{}, first1{}, last1{};
    float lutMin = 0, invStep = 0, firstSlope = 0, lastSlope = 0;
};

// process_triode(x, 1, c) of a double-precision plate follower on both
// channels, channel c in lane c of a two-lane double vector. At supply 1 the
// scalar path takes the full-supply form, which this is.
template <int n>
class kwxcTriodeStereoLanesD
{
public:
    using Stage = kwxcTube3<double, n>;
    using VD = kwxChannelLanes::VD;
    using VL = kwxChannelLanes::VL;
    static constexpr int kBins = Stage::kBins;

    // False when the stage has no table: its own path has to run.
    bool load(Stage& s)
    {
        table = s.lut.lookupTable(0);
        if (table == nullptr)
            return false;
        stage = &s;
        const double lo = s.lut.getMin();
        invStep = kwxChannelLanes::splatD(s.lut.getInvStep());
        restPosition = VD{(s.curveBias[0][0] - lo) * invStep[0], (s.curveBias[0][1] - lo) * invStep[0]};
        threshold = kwxChannelLanes::splatD(s.gridCurrentThreshold[0]);
        gridGain = kwxChannelLanes::splatD(s.gridCurrentGain);
        linearSlope = kwxChannelLanes::splatD(s.linearSlope[0]);
        linearOffset = kwxChannelLanes::splatD(s.linearOffset[0]);
        distortionGain = kwxChannelLanes::splatD(s.distortionGain);
        inputTone = LateD(s.inputToneFilter);
        cathodeBypass = FirstD(s.cathodeBypassFilter);
        miller = FirstD(s.millerFilter);
        distortion = FirstD(s.distortionFilter);
        cathode = FirstD(s.cathodeFilter);
        cathodeHighPass = FirstD(s.cathodeHighPass);
        outputCoupling = FirstD(s.outputCouplingFilter);
        outputTone = LateD(s.outputToneFilter);
        return true;
    }

    [[gnu::always_inline]] VD triode(VD x) const
    {
        using namespace kwxChannelLanes;
        Stage& s = *stage;
        const VD tone = inputTone(s.inputToneFilter, flushD(x));
        const VD g = miller(s.millerFilter, cathodeBypass(s.cathodeBypassFilter, tone));
        const VD u = (restPosition + g * invStep) - pairD(s.cathodeFeedback) * invStep;
        const VD excess = g - threshold;
        const VD a = lookup(u) - gridGain * (VD)_mm_max_pd((__m128d)excess, _mm_setzero_pd());
        const VD D = (a - (linearSlope * u + linearOffset)) * distortionGain;
        const VD E = distortion(s.distortionFilter, D);
        putD(s.cathodeFeedback, cathodeHighPass(s.cathodeHighPass, cathode(s.cathodeFilter, a)) - E);
        return -outputTone(s.outputToneFilter, outputCoupling(s.outputCouplingFilter, a - pairD(s.idleOutput)));
    }

private:
    using FirstD = kwxChannelLanes::FirstD<n>;
    using LateD = kwxChannelLanes::LateD<n>;

    // kwxcAutoLut::lookupPosition on table channel 0; the rare lanes outside
    // the table take the stage's own look-up.
    [[gnu::always_inline]] VD lookup(VD u) const
    {
        const VL inside = (u >= 0.0) & (u < double(kBins - 1));
        if (__builtin_expect(_mm_movemask_pd((__m128d)inside) == 3, 1)) {
            const __m128i i = _mm_cvttpd_epi32((__m128d)u);
            const unsigned long long i01 = std::uint64_t(_mm_cvtsi128_si64(i));
            const int i0 = int(i01), i1 = int(i01 >> 32);
            // Each lane's two neighbours in one load, then sorted into lanes.
            const __m128d p0 = _mm_loadu_pd(table + unsigned(i0)), p1 = _mm_loadu_pd(table + unsigned(i1));
            const VD lo = (VD)_mm_unpacklo_pd(p0, p1);
            const VD hi = (VD)_mm_unpackhi_pd(p0, p1);
            const VD f = u - VD{double(i0), double(i1)};
            const VD g = VD{double(i0 + 1), double(i1 + 1)} - u;
            return g * lo + f * hi;
        }
        return VD{stage->lut.lookupPosition(u[0], 0), stage->lut.lookupPosition(u[1], 0)};
    }

    Stage* stage = nullptr;
    const double* table = nullptr;
    VD invStep{}, restPosition{}, threshold{}, gridGain{}, linearSlope{}, linearOffset{}, distortionGain{};
    LateD inputTone, outputTone;
    FirstD cathodeBypass, miller, distortion, cathode, cathodeHighPass, outputCoupling;
};
