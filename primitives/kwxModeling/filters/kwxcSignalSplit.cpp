/*
 * Turns a pot position and the stored component values into a filter corner and divider ratios.
 * setup stores the values, picks the filter shape for the configuration and ends in setCoeff,
 * which does all the position-dependent work. A knob move therefore needs only setCoeff, but setup
 * must have run first, since the filter shape is chosen there. Results stay in public fields, read
 * by inline_process_treblegain or the owner.
 */
#include "kwxcSignalSplit.h"

#include <cmath>

namespace {

template <typename T>
T parallel(T u, T v)
{
    return T(1) / (T(1) / u + T(1) / v);
}

// A zero denominator (a pot of 0 ohms, or the pot at its end with no fixed
// resistor) gives 0 rather than a division by zero.
template <typename T>
T ratio(T num, T den)
{
    return den != T(0) ? num / den : T(0);
}

} // namespace

template <typename T, int Q>
kwxcSignalSplit<T, Q>::kwxcSignalSplit() : filter(1, T(44100))
{
}

template <typename T, int Q>
kwxcSignalSplit<T, Q>::~kwxcSignalSplit() = default;

template <typename T, int Q>
void kwxcSignalSplit<T, Q>::setup(T sr, T pot, T cap, T position, T fixed, bool logTaper, int cfg)
{
    sampleRate = sr;
    potResistance = pot;
    capacitance = cap;
    trebleGain = position;
    fixedResistance = fixed;
    taper = logTaper ? T(0.1f) : T(-1);
    config = cfg;
    switch (cfg) {
    case kBrightVolume:
    case kHighPassOnly:
    case kParallel:
        filter.setupHP(sr, T(1000), T(0.5f));
        break;
    case kDividerLowPass:
    case kTapLowPass:
        filter.setupLP(sr, T(1000), T(0.5f));
        break;
    default:
        break;
    }
    setCoeff(position);
}

template <typename T, int Q>
void kwxcSignalSplit<T, Q>::setCoeff(T x)
{
    // Positions come from presets and automation: clamp to the pot's travel
    // (NaN counts as 0).
    x = x > T(0) ? (x < T(1) ? x : T(1)) : T(0);
    off = x <= T(0.001f);

    T a = x;
    // With taper 0.1 this is 0.1^(2(1 - x)): x = 1 gives 1, 0.5 gives 0.1, and 0 gives 0.01 rather
    // than 0.
    if (taper > T(0))
        a = T(std::exp((1.0f - float(x)) * 2.0f * std::log(float(taper))));

    const T A = a * potResistance;
    const T B = potResistance - A;
    const T L = fixedResistance;
    // A capacitor of 0 would put the corner at infinity; floor it.
    const T K = capacitance > T(1e-15f) ? capacitance : T(1e-15f);
    const T fs = sampleRate;
    const T twoPi = T(6.283f);

    switch (config) {
    case kBrightVolume: {
        T Bp = B;
        if (L > T(0))
            Bp = B > T(0) ? parallel(B, L) : T(1);
        // Both pot halves act in parallel on the capacitor: 500 kOhm each with 270 pF gives 250
        // kOhm and a corner near 2.36 kHz. A half at 0 ohms falls back to 1 ohm.
        const T N = (A > T(0) && Bp > T(0)) ? parallel(A, Bp) : T(1);
        const T R = N > T(1) ? N : T(1);
        const T f = T(1) / (R * twoPi * K);
        filter.setFreq(f);
        // Above 90% of Nyquist the filter gain shrinks in proportion instead: at 44100 Hz the
        // limit is 19845 Hz, and a corner of 39690 Hz gives gain 0.5.
        if (f > T(0.9f) * fs * T(0.5))
            filter.setGain(T(0.9f) / (f / (T(0.5) * fs)));
        else
            filter.setGain(T(1));
        const T tg = ratio(A, A + Bp);
        trebleGain = tg > T(0) ? (tg < T(1) ? tg : T(1)) : T(0);
        break;
    }
    case kDividerLowPass: {
        const T d = B + L;
        const T e = (d > T(0) && A > T(0)) ? parallel(A, d) : T(1);
        filter.setFreq(T(1) / (e * twoPi * K));
        gainB = ratio(B, d);
        gainA = ratio(A, A + B + L);
        break;
    }
    case kParallel:
        parallelResistance = (A > T(0) && L > T(0)) ? parallel(A, L) : T(1);
        break;
    case kTapLowPass:
        filter.setFreq(T(1) / (twoPi * potResistance * K));
        gainB = T(1) - a;
        break;
    default:
        break;
    }
}

template class kwxcSignalSplit<float, 0>;
template class kwxcSignalSplit<double, 1>;
