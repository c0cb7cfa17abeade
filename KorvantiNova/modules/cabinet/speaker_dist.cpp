/*
 * Prepares the speaker break-up stage. setupA and setupB each fill the shared curve fields, let
 * the table builder sample transferFunction through the this pointer, then reset their own
 * differentiator pair and the low-passes. Because both use the same fields, one table must be
 * finished before the other is started, and the fields must be set before setupLut runs. Audio
 * needs both calls first.
 */
#include "speaker_dist.h"

#include <cmath>

namespace {

// Below this amount a curve is the identity.
constexpr float kLinearBelow = 0.03f;
constexpr float kCurveAGain = 2.71f;
constexpr float kCurveBOffset = 0.2f;
// Band limits of the differentiator/integrator pairs.
constexpr double kStageHighPass = 60.0;
constexpr double kStageLowPass = 15000.0;
constexpr double kLowPassQ = 0.7;

} // namespace

template <typename T, int Q>
speaker_dist<T, Q>::speaker_dist() : inputLowPass(1, T(44100)), outputLowPass(1, T(44100))
{
}

template <typename T, int Q>
speaker_dist<T, Q>::~speaker_dist() = default;

template <typename T, int Q>
T speaker_dist<T, Q>::transferFunction(T x)
{
    const double v = static_cast<double>(x);
    // At amount 0 k is 0, so either curve would give 0 for finite input and silence the signal;
    // the identity avoids that.
    if (linear)
        return x;
    if (curveIsA)
        return static_cast<T>(std::log(static_cast<double>(k) * v + 1.0) * static_cast<double>(g));
    return static_cast<T>(std::atan(static_cast<double>(k) * v) * static_cast<double>(g));
}

template <typename T, int Q>
void speaker_dist<T, Q>::setFilters(T sampleRate)
{
    previous[0] = previous[1] = T(0);
    inputLowPass.setupLP(sampleRate, T(0.5) * sampleRate, static_cast<T>(kLowPassQ));
    outputLowPass.setupLP(sampleRate, static_cast<T>(0.5 * 0.75) * sampleRate, static_cast<T>(kLowPassQ));
}

template <typename T, int Q>
void speaker_dist<T, Q>::setupA(T sampleRate, const SPEAKER_DIST_SET* settings)
{
    curveIsA = true;
    const float a = settings != nullptr ? static_cast<float>(settings->amountA) : 0.0f;
    linear = a < kLinearBelow;
    k = static_cast<T>(3.0 * double(a));
    // The gain falls as the bend grows: amount 1 gives k = 3 and g = 2.71 / 4 = 0.6775, so an
    // input of 1 becomes ln 4 * 0.6775, about 0.94.
    g = static_cast<T>(double(kCurveAGain) / (3.0 * double(a) + 1.0));
    tableA.setupLut(T(0), T(2), this, false, 0);
    // Twice the rate, since two samples per input sample pass through this stage.
    derivativeStage.reset(T(2) * sampleRate, static_cast<T>(kStageHighPass), static_cast<T>(kStageLowPass));
    setFilters(sampleRate);
}

template <typename T, int Q>
void speaker_dist<T, Q>::setupB(T sampleRate, const SPEAKER_DIST_SET* settings)
{
    curveIsA = false;
    const float b = settings != nullptr ? static_cast<float>(settings->amountB) : 0.0f;
    linear = b < kLinearBelow;
    k = static_cast<T>((double(b) * 0.5) * 0.01);
    g = static_cast<T>(100.0 / (30.0 * double(k) + double(kCurveBOffset)));
    tableB.setupLut(T(0), T(100), this, false, 0);
    integralStage.reset(T(2) * sampleRate, static_cast<T>(kStageHighPass), static_cast<T>(kStageLowPass));
    setFilters(sampleRate);
}

template class speaker_dist<float, 0>;
template class speaker_dist<double, 1>;
