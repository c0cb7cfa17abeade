#pragma once
// One section of the tone stack, written the way a passive network is drawn:
// a series capacitor into a resistor (high-pass, corner 1/(2 pi R C)) and a
// resistor into a shunt capacitor (low-pass), with a gain applied once. Only
// the first-order sections of the two general filters run.
#include <cstring>

#include "kwxCrackers.h"
#include "kwxcGenfilter.h"

// In-memory record of one pair; rebuilt by the tone stack, never stored.
struct GENFILTER_RC_PAIR_SET
{
    float32le r1;           // high-pass resistor, ohms
    float32le c1;           // high-pass capacitor, farads; > 0 enables the high-pass
    float32le r2;           // low-pass resistor, ohms
    float32le c2;           // low-pass capacitor, farads; > 0 enables the low-pass
    float32le shelfFreq;    // Hz; > 0 enables a centred high shelf in place of the low-pass
    float32le shelfGainDb;
    float32le gain;         // linear, applied once per pair
    float32le q;            // <= 0 means 0.707
    float32le bandPassFreq; // Hz; > 0 selects band-pass mode
    int32le reserved[2];

    GENFILTER_RC_PAIR_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(GENFILTER_RC_PAIR_SET) == 44);

template <typename T, int Q>
class kwxcRCFilterPair
{
public:
    kwxcRCFilterPair();

    // Configures both filters from the record; the history is kept.
    void set(T sampleRate, const GENFILTER_RC_PAIR_SET* record);

    // Fills R1, C1, R2, C2 (with R = 1) and the gain from corner frequencies; a
    // frequency below 1 Hz leaves that part absent.
    static void getRCfromFreq(T highPassFreq, T lowPassFreq, T gain, GENFILTER_RC_PAIR_SET* record);

    void clearState();
    // Takes over another pair's configuration but keeps this pair's history:
    // design off the audio thread, then copy under the engine lock.
    void copyCoefficientsFrom(const kwxcRCFilterPair& designed);

    // Low-pass (or shelf) part first, then the high-pass part.
    inline T inline_process(T v, int c)
    {
        if (secondActive)
            v = second.inline_process_1st_denorm(v, c);
        if (firstActive)
            v = first.inline_process_1st_denorm(v, c);
        return v;
    }

    kwxcGenfilter<T, Q> first;  // high-pass part, or the band-pass
    kwxcGenfilter<T, Q> second; // low-pass part, or the high shelf
    bool firstActive = false;
    bool secondActive = false;
};
