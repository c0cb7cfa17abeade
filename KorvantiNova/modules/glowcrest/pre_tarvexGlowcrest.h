#pragma once
// The Glowcrest preamplifier: the amplifier's input triode, clean and lead
// channels and built-in reverb, without the power section. Its driver and
// output-stage records are kept, set up and offered to the tweak overview, but
// are not in its signal path.
#include "glowcrestPreamp.h"

template <typename T, int Q>
class pre_tarvexGlowcrest : public glowcrestPreamp<T, Q, kwxcTube3<T, Q>>
{
    using Base = glowcrestPreamp<T, Q, kwxcTube3<T, Q>>;

public:
    static constexpr int kCategory = 0; // "Preamps"
    using Filter = kwxcGenfilter<T, Q>;

    explicit pre_tarvexGlowcrest(II_miscModuleEngine* engine);
    ~pre_tarvexGlowcrest() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void fillTweakList(kwxTweakList& list) override;

protected:
    void writeDefaults() override;

private:
    void processChannel(T* x, int frames, int c, int channelCount) override;
};

extern template class pre_tarvexGlowcrest<float, 0>;
extern template class pre_tarvexGlowcrest<double, 1>;
