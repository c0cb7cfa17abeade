#pragma once
// What the Glowcrest amplifier and preamplifier share: the eight tube stages of
// the record, the diode gate, the voicing filters of both preamp channels, the
// prepare steps that set them up, and the sections of the channels between
// their tube stages. V1A is the input triode's type (double precision in the
// amplifier, the engine's precision in the preamplifier).
#include "glowcrestFamily.h"
#include "kwxcDiodeGate.h"

template <typename T, int Q, typename V1A>
class glowcrestPreamp : public glowcrestFamily<T, Q>
{
public:
    using Filter = kwxcGenfilter<T, Q>;
    using glowcrestFamily<T, Q>::glowcrestFamily;

    V1A stageV1A;
    kwxcTube3<T, Q> stageV1BNoCap;
    kwxcTube3<T, Q> stageV1BCap;
    kwxcTube3<T, Q> stageV2A;
    kwxcTube3<T, Q> stageV2B;
    kwxcTube3<T, Q> stageV3A;
    kwxcTube3<T, Q> stageV3B;
    kwxcTube3<T, Q> stageOutput;
    kwxcDiodeGate<T, Q> diodeGate;

    Filter cleanFilter1{1, T(44100)};
    Filter cleanFilter2{1, T(44100)};
    Filter cleanFilter3{1, T(44100)};
    Filter cleanFilter4{1, T(44100)};
    Filter cleanFilter5{1, T(44100)};
    Filter leadFilter1{1, T(44100)};
    Filter leadFilter2{1, T(44100)};
    Filter leadFilter3{1, T(44100)};
    Filter leadFilter4{1, T(44100)};
    Filter leadFilter5{1, T(44100)};
    Filter leadFilter6{1, T(44100)};
    Filter leadFilter7{1, T(44100)};
    Filter leadFilter8{1, T(44100)};
    Filter leadFilter9{1, T(44100)};
    Filter leadFilter10{1, T(44100)};
    Filter leadFilter11{1, T(44100)};
    Filter leadFilter12{1, T(44100)};
    Filter leadFilter13{1, T(44100)};
    Filter gainBoostInFilter{1, T(44100)}; // never set up: passes the sample
    Filter gainBoostOutFilter{1, T(44100)};
    Filter postFilter1{1, T(44100)};
    Filter postFilter2{1, T(44100)};

    void OnClearState() override;

protected:
    // The record's reverb name and quiet gate, the signal bank, the supply, the
    // gate, the eight stages (with the supply's dip voltage), the reverb, the
    // tone section and the voicing filters above.
    void preparePreamp();

    // The lead channel's V1B: with the cathode capacitor when the boost is on.
    kwxcTube3<T, Q>& leadV1B(bool boost) { return boost ? stageV1BCap : stageV1BNoCap; }

    // RT: the channels' sections between the tube stages, channel c.
    // Clean, from the tone stack's output to V1B's input.
    T cleanAfterTonestack(T b, int c)
    {
        b = cleanFilter2.inline_process_1st_denorm(b, c);
        b = cleanFilter3.inline_process_1st_denorm(b, c);
        b = cleanFilter4.inline_process_1st_denorm(b, c);
        if (this->brightOn)
            b = this->brightNetwork.inline_process_treblegain(b, c);
        else
            b = b * this->cleanGainFactor;
        return T(4) * b;
    }
    // Clean, from V1B's output to the channel's output.
    T cleanAfterV1B(T v, int c)
    {
        return T(double(cleanFilter5.inline_process_1st_denorm(v, c)) * 0.855015 * 0.69095179032);
    }
    // Lead, from V1A's output to V1B's input.
    T leadBeforeV1B(T a, int c, bool boost)
    {
        T b = leadFilter1.inline_process_1st_denorm(a, c);
        b = leadFilter2.inline_process_1st_denorm(b, c);
        b = leadFilter3.inline_process_1st_denorm(b, c);
        b = leadFilter4.inline_process_1st_denorm(b, c);
        b = leadFilter5.inline_process_1st_denorm(b, c) * this->leadGainFactor;
        return boost ? gainBoostInFilter.inline_process_1st_denorm(b, c) : b;
    }
    // Lead, from V1B's output to V2A's input.
    T leadBeforeV2A(T v, int c, bool boost)
    {
        if (boost)
            v = gainBoostOutFilter.inline_process_1st_denorm(v, c);
        v = leadFilter6.inline_process_1st_denorm(v, c);
        v = leadFilter7.inline_process_1st_denorm(v, c);
        v = leadFilter8.inline_process_1st_denorm(v, c);
        v = leadFilter9.inline_process_1st_denorm(v, c);
        return leadFilter10.inline_process_1st_denorm(v, c);
    }
    // Lead, from V2A's output to V2B's input.
    T leadBeforeV2B(T g, int c)
    {
        g = diodeGate.process(g, g, c);
        return leadFilter11.inline_process_1st_denorm(g, c);
    }
    // Lead, from V2B's output to the channel's output.
    T leadAfterV2B(T h, int c)
    {
        h = leadFilter12.inline_process_1st_denorm(h, c);
        h = leadFilter13.inline_process_1st_denorm(h, c);
        h = this->leadTonestack.inline_process(h, c);
        h = this->boostFilterA.inline_process_1st_denorm(h, c);
        h = this->boostFilterB.inline_process_1st_denorm(h, c);
        h = this->boostFilterC.inline_process_1st_denorm(h, c);
        return h * this->leadVolumeRatio * T(0.66f);
    }
};

extern template class glowcrestPreamp<float, 0, kwxcTube3<double, 1>>;
extern template class glowcrestPreamp<double, 1, kwxcTube3<double, 1>>;
extern template class glowcrestPreamp<float, 0, kwxcTube3<float, 0>>;
