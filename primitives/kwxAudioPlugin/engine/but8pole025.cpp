#include "but8pole025.h"

#include <cmath>

#include "kwxFlushDenormal.h"

const double but8pole025::kFeedForward[kHistory] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
const double but8pole025::kFeedBack[kOrder] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                                               -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};

namespace {
// A recursive result below 2^-1021 is flushed to +0 so that the tail of a
// decaying signal never reaches the slow denormal range.
inline double flushTiny(double v)
{
    // Exponent field 0 or 1 is exactly a magnitude below 2^-1021.
    return std::fabs(v) < 0x1p-1021 ? 0.0 : v;
}

// One step on histories x[0..8] (x[8] newest input) and y[0..7] (y[7] = y[n-1]).
// The sum is split into independent partial sums so the additions overlap,
// and y[n-1] enters last: the recursion then waits for one multiply and one
// addition per sample only.
inline double step(const double* x, const double* y, double xNew, double yPrev)
{
    const double* a = but8pole025::kFeedBack;
    const double s0 = (x[0] + xNew) + 8.0 * (x[1] + x[7]);
    const double s1 = 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]);
    const double s2 = 70.0 * x[4] + a[0] * y[0];
    const double s3 = a[1] * y[1] + a[2] * y[2];
    const double s4 = a[3] * y[3] + a[4] * y[4];
    const double s5 = a[5] * y[5] + a[6] * y[6];
    const double partial = ((s0 + s1) + (s2 + s3)) + (s4 + s5);
    return flushTiny(partial + a[7] * yPrev);
}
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
void but8pole025::run(S* samples, int n, int channel)
{
    // Histories in a doubled ring so that every window is contiguous.
    constexpr int kRing = 16;
    double xr[2 * kRing];
    double yr[2 * kRing];
    double* x = in[channel & 1];
    double* y = out[channel & 1];
    // Window start w: x[k] of the current step lives at xr[w + k].
    int w = 0;
    for (int k = 0; k < kHistory; ++k) {
        xr[k] = xr[k + kRing] = x[k];
        yr[k] = yr[k + kRing] = y[k];
    }
    for (int i = 0; i < n; ++i) {
        w = (w + 1) & (kRing - 1);
        const int newest = w + kOrder;
        const double v = static_cast<double>(samples[i]) / kInputDivisor;
        xr[newest & (kRing - 1)] = v;
        xr[(newest & (kRing - 1)) + kRing] = v;
        const double r = step(xr + w, yr + w, v, yr[w + kOrder - 1]);
        yr[newest & (kRing - 1)] = r;
        yr[(newest & (kRing - 1)) + kRing] = r;
        samples[i] = static_cast<S>(r);
    }
    for (int k = 0; k < kHistory; ++k) {
        x[k] = xr[w + k];
        y[k] = yr[w + k];
    }
}

namespace {
// One stage's histories in a doubled ring, so that every window is contiguous.
struct Ring
{
    static constexpr int kSize = 16;
    double x[2 * kSize];
    double y[2 * kSize];

    void load(const double* in, const double* out)
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            x[k] = x[k + kSize] = in[k];
            y[k] = y[k + kSize] = out[k];
        }
    }
    void store(double* in, double* out, int w) const
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            in[k] = x[w + k];
            out[k] = y[w + k];
        }
    }
    // One sample with window start w (already advanced); last is the
    // previous output, kept in a register by the caller.
    double advance(double v, int w, double& last)
    {
        const int slot = (w + but8pole025::kOrder) & (kSize - 1);
        const double xNew = v / but8pole025::kInputDivisor;
        x[slot] = x[slot + kSize] = xNew;
        const double r = step(x + w, y + w, xNew, last);
        y[slot] = y[slot + kSize] = r;
        last = r;
        return r;
    }
};
} // namespace

