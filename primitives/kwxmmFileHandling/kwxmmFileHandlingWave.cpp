// Sample format, sample data and the "kwxe" encoding chunk of kwxmmFileHandling.
#include "kwxDitherSamples.h"
#include "kwxEwavScrambler.h"
#include "kwxMessage.h"
#include "kwxmmFileHandling.h"
#include "kwxCrackers.h"
#include "ulxLog.h"

#include <climits>
#include <cstdio>
#include <memory>

// A text as UTF-8 for a printf-style argument; the buffer lives to the end of the full expression.
#define KWX_U8(s) static_cast<const char*>((s).utf8_str())

namespace {

constexpr int kErrorIconStyle = 512;
constexpr int kMaxSampleRate = 1000000;
constexpr int kFormatExtensible = 0xFFFE;
// Bounds the scratch buffer of getWaveData whatever the file length: 4096 stereo frames of 64-bit
// floats take 65536 bytes.
constexpr int kFramesPerPiece = 4096;

// Goes through tellUser as a printf format, so it must keep exactly one %s, which takes the path.
const char* const kFormatError =
    "An error has been detected loading the waveform\n\n %s\n\nPlease try to open Korvanti Options dialog and "
    "enable \"One-time Log\" and follow the instructions for sending the log file to Tarvex support.";

// The sample-format code for a format tag and width; 0 when unsupported.
int sampleCodeFor(int tag, int bits)
{
    // The width picks the code only together with the tag: 32 bits is an integer sample under tag
    // 1 and a float under tag 3. getWaveData takes the 0 of every other pair as its signal to
    // refuse the file.
    if (tag == 1) {
        switch (bits) {
        case 8: return KWX_SF_PCM8U;
        case 16: return KWX_SF_PCM16;
        case 20: return KWX_SF_PCM20;
        case 22: return KWX_SF_PCM22;
        case 24: return KWX_SF_PCM24;
        case 32: return KWX_SF_PCM32;
        default: return 0;
        }
    }
    if (tag == 3)
        return bits == 32 ? KWX_SF_FLOAT32 : (bits == 64 ? KWX_SF_FLOAT64 : 0);
    return 0;
}

} // namespace

// The log line is written in either case; a quiet object only skips the message box. The format
// must take the path as its single string argument.
void kwxmmFileHandling::tellUser(const char* format, const wxString& path)
{
    KWX_LOG(ULX_LOG_ERROR, "Waveform problem in %s", KWX_U8(path));
    if (!m_quiet)
        kwxMessage(kErrorIconStyle, format, KWX_U8(path));
}

