#pragma once
// Multi-tap echo: the signal runs through a chain of equal delay segments (one
// second of ring each); every segment's output is a tap with its own slow pitch
// modulator, the last tap feeds back to the head of the chain, and the taps and
// the undelayed direct tap are weighted, shaped by two filters each and summed
// into the wet signal. Four delayed taps; delay2 keeps two.
#include <cstdint>

#include "kwxCrackers.h"
#include "kwxcDelayline.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcVibrato.h"
#include "kwxTweakList.h"

struct PRESET_DELAY
{
    float32le level[5];        // direct tap, then taps 1..4; linear
    float32le feedback;        // parameter 142, 10 = gain 1
    float32le delayMs;         // parameter 190, one segment
    GENFILTER_SET first[5];    // first filter of each tap
    GENFILTER_SET second[5];   // second filter of each tap
    float32le depth;           // parameter 144
    float32le mix;             // parameter 141, wet share in per cent
    int32le reserved[16];
};
static_assert(sizeof(PRESET_DELAY) == 460);

// Milliseconds of a monotonic clock; tests hand the module their own.
using kvnTapClock = std::int64_t (*)();

template <typename T, int Q>
class delay : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kMaxTaps = 4;
    // Blocks run in pieces of up to kMaxPiece samples, stage by stage, when
    // every segment delays by at least kMinPiece; else sample by sample.
    static constexpr int kMaxPiece = 64;
    static constexpr int kMinPiece = 8;
    static constexpr int kParamMix = 141;
    static constexpr int kParamFeedback = 142;
    static constexpr int kParamDepth = 144;
    static constexpr int kParamDelayTime = 190;
    static constexpr int kParamLevel0 = 191; // 191..194: direct tap, taps 1..3
    static constexpr int kParamTap = 197;

    explicit delay(II_miscModuleEngine* engine);
    ~delay() override;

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
    int OnDefaultProcessingChannels() override;
    virtual int getTaps();

    // The entries this module offers the tweak overview (filter editors).
    void describeTweaks(kwxTweakList& list);
    // Adds the entries of describeTweaks to the open overview's list.
    int setupTweakableList(tweakModuleDialog* dialog) override;

    // The modulators' rate for a chain of n taps, Hz.
    static float vibratoRate(int taps);
    // The steady clock in milliseconds.
    static std::int64_t steadyMillis();
    void setTapClock(kvnTapClock clock) { tapClock = clock != nullptr ? clock : &steadyMillis; }

    PRESET_DELAY preset;
    int taps = 0;                 // delayed taps in use, captured at prepare
    T feedbackGain = 0;           // RT
    T wetGain = 0;                // RT
    T dryGain = 1;                // RT
    T live[5] = {};               // RT: tap levels in use
    T feedbackMemory[2] = {};     // RT: last tap of each channel, scaled
    kwxcDelayline<T, Q> line[2][kMaxTaps]; // RT: [channel][segment]
    kwxcVibrato<T, Q> modulator[kMaxTaps]; // RT: one per delayed tap
    kwxcGenfilter<T, Q> firstFilter[5];    // RT
    kwxcGenfilter<T, Q> secondFilter[5];   // RT
    // RT: false runs every block sample by sample; the pieces give the same
    // samples (kept for comparison).
    bool pieces = true;

protected:
    void writeDefaults(int lastTap);

private:
    void applyDelayTime(float ms);
    // The longest piece the segments allow: no sample of a piece may read
    // what the same piece writes.
    int pieceLimit(int ch) const;
    void processPiece(T* data, int m, int ch);
    void tapTempo();

    kvnTapClock tapClock = &steadyMillis;
    std::int64_t lastTapTime = 0;
    bool tapMeasuring = false; // a press has started a measurement
};

extern template class delay<float, 0>;
extern template class delay<double, 1>;
