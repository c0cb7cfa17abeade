#pragma once
// Level-dependent first-order low-pass of a passive network: a capacitor fed
// through a fixed resistor, a log-taper potentiometer and a diode in parallel,
// with a load resistor forming an output divider. As the diode conducts, the
// corner and the pass-band gain rise. The network is solved at setup for 500
// diode voltages (0 to 0.499 V); per sample an envelope of the control picks one.
#include <cmath>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxcGenfilter.h"

// Stored gate record (inside amplifier presets).
struct DIODEGATE_SET
{
    float32le resistor;      // ohm: fixed resistor, also the divider's load
    float32le potResistance; // ohm: full potentiometer
    float32le potPosition;   // 0..10 on the log taper
    float32le capacitor;     // farad
    float32le controlGainDb; // gain on the control input
    float32le riseHz;        // envelope corner while the control rises above it
    float32le fallHz;        // envelope corner otherwise
    float32le loadGainDb;    // factor on the load resistor
    int32le reserved[4];     // zero, never read

    DIODEGATE_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(DIODEGATE_SET) == 48);

template <typename T, int Q>
class kwxcDiodeGate
{
public:
    static constexpr int kSteps = 500;

    struct FirstOrder
    {
        T a1; // feedback
        T b0; // input
        T b1; // previous input
    };

    // The network solved at one diode voltage step.
    struct StepDesign
    {
        float cornerHz; // before the filter's 0.49 * rate cap
        T dcGain;       // divider ratio
    };

    kwxcDiodeGate();
    virtual ~kwxcDiodeGate() = default;

    // Template values for any kind (the models pass -1); reserved words untouched.
    static void loadTemplate(DIODEGATE_SET* set, int kind);

    // Copies the record, computes the step table, smoothing sets and control
    // gain; per-channel state is kept. Not on the audio thread.
    void setup(float sampleRate, const DIODEGATE_SET* set);

    // Pure network math of step n for a record (used by setup and tests).
    static StepDesign designStep(const DIODEGATE_SET& set, int n);

    // Zeroes envelopes and filter memories (owners call it when they restart).
    void clearState();

    // RT: one sample of channel 0 or 1, opened by the level of control.
    inline T process(T sample, T control, int channel)
    {
        T r = std::fabs(control * static_cast<T>(controlGain));
        const FirstOrder& s = r > envelope[channel] ? rise : fall;
        T e = s.b0 * r + s.b1 * prevRect[channel] + s.a1 * envelope[channel];
        e = kwxFlushDenormal(e);
        if (!std::isfinite(e)) {
            e = 0; // a non-finite control restarts the envelope from silence
            r = 0;
        }
        envelope[channel] = e;
        prevRect[channel] = r;
        const int step = e >= T(kSteps - 1) ? kSteps - 1 : static_cast<int>(e);
        const FirstOrder& f = steps[step];
        T y = f.b0 * sample + f.b1 * prevIn[channel] + f.a1 * prevOut[channel];
        y = kwxFlushDenormal(y);
        prevOut[channel] = y;
        prevIn[channel] = sample;
        return y;
    }

    int currentStep(int channel) const
    {
        const T e = envelope[channel];
        return e >= T(kSteps - 1) ? kSteps - 1 : static_cast<int>(e);
    }

    FirstOrder steps[kSteps]; // RT: filter of each diode voltage step
    FirstOrder rise;          // RT: envelope smoothing while rising
    FirstOrder fall;          // RT: envelope smoothing otherwise
    T envelope[2];            // RT: in steps (1 per mV of diode voltage)
    T prevRect[2];            // RT: previous rectified control
    T prevOut[2];             // RT: step filter output memory
    T prevIn[2];              // RT: step filter input memory
    float controlGain;        // RT: 1000 * control gain (steps per unit)
    DIODEGATE_SET settings;   // copy of the record given to setup
    float sampleRate;

private:
    FirstOrder smoothingSet(float hz);

    kwxcGenfilter<T, Q> smoothingCalc; // yields the rise and fall sets
    kwxcGenfilter<T, Q> stepCalc;      // yields each step's filter
};