// Fills the cached format from the "fmt " chunk and the frame count from the "data" chunk. The
// getters and getWaveData call it first, so the real work is done on the first call that succeeds.
// It searches chunks and so moves the file position; a caller must not count on the chunk it had
// entered before.
void kwxmmFileHandling::readSampleFormat()
{
    if (m_invalid || !m_file || m_write)
        return;
    // One positive field is enough to count as read. A file with a format but no data chunk
    // therefore keeps 0 frames without being searched again, while a failed format read leaves all
    // three at 0 and is tried again on the next call.
    if (m_channels > 0 || m_sampleRate > 0 || m_frames > 0)
        return;
    if (!reopenForReading())
        return;
    if (!FindChunk(KWX_CHUNK_FMT)) {
        tellUser("Could not find format information in the waveform\n\n %s", m_path);
        return;
    }
    const long long fmtSize = m_chunkSize;
    unsigned char fmt[40] = {};
    // Reads 16 bytes for the basic format or 40 for one that can hold a sub-format, never more
    // than the buffer: a chunk of 18 bytes gives 16, one of 60 gives 40. Sizes below 16 are
    // refused before the read.
    const long long want = fmtSize >= 40 ? 40 : (fmtSize >= 16 ? 16 : fmtSize);
    if (fmtSize < 16 || !readExact(fmt, want)) {
        KWX_LOG(ULX_LOG_ERROR, "Format chunk of %lld bytes is too short or cut off", fmtSize);
        tellUser(kFormatError, m_path);
        return;
    }
    int16le tag, channels, blockAlign, bits;
    uint32le rate;
    std::memcpy(&tag, fmt + 0, 2);
    std::memcpy(&channels, fmt + 2, 2);
    std::memcpy(&rate, fmt + 4, 4);
    std::memcpy(&blockAlign, fmt + 12, 2);
    std::memcpy(&bits, fmt + 14, 2);
    // The detour over the unsigned type keeps tags above 32767 positive: 0xFFFE is -2 as a signed
    // 16-bit value and would never equal kFormatExtensible.
    int formatTag = static_cast<std::uint16_t>(static_cast<std::int16_t>(tag));
    // An extensible format names its real format in the first two bytes of its sub-format GUID.
    if (formatTag == kFormatExtensible && want >= 40) {
        int16le sub;
        std::memcpy(&sub, fmt + 24, 2);
        formatTag = static_cast<std::uint16_t>(static_cast<std::int16_t>(sub));
    }
    m_formatTag = formatTag;
    m_channels = channels;
    const std::uint32_t r = rate;
    // Clamped because a rate above INT_MAX would not fit the int field; the range check below then
    // reports it.
    m_sampleRate = r > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(r);
    m_bits = bits;
    m_blockAlign = blockAlign;
    KWX_LOG(ULX_LOG_VERBOSE,
            "[CHUNK_FMT_] Opening wavefile with properties, Chunklength = %lld, Channels = %d, SR = %d, Bits = %d "
            "Formattag = %d",
            fmtSize, m_channels, m_sampleRate, m_bits, m_formatTag);
    // Only a message: the values stay cached and the data chunk is still looked up. getWaveData
    // makes its own checks on channels, format and block align.
    if (m_channels < 1 || m_channels > 2 || m_sampleRate < 1 || m_sampleRate > kMaxSampleRate || m_bits > 64)
        tellUser(kFormatError, m_path);

    if (!FindChunk(KWX_CHUNK_DATA)) {
        tellUser("Could not find data chunk in the waveform\n\n %s", m_path);
        return;
    }
    // Frames by the block align: 20- and 22-bit samples take three bytes, not bits / 8.
    m_frames = m_blockAlign > 0 ? m_chunkSize / m_blockAlign : 0;
    KWX_LOG(ULX_LOG_VERBOSE, "[CHUNK_DATA] Opening wavefile with properties, m_iSamples = %lld", m_frames);
}

// Like the other getters, returns the cached value and reads the format on first use. The result
// is 0 for an invalid object or when the format could not be read.
int kwxmmFileHandling::getWaveChannels()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_channels;
}

int kwxmmFileHandling::getWaveSampleRate()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_sampleRate;
}

long long kwxmmFileHandling::getWaveSamples()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_frames;
}

int kwxmmFileHandling::getWaveBitsPerSample()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_bits;
}

int kwxmmFileHandling::getWaveFormatTag()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_formatTag;
}

int kwxmmFileHandling::getWaveBlockAlign()
{
    if (m_invalid)
        return 0;
    readSampleFormat();
    return m_blockAlign;
}

