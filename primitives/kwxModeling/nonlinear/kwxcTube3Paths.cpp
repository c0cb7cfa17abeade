// Per-sample signal paths of the tube stage. No allocation, no call into a
// library, no lock; every filter output is flushed when denormal. The
// second-order filters run their late-input grouping (shorter input path).
#include "kwxcTube3.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Grid-current excess s - threshold when s is above the threshold, else 0.
// Taken on the difference (s > t and s - t > 0 agree for all values; NaN gives
// 0) so that it is one max instruction instead of a branch on the signal, which
// a driven stage crosses twice per period. MAXSS/MAXSD a, 0 is exactly
// a > 0 ? a : 0, signed zeros and NaN included.
inline float gridExcess(float s, float threshold)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(s - threshold), _mm_setzero_ps()));
#else
    const float d = s - threshold;
    return d > 0.0f ? d : 0.0f;
#endif
}

inline double gridExcess(double s, double threshold)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(s - threshold), _mm_setzero_pd()));
#else
    const double d = s - threshold;
    return d > 0.0 ? d : 0.0;
#endif
}

} // namespace

// Plate-follower curve evaluation at grid sample s with cathode feedback f.
// A supply of exactly 1 weights curve 1 by 0: the paths then take the
// FullSupply form, which skips curve 1 (the sum is the same). Every preamp
// stage passes 1; the paths decide once per call, not per sub-sample.
// The grid voltage is formed in table units, ((bias - min) / step + s / step)
// - f / step: the feedback, which closes the stage's loop, then waits on one
// multiply and one subtraction. At rest (s and f zero) the position is
// exactly the one the rest output was taken at. Forced inline: it is the heart
// of every plate follower, and the stepped paths use it several times.
template <typename T, int n>
template <bool FullSupply>
[[gnu::always_inline]] inline void kwxcTube3<T, n>::evaluateCurves(T s, T f, T supply, int channel, T& Y, T& D) const
{
    const T lo = lut.getMin();
    const T inv = lut.getInvStep();
    const T grid = s * inv;
    const T back = f * inv;
    if constexpr (FullSupply) {
        (void)supply;
        const T u0 = ((curveBias[0][channel] - lo) * inv + grid) - back;
        const T y0 = lut.lookupPosition(u0, 0);
        const T a0 = y0 - gridCurrentGain * gridExcess(s, gridCurrentThreshold[0]);
        const T t0 = linearSlope[0] * u0 + linearOffset[0];
        Y = a0;
        D = (a0 - t0) * distortionGain;
    } else {
        const T u0 = ((curveBias[0][channel] - lo) * inv + grid) - back;
        const T u1 = ((curveBias[1][channel] - lo) * inv + grid) - back;
        const T y0 = lut.lookupPosition(u0, 0);
        const T y1 = lut.lookupPosition(u1, 1);
        const T e0 = gridExcess(s, gridCurrentThreshold[0]);
        const T e1 = gridExcess(s, gridCurrentThreshold[1]);
        const T rest = T(1) - supply;
        Y = (y0 - gridCurrentGain * e0) * supply + (y1 - gridCurrentGain * e1) * rest;
        const T tangent =
            (linearSlope[0] * u0 + linearOffset[0]) * supply + (linearSlope[1] * u1 + linearOffset[1]) * rest;
        D = (Y - tangent) * distortionGain;
    }
}

// Push-pull curve difference of the grid samples a and b (biases per curve).
// Forced inline: left to itself the compiler made it a call per sub-sample.
template <typename T, int n>
[[gnu::always_inline]] inline T kwxcTube3<T, n>::pushPullCurves(T a, T b, T supply, int channel) const
{
    const T bias0 = curveBias[0][channel];
    const T d0 = lut.lookupUpValue(bias0 + a, 0) - lut.lookupUpValue(bias0 + b, 0);
    if (supply == T(1))
        return d0;
    const T bias1 = curveBias[1][channel];
    const T d1 = lut.lookupUpValue(bias1 + a, 1) - lut.lookupUpValue(bias1 + b, 1);
    return d0 * supply + d1 * (T(1) - supply);
}

