/*
 * Drives the chunk-level file class through write and read cycles for RIFF and Wave64 and compares
 * the outcome with bytes and values worked out by hand. The second constructor argument picks the
 * container, 1 for RIFF and 2 for Wave64, and the third picks writing or reading. Files written by
 * the class are examined after the writing object has gone out of scope. A reader keeps its
 * position and validity between calls, so the order of calls matters. Arrays returned by
 * getWaveData and ReadNextChunk belong to the caller, who frees them with delete[].
 */
#include "kwxChunkId.h"
#include "kwxEwavScrambler.h"
#include "kwxTestFiles.h"
#include "kwxmmFileHandling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

using namespace kwxtest;

namespace {

const std::string kFolder = "chunkfiles";

// Builds interleaved little-endian 24-bit frames. Frame 0 has left -4194304 and right 1398101,
// since the division by 3 truncates. For the 1000 frames used here the left value stays negative
// and the right one positive, so a reader that fails to extend the sign bit is caught on the left
// channel.
Bytes pcm24Stereo(int frames)
{
    ByteBuilder d;
    for (int i = 0; i < frames; ++i) {
        const std::int32_t l = (i * 4099) % 8388607 - 4194304; // 24-bit values
        const std::int32_t r = -l / 3;
        for (std::int32_t v : {l, r})
            d.u8(v & 0xFF).u8((v >> 8) & 0xFF).u8((v >> 16) & 0xFF);
    }
    return d.b;
}

// Mirrors the reader's scaling: the 24-bit value moves to the top of a 32-bit range and is divided
// by 32767 * 65536. For example, 4194304 * 256 / 2147418112 is about 0.500015.
float pcm24Value(std::int32_t v) { return static_cast<float>(static_cast<double>(v) * 256.0 / 2147418112.0); }

} // namespace

TEST(kwxmmFileHandling, SaveWaveDataWritesTheSixtyByteFile)
{
    const wxString path = testPath(kFolder, "two-frames.wav");
    const float samples[4] = {0.5f, -0.25f, 1.0f, 0.0f};
    {
        kwxmmFileHandling f(path, 1, true);
        ASSERT_TRUE(f.IsOpened());
        EXPECT_TRUE(f.saveWaveData(samples, 2, 2, 48000));
    }
    ByteBuilder expected;
    // The header numbers follow from 2 frames of 2 float channels: the block is 2 * 4 = 8 bytes,
    // the byte rate 48000 * 8 = 384000, and the data 2 * 8 = 16 bytes. The RIFF size leaves out
    // its own first 8 bytes, hence 60 - 8 = 52.
    expected.str("RIFF").u32(52).str("WAVE").str("fmt ").u32(16).u16(3).u16(2).u32(48000).u32(384000).u16(8).u16(32)
        .str("data").u32(16);
    for (float s : samples)
        expected.f32(s);
    EXPECT_EQ(readBytes(path), expected.b);
    EXPECT_EQ(filesIn(testFolder(kFolder)), 1) << "no temporary file is left behind";
}

TEST(kwxmmFileHandling, FailedWriteKeepsThePreviousFile)
{
    // A separate folder keeps the file count at the end of the block limited to what this test
    // creates.
    const wxString path = testPath("keep-old", "old.wav");
    const Bytes old = {1, 2, 3, 4, 5};
    writeBytes(path, old);
    // Only one float stands behind the pointer, although the call below announces INT_MAX stereo
    // frames. The size check therefore has to come before any sample is touched.
    const float sample = 0.0f;
    {
        kwxmmFileHandling f(path, 1, true);
        ASSERT_TRUE(f.IsOpened());
        // 16 GiB of samples: refused before anything is written.
        EXPECT_FALSE(f.saveWaveData(&sample, INT_MAX, 2, 48000));
        // The refused write is remembered: Close reports failure too, and the old five bytes must
        // still be on disk afterwards.
        EXPECT_FALSE(f.Close());
    }
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(filesIn(testFolder("keep-old")), 1);

    // A file that cannot be created reports failure and creates nothing.
    kwxmmFileHandling g(testPath("keep-old", "missing-folder/x.wav"), 1, true);
    EXPECT_FALSE(g.IsOpened());
    // Writing through an object that never opened returns false, so a caller who skips the
    // IsOpened check still learns of the failure.
    EXPECT_FALSE(g.saveWaveData(&sample, 1, 1, 48000));
}

