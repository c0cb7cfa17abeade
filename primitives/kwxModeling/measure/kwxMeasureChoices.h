#pragma once
// The user's choices of the measurement dialogs. They live for the whole
// process, start at fixed values, are shared by every dialog and module (and by
// every plug-in instance of one process) and are never saved. The dialogs read
// them to preselect their controls and write them from their handlers; the
// measurements read them when they run.
//
// The entry lists of the dialogs' choice controls live here as well, each entry
// with the value its control carries.

// Alinearity of the frequency axis, shared by the frequency-response and the
// impulse-response dialogs; their sliders run from 1 to 12.
extern float g_TweakFanalyzerAlinearity; // 4.5
constexpr float kKwxMeasureAlinearityMin = 1.0f;
constexpr float kKwxMeasureAlinearityMax = 12.0f;
// Harmonic distortion.
extern float g_thdFrequency; // 150 Hz
extern float g_thdDb;        // 0 dB
extern int g_thdHarmonics;   // 6 lines, the fundamental counted

// The oscilloscope and the transient dialog keep separate sets of the same names.
namespace kwxScopeStatics {
extern float g_oscFrequency; // 300 Hz
extern float g_oscDb;        // 0 dB
extern float g_oscRevs;      // 4 periods
} // namespace kwxScopeStatics

namespace kwxTransientStatics {
extern float g_oscFrequency;    // 300 Hz
extern float g_oscDb;           // 0 dB
extern float g_oscTransLength;  // 100 ms for the burst to halve
extern float g_oscTotalLength;  // 1000 ms on the time axis
} // namespace kwxTransientStatics

// Choices as the measurements take them; current() reads the statics.
struct kwxThdChoices
{
    float frequency = 150.0f;
    float db = 0.0f;
    int harmonics = 6;
    static kwxThdChoices current();
};

struct kwxScopeChoices
{
    float frequency = 300.0f;
    float db = 0.0f;
    float periods = 4.0f;
    static kwxScopeChoices current();
};

struct kwxTransientChoices
{
    float frequency = 300.0f;
    float db = 0.0f;
    float transientMs = 100.0f; // L
    float totalMs = 1000.0f;    // T
    static kwxTransientChoices current();
};

// Puts every static back to its start value (a new process).
void kwxMeasureResetChoices();

// One entry of a choice control: its text and the value it carries.
struct kwxMeasureChoiceEntry
{
    const char* text;
    float value;
};

struct kwxMeasureChoiceList
{
    const kwxMeasureChoiceEntry* entries;
    int count;
    // The entry whose value equals v cut to an integer, or -1.
    int indexOf(float v) const;
};

// Harmonic distortion: "50 Hz" ... "5000 Hz", "-64 dB" ... "64 dB",
// "1 harmonic" ... "12 harmonics".
const kwxMeasureChoiceList& kwxThdFrequencyList();
const kwxMeasureChoiceList& kwxThdLevelList();
const kwxMeasureChoiceList& kwxThdHarmonicsList();
// Oscilloscope and transient: the same frequencies, "-24 dB" ... "50 dB".
const kwxMeasureChoiceList& kwxScopeFrequencyList();
const kwxMeasureChoiceList& kwxScopeLevelList();
// Oscilloscope: "1 period" ... "10 periods".
const kwxMeasureChoiceList& kwxScopePeriodsList();
// Transient: "1 ms" ... "1000 ms" and "10 ms", "100 ms", "1 sec", "5 sec".
const kwxMeasureChoiceList& kwxTransientLengthList();
const kwxMeasureChoiceList& kwxTransientAnalysisList();
