#pragma once
// Sample-rate conversion of impulse responses (not of running audio): a
// six-point, fifth-degree interpolating spline read at positions i / ratio, no
// anti-alias filter. Used once per channel when an impulse file is loaded.
#include "kwxSafeStorage.h"

template <typename T, int Q>
class kwxResample
{
public:
    kwxResample(float sourceRate, float targetRate) : sourceRate(sourceRate), targetRate(targetRate) {}
    virtual ~kwxResample() {}

    // Interleaved block in, new interleaved block out (the caller releases it
    // with delete[]). releaseInput: delete[] samples before returning.
    // Throws std::length_error when the result would not fit an int count.
    T* resampleBlock(T* samples, int frames, int channels, int& outFrames, bool releaseInput);

    // One channel in place: its first `frames` samples in, the first `outFrames`
    // out. Grows the storage when needed, never shrinks it.
    void resampleBlock(kwxSafeStorage<T>& storage, int frames, int& outFrames);

    // Frames that `frames` input frames become with these rates.
    int outputFrames(int frames) const;

    float sourceRate; // Hz, the samples handed in
    float targetRate; // Hz, wanted

private:
    bool convertible() const;
    void convert(const T* in, int frames, int channels, T* out, int outFrames) const;
};
