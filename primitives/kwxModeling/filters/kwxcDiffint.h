#pragma once
// Sample-rate-independent differentiator and leaky integrator with a
// band-limiting high-pass and low-pass. Gains and leaks are normalised to
// 44100 Hz, so a circuit model behaves the same at the quality engine's
// fourfold rate. Owners may run the steps below or repeat them inline.
#include "kwxFlushDenormal.h"
#include "kwxcGenfilter.h"

template <typename T, int Q>
class kwxcDiffint
{
public:
    kwxcDiffint(); // ready for 44100 Hz, 10 Hz and 20000 Hz
    virtual ~kwxcDiffint();

    // Clears all memories and computes the constants for the rate.
    void reset(T sampleRate, T highPassFreq, T lowPassFreq);
    // Clears the memories only.
    void clearState();

    inline T differentiate(T x, int c)
    {
        const T d = (x - prevInput[c]) * diffGain;
        prevInput[c] = x;
        return d;
    }

    // Leaky integrator with the (overwritable) leak factor.
    inline T integrateLeaky(T x, int c)
    {
        integrator[c] = kwxFlushDenormal((integrator[c] + x) * leak);
        return integrator[c] * intGain;
    }

    // Integrator with the fast leak, band-limited by the high-pass.
    inline T integrate(T x, int c)
    {
        integrator[c] = kwxFlushDenormal((integrator[c] + x) * fastLeak);
        return highPass.inline_process_1st_denorm(integrator[c], c) * intGain;
    }

    T prevInput[2];  // RT: differentiator memory per channel
    T integrator[2]; // RT: integrator memory per channel
    T diffGain;      // sampleRate / 44100
    T intGain;       // 44100 / sampleRate
    T leak;          // 0.9997^(44100 / rate); owners may overwrite after reset
    T fastLeak;      // 0.999^(44100 / rate)
    T leak2;         // 0.9997^(44100 / rate)
    kwxcGenfilter<T, Q> highPass;
    kwxcGenfilter<T, Q> lowPass;
};
