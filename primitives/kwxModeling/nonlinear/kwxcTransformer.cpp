#include "kwxcTransformer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "kwxFieldRanges.h"
#include "kwxNonlinearMath.h"
#include "ulxLog.h"

namespace {
constexpr float kDefaultLeakage = 0.0003f;
// Where the windings' corners belong: a primary high-pass above the editor's
// 100 Hz or a secondary low-pass below its 3 kHz leaves nothing of a guitar (at
// 0 Hz the low-pass passes nothing at all). Below 0.5 Hz no first-order
// corner can be designed; above the band the design caps a low-pass itself.
constexpr kwxFieldRange<TRANSFORMER_SET> kCornerRanges[] = {
    {&TRANSFORMER_SET::primaryHighPass, "primaryHighPass", 0.5f, 100.0f},
    {&TRANSFORMER_SET::secondaryLowPass, "secondaryLowPass", 3000.0f, FLT_MAX},
};
// Above this the core is so large that the curve is a straight line anyway.
constexpr float kMaxMatchingCoefficient = 2.0f;
} // namespace

template <typename T, int n>
kwxcTransformer<T, n>::kwxcTransformer() = default;

template <typename T, int n>
kwxcTransformer<T, n>::~kwxcTransformer() = default;

template <typename T, int n>
void kwxcTransformer<T, n>::loadTemplate(int matching, TRANSFORMER_SET& set)
{
    set.matching = matching;
    set.primaryHighPass = 10.0f;
    set.secondaryLowPass = 12000.0f;
    set.directContribution = 0.05f;
    set.matchingCoefficient = -1.0f;
    set.fluxLeakage = kDefaultLeakage;
}

template <typename T, int n>
T kwxcTransformer<T, n>::transferFunction(T x)
{
    return k * kwxNonlinearMath::atanD(x * kInv);
}

template <typename T, int n>
void kwxcTransformer<T, n>::setup(T sampleRate, TRANSFORMER_SET* set, bool singleEnded, float effect)
{
    using kwxNonlinearMath::rec;
    if (set == nullptr) {
        KWX_LOG(ULX_LOG_BUG, "kwxcTransformer::setup without a record");
        return;
    }
    if (!(sampleRate > T(0)) || !std::isfinite(sampleRate)) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcTransformer::setup: sample rate %g replaced by 44100", double(sampleRate));
        sampleRate = T(44100);
    }
    supplyEffect = std::isfinite(effect) ? T(effect) : T(0);

    // The leakage has its own rule: 0 means the default; a loss outside 0..1
    // would make the integrator grow without bound or flip sign.
    const float rawLeak = set->fluxLeakage.getRaw();
    float d;
    if (std::isnan(rawLeak) || std::isinf(rawLeak))
        d = 0.5f;
    else if (rawLeak == 0.0f || std::fpclassify(rawLeak) == FP_SUBNORMAL)
        d = kDefaultLeakage;
    else if (rawLeak < 0.0f || rawLeak >= 1.0f) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcTransformer: flux leakage %g replaced by %g", double(rawLeak),
                double(kDefaultLeakage));
        d = kDefaultLeakage;
    } else
        d = rawLeak;

    core.reset(sampleRate, T(10), T(20000));
    core.leak = static_cast<T>(std::pow(1.0 - double(d), 44100.0 / double(sampleRate)));

    TRANSFORMER_SET corners = *set;
    TRANSFORMER_SET tmpl = corners;
    loadTemplate(set->matching, tmpl);
    kwxKeepFieldsInRange(corners, tmpl, kCornerRanges, "TRANSFORMER_SET");
    primaryHighPass.setupHP(sampleRate, rec<T>(corners.primaryHighPass), T(0.5f));
    secondaryLowPass.setupLP(sampleRate, rec<T>(corners.secondaryLowPass), T(1.5f));

    const int matching = set->matching;
    bypass = matching <= 0;

    const float m = set->matchingCoefficient;
    if (m > 0.0f) {
        KWX_LOG(ULX_LOG_VERBOSE, "Using new matching coefficient");
        const T mc = T(std::min(m, kMaxMatchingCoefficient));
        k = T(9000) * kwxNonlinearMath::expD(T(6) * (mc - T(0.5f)));
    } else {
        KWX_LOG(ULX_LOG_VERBOSE, "Using old matching integer");
        k = T(3000) * T(matching); // in floating point: a huge integer must not overflow
    }
    if (singleEnded)
        k = T(20) * k;
    kInv = k == T(0) ? T(1) : T(1) / k;

    if (k > T(0))
        lut.setupLut(T(0), T(8) * k, this, false, 0);
    else
        lut.deleteLUT(); // only a bypassed transformer gets here; it reads no table

    bypassHighPass.setupHP(sampleRate, T(20), T(0.5f));
    // The direct path adds the primary signal unshaped: used limited to its
    // control's range (0..0.25; 0 is no direct path).
    direct = std::clamp(rec<T>(set->directContribution), T(0), T(0.25f));

    bypassHighPass.clearState();
    primaryHighPass.clearState();
    secondaryLowPass.clearState();
}

template class kwxcTransformer<float, 0>;
template class kwxcTransformer<double, 1>;
