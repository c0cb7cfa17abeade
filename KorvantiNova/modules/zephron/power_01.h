#pragma once
// The generic push-pull power amplifier: an input leveller, a triode input
// stage, a drive-controlled triode driver feeding both phases of a pentode
// output stage, a rectifier supply whose sag shapes the stages and the output
// transformer, and two "Character" filters around the transformer.
#include "PRESET_POWER_01.h"
#include "kwxTweakList.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcPowerSupply.h"
#include "kwxcSimpleCompressor.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"

template <typename T, int Q>
class power_01 : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kPresetSize = 992;
    static constexpr int kCategory = 2;

    explicit power_01(II_miscModuleEngine* engine);
    ~power_01() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    int setupTweakableList(tweakModuleDialog* dialog) override;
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
    int OnDefaultProcessingChannels() override;

    void fillTweakList(kwxTweakList& list);

    // The laws of the two parameters (drive already limited to 0..10).
    static float interstageGainFor(float drive);
    static float outputGainFor(float outputAdjust, float drive);

    PRESET_POWER_01 record;
    kwxTweakList tweakList; // the entries of the last setupTweakableList

    kwxcTube3<T, Q> inputStage;
    kwxcTube3<T, Q> triodeStage;
    kwxcTube3<T, Q> outputStage;
    T interstageGain = 0; // RT: drive law
    T outputGain = 0;     // RT: output law
    kwxcGenfilter<T, Q> characterAfterTransformer{1, T(44100)};
    kwxcGenfilter<T, Q> characterBeforeTransformer{1, T(44100)};
    kwxcTransformer<T, Q> transformer;
    kwxcPowerSupply<T, Q> supply;
    kwxcSimpleCompressor<T, Q> inputCompressor[2]; // one per channel

private:
    void writeDefaults();
    float workingDrive() const;
    void processChannel(T* buffer, int frames, int c);
};

extern template class power_01<float, 0>;
extern template class power_01<double, 1>;
