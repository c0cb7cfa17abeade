/*
 * Converts between sample files and arrays of samples in memory. Reading probes the path, detects
 * the container from its first bytes, then takes format and samples from kwxmmFileHandling and
 * checks them before the channel arrays are filled. Writing takes interleaved floats; the
 * per-channel form interleaves its arrays and calls that writer, and the target is replaced only
 * when the container is committed on Close. Errors are built by one helper that logs the text and
 * returns it in the result.
 */
#include "kwxWaveFile.h"

#include "kwxChunkId.h"
#include "kwxFile.h"
#include "kwxmmFileHandling.h"
#include "ulxLog.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kMaxSampleRate = 1000000;

kwxWaveResult failure(kwxWaveError e, const wxString& text)
{
    KWX_LOG(ULX_LOG_ERROR, "%s", static_cast<const char*>(text.utf8_str()));
    kwxWaveResult r;
    r.error = e;
    r.message = text;
    return r;
}

// 1 for RIFF, 2 for Wave64, 0 for anything else.
int detectKind(const wxString& path)
{
    kwxFile f(path, kwxFile::kwxRead);
    unsigned char head[16] = {};
    // Four bytes are enough to recognise RIFF. The buffer starts zeroed, so the 16-byte comparison
    // below stays defined for a shorter file.
    if (!f.IsOpened() || f.Read(head, 16) < 4)
        return 0;
    const kwxChunkId riff64 = kwxChunkIdFor(KWX_CHUNK_RIFF, true);
    // The longer id comes first: Wave64 needs all 16 bytes to match, RIFF only four.
    if (std::memcmp(head, riff64.bytes, 16) == 0)
        return kwxmmFileHandling::kKindWave64;
    kwxChunkId id;
    std::memcpy(id.bytes, head, 4);
    if (kwxChunkIdsMatch(id, kwxChunkIdFor(KWX_CHUNK_RIFF, false), 4))
        return kwxmmFileHandling::kKindRiff;
    return 0;
}

} // namespace

