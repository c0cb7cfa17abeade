/*
 * Creates a convolver for a chosen FFT length and gets it ready to run. setup copies the settings
 * record, derives the impulse path, target rate and gains from it, sizes the buffers and queues,
 * and only then has loadImpulse read the file and pass the samples to prepare. Running out of
 * memory or an overlong impulse during loading is logged and becomes a false result, which setup
 * reports without failing itself.
 */
#include "kwxcFFTConvolver.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "kwxImpulseFile.h"
#include "kwxcFFTConvolverInstances.h"
#include "ulxLog.h"

namespace {

// Longest impulse read from a file, in frames.
constexpr int kMaxFileFrames = 1000000;

// The record's name up to its zero, or its whole 256 bytes. Paths are UTF-8;
// bytes that are not valid UTF-8 are taken as Latin-1.
wxString recordName(const FFT_CONVOLVER_SET& s)
{
    // The bound matters: a name that fills the whole field has no terminating zero.
    const std::size_t length = strnlen(s.fileName, sizeof s.fileName);
    wxString name = wxString::FromUTF8(s.fileName, length);
    // FromUTF8 gives an empty string for invalid input, so the length test tells that apart from a
    // name that is really empty. A lone byte 0xE9 fails as UTF-8 and becomes é here.
    if (name.empty() && length > 0)
        name = wxString(s.fileName, wxConvISO8859_1, length);
    return name;
}

} // namespace

// n is the base-2 logarithm of the FFT length, and each case must keep the last two template
// arguments in step (2^10 = 1024). The caller owns the returned object.
template <typename T, int Q>
II_fftconv<T, Q>* II_fftconv<T, Q>::createReverb(int n)
{
    switch (n) {
    case 14:
        return new kwxcFFTConvolver<T, Q, 14, 16384>();
    case 13:
        return new kwxcFFTConvolver<T, Q, 13, 8192>();
    case 12:
        return new kwxcFFTConvolver<T, Q, 12, 4096>();
    case 11:
        return new kwxcFFTConvolver<T, Q, 11, 2048>();
    case 10:
        return new kwxcFFTConvolver<T, Q, 10, 1024>();
    case 9:
        return new kwxcFFTConvolver<T, Q, 9, 512>();
    case 8:
        return new kwxcFFTConvolver<T, Q, 8, 256>();
    // Values out of range get the smallest length, large ones too: 15 gives 128, not 16384.
    default:
        return new kwxcFFTConvolver<T, Q, 7, 128>();
    }
}

template <typename T, int Q, int LOG2N, int N>
kwxcFFTConvolver<T, Q, LOG2N, N>::kwxcFFTConvolver()
{
    fft = std::make_unique<FFTReal<T>>(N);
    this->log2N = LOG2N;
    this->enabled = false;
}

