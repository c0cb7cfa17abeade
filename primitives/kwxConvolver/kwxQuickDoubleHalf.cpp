#include "kwxQuickDoubleHalf.h"

#include "kwxFlushDenormal.h"

namespace {
constexpr int kHalfBandOrder = 4;
constexpr bool kHalfBandSteep = false;

// x[0 .. n-1] replaced in place by what h.process(x[i], c) gives one sample
// after the other. The two branches run in lanes 0 (undelayed) and 1
// (delayed) of one vector, section k of both at once, each lane with the
// scalar section's arithmetic, flush included; their states stay in
// registers for the whole run.
template <int K, typename T, int Q>
void halfBandLanes(kwxcHalfBandFilter<T, Q>& h, T* x, int n, int c)
{
    typedef T V __attribute__((vector_size(16)));
    kwxcAllPassSection<T, Q>* const* sa = h.cascadeA->sections;
    kwxcAllPassSection<T, Q>* const* sb = h.cascadeB->sections;
    V a[K], x0[K], x1[K], x2[K], y0[K], y1[K], y2[K];
    for (int k = 0; k < K; ++k) {
        a[k] = V{sa[k]->a, sb[k]->a};
        x0[k] = V{sa[k]->x0[c], sb[k]->x0[c]};
        x1[k] = V{sa[k]->x1[c], sb[k]->x1[c]};
        x2[k] = V{sa[k]->x2[c], sb[k]->x2[c]};
        y0[k] = V{sa[k]->y0[c], sb[k]->y0[c]};
        y1[k] = V{sa[k]->y1[c], sb[k]->y1[c]};
        y2[k] = V{sa[k]->y2[c], sb[k]->y2[c]};
    }
    T delayed = h.delayedB[c];
    for (int i = 0; i < n; ++i) {
        V v = V{x[i], x[i]};
        for (int k = 0; k < K; ++k) {
            x2[k] = x1[k];
            x1[k] = x0[k];
            x0[k] = v;
            y2[k] = y1[k];
            y1[k] = y0[k];
            v = kwxFlushDenormalLanes<T>((v - y2[k]) * a[k] + x2[k]);
            y0[k] = v;
        }
        const T branchA = v[0];
        x[i] = (branchA + delayed) * T(0.5);
        delayed = kwxFlushDenormal(T(v[1]));
    }
    for (int k = 0; k < K; ++k) {
        sa[k]->x0[c] = x0[k][0];
        sb[k]->x0[c] = x0[k][1];
        sa[k]->x1[c] = x1[k][0];
        sb[k]->x1[c] = x1[k][1];
        sa[k]->x2[c] = x2[k][0];
        sb[k]->x2[c] = x2[k][1];
        sa[k]->y0[c] = y0[k][0];
        sb[k]->y0[c] = y0[k][1];
        sa[k]->y1[c] = y1[k][0];
        sb[k]->y1[c] = y1[k][1];
        sa[k]->y2[c] = y2[k][0];
        sb[k]->y2[c] = y2[k][1];
    }
    h.delayedB[c] = delayed;
}

// The same for any filter: lanes for the section counts in use, otherwise
// one sample at a time.
template <typename T, int Q>
void halfBandBlock(kwxcHalfBandFilter<T, Q>& h, T* x, int n, int c)
{
    const int count = h.cascadeA->count;
    if (h.cascadeB->count == count) {
        switch (count) {
        case 1: halfBandLanes<1>(h, x, n, c); return;
        case 2: halfBandLanes<2>(h, x, n, c); return;
        case 3: halfBandLanes<3>(h, x, n, c); return;
        default: break;
        }
    }
    for (int i = 0; i < n; ++i)
        x[i] = h.process(x[i], c);
}
} // namespace

template <typename T, int Q>
kwxQuickDoubleHalf<T, Q>::kwxQuickDoubleHalf()
    : lowPass(kwxcGenfilter<T, Q>::kPeakingEq, T(44100))
{
    upFilter.reset(kHalfBandOrder, kHalfBandSteep);
    downFilter.reset(kHalfBandOrder, kHalfBandSteep);
    // Asks for half of 44100 Hz; the corner clamps to 0.49 of the rate it runs
    // at, which is what matters since the filter knows no real rate.
    lowPass.setupLP(T(44100), T(22050), static_cast<T>(0.7f));
}

template <typename T, int Q>
int kwxQuickDoubleHalf<T, Q>::sampleDown2(T* buffer, int count, int channel)
{
    if (count < 1 || channel < 0 || channel > 1)
        return 0;
    kwxcHalfBandFilter<T, Q>& h = downFilter;
    int out = 0;
    int i = 0;
    // The samples that complete a pair now run through the filter first, in
    // stream order; a last unpaired one waits unfiltered for the next call.
    const T held = inputPending[channel] ? h.process(heldInput[channel], channel) : T(0);
    const int start = inputPending[channel] ? 1 : 0;
    const int paired = start + (count - start) / 2 * 2;
    halfBandBlock(h, buffer, paired, channel);
    if (inputPending[channel]) {
        buffer[out++] = T(0.5) * (held + buffer[0]);
        i = 1;
    }
    for (; i + 1 < count; i += 2) {
        const T p = buffer[i];
        const T q = buffer[i + 1];
        buffer[out++] = T(0.5) * (p + q);
    }
    if (i < count) {
        heldInput[channel] = buffer[i];
        inputPending[channel] = true;
    } else {
        inputPending[channel] = false;
    }
    return out;
}

template <typename T, int Q>
void kwxQuickDoubleHalf<T, Q>::sampleUp2(T* buffer, int halfCount, int count, int channel)
{
    if (count < 1 || channel < 0 || channel > 1 || halfCount < 0)
        return;
    const int copies = (outputPending[channel] ? 1 : 0) + 2 * halfCount;
    if (count < copies - 1 || count > copies)
        return; // not the counts of a matching sampleDown2 call
    for (int i = 0; i < halfCount; ++i)
        buffer[i] = lowPass.inline_process_2nd_denorm(buffer[i], channel);

    // Repetition, filled from the back so that it works in place.
    const bool leading = outputPending[channel];
    int w = count - 1;
    int n = halfCount - 1;
    if (copies > count) {
        // The last half-rate sample's second copy goes to the next call.
        buffer[w--] = buffer[n];
        --n;
        outputPending[channel] = true;
    } else {
        outputPending[channel] = false;
    }
    const T carried = heldOutput[channel];
    if (halfCount > 0)
        heldOutput[channel] = buffer[halfCount - 1];
    for (; n >= 0; --n) {
        const T v = buffer[n];
        buffer[w--] = v;
        buffer[w--] = v;
    }
    if (leading)
        buffer[0] = carried;

    halfBandBlock(upFilter, buffer, count, channel);
}

template class kwxQuickDoubleHalf<float, 0>;
template class kwxQuickDoubleHalf<double, 1>;