// Header values are stored in out as they are read, so after an unsupportedFormat error
// bitsPerSample and formatTag still tell what was found, while channels is empty and sampleRate is
// 0.
template <typename T>
kwxWaveResult kwxReadWaveFile(const wxString& path, kwxWaveContent<T>& out, int maxFrames)
{
    // Clears what an earlier read left in a reused object, including the replacedSamples counter
    // that is only incremented below.
    out = kwxWaveContent<T>();
    // The reader opens the path more than once: a FIFO or a device would block
    // or answer differently each time.
    struct stat st;
    // Missing paths and directories pass this test on purpose of the next one: the probe fails on
    // them and describeProblemWithFile supplies the fitting text.
    if (::stat(path.utf8_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return failure(kwxWaveError::cannotOpen, wxString::Format("%s is not a regular file", path));
    {
        kwxFile probe(path, kwxFile::kwxRead);
        if (!probe.IsOpened())
            return failure(kwxWaveError::cannotOpen, describeProblemWithFile(path));
    }
    const int kind = detectKind(path);
    if (kind == 0)
        return failure(kwxWaveError::notAWaveFile, wxString::Format("%s is not a WAVE or Wave64 file", path));
    // Opened for reading and quiet, so a failure here shows no message box.
    kwxmmFileHandling file(path, kind, false, true);
    if (!file.IsOpened())
        return failure(kwxWaveError::damaged, wxString::Format("%s could not be read as a chunk file", path));
    int number = 0;
    wxString text;
    const bool hasEncoding = file.getEncoding(number, text);
    out.encoded = hasEncoding && number != 0;

    const int channels = file.getWaveChannels();
    const int rate = file.getWaveSampleRate();
    out.framesInFile = file.getWaveSamples();
    out.bitsPerSample = file.getWaveBitsPerSample();
    out.formatTag = file.getWaveFormatTag();
    // Only both values at zero count as a missing format. With 0 channels at 44100 Hz the next
    // test answers badChannels instead.
    if (channels == 0 && rate == 0)
        return failure(kwxWaveError::noFormat, wxString::Format("%s has no usable format chunk", path));
    if (channels < 1 || channels > 2)
        return failure(kwxWaveError::badChannels, wxString::Format("%s has %d channels; 1 or 2 are supported", path, channels));
    if (rate < 1 || rate > kMaxSampleRate)
        return failure(kwxWaveError::badSampleRate, wxString::Format("%s has the sample rate %d Hz", path, rate));
    if (out.framesInFile <= 0)
        return failure(kwxWaveError::noData, wxString::Format("%s holds no sample data", path));
    const bool supported = (out.formatTag == 1 && (out.bitsPerSample == 8 || out.bitsPerSample == 16 ||
                                                   out.bitsPerSample == 20 || out.bitsPerSample == 22 ||
                                                   out.bitsPerSample == 24 || out.bitsPerSample == 32)) ||
                           (out.formatTag == 3 && (out.bitsPerSample == 32 || out.bitsPerSample == 64));
    if (!supported)
        return failure(kwxWaveError::unsupportedFormat,
                       wxString::Format("%s uses format %d with %d bits, which is not supported", path, out.formatTag,
                                        out.bitsPerSample));
    // Checked after the file's own properties, so a faulty file is reported as such even when no
    // frames were asked for.
    if (maxFrames <= 0)
        return failure(kwxWaveError::badArguments, "No frames were asked for");

    int frames = 0;
    // The block is handed over to the caller, and the array form of unique_ptr releases it on each
    // return path. The frames variable receives how many frames it holds.
    std::unique_ptr<float[]> data(file.getWaveData(maxFrames, frames, KWX_CHUNK_DATA));
    if (!data || frames <= 0)
        return failure(kwxWaveError::damaged, wxString::Format("The sample data of %s are damaged or cut off", path));

    out.sampleRate = rate;
    out.channels.assign(static_cast<size_t>(channels), std::vector<T>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Samples are interleaved: frame 3 of channel 1 in a stereo file is at 3 * 2 + 1 = 7.
            // The cast to size_t comes before the product, which could exceed an int.
            float v = data[static_cast<size_t>(i) * channels + c];
            if (!std::isfinite(v)) {
                v = 0.0f;
                ++out.replacedSamples;
            }
            out.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<T>(v);
        }
    }
    if (out.replacedSamples > 0)
        KWX_LOG(ULX_LOG_WARNING, "%lld samples of %s were not finite and became 0", out.replacedSamples,
                static_cast<const char*>(path.utf8_str()));
    return kwxWaveResult();
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here.
template kwxWaveResult kwxReadWaveFile<float>(const wxString&, kwxWaveContent<float>&, int);
template kwxWaveResult kwxReadWaveFile<double>(const wxString&, kwxWaveContent<double>&, int);

kwxWaveResult kwxWriteFloatWaveFile(const wxString& path, const float* interleaved, int frames, int channels,
                                    int sampleRate, int encodingNumber, bool wave64)
{
    if (interleaved == nullptr || frames < 0 || channels < 1 || sampleRate < 1 || encodingNumber < 0)
        return failure(kwxWaveError::badArguments, wxString::Format("Cannot write %s with these arguments", path));
    kwxmmFileHandling file(path, wave64 ? kwxmmFileHandling::kKindWave64 : kwxmmFileHandling::kKindRiff, true, true);
    if (!file.IsOpened())
        return failure(kwxWaveError::writeFailed, wxString::Format("Could not create %s", path));
    // The encoding has to be set before the samples, because writeScrambled looks at the encoding
    // number at the moment it writes.
    if (encodingNumber != 0 && !file.setEncoding(encodingNumber, wxString())) {
        // Without this call the destructor would go through Close and try to commit the incomplete
        // file.
        file.DeleteFile();
        return failure(kwxWaveError::writeFailed, wxString::Format("Could not write %s", path));
    }
    // Close belongs to the condition because the commit happens there; a file whose samples were
    // all written can still fail at that step.
    if (!file.saveWaveData(interleaved, frames, channels, sampleRate) || !file.Close())
        return failure(kwxWaveError::writeFailed, wxString::Format("Could not write %s", path));
    return kwxWaveResult();
}

kwxWaveResult kwxWriteFloatWaveFile(const wxString& path, const std::vector<std::vector<float>>& channels,
                                    int sampleRate, int encodingNumber, bool wave64)
{
    if (channels.empty())
        return failure(kwxWaveError::badArguments, "No channels to write");
    // The first channel sets the length. The copy loop below indexes each channel up to it, so a
    // shorter one would be read past its end.
    const size_t frames = channels[0].size();
    for (const auto& c : channels)
        if (c.size() != frames)
            return failure(kwxWaveError::badArguments, "Channels of different lengths");
    if (frames > static_cast<size_t>(INT_MAX))
        return failure(kwxWaveError::badArguments, "Too many frames");
    std::vector<float> interleaved(frames * channels.size());
    // With two channels, frame 5 of channel 1 goes to index 5 * 2 + 1 = 11.
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    // An empty vector may have a null data pointer, which the other writer refuses as a bad
    // argument. The address of a dummy sample lets zero frames pass that test.
    static const float none = 0.0f;
    return kwxWriteFloatWaveFile(path, interleaved.empty() ? &none : interleaved.data(), static_cast<int>(frames),
                                 static_cast<int>(channels.size()), sampleRate, encodingNumber, wave64);
}