template <typename T, int n>
inline T kwxcTube3<T, n>::gridChain(T x, int channel)
{
    return millerFilter.inline_process_1st_denorm(
        cathodeBypassFilter.inline_process_1st_denorm(inputToneFilter.inline_process_2nd_late(x, channel), channel),
        channel);
}

// A plate follower at the base rate, for K distinct stages: each step is taken
// for every stage before the next step. The stages share no state, so the
// order between them changes nothing; K = 1 is the single stage. These forms
// are forced inline: left to itself the compiler called them per sample with
// the samples passed through memory.
template <typename T, int n>
template <bool FullSupply, int K>
[[gnu::always_inline]] inline void kwxcTube3<T, n>::plateFollowers(kwxcTube3* const (&stages)[K], const T (&x)[K],
                                                                   T (&y)[K], T supply, int channel)
{
    T g[K], Y[K], D[K];
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k)
        g[k] = stages[k]->gridChain(kwxFlushDenormal(x[k]), channel);
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
        kwxcTube3& t = *stages[k];
        t.template evaluateCurves<FullSupply>(g[k], t.cathodeFeedback[channel], supply, channel, Y[k], D[k]);
    }
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
        kwxcTube3& t = *stages[k];
        const T E = t.distortionFilter.inline_process_1st_denorm(D[k], channel);
        const T H = t.cathodeFilter.inline_process_1st_denorm(Y[k], channel);
        const T M = t.cathodeHighPass.inline_process_1st_denorm(H, channel);
        t.cathodeFeedback[channel] = M - E;
        const T P = t.outputCouplingFilter.inline_process_1st_denorm(Y[k] - t.idleOutput[channel], channel);
        y[k] = -t.outputToneFilter.inline_process_2nd_late(P, channel);
    }
}

// A plate follower at twice the rate, for K distinct stages, stepped like
// plateFollowers. The feedback of the first sub-sample acts on the second; the
// sub-samples leave the curve inverted.
template <typename T, int n>
template <bool FullSupply, int K>
[[gnu::always_inline]] inline void kwxcTube3<T, n>::plateFollowersOs(kwxcTube3* const (&stages)[K], const T (&x)[K],
                                                                     T (&y)[K], T supply, int channel)
{
    T s1[K], s2[K], o1[K], o2[K], f[K];
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
        kwxcTube3& t = *stages[k];
        const T g = t.gridChain(x[k], channel);
        const T mid = (t.previousInput[channel] + g) * T(0.5f);
        t.previousInput[channel] = g;
        s1[k] = t.upsamplingFilter.inline_process_2nd_late(mid, channel);
        s2[k] = t.upsamplingFilter.inline_process_2nd_late(g, channel);
        f[k] = t.cathodeFeedback[channel];
    }
    // One sub-sample of every stage: the plate samples o, and in f the
    // feedback they leave for the next.
    auto subSample = [&](const T (&s)[K], T (&o)[K]) __attribute__((always_inline)) {
        T Y[K], D[K];
#pragma GCC unroll 4
        for (int k = 0; k < K; ++k)
            stages[k]->template evaluateCurves<FullSupply>(s[k], f[k], supply, channel, Y[k], D[k]);
#pragma GCC unroll 4
        for (int k = 0; k < K; ++k) {
            kwxcTube3& t = *stages[k];
            const T E = t.distortionFilterOs.inline_process_1st_denorm(D[k], channel);
            o[k] = Y[k] - t.idleOutput[channel];
            const T H = t.cathodeFilterOs.inline_process_1st_denorm(o[k], channel);
            f[k] = t.cathodeHighPassOs.inline_process_1st_denorm(H, channel) - E;
        }
    };
    subSample(s1, o1);
    subSample(s2, o2);
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k)
        stages[k]->cathodeFeedback[channel] = f[k];
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
        kwxcTube3& t = *stages[k];
        const T r1 = t.downsamplingFilter.inline_process_2nd_late(-o1[k], channel);
        const T r2 = t.downsamplingFilter.inline_process_2nd_late(-o2[k], channel);
        const T v = (r1 + r2) * T(0.5f);
        const T P = t.outputCouplingFilter.inline_process_1st_denorm(v, channel);
        y[k] = t.outputToneFilter.inline_process_2nd_late(P, channel);
    }
}

