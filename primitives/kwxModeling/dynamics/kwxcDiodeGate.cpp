/*
 * Solves the diode network once per millivolt of diode voltage and stores each result as a
 * first-order filter, so that the audio path only looks one up. Setup repairs its copy of the
 * record, designs the steps, then derives the envelope smoothing and a control gain that scales
 * the envelope directly to step numbers. Channel state is separate and survives a new setup.
 */
#include "kwxcDiodeGate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "kwxFieldRanges.h"
#include "kwxFilterMath.h"
#include "ulxLog.h"

namespace {
// Measured diode: resistance against forward voltage, ascending.
const iARRAY kDiodeResistance[6] = {
    {0.04f, 12e6f}, {0.06f, 8e6f}, {0.10f, 4.5e6f}, {0.20f, 1e6f}, {0.30f, 150e3f}, {0.45f, 10e3f},
};
constexpr float kTwoPi = 6.2831855f;
// These floors keep the corner division finite: with both in effect it gives about 1.6e23 Hz,
// which a float still holds.
constexpr float kMinCapacitor = 1e-12f;
constexpr float kMinResistance = 1e-12f;

// Where the network still makes sense; a record value outside takes the
// template's. Above +100 dB the load or the control gain overflow and the
// divider ends in inf/inf; -FLT_MAX stays valid (it silences the gate).
constexpr kwxFieldRange<DIODEGATE_SET> kGateRanges[] = {
    {&DIODEGATE_SET::resistor, "resistor", 0.0f, 1e9f},
    {&DIODEGATE_SET::potResistance, "potResistance", 0.0f, 1e9f},
    {&DIODEGATE_SET::potPosition, "potPosition", 0.0f, 10.0f},
    {&DIODEGATE_SET::capacitor, "capacitor", 0.0f, 1.0f},
    {&DIODEGATE_SET::controlGainDb, "controlGainDb", -FLT_MAX, 100.0f},
    {&DIODEGATE_SET::riseHz, "riseHz", 0.0f, 20000.0f},
    {&DIODEGATE_SET::fallHz, "fallHz", 0.0f, 20000.0f},
    {&DIODEGATE_SET::loadGainDb, "loadGainDb", -FLT_MAX, 100.0f},
};
} // namespace

template <typename T, int Q>
kwxcDiodeGate<T, Q>::kwxcDiodeGate()
    : smoothingCalc(1, T(44100)), stepCalc(1, T(44100))
{
    // With zero coefficients the gate is silent until setup fills the table.
    std::memset(static_cast<void*>(steps), 0, sizeof(steps));
    rise = {T(1), T(0), T(0)};
    fall = {T(1), T(0), T(0)};
    controlGain = 0;
    sampleRate = 44100;
    clearState();
}

// These values also replace fields that setup finds out of range.
template <typename T, int Q>
void kwxcDiodeGate<T, Q>::loadTemplate(DIODEGATE_SET* set, int)
{
    set->resistor = 1.68e6f;
    set->potResistance = 1.0e6f;
    set->potPosition = 0.0f;
    set->capacitor = 1e-9f;
    set->controlGainDb = 0.0f;
    set->riseHz = 1000.0f;
    set->fallHz = 10.0f;
    set->loadGainDb = 0.0f;
}

// Setup does not call this, so new settings continue from the running envelopes and filter
// memories.
template <typename T, int Q>
void kwxcDiodeGate<T, Q>::clearState()
{
    for (int c = 0; c < 2; ++c) {
        envelope[c] = 0;
        prevRect[c] = 0;
        prevOut[c] = 0;
        prevIn[c] = 0;
    }
}

template <typename T, int Q>
typename kwxcDiodeGate<T, Q>::StepDesign kwxcDiodeGate<T, Q>::designStep(const DIODEGATE_SET& set, int n)
{
    const float R = set.resistor;
    const float P = set.potResistance;
    const float position = 0.1f * static_cast<float>(set.potPosition);
    const float Cap = std::max(static_cast<float>(set.capacitor), kMinCapacitor);
    // 0.25 % of the pot at position 0, 5 % at 5, all of it at 10.
    const float Pe = P * linToLogTaper(position, 0.05f);
    const float Rp = kwxParallellResistors(R, Pe);
    // The load scales with the fixed resistor alone, so the potentiometer changes the series path
    // but not the load.
    const float L = R * kwxDbToGain(set.loadGainDb);

    // One step is 1 mV: step 300 is 0.3 V, where the table gives 150 kilohm.
    const float Vd = 0.001f * static_cast<float>(n);
    const float Rd = getInterArray(kDiodeResistance, 6, Vd);
    const float Rt = kwxParallellResistors(Rp, Rd);
    StepDesign d;
    // With the template values but the pot at 10, step 200 has about 385 kilohm in series, giving
    // 413 Hz and a gain of 0.81; step 300 has about 121 kilohm, giving 1315 Hz and 0.93.
    d.cornerHz = 1.0f / ((std::max(Rt, kMinResistance) * kTwoPi) * Cap);
    const T denominator = static_cast<T>(Rt) + static_cast<T>(L);
    // With no series resistance and no load the ratio would be 0/0; such a step is silent instead.
    d.dcGain = denominator > T(0) ? static_cast<T>(L) / denominator : T(0);
    return d;
}

template <typename T, int Q>
typename kwxcDiodeGate<T, Q>::FirstOrder kwxcDiodeGate<T, Q>::smoothingSet(float hz)
{
    // A zero (or negative, from a damaged record) corner freezes the envelope
    // instead of making the smoothing unstable.
    if (!(hz > 0.0f))
        return {T(1), T(0), T(0)};
    smoothingCalc.setupLP(static_cast<T>(sampleRate), static_cast<T>(hz), T(0.5));
    // Copied out at once, because the next call reuses the same calculator.
    return {smoothingCalc.pole1, smoothingCalc.b0_1st, smoothingCalc.b1_1st};
}

template <typename T, int Q>
void kwxcDiodeGate<T, Q>::setup(float fs, const DIODEGATE_SET* set)
{
    std::memcpy(static_cast<void*>(&settings), set, sizeof(settings));
    sampleRate = fs;
    DIODEGATE_SET tmpl;
    loadTemplate(&tmpl, -1);
    // Must precede the step loop, which divides by values from these fields.
    kwxKeepFieldsInRange(settings, tmpl, kGateRanges, "DIODEGATE_SET");

    for (int n = 0; n < kSteps; ++n) {
        const StepDesign d = designStep(settings, n);
        stepCalc.setupLP(static_cast<T>(fs), static_cast<T>(d.cornerHz), T(0.5));
        // Set before the coefficients are read, since the step keeps only those three and process
        // applies no gain of its own.
        stepCalc.setGain(d.dcGain);
        steps[n] = {stepCalc.pole1, stepCalc.b0_1st, stepCalc.b1_1st};
    }
    fall = smoothingSet(settings.fallHz);
    rise = smoothingSet(settings.riseHz);
    // At 0 dB a steady control of 0.3 settles near envelope 300, which selects the 0.3 V step.
    controlGain = 1000.0f * kwxDbToGain(settings.controlGainDb);
}

template class kwxcDiodeGate<float, 0>;
template class kwxcDiodeGate<double, 1>;
