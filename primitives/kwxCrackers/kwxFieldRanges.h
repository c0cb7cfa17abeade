#pragma once
// Ranges of the floats of a record read from a preset: a field outside its
// range takes the value of a fallback record (the module's template), so a
// damaged or hostile preset never hands a circuit a value it cannot work with.
#include "kwxCrackers.h"
#include "ulxLog.h"

#include <cmath>
#include <cstddef>

template <typename Record>
struct kwxFieldRange
{
    float32le Record::*field;
    const char* name;
    float lo;
    float hi;
    bool loOpen = false; // true: lo itself is outside
};

// NaN and the infinities lie in no range; a subnormal reads, and is kept, as 0.
template <typename Record, std::size_t N>
void kwxKeepFieldsInRange(Record& record, const Record& fallback, const kwxFieldRange<Record> (&ranges)[N],
                          const char* recordName)
{
    for (const kwxFieldRange<Record>& r : ranges) {
        float v = (record.*(r.field)).getRaw();
        if (std::fpclassify(v) == FP_SUBNORMAL) {
            v = 0.0f;
            record.*(r.field) = 0.0f;
        }
        const bool aboveLo = r.loOpen ? (v > r.lo) : (v >= r.lo);
        if (!(aboveLo && v <= r.hi)) {
            KWX_LOG(ULX_LOG_WARNING, "%s %s = %g is out of range; using the template's %g", recordName, r.name,
                    double(v), double(float(fallback.*(r.field))));
            record.*(r.field) = float(fallback.*(r.field));
        }
    }
}
