#pragma once
// The Glowcrest two-channel amplifier: input triode, a clean channel (tone
// stack, bright network) or a lead channel (four triodes, a diode gate and the
// lead tone stack), the built-in convolution reverb, and a power section with
// two drivers, a push-pull pentode stage on a sagging supply, the output
// transformer and a negative-feedback loop shaped by presence and resonance.
#include "glowcrestPreamp.h"
#include "kwxcTransformer.h"

template <typename T, int Q>
class amp_tarvexGlowcrest : public glowcrestPreamp<T, Q, kwxcTube3<double, 1>>
{
    // The input triode V1A computes in double precision in both engines.
    using Base = glowcrestPreamp<T, Q, kwxcTube3<double, 1>>;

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
    void OnClearState() override;
    void fillTweakList(kwxTweakList& list) override;
    // A stereo block of the real-time engine runs both channels in the lanes
    // of one vector register, bit for bit the per-channel path.
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;

    kwxcTransformer<T, Q> transformer;
    Filter powerFilter1{1, T(44100)};
    Filter powerFilter2{1, T(44100)};
    // False: a stereo block takes the per-channel path (the same output).
    bool stereoLanes = true;

protected:
    void writeDefaults() override;

private:
    void processChannel(T* x, int frames, int c, int channelCount) override;
    // RT: both channels, frames samples each, in place (real-time engine).
    void processStereo(T* left, T* right, int frames);
};

extern template class amp_tarvexGlowcrest<float, 0>;
extern template class amp_tarvexGlowcrest<double, 1>;
