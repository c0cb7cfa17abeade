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
    std::memset(static_cast<void*>(work + H), 0, sizeof(T) * H);
    // The oldest slot of the ring becomes the newest.
    int head = inputHead[channel] - 1;
    if (head < 0)
        head = partitionCount - 1;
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
    fft->do_ifft(acc, output);
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::channelCountStep(int channelCount)
{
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
    T* block = blockOut[channel].data;
    in.put(buffer, e);
    while (in.filled >= H) {
        addStreamChunk(in.storage.data, channel, H);
        in.take(nullptr, H);
        compose(block, channel);
        out.put(nullptr, H);
        T* tail = out.storage.data + (out.filled - N);
        for (int k = 0; k < N; ++k)
            tail[k] += block[k];
    }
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
            std::memcpy(copy, part, sizeof(T) * static_cast<std::size_t>(n));
            processWet(part, n, c, channelCount);
            for (int i = 0; i < n; ++i)
                part[i] = part[i] * wet + copy[i] * dry;
        }
    }
}

KWX_FFTCONV_INSTANTIATE_ALL
