/*
 * Measures the pitch of the first channel in two linked stages. Each sample is low-passed and
 * high-passed, then collected for a block spectrum and also sent through a band-pass whose zero
 * crossings are timed. estimateFrequency sets the band-pass centre, the confidence and the quiet
 * flag; zeroCrossing reads that flag and turns crossing periods into note and cents. OnPrepare
 * must run before audio, as it sets the rate, the filters and the note table. The panel reads the
 * results through OnParamFromCore, which also clears stale ones.
 */
#include "utl_tuner.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "ulxLog.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr double kDefaultA = 440.0;
// Crossing frequencies outside this range are noise, not a string.
constexpr double kLowestHz = 35.0;
constexpr double kHighestHz = 800.0;
// Half the block: real parts of the spectrum start at cell 0, imaginary parts at this offset.
constexpr int kHalf = 8192;
// The peak must stand this far above the bin at half its frequency, or it is
// taken for an overtone.
constexpr double kOctaveRatio = 16.0;
// Further searches allowed after the first one, so at most four in all.
constexpr int kOctavePasses = 3;
// Mean square of a filtered analysis block below which it counts as silence
// (-80 dBFS RMS): the engine's anti-denormal noise repeats every 1024 samples
// and would otherwise read as a steady tone.
constexpr double kLevelFloorSquare = 1e-8;
// A reading not renewed for this long is forgotten: longer than the gap
// between two blocks of any stream, far shorter than a player waits.
constexpr std::chrono::milliseconds kUnheardAfter{1000};
const char* const kStepNames[12] = {"A %d", "A# %d", "B %d", "C %d", "C# %d", "D %d",
                                    "D# %d", "E %d", "F %d", "F# %d", "G %d", "G# %d"};

template <typename T>
T sanitise(T v)
{
    if (!std::isfinite(v))
        return T(0.5);
    if (std::fpclassify(v) == FP_SUBNORMAL)
        return T(0);
    return v;
}

} // namespace

template <typename T, int Q>
utl_tuner<T, Q>::utl_tuner(II_miscModuleEngine* engine)
    : kwxcModuleCore<T, Q>(engine), fft(kBlock), window(kBlock, kwxcWindowFunction::kHann, 1.0f),
      analysis(kBlock + 100), spectrum(kBlock), lowPass(1, T(44100)), highPass(1, T(44100)),
      bandPass(1, T(44100))
{
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    preset.aReference = kDefaultA;
    preset.mute = false;
    std::memset(notes, 0, sizeof notes);
}

template <typename T, int Q>
utl_tuner<T, Q>::~utl_tuner() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* utl_tuner<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<utl_tuner<T, Q>>(engine);
}

template <typename T, int Q>
const char* utl_tuner<T, Q>::getName()
{
    return "utl_tuner";
}

template <typename T, int Q>
int utl_tuner<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
int utl_tuner<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
kwxModulePanel* utl_tuner<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void utl_tuner<T, Q>::buildNoteTable(double aReference)
{
    if (!std::isfinite(aReference) || !(aReference > 0.0))
        aReference = kDefaultA;
    std::memset(notes, 0, sizeof notes);
    const double r = std::pow(2.0, 1.0 / 12.0);
    // Four octaves below the reference: 440 Hz gives 27.5 Hz for "A 0", and k = 48 lands on 440
    // again as "A 4". The octave number steps at A, not at C, so k = 51 is "C 4" at 523.25 Hz.
    const double base = aReference * 0.0625;
    for (int o = 0; o < 8; ++o) {
        for (int s = 0; s < 12; ++s) {
            const int k = 12 * o + s;
            notes[k].frequency = std::pow(r, k) * base;
            std::snprintf(notes[k].name, sizeof notes[k].name, kStepNames[s], o);
        }
    }
}

// ---- presets -------------------------------------------------------------------------

