#pragma once
// A potentiometer in a small RC network turned into a filter corner and
// divider ratios. Its main use is a volume pot whose upper part is bridged by
// a capacitor: inline_process_treblegain passes the highs at full level and
// the rest at the pot's ratio, so turning down keeps the treble. Other
// configurations only compute ratios that the owning model applies.
#include <cstdint>

#include "kwxcGenfilter.h"

template <typename T, int Q>
class kwxcSignalSplit
{
public:
    enum Config : std::int32_t {
        kBrightVolume = 0, // high-pass split, treble gain
        kDividerLowPass = 1,
        kNone = 2,
        kHighPassOnly = 3,
        kParallel = 4,
        kTapLowPass = 5,
    };

    kwxcSignalSplit();
    virtual ~kwxcSignalSplit();

    // fixedResistance <= 0 means absent; logTaper selects the 0.1 log pot.
    void setup(T sampleRate, T potResistance, T capacitance, T position, T fixedResistance, bool logTaper,
               int config);
    // Recomputes everything from a pot position 0..1 (clamped).
    void setCoeff(T position);
    void clearState() { filter.clearState(); }

    inline T inline_process_treblegain(T x, int c)
    {
        const T f = filter.inline_process_1st_denorm(x, c);
        return f + (x - f) * trebleGain;
    }

    kwxcGenfilter<T, Q> filter;  // RT: the split filter
    T sampleRate = T(44100);
    T potResistance = T(1e6);
    T fixedResistance = T(-1);
    T capacitance = T(270e-12f);
    T trebleGain = T(1);          // RT: the position given to setup, then the treble gain
    T taper = T(-1);              // 0.1 for a log pot, -1 for a linear one
    std::int32_t config = kNone;
    T gainA = T(0);               // divider ratio (config 1)
    T gainB = T(0);               // divider ratio (configs 1 and 5)
    bool off = false;             // last position at most 0.001
    T parallelResistance = T(1);  // config 4
};
