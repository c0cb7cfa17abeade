#pragma once
// The Glowcrest power amplifier on its own: two driver triodes, the push-pull
// pentode stage on a sagging supply, the output transformer and the
// negative-feedback loop with presence and resonance. The preamp fields of the
// shared record are kept but have no effect here.
#include "glowcrestFamily.h"
#include "kwxcTransformer.h"

template <typename T, int Q>
class power_tarvexGlowcrest : public glowcrestFamily<T, Q>
{
public:
    static constexpr int kCategory = 2; // "Poweramps"
    using Filter = kwxcGenfilter<T, Q>;

    explicit power_tarvexGlowcrest(II_miscModuleEngine* engine);
    ~power_tarvexGlowcrest() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void OnClearState() override;
    void fillTweakList(kwxTweakList& list) override;

    kwxcTube3<T, Q> stageV3A;
    kwxcTube3<T, Q> stageV3B;
    kwxcTube3<T, Q> stageOutput;
    Filter powerFilter1{1, T(44100)};
    Filter powerFilter2{1, T(44100)};
    kwxcTransformer<T, Q> transformer;

protected:
    void writeDefaults() override;

private:
    void processChannel(T* x, int frames, int c, int channelCount) override;
};

extern template class power_tarvexGlowcrest<float, 0>;
extern template class power_tarvexGlowcrest<double, 1>;
