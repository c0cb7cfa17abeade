#pragma once
// Wah pedal: a resonant filter swept between a start and an end setting by a
// control position 0..1 that one of four modes moves (Bpm: a steady up-and-down
// sweep, Midi: the pedal position, Smart: a sweep whose speed follows the input
// level, Auto: the input envelope). An optional overtone band-pass at twice the
// frequency, shaped by an arctangent, is added. The coefficients along the
// sweep are computed in advance into two tables of 1000 steps.
#include "kwxCrackers.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"

struct PRESET_WAH
{
    float32le fromFrequency; // parameter 11, Hz
    float32le fromQ;         // parameter 13
    float32le toFrequency;   // parameter 15, Hz
    float32le toQ;           // parameter 17
    int32le controlMode;     // parameter 185: 0 Bpm, 1 Midi, 2 Smart, 3 Auto
    int32le filterType;      // parameter 14: 0 low-pass, 1 band-pass, 2 high-pass
    float32le bpmAmount;     // each mode keeps its own amount (186 / 242)
    float32le midiAmount;
    float32le smartAmount;
    float32le autoAmount;
    float32le overtones;     // parameter 178, 0..10
    float32le mix;           // parameter 141 / 243, wet per cent
    int32le reserved[16];
};
static_assert(sizeof(PRESET_WAH) == 112);

template <typename T, int Q>
class wah : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kSteps = 1000;
    enum Mode { kBpm = 0, kMidi = 1, kSmart = 2, kAuto = 3 };
    static constexpr int kParamFromFrequency = 11;
    static constexpr int kParamFromQ = 13;
    static constexpr int kParamFilterType = 14;
    static constexpr int kParamToFrequency = 15;
    static constexpr int kParamToQ = 17;
    static constexpr int kParamMix = 141;
    static constexpr int kParamOvertones = 178;
    static constexpr int kParamMode = 185;
    static constexpr int kParamAmount = 186;
    static constexpr int kParamAmountHost = 242;
    static constexpr int kParamMixHost = 243;
    static constexpr T kSlew = T(0.0005); // Midi and Auto: position step per sample

    // The coefficients of one sweep step.
    struct Step
    {
        T b0, b1, b2, a1, a2;
    };

    explicit wah(II_miscModuleEngine* engine);
    ~wah() override;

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

    // Fills both tables from the record at the current rate (no allocation);
    // each entry equals the general filter design of stepRecords.
    void calculateCF();
    // The two filter records of sweep step k, as calculateCF designs them.
    void stepRecords(int k, GENFILTER_SET& main, GENFILTER_SET& overtone);
    // The stored control mode, or -1 when it is none of the four: the module
    // then passes the signal untouched and ignores the amount parameter.
    int workingMode() const;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    PRESET_WAH preset;
    T overtoneAmount = 0;           // RT
    kwxcGenfilter<T, Q> mainFilter;     // designs the sweep; RT: its state is the main path's
    kwxcGenfilter<T, Q> overtoneFilter; // designs the overtones; RT: overtone path state
    Step sweep[kSteps];             // RT
    Step overtone[kSteps];          // RT
    T position[2] = {};             // RT: 0 start of the sweep, 1 end
    T bpmRate = 0;                  // RT: Bpm step per sample
    T direction[2] = {T(1), T(1)};  // RT: Bpm and Smart
    T smartGain = 0;                // RT
    T autoGain = 0;                 // RT
    kwxcGenfilter<T, Q> envelope;   // RT: 10 Hz level follower
    T midiTarget = 0;               // RT
    T dryGain = 0;                  // RT
    T wetGain = 0;                  // RT

private:
    // The ends of the sweep and the filter of the stored record.
    struct Sweep
    {
        float f0, f1, q0, q1, df, dq, outDb;
        int type;
    };
    // The sine and cosine of each step's corner and of its overtone's.
    struct Trig
    {
        T sinMain, cosMain, sinOvertone, cosOvertone;
    };
    Sweep sweepSettings() const;

    Trig trig[kSteps];      // for the corners of trigFrom ... trigTo at trigRate
    bool trigValid = false;
    T trigRate = 0;
    float trigFrom = 0, trigTo = 0;

    void setDefaults();
    void switchMode(int mode);
    float32le* amountField(int mode);
};

extern template class wah<float, 0>;
extern template class wah<double, 1>;
