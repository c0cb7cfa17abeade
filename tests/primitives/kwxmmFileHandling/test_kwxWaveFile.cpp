/*
 * Checks the simple wave reader and writer against files the tests put in a folder of their own.
 * One test writes float audio with the writer and reads it back, so both halves must agree on
 * container, encoding and sample values. The other assembles its files byte by byte, which pins
 * down sample scaling and error codes without help from the writer. A read returns a result with
 * an error code and a message, while the audio lands in the content object passed in.
 */
#include "kwxTestFiles.h"
#include "kwxWaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kwxtest;

namespace {
const std::string kFolder = "wavefile";
}

TEST(kwxWaveFile, FloatRoundTripInBothContainersAndEncodings)
{
    std::vector<std::vector<float>> stereo(2, std::vector<float>(777));
    for (size_t i = 0; i < 777; ++i) {
        stereo[0][i] = std::sin(0.01f * static_cast<float>(i));
        // The second channel is a scaled, inverted copy of the first, so swapped channels show up
        // as wrong values.
        stereo[1][i] = -0.5f * stereo[0][i];
    }
    for (bool wave64 : {false, true}) {
        for (int encoding : {0, 3}) {
            const wxString path = testPath(kFolder, "rt-" + std::to_string(wave64) + "-" + std::to_string(encoding));
            const kwxWaveResult w = kwxWriteFloatWaveFile(path, stereo, 96000, encoding, wave64);
            ASSERT_TRUE(w) << w.message;
            // A float converts to double without loss, so the samples can be compared below for
            // equality, with no tolerance.
            kwxWaveContent<double> d;
            const kwxWaveResult r = kwxReadWaveFile(path, d);
            ASSERT_TRUE(r) << r.message;
            EXPECT_EQ(d.sampleRate, 96000);
            EXPECT_EQ(d.channelCount(), 2);
            EXPECT_EQ(d.frames(), 777);
            EXPECT_EQ(d.encoded, encoding != 0);
            EXPECT_EQ(d.formatTag, 3);
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < 777; ++i)
                    ASSERT_EQ(d.channels[c][i], static_cast<double>(stereo[c][i]));
            // The limit cuts the delivered frames to 100, but framesInFile still reports the full
            // 777.
            kwxWaveContent<float> limited;
            ASSERT_TRUE(kwxReadWaveFile(path, limited, 100));
            EXPECT_EQ(limited.frames(), 100);
            EXPECT_EQ(limited.framesInFile, 777);
        }
    }
}

TEST(kwxWaveFile, ReadsPcmAndReportsClearErrors)
{
    // 16-bit mono PCM written by hand.
    const wxString pcm = testPath(kFolder, "pcm16.wav");
    // Samples are little-endian: FF 7F is 32767 and must give 1.0, while 00 80 is -32768 and lands
    // just below -1.
    writeBytes(pcm, riffFile({riffChunk("fmt ", fmtPayload(1, 1, 22050, 16, 2)), riffChunk("data", {0xFF, 0x7F, 0x00, 0x80})}));
    kwxWaveContent<float> c;
    ASSERT_TRUE(kwxReadWaveFile(pcm, c));
    EXPECT_EQ(c.sampleRate, 22050);
    ASSERT_EQ(c.frames(), 2);
    EXPECT_FLOAT_EQ(c.channels[0][0], 1.0f);
    EXPECT_FLOAT_EQ(c.channels[0][1], static_cast<float>(-32768.0 / 32767.0));

    // An extensible-format 24-bit file names PCM in its sub-format.
    ByteBuilder ext;
    ext.raw(fmtPayload(0xFFFE, 1, 48000, 24, 3)).u16(22).u16(24).u32(4).u16(1).zeros(14);
    const wxString extPath = testPath(kFolder, "extensible.wav");
    writeBytes(extPath, riffFile({riffChunk("fmt ", ext.b), riffChunk("data", {0x00, 0x00, 0x40})}));
    ASSERT_TRUE(kwxReadWaveFile(extPath, c));
    // The bytes 00 00 40 are 0x400000, and shifted up 8 bits they make 1073741824. The divisor is
    // 32767 * 65536, so 24-bit samples share the scale of the 16-bit ones and the result is about
    // 0.500015.
    EXPECT_FLOAT_EQ(c.channels[0][0], static_cast<float>(1073741824.0 / 2147418112.0));

    // Non-finite float samples become 0 and are counted.
    const wxString nanPath = testPath(kFolder, "nan.wav");
    ByteBuilder nanData;
    nanData.f32(std::numeric_limits<float>::quiet_NaN()).f32(0.5f);
    writeBytes(nanPath, riffFile({riffChunk("fmt ", fmtPayload(3, 1, 48000, 32, 4)), riffChunk("data", nanData.b)}));
    ASSERT_TRUE(kwxReadWaveFile(nanPath, c));
    EXPECT_EQ(c.replacedSamples, 1);
    EXPECT_EQ(c.channels[0][0], 0.0f);

    struct Case
    {
        const char* name;
        Bytes bytes;
        kwxWaveError error;
    };
    // Twelve bytes divide evenly by the block sizes 6 and 2 used below, so a case fails for its
    // format fields and not for a partial frame.
    const Bytes data = riffChunk("data", Bytes(12, 0));
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, kwxWaveError::notAWaveFile},
        {"three-ch", riffFile({riffChunk("fmt ", fmtPayload(1, 3, 48000, 16, 6)), data}), kwxWaveError::badChannels},
        {"rate-zero", riffFile({riffChunk("fmt ", fmtPayload(1, 1, 0, 16, 2)), data}), kwxWaveError::badSampleRate},
        {"twelve-bit", riffFile({riffChunk("fmt ", fmtPayload(1, 1, 8000, 12, 2)), data}), kwxWaveError::unsupportedFormat},
        {"no-data", riffFile({riffChunk("fmt ", fmtPayload(1, 1, 8000, 16, 2))}), kwxWaveError::noData},
        {"no-fmt", riffFile({data}), kwxWaveError::noFormat},
    };
    MessageCapture messages;
    for (const Case& k : cases) {
        const wxString path = testPath(kFolder, std::string("err-") + k.name);
        writeBytes(path, k.bytes);
        kwxWaveContent<float> out;
        const kwxWaveResult r = kwxReadWaveFile(path, out);
        EXPECT_EQ(r.error, k.error) << k.name;
        EXPECT_FALSE(r.message.empty()) << k.name;
        EXPECT_TRUE(out.channels.empty()) << k.name;
    }
    kwxWaveContent<float> out;
    EXPECT_EQ(kwxReadWaveFile(testPath(kFolder, "missing.wav"), out).error, kwxWaveError::cannotOpen);
    EXPECT_TRUE(messages.texts.empty()) << "the simple reader never shows messages";
    EXPECT_EQ(kwxWriteFloatWaveFile(testPath(kFolder, "x.wav"), nullptr, 1, 1, 48000).error, kwxWaveError::badArguments);
}
