// Impulse preparation: trim, resample, normalise and partition an impulse into
// the spectra that the streaming convolution multiplies with. Everything new
// is built aside and swapped in at the end, so a refusal or an allocation
// failure leaves the previous impulse whole.
#include <cmath>
#include <limits>
#include <utility>

#include "kwxResample.h"
#include "kwxcFFTConvolver.h"
#include "kwxcFFTConvolverInstances.h"
#include "ulxLog.h"

namespace {

template <typename T>
void swapStorage(kwxSafeStorage<T>& a, kwxSafeStorage<T>& b)
{
    std::swap(a.rawBlock, b.rawBlock);
    std::swap(a.data, b.data);
    std::swap(a.size, b.size);
    std::swap(a.ownsBlock, b.ownsBlock);
}

// -32 dB and -96 dB on the system's decibel scale (8.656 per neper), in single
// precision as the thresholds have always been.
inline float leadThreshold() { return std::exp(-32.0f / 8.656f); }
inline float tailThreshold() { return std::exp(-96.0f / 8.656f); }

} // namespace

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::normalizeImpulses(T* samples, int count)
{
    if (count < 1)
        return;
    T peak = 0;
    T sumSq = 0;
    for (int i = 0; i < count; ++i) {
        const T a = std::fabs(samples[i]);
        if (a > peak)
            peak = a;
        sumSq += samples[i] * samples[i];
    }
    const T rms = std::sqrt(sumSq / static_cast<T>(count));
    if (peak == 0 || rms == 0)
        return;
    const T gain = static_cast<T>(std::exp(-55.0f / 8.656f)) / rms;
    for (int i = 0; i < count; ++i)
        samples[i] *= gain;
}

