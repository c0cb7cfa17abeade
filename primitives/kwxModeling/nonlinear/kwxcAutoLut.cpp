/*
 * Builds, scales, inverts and frees the curve tables that the inline lookups read. setupLut()
 * samples a curve into a channel's own storage, then sets the range and end slopes that all
 * channels share, so the channel built or scaled last decides the slopes. Scaling and inverse
 * lookup work on a channel's own table only, not on one borrowed from channel 0.
 */
#include "kwxcAutoLut.h"

#include <cmath>

#include "ulxLog.h"

namespace {
// A curve value above this marks the table as saturated from there on.
constexpr double kSaturation = 190000.0;
// Divisors at or below this are treated as degenerate.
constexpr double kTinyDivisor = 1e-12;
} // namespace

template <int N, int M, typename T, int n>
kwxcAutoLut<N, M, T, n>::~kwxcAutoLut() = default;

template <int N, int M, typename T, int n>
void kwxcAutoLut<N, M, T, n>::refreshSlopes(const T* t)
{
    lastSlope = t[N - 1] - t[N - 2];
    firstSlope = t[1] - t[0];
}

template <int N, int M, typename T, int n>
void kwxcAutoLut<N, M, T, n>::setupLut(T lo, T hi, kwxcLutTransferFunction<T, n>* curve, bool normalise, int ch)
{
    if (ch < 0 || ch >= M) {
        KWX_LOG(ULX_LOG_BUG, "setupLut: channel %d out of range", ch);
        return;
    }
    storage[ch] = std::make_unique<kwxSafeStorage<T>>(N);
    T* t = storage[ch]->data;
    table[ch] = t;
    // This redirects the other channels even if they have tables of their own, so channel 0 has to
    // be built first.
    if (ch == 0)
        for (int c = 1; c < M; ++c)
            table[c] = t;

    min = lo;
    max = hi;
    // Dividing by N, not N - 1, leaves the last entry one step below hi: 128 entries over 0 to 64
    // give step 0.5 and end at 63.5.
    step = (hi - lo) * (T(1) / T(N));
    if (std::isfinite(step) && step > T(kTinyDivisor)) {
        invStep = T(1) / step;
    } else {
        // A range without width: every lookup answers the first entry.
        KWX_LOG(ULX_LOG_WARNING, "setupLut: degenerate range %g .. %g", double(lo), double(hi));
        // With invStep 0 a finite input lands on position 0. An infinite min would turn that
        // product into NaN, hence the reset below.
        invStep = 0;
        if (!std::isfinite(min))
            min = 0;
    }
    lastSlope = 0;
    firstSlope = 0;

    bool saturated = curve == nullptr;
    T x = lo;
    for (int i = 0; i < N; ++i) {
        if (!saturated) {
            const T y = curve->transferFunction(x);
            // A non-finite value is a curve that ran away: continue the line.
            if (!std::isfinite(y) || double(y) > kSaturation)
                saturated = true;
            else {
                t[i] = y;
                if (i > 0)
                    lastSlope = t[i] - t[i - 1];
            }
        }
        // Once saturated, the curve is not called again; each entry adds the last good difference,
        // so 10, 14 continues as 18, 22.
        if (saturated && i > 0)
            t[i] = t[i - 1] + lastSlope;
        x = x + step;
    }

    if (normalise) {
        if (std::fabs(double(t[N - 1])) > kTinyDivisor) {
            // The last entry becomes 10 and the rest keep their ratio to it: a table ending at 5
            // is doubled.
            const T s = T(10) / t[N - 1];
            if (s != T(1))
                for (int i = 0; i < N; ++i)
                    t[i] *= s;
        } else {
            KWX_LOG(ULX_LOG_WARNING, "setupLut: cannot normalise a table ending at %g", double(t[N - 1]));
        }
    }
    // The slope gathered in the loop predates the scaling, so both are taken again from the
    // finished entries.
    refreshSlopes(t);
}

template <int N, int M, typename T, int n>
T kwxcAutoLut<N, M, T, n>::output2input(T y, int ch, bool* found) const
{
    if (found != nullptr)
        *found = false;
    const T* t = getTable(ch);
    // A zero invStep would be a divisor below.
    if (t == nullptr || !(t[N - 1] > t[0]) || invStep == T(0))
        return 0;
    for (int i = 1; i < N; ++i) {
        if (y <= t[i]) {
            const T d = t[i] - y;
            const T u = T(i - 1) * d + T(i) * (T(1) - d);
            if (found != nullptr)
                *found = true;
            return u / invStep + min;
        }
    }
    // Reached when y lies above every entry from index 1 on, or is NaN; found stays false.
    return 0;
}

template <int N, int M, typename T, int n>
void kwxcAutoLut<N, M, T, n>::scaleLUT(int ch, T factor)
{
    T* t = getTable(ch);
    if (t == nullptr)
        return;
    if (!std::isfinite(factor)) {
        KWX_LOG(ULX_LOG_WARNING, "scaleLUT: refused a non-finite factor");
    } else if (factor != T(1)) {
        for (int i = 0; i < N; ++i)
            t[i] *= factor;
    }
    // Runs even for factor 1 or a refused factor, so edits made through getTable() reach the
    // slopes.
    refreshSlopes(t);
}

template <int N, int M, typename T, int n>
void kwxcAutoLut<N, M, T, n>::deleteLUT()
{
    // Both go together, as table[c] may point into channel 0's storage; lookups then answer 0.
    for (int c = 0; c < M; ++c) {
        storage[c].reset();
        table[c] = nullptr;
    }
}

// The member definitions are in this source file, so a new size or type combination needs its own
// line here to link.
template class kwxcAutoLut<4096, 2, float, 0>;
template class kwxcAutoLut<4096, 2, double, 1>;
template class kwxcAutoLut<2048, 1, float, 0>;
template class kwxcAutoLut<2048, 1, double, 1>;
template class kwxcAutoLut<1024, 1, float, 0>;
template class kwxcAutoLut<1024, 1, double, 1>;
template class kwxcAutoLut<128, 1, float, 0>;
template class kwxcAutoLut<128, 1, double, 1>;
template class kwxcAutoLut<8192, 1, float, 0>;
template class kwxcAutoLut<8192, 1, double, 1>;
