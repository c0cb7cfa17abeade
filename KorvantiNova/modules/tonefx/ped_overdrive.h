#pragma once
// Overdrive pedal: the driven, high-passed input is soft-clipped by a
// tabulated diode curve (silicon, or germanium with the switch), added to the
// input as it arrived, then shaped by a low-pass, a tone shelf, a bass shelf
// and a mid peak, mixed with the dry input and scaled by the output volume.
#include "kwxCrackers.h"
#include "kwxcDiode.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"

#include <cstdint>

struct PRESET_PED_OVERDRIVE
{
    float32le drive;      // 234 and 51, 0 ... 10
    float32le tone;       // 240 and 52, 0 ... 10
    float32le volume;     // 236 and 109, dB
    boolxe germanium;     // 60
    float32le mix;        // 241 and 141, wet share in per cent
    float32le bass;       // dB; 12 directly, 237 in knob units
    float32le mid;        // dB; 16 directly, 238 in knob units
    int32le reserved[16]; // carried, never read
};
static_assert(sizeof(PRESET_PED_OVERDRIVE) == 92);

// Parameter identifiers the pedal answers (the second of each pair is the
// module's own, used when it re-applies its record).
constexpr int KVN_PED_DRIVE = 234;
constexpr int KVN_PED_DRIVE_OWN = 51;
constexpr int KVN_PED_TONE = 240;
constexpr int KVN_PED_TONE_OWN = 52;
constexpr int KVN_PED_VOLUME = 236;
constexpr int KVN_PED_VOLUME_OWN = 109;
constexpr int KVN_PED_GERMANIUM = 60;
constexpr int KVN_PED_MIX = 241;
constexpr int KVN_PED_MIX_OWN = 141;
constexpr int KVN_PED_BASS_DB = 12;
constexpr int KVN_PED_BASS_KNOB = 237;
constexpr int KVN_PED_MID_DB = 16;
constexpr int KVN_PED_MID_KNOB = 238;

template <typename T, int Q>
class ped_overdrive : public kwxcModuleCore<T, Q>
{
public:
    explicit ped_overdrive(II_miscModuleEngine* engine);
    ~ped_overdrive() override;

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

    static kwxcModuleCore<float, 0>* allocator_f0(II_miscModuleEngine* engine);
    static kwxcModuleCore<double, 1>* allocator_d1(II_miscModuleEngine* engine);

    // Tone taper: knob 0 ... 10 to shelf position 0 ... 1, and the shelf's
    // corner and gain at a position.
    static float toneTaper(float tone);
    static float toneFreq(float position);
    static float toneDb(float position);

    // Members in this order, bracketed by the guard words the base checks.
    std::uint32_t guard1;
    kwxcGenfilter<T, Q> inputHighPass; // RT: ahead of the clipper
    kwxcGenfilter<T, Q> postLowPass;   // RT: after the clipper
    kwxcGenfilter<T, Q> toneShelf;     // RT: high shelf of the tone knob
    T driveGain = 0;                   // RT: 10 (drive + 1)
    T outputGain = 0;                  // RT: linear output volume
    std::uint32_t guard2;
    PRESET_PED_OVERDRIVE preset;       // owned record; OnGetPreset copies it
    std::uint32_t guard3;
    kwxcDiode<T, Q> diode;             // RT: clip curve table over 0 ... 30
    T wetGain = 0;                     // RT: mix / 100
    T dryGain = 0;                     // RT: 1 - wet gain
    kwxcGenfilter<T, Q> bassShelf;     // RT: low shelf, 190 Hz
    kwxcGenfilter<T, Q> midPeak;       // RT: peak, 450 Hz
    std::uint32_t guard4;

private:
    void setDefaults();
    // Loads the diode template of the switch and rebuilds the clip table.
    void rebuildDiode();
    bool tableReady = false; // the clip table exists
};

extern template class ped_overdrive<float, 0>;
extern template class ped_overdrive<double, 1>;
