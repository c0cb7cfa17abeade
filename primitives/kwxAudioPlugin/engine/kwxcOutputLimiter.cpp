/*
 * Scales one or two channels in place with one shared gain that carries over from block to block,
 * and keeps a fading indicator of recent limiting. updateDecay has to run with the block's length
 * before process, which only reads the decay factor; while that factor is 0, gain recovery and the
 * indicator's fall both complete in one block.
 */
#include "kwxcOutputLimiter.h"

#include <cmath>

template <typename T, int Q>
T kwxcOutputLimiter<T, Q>::decayForBlock(int frames)
{
    // 63 frames count as 1 block and 64 as 2; a negative length counts as 1.
    const int blocks = (frames >= 0 ? frames / 64 : 0) + 1;
    return static_cast<T>(std::pow(0.99, blocks));
}

template <typename T, int Q>
void kwxcOutputLimiter<T, Q>::updateDecay(int frames)
{
    if (frames != meterDecayBlockLength) {
        meterDecayBlockLength = frames;
        meterDecay = decayForBlock(frames);
    }
}

template <typename T, int Q>
void kwxcOutputLimiter<T, Q>::process(T* ch0, T* ch1, int frames, T m2)
{
    const T threshold = static_cast<T>(kThreshold);
    if (!enabled) {
        gain = 1;
        indicator = 0;
        return;
    }
    const T g0 = gain;
    T peak;
    int peakIndex;
    if (m2 > threshold) {
        indicator = 1;
        peak = m2;
        peakIndex = 0;
        for (int i = 0; i < frames; ++i) {
            T a = std::fabs(ch0[i]);
            if (ch1 != nullptr && std::fabs(ch1[i]) > a)
                a = std::fabs(ch1[i]);
            // Without an exact match the index stays 0 and the target gain applies from the first
            // sample.
            if (a == peak) {
                peakIndex = i;
                break;
            }
        }
    } else {
        indicator = indicator * meterDecay;
        if (g0 >= 1) {
            gain = 1;
            return;
        }
        peak = static_cast<T>(kIdlePeak);
        peakIndex = frames - 1;
    }
    // Release: the equivalent peak moves from threshold / g0 toward the new one.
    if (threshold / g0 > peak)
        peak = peak * (1 - meterDecay) + (threshold / g0) * meterDecay;
    // With g0 0.5, decay 0.99 and the idle peak, peak is now 1.492425 and the target about 0.5025.
    T target = threshold / peak;
    if (target > 1)
        target = 1;
    for (int i = 0; i < frames; ++i) {
        T g;
        // An index of 0 skips the ramp and its division.
        if (i < peakIndex) {
            const T w = static_cast<T>((1.0 + std::cos(static_cast<double>(i) * 3.1415 / peakIndex)) / 2.0);
            g = g0 * w + (1 - w) * target;
        } else {
            g = target;
        }
        gain = g;
        ch0[i] *= g;
        if (ch1 != nullptr)
            ch1[i] *= g;
    }
}

template <typename T, int Q>
T kwxcOutputLimiter<T, Q>::readIndicator()
{
    if (std::fabs(indicator) < static_cast<T>(1e-20)) {
        indicator = 0;
        return 0;
    }
    return indicator;
}

template class kwxcOutputLimiter<float, 0>;
template class kwxcOutputLimiter<double, 1>;