// A supply of exactly 1 takes the FullSupply form (decided once per call).
template <typename T, int n>
template <bool Oversampled, int K>
[[gnu::always_inline]] inline void kwxcTube3<T, n>::plateFollowerStep(kwxcTube3* const (&stages)[K], const T (&x)[K],
                                                                      T (&y)[K], T supply, int channel)
{
    if constexpr (Oversampled) {
        if (supply == T(1))
            plateFollowersOs<true, K>(stages, x, y, supply, channel);
        else
            plateFollowersOs<false, K>(stages, x, y, supply, channel);
    } else {
        if (supply == T(1))
            plateFollowers<true, K>(stages, x, y, supply, channel);
        else
            plateFollowers<false, K>(stages, x, y, supply, channel);
    }
}

template <typename T, int n>
template <int K>
void kwxcTube3<T, n>::process_triodes(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply,
                                      int channel)
{
    plateFollowerStep<false, K>(stages, x, y, supply, channel);
}

template <typename T, int n>
template <int K>
void kwxcTube3<T, n>::process_plate_followers_os(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply,
                                                 int channel)
{
    plateFollowerStep<true, K>(stages, x, y, supply, channel);
}

template <typename T, int n>
template <bool Oversampled>
[[gnu::always_inline]] inline T kwxcTube3<T, n>::onePlateFollower(T x, T supply, int channel)
{
    kwxcTube3* const self[1] = {this};
    const T in[1] = {x};
    T out[1];
    plateFollowerStep<Oversampled, 1>(self, in, out, supply, channel);
    return out[0];
}

