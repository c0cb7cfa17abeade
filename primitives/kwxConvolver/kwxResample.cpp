/*
 * Converts blocks of samples between two rates by evaluating a fifth-degree polynomial over six
 * neighbouring input frames. Both resampleBlock overloads bring their arguments into range, take
 * the result length from outputFrames, then copy or call convert. convert checks nothing itself:
 * it needs usable rates and at least one input frame, which a positive outFrames guarantees.
 * Results go to a separate buffer, since convert still reads input frames while it writes.
 */
#include "kwxResample.h"

#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

// Rates that are equal, or that cannot make a ratio (zero, negative, not
// finite), give a plain copy.
template <typename T, int Q>
bool kwxResample<T, Q>::convertible() const
{
    return sourceRate != targetRate && std::isfinite(sourceRate) && std::isfinite(targetRate) &&
           sourceRate > 0.0f && targetRate > 0.0f;
}

template <typename T, int Q>
int kwxResample<T, Q>::outputFrames(int frames) const
{
    if (frames <= 0)
        return 0;
    if (!convertible())
        return frames;
    const float ratio = targetRate / sourceRate;
    const float product = static_cast<float>(frames) * ratio;
    if (!(product < 2147483520.0f)) // largest float below INT_MAX
        throw std::length_error("kwxResample: result too long");
    // The fraction is cut off: 1000 frames from 44100 to 48000 Hz give about 1088.4, so 1088
    // frames.
    return static_cast<int>(product);
}

template <typename T, int Q>
void kwxResample<T, Q>::convert(const T* in, int frames, int channels, T* out, int outFrames) const
{
    const float ratio = targetRate / sourceRate;
    const float step = 1.0f / ratio;
    const int lastFrame = frames - 1;
    // Positions outside the block read its first or last frame, so for output frame 0 the
    // neighbours -2 and -1 both give frame 0.
    auto at = [&](int frame, int c) -> double {
        if (frame < 0)
            frame = 0;
        if (frame > lastFrame)
            frame = lastFrame;
        return static_cast<double>(in[static_cast<long>(frame) * channels + c]);
    };
    constexpr double k = 0.04166666666;
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < outFrames; ++i) {
            // Computed from i each time, so rounding errors do not add up. From 48000 to 96000 Hz
            // step is 0.5: i = 3 gives pos 1.5, n = 1, t = 0.5.
            const float pos = static_cast<float>(i) * step;
            const float fl = std::floor(pos);
            const int n = static_cast<int>(fl);
            const double t = static_cast<double>(pos - fl);
            const double s0 = at(n - 2, c), s1 = at(n - 1, c), s2 = at(n, c);
            const double s3 = at(n + 1, c), s4 = at(n + 2, c), s5 = at(n + 3, c);
            const double p1 = 16.0 * (s3 - s1) + 2.0 * (s0 - s4);
            const double p2 = 16.0 * (s1 + s3) - s0 - 30.0 * s2 - s4;
            const double p3 = 66.0 * s3 - 9.0 * s0 + 39.0 * s1 - 70.0 * s2 - 33.0 * s4 + 7.0 * s5;
            const double p4 = 13.0 * s0 - 64.0 * s1 + 126.0 * s2 - 124.0 * s3 + 61.0 * s4 - 12.0 * s5;
            const double p5 = 50.0 * (s3 - s2) + 25.0 * (s1 - s4) + 5.0 * (s5 - s0);
            // At t = 0 this is s2 exactly; at t = 1 the bracket sums to 24 * (s3 - s2), which k,
            // about 1/24, turns into s3, so neighbouring segments meet.
            const double y = s2 + (k * t) * (p1 + t * (p2 + t * (p3 + t * (p4 + t * p5))));
            out[static_cast<long>(i) * channels + c] = static_cast<T>(y);
        }
    }
}

template <typename T, int Q>
T* kwxResample<T, Q>::resampleBlock(T* samples, int frames, int channels, int& outFrames, bool releaseInput)
{
    // Takes ownership before anything can throw, so the input is also freed when outputFrames or
    // new fails.
    std::unique_ptr<T[]> owned(releaseInput ? samples : nullptr);
    if (frames < 0 || samples == nullptr)
        frames = 0;
    if (channels < 1)
        channels = 1;
    outFrames = outputFrames(frames);
    const long total = static_cast<long>(outFrames) * channels;
    T* result = new T[static_cast<std::size_t>(total)];
    if (!convertible()) {
        for (long i = 0; i < total; ++i)
            result[i] = samples[i];
    } else if (outFrames > 0) {
        convert(samples, frames, channels, result, outFrames);
    }
    return result;
}

template <typename T, int Q>
void kwxResample<T, Q>::resampleBlock(kwxSafeStorage<T>& storage, int frames, int& outFrames)
{
    if (frames < 0 || storage.data == nullptr)
        frames = 0;
    if (frames > storage.size)
        frames = storage.size;
    outFrames = outputFrames(frames);
    // With nothing to write, the storage keeps its old contents.
    if (outFrames <= 0)
        return;
    std::unique_ptr<T[]> temp(new T[static_cast<std::size_t>(outFrames)]);
    if (!convertible()) {
        for (int i = 0; i < outFrames; ++i)
            temp[i] = storage.data[i];
    } else {
        convert(storage.data, frames, 1, temp.get(), outFrames);
    }
    storage.copy(temp.get(), outFrames, 0, 0);
}

template class kwxResample<float, 0>;
template class kwxResample<double, 1>;
