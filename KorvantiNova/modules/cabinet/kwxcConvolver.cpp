#include "kwxcConvolver.h"

#include "kwxImpulseFile.h"
#include "kwxResample.h"
#include "ulxLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>
#include <wx/filefn.h>

namespace {

// dB to gain with the system's constant (not 20 / ln 10); the lowest float
// stands for minus infinity.
double thresholdGain(float db)
{
    if (db <= -FLT_MAX)
        return 0.0;
    return std::exp(static_cast<double>(db) / 8.656);
}

bool usableRate(float rate, float lowest)
{
    return std::isfinite(rate) && rate >= lowest && rate <= 1000000.0f;
}

template <typename T>
bool allFinite(const T* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

} // namespace

template <typename T, int Q>
kwxcConvolver<T, Q>::kwxcConvolver() : dot(kwxFirBestDot<T>()), dot8(kwxFirBestDot8<T>())
{
}

template <typename T, int Q>
kwxcConvolver<T, Q>::kwxcConvolver(const wxString& path, float processingRate, float thresholdDb, bool quiet)
    : dot(kwxFirBestDot<T>()), dot8(kwxFirBestDot8<T>())
{
    load(path, processingRate, thresholdDb, quiet);
}

template <typename T, int Q>
kwxcConvolver<T, Q>::~kwxcConvolver() = default;

template <typename T, int Q>
void kwxcConvolver<T, Q>::release()
{
    for (int c = 0; c < 2; ++c) {
        impulse[c].reset(0);
        history[c].reset(0);
        natural[c].reset(0);
        position[c] = 0;
    }
    tail.reset();
    length = 0;
    direct = 0;
    ring = 0;
}

template <typename T, int Q>
void kwxcConvolver<T, Q>::load(const wxString& path, float processingRate, float thresholdDb, bool quiet)
{
    const char* const couldNotOpen = "Could not open file";
    kwxImpulseFileData file;
    const kwxImpulseFileResult result = kwxReadImpulseFile(path, kMaxFileFrames, file, quiet);
    if (result == kwxImpulseFileResult::notOpened) {
        KWX_LOG(ULX_LOG_ERROR, "%s", couldNotOpen);
        failed = true;
        // The reader has told the user about a file it could not open at all,
        // but only logged one that is not a RIFF file. Such a file is refused
        // like any other the cabinet cannot use, so the playing one stays.
        if (wxFileExists(path)) {
            unusable = true;
            if (!quiet)
                kwxReportImpulseLoadFailure(path);
        }
        return;
    }
    bool usable = result == kwxImpulseFileResult::loaded;
    if (result == kwxImpulseFileResult::noSamples)
        KWX_LOG(ULX_LOG_VERBOSE, "No impulse file loaded.");
    if (usable) {
        KWX_LOG(ULX_LOG_VERBOSE, "Loading impulse file with %d impulses.", file.frames);
        const float fileRate = static_cast<float>(file.sampleRate);
        if constexpr (sizeof(T) == sizeof(float)) {
            usable = set(file.samples.get(), file.frames, file.channels, fileRate, processingRate, thresholdDb);
        } else {
            const std::size_t n = static_cast<std::size_t>(file.frames) * static_cast<std::size_t>(file.channels);
            std::unique_ptr<T[]> wide(new T[n]);
            for (std::size_t i = 0; i < n; ++i)
                wide[i] = static_cast<T>(file.samples[i]);
            file.samples.reset();
            usable = set(wide.get(), file.frames, file.channels, fileRate, processingRate, thresholdDb);
        }
    }
    if (!usable) {
        unusable = true;
        failed = true;
        KWX_LOG(ULX_LOG_ERROR, "%s", couldNotOpen);
        KWX_LOG(ULX_LOG_ERROR, "Impulse file %s cannot be used (%d)", static_cast<const char*>(path.utf8_str()),
                static_cast<int>(result));
        if (!quiet)
            kwxReportImpulseLoadFailure(path);
    }
}

template <typename T, int Q>
bool kwxcConvolver<T, Q>::set(const T* samples, int frames, int channels, float fileRate, float processingRate,
                              float thresholdDb)
{
    release();
    if (samples == nullptr || frames < 1 || frames > kMaxPreparedFrames || channels < 1 || channels > 2)
        return false;
    if (!usableRate(fileRate, kMinFileRate) || !usableRate(processingRate, 1.0f)) {
        KWX_LOG(ULX_LOG_ERROR, "Impulse at %.0f Hz for %.0f Hz refused: files below %.0f Hz are not used",
                double(fileRate), double(processingRate), double(kMinFileRate));
        return false;
    }

    // De-interleave; a sample that is not finite (a damaged file) counts as silence.
    std::vector<T> work[2];
    for (int c = 0; c < 2; ++c)
        work[c].resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const T v = samples[static_cast<long>(i) * channels + (channels == 2 ? c : 0)];
            work[c][static_cast<std::size_t>(i)] = std::isfinite(v) ? v : T(0);
        }
    }

    // One span for both channels, so they stay aligned in time.
    const T t = static_cast<T>(thresholdGain(thresholdDb));
    auto loud = [&](int i) {
        return std::fabs(work[0][static_cast<std::size_t>(i)]) > t || std::fabs(work[1][static_cast<std::size_t>(i)]) > t;
    };
    int first = 0;
    while (first < frames && !loud(first))
        ++first;
    int last = frames - 1;
    while (last >= first && !loud(last))
        --last;
    if (first >= last)
        return true;
    int n = last - first + 1;
    KWX_LOG(ULX_LOG_VERBOSE, "Triming impulse file to %d samples", n);

    kwxResample<T, Q> resampler(fileRate, processingRate);
    int converted = 0;
    try {
        converted = resampler.outputFrames(n);
    } catch (const std::length_error&) {
        converted = -1;
    }
    if (converted < 0 || converted > kMaxPreparedFrames) {
        KWX_LOG(ULX_LOG_ERROR, "Impulse of %d frames at %.0f Hz is too long at %.0f Hz", n, double(fileRate),
                double(processingRate));
        return false;
    }
    std::unique_ptr<T[]> prepared[2];
    for (int c = 0; c < 2; ++c) {
        T* span = new T[static_cast<std::size_t>(n)];
        for (int i = 0; i < n; ++i)
            span[i] = work[c][static_cast<std::size_t>(first + i)];
        // The resampler releases span.
        prepared[c].reset(resampler.resampleBlock(span, n, 1, converted, true));
    }
    if (converted < 1)
        return true;
    // Samples near the limit of T can overflow in the conversion; such taps
    // would turn every output into NaN.
    for (int c = 0; c < 2; ++c) {
        if (!allFinite(prepared[c].get(), converted)) {
            KWX_LOG(ULX_LOG_ERROR, "Impulse refused: its converted taps are not finite");
            return false;
        }
    }

    const bool partitioned = converted > partitionFrom && converted > kFftHead;
    const int summed = partitioned ? kFftHead : converted;
    const int slots = (summed + kGroup - 1) / kGroup * kGroup;
    for (int c = 0; c < 2; ++c) {
        // The grouped sum runs over slots + kGroup taps and reads the history
        // up to a few samples past the second copy of the ring.
        impulse[c].reset(kTapLead + slots + kGroup);
        history[c].reset(kHistoryOffset + 2 * slots + 2 * kGroup);
        natural[c].reset(converted);
    }
    for (int c = 0; c < 2; ++c) {
        T* h = prepared[c].get();
        double absSum = 0.0;
        double sum = 0.0;
        for (int k = 0; k < converted; ++k) {
            absSum += std::fabs(static_cast<double>(h[k]));
            sum += static_cast<double>(h[k]);
        }
        const double g = (absSum + std::fabs(sum)) * 0.5;
        const T scale = g != 0.0 ? static_cast<T>(1.0 / g) : T(1);
        T* taps = natural[c].data;
        for (int k = 0; k < converted; ++k)
            taps[k] = kwxFlushDenormal(h[k] * scale);
        if (!allFinite(taps, converted)) {
            KWX_LOG(ULX_LOG_ERROR, "Impulse refused: its normalised taps are not finite");
            release();
            return false;
        }
        T* r = impulse[c].data + kTapLead;
        for (int k = 0; k < summed; ++k)
            r[slots - 1 - k] = taps[k];
    }
    if (partitioned) {
        const T* taps[2] = {natural[0].data, natural[1].data};
        tail = std::make_unique<kwxPartitionedTail<T>>();
        tail->build(taps, converted, kFftHead);
    }
    length = converted;
    direct = summed;
    ring = slots;
    return true;
}