template <typename T, int Q, int LOG2N, int N>
kwxcFFTConvolver<T, Q, LOG2N, N>::~kwxcFFTConvolver()
{
    fft.reset();
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::setWetLin10(float level)
{
    // Not clamped (levels above 10 are allowed), but a NaN or infinite level
    // would silence the reverb for good: it reads as 0.5 like any stored value.
    level = kwxSanitizeFloatSilent(level);
    // The two gains add up to 1: level 3 gives 0.3 wet and 0.7 dry, level 12 gives 1.2 wet and
    // -0.2 dry.
    wetGain = 0.1f * level;
    dryGain = 1.0f - wetGain;
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::silenceBuffers()
{
    auto zero = [](kwxSafeStorage<T>& s) {
        // An empty storage is skipped because its pointer may be null, which memset must not get.
        if (s.size > 0)
            std::memset(static_cast<void*>(s.data), 0, sizeof(T) * static_cast<std::size_t>(s.size));
    };
    for (int c = 0; c < 2; ++c) {
        zero(sampleIn[c]);
        zero(sampleOut[c]);
        zero(inputStore[c]);
        inQueue[c].silence();
        outQueue[c].silence();
        fadeGain[c] = 0;
        pendingSteps[c] = 0; // their output would be silenced anyway
    }
}

template <typename T, int Q, int LOG2N, int N>
void kwxcFFTConvolver<T, Q, LOG2N, N>::setup(float sampleRate, FFT_CONVOLVER_SET* record,
                                             const wxString& baseDirectory)
{
    if (record != nullptr)
        std::memcpy(static_cast<void*>(&settings), record, sizeof settings);
    else
        settings = FFT_CONVOLVER_SET();

    const wxString name = recordName(settings);
    // Plain concatenation adds no separator, so baseDirectory has to end with one.
    const wxString path = settings.nameIsRelative ? baseDirectory + name : name;
    float rate = sampleRate;
    // The impulse has to match the rate the convolution runs at: a 48000 Hz stream at half rate
    // needs it at 24000 Hz.
    if (settings.halfRate)
        rate = sampleRate * 0.5f;
    this->setWetLin10(static_cast<float>(settings.wet));

    // Everything the streaming paths touch is sized here, once.
    for (int c = 0; c < 2; ++c) {
        inQueue[c].reallocate(kInCapacity);
        outQueue[c].reallocate(kOutCapacity);
        blockOut[c].enlarge(N);
        dryCopy[c].enlarge(H);
    }
    sizeWork();

    // Once streamChannels is 2, a further setup leaves the queue fill counts, pending steps and
    // fade gains set here alone. The first one starts the output queue with 3N/2 samples counted
    // as filled, 192 for N = 128.
    if (streamChannels != 2) {
        if (streamChannels < 2) {
            for (int c = 0; c < 2; ++c) {
                inQueue[c].filled = 0;
                outQueue[c].silence();
                outQueue[c].filled = 3 * N / 2;
                pendingSteps[c] = 0; // their output went with the old queue
            }
        }
        streamChannels = 2;
        fadeGain[0] = fadeGain[1] = 0;
    }

    partitionWindow.reset(N);
    for (int j = 0; j < N; ++j)
        partitionWindow.data[j] = j < H ? T(1) : T(0);

    if (!loadImpulse(path, rate))
        kwxReportImpulseLoadFailure(path);
}

template <typename T, int Q, int LOG2N, int N>
bool kwxcFFTConvolver<T, Q, LOG2N, N>::loadImpulse(const wxString& path, float targetRate)
{
    try {
        kwxImpulseFileData file;
        const kwxImpulseFileResult result = kwxReadImpulseFile(path, kMaxFileFrames, file);
        if (result == kwxImpulseFileResult::noSamples)
            KWX_LOG(ULX_LOG_VERBOSE, "No impulse file loaded.");
        // Also catches noSamples, which was only logged above.
        if (result != kwxImpulseFileResult::loaded || !file.samples)
            return false;

        int frames = file.frames;
        KWX_LOG(ULX_LOG_VERBOSE, "Loading impulse file with %d impulses.", frames);
        if constexpr (std::is_same_v<T, float>) {
            return prepare(file.samples.get(), frames, file.channels, static_cast<float>(file.sampleRate),
                           targetRate);
        } else {
            // Widened before multiplying, so the product is not limited to the range of int.
            const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(file.channels);
            std::vector<T> wide(count);
            for (std::size_t i = 0; i < count; ++i)
                wide[i] = static_cast<T>(file.samples[i]);
            // Frees the float samples before prepare runs, so they do not take up memory beside
            // the wide copy.
            file.samples.reset();
            return prepare(wide.data(), frames, file.channels, static_cast<float>(file.sampleRate), targetRate);
        }
    } catch (const std::bad_alloc&) {
        KWX_LOG(ULX_LOG_ERROR, "Out of memory while loading an impulse");
    } catch (const std::length_error&) {
        KWX_LOG(ULX_LOG_ERROR, "Impulse too long");
    }
    return false;
}

// The templates are defined in this .cpp, so other source files can link only to the combinations
// instantiated here.
KWX_FFTCONV_INSTANTIATE_ALL

template class II_fftconv<float, 0>;
template class II_fftconv<double, 1>;