template <typename T, int Q, int LOG2N, int N>
bool kwxcFFTConvolver<T, Q, LOG2N, N>::prepare(const T* samples, int& frameCount, int channels,
                                               float sourceRate, float targetRate)
{
    if (!(targetRate > 0.0f) || !std::isfinite(targetRate))
        return false;
    if (frameCount < 0 || samples == nullptr)
        frameCount = 0;
    if (partitionWindow.size != N) {
        partitionWindow.reset(N);
        for (int j = 0; j < H; ++j)
            partitionWindow.data[j] = T(1);
    }
    const double maxFrames = kMaxSeconds * static_cast<double>(targetRate);

    kwxSafeStorage<T> ch[2];
    int frames = frameCount;
    ch[0].enlarge(frames);
    ch[1].enlarge(frames);
    // A non-finite sample from a damaged file would poison every spectrum.
    auto finite = [](T x) { return std::isfinite(x) ? x : T(0); };
    if (frames > 0 && (channels == 1 || channels == 2)) {
        for (int i = 0; i < frames; ++i) {
            if (channels == 1) {
                ch[0].data[i] = finite(samples[i]);
                ch[1].data[i] = finite(samples[i]);
            } else {
                ch[0].data[i] = finite(samples[2 * i]);
                ch[1].data[i] = finite(samples[2 * i + 1]);
            }
        }
    }

    const T lead = static_cast<T>(leadThreshold());
    const T tail = static_cast<T>(tailThreshold());
    int first = frames;
    for (int i = 0; i < frames; ++i) {
        if (std::fabs(ch[0].data[i]) > lead || std::fabs(ch[1].data[i]) > lead) {
            first = i;
            break;
        }
    }
    if (frames <= 0)
        first = 0;

    if (first < frames) {
        int last = first;
        for (int i = frames - 1; i >= first; --i) {
            if (std::fabs(ch[0].data[i]) > tail || std::fabs(ch[1].data[i]) > tail) {
                last = i;
                break;
            }
        }
        frames = last - first + 1;
        KWX_LOG(ULX_LOG_VERBOSE, "Triming impulse file to %d samples", frames);
        ch[0].move(first, 0, frames);
        ch[1].move(first, 0, frames);
        if (frames > 3) {
            kwxResample<T, Q> resampler(sourceRate, targetRate);
            const int expected = resampler.outputFrames(frames);
            if (expected > maxFrames)
                return false;
            int out0 = 0;
            int out1 = 0;
            resampler.resampleBlock(ch[0], frames, out0);
            resampler.resampleBlock(ch[1], frames, out1);
            frames = out0;
        }
        normalizeImpulses(ch[0].data, frames);
        normalizeImpulses(ch[1].data, frames);
        // Samples near the limit of T can overflow in conversion or in the
        // level sums; such an impulse is refused rather than poisoning the output.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(ch[c].data[i])) {
                    KWX_LOG(ULX_LOG_ERROR, "Impulse refused: its prepared samples are not finite");
                    return false;
                }
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < frames; ++i) {
                if (std::fabs(ch[c].data[i]) < std::numeric_limits<T>::min())
                    ch[c].data[i] = T(0);
            }
        }
    }
    if (frames > maxFrames)
        return false;

    const int parts = frames / H + 1;
    kwxSafeStorage<T> newImpulse[2];
    kwxSafeStorage<T> newInput[2];
    std::unique_ptr<T*[]> newImpulseList[2];
    std::unique_ptr<T*[]> newInputRing[2];
    kwxSafeStorage<T> newSampleIn[2];
    kwxSafeStorage<T> newSampleOut[2];
    kwxSafeStorage<T> window(N);
    // Two input slots more than partitions: the oldest pending step still
    // needs its oldest spectrum after two more have been filed.
    const int slots = parts + 2;
    const long storeSize = static_cast<long>(slots) * N;
    if (storeSize > std::numeric_limits<int>::max())
        return false;
    for (int c = 0; c < 2; ++c) {
        newImpulse[c].reset(static_cast<int>(storeSize - 2L * N));
        newInput[c].reset(static_cast<int>(storeSize));
        newImpulseList[c].reset(new T*[static_cast<std::size_t>(parts)]);
        newInputRing[c].reset(new T*[2 * static_cast<std::size_t>(slots)]);
        newSampleIn[c].reset(H);
        newSampleOut[c].reset(H);
        for (int k = 0; k < parts; ++k)
            newImpulseList[c][k] = newImpulse[c].data + static_cast<long>(k) * N;
        for (int k = 0; k < slots; ++k) {
            newInputRing[c][k] = newInput[c].data + static_cast<long>(k) * N;
            newInputRing[c][k + slots] = newInputRing[c][k];
        }
    }
    sizeWork();

    // 22050 / rate keeps the wet level independent of the processing rate; 1/N
    // undoes the unscaled inverse transform.
    const double g = (22050.0 / static_cast<double>(targetRate)) * (1.0 / N);
    const T gain = static_cast<T>(g);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < parts; ++k) {
            for (int j = 0; j < N; ++j) {
                const long i = static_cast<long>(k) * H + j;
                const T x = i < frames ? ch[c].data[i] : T(0);
                window.data[j] = (x * partitionWindow.data[j]) * gain;
            }
            fft->do_fft(newImpulseList[c][k], window.data);
        }
    }

    // Pending steps belong to the old impulse.
    for (int c = 0; c < 2; ++c)
        composePending(c);

    // Commit: nothing below allocates or throws.
    for (int c = 0; c < 2; ++c) {
        swapStorage(impulseStore[c], newImpulse[c]);
        swapStorage(inputStore[c], newInput[c]);
        swapStorage(sampleIn[c], newSampleIn[c]);
        swapStorage(sampleOut[c], newSampleOut[c]);
        impulseSpectra[c] = std::move(newImpulseList[c]);
        inputSpectra[c] = std::move(newInputRing[c]);
        inputHead[c] = 0;
        samplePos[c] = 0;
    }
    partitionCount = parts;
    frameCount = frames;
    return true;
}

KWX_FFTCONV_INSTANTIATE_ALL