TEST(kwxmmFileHandling, Wave64GuidsSizesAndAlignmentRoundTrip)
{
    const wxString path = testPath(kFolder, "odd.w64");
    const unsigned char odd[5] = {'a', 'b', 'c', 'd', 'e'};
    const float samples[3] = {0.25f, -0.5f, 0.75f};
    {
        kwxmmFileHandling f(path, 2, true);
        ASSERT_TRUE(f.IsOpened());
        // The chunk takes 24 header bytes plus 5 payload bytes, 29 in all, and is padded to 32.
        // The next chunk therefore starts at 40 + 32 = 72.
        EXPECT_TRUE(f.WriteCompleteChunk(KWX_CHUNK_LIST, odd, 5));
        EXPECT_TRUE(f.saveWaveData(samples, 3, 1, 44100));
    }
    const Bytes b = readBytes(path);
    const unsigned char riffGuid[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                        0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    // Wave64 identifiers here are four readable characters followed by these twelve fixed bytes.
    // The outer riff identifier has a different ending, which is why it is spelled out in full
    // above.
    const unsigned char tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(0, std::memcmp(b.data(), riffGuid, 16));
    std::uint64_t master = 0;
    std::memcpy(&master, b.data() + 16, 8);
    // Unlike a RIFF size, the Wave64 master size counts the whole file, its own header included.
    EXPECT_EQ(master, b.size());
    EXPECT_EQ(0, std::memcmp(b.data() + 24, "WAVE", 4));
    EXPECT_EQ(0, std::memcmp(b.data() + 28, tail, 12));
    // Walk the chunks by hand: every start a multiple of 8, sizes include the header.
    std::vector<std::string> ids;
    // The file header is 16 bytes of riff identifier, 8 of size and 16 of wave identifier, so the
    // first chunk sits at 40.
    size_t pos = 40;
    while (pos + 24 <= b.size()) {
        EXPECT_EQ(pos % 8, 0u);
        EXPECT_EQ(0, std::memcmp(b.data() + pos + 4, tail, 12));
        ids.emplace_back(reinterpret_cast<const char*>(b.data() + pos), 4);
        std::uint64_t size = 0;
        std::memcpy(&size, b.data() + pos + 16, 8);
        // The stored size leaves out the padding, so it is rounded up to the next multiple of 8:
        // 29 gives 32, and the data chunk's 24 + 12 = 36 gives 40.
        pos += (size + 7) / 8 * 8;
    }
    // Landing exactly on the end shows that the last chunk is padded as well, with no bytes left
    // over.
    EXPECT_EQ(pos, b.size());
    EXPECT_EQ(ids, (std::vector<std::string>{"LIST", "fmt ", "data"}));

    kwxmmFileHandling r(path, 2, false);
    ASSERT_TRUE(r.IsOpened());
    EXPECT_EQ(r.getWaveChannels(), 1);
    EXPECT_EQ(r.getWaveSampleRate(), 44100);
    EXPECT_EQ(r.getWaveSamples(), 3);
    int frames = 0;
    std::unique_ptr<float[]> data(r.getWaveData(100, frames, KWX_CHUNK_DATA));
    ASSERT_TRUE(data);
    ASSERT_EQ(frames, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(data[i], samples[i]);
}

TEST(kwxmmFileHandling, ReadsTwentyFourBitStereoWithFrameLimits)
{
    const wxString path = testPath(kFolder, "pcm24.wav");
    const Bytes data = pcm24Stereo(1000);
    writeBytes(path, riffFile({riffChunk("fmt ", fmtPayload(1, 2, 48000, 24, 6)), riffChunk("data", data)}));
    kwxmmFileHandling f(path, 1, false);
    ASSERT_TRUE(f.IsOpened());
    EXPECT_EQ(f.getWaveChannels(), 2);
    EXPECT_EQ(f.getWaveSamples(), 1000);
    // The first limit lies above the 1000 frames present and must not inflate the count; the
    // second cuts the result to 500.
    for (const auto& [limit, expectedFrames] : {std::pair{100000, 1000}, std::pair{500, 500}}) {
        // Starting at -1 makes sure the call itself sets the count.
        int frames = -1;
        std::unique_ptr<float[]> s(f.getWaveData(limit, frames, KWX_CHUNK_DATA));
        ASSERT_TRUE(s);
        ASSERT_EQ(frames, expectedFrames);
        for (int i = 0; i < frames; ++i) {
            // The left value is computed again with the formula of pcm24Stereo, so the two must be
            // changed together. Left samples sit at even indexes and right ones at odd indexes.
            const std::int32_t l = (i * 4099) % 8388607 - 4194304;
            EXPECT_FLOAT_EQ(s[2 * i], pcm24Value(l));
            EXPECT_FLOAT_EQ(s[2 * i + 1], pcm24Value(-l / 3));
        }
    }
}

TEST(kwxmmFileHandling, TwentyBitSamplesCountFramesByBlockAlign)
{
    // 10 stereo frames of 3-byte samples: 60 bytes. Counting by bits would claim 12 frames.
    const wxString path = testPath(kFolder, "pcm20.wav");
    ByteBuilder d;
    for (int i = 0; i < 20; ++i)
        d.u8(0).u8(0).u8(0x40); // 0x400000 << 8 = 2^30
    writeBytes(path, riffFile({riffChunk("fmt ", fmtPayload(1, 2, 48000, 20, 6)), riffChunk("data", d.b)}));
    kwxmmFileHandling f(path, 1, false);
    EXPECT_EQ(f.getWaveSamples(), 10);
    int frames = 0;
    std::unique_ptr<float[]> s(f.getWaveData(1000, frames, KWX_CHUNK_DATA));
    ASSERT_TRUE(s);
    EXPECT_EQ(frames, 10);
    // Index 19 is the right sample of the tenth frame, the last one in the file, so the whole
    // payload must have been decoded.
    EXPECT_FLOAT_EQ(s[19], static_cast<float>(1073741824.0 / 2147418112.0));
}

TEST(kwxmmFileHandling, TolerantOpeningCases)
{
    // Both captures must exist before the files are opened, because opening and walking already
    // produce log records.
    MessageCapture messages;
    LogCapture log;
    const Bytes fmt = riffChunk("fmt ", fmtPayload(1, 1, 8000, 16, 2));
    // The two 16-bit samples are 0x4000 = 16384 and 0xC000 = -16384.
    const Bytes data = riffChunk("data", {0x00, 0x40, 0x00, 0xC0});
    struct Case
    {
        const char* name;
        Bytes bytes;
        long long frames;
    };
    Bytes lower = riffFile({fmt, data}, "riff");
    Bytes tooBig = riffFile({fmt, data});
    ByteBuilder big;
    big.b = tooBig;
    // Offset 4 holds the RIFF size. It now claims 100000 bytes in a file of 48, and reading must
    // still find both frames.
    big.patch32(4, 100000);
    // The LIST payload of 3 bytes ends at offset 12 + 8 + 3 = 23, so one pad byte precedes the fmt
    // chunk at 24.
    Bytes padded = riffFile({riffChunk("LIST", {1, 2, 3}), fmt, data});
    const Case cases[] = {{"lower-case riff", lower, 2}, {"master larger than file", big.b, 2}, {"odd chunk and pad", padded, 2}};
    for (const Case& c : cases) {
        const wxString path = testPath(kFolder, std::string("tolerant-") + c.name);
        writeBytes(path, c.bytes);
        kwxmmFileHandling f(path, 1, false);
        EXPECT_TRUE(f.IsOpened()) << c.name;
        EXPECT_EQ(f.getWaveSamples(), c.frames) << c.name;
        int frames = 0;
        std::unique_ptr<float[]> s(f.getWaveData(10, frames, KWX_CHUNK_DATA));
        ASSERT_TRUE(s) << c.name;
        EXPECT_FLOAT_EQ(s[0], 16384.0f / 32767.0f);
        EXPECT_FLOAT_EQ(s[1], -16384.0f / 32767.0f);
        // The walk stops at the real end of the file.
        EXPECT_FALSE(f.EnterNextChunk()) << c.name;
    }
    // These deviations are tolerated without bothering the user; they leave a trace only as log
    // warnings.
    EXPECT_TRUE(messages.texts.empty());
    // The text is looked up literally, spelling included, so rewording the log message breaks this
    // test.
    EXPECT_TRUE(log.contains(ULX_LOG_WARNING, "Riff chunk is 'bigger' than total size of file. File is definitly corrupt! "
                                              "Patching internal data to match"));
    EXPECT_TRUE(log.contains(ULX_LOG_WARNING, "File pointer is not aligned. Jumping forward 1 bytes"));
}

TEST(kwxmmFileHandling, FormatProblemsAreShownAndRefused)
{
    const Bytes data = riffChunk("data", Bytes(24, 0));
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* message; // null: nothing shown
        // The values the getters report, even though the samples are refused. Three channels in 24
        // bytes with a block of 6 give 4 frames; twelve-bit mono with a block of 2 gives 12.
        int channels;
        long long frames;
    };
    // In the first case the format is found but the data chunk lies before it, and the search runs
    // forward from the format, so there is one channel and no frames. A fmt payload of only 4
    // bytes counts as no usable format, which leaves both values at 0.
    const Case cases[] = {
        {"data-before-fmt", riffFile({data, riffChunk("fmt ", fmtPayload(1, 1, 8000, 16, 2))}),
         "Could not find data chunk in the waveform", 1, 0},
        {"three-channels", riffFile({riffChunk("fmt ", fmtPayload(1, 3, 8000, 16, 6)), data}),
         "An error has been detected loading the waveform", 3, 4},
        {"twelve-bits", riffFile({riffChunk("fmt ", fmtPayload(1, 1, 8000, 12, 2)), data}), nullptr, 1, 12},
        {"no-fmt", riffFile({data}), "Could not find format information in the waveform", 0, 0},
        {"short-fmt", riffFile({riffChunk("fmt ", {1, 0, 1, 0}), data}), "An error has been detected", 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh captures for each case keep a message from an earlier file from satisfying a later
        // check.
        MessageCapture messages;
        LogCapture log;
        const wxString path = testPath(kFolder, std::string("bad-") + c.name);
        writeBytes(path, c.bytes);
        kwxmmFileHandling f(path, 1, false);
        ASSERT_TRUE(f.IsOpened()) << c.name;
        EXPECT_EQ(f.getWaveChannels(), c.channels) << c.name;
        EXPECT_EQ(f.getWaveSamples(), c.frames) << c.name;
        // A nonzero start value proves that a refused read resets the count to 0 instead of
        // leaving it alone.
        int frames = 7;
        std::unique_ptr<float[]> s(f.getWaveData(100, frames, KWX_CHUNK_DATA));
        EXPECT_FALSE(s) << c.name;
        EXPECT_EQ(frames, 0) << c.name;
        if (c.message != nullptr) {
            EXPECT_TRUE(messages.contains(c.message)) << c.name;
            EXPECT_TRUE(messages.contains(std::string(path.utf8_str()))) << c.name;
        } else {
            // The unsupported bit depth is the one case that is refused without a message; only
            // the log tells why.
            EXPECT_TRUE(messages.texts.empty()) << c.name;
            EXPECT_TRUE(log.contains(ULX_LOG_ERROR, "Wrong m_iFormatTag, 1, 12 bps")) << c.name;
        }
    }
}

TEST(kwxmmFileHandling, OpeningFailures)
{
    MessageCapture messages;
    LogCapture log;
    const wxString missing = testPath(kFolder, "does-not-exist.wav");
    kwxmmFileHandling f(missing, 1, false);
    EXPECT_FALSE(f.IsOpened());
    EXPECT_EQ(f.getWaveChannels(), 0);
    EXPECT_EQ(f.getWaveSamples(), 0);
    // The single message comes from opening. The getters called on the closed object return 0 and
    // add no message of their own.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], std::string("The file ") + std::string(missing.utf8_str()) + "\ndoes not seem to exist.");

    const wxString notRiff = testPath(kFolder, "not-riff.wav");
    // This header has the full 12 bytes, so it is refused for its identifier. The three-byte file
    // below fails earlier, on the length of the header read.
    writeBytes(notRiff, {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    kwxmmFileHandling g(notRiff, 1, false);
    EXPECT_FALSE(g.IsOpened());
    const wxString shortFile = testPath(kFolder, "short.wav");
    writeBytes(shortFile, {'R', 'I', 'F'});
    kwxmmFileHandling h(shortFile, 1, false);
    EXPECT_FALSE(h.IsOpened());
    EXPECT_EQ(messages.texts.size(), 1u) << "a wrong header is only logged";
    EXPECT_TRUE(log.contains(ULX_LOG_ERROR, "Could not open file " + std::string(missing.utf8_str())));
    EXPECT_TRUE(log.contains(ULX_LOG_WARNING, "File " + std::string(notRiff.utf8_str()) + " is not a riff file..."));
    EXPECT_TRUE(log.contains(ULX_LOG_ERROR, "kwxmmFileHandling::Open iReadBytes != getSizeofMMSUBCHUNKHEADER()"));
}

TEST(kwxmmFileHandling, ReadNextChunkWalksKnownAndUnknownChunks)
{
    const wxString path = testPath(kFolder, "walk.wav");
    writeBytes(path, riffFile({riffChunk("zzzz", {9, 9}), riffChunk("LIST", {1, 2, 3}), riffChunk("9 a!", {1})}));
    kwxmmFileHandling f(path, 1, false);
    ASSERT_TRUE(f.IsOpened());
    // The start values differ from the expected results, so the call must overwrite all three
    // outputs. The odd pointer is never dereferenced.
    unsigned char* payload = reinterpret_cast<unsigned char*>(1);
    long long size = -1;
    int index = 99;
    // An unknown identifier is no error: the call succeeds and skips the chunk, with a null
    // payload, size 0 and index -1. Callers must test the payload, not just the return value.
    EXPECT_TRUE(f.ReadNextChunk(&payload, &size, &index));
    EXPECT_EQ(payload, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(f.ReadNextChunk(&payload, &size, &index));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(index, KWX_CHUNK_LIST);
    EXPECT_EQ(payload[2], 3);
    // The next call overwrites the pointer, so the array has to be freed first.
    delete[] payload;
    // Four identifier characters plus the terminating zero.
    char name[5];
    EXPECT_EQ(f.figureOutChunkId(name), KWX_CHUNK_LIST);
    EXPECT_STREQ(name, "LIST");
    EXPECT_EQ(f.GetChunkNameAsString(), "LIST");
    // "!" is not allowed in an id: the object turns invalid and refuses to read on.
    EXPECT_FALSE(f.ReadNextChunk(&payload, &size, &index));
    EXPECT_FALSE(f.IsOpened());
    EXPECT_FALSE(f.EnterNextChunk());
}

TEST(kwxmmFileHandling, EncodingChunkIsWrittenAndRead)
{
    const wxString none = testPath(kFolder, "enc-none.wav");
    {
        kwxmmFileHandling f(none, 1, true);
        EXPECT_TRUE(f.setEncoding(0, wxString()));
    }
    // Number 0 with an empty text means no encoding, so no chunk is written and just the 12-byte
    // file header remains.
    EXPECT_EQ(readBytes(none).size(), 12u);

    const wxString seven = testPath(kFolder, "enc-seven.ewav");
    {
        kwxmmFileHandling f(seven, 1, true);
        EXPECT_TRUE(f.setEncoding(7, wxString()));
        // A negative number is refused and writes nothing, as the exact file size below confirms.
        EXPECT_FALSE(f.setEncoding(-3, wxString()));
    }
    const Bytes b = readBytes(seven);
    ASSERT_EQ(b.size(), 12u + 8u + 128u);
    EXPECT_EQ(0, std::memcmp(b.data() + 12, "kwxe", 4));
    EXPECT_EQ(b[16], 128);
    // The number is stored as text, the character 7 and not the value 7, and the rest of the 128
    // bytes is zero.
    EXPECT_EQ(b[20], '7');
    for (size_t i = 21; i < b.size(); ++i)
        EXPECT_EQ(b[i], 0) << i;
    kwxmmFileHandling r(seven, 1, false);
    // Both variables start with values other than the expected ones, so getEncoding must fill in
    // the number and clear the text.
    int number = 0;
    wxString text = "x";
    EXPECT_TRUE(r.getEncoding(number, text));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(text.empty());

    const wxString named = testPath(kFolder, "enc-text.ewav");
    {
        kwxmmFileHandling f(named, 1, true);
        // A text alone is enough to get an encoding chunk written, even when the number is 0.
        EXPECT_TRUE(f.setEncoding(0, "studio"));
    }
    kwxmmFileHandling t(named, 1, false);
    EXPECT_TRUE(t.getEncoding(number, text));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(text, "studio");

    const wxString plainPath = testPath(kFolder, "enc-plain.wav");
    writeBytes(plainPath, riffFile({riffChunk("fmt ", fmtPayload(3, 1, 48000, 32, 4))}));
    kwxmmFileHandling plain(plainPath, 1, false);
    EXPECT_FALSE(plain.getEncoding(number, text));
}

TEST(kwxmmFileHandling, EncodedFileRoundTripsAndHidesItsSamples)
{
    const wxString path = testPath(kFolder, "impulse.ewav");
    std::vector<float> samples(301);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(0.1f * static_cast<float>(i)) * std::exp(-0.01f * static_cast<float>(i));
    {
        kwxmmFileHandling f(path, 1, true);
        // The encoding is set before the samples are saved, so its chunk comes first in the file
        // and the number is known when the payload is scrambled.
        ASSERT_TRUE(f.setEncoding(12345, wxString()));
        ASSERT_TRUE(f.saveWaveData(samples.data(), 301, 1, 44100));
    }
    // The stored payload is the plain bytes XORed with the documented keystream.
    const Bytes b = readBytes(path);
    // File header 12, encoding chunk 8 + 128, fmt chunk 8 + 16 and data header 8 put the payload
    // at 180. The file ends after 1204 more bytes, at 1384.
    const size_t dataPos = 12 + 8 + 128 + 8 + 16 + 8;
    ASSERT_EQ(b.size(), dataPos + 301 * 4 + 0);
    for (size_t i = 0; i < 301 * 4; ++i) {
        unsigned char plain;
        std::memcpy(&plain, reinterpret_cast<const unsigned char*>(samples.data()) + i, 1);
        // The key position counts from the start of the payload, not of the file, so chunks placed
        // in front do not change the scrambled bytes.
        EXPECT_EQ(b[dataPos + i], plain ^ kwxEwavScrambler::keyByte(i, 12345)) << i;
    }
    // The reader is not given the number; it has to take it from the file.
    kwxmmFileHandling r(path, 1, false);
    ASSERT_TRUE(r.IsOpened());
    int frames = 0;
    std::unique_ptr<float[]> back(r.getWaveData(1000000, frames, KWX_CHUNK_DATA));
    ASSERT_TRUE(back);
    ASSERT_EQ(frames, 301);
    for (int i = 0; i < frames; ++i)
        EXPECT_EQ(back[i], samples[static_cast<size_t>(i)]);
    // Chunk reads unscramble too.
    kwxmmFileHandling walk(path, 1, false);
    // Finding the fmt chunk leaves the position there, so the next read delivers the data chunk
    // that follows it.
    ASSERT_TRUE(walk.FindChunk(KWX_CHUNK_FMT));
    unsigned char* payload = nullptr;
    long long size = 0;
    int index = -1;
    ASSERT_TRUE(walk.ReadNextChunk(&payload, &size, &index));
    EXPECT_EQ(index, KWX_CHUNK_DATA);
    ASSERT_EQ(size, 301 * 4);
    EXPECT_EQ(0, std::memcmp(payload, samples.data(), 301 * 4));
    delete[] payload;
}

TEST(kwxmmFileHandling, ScramblerIsItsOwnInverseAndWorksInPieces)
{
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    Bytes whole = data;
    kwxEwavScrambler::apply(whole.data(), whole.size(), 0, 99);
    EXPECT_NE(whole, data);
    Bytes pieces = data;
    kwxEwavScrambler::apply(pieces.data(), 3, 0, 99);
    // The third argument is the offset within the whole stream. Each piece must pass the bytes
    // already handled, 0, 3 and 503, or its keystream would start again and the result would
    // differ from the single pass.
    kwxEwavScrambler::apply(pieces.data() + 3, 500, 3, 99);
    kwxEwavScrambler::apply(pieces.data() + 503, 497, 503, 99);
    EXPECT_EQ(pieces, whole);
    // XOR with the same keystream a second time restores the input, so one function serves for
    // both directions.
    kwxEwavScrambler::apply(whole.data(), whole.size(), 0, 99);
    EXPECT_EQ(whole, data);
    Bytes untouched = data;
    // Number 0 stands for no encoding and leaves the bytes as they are.
    kwxEwavScrambler::apply(untouched.data(), untouched.size(), 0, 0);
    EXPECT_EQ(untouched, data);
}

TEST(kwxmmFileHandling, DamagedEncodingChunkRefusesSamples)
{
    const wxString path = testPath(kFolder, "bad-kwxe.ewav");
    // The chunk is 200 bytes long where the writer produces 128. Its leading digit looks usable,
    // yet the length alone must make the samples unavailable.
    Bytes longKwxe(200, 0);
    longKwxe[0] = '5';
    writeBytes(path, riffFile({riffChunk("kwxe", longKwxe), riffChunk("fmt ", fmtPayload(3, 1, 48000, 32, 4)),
                               riffChunk("data", Bytes(16, 0))}));
    kwxmmFileHandling f(path, 1, false);
    ASSERT_TRUE(f.IsOpened());
    // The count still comes from the headers, 16 bytes / 4 = 4 frames, so a positive count does
    // not promise readable samples.
    EXPECT_EQ(f.getWaveSamples(), 4);
    int frames = 0;
    std::unique_ptr<float[]> s(f.getWaveData(100, frames, KWX_CHUNK_DATA));
    EXPECT_FALSE(s);
}

TEST(kwxmmFileHandling, RewriteReplacesAPayloadInPlace)
{
    const wxString path = testPath(kFolder, "rewrite.wav");
    const unsigned char first[4] = {1, 2, 3, 4}, second[4] = {9, 8, 7, 6};
    {
        kwxmmFileHandling f(path, 1, true);
        ASSERT_TRUE(f.WriteCompleteChunk(KWX_CHUNK_LIST, first, 4));
        ASSERT_TRUE(f.WriteCompleteChunk(KWX_CHUNK_BEXT, first, 4));
        // No length is passed, so the buffer must hold as many bytes as the payload already in the
        // file, here 4.
        EXPECT_TRUE(f.ReWriteCompleteChunk(KWX_CHUNK_LIST, second));
        const unsigned char tail[2] = {5, 5};
        EXPECT_TRUE(f.WriteCompleteChunk(KWX_CHUNK_CART, tail, 2)) << "writing goes on where it was";
    }
    const Bytes b = readBytes(path);
    // The file header plus chunks of 8 + 4, 8 + 4 and 8 + 2 bytes make 46. The rewrite adds
    // nothing to the length.
    ASSERT_EQ(b.size(), 12u + 12u + 12u + 10u);
    // The LIST payload begins at 12 + 8 = 20 and the next chunk's at 24 + 8 = 32. The second check
    // shows that the rewrite stayed within its own chunk.
    EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 24), Bytes({9, 8, 7, 6}));
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 36), Bytes({1, 2, 3, 4}));

    const wxString other = testPath(kFolder, "rewrite-missing.wav");
    kwxmmFileHandling g(other, 1, true);
    // A chunk that was never written cannot be replaced, and the call does not add it.
    EXPECT_FALSE(g.ReWriteCompleteChunk(KWX_CHUNK_LIST, second));
}

TEST(kwxmmFileHandling, FreeHelpers)
{
    // Parsing stops at the first character that is not a digit. A sign or a leading space
    // therefore gives 0, and a number too large for long is held at LONG_MAX instead of wrapping.
    EXPECT_EQ(ourAtol("123abc"), 123);
    EXPECT_EQ(ourAtol("-5"), 0);
    EXPECT_EQ(ourAtol(" 7"), 0);
    EXPECT_EQ(ourAtol("99999999999999999999999"), LONG_MAX);
    const char block[2] = {1, 2};
    EXPECT_TRUE(isMemoryBlockValid(block, 2));
    EXPECT_FALSE(isMemoryBlockValid(nullptr, 2));
    EXPECT_FALSE(isMemoryBlockValid(block, 0));
    // The second argument asks for the Wave64 form, the four characters followed by the same
    // twelve bytes checked in the Wave64 round trip.
    const kwxChunkId data64 = kwxChunkIdFor(KWX_CHUNK_DATA, true);
    const unsigned char expected[16] = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    EXPECT_EQ(0, std::memcmp(data64.bytes, expected, 16));
    // The lookup ignores letter case, so this mixed spelling still finds the fact chunk.
    const unsigned char fact[4] = {'F', 'a', 'C', 't'};
    EXPECT_EQ(kwxChunkIndexOfFourcc(fact), KWX_CHUNK_FACT);
}
