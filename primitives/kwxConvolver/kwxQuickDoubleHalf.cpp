#include "kwxQuickDoubleHalf.h"

namespace {
constexpr int kHalfBandOrder = 4;
constexpr bool kHalfBandSteep = false;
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
    if (inputPending[channel]) {
        const T p = h.process(heldInput[channel], channel);
        const T q = h.process(buffer[0], channel);
        buffer[out++] = T(0.5) * (p + q);
        i = 1;
    }
    for (; i + 1 < count; i += 2) {
        const T p = h.process(buffer[i], channel);
        const T q = h.process(buffer[i + 1], channel);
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

    for (int i = 0; i < count; ++i)
        buffer[i] = upFilter.process(buffer[i], channel);
}

template class kwxQuickDoubleHalf<float, 0>;
template class kwxQuickDoubleHalf<double, 1>;
