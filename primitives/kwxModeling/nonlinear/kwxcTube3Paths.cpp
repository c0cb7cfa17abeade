// Per-sample signal paths of the tube stage. No allocation, no call into a
// library, no lock; every filter output is flushed when denormal.
#include "kwxcTube3.h"

template <typename T, int n>
inline void kwxcTube3<T, n>::evaluateCurves(T s, T supply, int channel, T& Y, T& D) const
{
    const T f = cathodeFeedback[channel];
    const T lo = lut.getMin();
    const T inv = lut.getInvStep();
    const T v0 = (curveBias[0][channel] - f) + s;
    const T v1 = (curveBias[1][channel] - f) + s;
    const T y0 = lut.lookupUpValue(v0, 0);
    const T y1 = lut.lookupUpValue(v1, 1);
    const T w0 = (v0 - lo) * inv;
    const T w1 = (v1 - lo) * inv;
    const T e0 = s > gridCurrentThreshold[0] ? s - gridCurrentThreshold[0] : T(0);
    const T e1 = s > gridCurrentThreshold[1] ? s - gridCurrentThreshold[1] : T(0);
    const T rest = T(1) - supply;
    Y = (y0 - gridCurrentGain * e0) * supply + (y1 - gridCurrentGain * e1) * rest;
    const T tangent = (linearSlope[0] * w0 + linearOffset[0]) * supply + (linearSlope[1] * w1 + linearOffset[1]) * rest;
    D = (Y - tangent) * distortionGain;
}