// Limits the request in steps (frames in the file, frames asked for, size of the chunk, bytes
// really present), then reads, unscrambles and converts piece by piece. The count in frames is set
// only at the very end, so each early return leaves it at 0.
float* kwxmmFileHandling::getWaveData(int maxFrames, int& frames, int index)
{
    frames = 0;
    if (m_invalid || !m_file || m_write)
        return nullptr;
    readSampleFormat();
    if (m_frames <= 0 || maxFrames <= 0)
        return nullptr;
    // Set by getEncoding. Without a readable encoding number the samples could not be unscrambled.
    if (m_encodingDamaged) {
        KWX_LOG(ULX_LOG_ERROR, "The encoding chunk of %s is damaged; its samples cannot be read", KWX_U8(m_path));
        return nullptr;
    }
    if (m_channels < 1 || m_channels > 2) {
        KWX_LOG(ULX_LOG_ERROR, "Cannot read %d channels from %s", m_channels, KWX_U8(m_path));
        return nullptr;
    }
    const int code = sampleCodeFor(m_formatTag, m_bits);
    if (code == 0) {
        KWX_LOG(ULX_LOG_ERROR, "Wrong m_iFormatTag, %d, %d bps", m_formatTag, m_bits);
        return nullptr;
    }
    const int frameBytes = m_channels * kwxDitherSamples::getBytesSizeOfSampleFormat(static_cast<unsigned char>(code));
    // The buffer sizes and offsets below assume tightly packed frames: 16-bit stereo must have a
    // block align of 4, and a file that says 6 is refused.
    if (m_blockAlign != frameBytes) {
        KWX_LOG(ULX_LOG_ERROR, "Block align %d does not fit %d channels of %d bits", m_blockAlign, m_channels, m_bits);
        return nullptr;
    }
    // Starts afresh, since reading the format left the file at another chunk.
    if (!reopenForReading() || !FindChunk(index)) {
        KWX_LOG(ULX_LOG_ERROR, "Could not find chunk");
        return nullptr;
    }
    long long n = m_frames < maxFrames ? m_frames : maxFrames;
    // m_frames was counted from the "data" chunk, but index may name a different, shorter one:
    // 1000 bytes at 4 bytes a frame allow 250 frames at most.
    if (m_chunkSize / frameBytes < n)
        n = m_chunkSize / frameBytes;
    if (n <= 0)
        return nullptr;
    // Checked before allocating: the file must hold every byte asked for.
    const long long bytes = n * frameBytes;
    const long long available = fileLength() - m_chunkPayloadPos;
    if (bytes > available) {
        KWX_LOG(ULX_LOG_ERROR, "Read %lld of %lld bytes of data", available > 0 ? available : 0, bytes);
        return nullptr;
    }

    auto converter = std::make_unique<kwxDitherSamples>(code, KWX_SF_FLOAT32);
    std::unique_ptr<float[]> out(new float[static_cast<size_t>(n * m_channels)]);
    std::unique_ptr<unsigned char[]> piece(new unsigned char[static_cast<size_t>(kFramesPerPiece) * frameBytes]);
    const bool scrambled = index == KWX_CHUNK_DATA || index == KWX_CHUNK_EDAT;
    for (long long done = 0; done < n;) {
        // The last piece takes the rest: 10000 frames are read as 4096, 4096 and 1808.
        const int count = static_cast<int>(n - done < kFramesPerPiece ? n - done : kFramesPerPiece);
        const long long pieceBytes = static_cast<long long>(count) * frameBytes;
        if (!readExact(piece.get(), pieceBytes)) {
            KWX_LOG(ULX_LOG_ERROR, "Read %lld of %lld bytes of data", done * frameBytes, bytes);
            return nullptr;
        }
        // Unscrambled in place before conversion, at the byte offset within the payload, so that
        // the pieces join up: with 4-byte frames the second piece starts at 16384. Other chunks
        // are converted as they are.
        if (scrambled)
            kwxEwavScrambler::apply(piece.get(), static_cast<size_t>(pieceBytes),
                                    static_cast<std::uint64_t>(done * frameBytes), m_encodingNumber);
        if (!converter->dither(piece.get(), out.get() + done * m_channels, count, m_channels))
            return nullptr;
        done += count;
    }
    // The cast cannot overflow, as n is at most maxFrames.
    frames = static_cast<int>(n);
    return out.release();
}

// Writes the whole file and commits it, so an encoding has to be set before this call. Refused
// arguments and failed writes spoil the object, whereas a call outside write mode just returns
// false.
bool kwxmmFileHandling::saveWaveData(const float* data, int frames, int channels, int rate)
{
    if (!m_file || !m_write)
        return false;
    const long long bytes = static_cast<long long>(frames) * channels * 4;
    const long long bytesPerSecond = static_cast<long long>(rate) * channels * 4;
    // The limits keep each header field in range: 8191 channels give a block align of 32764, the
    // last that fits a signed 16-bit value, and the payload size and byte rate must fit 32 bits. A
    // null block is refused even for 0 frames.
    if (data == nullptr || frames < 0 || channels < 1 || channels > 8191 || rate < 1 || bytes >= (1LL << 32) ||
        bytesPerSecond > 0xFFFFFFFFLL) {
        KWX_LOG(ULX_LOG_ERROR, "Cannot write %d frames of %d channels at %d Hz to %s", frames, channels, rate,
                KWX_U8(m_path));
        spoil();
        return false;
    }
    unsigned char fmt[16];
    const int16le tag = static_cast<std::int16_t>(3);
    const int16le ch = static_cast<std::int16_t>(channels);
    const uint32le sr = static_cast<std::uint32_t>(rate);
    const uint32le bps = static_cast<std::uint32_t>(bytesPerSecond);
    const int16le align = static_cast<std::int16_t>(channels * 4);
    const int16le bits = static_cast<std::int16_t>(32);
    std::memcpy(fmt + 0, &tag, 2);
    std::memcpy(fmt + 2, &ch, 2);
    std::memcpy(fmt + 4, &sr, 4);
    std::memcpy(fmt + 8, &bps, 4);
    std::memcpy(fmt + 12, &align, 2);
    std::memcpy(fmt + 14, &bits, 2);
    // The data chunk is scrambled like any other when an encoding was set.
    const bool written = WriteCompleteChunk(KWX_CHUNK_FMT, fmt, 16) && WriteChunkHeader(KWX_CHUNK_DATA, bytes) &&
                         WriteChunkPayload(data, bytes, KWX_CHUNK_DATA) && WriteChunkFinish();
    if (!written) {
        spoil();
        return false;
    }
    // Commit now, so that success is reported only for a file that is in place.
    return Commit();
}

