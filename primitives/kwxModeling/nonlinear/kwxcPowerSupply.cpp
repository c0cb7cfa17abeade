#include "kwxcPowerSupply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kwxFieldRanges.h"

#include "ulxLog.h"

namespace {
struct RectifierTemplate
{
    float chargeSpeed;
    float drain;
};
constexpr RectifierTemplate kRectifiers[6] = {
    {1.0f, 0.0f},        // ideal
    {0.0002f, 0.025f},   // tube, sagging
    {0.0002f, 0.01f},    // tube, stiff
    {0.0008f, 0.04f},    // diode, sagging
    {0.0008f, 0.02f},    // diode, stiff
    {0.0008f, 0.001f},   // transparent
};
constexpr float kDefaultTapCapacitor = 15.0f;
// Repairs of a record whose type has no template use the tube rectifier's.
constexpr int kFallbackType = 1;

// Where a supply still is one: a recharge of more than the whole gap per
// sample overshoots, and a drain beyond the editor's 0.5 empties the reservoir
// in a sample (a huge one ends in inf times 0).
constexpr kwxFieldRange<RECTIFIER_SET> kSupplyRanges[] = {
    {&RECTIFIER_SET::chargeSpeed, "chargeSpeed", 0.00005f, 1.0f},
    {&RECTIFIER_SET::drain, "drain", 0.0f, 0.5f},
};
// 2 pi times the taps' 10 kOhm resistor, in single precision.
constexpr float kTwoPiTenKOhm = 62831.8516f;
} // namespace

template <typename T, int n>
kwxcPowerSupply<T, n>::kwxcPowerSupply()
{
    std::memset(static_cast<void*>(&rectifierSet), 0, sizeof(rectifierSet));
}

template <typename T, int n>
kwxcPowerSupply<T, n>::~kwxcPowerSupply() = default;

template <typename T, int n>
void kwxcPowerSupply<T, n>::loadTemplate(int type, RECTIFIER_SET& set)
{
    set.reservedFlag = false;
    set.tapCapacitor = kDefaultTapCapacitor;
    set.enabled = true;
    set.influence = 0.1f;
    set.type = type;
    if (type >= 0 && type < kTemplates) {
        set.chargeSpeed = kRectifiers[type].chargeSpeed;
        set.drain = kRectifiers[type].drain;
    }
}

template <typename T, int n>
void kwxcPowerSupply<T, n>::setup(T sampleRate, RECTIFIER_SET* set)
{
    if (set == nullptr) {
        KWX_LOG(ULX_LOG_BUG, "kwxcPowerSupply::setup without a record");
        return;
    }
    if (!(sampleRate > T(0)) || !std::isfinite(sampleRate)) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcPowerSupply::setup: sample rate %g replaced by 44100", double(sampleRate));
        sampleRate = T(44100);
    }
    std::memcpy(static_cast<void*>(&rectifierSet), set, sizeof(RECTIFIER_SET));
    float cap = set->tapCapacitor;
    if (cap < 1.0f) {
        set->tapCapacitor = kDefaultTapCapacitor;
        cap = kDefaultTapCapacitor;
    }
    // The copy takes the template's values where the record's make no supply.
    const int type = rectifierSet.type;
    RECTIFIER_SET tmpl;
    std::memset(static_cast<void*>(&tmpl), 0, sizeof(tmpl));
    loadTemplate((type >= 0 && type < kTemplates) ? type : kFallbackType, tmpl);
    kwxKeepFieldsInRange(rectifierSet, tmpl, kSupplyRanges, "RECTIFIER_SET");
    c1 = T(float(rectifierSet.chargeSpeed)) * T(44100) / sampleRate;
    c2 = c1 * T(float(rectifierSet.drain));
    if (int(rectifierSet.type) == 0) {
        c1 = T(1);
        c2 = T(0);
    }
    // A charge outside 0..1 per sample would overshoot or never charge; a negative
    // drain would fill the reservoir. Neither is a supply.
    if (!(c1 >= T(0) && c1 <= T(1))) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcPowerSupply: charge coefficient %g clamped", double(c1));
        c1 = c1 > T(1) ? T(1) : T(0);
    }
    if (!(c2 >= T(0))) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcPowerSupply: drain coefficient %g replaced by 0", double(c2));
        c2 = T(0);
    }

    currentFilterA.setupLP(sampleRate, T(15), T(0.5f));
    currentFilterB.setupLP(sampleRate, T(50), T(0.5f));
    tapFrequency = T(1) / (std::max(T(cap) * T(1e-6f), T(1e-12f)) * T(kTwoPiTenKOhm));
    for (Filter& f : tapFilter)
        f.setupLP(sampleRate, tapFrequency, T(0.7f));
    currentFilterA.clearState();
    currentFilterB.clearState();
    for (Filter& f : tapFilter)
        f.clearState();
    for (auto& stage : taps)
        stage[0] = stage[1] = T(0);
    // The start-charged word: the reservoir is full from the first sample.
    if (bool(rectifierSet.reservedFlag))
        taps[0][0] = taps[0][1] = T(1);
}

template <typename T, int n>
float kwxcPowerSupply<T, n>::getStatus()
{
    return static_cast<float>(taps[0][0]);
}

template <typename T, int n>
float kwxcPowerSupply<T, n>::getDipVoltage()
{
    if (int(rectifierSet.type) == 0)
        return 1.0f;
    if (!bool(rectifierSet.enabled))
        return 0.75f;
    return 1.0f - 0.5f * influence();
}

template <typename T, int n>
float kwxcPowerSupply<T, n>::getEffectivness()
{
    if (int(rectifierSet.type) == 0)
        return 0.0f;
    if (!bool(rectifierSet.enabled))
        return 0.25f;
    return influence();
}

template <typename T, int n>
float kwxcPowerSupply<T, n>::influence() const
{
    // Outside 0..1 the dip would go negative or the transformer drive invert.
    return std::min(std::max(float(rectifierSet.influence), 0.0f), 1.0f);
}

template class kwxcPowerSupply<float, 0>;
template class kwxcPowerSupply<double, 1>;