template <typename T, int n>
T kwxcTube3<T, n>::process_triode(T x, T supply, int channel)
{
    x = kwxFlushDenormal(x);
    const T g = millerFilter.inline_process_1st_denorm(
        cathodeBypassFilter.inline_process_1st_denorm(inputToneFilter.inline_process_2nd_denorm(x, channel), channel),
        channel);
    T Y, D;
    evaluateCurves(g, supply, channel, Y, D);
    const T E = distortionFilter.inline_process_1st_denorm(D, channel);
    const T H = cathodeFilter.inline_process_1st_denorm(Y, channel);
    const T M = cathodeHighPass.inline_process_1st_denorm(H, channel);
    cathodeFeedback[channel] = M - E;
    if (!idleOutputCaptured) {
        idleOutput = Y;
        idleOutputCaptured = true;
    }
    const T P = outputCouplingFilter.inline_process_1st_denorm(Y - idleOutput, channel);
    return -outputToneFilter.inline_process_2nd_denorm(P, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_triode_os(T x, T supply, int channel)
{
    return process_plate_follower_sag_new2_os(kwxFlushDenormal(x), supply, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_plate_follower_sag_new2_os(T x, T supply, int channel)
{
    const T g = millerFilter.inline_process_1st_denorm(
        cathodeBypassFilter.inline_process_1st_denorm(inputToneFilter.inline_process_2nd_denorm(x, channel), channel),
        channel);
    const T mid = (previousInput[channel] + g) * T(0.5f);
    previousInput[channel] = g;
    T sub[2];
    sub[0] = upsamplingFilter.inline_process_2nd_denorm(mid, channel);
    sub[1] = upsamplingFilter.inline_process_2nd_denorm(g, channel);
    T o[2];
    for (int k = 0; k < 2; ++k) {
        T Y, D;
        evaluateCurves(sub[k], supply, channel, Y, D);
        const T E = distortionFilterOs.inline_process_1st_denorm(D, channel);
        if (!idleOutputCaptured) {
            idleOutput = Y;
            idleOutputCaptured = true;
        }
        const T H = cathodeFilterOs.inline_process_1st_denorm(Y - idleOutput, channel);
        const T M = cathodeHighPassOs.inline_process_1st_denorm(H, channel);
        cathodeFeedback[channel] = M - E;
        o[k] = -(Y - idleOutput);
    }
    const T r1 = downsamplingFilter.inline_process_2nd_denorm(o[0], channel);
    const T r2 = downsamplingFilter.inline_process_2nd_denorm(o[1], channel);
    const T v = (r1 + r2) * T(0.5f);
    const T P = outputCouplingFilter.inline_process_1st_denorm(v, channel);
    return outputToneFilter.inline_process_2nd_denorm(P, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_pentode_os(T x, T xOpposite, T supply, int channel)
{
    const T rest = T(1) - supply;
    if (configuration != kPushPull) {
        // Single-ended, base rate: no grid current, no distortion part, no zero reference.
        const T g = millerFilter.inline_process_1st_denorm(
            cathodeBypassFilter.inline_process_1st_denorm(inputToneFilter.inline_process_2nd_denorm(x, channel),
                                                          channel),
            channel);
        const T f = cathodeFeedback[channel];
        const T y0 = lut.lookupUpValue((curveBias[0][channel] - f) + g, 0);
        const T y1 = lut.lookupUpValue((curveBias[1][channel] - f) + g, 1);
        const T Y = y0 * supply + y1 * rest;
        const T H = cathodeFilter.inline_process_1st_denorm(Y, channel);
        cathodeFeedback[channel] = cathodeHighPass.inline_process_1st_denorm(H, channel);
        const T P = outputCouplingFilter.inline_process_1st_denorm(Y, channel);
        return -outputToneFilter.inline_process_2nd_denorm(P, channel);
    }

    const T a = inputToneFilter.inline_process_2nd_denorm(x, channel);
    const T b = inputToneFilterB.inline_process_2nd_denorm(xOpposite, channel);
    const T midA = (previousInputA[channel] + a) * T(0.5f);
    previousInputA[channel] = a;
    T sa[2], sb[2];
    sa[0] = upsamplingFilter.inline_process_2nd_denorm(midA, channel);
    sa[1] = upsamplingFilter.inline_process_2nd_denorm(a, channel);
    const T midB = (previousInputB[channel] + b) * T(0.5f);
    previousInputB[channel] = b;
    sb[0] = upsamplingFilterB.inline_process_2nd_denorm(midB, channel);
    sb[1] = upsamplingFilterB.inline_process_2nd_denorm(b, channel);
    const T bias0 = curveBias[0][channel];
    const T bias1 = curveBias[1][channel];
    T r[2];
    for (int k = 0; k < 2; ++k) {
        const T p = (lut.lookupUpValue(bias0 + sa[k], 0) - lut.lookupUpValue(bias0 + sb[k], 0)) * supply +
                    (lut.lookupUpValue(bias1 + sa[k], 1) - lut.lookupUpValue(bias1 + sb[k], 1)) * rest;
        r[k] = downsamplingFilter.inline_process_2nd_denorm(p, channel);
    }
    const T v = (r[0] + r[1]) * T(0.5f);
    if (!idleOutputCaptured) {
        idleOutput = v;
        idleOutputCaptured = true;
    }
    const T U = outputCouplingFilter.inline_process_1st_denorm(v - idleOutput, channel);
    return -outputToneFilter.inline_process_2nd_denorm(U, channel);
}

template <typename T, int n>
T kwxcTube3<T, n>::process_push_pull_sag(T x, T xOpposite, T supply, int channel)
{
    const T a = inputToneFilter.inline_process_2nd_denorm(x, channel);
    const T b = inputToneFilterB.inline_process_2nd_denorm(xOpposite, channel);
    const T bias0 = curveBias[0][channel];
    const T bias1 = curveBias[1][channel];
    const T P = (lut.lookupUpValue(bias0 + a, 0) - lut.lookupUpValue(bias0 + b, 0)) * supply +
                (lut.lookupUpValue(bias1 + a, 1) - lut.lookupUpValue(bias1 + b, 1)) * (T(1) - supply);
    if (!idleOutputCaptured) {
        idleOutput = P;
        idleOutputCaptured = true;
    }
    const T U = outputCouplingFilter.inline_process_1st_denorm(P - idleOutput, channel);
    return -outputToneFilter.inline_process_2nd_denorm(U, channel);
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
            y = dcBlocker.inline_process_2nd_denorm(process_pentode_os(x, T(0), T(1), 0), 0);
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
    template void kwxcTube3<T, N>::processSamples(float*, int);
KWX_TUBE_PATHS(float, 0)
KWX_TUBE_PATHS(double, 1)
#undef KWX_TUBE_PATHS
