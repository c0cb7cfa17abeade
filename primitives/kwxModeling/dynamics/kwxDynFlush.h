#pragma once
// Guards shared by the dynamics primitives, on top of the filters' bit-test flush.
#include <cmath>

#include "kwxFlushDenormal.h"

// Envelopes and levels that are no longer finite restart from silence instead of
// becoming a table index; denormals are flushed as everywhere else.
template <typename T>
inline T kwxFlushFinite(T x)
{
    x = kwxFlushDenormal(x);
    return std::isfinite(x) ? x : T(0);
}
