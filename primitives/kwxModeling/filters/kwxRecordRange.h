#pragma once
// A preset record's value as a circuit may use it: what was stored when it
// lies in lo..hi, otherwise the fallback (the template's or the module's
// default). NaN and the infinities lie in no range.
#include "kwxCrackers.h"

inline bool kwxRecordInRange(const float32le& v, float lo, float hi)
{
    const float raw = v.getRaw();
    return raw >= lo && raw <= hi;
}

inline float kwxRecordValue(const float32le& v, float lo, float hi, float fallback)
{
    return kwxRecordInRange(v, lo, hi) ? v.getRaw() : fallback;
}
