#pragma once
// Output transformer between the power stage and the speaker. The primary acts
// as a high-pass; the core flux is the leaky integral of the primary voltage
// and saturates along k * atan(x / k) (tabulated); the secondary voltage is the
// rate of change of the saturated flux plus a little of the signal that
// bypasses the core, and the secondary winding acts as a low-pass. A sagging
// supply lowers the drive. The signal before the secondary low-pass is handed
// back as the negative-feedback signal.
#include "kwxCrackers.h"
#include "kwxcAutoLut.h"
#include "kwxcDiffint.h"
#include "kwxcGenfilter.h"
#include "kwxcLutTransferFunction.h"

struct TRANSFORMER_SET
{
    int32le matching;              // older impedance matching; 0 (or less): no transformer
    float32le primaryHighPass;     // Hz
    float32le secondaryLowPass;    // Hz
    float32le directContribution;  // part of the signal that bypasses the core
    float32le matchingCoefficient; // newer matching; 0 or less selects the integer
    float32le fluxLeakage;         // integrator loss per sample at 44100 Hz
    int32le reserved[13];
};
static_assert(sizeof(TRANSFORMER_SET) == 76);

template <typename T, int n>
class kwxcTransformer : public kwxcLutTransferFunction<T, n>
{
public:
    using Filter = kwxcGenfilter<T, n>;
    static constexpr int kBins = 2048;

    kwxcTransformer();
    virtual ~kwxcTransformer();

    T transferFunction(T x) override; // k * atan(x / k)

    static void loadTemplate(int matching, TRANSFORMER_SET& set);

    // singleEnded: the output stage is a single-ended pentode (a 20 times larger
    // core). supplyEffect: the supply's effectiveness. Allocates (the table).
    void setup(T sampleRate, TRANSFORMER_SET* set, bool singleEnded, float supplyEffect);

    // RT: one sample of channel; level is the supply level read for this sample
    // (1 = full). feedback receives the signal before the secondary low-pass; a
    // bypassed transformer leaves it alone.
    T process(T x, int channel, T level, T& feedback)
    {
        if (bypass)
            return bypassHighPass.inline_process_1st_denorm(x, channel);
        const T drive = (T(1) - (T(1) - level) * supplyEffect) * x;
        const T h = primaryHighPass.inline_process_1st_denorm(drive, channel);
        const T z = core.integrateLeaky(h, channel);
        const T flux = lut.lookupUpValue(z < T(0) ? -z : z, 0);
        const T v = z > T(0) ? flux : -flux;
        feedback = direct * h + core.differentiate(v, channel);
        return secondaryLowPass.inline_process_2nd_denorm(feedback, channel);
    }

    // Read access for the transformer editor's drive/flux picture, which
    // repeats the core step of process(): state = (state + x) * leakFactor,
    // flux = state * coreGain, then the curve at |flux|.
    T coreState(int channel) const { return core.integrator[channel]; }
    T leakFactor() const { return core.leak; }
    T coreGain() const { return core.intGain; }
    T curveAt(T magnitude) const { return lut.lookupUpValue(magnitude, 0); }

    kwxcAutoLut<kBins, 1, T, n> lut; // saturation curve over 0 .. 8k
    kwxcDiffint<T, n> core;          // RT: integrator (acc), differentiator (prev), gains, leak
    Filter bypassHighPass;           // 20 Hz, the whole model when bypassed
    Filter primaryHighPass;
    Filter secondaryLowPass;
    T direct = 0;        // RT: direct contribution
    T supplyEffect = 0;  // RT: how much sag lowers the drive
    bool bypass = true;  // RT
    T k = 0;             // saturation level
    T kInv = 1;          // 1 / k (1 when k is 0)
};
