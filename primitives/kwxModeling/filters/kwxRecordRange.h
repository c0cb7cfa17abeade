#pragma once
// A preset record's value as a circuit may use it: what was stored when it
// lies in lo..hi, otherwise the fallback (the template's or the module's
// default), and the log says which field was replaced. NaN and the
// infinities lie in no range.
#include "kwxCrackers.h"
#include "kwxFilterMath.h"
#include "ulxLog.h"

inline bool kwxRecordInRange(const float32le& v, float lo, float hi)
{
    const float raw = v.getRaw();
    return raw >= lo && raw <= hi;
}

inline float kwxRecordValue(const float32le& v, float lo, float hi, float fallback, const char* recordName,
                            const char* fieldName)
{
    if (kwxRecordInRange(v, lo, hi))
        return v.getRaw();
    KWX_LOG(ULX_LOG_WARNING, "%s %s = %g is out of range; using %g", recordName, fieldName, double(v.getRaw()),
            double(fallback));
    return fallback;
}

// A level in dB as kwxRecordValue gives it, where the lowest float, which
// stands for minus infinity (silence), is a setting too.
inline float kwxRecordLevelDb(const float32le& v, float lo, float hi, float fallback, const char* recordName,
                              const char* fieldName)
{
    if (v.getRaw() == kwxSilenceDb)
        return kwxSilenceDb;
    return kwxRecordValue(v, lo, hi, fallback, recordName, fieldName);
}