template <typename T, int Q>
bool utl_tuner<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr) {
        preset.aReference = kDefaultA;
        preset.mute = false;
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int utl_tuner<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
bool utl_tuner<T, Q>::OnAcceptsPresetWithSize(int dataSize)
{
    // Up to 48 bytes pass, 4 more than the record; there is no lower limit, so shorter data is
    // accepted too.
    return dataSize <= static_cast<int>(sizeof preset) + 4;
}

template <typename T, int Q>
char* utl_tuner<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

// ---- parameters ----------------------------------------------------------------------

template <typename T, int Q>
bool utl_tuner<T, Q>::OnParamToCore(int id, float f, int i, bool b)
{
    switch (id) {
    case KVN_TUNER_MUTE:
        preset.mute = b;
        muted = b;
        return true;
    // Accepted without effect; the matching query answers false.
    case KVN_TUNER_NOISE:
        return true;
    case KVN_TUNER_A:
        preset.aReference = static_cast<double>(f);
        // Rebuilt at once, so the next crossing is already named against the new reference.
        buildNoteTable(preset.aReference);
        return true;
    case KVN_TUNER_SELECT:
        selected = i;
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool utl_tuner<T, Q>::OnParamFromCore(int id, float& f, int& i, bool& b)
{
    switch (id) {
    case KVN_TUNER_MUTE:
        b = preset.mute;
        return true;
    case KVN_TUNER_NOISE:
        b = false;
        return true;
    case KVN_TUNER_CENTS:
        forgetUnheardReading();
        f = static_cast<float>(cents);
        return true;
    case KVN_TUNER_NOTE:
        i = noteIndex;
        return true;
    case KVN_TUNER_A:
        f = static_cast<float>(static_cast<double>(preset.aReference));
        return true;
    case KVN_TUNER_CONFIDENCE:
        forgetUnheardReading();
        confidence = sanitise(confidence);
        f = static_cast<float>(confidence);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
void utl_tuner<T, Q>::forgetUnheardReading()
{
    // In silence the engine rests its chain and no block reaches the tuner:
    // the estimate of the last block that held the tone would stand for good.
    const auto now = std::chrono::steady_clock::now();
    // The time runs from the first query that saw this clock value, not from the last sample. With
    // the clock stuck at 48000, a query half a second later changes nothing, and one after a full
    // second clears both values. The note index stays.
    if (clock != heardClock) {
        heardClock = clock;
        heardAt = now;
    } else if (now - heardAt >= kUnheardAfter) {
        confidence = T(0);
        cents = T(0);
    }
}

template <typename T, int Q>
bool utl_tuner<T, Q>::paramFromCore(int id, wxString& value)
{
    if (id != KVN_TUNER_NAME)
        return false;
    // One-shot: a note is named by setting the select parameter and then asking for the name. The
    // selection is used up here, so a second query, or an index outside the table, yields an empty
    // string.
    const int n = selected;
    selected = -1;
    value = n >= 0 && n < kNotes ? wxString::Format("%s", notes[n].name) : wxString();
    return true;
}

// ---- prepare ---------------------------------------------------------------------------

template <typename T, int Q>
void utl_tuner<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    buildNoteTable(preset.aReference);
    rate = this->getSampleRate();
    bandPassHz = T(10);
    // Negative means no crossing yet: the first one only marks a time, since a period needs two.
    lastCrossing = -1.0;
    // Positive, so the first sample cannot pass for an upward crossing.
    previous = T(1);
    smoothed = T(80);
    // Holds back note and cents until a whole block has shown a signal above the floor.
    quiet = true;
    confidence = T(0);
    clock = 0.0;
    writeIndex = 0;
    const T r = static_cast<T>(rate);
    bandPass.setupBP(r, bandPassHz, T(5));
    lowPass.setupLP(r, T(600), static_cast<T>(0.7));
    highPass.setupHP(r, T(35), static_cast<T>(0.7));
    // Empties the filter histories so that the tail of an earlier run does not reach the new
    // measurement.
    bandPass.clearState();
    lowPass.clearState();
    highPass.clearState();
    // Carries the stored mute switch from the record to the flag that processSamples reads.
    this->kwxcModuleCore<T, Q>::paramToCore(KVN_TUNER_MUTE, static_cast<bool>(preset.mute));
}

template <typename T, int Q>
void utl_tuner<T, Q>::OnUnprepare()
{
}

// ---- measurement -------------------------------------------------------------------------

template <typename T, int Q>
void utl_tuner<T, Q>::estimateFrequency()
{
    T* buf = analysis.data;
    double energy = 0.0;
    for (int i = 0; i < kBlock; ++i)
        energy += static_cast<double>(buf[i]) * static_cast<double>(buf[i]);
    // Written as a negated comparison so that a NaN energy counts as silence.
    quiet = !(energy / kBlock >= kLevelFloorSquare);
    if (quiet) {
        // Nothing to tune: no note, a centred needle, no retuning of the band-pass.
        confidence = T(0);
        cents = T(0);
        // Needed on this path too: processSamples relies on the index being back at 0 before it
        // stores the next sample.
        writeIndex = 0;
        return;
    }
    // The window is applied in place, so the collected samples are used up; the next block starts
    // afresh without overlap.
    const float* w = window.data();
    for (int i = 0; i < kBlock; ++i)
        buf[i] *= static_cast<T>(w[i]);
    T* cell = spectrum.data;
    fft.do_fft(cell, buf);
    const T* im = cell + kHalf;

    int limit = kHalf;
    int candidate = 0;
    int peak = 0;
    T M = T(0);
    // Looks for the fundamental from the top down. Magnitudes are divided by the bin number, which
    // favours low bins. A peak that does not clearly beat the bin at half its index is taken for
    // an overtone, and the search repeats below 0.75 of it: a peak at 300 leaves bins 1 to 224,
    // which still hold 150. If the last pass settles nothing, the first pass's peak is used.
    for (int pass = 0;; ++pass) {
        peak = 0;
        M = T(0);
        if (limit > 1) {
            for (int k = 1; k < limit; ++k) {
                const T m = std::sqrt(cell[k] * cell[k] + im[k] * im[k]) / static_cast<T>(k);
                cell[k] = m;
                if (m > M) {
                    M = m;
                    peak = k;
                }
            }
        }
        if (pass == 0)
            candidate = peak;
        // Both sides carry the division by bin number, so on the first pass an even peak needs
        // more than 32 times the raw magnitude of its half bin.
        if (M > static_cast<T>(kOctaveRatio) * cell[peak / 2])
            break;
        if (pass == kOctavePasses) {
            peak = candidate;
            break;
        }
        limit = static_cast<int>(0.75f * static_cast<float>(peak));
    }

    // One bin is rate / 16384 wide, about 2.69 Hz at 44100, so bin 41 means 110.4 Hz. That is too
    // coarse for cents, which is why the crossings supply the fine value.
    const double f = peak * (1.0 / kHalf) * rate * 0.5;
    const int h = peak / 2;
    const T A = std::sqrt(cell[peak] * cell[peak] + im[peak] * im[peak]);
    const T B = std::sqrt(cell[h] * cell[h] + im[h] * im[h]);
    // Grows with the peak's lead over its half bin: equal magnitudes give ln 2, about 0.69. The
    // zero test keeps the division from running on an empty bin.
    confidence = (B <= T(0) || A <= T(0)) ? T(0) : static_cast<T>(std::log(T(1) + A / B));
    // A lower estimate leaves the band-pass where it was: at 44100 Hz bin 13, at 34.99 Hz, is
    // refused and bin 14 accepted.
    if (f > kLowestHz) {
        bandPassHz = static_cast<T>(f);
        bandPass.setFreq(bandPassHz);
    }
    writeIndex = 0;
}

template <typename T, int Q>
int utl_tuner<T, Q>::nearestNote(T K, T& deviation) const
{
    // The table is searched with K in single precision in both engines.
    const float k32 = static_cast<float>(K);
    int n = 0;
    // Stops at the first note not below K; the step after it compares that note with its lower
    // neighbour. For 452 Hz the loop stops at 466.16, but 440 is closer, giving "A 4" at +46.6
    // cents.
    while (n < kNotes && !(static_cast<double>(k32) <= notes[n].frequency))
        ++n;
    if (n == kNotes)
        n = kNotes - 1; // above the top note (a very low A reference)
    // Distance is taken in Hz, not cents, so a deviation can slightly pass 50: 453 Hz still goes
    // to 440 and reads +50.4.
    if (n > 0 && std::fabs(static_cast<T>(notes[n - 1].frequency) - K) <= std::fabs(static_cast<T>(notes[n].frequency) - K))
        --n;
    const T F = static_cast<T>(notes[n].frequency);
    deviation = T(0);
    if (K != F) {
        // Kept above 1 so the logarithm is positive; the sign is added afterwards.
        const T ratio = K > F ? K / F : F / K;
        deviation = static_cast<T>(std::log(ratio) * 1200.0 / std::log(2.0));
        if (K < F)
            deviation = -deviation;
    }
    return n;
}

template <typename T, int Q>
void utl_tuner<T, Q>::zeroCrossing(T w)
{
    const T v = previous;
    if (w > T(0) && v < T(0) && w - v > T(0)) {
        // Interpolates the crossing between two samples: -0.2 followed by 0.6 adds 0.25 to the
        // clock. Whole-sample times would be too coarse for cents.
        const double G = clock + static_cast<double>(-v) / static_cast<double>(w - v);
        if (lastCrossing >= 0.0) {
            double D = G - lastCrossing;
            // Caps the raw frequency at the sampling rate and keeps the division away from zero.
            if (!(D > 1.0))
                D = 1.0;
            // One tenth of the new reading enters: from 80 Hz, a period worth 110 Hz gives 83.
            const T K = static_cast<T>(rate / D) * static_cast<T>(0.1) + smoothed * static_cast<T>(0.9);
            // The range test is on the smoothed value. A refused one is dropped without touching
            // smoothed, so a stray crossing cannot drag later readings: from 80 Hz, a period of
            // one sample at 44100 gives 4482 and is discarded.
            if (!quiet && K >= static_cast<T>(kLowestHz) && K <= static_cast<T>(kHighestHz)) {
                smoothed = K;
                T c = T(0);
                const int n = nearestNote(K, c);
                noteIndex = n;
                cents = c;
            }
        }
        // Moves on even after a refused reading, so the next period starts at the latest crossing.
        lastCrossing = G;
    }
    previous = w;
    // forgetUnheardReading also watches this count to tell whether samples still arrive.
    clock += 1.0;
}

template <typename T, int Q>
void utl_tuner<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    // Without a panel nothing here runs, neither measurement nor mute, and the clock stands still.
    if (this->panel == nullptr || channels == nullptr || channelCount < 1)
        return;
    const int K = channelCount > 2 ? 2 : channelCount;
    for (int c = 0; c < K; ++c) {
        T* x = channels[c].data;
        for (int i = 0; i < frames; ++i) {
            const T s1 = lowPass.inline_process_2nd_denorm(x[i], c);
            const T s2 = highPass.inline_process_2nd_denorm(s1, c);
            if (c == 0) {
                analysis.data[writeIndex++] = s2;
                // The estimate runs inside the audio call and may retune the band-pass before this
                // same sample goes through it.
                if (writeIndex >= kBlock)
                    estimateFrequency();
            }
            const T w = bandPass.inline_process_2nd_denorm(s2, c);
            if (c == 0)
                zeroCrossing(w);
            // Done last, after the sample has been measured, so the tuner keeps reading while the
            // output is silent.
            if (muted)
                x[i] = T(0);
        }
    }
}

template class utl_tuner<float, 0>;
template class utl_tuner<double, 1>;
