// The block path: copy-in, fourfold resampling (quality engine), start fade,
// whole-block fades, anti-denormal noise, the chain pass under the engine
// lock, output ramp and copy-out. Nothing here allocates, blocks on anything
// but the engine lock, or logs while logging is off.
#include "kwxcGenericNative.h"

#include "kwxEngineDb.h"
#include "kwxEngineLockHold.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <cxxabi.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// A stable small id per thread; never the "unknown" marker.
int currentThreadTag()
{
    static std::atomic<int> next{1};
    thread_local const int tag = next.fetch_add(1);
    return tag;
}

// Largest magnitude of a block and whether every sample is finite, found on
// the sign-less bit patterns: for non-negative IEEE values the integer order is
// the numeric order, and every infinity or NaN lies at or above the infinity
// pattern. An integer maximum needs no strict-order float reduction.
template <typename T>
struct BlockPeak
{
    using Bits = std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>;
    static constexpr Bits kMagnitude = std::numeric_limits<Bits>::max();
    static constexpr Bits kInfinity = sizeof(T) == 4 ? Bits(0x7F800000) : Bits(0x7FF0000000000000LL);

    Bits bits = 0;

    bool finite() const { return bits < kInfinity; }
    T peak() const { return std::bit_cast<T>(bits); }
};

template <typename T>
inline void scanPeak(const T* x, int n, BlockPeak<T>& p)
{
    using Bits = typename BlockPeak<T>::Bits;
    Bits m = p.bits;
    for (int i = 0; i < n; ++i) {
        Bits b;
        std::memcpy(&b, x + i, sizeof b);
        b &= BlockPeak<T>::kMagnitude;
        m = b > m ? b : m;
    }
    p.bits = m;
}

// Zero and subnormal floats (exponent field 0) leave as +0, by their bits:
// the processor's floating-point modes are the host's.
inline float flushSubnormal(float x)
{
    return (std::bit_cast<std::uint32_t>(x) & 0x7F800000u) != 0 ? x : 0.0f;
}

