#pragma once
// The Glowcrest preamplifier: the amplifier's input triode, clean and lead
// channels and built-in reverb, without the power section. Its driver and
// output-stage records are kept, set up and offered to the tweak overview, but
// are not in its signal path.
#include "glowcrestFamily.h"
#include "kwxcDiodeGate.h"

template <typename T, int Q>
class pre_tarvexGlowcrest : public glowcrestFamily<T, Q>
{
public:
    static constexpr int kCategory = 0; // "Preamps"
    using Filter = kwxcGenfilter<T, Q>;

    explicit pre_tarvexGlowcrest(II_miscModuleEngine* engine);
    ~pre_tarvexGlowcrest() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    void fillTweakList(kwxTweakList& list) override;

    kwxcTube3<T, Q> stageV1A;
    kwxcTube3<T, Q> stageV1BNoCap;
    kwxcTube3<T, Q> stageV1BCap;
    kwxcTube3<T, Q> stageV2A;
    kwxcTube3<T, Q> stageV2B;
    kwxcTube3<T, Q> stageV3A;    // not in the signal path
    kwxcTube3<T, Q> stageV3B;    // not in the signal path
    kwxcTube3<T, Q> stageOutput; // not in the signal path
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

protected:
    void writeDefaults() override;

private:
    void processChannel(T* x, int frames, int c, int channelCount);
};

extern template class pre_tarvexGlowcrest<float, 0>;
extern template class pre_tarvexGlowcrest<double, 1>;
