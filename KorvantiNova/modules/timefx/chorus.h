#pragma once
// Chorus stomp box: the input mixed with a copy read from a delay line whose
// read point a sine LFO sweeps, with feedback into the line and three colouring
// filters on the delayed copy. One voice per channel; in stereo voice 1's LFO
// leads by the stereo width.
#include "kwxCrackers.h"
#include "kwxcChorus.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcTonestack.h"
#include "kwxTweakList.h"

struct PRESET_CHORUS
{
    float32le speed;          // parameter 143, 0..10
    float32le depth;          // parameter 144, 0..10
    float32le feedback;       // parameter 142, 0..10
    float32le delayMs;        // parameter 140, 0..100
    float32le lineMs;         // delay-line length, no parameter
    float32le width;          // parameter 145, 0..10
    float32le mix;            // parameter 141, per cent
    float32le colouring;      // parameter 146, 0..10
    GENFILTER_SET colour[3];  // applied in series to the delayed copy
    TONESTACK_SET toneStack;  // carried along, never heard
    int32le reserved[24];
};
static_assert(sizeof(PRESET_CHORUS) == 384);

template <typename T, int Q>
class chorus : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kParamDelay = 140;
    static constexpr int kParamMix = 141;
    static constexpr int kParamFeedback = 142;
    static constexpr int kParamSpeed = 143;
    static constexpr int kParamDepth = 144;
    static constexpr int kParamWidth = 145;
    static constexpr int kParamColouring = 146;
    // Longest line and base delay a record may ask for.
    static constexpr float kMaxLineMs = 2000.0f;

    explicit chorus(II_miscModuleEngine* engine);
    ~chorus() override;

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;
    int OnDefaultProcessingChannels() override;

    // The entries this module offers the tweak overview (filter editors).
    void describeTweaks(kwxTweakList& list);
    // Adds the entries of describeTweaks to the open overview's list.
    int setupTweakableList(tweakModuleDialog* dialog) override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    // Derived values, as functions of the record value and the rate.
    static T incrementFor(float speed, float sampleRate);
    static T depthSamplesFor(float depth, float sampleRate);

    PRESET_CHORUS preset;
    kwxcChorus<T, Q> voice[2]; // RT: voice c runs channel c

private:
    void setDefaults();
    float baseDelayFor(float ms);
};

extern template class chorus<float, 0>;
extern template class chorus<double, 1>;
