#pragma once
// Phaser stomp box: six first-order all-pass stages whose common coefficient
// an LFO sweeps between two corner frequencies, feedback from the chain output
// to its input, one colour filter and a dry/wet mix. Sine form: six stages in
// series; ramp form: two banks of three stages half a cycle apart, each faded
// with the sweep so the ramp's wrap is not heard.
#include "kwxCrackers.h"
#include "kwxcModuleCore.h"
#include "kwxcPhaser.h"
#include "kwxTweakList.h"

struct PRESET_FX_03
{
    PHASER_SET phaser;    // handed to the phaser as it is
    int32le reserved[4];
};
static_assert(sizeof(PRESET_FX_03) == 120);

template <typename T, int Q>
class fx_03 : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kParamFrom = 29;
    static constexpr int kParamTo = 30;
    static constexpr int kParamRate = 31;
    static constexpr int kParamFeedback = 142;
    static constexpr int kParamDepth = 144;
    static constexpr int kParamStereo = 145;
    static constexpr int kParamColourAmount = 163;
    static constexpr int kParamSine = 185;

    explicit fx_03(II_miscModuleEngine* engine);
    ~fx_03() override;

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

    // The entries this module offers the tweak overview (filter editors).
    void describeTweaks(kwxTweakList& list);
    // Adds the entries of describeTweaks to the open overview's list.
    int setupTweakableList(tweakModuleDialog* dialog) override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    PRESET_FX_03 preset;
    kwxcPhaser<T, Q> phaser; // RT
    bool phaserReady = false; // tables exist; false until the first prepare

private:
    void setDefaults();
};

extern template class fx_03<float, 0>;
extern template class fx_03<double, 1>;