template <typename S>
void but8pole025::runCascade(but8pole025& first, but8pole025& second, S* samples, int n, int channel)
{
    const int c = channel & 1;
    Ring a;
    Ring b;
    a.load(first.in[c], first.out[c]);
    b.load(second.in[c], second.out[c]);
    double lastA = first.out[c][kOrder];
    double lastB = second.out[c][kOrder];
    int w = 0;
    for (int i = 0; i < n; ++i) {
        w = (w + 1) & (Ring::kSize - 1);
        const double mid = a.advance(static_cast<double>(samples[i]), w, lastA);
        samples[i] = static_cast<S>(b.advance(mid, w, lastB));
    }
    a.store(first.in[c], first.out[c], w);
    b.store(second.in[c], second.out[c], w);
}

namespace {
// Both channels of one stage in the two lanes of a vector (lane 0 left, lane 1
// right). Each lane computes what step() computes, in the same order, without
// contraction, flush included: the same bits as two scalar runs.
typedef double Lanes __attribute__((vector_size(16)));

inline Lanes stepLanes(const Lanes* x, const Lanes* y, Lanes xNew, Lanes yPrev)
{
    const double* a = but8pole025::kFeedBack;
    const Lanes s0 = (x[0] + xNew) + 8.0 * (x[1] + x[7]);
    const Lanes s1 = 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]);
    const Lanes s2 = 70.0 * x[4] + a[0] * y[0];
    const Lanes s3 = a[1] * y[1] + a[2] * y[2];
    const Lanes s4 = a[3] * y[3] + a[4] * y[4];
    const Lanes s5 = a[5] * y[5] + a[6] * y[6];
    const Lanes partial = ((s0 + s1) + (s2 + s3)) + (s4 + s5);
    return kwxFlushDenormalLanes<double>(partial + a[7] * yPrev);
}

struct LaneRing
{
    static constexpr int kSize = 16;
    Lanes x[2 * kSize];
    Lanes y[2 * kSize];

    void load(const but8pole025& s)
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            x[k] = x[k + kSize] = Lanes{s.in[0][k], s.in[1][k]};
            y[k] = y[k + kSize] = Lanes{s.out[0][k], s.out[1][k]};
        }
    }
    void store(but8pole025& s, int w) const
    {
        for (int k = 0; k < but8pole025::kHistory; ++k) {
            s.in[0][k] = x[w + k][0];
            s.in[1][k] = x[w + k][1];
            s.out[0][k] = y[w + k][0];
            s.out[1][k] = y[w + k][1];
        }
    }
    Lanes advance(Lanes v, int w, Lanes& last)
    {
        const int slot = (w + but8pole025::kOrder) & (kSize - 1);
        const Lanes xNew = v / but8pole025::kInputDivisor;
        x[slot] = x[slot + kSize] = xNew;
        const Lanes r = stepLanes(x + w, y + w, xNew, last);
        y[slot] = y[slot + kSize] = r;
        last = r;
        return r;
    }
};
} // namespace

template <typename S>
void but8pole025::runCascadeStereo(but8pole025& first, but8pole025& second, S* left, S* right, int n)
{
    LaneRing a;
    LaneRing b;
    a.load(first);
    b.load(second);
    Lanes lastA = {first.out[0][kOrder], first.out[1][kOrder]};
    Lanes lastB = {second.out[0][kOrder], second.out[1][kOrder]};
    int w = 0;
    for (int i = 0; i < n; ++i) {
        w = (w + 1) & (LaneRing::kSize - 1);
        const Lanes mid = a.advance(Lanes{static_cast<double>(left[i]), static_cast<double>(right[i])}, w, lastA);
        const Lanes r = b.advance(mid, w, lastB);
        left[i] = static_cast<S>(r[0]);
        right[i] = static_cast<S>(r[1]);
    }
    a.store(first, w);
    b.store(second, w);
}

template void but8pole025::runCascadeStereo<float>(but8pole025&, but8pole025&, float*, float*, int);
template void but8pole025::runCascadeStereo<double>(but8pole025&, but8pole025&, double*, double*, int);
template void but8pole025::runCascade<float>(but8pole025&, but8pole025&, float*, int, int);
template void but8pole025::runCascade<double>(but8pole025&, but8pole025&, double*, int, int);
template void but8pole025::run<float>(float*, int, int);
template void but8pole025::run<double>(double*, int, int);
