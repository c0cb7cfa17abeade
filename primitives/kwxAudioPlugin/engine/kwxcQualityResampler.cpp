/*
 * Raises the quality engine's sample rate by four before processing and lowers it again after, in
 * the same buffers. Both directions filter at the high rate, so upsample spreads first and filters
 * second, while downsample filters first and averages second. The last input sample of a channel
 * carries over between calls, so blocks must arrive in order. The latency figure comes from
 * running an impulse through this same pair.
 */
#include "kwxcQualityResampler.h"

#include <cmath>
#include <memory>

template <typename T, int Q>
void kwxcQualityResampler<T, Q>::spreadAndInterpolate(T* data, int frames, double& last)
{
    if (frames <= 0)
        return;
    // From the end, so no sample is overwritten before it has moved.
    for (int k = frames - 1; k >= 0; --k)
        data[4 * k + 3] = data[k];
    double b = last;
    last = data[4 * frames - 1];
    // From b = 0 to a = 1 the four outputs are 0.25, 0.5, 0.75 and 1, so an input sample ends its
    // own group of four.
    for (int k = 0; k < frames; ++k) {
        const double a = data[4 * k + 3];
        const double d = (b + a) / 2.0;
        data[4 * k] = static_cast<T>((b + d) / 2.0);
        data[4 * k + 1] = static_cast<T>(d);
        data[4 * k + 2] = static_cast<T>((d + a) / 2.0);
        b = a;
    }
}

template <typename T, int Q>
int kwxcQualityResampler<T, Q>::upsample(kwxSafeStorage<T>* buffers, int channels, int frames)
{
    if constexpr (Q != 1) {
        (void)buffers;
        (void)channels;
        return frames;
    } else {
        if (frames <= 0)
            return 0;
        const int n = 4 * frames;
        // Filters and carried samples exist for two channels; further buffers are left untouched.
        const int count = channels < 2 ? channels : 2;
        for (int c = 0; c < count; ++c) {
            if (buffers[c].size < n)
                buffers[c].enlarge(n); // only before preparation sized it
            spreadAndInterpolate(buffers[c].data, frames, lastInputSample[c]);
        }
        if (count == 2)
            but8pole025::runCascadeStereo(upsampleFilters[0], upsampleFilters[1], buffers[0].data, buffers[1].data, n);
        else if (count == 1)
            but8pole025::runCascade(upsampleFilters[0], upsampleFilters[1], buffers[0].data, n, 0);
        return n;
    }
}

template <typename T, int Q>
int kwxcQualityResampler<T, Q>::downsample(kwxSafeStorage<T>* buffers, int channels, int frames)
{
    if constexpr (Q != 1) {
        (void)buffers;
        (void)channels;
        return frames;
    } else {
        if (frames <= 0)
            return 0;
        const int n = 4 * frames;
        const int count = channels < 2 ? channels : 2;
        if (count == 2)
            but8pole025::runCascadeStereo(downsampleFilters[0], downsampleFilters[1], buffers[0].data,
                                          buffers[1].data, n);
        else if (count == 1)
            but8pole025::runCascade(downsampleFilters[0], downsampleFilters[1], buffers[0].data, n, 0);
        for (int c = 0; c < count; ++c) {
            T* data = buffers[c].data;
            // Ascending order makes this work in place: k = 1 reads 4 to 7 and writes 1, which no
            // later group reads.
            for (int k = 0; k < frames; ++k)
                data[k] = (data[4 * k] + data[4 * k + 1] + data[4 * k + 2] + data[4 * k + 3]) * 0.25;
        }
        return frames;
    }
}

template class kwxcQualityResampler<float, 0>;
template class kwxcQualityResampler<double, 1>;

namespace {

int measureQualityLatency()
{
    // An impulse after a short lead-in, through a resampler at rest; the
    // peak is placed between samples by the parabola through its neighbours.
    constexpr int kFrames = 256, kAt = 16;
    auto resampler = std::make_unique<kwxcQualityResampler<double, 1>>();
    kwxSafeStorage<double> buffers[2];
    buffers[0].enlarge(4 * kFrames);
    buffers[1].enlarge(4 * kFrames);
    for (int i = 0; i < kFrames; ++i)
        buffers[0].data[i] = i == kAt ? 1.0 : 0.0;
    resampler->upsample(buffers, 1, kFrames);
    resampler->downsample(buffers, 1, kFrames);
    const double* y = buffers[0].data;
    // The search keeps off both ends so that the peak has two neighbours.
    int peak = 1;
    for (int i = 1; i < kFrames - 1; ++i)
        if (std::fabs(y[i]) > std::fabs(y[peak]))
            peak = i;
    const double a = y[peak - 1], b = y[peak], c = y[peak + 1];
    const double bend = a - 2.0 * b + c;
    // Neighbours 0.5 and 0.7 around a peak of 1 give a bend of -0.8 and an offset of 0.125,
    // towards the larger one; a zero bend cannot be divided by.
    const double offset = bend != 0.0 ? 0.5 * (a - c) / bend : 0.0;
    return static_cast<int>(std::lround(peak + offset - kAt));
}

} // namespace

int kwxEngineLatencyFrames(bool quality)
{
    if (!quality)
        return 0;
    // A static local is initialised once, so later calls return the stored figure.
    static const int latency = measureQualityLatency();
    return latency;
}