// Returns whether the chunk exists, not whether it was readable: a damaged one gives true with
// number 0 and an empty text, and makes getWaveData refuse the samples. In write mode it answers
// from what setEncoding stored.
bool kwxmmFileHandling::getEncoding(int& number, wxString& text)
{
    number = 0;
    text.clear();
    if (m_write) {
        number = m_encodingNumber;
        text = m_encodingText;
        return number != 0 || !text.empty();
    }
    if (!reopenForReading())
        return false;
    // Reset first, so that a file without the chunk does not keep an earlier number for
    // unscrambling.
    m_encodingNumber = 0;
    m_encodingText.clear();
    m_encodingDamaged = false;
    const bool found = FindChunk(KWX_CHUNK_KWXE);
    if (found) {
        // One byte more than the largest payload accepted, all zero, so the text is terminated
        // even when the chunk fills all 128 bytes.
        char payload[kEncodingPayloadSize + 1] = {};
        if (m_chunkSize > kEncodingPayloadSize || !ValidateCurrentChunk() ||
            !readExact(payload, m_chunkSize)) {
            KWX_LOG(ULX_LOG_ERROR, "The encoding chunk of %s is damaged (%lld bytes)", KWX_U8(m_path), m_chunkSize);
            m_encodingDamaged = true;
        } else {
            // A payload starting with digits is a number, and the text stays empty: "42" gives 42.
            // Without leading digits the value is 0 and the payload is taken as text.
            const long v = ourAtol(payload);
            number = v > INT_MAX ? INT_MAX : static_cast<int>(v);
            if (number < 1)
                text = wxString::FromUTF8(payload);
            m_encodingNumber = number;
            m_encodingText = text;
            KWX_LOG(ULX_LOG_STATUS, "The file is using kwx data encoding: Integer = %d, String = %s", number,
                    KWX_U8(text));
        }
    } else {
        KWX_LOG(ULX_LOG_STATUS, "The file is not using kwx data encoding");
    }
    // The search moved the file position, so the file is reopened for the caller's next chunk
    // search. The result does not change the answer.
    reopenForReading();
    return found;
}

bool kwxmmFileHandling::setEncoding(int number, const wxString& text)
{
    if (number < 0) {
        KWX_LOG(ULX_LOG_ERROR, "Encoding number %d cannot be stored", number);
        return false;
    }
    // Stored before anything is written, because chunks written later are scrambled with it. A
    // negative number returns earlier and leaves the previous encoding in place.
    m_encodingNumber = number;
    m_encodingText = text;
    if (number == 0 && text.empty())
        return true;
    unsigned char payload[kEncodingPayloadSize] = {};
    if (number != 0) {
        std::snprintf(reinterpret_cast<char*>(payload), sizeof payload, "%d", number);
    } else {
        const wxScopedCharBuffer t = text.utf8_str();
        // Copies at most 127 bytes, so the zeroed block keeps a terminating zero; a longer text is
        // cut.
        std::memcpy(payload, t.data(), t.length() < kEncodingPayloadSize - 1 ? t.length() : kEncodingPayloadSize - 1);
    }
    return WriteCompleteChunk(KWX_CHUNK_KWXE, payload, kEncodingPayloadSize);
}
