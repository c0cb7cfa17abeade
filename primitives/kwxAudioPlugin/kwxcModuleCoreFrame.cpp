// The processing frame of the module base: prepare and unprepare, blocks from
// outside the engine, the fade-in after prepare, the 2:1 decimator and the
// benchmark of the performance file.
#include "kwxcModuleCore.h"

#include "kwxModuleEngineLock.h"
#include "kwxModulePanelBridge.h"
#include "kwxTextFile.h"
#include "kwxcHalfBandFilter.h"
#include "ulxLog.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// A block longer than this cannot come from any engine; it only guards the
// buffer sizing against a broken figure.
constexpr int kMaxBlockFrames = 1 << 20;

} // namespace

// ---- prepare / unprepare ------------------------------------------------------------

template <typename T, int Q>
void kwxcModuleCore<T, Q>::prepare()
{
    // A second call while prepared returns before anything is touched, so running state and a fade
    // in progress survive it. Otherwise the new state is written first and prepared is stored last
    // with release order, so a thread that reads it as true with acquire order also sees the reset
    // decimator and the fades at zero.
    KWX_SCOPE("prepare");
    if (prepared.load(std::memory_order_acquire)) {
        KWX_LOG(ULX_LOG_STATUS, "Already prepared... Returning...");
        return;
    }
    // downPending starts true with a zero carry, so sampleDown2 pairs the first real sample with
    // silence and gives an output even for a block of one sample.
    for (int c = 0; c < 2; ++c) {
        downPending[c] = true;
        upPending[c] = false;
        downCarry[c] = T(0);
        upHeld[c] = T(0);
    }
    // Outside blocks up to the engine's largest need no allocation later.
    int frames = getMaximumBlockFrames();
    if (frames > kMaxBlockFrames)
        frames = kMaxBlockFrames;
    // Without a usable figure from the engine nothing is sized here; processOutside then enlarges
    // the buffers when it is called.
    if (frames > 0) {
        channelStorage[0].enlarge(frames);
        channelStorage[1].enlarge(frames);
    }
    int corrupt = 0;
    doSkipProcessing();
    {
        kwxModuleEngineLock lock(engine);
        OnPrepare();
        corrupt = corruptGuardWords();
        dontSkipProcessing();
        // Both fades restart from silence at each real prepare. fadeInStreamIfNeeded then raises
        // each gain on its own and clears the matching flag.
        inputFadeActive = true;
        outputFadeActive = true;
        inputFadeGain = T(0);
        outputFadeGain = T(0);
        prepared.store(true, std::memory_order_release);
        if (panel != nullptr && kwxGetModulePanelHooks().reflectPreset != nullptr)
            kwxGetModulePanelHooks().reflectPreset(panel, false);
    }
    // Told once the lock is released: a message never waits under it.
    if (corrupt > 0)
        reportCorruptGuardBytes("preparing stream");
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::unprepare()
{
    // The counterpart of prepare: prepared stays true while OnUnprepare runs and drops only
    // afterwards, so the hook still sees a prepared module. A call on an unprepared module returns
    // without running the hook.
    KWX_SCOPE("unprepare");
    if (!prepared.load(std::memory_order_acquire)) {
        KWX_LOG(ULX_LOG_STATUS, "Already unprepared... Returning...");
        return;
    }
    int corrupt = 0;
    doSkipProcessing();
    {
        kwxModuleEngineLock lock(engine);
        OnUnprepare();
        corrupt = corruptGuardWords();
        dontSkipProcessing();
        prepared.store(false, std::memory_order_release);
    }
    if (corrupt > 0)
        reportCorruptGuardBytes("unpreparing stream");
}

// An override runs under the engine lock, after the outside buffers are sized and while prepared
// is still false.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::OnPrepare()
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::OnClearState()
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::clearProcessingState()
{
    // Filter memory and the module's own state are cleared within one hold of the engine lock.
    // Either filter may be null; OnClearState runs regardless.
    kwxModuleEngineLock lock(engine);
    if (upFilter != nullptr)
        upFilter->clearState();
    if (downFilter != nullptr)
        downFilter->clearState();
    OnClearState();
}

// ---- processing frame ----------------------------------------------------------------------------

template <typename T, int Q>
template <typename S>
void kwxcModuleCore<T, Q>::processOutside(S** channels, int frames, int channelCount)
{
    // Each piece is copied into channelStorage as T, processed there in place, and copied back
    // over the caller's buffers. With a largest block of 256, a call of 1000 frames runs as 256,
    // 256, 256 and 232.
    if (channels == nullptr || frames <= 0)
        return;
    // The module's buffers hold two channels.
    if (channelCount > 2)
        channelCount = 2;
    if (channelCount < 0)
        channelCount = 0;
    // Any length is taken in pieces no longer than the engine's largest block:
    // the module's own state (oversampling, look-ahead) was sized for that.
    // Without a figure from the engine the whole call is one piece.
    int piece = getMaximumBlockFrames();
    if (piece > kMaxBlockFrames)
        piece = kMaxBlockFrames;
    if (piece <= 0 || piece > frames)
        piece = frames;
    // Needed for a call before prepare, or when the engine's largest block has grown since.
    channelStorage[0].enlarge(piece);
    channelStorage[1].enlarge(piece);
    for (int start = 0; start < frames; start += piece) {
        const int n = frames - start < piece ? frames - start : piece;
        for (int c = 0; c < channelCount; ++c) {
            T* dst = channelStorage[c].data;
            const S* src = channels[c];
            // A missing channel is fed as silence, because the buffer may still hold the output of
            // the previous piece. Its result is dropped in the loop after processSamples.
            if (src == nullptr) {
                std::memset(static_cast<void*>(dst), 0, sizeof(T) * static_cast<std::size_t>(n));
                continue;
            }
            src += start;
            // With equal precision the bytes can be copied as they are; otherwise each sample is
            // cast, here and again on the way back.
            if constexpr (std::is_same_v<S, T>) {
                std::memcpy(dst, src, sizeof(T) * static_cast<std::size_t>(n));
            } else {
                for (int i = 0; i < n; ++i)
                    dst[i] = static_cast<T>(src[i]);
            }
        }
        processSamples(channelStorage, n, channelCount);
        for (int c = 0; c < channelCount; ++c) {
            S* dst = channels[c];
            if (dst == nullptr)
                continue;
            dst += start;
            const T* src = channelStorage[c].data;
            if constexpr (std::is_same_v<S, T>) {
                std::memcpy(dst, src, sizeof(T) * static_cast<std::size_t>(n));
            } else {
                for (int i = 0; i < n; ++i)
                    dst[i] = static_cast<S>(src[i]);
            }
        }
    }
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::processSamples32bit(float** channels, int frames, int channelCount)
{
    processOutside(channels, frames, channelCount);
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::processSamples64bit(double** channels, int frames, int channelCount)
{
    processOutside(channels, frames, channelCount);
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::fadeInStreamIfNeeded(kwxSafeStorage<T>* channels, int frames, int channelCount,
                                                bool input)
{
    // Input and output keep separate flags and gains in members, so a fade continues across blocks
    // of any length. Both are taken by reference below, so the loop updates the members directly.
    if (!inputFadeActive && !outputFadeActive)
        return;
    bool& active = input ? inputFadeActive : outputFadeActive;
    T& gain = input ? inputFadeGain : outputFadeGain;
    if (!active)
        return;
    // 0 to 1 in rate / 10 frames: 100 ms at any rate and precision.
    const T rate = static_cast<T>(getSampleRate());
    // This equals 10 / rate: at 48000 Hz the step is 1/4800, so the gain reaches one after about
    // 4800 frames.
    const T step = T(1000) / (rate * T(100));
    // The negated comparison also catches NaN. A rate of zero passes it with an infinite step, and
    // the first frame then ends the fade below.
    if (!(step > T(0))) {
        // No usable rate: end the fade rather than scale by nonsense.
        active = false;
        return;
    }
    if (channels == nullptr)
        channelCount = 0; // nothing to scale; the gain still rises
    // Only one or two channels are scaled; with any other count both pointers stay null and just
    // the gain moves.
    T* c0 = channelCount == 1 || channelCount == 2 ? channels[0].data : nullptr;
    T* c1 = channelCount == 2 ? channels[1].data : nullptr;
    for (int i = 0; i < frames; ++i) {
        // Raised before use, so the first frame is scaled by one step and not by zero.
        gain += step;
        // The frame that reaches one and the rest of the block stay unscaled. The gain needs no
        // clamping, since the cleared flag keeps it unused until prepare resets it.
        if (!(gain < T(1))) {
            active = false;
            return;
        }
        if (channelCount == 1) {
            c0[i] *= gain;
        } else if (channelCount == 2) {
            c0[i] *= gain;
            c1[i] *= gain;
        }
    }
}

template <typename T, int Q>
int kwxcModuleCore<T, Q>::sampleDown2(T* samples, int count, int channel)
{
    // Every input sample goes through the filter, and the mean of each filtered pair is written
    // back in place; out never passes in, so no unread sample is overwritten. An odd sample waits
    // for the next call: starting with no carry, two blocks of 3 give 1 and then 2 outputs.
    // downFilter must exist before this is called.
    if (samples == nullptr || count <= 0 || channel < 0 || channel > 1)
        return 0;
    kwxcHalfBandFilter<T, Q>& hb = *downFilter;
    int in = 0;
    int out = 0;
    if (downPending[channel]) {
        const T p = hb.process(downCarry[channel], channel);
        const T q = hb.process(samples[0], channel);
        samples[out++] = T(0.5) * (p + q);
        in = 1;
        downPending[channel] = false;
    }
    while (in + 1 < count) {
        const T p = hb.process(samples[in], channel);
        const T q = hb.process(samples[in + 1], channel);
        samples[out++] = T(0.5) * (p + q);
        in += 2;
    }
    // The carry is stored unfiltered and filtered at the next call, so the filter sees the
    // channel's samples once each and in order.
    if (in < count) {
        downCarry[channel] = samples[in];
        downPending[channel] = true;
    }
    return out;
}

// ---- benchmark --------------------------------------------------------------------------------------

template <typename T, int Q>
double kwxcModuleCore<T, Q>::benchmark(kwxTextFile* file)
{
    // Times processSamples on a fixed sine, first in mono and then in stereo, and returns the
    // stereo figure. Results are indexed by channel count, so result[0] is not used.
    constexpr int kFrames = 1024;
    constexpr int kRounds = 100;
    kwxSafeStorage<T> source(kFrames);
    kwxSafeStorage<T> work[2];
    work[0].reset(kFrames);
    work[1].reset(kFrames);
    for (int i = 0; i < kFrames; ++i)
        source.data[i] = static_cast<T>(std::sin(10.0 * i / 1024.0));
    double result[3] = {0.0, 0.0, 0.0};
    for (int channels = 1; channels <= 2; ++channels) {
        setCurrentProcessingChannels(channels);
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < kRounds; ++round) {
            // Processing overwrites the work buffers, so each round starts from a fresh copy of
            // the sine. The copying falls inside the timed span.
            for (int c = 0; c < channels; ++c)
                work[c].copy(source.data, kFrames, 0, 0);
            processSamples(work, kFrames, channels);
        }
        const auto stop = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
        // Milliseconds become microseconds over 102400 frames: a run of 204.8 ms gives 2.0. The
        // divisor does not grow with the channel count, so the stereo figure is the cost of one
        // frame of both channels.
        result[channels] = ms * 1000.0 / (kRounds * kFrames);
        KWX_LOG(ULX_LOG_TEXTDUMP, "Module %s consumes %.4f uS per sample (%d channels). Tested on %d samples.", getName(),
                result[channels], channels, kRounds * kFrames);
    }
    if (file != nullptr) {
        const wxString name = wxString::FromUTF8(getName());
        file->writeIniEntry("Processor", name + " mono", wxString::Format("%.04f", result[1]), false);
        file->writeIniEntry("Processor", name + " stereo", wxString::Format("%.04f", result[2]), false);
    } else {
        KWX_LOG(ULX_LOG_ERROR, "Could not open or create performance file");
    }
    return result[2];
}

// The template bodies live in this source file, so other code can link only against these two
// pairs. processOutside is a member template, which these lines do not instantiate by themselves;
// its use in the 32-bit and 64-bit wrappers does.
template class kwxcModuleCore<float, 0>;
template class kwxcModuleCore<double, 1>;
