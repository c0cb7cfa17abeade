// Guards of the tube stage's setup against records from presets: constants
// out of range take the template's values, and whatever remains non-finite
// after the build is replaced, so the signal paths only ever see numbers.
#include <cmath>

#include "kwxFieldRanges.h"
#include "kwxNonlinearMath.h"
#include "kwxcTube3.h"

namespace {

using FieldRange = kwxFieldRange<TUBE_SET>;

// Lower bounds are where the circuit stops being one: a plate load or plate
// resistance of a few ohms, or constants near 0, divide the operating point
// down to nothing (a tiny positive load silenced the stage).
constexpr FieldRange kRanges[] = {
    // An amplification factor below 1 is no tube; near 0 the operating point
    // divides by it and the stage ends in NaN.
    {&TUBE_SET::mu, "mu", 1.0f, 1000.0f, false},
    // The templates' exponents lie near 1.3; far below, the current law is so
    // flat that the table's slope is 0 in single precision and the stage's
    // gain not finite.
    {&TUBE_SET::ex, "ex", 0.5f, 5.0f, false},
    {&TUBE_SET::kg1, "kg1", 10.0f, 1e5f, false},
    {&TUBE_SET::kp, "kp", 0.0f, 1e4f, true},
    {&TUBE_SET::kvb, "kvb", 1.0f, 1e5f, false},
    {&TUBE_SET::couplingFrequency, "couplingFrequency", 0.1f, 20000.0f, false},
    {&TUBE_SET::forcedBias, "forcedBias", -1000.0f, 1000.0f, false},
    {&TUBE_SET::sagSupplyRatio, "sagSupplyRatio", 0.01f, 2.0f, false},
    {&TUBE_SET::vpp, "vpp", 1.0f, 2000.0f, false},
    {&TUBE_SET::biasAdjust, "biasAdjust", -1000.0f, 1000.0f, false},
    {&TUBE_SET::classAB, "classAB", 0.0f, 1.0f, false},
    {&TUBE_SET::dynamicBiasAmount, "dynamicBiasAmount", 0.0f, 100.0f, false},
    {&TUBE_SET::cathodeTrebleBoost, "cathodeTrebleBoost", 0.0f, 100.0f, false},
    {&TUBE_SET::clipLimit, "clipLimit", 0.01f, 100.0f, false},
    {&TUBE_SET::clipSoftness, "clipSoftness", 0.0f, 1.0f, false},
    {&TUBE_SET::cathodeResistor, "cathodeResistor", 0.0f, 1000.0f, false},
    {&TUBE_SET::cathodeCapacitor, "cathodeCapacitor", 0.001f, 1e5f, false},
    {&TUBE_SET::plateLoad, "plateLoad", 0.1f, 1e5f, false},
    {&TUBE_SET::plateResistance, "plateResistance", 0.1f, 1e5f, false},
    {&TUBE_SET::gridCathodeCapacitance, "gridCathodeCapacitance", 0.0f, 1e-6f, false},
    {&TUBE_SET::gridPlateCapacitance, "gridPlateCapacitance", 0.0f, 1e-6f, false},
    {&TUBE_SET::gridResistor, "gridResistor", 0.0f, 1e5f, false},
    {&TUBE_SET::attenuationDB, "attenuationDB", -200.0f, 200.0f, false},
    {&TUBE_SET::extraHeadroom, "extraHeadroom", -200.0f, 200.0f, false},
};

// Template used for repairs when the record's own tube number is unknown.
constexpr int kFallbackPentode = 15;
constexpr int kFallbackTriode = 1;

} // namespace

template <typename T, int n>
void kwxcTube3<T, n>::repairRecord(const TUBE_SET& caller)
{
    if constexpr (n == 0) {
        // The real-time stage reports record floats the sanitiser had to replace.
        for (const FieldRange& r : kRanges) {
            const float raw = (caller.*(r.field)).getRaw();
            if (std::isnan(raw) || std::isinf(raw) || (raw != 0.0f && std::fpclassify(raw) == FP_SUBNORMAL))
                (void)kwxSanitizeFloat(raw);
        }
    }
    // A tube number no template has: the configuration tells a triode stage
    // from a power stage, and that template's law is used; a triode run on a
    // pentode's law gains tens of dB.
    int type = tubeSet.tubeType;
    if (type < 0 || type >= kTemplates) {
        const int fallback = int(tubeSet.configuration) == kPlateFollower ? kFallbackTriode : kFallbackPentode;
        KWX_LOG(ULX_LOG_WARNING, "TUBE_SET tubeType %d is unknown; using %d", type, fallback);
        tubeSet.tubeType = fallback;
        type = fallback;
    }
    TUBE_SET tmpl;
    if (hasRepairTemplate && int(repairTemplate.tubeType) == type)
        tmpl = repairTemplate;
    else
        loadTemplate(type, tmpl);
    kwxKeepFieldsInRange(tubeSet, tmpl, kRanges, "TUBE_SET");
    const int config = tubeSet.configuration;
    if (config != kPlateFollower && config != kPushPull && config != kSingleEnded) {
        KWX_LOG(ULX_LOG_WARNING, "TUBE_SET configuration %d is unknown; using the template's %d", config,
                int(tmpl.configuration));
        tubeSet.configuration = int(tmpl.configuration);
    }
}

template <typename T, int n>
void kwxcTube3<T, n>::makeSafe()
{
    // Last line of defence: whatever a record did, the paths get finite numbers.
    bool repaired = false;
    auto fix = [&repaired](T& v, T replacement) {
        if (!std::isfinite(v)) {
            v = replacement;
            repaired = true;
        }
    };
    for (int c = 0; c < 2; ++c) {
        T* t = lut.getTable(c);
        bool tableBad = false;
        for (int i = 0; t != nullptr && i < kBins; ++i)
            tableBad = tableBad || !std::isfinite(t[i]);
        if (tableBad) {
            const T width = (lutInputMax - lutInputMin) / T(kBins);
            for (int i = 0; i < kBins; ++i)
                t[i] = lutInputMin + T(i) * width;
            lut.scaleLUT(c, T(1));
            repaired = true;
        }
        fix(curveBias[c][0], T(0));
        fix(curveBias[c][1], T(0));
        fix(linearSlope[c], T(0));
        fix(linearOffset[c], T(0));
        fix(gridCurrentThreshold[c], T(100));
    }
    fix(gridCurrentGain, T(0));
    fix(distortionGain, T(1));
    fix(stageGain, T(1));
    if (repaired) {
        for (int ch = 0; ch < 2; ++ch)
            idleOutput[ch] = lut.lookupUpValue(curveBias[0][ch], 0);
        KWX_LOG(ULX_LOG_ERROR, "kwxcTube3::setup: the record gave non-finite values; they were replaced");
    }
    fix(idleOutput[0], T(0));
    fix(idleOutput[1], T(0));
}

template void kwxcTube3<float, 0>::repairRecord(const TUBE_SET&);
template void kwxcTube3<double, 1>::repairRecord(const TUBE_SET&);
template void kwxcTube3<float, 0>::makeSafe();
template void kwxcTube3<double, 1>::makeSafe();
