#pragma once
// The Glowcrest two-channel amplifier: input triode, a clean channel (tone
// stack, bright network) or a lead channel (four triodes, a diode gate and the
// lead tone stack), the built-in convolution reverb, and a power section with
// two drivers, a push-pull pentode stage on a sagging supply, the output
// transformer and a negative-feedback loop shaped by presence and resonance.
#include "glowcrestFamily.h"
#include "kwxcDiodeGate.h"
#include "kwxcTransformer.h"

template <typename T, int Q>
class amp_tarvexGlowcrest : public glowcrestFamily<T, Q>
{
public:
    static constexpr int kCategory = 4; // "Amps"
    using Filter = kwxcGenfilter<T, Q>;

    explicit amp_tarvexGlowcrest(II_miscModuleEngine* engine);
    ~amp_tarvexGlowcrest() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    wxString prefersDefaultCabinet() override;
    void OnPrepare() override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    void fillTweakList(kwxTweakList& list) override;

    kwxcTube3<double, 1> stageV1A; // double precision in both engines
    kwxcTube3<T, Q> stageV1BNoCap;
    kwxcTube3<T, Q> stageV1BCap;
    kwxcTube3<T, Q> stageV2A;
    kwxcTube3<T, Q> stageV2B;
    kwxcTube3<T, Q> stageV3A;
    kwxcTube3<T, Q> stageV3B;
    kwxcTube3<T, Q> stageOutput;
    kwxcTransformer<T, Q> transformer;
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
    Filter powerFilter1{1, T(44100)};
    Filter powerFilter2{1, T(44100)};

protected:
    void writeDefaults() override;

private:
    void processChannel(T* x, int frames, int c, int channelCount);
};

extern template class amp_tarvexGlowcrest<float, 0>;
extern template class amp_tarvexGlowcrest<double, 1>;