template <typename T>
inline void scale(T* x, int n, T g)
{
    if (g == T(1))
        return; // bit for bit the same as multiplying
    for (int i = 0; i < n; ++i)
        x[i] *= g;
}

} // namespace

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::callerIsAudioThread() const
{
    return audioThreadId.load(std::memory_order_relaxed) == currentThreadTag();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::processReplacing32bit(float** inputs, float** outputs, int frames)
{
    if (inputs == nullptr || outputs == nullptr || frames <= 0)
        return;
    const int piece = pieceLength();
    for (int done = 0; done < frames; done += piece) {
        const int n = frames - done < piece ? frames - done : piece;
        float* in[2] = {inputs[0] != nullptr ? inputs[0] + done : nullptr,
                        inputs[1] != nullptr ? inputs[1] + done : nullptr};
        float* out[2] = {outputs[0] != nullptr ? outputs[0] + done : nullptr,
                         outputs[1] != nullptr ? outputs[1] + done : nullptr};
        processBlock(in, out, nullptr, nullptr, 0, n, 0);
    }
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::processReplacing32bit(float* interleaved, int frames, int channels)
{
    if (interleaved == nullptr || frames <= 0 || channels <= 0)
        return;
    const int piece = pieceLength();
    for (int done = 0; done < frames; done += piece) {
        const int n = frames - done < piece ? frames - done : piece;
        float* at = interleaved + static_cast<long>(done) * channels;
        processBlock(nullptr, nullptr, at, at, channels, n, channels);
    }
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::processBlock(float* const* inputs, float* const* outputs, const float* interleavedIn,
                                           float* interleavedOut, int stride, int frames, int channels)
{
    // Lines logged here wait in the log's queue; the GUI thread writes them.
    ulxLogRealtimeScope realtimeLog;
    if (ulxLogDeferredPending())
        logFlushRequest.raise();
    // Held for the whole block: preparation may resize the buffers the block
    // works in, and it does so under this lock. One attempt only: a program
    // load, a preparation or a chain edit holds the lock while the chain is
    // half built, and the host's callback must never wait for that.
    kwxEngineLockTry hold(engineLock);
    // Outside a rebuild (no skip raised) the holder is a short one: it gets a
    // few microseconds before the block is given up.
    if (!hold.owned() && skipCounter.load(std::memory_order_acquire) == 0)
        hold.retryFor(kShortHoldGrace);
    if (!hold.owned()) {
        silenceMissedBlock(inputs, outputs, interleavedOut, stride, frames, channels);
        return;
    }
    T* ch[2] = {channelBuffers[0].data, channelBuffers[1].data};

    // Copy in. A null input channel below a present one is silence.
    int count = 0;
    if (interleavedIn != nullptr) {
        count = channels > 2 ? 2 : channels;
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < frames; ++i)
                ch[c][i] = static_cast<T>(interleavedIn[static_cast<long>(i) * stride + c]);
    } else {
        for (int c = 0; c < 2; ++c)
            if (inputs[c] != nullptr)
                count = c + 1;
        for (int c = 0; c < count; ++c) {
            if (inputs[c] != nullptr) {
                for (int i = 0; i < frames; ++i)
                    ch[c][i] = static_cast<T>(inputs[c][i]);
            } else {
                std::memset(ch[c], 0, sizeof(T) * static_cast<std::size_t>(frames));
            }
        }
    }
    if (count == 0) {
        // No input at all: whatever output channels exist carry silence.
        if (outputs != nullptr)
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr)
                    std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
        return;
    }
    channelCount.store(count, std::memory_order_relaxed);

    // A block that missed the lock left the resampler's history behind: the
    // output starts from rest, as after the skip's silent blocks.
    if (missedSinceLastBlock.exchange(false, std::memory_order_acquire))
        resampler = kwxcQualityResampler<T, Q>();
    const int n = resampler.upsample(channelBuffers, count, frames);

    if (audioThreadId.load(std::memory_order_relaxed) == kNoThread) {
        audioThreadId.store(currentThreadTag(), std::memory_order_relaxed);
        KWX_LOG(ULX_LOG_STATUS, "Our critical thread id is %d", audioThreadId.load());
    }
    if (n != lastBlockLength) {
        lastBlockLength = n;
        KWX_LOG(ULX_LOG_TEXTDUMP, "Chunk size is now %d samples", n);
    }

    // MIDI and host values that arrived while the lock was taken elsewhere.
    replayDeferredControl();

    // A skip raised since the last block restarts both ramps, even when it
    // was lowered again before this block.
    if (restartRamps.exchange(false, std::memory_order_acquire)) {
        startFadeGain = 0;
        outputRampGain = rampFromZero.load(std::memory_order_relaxed) ? T(0) : T(-1);
    }
    if (skipCounter.load(std::memory_order_acquire) > 0) {
        for (int c = 0; c < count; ++c)
            std::memset(ch[c], 0, sizeof(T) * static_cast<std::size_t>(n));
        startFadeGain = 0;
        outputRampGain = rampFromZero.load(std::memory_order_relaxed) ? T(0) : T(-1);
    } else {
        // Start fade-in over 1000 samples, possibly across blocks.
        if (startFadeGain < 1) {
            for (int i = 0; i < n && startFadeGain < 1; ++i) {
                for (int c = 0; c < count; ++c)
                    ch[c][i] *= startFadeGain;
                startFadeGain += static_cast<T>(0.001);
                if (startFadeGain >= 1)
                    startFadeGain = 1;
            }
        }
        const bool fadeOut = fadeOutChunkPending.load(std::memory_order_relaxed);
        const bool fadeIn = fadeInChunkPending.load(std::memory_order_relaxed);
        const T step = static_cast<T>(1) / static_cast<T>(n);
        auto wholeBlockFades = [&]() {
            if (fadeOut)
                for (int c = 0; c < count; ++c)
                    for (int i = 0; i < n; ++i)
                        ch[c][i] *= 1 - static_cast<T>(i) * step;
            if (fadeIn)
                for (int c = 0; c < count; ++c)
                    for (int i = 0; i < n; ++i)
                        ch[c][i] *= static_cast<T>(i) * step;
        };
        wholeBlockFades();
        denormalNoise.add(ch, count, n);
        try {
            OnProcessInPlace(n);
        } catch (abi::__forced_unwind&) {
            // The host cancelled its audio thread (JACK does, closing a late
            // client): the thread must unwind on, or the process ends.
            throw;
        } catch (...) {
            // A module that throws must not take the stream down with it.
            for (int c = 0; c < count; ++c)
                std::memset(ch[c], 0, sizeof(T) * static_cast<std::size_t>(n));
        }
        wholeBlockFades();
        if (fadeOut)
            fadeOutChunkPending.store(false, std::memory_order_relaxed);
        if (fadeIn)
            fadeInChunkPending.store(false, std::memory_order_relaxed);

        // Output ramp after construction or a skip.
        if (outputRampGain < 1) {
            const T rampStep = fastOutputRamp.load(std::memory_order_relaxed) ? static_cast<T>(0.05)
                                                                                : static_cast<T>(0.0001);
            for (int i = 0; i < n && outputRampGain < 1; ++i) {
                const T g = outputRampGain > 0 ? outputRampGain : T(0);
                for (int c = 0; c < count; ++c)
                    ch[c][i] *= g;
                outputRampGain += rampStep;
                if (outputRampGain >= 1) {
                    outputRampGain = 1;
                    fastOutputRamp.store(false, std::memory_order_relaxed);
                    rampFromZero.store(false, std::memory_order_relaxed);
                }
            }
        }
    }

    resampler.downsample(channelBuffers, count, frames);

    // The last guard before the host: whatever went wrong on the way (a
    // module, the resampler's filters, a ramp), no sample that is not finite
    // leaves, and the filters that held one start afresh: an 8-pole history
    // with a NaN in it would silence every block after.
    BlockPeak<T> last;
    for (int c = 0; c < count; ++c)
        scanPeak(ch[c], frames, last);
    if (!last.finite() || garbageInBlock) {
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(ch[c][i]))
                    ch[c][i] = 0;
        resampler = kwxcQualityResampler<T, Q>();
        limiter.gain = 1;
        garbageInBlock = false;
    }

    // Copy out; a null output channel is skipped. A module waking from rest
    // may still hold a decayed state: no subnormal float reaches the host.
    if (interleavedOut != nullptr) {
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < frames; ++i)
                interleavedOut[static_cast<long>(i) * stride + c] = flushSubnormal(static_cast<float>(ch[c][i]));
    } else {
        for (int c = 0; c < count; ++c)
            if (outputs[c] != nullptr)
                for (int i = 0; i < frames; ++i)
                    outputs[c][i] = flushSubnormal(static_cast<float>(ch[c][i]));
    }
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::silenceMissedBlock(float* const* inputs, float* const* outputs, float* interleavedOut,
                                                 int stride, int frames, int channels)
{
    // The silence a skip gives, on the channels a processed block would have
    // written; the engine's own buffers belong to the lock's holder. No
    // allocation, no log line.
    if (interleavedOut != nullptr) {
        const int count = channels > 2 ? 2 : channels;
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < frames; ++i)
                interleavedOut[static_cast<long>(i) * stride + c] = 0.0f;
    } else if (outputs != nullptr) {
        int count = 0;
        for (int c = 0; c < 2; ++c)
            if (inputs[c] != nullptr)
                count = c + 1;
        if (count == 0)
            count = 2;
        for (int c = 0; c < count; ++c)
            if (outputs[c] != nullptr)
                std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
    }
    // The next block that runs restarts both ramps as after a skip. Outside a
    // skip (a short hold by an edit or the GUI) the quick ramp is enough.
    if (skipCounter.load(std::memory_order_acquire) == 0)
        fastOutputRamp.store(true, std::memory_order_relaxed);
    restartRamps.store(true, std::memory_order_release);
    missedBlocks.fetch_add(1, std::memory_order_relaxed);
    missedSinceLastBlock.store(true, std::memory_order_release);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::matchChannels(INTERNAL_STREAM_INFO<T, Q>& stream, int wanted, int frames)
{
    T* x0 = stream.buffers[0].data;
    T* x1 = stream.buffers[1].data;
    if (wanted == 1 && stream.channels == 2) {
        for (int i = 0; i < frames; ++i)
            x0[i] = (x0[i] + x1[i]) * static_cast<T>(0.5);
    } else if (wanted == 2 && stream.channels == 1) {
        std::memcpy(x1, x0, sizeof(T) * static_cast<std::size_t>(frames));
    }
    stream.channels = wanted;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::normalizeStep(T peak, bool input)
{
    // A stored level that is not finite (a hostile program) starts from 0.5 dB.
    const T stored = input ? inputLevelDb : outputLevelDb;
    const T current = std::isfinite(stored) ? stored : static_cast<T>(0.5);
    T newDb = static_cast<T>(0.1) * (static_cast<T>(-3) - static_cast<T>(kwxEngineLinearToDb(peak))) +
              static_cast<T>(0.9) * current;
    // Never more than +16 dB of make-up gain.
    if (newDb > 16)
        newDb = 16;
    kwxEngineLockHold hold(engineLock);
    const T gain = static_cast<T>(levelGain(input, static_cast<double>(newDb)));
    if (input) {
        inputLevelDb = newDb;
        inputGain = gain;
    } else {
        outputLevelDb = newDb;
        outputGain = gain;
    }
    refreshChainHeader();
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnProcessInPlace(int frames)
{
    kwxEngineLockHold hold(engineLock);
    const int count = channelCount.load(std::memory_order_relaxed);
    T* ch0 = channelBuffers[0].data;
    T* ch1 = count >= 2 ? channelBuffers[1].data : nullptr;
    auto bothChannels = [&](auto&& f) {
        f(ch0);
        if (ch1 != nullptr)
            f(ch1);
    };

    limiter.updateDecay(frames);
    limiter.enabled = limiterEnabled.load(std::memory_order_relaxed);
    if (normalizeInputReset.exchange(false, std::memory_order_relaxed))
        normalizeInputPeak = 0;
    if (normalizeOutputReset.exchange(false, std::memory_order_relaxed))
        normalizeOutputPeak = 0;

    // Input level, with the peak taken before it.
    BlockPeak<T> in;
    bothChannels([&](T* x) { scanPeak(x, frames, in); });
    const T m = in.finite() ? in.peak() : T(0);
    if (normalizeInput.load(std::memory_order_relaxed) && in.finite()) {
        if (m > normalizeInputPeak)
            normalizeInputPeak = m;
        if (normalizeInputPeak > static_cast<T>(1e-5))
            normalizeStep(normalizeInputPeak, true);
    }
    bothChannels([&](T* x) { scale(x, frames, inputGain); });

    // Overload guard: a runaway (or non-finite) input never reaches the
    // modules and leaves as silence.
    if (!in.finite() || m > static_cast<T>(kOverloadPeak)) {
        if (!in.finite())
            garbageInBlock = true;
        bothChannels([&](T* x) { std::memset(x, 0, sizeof(T) * static_cast<std::size_t>(frames)); });
        return true;
    }

    converterLevel = static_cast<T>(0.1) * m + static_cast<T>(0.9) * converterLevel;
    inputLevel = static_cast<T>(0.1) * m * inputGain + static_cast<T>(0.9) * inputLevel;
    if (!std::isnormal(outputLevel))
        outputLevel = 0;
    shownConverterLevel.store(converterLevel, std::memory_order_relaxed);
    shownInputLevel.store(inputLevel, std::memory_order_relaxed);

    // Input and recent output both below -80 dB: the modules rest.
    if (silenceThreshold > m * inputGain && silenceThreshold > outputLevel)
        return true;

    mainStream.frames = frames;
    mainStream.channels = count;
    for (int c = 0; c < 2; ++c) {
        mainStream.buffers[c].data = channelBuffers[c].data;
        mainStream.buffers[c].rawBlock = nullptr;
        mainStream.buffers[c].size = frames;
        mainStream.buffers[c].ownsBlock = false;
    }
    const bool mono = monoProcessing.load(std::memory_order_relaxed);
    if (mono && mainStream.channels == 2)
        matchChannels(mainStream, 1, frames);

    INTERNAL_STREAM_INFO<T, Q>* current = &mainStream;
    for (Module* module : moduleChain) {
        if (!module->isEnabled())
            continue;
        const int kind = module->isSplitterModule();
        if (kind == 3) {
            const int c = (count == 1 || mono) ? 1 : 2;
            matchChannels(splitStreamA, c, frames);
            matchChannels(splitStreamB, c, frames);
            module->processSamplesFX(splitStreamA.buffers, splitStreamB.buffers, mainStream.buffers, frames, c);
            mainStream.channels = c;
            current = &mainStream;
            continue;
        }
        if (kind == 1 || kind == 2) {
            INTERNAL_STREAM_INFO<T, Q>& path = kind == 1 ? splitStreamA : splitStreamB;
            path.channels = mainStream.channels;
            for (int c = 0; c < mainStream.channels; ++c)
                std::memcpy(path.buffers[c].data, mainStream.buffers[c].data,
                            sizeof(T) * static_cast<std::size_t>(frames));
            current = &path;
        }
        int c = module->getCurrentProcessingChannels();
        if (mono || count == 1)
            c = 1;
        c = c == 1 ? 1 : 2;
        matchChannels(*current, c, frames);
        module->fadeInStreamIfNeeded(current->buffers, frames, c, true);
        module->processSamples(current->buffers, frames, c);
        module->fadeInStreamIfNeeded(current->buffers, frames, c, false);
    }
    // What leaves is the main stream; a mono main stream feeds both outputs.
    if (mainStream.channels == 1 && count == 2)
        std::memcpy(ch1, ch0, sizeof(T) * static_cast<std::size_t>(frames));
    for (int c = 0; c < 2; ++c) {
        mainStream.buffers[c].data = nullptr;
        mainStream.buffers[c].size = 0;
        mainStream.buffers[c].ownsBlock = true;
    }

    if (normalizeOutput.load(std::memory_order_relaxed)) {
        BlockPeak<T> out;
        bothChannels([&](T* x) { scanPeak(x, frames, out); });
        if (out.finite() && out.peak() > normalizeOutputPeak)
            normalizeOutputPeak = out.peak();
        if (normalizeOutputPeak > static_cast<T>(1e-5))
            normalizeStep(normalizeOutputPeak, false);
    }
    bothChannels([&](T* x) { scale(x, frames, outputGain); });

    BlockPeak<T> out;
    bothChannels([&](T* x) { scanPeak(x, frames, out); });
    if (!out.finite()) {
        // A module produced garbage: silence it and start the limiter afresh.
        bothChannels([&](T* x) { std::memset(x, 0, sizeof(T) * static_cast<std::size_t>(frames)); });
        limiter.gain = 1;
        garbageInBlock = true;
        return true;
    }
    const T m2 = out.peak();
    outputLevel = static_cast<T>(0.1) * m2 + static_cast<T>(0.9) * outputLevel;
    shownOutputLevel.store(outputLevel, std::memory_order_relaxed);
    limiter.process(ch0, ch1, frames, m2);
    shownLimiting.store(limiter.indicator, std::memory_order_relaxed);
    return true;
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
