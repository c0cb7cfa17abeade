#pragma once
// Studio reverb: per channel a predelay line feeds an algorithmic reverb
// channel (parallel combs, series all-passes, slow modulation); its output is
// coloured by three character filters and a damping low-pass and mixed with
// the dry signal.
#include "kwxCrackers.h"
#include "kwxcDelayline.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcReverbchannel.h"
#include "kwxTweakList.h"

struct PRESET_REVERB_2
{
    float32le length;          // parameter 24, 0..3000
    float32le wet;             // parameter 162, per cent
    float32le predelay;        // parameter 140, ms, 0..100
    GENFILTER_SET character1;  // character filters, in this order
    GENFILTER_SET character2;
    GENFILTER_SET character3;
    float32le modulation;      // parameter 144, 0..10
    float32le damping;         // parameter 168, 0 = 10 kHz ... 10 = 500 Hz
    int32le reserved[8];
};
static_assert(sizeof(PRESET_REVERB_2) == 160);

template <typename T, int Q>
class reverb_2 : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kParamLength = 24;
    static constexpr int kParamPredelay = 140;
    static constexpr int kParamModulation = 144;
    static constexpr int kParamWet = 162;
    static constexpr int kParamDamping = 168;
    static constexpr float kMaxPredelayMs = 100.0f;

    explicit reverb_2(II_miscModuleEngine* engine);
    ~reverb_2() override;

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void OnClearState() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;

    // The entries this module offers the tweak overview (filter editors).
    void describeTweaks(kwxTweakList& list);
    // Adds the entries of describeTweaks to the open overview's list.
    int setupTweakableList(tweakModuleDialog* dialog) override;
    // Binds the character filter index to the filter-band editor (flags 0).
    void setupTweakableItem(TweakModuleGenfilter* editor, int index) override;
    // What the filter-band editor of character button index binds to; false
    // for an index other than 0, 1 or 2.
    bool tweakableItem(int index, GENFILTER_SET*& record, kwxcGenfilter<T, Q>*& filter);

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    // The decay value handed to the reverb channels for a stored length.
    static T lengthLaw(float length);
    // Predelay in whole samples at a rate.
    static int predelaySamples(float ms, float sampleRate);
    // Cut-off of the damping low-pass, Hz.
    static T dampingFrequency(float damping);

    PRESET_REVERB_2 preset;
    kwxcDelayline<T, Q>* predelayLine[2] = {nullptr, nullptr}; // RT; exist while prepared
    kwxcReverbchannel<T, Q> channel[2];                          // RT
    kwxcGenfilter<T, Q> character1, character2, character3;      // RT
    kwxcGenfilter<T, Q> damping;                                 // RT
    T wetGain = 0; // RT
    T dryGain = 1; // RT

private:
    void setDefaults();
    void applyPredelay(float ms);
    void deleteLines();
    bool channelsReady = false; // the reverb channels and lines are built
    int predelayCapacity = 0;   // samples each line holds: the longest predelay
};

extern template class reverb_2<float, 0>;
extern template class reverb_2<double, 1>;
