/*
 * Turns a diode record into a tabulated, smoothed clipping curve. setup() derives k1, k2 and a
 * before it hands this object to the table, because transferFunction() reads those fields.
 * smoothTable() then reworks the finished table in place, so a new threshold or curve factor takes
 * effect only through another setup().
 */
#include "kwxcDiode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ulxLog.h"

namespace {
struct DiodeTemplate
{
    float threshold;
    float curveFactor;
};
// Types 1..11.
constexpr DiodeTemplate kDiodeTemplates[11] = {
    {0.48f, 25.0f}, {0.07f, 25.0f}, {2.8f, 10.0f}, {0.1f, 2.5f},  {0.8f, 0.1f},  {0.4f, 0.02f},
    {0.8f, 0.4f},   {1.6f, 25.0f},  {0.5f, 2.5f},  {0.5f, 10.0f}, {1.6f, 25.0f},
};
constexpr int kSmoothRadius = 10;
constexpr double kTableTop = 30.0;
} // namespace

template <typename T, int n>
kwxcDiode<T, n>::kwxcDiode() = default;

template <typename T, int n>
kwxcDiode<T, n>::~kwxcDiode() = default;

template <typename T, int n>
void kwxcDiode<T, n>::loadTemplate(int type, DIODE_SET& set)
{
    set.normalise = false;
    set.type = type;
    if (type >= 1 && type <= kTemplates) {
        set.threshold = kDiodeTemplates[type - 1].threshold;
        set.curveFactor = kDiodeTemplates[type - 1].curveFactor;
    }
}

template <typename T, int n>
T kwxcDiode<T, n>::transferFunction(T x)
{
    if (x <= a)
        return x;
    // With k2 = 1 / k1 the slope just above the knee is k1 * k2 = 1. For a = 0.48 and k1 = 25, an
    // input of 1.48 gives 0.48 + 0.04 * ln(26), about 0.61.
    return a + k2 * static_cast<T>(std::log(static_cast<double>(T(1) + (x - a) * k1)));
}

template <typename T, int n>
void kwxcDiode<T, n>::setup(const DIODE_SET* set)
{
    if (set == nullptr)
        return;
    std::memcpy(&diodeSet, set, sizeof(DIODE_SET));
    k1 = T(float(set->curveFactor));
    a = T(float(set->threshold));
    if (k1 > T(1e-12)) {
        k2 = T(1) / k1;
    } else {
        // No bend (or a nonsensical negative one): the curve stays finite with 1.
        if (k1 != T(0))
            KWX_LOG(ULX_LOG_WARNING, "kwxcDiode: curve factor %g replaced by 1 as divisor", double(k1));
        k2 = T(1);
    }
    top = T(kTableTop);
    lut.setupLut(T(0), top, this, bool(set->normalise), 0);
    smoothTable();
}

template <typename T, int n>
void kwxcDiode<T, n>::smoothTable()
{
    T* t = lut.getTable(0);
    if (t == nullptr)
        return;
    constexpr int kLastSmoothed = kBins - 1 - kSmoothRadius; // 8181
    std::vector<T> u(kBins);
    for (int l = 0; l <= kLastSmoothed; ++l) {
        // The window narrows near 0 to stay symmetric: bin 0 keeps its value, bin 3 averages bins
        // 0..6.
        const int w = std::min(l, kSmoothRadius);
        T sum = 0;
        for (int j = l - w; j <= l + w; ++j)
            sum += t[j];
        u[l] = sum / T(2 * w + 1);
    }
    // Beyond bin 8181 a full window would read past the table, so the last ten bins continue in a
    // straight line.
    const T rise = u[kLastSmoothed] - u[kLastSmoothed - 1];
    for (int l = kLastSmoothed + 1; l < kBins; ++l)
        u[l] = u[l - 1] + rise;
    std::copy(u.begin(), u.end(), t);
    lut.scaleLUT(0, T(1));
}

template class kwxcDiode<float, 0>;
template class kwxcDiode<double, 1>;