template <typename T, int Q>
void kwxcConvolver<T, Q>::processBlock(T* x, int frames, int c)
{
    if (!tail) {
        processDirect(x, frames, c);
        return;
    }
    // Pieces that end at the partitions' boundaries: the tail files the inputs,
    // the head replaces them by its outputs, the tail adds its own.
    int i = 0;
    while (i < frames) {
        const int n = std::min(frames - i, tail->room(c));
        T* piece = x + i;
        for (int k = 0; k < n; ++k)
            piece[k] = kwxFlushDenormal(piece[k]);
        tail->take(piece, n, c);
        processDirect(piece, n, c);
        tail->give(piece, n, c);
        for (int k = 0; k < n; ++k)
            piece[k] = kwxFlushDenormal(piece[k]);
        i += n;
    }
}

template <typename T, int Q>
void kwxcConvolver<T, Q>::processDirect(T* x, int frames, int c)
{
    const int R = ring;
    T* h = history[c].data + kHistoryOffset;
    const T* r = impulse[c].data + kTapLead;
    int i = 0;
    while (i < frames) {
        const int p = position[c];
        // Groups start at slots that are multiples of kGroup, so they never wrap
        // and read the history aligned; single samples lead up to that.
        if (frames - i < kGroup || p % kGroup != 0) {
            x[i] = kwxFlushDenormal(directSample(kwxFlushDenormal(x[i]), c));
            ++i;
            continue;
        }
        // Output m belongs to slot p + m and sums r[u] * h[p + 1 + m + u]. The
        // first copy of slots p+1 .. p+7 must still hold the inputs of the last
        // round, so only the second copy takes the new inputs before the sum.
        for (int m = 0; m < kGroup; ++m)
            h[p + R + m] = kwxFlushDenormal(x[i + m]);
        T y[kGroup];
        dot8(r, h + p + 1, R + kGroup, y);
        for (int m = 0; m < kGroup; ++m) {
            h[p + m] = h[p + R + m];
            x[i + m] = kwxFlushDenormal(y[m]);
        }
        position[c] = p + kGroup == R ? 0 : p + kGroup;
        i += kGroup;
    }
}

template class kwxcConvolver<float, 0>;
template class kwxcConvolver<double, 1>;
