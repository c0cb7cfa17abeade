/*
 * Limits levels above a threshold along a logarithmic curve: setup() derives the curve constants,
 * tabulates transferFunction() and divides each entry by its level, leaving gains in gainTable.
 */
#include "kwxcSimpleCompressor.h"

#include "kwxFilterMath.h"
#include "kwxLutRefill.h"

template <typename T, int Q>
kwxcSimpleCompressor<T, Q>::kwxcSimpleCompressor()
    : smoothing(1, T(44100))
{
}

template <typename T, int Q>
T kwxcSimpleCompressor<T, Q>::transferFunction(T x)
{
    // The negated test also returns NaN unchanged.
    if (!(x > threshold))
        return x;
    if constexpr (sizeof(T) == 4) {
        // With k2 = 1 / k1 the curve leaves the threshold at slope 1; for threshold 1 and k1 = 1,
        // level 2 gives 1 + ln 2 = 1.693, a gain of 0.847.
        const float inner = (x - threshold) * k1 + 1.0f;
        return static_cast<float>(static_cast<double>(threshold) +
                                  static_cast<double>(k2) * std::log(static_cast<double>(inner)));
    } else {
        return threshold + k2 * std::log((x - threshold) * k1 + T(1));
    }
}

template <typename T, int Q>
void kwxcSimpleCompressor<T, Q>::setSpeedMs(T ms)
{
    // Zero, negative and NaN times become 10 ms, a 100 Hz corner.
    if (!(ms > T(0)))
        ms = T(10);
    const T corner = T(1000) / ms;
    if (corner == smoothing.freq)
        return;
    smoothing.setFreq(corner);
}

template <typename T, int Q>
void kwxcSimpleCompressor<T, Q>::setup(T fs, const SIMPLECOMPRESSOR_SET* set, bool reset)
{
    sampleRate = fs;
    if (reset)
        level = 0;

    smoothing.setupLP(fs, T(1), T(0.5));
    setSpeedMs(static_cast<T>(static_cast<float>(set->speedMs)));

    // A negative factor would put the logarithm's argument at or below 0 inside
    // the table's range; it counts as 0 (a hard limit at the threshold).
    const float factor = set->curveFactor;
    k1 = factor > 0.0f ? static_cast<T>(factor) : T(0);
    // With k1 = 0 the logarithm is 0, so this 1 only avoids dividing by zero.
    k2 = k1 != T(0) ? T(1) / k1 : T(1);
    threshold = static_cast<T>(kwxDbToGain(set->thresholdDb));

    // The table is filled through transferFunction(), so k1, k2 and threshold must be set first.
    if (!kwxRefillLut(gainTable, this))
        gainTable.setupLut(T(0), kMaxLevel, this, false, 0);

    // Curve values become gains: f(x) / x, with 1 at level 0.
    T* t = gainTable.getTable(0);
    const T perUnit = T(kBins) / kMaxLevel; // 102.4 entries per unit
    t[0] = T(1);
    for (int j = 1; j < kBins; ++j)
        t[j] = t[j] / (static_cast<T>(j) / perUnit);
    gainTable.scaleLUT(0, T(1));
    ready = true;
}

template class kwxcSimpleCompressor<float, 0>;
template class kwxcSimpleCompressor<double, 1>;
