/*
 * Drives setup with settings records and impulse files and checks what the convolver then holds:
 * the raw record, the path it tried, the wet gain, the partition count and the stored impulse. The
 * loading tests write a wave file through the convtest helpers, name it in a FFT_CONVOLVER_SET,
 * call setup with a rate and a folder, and read the convolver's public members. A failed load is
 * observed through a MessageCapture, which has to exist before the setup call it watches. In the
 * 512-sample instances a partition covers 256 frames, so L frames need L / 256 + 1 partitions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "convolverFixture.h"

namespace {

using Conv512F = kwxcFFTConvolver<float, 0, 9, 512>;
using Conv512D = kwxcFFTConvolver<double, 1, 9, 512>;

// Joins the stored samples of both channels as bytes, so two snapshots compare bit for bit. The
// element count is scaled by the element size because the pointer steps through bytes.
template <typename Conv>
std::vector<unsigned char> impulseBytes(const Conv& conv)
{
    std::vector<unsigned char> bytes;
    for (int c = 0; c < 2; ++c) {
        const auto* p = reinterpret_cast<const unsigned char*>(conv.impulseStore[c].data);
        bytes.insert(bytes.end(), p, p + sizeof(*conv.impulseStore[c].data) * conv.impulseStore[c].size);
    }
    return bytes;
}

// Interleaves two channels: {1, 2} and {3, 4} become 1, 3, 2, 4. Only the length of l bounds the
// loop, so r must be at least as long.
std::vector<double> stereo(const std::vector<double>& l, const std::vector<double>& r)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < l.size(); ++i) {
        v.push_back(l[i]);
        v.push_back(r[i]);
    }
    return v;
}

TEST(FFT_CONVOLVER_SET, LayoutAndRoundTrip)
{
    FFT_CONVOLVER_SET s;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&s);
    for (std::size_t i = 0; i < sizeof s; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(offsetof(FFT_CONVOLVER_SET, nameIsRelative), 256u);
    EXPECT_EQ(offsetof(FFT_CONVOLVER_SET, halfRate), 260u);
    EXPECT_EQ(offsetof(FFT_CONVOLVER_SET, wet), 264u);
    EXPECT_EQ(offsetof(FFT_CONVOLVER_SET, reservedWord), 268u);
    EXPECT_EQ(offsetof(FFT_CONVOLVER_SET, reserved), 272u);
    // The pattern gives neighbouring bytes different values, so a shifted or dropped field would
    // show. It wraps past 255: index 37 gives 260, stored as 4.
    unsigned char raw[336];
    for (int i = 0; i < 336; ++i)
        raw[i] = static_cast<unsigned char>(i * 7 + 1);
    raw[256] = 1; // 1 is not 2006: false
    raw[257] = raw[258] = raw[259] = 0;
    std::memcpy(&s, raw, sizeof raw);
    EXPECT_FALSE(s.nameIsRelative);
    Conv512F conv;
    conv.setup(44100.0f, &s, "/nowhere/");
    // The reserved words are compared too, so setup has to keep the record as it came, even though
    // this load cannot succeed.
    EXPECT_EQ(std::memcmp(&conv.settings, raw, sizeof raw), 0);
}

TEST(kwxcFFTConvolverSetup, PathComposition)
{
    convtest::MessageCapture messages;
    Conv512F conv;
    FFT_CONVOLVER_SET s = convtest::recordFor("x.wav");
    // Folder and name are joined without adding a separator, so the caller has to supply the
    // trailing slash.
    conv.setup(44100.0f, &s, "/S/reverbs");
    EXPECT_TRUE(messages.saw("Could not load file /S/reverbsx.wav"));
    // The bytes are written directly because assigning a bool would store 2006 or 0. The word 1
    // reads as false, so the name is used alone and the folder is ignored.
    std::memcpy(&s.nameIsRelative, "\x01\0\0\0", 4);
    std::snprintf(s.fileName, sizeof s.fileName, "/abs/y.wav");
    conv.setup(44100.0f, &s, "/S/reverbs/");
    EXPECT_TRUE(messages.saw("Could not load file /abs/y.wav"));
    // A name without a terminating zero stops at the end of its field.
    std::memset(s.fileName, 'a', sizeof s.fileName);
    conv.setup(44100.0f, &s, "/S/");
    EXPECT_TRUE(messages.saw("Could not load file " + std::string(256, 'a')));
}

// The gain is a tenth of the stored level after the float has been sanitised on reading: NaN and
// infinity read as 0.5 and give 0.05, a denormal reads as 0. The named file does not exist, so the
// level has to be taken over even when the load fails.
TEST(kwxcFFTConvolverSetup, WetLevelFromTheRecord)
{
    struct Case
    {
        float stored, wet;
    };
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.05f},
                          {std::numeric_limits<float>::infinity(), 0.05f},
                          {1e-40f, 0.0f},
                          {12.0f, 1.2f}};
    Conv512F conv;
    for (const auto& c : cases) {
        FFT_CONVOLVER_SET s = convtest::recordFor("none.wav", false, c.stored);
        conv.setup(44100.0f, &s, "/nowhere/");
        EXPECT_EQ(conv.wetGain, c.wet) << c.stored;
    }
}

TEST(kwxcFFTConvolverSetup, LoadsMonoStereoAndHalfRate)
{
    const auto h = convtest::untrimmedImpulse(2000, 81u);
    Conv512D conv;
    conv.enabled = true;
    convtest::setupWithImpulse(conv, h, 1, 44100, 44100.0f, "mono.wav");
    // 2000 / 256 is 7, so eight partitions. A mono file has to fill both channels with the same
    // spectra.
    EXPECT_EQ(conv.partitionCount, 2000 / 256 + 1);
    EXPECT_TRUE(conv.enabled); // setup leaves it alone
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(conv.impulseSpectra[0][1][k], conv.impulseSpectra[1][1][k]);

    convtest::setupWithImpulse(conv, stereo(h, convtest::untrimmedImpulse(2000, 82u)), 2, 44100, 44100.0f, "st.wav");
    EXPECT_EQ(conv.partitionCount, 2000 / 256 + 1);
    // The right channel comes from another seed, so equal bins here would mean that one channel
    // was used twice.
    EXPECT_NE(conv.impulseSpectra[0][1][3], conv.impulseSpectra[1][1][3]);

    // Half rate at 44100 Hz: converted to 22050 Hz, 1000 frames.
    convtest::setupWithImpulse(conv, h, 1, 44100, 44100.0f, "half.wav", true);
    EXPECT_EQ(conv.partitionCount, 1000 / 256 + 1);
}

TEST(kwxcFFTConvolverSetup, FailedLoadsKeepThePreviousImpulse)
{
    const std::string dir = convtest::reverbDir();
    const auto h = convtest::untrimmedImpulse(900, 91u);
    std::vector<float> four(4 * 100, 0.5f), good(h.begin(), h.end());
    convtest::writeFloatWave(dir + "four.wav", four, 4, 44100);
    convtest::writeFloatWave(dir + "short.wav", good, 1, 44100, 5000);
    convtest::writeFloatWave(dir + "rate0.wav", good, 1, 0);
    convtest::writeFloatWave(dir + "rateHigh.wav", good, 1, 2000000);
    // 10 s at 8 kHz plus one frame: longer than the convolver takes.
    std::vector<float> longer(80001, 0.0f);
    // Sound in the first and last frame keeps all 80001 frames significant, so the length cannot
    // shrink by dropping silent ends.
    longer.front() = 0.5f;
    longer.back() = 0.5f;
    convtest::writeFloatWave(dir + "long.wav", longer, 1, 8000);
    std::FILE* junk = std::fopen((dir + "junk.wav").c_str(), "wb");
    std::fputs("this is not a wave file", junk);
    std::fclose(junk);

    // Each name starts from a fresh convolver with a good impulse of 900 frames, four partitions,
    // so one failure cannot hide behind another. The empty name leaves just the folder as the
    // path.
    for (const char* name : {"missing.wav", "four.wav", "short.wav", "rate0.wav", "rateHigh.wav", "long.wav",
                             "junk.wav", ""}) {
        Conv512F conv;
        convtest::setupWithImpulse(conv, h, 1, 8000, 8000.0f, "good.wav");
        ASSERT_EQ(conv.partitionCount, 900 / 256 + 1);
        const auto before = impulseBytes(conv);
        // Created after the good load, so the records belong to the failing setup alone.
        convtest::MessageCapture messages;
        FFT_CONVOLVER_SET s = convtest::recordFor(name);
        conv.setup(8000.0f, &s, wxString::FromUTF8(dir));
        EXPECT_EQ(conv.partitionCount, 900 / 256 + 1) << name;
        EXPECT_EQ(impulseBytes(conv), before) << name;
        EXPECT_TRUE(messages.saw("Could not load file " + dir + name)) << name;
        EXPECT_EQ(messages.records.back().style & 0xFF, 4) << name;
    }

    // A processing rate that cannot be converted to is a failed load as well.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Conv512F conv;
        convtest::setupWithImpulse(conv, h, 1, 8000, 8000.0f, "good.wav");
        const auto before = impulseBytes(conv);
        convtest::MessageCapture messages;
        // The record names the file that was just loaded at 8000 Hz, so the rate is the only thing
        // that changes. NaN needs its own case because it compares false with every limit.
        FFT_CONVOLVER_SET s = convtest::recordFor("good.wav");
        conv.setup(rate, &s, wxString::FromUTF8(dir));
        EXPECT_EQ(impulseBytes(conv), before) << rate;
        EXPECT_TRUE(messages.saw("Could not load file " + dir + "good.wav")) << rate;
    }
}

TEST(kwxcFFTConvolverSetup, LongFilesAreCutAtAMillionFrames)
{
    std::vector<double> h(1500000, 0.0);
    h.front() = 0.5;
    // This is the last frame before the cut, and the sample at the very end lies beyond it. The
    // kept part therefore has sound up to its end.
    h[999999] = 0.25;
    h.back() = 0.5;
    kwxcFFTConvolver<float, 0, 14, 16384> conv;
    convtest::setupWithImpulse(conv, h, 1, 1000000, 1000000.0f, "long1m.wav");
    // 1000000 / 8192 is 122, so 123 partitions; the whole file would have needed 184.
    EXPECT_EQ(conv.partitionCount, 1000000 / 8192 + 1);
}

TEST(kwxcFFTConvolverSetup, SecondSetupKeepsStreamingState)
{
    Conv512F conv;
    const auto h = convtest::untrimmedImpulse(300, 95u);
    convtest::setupWithImpulse(conv, h, 1, 44100, 44100.0f);
    // 700 samples are two half blocks of 256 and 188 more, so the second setup meets a partly
    // filled input queue.
    std::vector<float> buf(700, 0.5f);
    conv.processWet(buf.data(), 700, 0, 2);
    conv.fadeGain[0] = 0.25f;
    const int in = conv.inQueue[0].getFilled();
    // Copied out because getData points into the queue itself, which the next setup could
    // overwrite.
    std::vector<float> queued(conv.outQueue[0].getData(), conv.outQueue[0].getData() + conv.outQueue[0].getFilled());
    convtest::setupWithImpulse(conv, h, 1, 44100, 44100.0f);
    EXPECT_EQ(conv.inQueue[0].getFilled(), in);
    EXPECT_EQ(conv.fadeGain[0], 0.25f);
    EXPECT_EQ(std::vector<float>(conv.outQueue[0].getData(), conv.outQueue[0].getData() + conv.outQueue[0].getFilled()),
              queued);
}

TEST(kwxcFFTConvolverSetup, NonFiniteSamplesDoNotPoisonTheImpulse)
{
    // One NaN that reached the FFT would spread to all bins of its block, so bad samples have to
    // be replaced before the impulse is transformed.
    std::vector<double> h = convtest::untrimmedImpulse(400, 97u);
    h[10] = std::numeric_limits<double>::quiet_NaN();
    h[20] = std::numeric_limits<double>::infinity();
    Conv512F conv;
    convtest::setupWithImpulse(conv, h, 1, 44100, 44100.0f, "nan.wav");
    ASSERT_TRUE(conv.isPrepared());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < conv.impulseStore[c].size; ++i)
            ASSERT_TRUE(std::isfinite(conv.impulseStore[c].data[i])) << i;
}

} // namespace
