#pragma once
// Helpers the time-based effect modules share for their stored records: every
// value from a record or a parameter is sanitised where it is used (the stored
// bytes stay as they arrived) and limited to the range its control offers, so
// a hostile preset cannot drive a feedback loop or an index out of bounds.
#include <cmath>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxcGenfilter.h"

namespace timefx {

// The sanitised value limited to lo..hi.
inline float limited(float v, float lo, float hi)
{
    v = kwxSanitizeFloatSilent(v);
    return v < lo ? lo : (v > hi ? hi : v);
}

// A filter record as a filter may be built from it: frequency, gains and Q
// kept to the ranges of the filter controls (the lowest float, which means
// silence, stays). The stored record is not touched.
inline GENFILTER_SET workingFilterSet(const GENFILTER_SET& stored)
{
    GENFILTER_SET w;
    std::memcpy(static_cast<void*>(&w), &stored, sizeof w);
    w.frequency = limited(stored.frequency, 10.0f, 22000.0f);
    w.bandGainDb = limited(stored.bandGainDb, -24.0f, 24.0f);
    w.q = limited(stored.q, 0.0f, 10.0f);
    const float out = stored.overallGainDb.getRaw();
    // Beyond the control's range the stored gain is no setting of it: 0 dB.
    if (out != -3.4028235e38f)
        w.overallGainDb = (out >= -120.0f && out <= 24.0f) ? out : 0.0f;
    return w;
}

} // namespace timefx
