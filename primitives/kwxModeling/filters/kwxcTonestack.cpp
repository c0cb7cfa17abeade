/*
 * Turns a tone-stack record into filter sections ready for processing. setup and the knob setters
 * change the stored copy and then call recalculate, which resets the section records, lets one
 * builder per model type append its sections and choose an overall level, and finally scales the
 * gains and loads the sections. Builders rely on that reset having happened, so they are not meant
 * to run alone. copyCoefficientsFrom moves a finished result into another stack.
 */
#include "kwxcTonestack.h"

#include <algorithm>

#include "kwxFilterMath.h"

// Entry i is the stored type number behind label i, so the two arrays must be edited together:
// index 2 is type 1, "Vintage guitar". Type 21 is not listed.
template <typename T, int Q>
const int kwxcTonestack<T, Q>::kModelTypes[kModelCount] = {9,  0,  1,  7,  8,  5,  6,  4,  2,  3,  10,
                                                            11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22};

template <typename T, int Q>
const char* const kwxcTonestack<T, Q>::kModelLabels[kModelCount] = {
    "No tonestack",
    "British",
    "Vintage guitar",
    "Vintage bass",
    "Chime",
    "Flathill \"Amber\"",
    "Flathill \"Crimson\"",
    "Blues combo '62",
    "Sher'ff",
    "Driver",
    "Lead stack 900",
    "Tarvex Obsidian",
    "Tarvex Heirloom",
    "Tarvex Obsidian+ (Lead)",
    "Tarvex Obsidian+ (Rythm)",
    "Tarvex Vexa (Ultra)",
    "Tarvex Vexa (Crunch)",
    "Tarvex Vexa (Clean)",
    "Tarvex Glowcrest (Clean)",
    "Tarvex Glowcrest (Lead)",
    "Tarvex Zephron (Crunch & Lead)",
    "Tarvex Zephron (Clean)",
};

template <typename T, int Q>
kwxcTonestack<T, Q>::kwxcTonestack()
{
    for (int i = 0; i < kMaxSections; ++i)
        sectionRecords[i] = GENFILTER_RC_PAIR_SET();
}

template <typename T, int Q>
kwxcTonestack<T, Q>::~kwxcTonestack() = default;

