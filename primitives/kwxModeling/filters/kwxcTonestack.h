#pragma once
// The bass/middle/treble tone network of a guitar amplifier. It is not solved
// as a circuit: from the network's component values and the three knobs it
// derives up to eight first-order RC sections with gains and sums them (sum
// mode), or, for three types, splits the signal into five bands with four
// crossovers and weights them with gains read from measured curves.
#include <cstdint>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxcRCFilterPair.h"

// Stored tone-stack record (inside module presets).
struct TONESTACK_SET
{
    float32le bass;          // knob 0..10
    float32le middle;        // knob 0..10
    float32le treble;        // knob 0..10
    int32le reserved0;
    int32le type;            // model, see kwxcTonestack
    boolxe reservedSwitch;
    float32le reservedValue;
    int32le reserved1[3];
    int32le reserved2[27];

    TONESTACK_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(TONESTACK_SET) == 148);

template <typename T, int Q>
class kwxcTonestack
{
public:
    static constexpr int kMaxSections = 8;
    static constexpr int kModelCount = 22;
    // The models in the order the tone-stack editor lists them, with labels.
    static const int kModelTypes[kModelCount];
    static const char* const kModelLabels[kModelCount];

    kwxcTonestack();
    virtual ~kwxcTonestack();

    // Stores the rate, copies the record whole and recalculates. The history
    // is kept; owners call clearState() when they prepare.
    void setup(T sampleRate, const TONESTACK_SET* record);
    void setBassLin10(T knob);
    void setMidLin10(T knob);
    void setTrebleLin10(T knob);
    // Rebuilds every section from the record copy, the rate and the load.
    void recalculate();
    void clearState();
    // Takes over another stack's sections, gains and record copy but keeps
    // this stack's history: recalculate a scratch stack off the audio thread,
    // then copy it in under the engine lock (no allocation, no maths).
    void copyCoefficientsFrom(const kwxcTonestack& designed);

    void recalculateNetworkMVariant(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T RL, T B, T M, T Tr);
    void recalculateZephroncleanVariant(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T B, T M, T Tr);

    inline T inline_process(T x, int c)
    {
        if (sumMode) {
            T sum = T(0);
            for (std::int32_t i = 0; i < sectionCount; ++i)
                sum += sections[i].inline_process(x, c);
            return sum;
        }
        T s = T(0);
        T r = x;
        for (std::int32_t i = 0; i < sectionCount; ++i) {
            const T a = sections[i].inline_process(r, c);
            s += bandGains[i] * a;
            r -= a;
        }
        return s + r * bandGains[4];
    }

    std::int32_t sectionCount = 0;                          // RT: sections in use
    kwxcRCFilterPair<T, Q> sections[kMaxSections];          // RT
    GENFILTER_RC_PAIR_SET sectionRecords[kMaxSections];     // rebuilt by recalculate
    T bandGains[5] = {T(0), T(0), T(0), T(0), T(0)};        // RT: band-split weights
    T sampleRate = T(44100);
    TONESTACK_SET record;                                   // the stack's own copy
    bool sumMode = true;                                    // RT: parallel sum or band split
    T loadResistance = T(0); // ohms, 0 = not set; written by owners, read by type 19

private:
    GENFILTER_RC_PAIR_SET& appendSection();
    void buildNetworkA(int type, T b, T m, T t);
    void buildNetworkF(T b, T m, T t);
    void buildTabulated(T b, T m, T t);
    void buildBandSplit(int type, T b, T m, T t);
    void buildNoToneStack();
    float levelDb_ = 0.0f;
};
