#include "but8pole025.h"

#include <cmath>

#include "kwxFlushDenormal.h"

const double but8pole025::kFeedForward[kHistory] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
const double but8pole025::kFeedBack[kOrder] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                                               -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};

namespace {
// Both channels of a stage can run in the two lanes of a vector (lane 0 left,
// lane 1 right); each lane computes what a scalar run computes, in the same
// order, without contraction, flush included: the same bits.
typedef double Lanes __attribute__((vector_size(16)));

// A recursive result below 2^-1021 is flushed to +0 so that the tail of a
// decaying signal never reaches the slow denormal range.
inline double flushTiny(double v)
{
    // Exponent field 0 or 1 is exactly a magnitude below 2^-1021.
    return std::fabs(v) < 0x1p-1021 ? 0.0 : v;
}

inline Lanes flushTiny(Lanes v)
{
    return kwxFlushDenormalLanes<double>(v);
}

// One step on histories x[0..8] (x[8] newest input) and y[0..7] (y[7] = y[n-1]),
// of one channel (E = double) or of both (E = Lanes).
// The sum is split into independent partial sums so the additions overlap,
// and y[n-1] enters last: the recursion then waits for one multiply and one
// addition per sample only.
template <typename E>
inline E step(const E* x, const E* y, E xNew, E yPrev)
{
    const double* a = but8pole025::kFeedBack;
    const E s0 = (x[0] + xNew) + 8.0 * (x[1] + x[7]);
    const E s1 = 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]);
    const E s2 = 70.0 * x[4] + a[0] * y[0];
    const E s3 = a[1] * y[1] + a[2] * y[2];
    const E s4 = a[3] * y[3] + a[4] * y[4];
    const E s5 = a[5] * y[5] + a[6] * y[6];
    const E partial = ((s0 + s1) + (s2 + s3)) + (s4 + s5);
    return flushTiny(partial + a[7] * yPrev);
}

// One stage's histories (oldest first) in a doubled ring, so that every window
// is contiguous.
template <typename E>
struct Ring
{
    static constexpr int kSize = 16;
    E x[2 * kSize];
    E y[2 * kSize];

    void load(const E* in, const E* out)
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            x[k] = x[k + kSize] = in[k];
            y[k] = y[k + kSize] = out[k];
        }
    }
    void store(E* in, E* out, int w) const
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            in[k] = x[w + k];
            out[k] = y[w + k];
        }
    }
    // One sample with window start w (already advanced); last is the
    // previous output, kept in a register by the caller.
    E advance(E v, int w, E& last)
    {
        const int slot = (w + but8pole025::kOrder) & (kSize - 1);
        const E xNew = v / but8pole025::kInputDivisor;
        x[slot] = x[slot + kSize] = xNew;
        const E r = step(x + w, y + w, xNew, last);
        y[slot] = y[slot + kSize] = r;
        last = r;
        return r;
    }
};
} // namespace

double but8pole025::process(double v, int channel)
{
    double* x = in[channel & 1];
    double* y = out[channel & 1];
    for (int k = 0; k < kOrder; ++k) {
        x[k] = x[k + 1];
        y[k] = y[k + 1];
    }
    x[kOrder] = v / kInputDivisor;
    const double r = step(x, y, x[kOrder], y[kOrder - 1]);
    y[kOrder] = r;
    return r;
}

template <typename S>
void but8pole025::runCascade(but8pole025& first, but8pole025& second, S* samples, int n, int channel)
{
    const int c = channel & 1;
    Ring<double> a;
    Ring<double> b;
    a.load(first.in[c], first.out[c]);
    b.load(second.in[c], second.out[c]);
    double lastA = first.out[c][kOrder];
    double lastB = second.out[c][kOrder];
    int w = 0;
    for (int i = 0; i < n; ++i) {
        w = (w + 1) & (Ring<double>::kSize - 1);
        const double mid = a.advance(static_cast<double>(samples[i]), w, lastA);
        samples[i] = static_cast<S>(b.advance(mid, w, lastB));
    }
    a.store(first.in[c], first.out[c], w);
    b.store(second.in[c], second.out[c], w);
}

namespace {
// A stage's histories of both channels as lanes, and back.
struct LaneHistories
{
    Lanes in[but8pole025::kHistory];
    Lanes out[but8pole025::kHistory];

    explicit LaneHistories(const but8pole025& s)
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            in[k] = Lanes{s.in[0][k], s.in[1][k]};
            out[k] = Lanes{s.out[0][k], s.out[1][k]};
        }
    }
    void storeTo(but8pole025& s) const
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            s.in[0][k] = in[k][0];
            s.in[1][k] = in[k][1];
            s.out[0][k] = out[k][0];
            s.out[1][k] = out[k][1];
        }
    }
};
} // namespace

template <typename S>
void but8pole025::runCascadeStereo(but8pole025& first, but8pole025& second, S* left, S* right, int n)
{
    LaneHistories firstLanes(first), secondLanes(second);
    Ring<Lanes> a;
    Ring<Lanes> b;
    a.load(firstLanes.in, firstLanes.out);
    b.load(secondLanes.in, secondLanes.out);
    Lanes lastA = firstLanes.out[kOrder];
    Lanes lastB = secondLanes.out[kOrder];
    int w = 0;
    for (int i = 0; i < n; ++i) {
        w = (w + 1) & (Ring<Lanes>::kSize - 1);
        const Lanes mid = a.advance(Lanes{static_cast<double>(left[i]), static_cast<double>(right[i])}, w, lastA);
        const Lanes r = b.advance(mid, w, lastB);
        left[i] = static_cast<S>(r[0]);
        right[i] = static_cast<S>(r[1]);
    }
    a.store(firstLanes.in, firstLanes.out, w);
    b.store(secondLanes.in, secondLanes.out, w);
    firstLanes.storeTo(first);
    secondLanes.storeTo(second);
}

template void but8pole025::runCascadeStereo<float>(but8pole025&, but8pole025&, float*, float*, int);
template void but8pole025::runCascadeStereo<double>(but8pole025&, but8pole025&, double*, double*, int);
template void but8pole025::runCascade<float>(but8pole025&, but8pole025&, float*, int, int);
template void but8pole025::runCascade<double>(but8pole025&, but8pole025&, double*, int, int);
