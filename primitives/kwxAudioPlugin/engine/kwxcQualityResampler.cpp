#include "kwxcQualityResampler.h"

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
            for (int k = 0; k < frames; ++k)
                data[k] = (data[4 * k] + data[4 * k + 1] + data[4 * k + 2] + data[4 * k + 3]) * 0.25;
        }
        return frames;
    }
}

template class kwxcQualityResampler<float, 0>;
template class kwxcQualityResampler<double, 1>;
