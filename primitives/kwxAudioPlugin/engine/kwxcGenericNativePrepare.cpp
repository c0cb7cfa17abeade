// Preparation, sample rate and channels. Preparing sizes every buffer the
// block path uses for the largest block, so that processing never allocates,
// then prepares each module at the engine's internal rate.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

template <typename T, int Q>
void kwxcGenericNative<T, Q>::sizeBlockBuffers()
{
    const int host = maximumHostBlock.load();
    const int n = host * kwxcQualityResampler<T, Q>::kFactor;
    for (kwxSafeStorage<T>& buffer : channelBuffers)
        buffer.enlarge(n);
    denormalNoise.reserve(n);
    for (INTERNAL_STREAM_INFO<T, Q>* path : {&splitStreamA, &splitStreamB}) {
        if (path->frames < n) {
            path->frames = n;
            path->buffers[0].reset(n);
            path->buffers[1].reset(n);
        }
    }
    preparedHostBlock.store(host, std::memory_order_release);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setMaximumBlockSize(int hostFrames)
{
    // At least one frame; the upper bound keeps the quality engine's buffers sane.
    constexpr int kLargest = 1 << 16;
    if (hostFrames < 1)
        hostFrames = 1;
    if (hostFrames > kLargest)
        hostFrames = kLargest;
    kwxEngineLockHold hold(engineLock);
    maximumHostBlock.store(hostFrames);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::prepareProcessing()
{
    KWX_SCOPE("prepareProcessing");
    // A rate no audio runs at (none, NaN, infinite or absurdly high, from any
    // host or file) would size every module's buffers by nonsense.
    constexpr float kHighestRate = 1536000.0f;
    const float rate = getExternalSampleRate();
    if (channelCount.load() < 1 || !(rate > 0.0f && rate <= kHighestRate)) {
        channelCount.store(2);
        setExternalSampleRate(44100.0f);
    }
    return OnPrepareProcessing();
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::unprepareProcessing()
{
    KWX_SCOPE("unprepareProcessing");
    return OnUnprepareProcessing();
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnPrepareProcessing()
{
    KWX_SCOPE("OnPrepareProcessing");
    kwxEngineLockHold hold(engineLock);
    sizeBlockBuffers();
    for (Module* module : moduleChain)
        module->prepare();
    return true;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnUnprepareProcessing()
{
    KWX_SCOPE("OnUnprepareProcessing");
    kwxEngineLockHold hold(engineLock);
    for (Module* module : moduleChain)
        module->unprepare();
    return true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setExternalSampleRate(float rate)
{
    KWX_SCOPE("setExternalSampleRate");
    if (rate == externalSampleRate.load())
        return;
    KWX_LOG(ULX_LOG_INFO, "Switching samplerate from %f Hz to %f Hz", static_cast<double>(externalSampleRate.load()),
            static_cast<double>(rate));
    externalSampleRate.store(rate);
    // The modules' own skips would restart the slow output ramp, a second or
    // more of silence at a low rate; the chain starts afresh, so it ramps in
    // quickly, as a new engine does.
    doSkipProcessing(true, false);
    unprepareProcessing();
    {
        // What the modules, the resampler, the limiter and the level
        // followers remember came from the old rate's signal: the chain goes
        // on as a new one at the new rate would.
        kwxEngineLockHold hold(engineLock);
        for (Module* module : moduleChain)
            module->clearProcessingState();
        missedSinceLastBlock.store(true, std::memory_order_release);
        limiter.gain = 1;
        limiter.indicator = 0;
        converterLevel = inputLevel = outputLevel = 0;
    }
    prepareProcessing();
    dontSkipProcessing();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setChannels(int channels)
{
    KWX_SCOPE("setChannels");
    channelCount.store(channels);
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