template <typename T, int n>
T kwxcTube3<T, n>::process_triode(T x, T supply, int channel)
{
    return onePlateFollower<false>(x, supply, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_triode_os(T x, T supply, int channel)
{
    return process_plate_follower_sag_new2_os(kwxFlushDenormal(x), supply, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_plate_follower_sag_new2_os(T x, T supply, int channel)
{
    return onePlateFollower<true>(x, supply, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_pentode_os(T x, T xOpposite, T supply, int channel)
{
    if (configuration != kPushPull) {
        // Single-ended, base rate: no grid current, no distortion part, no zero reference.
        const T g = gridChain(x, channel);
        const T f = cathodeFeedback[channel];
        const T y0 = lut.lookupUpValue((curveBias[0][channel] - f) + g, 0);
        T Y = y0;
        if (supply != T(1)) {
            const T y1 = lut.lookupUpValue((curveBias[1][channel] - f) + g, 1);
            Y = y0 * supply + y1 * (T(1) - supply);
        }
        const T H = cathodeFilter.inline_process_1st_denorm(Y, channel);
        cathodeFeedback[channel] = cathodeHighPass.inline_process_1st_denorm(H, channel);
        const T P = outputCouplingFilter.inline_process_1st_denorm(Y, channel);
        return -outputToneFilter.inline_process_2nd_late(P, channel);
    }

    const T a = inputToneFilter.inline_process_2nd_late(x, channel);
    const T b = inputToneFilterB.inline_process_2nd_late(xOpposite, channel);
    const T midA = (previousInputA[channel] + a) * T(0.5f);
    previousInputA[channel] = a;
    const T sa1 = upsamplingFilter.inline_process_2nd_late(midA, channel);
    const T sa2 = upsamplingFilter.inline_process_2nd_late(a, channel);
    const T midB = (previousInputB[channel] + b) * T(0.5f);
    previousInputB[channel] = b;
    const T sb1 = upsamplingFilterB.inline_process_2nd_late(midB, channel);
    const T sb2 = upsamplingFilterB.inline_process_2nd_late(b, channel);
    const T r1 = downsamplingFilter.inline_process_2nd_late(pushPullCurves(sa1, sb1, supply, channel), channel);
    const T r2 = downsamplingFilter.inline_process_2nd_late(pushPullCurves(sa2, sb2, supply, channel), channel);
    const T v = (r1 + r2) * T(0.5f);
    const T U = outputCouplingFilter.inline_process_1st_denorm(v, channel);
    return -outputToneFilter.inline_process_2nd_late(U, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_push_pull_sag(T x, T xOpposite, T supply, int channel)
{
    const T a = inputToneFilter.inline_process_2nd_late(x, channel);
    const T b = inputToneFilterB.inline_process_2nd_late(xOpposite, channel);
    const T U = outputCouplingFilter.inline_process_1st_denorm(pushPullCurves(a, b, supply, channel), channel);
    return -outputToneFilter.inline_process_2nd_late(U, channel);
}

template <typename T, int n>
void kwxcTube3<T, n>::processSamples(float* buffer, int count)
{
    if (buffer == nullptr)
        dcBlocker.setupHP(sampleRate, T(30), T(0.5f));
    for (int i = 0; i < count; ++i) {
        const T x = buffer != nullptr ? T(buffer[i]) : T(0);
        T y;
        switch (configuration) {
        case kPlateFollower:
            y = process_triode(x, T(1), 0);
            break;
        case kPushPull:
            y = process_push_pull_sag(x, -x, T(1), 0);
            break;
        case kSingleEnded:
            y = dcBlocker.inline_process_2nd_late(process_pentode_os(x, T(0), T(1), 0), 0);
            break;
        default:
            y = x;
            break;
        }
        if (buffer != nullptr)
            buffer[i] = static_cast<float>(y);
    }
}

#define KWX_TUBE_PATHS(T, N)                                                                      \
    template T kwxcTube3<T, N>::process_triode(T, T, int);                                        \
    template T kwxcTube3<T, N>::process_triode_os(T, T, int);                                     \
    template T kwxcTube3<T, N>::process_plate_follower_sag_new2_os(T, T, int);                    \
    template T kwxcTube3<T, N>::process_pentode_os(T, T, T, int);                                 \
    template T kwxcTube3<T, N>::process_push_pull_sag(T, T, T, int);                              \
    template void kwxcTube3<T, N>::processSamples(float*, int);                                   \
    template void kwxcTube3<T, N>::process_triodes<2>(kwxcTube3<T, N>* const (&)[2], const T (&)[2], T (&)[2], \
                                                      T, int);                                            \
    template void kwxcTube3<T, N>::process_triodes<3>(kwxcTube3<T, N>* const (&)[3], const T (&)[3], T (&)[3], \
                                                      T, int);                                            \
    template void kwxcTube3<T, N>::process_triodes<4>(kwxcTube3<T, N>* const (&)[4], const T (&)[4], T (&)[4], \
                                                      T, int);                                            \
    template void kwxcTube3<T, N>::process_plate_followers_os<2>(kwxcTube3<T, N>* const (&)[2],    \
                                                                 const T (&)[2], T (&)[2], T, int); \
    template void kwxcTube3<T, N>::process_plate_followers_os<3>(kwxcTube3<T, N>* const (&)[3],    \
                                                                 const T (&)[3], T (&)[3], T, int);
KWX_TUBE_PATHS(float, 0)
KWX_TUBE_PATHS(double, 1)
#undef KWX_TUBE_PATHS
