#pragma once
// Tuner: a spectral estimate over blocks of 16384 samples finds the
// fundamental of the first channel (with an octave check against the half
// frequency) and steers a narrow band-pass onto it; the period between upward
// zero crossings of the band-passed signal gives the fine frequency, smoothed
// and mapped to the nearest of 96 notes. The signal passes unchanged, or is
// muted. Measures only while the panel that shows it exists.
#include "FFTReal.h"
#include "kwxCrackers.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "kwxcWindowFunction.h"

#include <chrono>

struct PRESET_UTL_TUNER
{
    float64le aReference; // Hz (parameter 177)
    boolxe mute;          // parameter 19
    int32le reserved[8];  // copied with the record, never read
};
static_assert(sizeof(PRESET_UTL_TUNER) == 44);

constexpr int KVN_TUNER_MUTE = 19;
constexpr int KVN_TUNER_NOISE = 20;
constexpr int KVN_TUNER_CENTS = 175;
constexpr int KVN_TUNER_NOTE = 176;
constexpr int KVN_TUNER_A = 177;
constexpr int KVN_TUNER_CONFIDENCE = 204;
constexpr int KVN_TUNER_SELECT = 251;
constexpr int KVN_TUNER_NAME = 252;

struct KvnTunerNote
{
    double frequency; // Hz
    char name[8];     // "A 4", "C# 2", ...
};

template <typename T, int Q>
class utl_tuner : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kCategory = 6; // "Tools"
    static constexpr int kNotes = 96;
    static constexpr int kBlock = 16384;

    explicit utl_tuner(II_miscModuleEngine* engine);
    ~utl_tuner() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    using kwxcModuleCore<T, Q>::paramFromCore;
    // The name query takes no engine lock.
    bool paramFromCore(int id, wxString& value) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    bool OnAcceptsPresetWithSize(int dataSize) override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;
    int OnDefaultProcessingChannels() override;

    // Fills the note table from an A reference (440 Hz stands in for a
    // reference that is not finite or not positive).
    void buildNoteTable(double aReference);
    const KvnTunerNote& note(int index) const { return notes[index]; }
    // The note nearest to K (ties to the lower one) and K's deviation from it in cents.
    int nearestNote(T K, T& deviation) const;
    // Runs the spectral estimate on the analysis buffer now.
    void estimateFrequency();

    PRESET_UTL_TUNER preset;
    T smoothed = T(80);     // RT: smoothed crossing frequency, Hz
    int noteIndex = 0;      // RT: last accepted note
    T cents = T(0);         // RT: its deviation
    T confidence = T(0);    // RT: of the last spectral estimate
    T bandPassHz = T(10);   // RT: tracking band-pass centre

private:
    void zeroCrossing(T w);
    // Called by the reading queries: confidence and cents become 0 once no
    // sample has reached the tuner for a second.
    void forgetUnheardReading();

    KvnTunerNote notes[kNotes];
    bool muted = false;           // RT
    int selected = -1;            // note named by the next 252 query
    float rate = 44100.0f;        // RT: processing rate since prepare
    FFTReal<T> fft;
    kwxcWindowFunction window;
    kwxSafeStorage<T> analysis;   // RT: first-channel samples
    kwxSafeStorage<T> spectrum;   // RT: packed FFT output
    int writeIndex = 0;           // RT: 0 .. kBlock
    kwxcGenfilter<T, Q> lowPass;  // RT: 600 Hz
    kwxcGenfilter<T, Q> highPass; // RT: 35 Hz
    kwxcGenfilter<T, Q> bandPass; // RT: follows the estimate
    double clock = 0.0;           // RT: first-channel samples since prepare
    double lastCrossing = -1.0;   // RT: -1 until the first upward crossing
    T previous = T(1);            // RT: previous band-pass output
    bool quiet = true;            // RT: the last block was below the level floor
    double heardClock = -1.0;     // the sample clock at the last reading query
    std::chrono::steady_clock::time_point heardAt; // when the queries last saw it move
};

extern template class utl_tuner<float, 0>;
extern template class utl_tuner<double, 1>;
