#pragma once
// Rebuilds channel 0 of an existing table in place, over its stored range, by the
// table's own build rule (saturation above 190000 continues the last rise).
// Parameter changes use it so that no table is reallocated after preparation.
#include "kwxcAutoLut.h"

// Returns false when the table has no storage yet (the caller builds it then).
template <int N, typename T, int Q>
bool kwxRefillLut(kwxcAutoLut<N, 1, T, Q>& lut, kwxcLutTransferFunction<T, Q>* curve)
{
    T* t = lut.getTable(0);
    if (t == nullptr)
        return false;
    const T step = lut.getStep();
    T x = lut.getMin();
    bool saturated = false;
    T rise = 0;
    for (int i = 0; i < N; ++i) {
        if (!saturated) {
            const T y = curve->transferFunction(x);
            if (y > T(190000)) {
                saturated = true;
            } else {
                t[i] = y;
                if (i > 0)
                    rise = t[i] - t[i - 1];
            }
        }
        if (saturated)
            t[i] = i > 0 ? t[i - 1] + rise : T(0);
        x += step;
    }
    lut.scaleLUT(0, T(1)); // refreshes the end slopes
    return true;
}
