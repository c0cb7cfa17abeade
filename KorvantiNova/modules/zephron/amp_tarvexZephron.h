#pragma once
// The Zephron three-channel tube amplifier: clean, crunch and ultra channels
// share the first two triodes and meet again ahead of a driver, a long-tailed
// pair phase inverter and a push-pull pentode stage with supply sag, output
// transformer and negative feedback. The channel that is not selected is not
// run at all: its memories stay where they were.
#include "PRESET_AMP_TARVEXZEPHRON.h"
#include "kwxTweakList.h"
#include "kwxcDiodeGate.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcPowerSupply.h"
#include "kwxcSignalIO.h"
#include "kwxcSignalSplit.h"
#include "kwxcTonestack.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"
#include "kwxcTubeLanes.h"
#include "kwxcPushPullLanes.h"

// Nominal input level of the factory record, volts.
inline constexpr float kZephronInputLevel = 0.3f;
// Range of the output control (dB + 32).
inline constexpr float kZephronOutputBottom = -32.0f;
inline constexpr float kZephronOutputTop = 32.0f;
// Range of the master the record may hold (the control's 0..10, used up to
// 12) and the factory setting.
inline constexpr float kZephronMasterTop = 12.0f;
inline constexpr float kZephronDefaultMaster = 5.0f;

template <typename T, int Q>
class amp_tarvexZephron : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kPresetSize = 2696;
    static constexpr int kCategory = 4;
    // Tone-stack models of the factory record.
    static constexpr int kToneStackCrunchLead = 20;
    static constexpr int kToneStackClean = 22;

    explicit amp_tarvexZephron(II_miscModuleEngine* engine);
    ~amp_tarvexZephron() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    int setupTweakableList(tweakModuleDialog* dialog) override;
    wxString prefersDefaultCabinet() override;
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

    // Recomputes the selected channel's gains, drive filters and tone stack.
    void applyParams();
    // Records the overview entries into list (setupTweakableList fills tweakList).
    void fillTweakList(kwxTweakList& list);

    PRESET_AMP_TARVEXZEPHRON record;
    kwxTweakList tweakList; // the entries of the last setupTweakableList

    kwxcSignalIO<T, Q> signalBank;
    kwxcDiodeGate<T, Q> gate;
    kwxcPowerSupply<T, Q> powerSupply;
    kwxcTube3<T, Q> stageV1A;
    kwxcTube3<double, 1> stageV1B; // double precision in both engines
    kwxcTube3<T, Q> stageV2A;
    kwxcTube3<T, Q> stageV2B;
    kwxcTube3<T, Q> stageV3A;
    kwxcTube3<T, Q> stageV3B;
    bool cleanActive = false;  // RT: selected channel
    bool crunchActive = false; // RT
    bool ultraActive = false;  // RT
    // The channel (180 ultra, 181 crunch, 182 clean) selected before the one
    // selected now; -1 when not known. Turning the selected channel off goes
    // back to it, so a selector switched on and off again returns.
    int previousChannel = -1;
    kwxcTube3<T, Q> stageLtpPositive;
    kwxcTube3<T, Q> stageLtpNegative;
    kwxcTube3<T, Q> stageOutput;
    // The preamp stages' state while a block runs them in vector lanes.
    kwxcTubeLanes<T, Q> baseLanes;  // V1A, V3A
    kwxcTubeLanes<T, Q> driveLanes; // V2B, V2A, V3B
    kwxcTubeLanes<T, Q> pairLanes;  // the long-tailed pair
    kwxcPushPullLanes<float, 0> outputLanes; // the output stage's two halves (real-time engine)
    kwxcSignalSplit<T, Q> cleanTrebleSplit;
    T firstGainFactor = 1;  // RT: crunch or ultra gain law
    T secondGainFactor = 1; // RT: crunch or ultra volume law
    kwxcTonestack<T, Q> toneStackClean;
    kwxcTonestack<T, Q> toneStackCrunch;
    kwxcTonestack<T, Q> toneStackLead;
    T masterGain = 0; // RT
    T outputGain = 0; // RT
    kwxcTransformer<T, Q> outputTransformer;
    T feedbackSample[2] = {0, 0}; // RT: per channel, reaches the phase inverter one sample later
    T feedbackGain = 0;           // RT

    using Filter = kwxcGenfilter<T, Q>;
    Filter inputLowPass{1, T(44100)};
    Filter cleanFilter1{1, T(44100)};
    Filter cleanFilter2{1, T(44100)};
    Filter postV1AFilter1{1, T(44100)};
    Filter postV1AFilter2{1, T(44100)};
    Filter mergeFilter1{1, T(44100)};
    Filter mergeFilter2{1, T(44100)};
    Filter postV3AFilter1{1, T(44100)};
    Filter postV3AFilter2{1, T(44100)};
    Filter driveFilter1{1, T(44100)};
    Filter driveFilter2{1, T(44100)};
    Filter driveFilter3{1, T(44100)};
    Filter driveFilter4{1, T(44100)};
    Filter preV2BFilter1{1, T(44100)};
    Filter preV2BFilter2{1, T(44100)};
    Filter preV2BFilter3{1, T(44100)};
    Filter preV2BFilter4{1, T(44100)};
    Filter postGateFilter{1, T(44100)};
    Filter postV2AFilter1{1, T(44100)};
    Filter postV2AFilter2{1, T(44100)};
    Filter postV2AFilter3{1, T(44100)};
    Filter postToneFilter{1, T(44100)};

private:
    void writeDefaults();
    void selectChannel(int id, bool on);
    int selectedChannel() const;
    void processChannel(T* x, int frames, int c);
};

extern template class amp_tarvexZephron<float, 0>;
extern template class amp_tarvexZephron<double, 1>;
