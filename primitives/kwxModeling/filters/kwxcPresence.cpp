/*
 * Derives the coefficients of two first-order mix filters from resistor, capacitor and knob
 * values. applyParams() designs both, and processPresenceResonance() runs them in series, blending
 * each filter's input and output by its mixGain. A change to a parameter field has no effect until
 * applyParams() runs, and that call keeps the filter history.
 */
#include "kwxcPresence.h"

#include <algorithm>
#include <cmath>

#include "kwxFilterMath.h"

namespace {

// A zero, negative or NaN resistance yields 1 instead of a division by zero.
template <typename T>
T parallel(T a, T b)
{
    return (a > T(0) && b > T(0)) ? T(1) / (T(1) / a + T(1) / b) : T(1);
}

template <typename T>
T ratioToDb(T q)
{
    return q <= T(0) ? T(kwxSilenceDb) : T(8.656f) * std::log(q);
}

template <typename T>
T clamp01(T v)
{
    // NaN counts as 0.
    return v > T(0) ? (v < T(1) ? v : T(1)) : T(0);
}

} // namespace

template <typename T, int Q>
kwxcPresence<T, Q>::kwxcPresence() : presenceFilter(1, T(44100)), resonanceFilter(1, T(44100))
{
}

template <typename T, int Q>
kwxcPresence<T, Q>::~kwxcPresence() = default;

template <typename T, int Q>
void kwxcPresence<T, Q>::clearState()
{
    presenceFilter.clearState();
    resonanceFilter.clearState();
}

template <typename T, int Q>
void kwxcPresence<T, Q>::applyParams()
{
    // Knob 0 gives p = 1 and tauP = 1, so Rp = R_P and the ratio is 1, or 0 dB. Knob 10 gives tauP
    // = 0.15 squared = 0.0225, so 10k falls to 225 ohms and the ratio to about 0.16.
    const T p = clamp01(T(1) - presence / T(10));
    const T tauP = std::exp((T(1) - p) * T(2) * std::log(T(0.15f)));
    const T Rp = (T(1) - (T(1) - tauP)) * R_P;

    const T ratioP = parallel(R_A, Rp) / parallel(R_A, R_P);
    const T dbP = ratioToDb(ratioP);
    // The default parts give about 536 Hz. The floors keep a zero part from dividing by zero.
    const float fP = 1.0f / (std::max(float(C_P), 1e-12f) * 6.283185f * std::max(float(R_A), 1e-12f));
    presenceFilter.setupLPm(sampleRate, T(fP), dbP, T(0.5f));

    const T r = clamp01(resonance / T(10));
    const T tauR = std::exp((T(1) - r) * T(2) * std::log(T(0.05f)));
    const T Rr = tauR * R_R;
    const T Rs = parallel(R_A, Rp) + R_B;
    const T fR = T(1) / (T(6.283185f) * std::max(C_R, T(1e-12f)) * std::max(parallel(Rs, Rr), T(1e-12f)));
    const T ratioR = (Rr + Rs) != T(0) ? Rs / (Rr + Rs) : T(0);

    // Writing the fields directly and calling update() once designs the filter in one pass, where
    // the setters would recompute after each changed value.
    resonanceFilter.sampleRate = sampleRate;
    resonanceFilter.freq = fR;
    resonanceFilter.dbGain = ratioToDb(ratioR);
    resonanceFilter.q = resonanceFilter.slope = T(0.5f);
    resonanceFilter.gain = T(1);
    resonanceFilter.type = kwxcGenfilter<T, Q>::kHighPassMix;
    resonanceFilter.update();
}

template class kwxcPresence<float, 0>;
template class kwxcPresence<double, 1>;