template <typename T, int Q>
void kwxcTonestack<T, Q>::setup(T rate, const TONESTACK_SET* rec)
{
    sampleRate = rate;
    std::memcpy(static_cast<void*>(&record), rec, sizeof(TONESTACK_SET));
    recalculate();
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::setBassLin10(T knob)
{
    // Stored as given on the 0..10 scale; the range limit is applied when recalculate reads the
    // record.
    record.bass = static_cast<float>(knob);
    recalculate();
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::setMidLin10(T knob)
{
    record.middle = static_cast<float>(knob);
    recalculate();
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::setTrebleLin10(T knob)
{
    record.treble = static_cast<float>(knob);
    recalculate();
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::clearState()
{
    for (auto& s : sections)
        s.clearState();
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::copyCoefficientsFrom(const kwxcTonestack& d)
{
    // All eight sections are copied whether in use or not, so the work does not depend on the
    // model.
    for (int i = 0; i < kMaxSections; ++i) {
        sections[i].copyCoefficientsFrom(d.sections[i]);
        sectionRecords[i] = d.sectionRecords[i];
    }
    for (int i = 0; i < 5; ++i)
        bandGains[i] = d.bandGains[i];
    std::memcpy(static_cast<void*>(&record), &d.record, sizeof(TONESTACK_SET));
    sampleRate = d.sampleRate;
    sumMode = d.sumMode;
    // The load comes along too, so set it on the scratch stack before designing there; otherwise a
    // later recalculate here would use the scratch stack's value for type 19.
    loadResistance = d.loadResistance;
    sectionCount = d.sectionCount;
}

// Hands the builder the next record, already reset by recalculate. The reference points into a
// member array, so it stays valid while further sections are appended.
template <typename T, int Q>
GENFILTER_RC_PAIR_SET& kwxcTonestack<T, Q>::appendSection()
{
    // Every model appends at most four sections, so this never runs past 8.
    GENFILTER_RC_PAIR_SET& r = sectionRecords[std::min(sectionCount, kMaxSections - 1)];
    if (sectionCount < kMaxSections)
        ++sectionCount;
    return r;
}

namespace {

// Knob 0..10 from the record to a position 0..1. Presets are outside input:
// beyond 0..10 the log tapers leave their domain, so the knob is clamped.
float knobPosition(const float32le& knob)
{
    const float v = knob; // NaN or infinite read as 0.5, denormal as 0
    return std::clamp(v, 0.0f, 10.0f);
}

} // namespace

template <typename T, int Q>
void kwxcTonestack<T, Q>::recalculate()
{
    // Builders fill in only the fields their sections need, so values left from the previous
    // model, such as a second RC pair, have to be cleared first.
    for (int i = 0; i < kMaxSections; ++i)
        sectionRecords[i] = GENFILTER_RC_PAIR_SET();
    sectionCount = 0;
    // Only buildBandSplit turns this off; restoring it here lets a change from a band-split type
    // back to a network type sum its sections again.
    sumMode = true;

    const T b = T(knobPosition(record.bass)) / T(10);
    const T m = T(knobPosition(record.middle)) / T(10);
    const T t = T(knobPosition(record.treble)) / T(10);

    levelDb_ = 0.0f;
    const int type = record.type;
    switch (type) {
    case 9:
        buildNoToneStack();
        break;
    case 0:
    case 1:
    case 3:
    case 6:
    case 7:
    case 10:
        buildNetworkA(type, b, m, t);
        break;
    case 8:
        buildNetworkF(b, m, t);
        break;
    case 2:
        buildTabulated(b, m, t);
        break;
    // The arguments here and below run Rs, Rt, Rb, Rm, Ct, Cb, Cm, RL, then the knob positions for
    // bass, middle and treble after any taper. They share one type, so a swapped pair would still
    // compile.
    case 4:
        recalculateNetworkMVariant(T(56e3f), T(220e3f), T(1e6f), T(22e3f), T(220e-12f), T(22e-9f), T(22e-9f),
                                   T(1e6f), T(logTaper(float(b), 0.3f)), m, t);
        levelDb_ = -3.0f;
        break;
    case 5:
        recalculateNetworkMVariant(T(47e3f), T(220e3f), T(1e6f), T(25e3f), T(500e-12f), T(20e-9f), T(20e-9f),
                                   T(1e6f), T(logTaper(float(b), 0.3f)), m, t);
        break;
    case 11:
        recalculateNetworkMVariant(T(47e3f), T(250e3f), T(1e6f), T(25e3f), T(570e-12f), T(22e-9f), T(22e-9f),
                                   T(500e3f), T(linToLogTaper(float(b), 0.3f)), m, t);
        levelDb_ = -2.6f;
        break;
    case 12:
        recalculateNetworkMVariant(T(68e3f), T(250e3f), T(1e6f), T(25e3f), T(270e-12f), T(22e-9f), T(22e-9f),
                                   T(500e3f), T(linToLogTaper(float(b), 0.3f)), m, t);
        levelDb_ = -2.6f;
        break;
    case 13:
        recalculateNetworkMVariant(T(47e3f), T(250e3f), T(1e6f), T(25e3f), T(470e-12f), T(22e-9f), T(22e-9f),
                                   T(1e6f), T(linToLogTaper(float(b), 0.3f)), m, t);
        levelDb_ = -5.0f;
        break;
    case 14:
        recalculateNetworkMVariant(T(33e3f), T(250e3f), T(1e6f), T(25e3f), T(570e-12f), T(22e-9f), T(22e-9f),
                                   T(1e6f), T(linToLogTaper(float(b), 0.3f)), m, t);
        levelDb_ = -5.0f;
        break;
    case 17:
        recalculateNetworkMVariant(T(100e3f), T(250e3f), T(250e3f), T(10e3f), T(270e-12f), T(100e-9f), T(22e-9f),
                                   T(1.5e6f), T(linToLogTaper(float(b), 0.3f)), T(linToLogTaperB(float(m))),
                                   T(linToLogTaper(float(t), 0.2f)));
        levelDb_ = -3.7f;
        break;
    case 18:
        recalculateNetworkMVariant(T(100e3f), T(250e3f), T(1e6f), T(20e3f), T(270e-12f), T(100e-9f), T(33e-9f),
                                   T(750e3f), T(linToLogTaper(float(b), 0.05f)), T(linToLogTaperB(float(m))),
                                   T(linToLogTaperB(float(t))));
        break;
    case 19:
        recalculateNetworkMVariant(T(56e3f), T(250e3f), T(1e6f), T(25e3f), T(270e-12f), T(22e-9f), T(22e-9f),
                                   loadResistance > T(0) ? loadResistance : T(500e3f),
                                   T(linToLogTaper(float(b), 0.3f)), T(linToLogTaperB(float(m))),
                                   T(linToLogTaperB(float(t))));
        break;
    case 22:
        recalculateZephroncleanVariant(T(68e3f), T(250e3f), T(250e3f), T(50e3f), T(270e-12f), T(100e-9f),
                                       T(47e-9f), T(linToLogTaperA(float(b))), m, t);
        levelDb_ = -2.9f;
        break;
    case 15:
    case 16:
    case 20:
        buildBandSplit(type, b, m, t);
        break;
    default:
        // A type no model handles (a damaged or newer preset) must not silence
        // the signal: it gets the neutral "No tonestack" response. The record
        // keeps its stored type.
        buildNoToneStack();
        break;
    }

    if (sectionCount <= 0)
        return;
    const T level = T(kwxDbToGain(levelDb_));
    for (std::int32_t i = 0; i < sectionCount; ++i) {
        const float g = sectionRecords[i].gain;
        // Scaling in place does not build up over repeated calls, because the records are rebuilt
        // from scratch each time.
        sectionRecords[i].gain = static_cast<float>(T(g) * level);
        sections[i].set(sampleRate, &sectionRecords[i]);
    }
}

// Flat, unity gain: one 7.2 Hz blocking high-pass (1 MOhm, 22 nF).
template <typename T, int Q>
void kwxcTonestack<T, Q>::buildNoToneStack()
{
    GENFILTER_RC_PAIR_SET& s = appendSection();
    s.r1 = 1e6f;
    s.c1 = 22e-9f;
    s.gain = 1.0f;
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::recalculateNetworkMVariant(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T RL, T B, T M,
                                                     T Tr)
{
    GENFILTER_RC_PAIR_SET& treble = appendSection();
    // The load sits across the treble pot and raises the corner: for type 4, 220 kOhm beside 1
    // MOhm is about 180 kOhm, which with 220 pF gives roughly 4 kHz.
    treble.r1 = kwxParallellResistors(float(Rt), float(RL));
    treble.c1 = float(Ct);
    treble.gain = float(Tr);

    // Loading the treble pot lowers the bass and middle paths.
    const float corr = RL > T(500e3f) ? 0.0f : static_cast<float>((double(RL) - 500e3) * 4.0 / 350e3);
    const T corrGain = T(kwxDbToGain(corr));

    GENFILTER_RC_PAIR_SET& bass = appendSection();
    bass.r1 = float(Rb * B);
    bass.c1 = float(Cb);
    bass.r2 = float(Rs);
    bass.c2 = float(Cm);
    // Treble takes up to 3 dB from the bass: Tr = 1 gives about 0.71, which B = 0.5 halves to
    // about 0.35. B also sets r1, so the bass knob moves both corner and gain.
    bass.gain = float(T(kwxDbToGain(float(T(-3) * Tr))) * B * corrGain);

    GENFILTER_RC_PAIR_SET& mid = appendSection();
    mid.r1 = float(Rs);
    mid.c1 = float(Cm);
    const T rm = Rm * M;
    // Divider of the middle pot against Rs: for type 4 at M = 0.5, 11 / (11 + 56) is about 0.16. M
    // = 0 gives 0, and the test covers both resistances being 0.
    mid.gain = float(corrGain * (rm + Rs != T(0) ? rm / (rm + Rs) : T(0)));
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::recalculateZephroncleanVariant(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T B, T M, T Tr)
{
    // Unlike the network-M variant, no load enters here: the treble corner uses the pot value
    // alone and the other paths get no load correction.
    GENFILTER_RC_PAIR_SET& treble = appendSection();
    treble.r1 = float(Rt);
    treble.c1 = float(Ct);
    treble.gain = float(Tr);

    GENFILTER_RC_PAIR_SET& bass = appendSection();
    bass.r1 = float(Rb * B);
    bass.c1 = float(Cb);
    bass.r2 = float(Rs);
    bass.c2 = float(Cm / T(2));
    bass.gain = float(T(kwxDbToGain(float(T(-3) * Tr))) * B);

    GENFILTER_RC_PAIR_SET& mid = appendSection();
    // Half the middle pot counts, so full middle with 50 kOhm gives rm = 25 kOhm and, against Rs =
    // 68 kOhm, a gain of about 0.27. The same rm also sets the second RC pair, so the knob shifts
    // that corner as well.
    const T rm = Rm * M / T(2);
    mid.r1 = float(Rs);
    mid.c1 = float(Cm / T(2));
    mid.r2 = float(rm);
    mid.c2 = 15e-9f;
    mid.gain = float(Rs + rm != T(0) ? rm / (Rs + rm) : T(0));
}

// Instantiates the members defined in this source file. The four network and band-split builders
// are defined and instantiated separately, so a new type pair has to be added in both places.
template class kwxcTonestack<float, 0>;
template class kwxcTonestack<double, 1>;
