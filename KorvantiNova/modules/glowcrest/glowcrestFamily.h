#pragma once
// What the three Glowcrest modules share: the 2696-byte record, the parameter
// mapping (each module accepts its own subset), the preset operations, the
// channel settings that applyParams derives (tone stacks, bright network, gain
// laws, boost filters), the built-in reverb and the presence network.
#include <string>

#include "II_fftconv.h"
#include "PRESET_TARVEXGLOWCREST.h"
#include "kwxTweakList.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcPowerSupply.h"
#include "kwxcPresence.h"
#include "kwxcSignalIO.h"
#include "kwxcSignalSplit.h"
#include "kwxcTonestack.h"
#include "kwxcTube3.h"

// Parameter identifiers of the family.
enum glowcrestParam : int
{
    kGlowcrestBassAlias = 1,
    kGlowcrestMiddleAlias = 2,
    kGlowcrestTrebleAlias = 3,
    kGlowcrestClean = 4,
    kGlowcrestBright = 19,
    kGlowcrestVolumeBoost = 20,
    kGlowcrestGainBoost = 21,
    kGlowcrestOutputAlias = 28,
    kGlowcrestGain = 106,
    kGlowcrestSecondGain = 107,
    kGlowcrestReverb = 162,
    kGlowcrestBass = 244,
    kGlowcrestMiddle = 245,
    kGlowcrestTreble = 246,
    kGlowcrestPresence = 247,
    kGlowcrestOutput = 248,
    kGlowcrestResonance = 261,
};

enum class glowcrestKind
{
    amp,   // the whole amplifier
    pre,   // preamp and reverb
    power, // power section
};

// Reverb names come from presets: a relative name must stay inside the reverb
// folder (not empty, not absolute, no ".." component); a whole path must be
// absolute and free of "..". Existence is checked by the caller.
bool glowcrestReverbNameIsSafe(const std::string& name, bool relative);
// The wet gain of the reverb for parameter 162's value (a taper to 0.3^2).
float glowcrestReverbWetGain(float value);

template <typename T, int Q>
class glowcrestFamily : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kPresetSize = 2696;
    static constexpr int kReverbSizeIndex = 9; // FFT length 512
    using Filter = kwxcGenfilter<T, Q>;

    glowcrestFamily(II_miscModuleEngine* engine, glowcrestKind kind);
    ~glowcrestFamily() override;

    int setupTweakableList(tweakModuleDialog* dialog) override;
    void OnUnprepare() override;
    void OnClearState() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;
    int OnDefaultProcessingChannels() override;
    // Each channel in turn (state exists for two) through processChannel.
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;

    // Recomputes the selected channel's settings from the record.
    void applyParams();
    // Records the overview entries (setupTweakableList fills tweakList).
    virtual void fillTweakList(kwxTweakList& list) = 0;
    bool accepts(int id) const;

    PRESET_TARVEXGLOWCREST record;
    kwxTweakList tweakList; // the entries of the last setupTweakableList

    kwxcSignalIO<T, Q> signalBank;
    bool cleanSelected = true; // RT
    bool brightOn = true;      // RT
    bool gainBoostOn = false;  // RT
    II_fftconv<T, Q>* reverbConvolver = nullptr; // null until the first prepare (never in the power amp)
    bool reverbUsable = false;  // the last prepare found a safe, existing impulse name
    bool reverbRunning = false; // RT: the convolver is fed
    float reverbWetGain = 0;    // wet gain of the last mapping of parameter 162
    // The convolver delays by a fixed count of samples at the processing rate,
    // a quarter of the time at the quality engine's fourfold rate: this line
    // makes up the rest, so the spring answers as late in both engines.
    kwxSafeStorage<T> reverbAlign[2];
    int reverbAlignLength = 0; // 0 in the real-time engine
    int reverbAlignPos[2] = {0, 0}; // RT

    // RT: the reverb's wet sample for one send sample of channel c.
    T reverbWet(T send, int c, int channelCount)
    {
        const T w = reverbConvolver->processWet(send, c, channelCount);
        if (reverbAlignLength == 0)
            return w;
        T* line = reverbAlign[c].data;
        int& pos = reverbAlignPos[c];
        const T delayed = line[pos];
        line[pos] = w;
        if (++pos == reverbAlignLength)
            pos = 0;
        return delayed;
    }
    kwxcPowerSupply<T, Q> powerSupply;
    kwxcTonestack<T, Q> cleanTonestack;
    kwxcTonestack<T, Q> leadTonestack;
    kwxcSignalSplit<T, Q> brightNetwork;
    T cleanGainFactor = 1;  // RT
    T leadGainFactor = 1;   // RT
    T leadVolumeRatio = 1;  // RT
    Filter boostFilterA{1, T(44100)};
    Filter boostFilterB{1, T(44100)};
    Filter boostFilterC{1, T(44100)};
    T outputGain = 0; // RT
    kwxcPresence<T, Q> presenceFilter;
    T feedbackSample[2] = {0, 0}; // RT: per channel, reaches the driver one sample later
    T feedbackGain = 0;           // RT

protected:
    virtual void writeDefaults() = 0;
    // RT: frames samples of channel c in place; channelCount is the block's.
    virtual void processChannel(T* x, int frames, int c, int channelCount) = 0;

    // The factory defaults of this module's kind, where a stored value is unusable.
    PRESET_TARVEXGLOWCREST defaultRecord() const;
    // The stored output level, the default's when it lies beyond the control's top.
    float storedOutputAdjust() const;
    // Prepare steps shared by the modules.
    void refreshSignalBank();
    // Forces the reverb name's terminator.
    void prepareRecord();
    void writeDipVoltage(TUBE_SET* const* sets, int count);
    void prepareReverb();
    void prepareToneSection();
    void prepareFeedback(kwxcTube3<T, Q>& v3a, kwxcTube3<T, Q>& v3b, kwxcTube3<T, Q>& output);
    void preparePresence();
    void reapply(int id, float value);

    // One fixed voicing filter, set at prepare.
    struct FilterSetting
    {
        Filter* filter;
        char kind;      // 'H' HSm, 'L' LSm, 'h' high-pass, 'l' low-pass
        float frequency;
        float shelfDb;  // shelves only
        float outputDb; // 0: unchanged
    };
    void setupFilters(const FilterSetting* table, int count);

    glowcrestKind kind;

private:
    void applyReverbLevel(float value);
    // Empties the alignment line (the reverb went off or was set up again).
    void clearReverbAlign();
    TONESTACK_SET& selectedTonestack();
};

// The 2x oversampled plate-follower path of a triode in each engine.
template <typename T, int Q>
inline T glowcrestTriodeOs(kwxcTube3<T, Q>& stage, T x, T supply, int c)
{
    if constexpr (Q == 0)
        return stage.process_triode_os(x, supply, c);
    else
        return stage.process_plate_follower_sag_new2_os(x, supply, c);
}

extern template class glowcrestFamily<float, 0>;
extern template class glowcrestFamily<double, 1>;
