// The streaming side of the convolver: the spectral delay line, the block path
// with its queues, the per-sample path and the wet/dry mix. Runs on the audio
// thread; allocates nothing, locks nothing.
#include <algorithm>
#include <cstring>

#include "kwxcFFTConvolver.h"
#include "kwxcFFTConvolverInstances.h"

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::addStreamChunk(const T* input, int channel, int)
{
    fftWork.enlarge(N);
    T* work = fftWork.data;
    std::memcpy(work, input, sizeof(T) * H);
    // Padded to N because convolving H samples with a partition of H gives up to N - 1 samples,
    // which would otherwise wrap round in the transform.
    std::memset(static_cast<void*>(work + H), 0, sizeof(T) * H);
    // The oldest slot of the ring becomes the newest.
    int head = inputHead[channel] - 1;
    // The head walks down so that the pointers from it upwards run from newest to oldest, matching
    // partition 0 first; with P = 3 it goes 0, 4, 3, 2, 1, 0. The ring is listed twice, so reading
    // past slot P + 1 needs no wrap.
    if (head < 0)
        head = partitionCount + 1; // P + 2 slots
    inputHead[channel] = head;
    fft->do_fft(inputSpectra[channel][head], work);
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::compose(T* output, int channel)
{
    fftWork.enlarge(N);
    T* acc = fftWork.data;
    std::memset(static_cast<void*>(acc), 0, sizeof(T) * N);
    if (partitionCount > 0) {
        kwxSpectralMac<T>::accumulate(acc, inputSpectra[channel].get() + inputHead[channel],
                                      impulseSpectra[channel].get(), partitionCount, N, macKernel);
    }
    // do_ifft does not scale; prepare has already put the 1/N into the impulse spectra.
    fft->do_ifft(acc, output);
}

// endOffset counts back from the queue's end: 0 puts the block on the last N samples, H one hop
// earlier. The queue must already have grown by H for the block's own step and for each later one.
template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::overlapAdd(const T* block, int channel, int endOffset)
{
    kwxFifo<T>& out = outQueue[channel];
    T* tail = out.storage.data + (out.filled - N - endOffset);
    for (int k = 0; k < N; ++k)
        tail[k] += block[k];
}

// prepare calls this as well, so compositions on the audio thread find the buffers already at
// length N.
template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::sizeWork()
{
    fftWork.enlarge(N);
    olderWork[0].enlarge(N);
    olderWork[1].enlarge(N);
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::composeNewest(int channel, int steps)
{
    // The newest `steps` steps (1 .. 3) in one pass over the spectra, then
    // overlap-added oldest first, as one step at a time would have added them.
    sizeWork();
    T* work[3] = {fftWork.data, olderWork[0].data, olderWork[1].data};
    for (int j = 0; j < steps; ++j)
        std::memset(static_cast<void*>(work[j]), 0, sizeof(T) * N);
    const T* const* a = inputSpectra[channel].get() + inputHead[channel];
    const T* const* b = impulseSpectra[channel].get();
    if (steps == 3)
        kwxSpectralMac<T>::accumulateTriple(work[0], work[1], work[2], a, b, partitionCount, N, macKernel);
    else if (steps == 2)
        kwxSpectralMac<T>::accumulatePair(work[0], work[1], a, b, partitionCount, N, macKernel);
    else
        kwxSpectralMac<T>::accumulate(work[0], a, b, partitionCount, N, macKernel);
    T* block = blockOut[channel].data;
    // With three steps the offsets are N, H and 0. blockOut is reused, so each block has to be
    // added before the next inverse.
    for (int j = steps - 1; j >= 0; --j) {
        fft->do_ifft(work[j], block);
        overlapAdd(block, channel, j * H);
    }
}

// Has to run before the input or impulse spectra are cleared or replaced, since the pending sums
// still read them.
template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::composePending(int channel)
{
    const int steps = pendingSteps[channel];
    pendingSteps[channel] = 0;
    if (steps > 0 && partitionCount > 0)
        composeNewest(channel, steps);
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::channelCountStep(int channelCount)
{
    for (int c = 0; c < 2; ++c)
        composePending(c);
    for (int c = 0; c < 2; ++c) {
        if (inputStore[c].size > 0)
            std::memset(static_cast<void*>(inputStore[c].data), 0,
                        sizeof(T) * static_cast<std::size_t>(inputStore[c].size));
    }
    if (streamChannels <= 0 || (streamChannels == 1 && channelCount == 2)) {
        // Same as a fresh queue pair, but within the storage reserved by setup.
        for (int c = 0; c < 2; ++c) {
            inQueue[c].filled = 0;
            outQueue[c].silence();
            // Holding 3N/2 gives the delay of N: with N = 128 the queue holds 192, a full step of
            // 64 extends it to 256 and the block starts at 128, so its first sample leaves 128
            // samples after it came in.
            outQueue[c].filled = 3 * N / 2;
        }
    }
    streamChannels = channelCount;
    fadeGain[0] = fadeGain[1] = 0;
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::runSteps(T* buffer, int count, int channel)
{
    const bool halfRate = settings.halfRate;
    int e = count;
    if (halfRate)
        e = halfRateSampler.sampleDown2(buffer, count, channel);
    kwxFifo<T>& in = inQueue[channel];
    kwxFifo<T>& out = outQueue[channel];
    in.put(buffer, e);
    while (in.filled >= H) {
        addStreamChunk(in.storage.data, channel, H);
        in.take(nullptr, H);
        out.put(nullptr, H);
        // Three is the limit: with P + 2 slots, a fourth step would reuse one that the oldest
        // pending step still needs.
        if (++pendingSteps[channel] == 3)
            composePending(channel);
    }
    // The oldest pending block starts (pending - 1) x H before the queue's
    // last N; it is composed before any of it is taken.
    const int pending = pendingSteps[channel];
    // With N = 128 and full steps of 64, the second pending step finds 256 - 128 - 64 = 64 samples
    // ahead of the oldest block, not fewer than e, so composing waits for the third.
    if (pending > 0 && out.filled - N - (pending - 1) * H < e)
        composePending(channel);
    out.take(buffer, e);
    if (halfRate)
        halfRateSampler.sampleUp2(buffer, e, count, channel);
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::processWet(T* buffer, int count, int channel, int channelCount)
{
    if (buffer == nullptr || count < 1 || channel < 0 || channel > 1 || channelCount < 1 || channelCount > 2 ||
        !isPrepared())
        return;
    // Both channels of a stream must pass the same channelCount: a change clears the input spectra
    // of both, not only of the channel being called.
    if (channelCount != streamChannels)
        channelCountStep(channelCount);
    for (int done = 0; done < count; done += H)
        runSteps(buffer + done, std::min(H, count - done), channel);
}

template <typename T, int Q, int LOG2N, int N>
T kwxcFFTConvolver<T, Q, LOG2N, N>::processWet(T sample, int channel, int channelCount)
{
    if (!this->enabled || !isPrepared() || channel < 0 || channel > 1 || channelCount < 1 || channelCount > 2)
        return T(0);
    T g = fadeGain[channel];
    if (g < T(1))
        g = static_cast<T>(static_cast<double>(g) + 0.001);
    else
        g = T(1);
    fadeGain[channel] = g;
    int pos = samplePos[channel];
    sampleIn[channel].data[pos] = g * sample;
    // Read before the refill below overwrites the buffer. Playing out the previous half block adds
    // H samples to the block path's delay.
    const T r = sampleOut[channel].data[pos] * static_cast<T>(wetGain);
    if (++pos == H) {
        processWet(sampleIn[channel].data, H, channel, channelCount);
        std::memcpy(sampleOut[channel].data, sampleIn[channel].data, sizeof(T) * H);
        pos = 0;
    }
    samplePos[channel] = pos;
    return r;
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::process(T** channels, int count, int channelCount)
{
    if (channels == nullptr || count < 1 || channelCount < 1 || channelCount > 2 || !isPrepared())
        return;
    const T wet = static_cast<T>(wetGain);
    const T dry = static_cast<T>(dryGain);
    for (int c = 0; c < channelCount; ++c) {
        T* x = channels[c];
        if (x == nullptr)
            continue;
        T* copy = dryCopy[c].data;
        // Steps of H samples: the dry copy was sized for one step in setup.
        for (int done = 0; done < count; done += H) {
            const int n = std::min(H, count - done);
            T* part = x + done;
            // processWet overwrites part in place, so the dry signal is saved first; it is mixed
            // undelayed with a wet signal that arrives late.
            std::memcpy(copy, part, sizeof(T) * static_cast<std::size_t>(n));
            processWet(part, n, c, channelCount);
            for (int i = 0; i < n; ++i)
                part[i] = part[i] * wet + copy[i] * dry;
        }
    }
}

KWX_FFTCONV_INSTANTIATE_ALL
