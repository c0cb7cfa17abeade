/*
 * Sets up the constants and memories that the inline steps in the header use. Each rate change
 * goes through reset(), which also silences the memories.
 */
#include "kwxcDiffint.h"

#include <cmath>

template <typename T, int Q>
kwxcDiffint<T, Q>::kwxcDiffint() : highPass(1, T(44100)), lowPass(1, T(44100))
{
    // Gives the gains and leaks their first values and replaces the filter type chosen above.
    reset(T(44100), T(10), T(20000));
}

template <typename T, int Q>
kwxcDiffint<T, Q>::~kwxcDiffint() = default;

template <typename T, int Q>
void kwxcDiffint<T, Q>::clearState()
{
    prevInput[0] = prevInput[1] = T(0);
    integrator[0] = integrator[1] = T(0);
    highPass.clearState();
    lowPass.clearState();
}

template <typename T, int Q>
void kwxcDiffint<T, Q>::reset(T fs, T f1, T f2)
{
    clearState();
    // A broken rate must not make every constant infinite.
    if (!(fs > T(0)))
        fs = T(44100);
    highPass.setupHP(fs, f1, T(0.5f));
    lowPass.setupLP(fs, f2, T(0.7f));
    // At 176400 Hz k is 0.25, so four leaks of 0.999925 multiply to 0.9997.
    const double k = 44100.0 / double(fs);
    fastLeak = T(std::pow(0.999, k));
    leak = T(std::pow(0.9997, k));
    leak2 = T(std::pow(0.9997, k));
    diffGain = fs / T(44100);
    intGain = T(44100) / fs;
}

template class kwxcDiffint<float, 0>;
template class kwxcDiffint<double, 1>;
