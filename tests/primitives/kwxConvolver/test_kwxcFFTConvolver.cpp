/*
 * Checks the partitioned FFT convolver in its 512-point form, in float and double, and the factory
 * that picks among the sizes. setup builds the window and queues; prepare trims and normalises an
 * impulse, splits it into pieces of 256 samples and stores their spectra; processWet then
 * convolves and fades in. Processing before an impulse is prepared yields silence or leaves the
 * block alone. The tests read internal arrays directly, so they depend on the packed spectrum
 * layout and on the gain stored in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "convolverFixture.h"

namespace {

using Conv512F = kwxcFFTConvolver<float, 0, 9, 512>;
using Conv512D = kwxcFFTConvolver<double, 1, 9, 512>;

TEST(kwxcFFTConvolver, FactoryPicksTheSize)
{
    // Sizes 8 to 14 are used as given; the other values tried, 0 and negatives included, fall back
    // to 7.
    const int cases[][2] = {{8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14},
                            {7, 7}, {0, 7}, {-3, 7}, {15, 7}, {99, 7}};
    for (const auto& c : cases) {
        std::unique_ptr<II_fftconv<float, 0>> f(II_fftconv<float, 0>::createReverb(c[0]));
        std::unique_ptr<II_fftconv<double, 1>> d(II_fftconv<double, 1>::createReverb(c[0]));
        EXPECT_EQ(f->log2N, c[1]) << c[0];
        EXPECT_EQ(d->log2N, c[1]) << c[0];
        EXPECT_FALSE(f->enabled);
    }
    std::unique_ptr<II_fftconv<float, 0>> nine(II_fftconv<float, 0>::createReverb(9));
    EXPECT_NE(dynamic_cast<Conv512F*>(nine.get()), nullptr);
}

TEST(kwxcFFTConvolver, WetLevelGivesExactGainPairs)
{
    struct Case
    {
        float level;
        double wet, dry;
    };
    // wet is level / 10 and dry is 1 - wet, both rounded to float even in the double engine, as
    // the digits for 0.9 show. Level 12 is not clamped and makes dry negative. NaN and minus
    // infinity give the pair for level 0.5.
    const Case cases[] = {{10.0f, 1.0, 0.0},
                          {5.0f, 0.5, 0.5},
                          {0.0f, 0.0, 1.0},
                          {0.9f, 0.08999999612569809, 0.9100000262260437},
                          {12.0f, 1.2000000476837158, -0.20000004768371582},
                          {std::numeric_limits<float>::quiet_NaN(), 0.05000000074505806, 0.949999988079071},
                          {-std::numeric_limits<float>::infinity(), 0.05000000074505806, 0.949999988079071}};
    Conv512D conv;
    for (const auto& c : cases) {
        conv.setWetLin10(c.level);
        EXPECT_EQ(static_cast<double>(conv.wetGain), c.wet) << c.level;
        EXPECT_EQ(static_cast<double>(conv.dryGain), c.dry) << c.level;
    }
}

TEST(kwxcFFTConvolver, FreshObjectIsIdleAndSilencingItChangesNothing)
{
    Conv512F conv;
    conv.silenceBuffers();
    EXPECT_EQ(conv.partitionCount, 0);
    EXPECT_EQ(conv.streamChannels, 0);
    EXPECT_EQ(conv.fadeGain[0], 0.0f);
    EXPECT_EQ(conv.fadeGain[1], 0.0f);
    const FFT_CONVOLVER_SET zero;
    EXPECT_EQ(std::memcmp(&conv.settings, &zero, sizeof zero), 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(conv.sampleIn[c].size, 0);
        EXPECT_EQ(conv.impulseStore[c].size, 0);
        EXPECT_EQ(conv.inQueue[c].getCapacity(), 0);
        EXPECT_EQ(conv.outQueue[c].getFilled(), 0);
    }
    // Nothing prepared: the per-sample path gives 0, the block path leaves the buffer.
    conv.enabled = true;
    // enabled is set by hand, so here it is the lack of an impulse that stops both paths.
    EXPECT_EQ(conv.processWet(0.5f, 0, 2), 0.0f);
    float block[4] = {1, 2, 3, 4};
    conv.processWet(block, 4, 0, 2);
    float* chans[1] = {block};
    conv.process(chans, 4, 1);
    EXPECT_EQ(block[3], 4.0f);
}

TEST(kwxcFFTConvolver, FirstSetupBuildsWindowAndQueues)
{
    convtest::MessageCapture messages;
    Conv512F conv;
    FFT_CONVOLVER_SET s = convtest::recordFor("missing.wav");
    // The impulse file cannot be loaded; the window and queues must be built all the same.
    conv.setup(44100.0f, &s, wxString::FromUTF8(convtest::reverbDir()));
    ASSERT_EQ(conv.partitionWindow.size, 512);
    for (int j = 0; j < 512; ++j)
        ASSERT_EQ(conv.partitionWindow.data[j], j < 256 ? 1.0f : 0.0f) << j;
    EXPECT_EQ(conv.streamChannels, 2);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(conv.inQueue[c].getFilled(), 0);
        // 768 zeros, three hops of 256, lie ready so that reads before the first finished block
        // find data.
        ASSERT_EQ(conv.outQueue[c].getFilled(), 768);
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(conv.outQueue[c].getData()[i], 0.0f);
    }
    EXPECT_EQ(conv.wetGain, 0.5f);
    EXPECT_TRUE(messages.saw("Could not load file " + convtest::reverbDir() + "missing.wav"));
}

TEST(kwxcFFTConvolver, FadeInSteps)
{
    Conv512F f;
    Conv512D d;
    convtest::setupWithImpulse(f, {0.5}, 1, 44100, 44100.0f);
    convtest::setupWithImpulse(d, {0.5}, 1, 44100, 44100.0f);
    f.enabled = d.enabled = true;
    // Each call adds 0.001 while the gain is below 1, and the call after it has passed 1 sets it
    // to exactly 1. In double the sum passes 1 at call 1000 and is reset at 1001; in float it is
    // still just short at 1000, overshoots to about 1.00099 at 1001 and is reset at 1002.
    for (int k = 1; k <= 1002; ++k) {
        f.processWet(1.0f, 0, 2);
        d.processWet(1.0, 0, 2);
        if (k == 1) {
            EXPECT_EQ(f.fadeGain[0], 0.001f);
            EXPECT_EQ(d.fadeGain[0], 0.001);
        }
        if (k == 1000) {
            EXPECT_EQ(d.fadeGain[0], 1.0000000000000007);
        }
        if (k == 1001) {
            EXPECT_NEAR(f.fadeGain[0], 1.0009907f, 1e-7f);
            EXPECT_EQ(d.fadeGain[0], 1.0);
        }
        if (k == 1002) {
            EXPECT_EQ(f.fadeGain[0], 1.0f);
        }
    }
}

TEST(kwxcFFTConvolver, ThresholdValues)
{
    const float lead = std::exp(-32.0f / 8.656f);
    const float tail = std::exp(-96.0f / 8.656f);
    const float target = std::exp(-55.0f / 8.656f);
    EXPECT_FLOAT_EQ(lead, 0.024801338f);
    EXPECT_FLOAT_EQ(tail, 1.5255457e-5f);
    EXPECT_FLOAT_EQ(target, 0.0017398195f);

    Conv512D conv;
    convtest::setupWithImpulse(conv, {0.5}, 1, 22050, 22050.0f);
    // A sample exactly at the leading threshold does not count as loud.
    const double quiet[3] = {0.0, lead, 0.0};
    int frames = 3;
    ASSERT_TRUE(conv.prepare(quiet, frames, 1, 22050.0f, 22050.0f));
    EXPECT_EQ(frames, 3);
    // One float step above the threshold is loud: the zeros on both sides are cut and one frame
    // remains. In the case above nothing was loud, so all three stayed.
    const double loud[3] = {0.0, std::nextafter(lead, 1.0f), 0.0};
    frames = 3;
    ASSERT_TRUE(conv.prepare(loud, frames, 1, 22050.0f, 22050.0f));
    EXPECT_EQ(frames, 1);
}

// Time-domain samples of partition k of a channel, as prepared (gain included).
template <typename Conv>
std::vector<double> partitionSamples(Conv& conv, int channel, int k)
{
    using T = std::remove_reference_t<decltype(*conv.sampleIn[0].data)>;
    constexpr int n = Conv::H * 2;
    std::vector<T> spectrum(conv.impulseSpectra[channel][k], conv.impulseSpectra[channel][k] + n), x(n);
    conv.fft->do_ifft(spectrum.data(), x.data());
    return std::vector<double>(x.begin(), x.end()); // the unscaled inverse undoes 1/N
}

TEST(kwxcFFTConvolver, PrepareTrimsNormalisesAndPartitions)
{
    Conv512D conv;
    // At 22050 the rate factor 22050 / rate is 1, so the samples show the normalisation alone.
    convtest::setupWithImpulse(conv, {0.5}, 1, 22050, 22050.0f);

    // Stereo: the right channel starts the kept range; quiet frames inside stay.
    const double st[] = {0.02, 0.0, 0.01, 0.03, 0.3, 0.0, 0.0, 0.0, 0.0, 2e-5, 1.6e-5, 0.0, 1.5e-5, 0.0};
    // Right 0.03 in frame 1 exceeds the leading threshold of 0.0248, while left 0.02 in frame 0
    // does not. At the end, left 1.6e-5 in frame 5 is above the tail threshold of 1.5255e-5 and
    // 1.5e-5 in frame 6 is not.
    int frames = 7;
    ASSERT_TRUE(conv.prepare(st, frames, 2, 22050.0f, 22050.0f));
    EXPECT_EQ(frames, 5); // frames 1 .. 5
    EXPECT_EQ(conv.partitionCount, 1);
    const auto left = partitionSamples(conv, 0, 0);
    const auto right = partitionSamples(conv, 1, 0);
    // Each channel is scaled by its own RMS over the five kept frames, to the target 0.0017398195.
    const double rmsL = std::sqrt((0.01 * 0.01 + 0.3 * 0.3 + 1.6e-5 * 1.6e-5) / 5.0);
    EXPECT_NEAR(left[0], 0.01 * 0.0017398195 / rmsL, 1e-9);
    EXPECT_NEAR(left[1], 0.3 * 0.0017398195 / rmsL, 1e-9);
    EXPECT_NEAR(left[5], 0.0, 1e-12);
    double sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += right[i] * right[i];
    EXPECT_NEAR(std::sqrt(sum / 5.0), 0.0017398195, 1e-9);

    // Partition count: floor(length / H) + 1; an exact multiple ends with a silent partition.
    std::vector<double> h = convtest::untrimmedImpulse(512, 3u);
    frames = 512;
    ASSERT_TRUE(conv.prepare(h.data(), frames, 1, 22050.0f, 22050.0f));
    EXPECT_EQ(conv.partitionCount, 3);
    for (int j = 0; j < 512; ++j)
        ASSERT_EQ(conv.impulseSpectra[0][2][j], 0.0);
    // Zero length still leaves one partition: 0 / 256 + 1.
    frames = 0;
    ASSERT_TRUE(conv.prepare(h.data(), frames, 1, 22050.0f, 22050.0f));
    EXPECT_EQ(conv.partitionCount, 1);
    EXPECT_EQ(frames, 0);

    // Three channels: nothing copied, treated as quiet.
    frames = 10;
    ASSERT_TRUE(conv.prepare(h.data(), frames, 3, 22050.0f, 22050.0f));
    EXPECT_EQ(frames, 10);
    for (int j = 0; j < 512; ++j)
        ASSERT_EQ(conv.impulseSpectra[1][0][j], 0.0);
}

TEST(kwxcFFTConvolver, SpectrumGainFoldsRateAndLength)
{
    Conv512F conv;
    convtest::setupWithImpulse(conv, {0.5}, 1, 44100, 44100.0f);
    ASSERT_EQ(conv.partitionCount, 1);
    // A single sample of 0.5 normalises to 0.0017398195; its spectrum is flat.
    const double expected = 0.0017398195 * (22050.0 / 44100.0) / 512.0;
    // The expected value is about 1.7e-6. Because the sample sits at index 0, the bins have no
    // phase: equal real parts here and zero imaginary slots below.
    for (int k = 0; k <= 256; ++k)
        ASSERT_NEAR(conv.impulseSpectra[0][0][k], expected, 1e-12) << k;
    for (int k = 257; k < 512; ++k)
        ASSERT_NEAR(conv.impulseSpectra[0][0][k], 0.0, 1e-12) << k;
}

TEST(kwxcFFTConvolver, QuietImpulseIsKeptAsLoaded)
{
    Conv512D conv;
    convtest::setupWithImpulse(conv, {0.5}, 1, 22050, 22050.0f);
    const double quiet[] = {0.01, -0.02, 0.005, 0.0, 0.0, 0.0};
    int frames = 6;
    // The peak of 0.02 is below 0.0248, so nothing counts as loud, and even the differing rates
    // cause no resampling; at half or double rate the count would be 3 or 12.
    ASSERT_TRUE(conv.prepare(quiet, frames, 1, 44100.0f, 22050.0f));
    EXPECT_EQ(frames, 6); // not trimmed, not resampled
    const auto x = partitionSamples(conv, 0, 0);
    EXPECT_NEAR(x[1], -0.02, 1e-15);
}

} // namespace
