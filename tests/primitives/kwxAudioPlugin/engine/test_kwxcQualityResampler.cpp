// The quality engine's resampler against independent closed forms: the
// bilinear Butterworth magnitude and the linear-interpolation rule.
#include "kwxcQualityResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// |H| of an order-8 bilinear Butterworth low-pass with its corner at fc
// (fractions of the sampling rate).
double butterworthDb(double f, double fc)
{
    const double r = std::tan(kPi * f) / std::tan(kPi * fc);
    return -10.0 * std::log10(1.0 + std::pow(r, 16));
}

// Response of one stage at f (fraction of the rate), from the DFT of its
// impulse response; the response decays far below double resolution.
double stageDb(double f)
{
    but8pole025 stage;
    std::complex<double> sum = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const double y = stage.process(i == 0 ? 1.0 : 0.0, 0);
        sum += y * std::polar(1.0, -2.0 * kPi * f * i);
    }
    return 20.0 * std::log10(std::abs(sum));
}

} // namespace

TEST(but8pole025, StageGainIsTheInputScaling)
{
    but8pole025 stage;
    // With all histories at zero, the recursion adds nothing to the first output, which leaves
    // just the scaled input. A changed scale factor shows up here before it blurs into the
    // response tests.
    EXPECT_DOUBLE_EQ(stage.process(1.0, 0), 1.0 / 9266.871417);
    // The other channel's history is untouched.
    for (double v : stage.in[1])
        EXPECT_EQ(v, 0.0);
}

TEST(but8pole025, ResponseFollowsTheButterworthMagnitude)
{
    struct Case
    {
        double f;
        double expectDb;
        double tolerance;
    };
    // The tolerance widens with attenuation, from 1e-4 dB at zero frequency to 0.05 dB at 0.25,
    // where the level is about -61.2 dB. The entry at 0.125 is the corner itself, written as a
    // literal so that it does not depend on the helper.
    const Case cases[] = {
        {0.0, 0.0, 1e-4},
        {0.05, butterworthDb(0.05, 0.125), 1e-3},
        {0.125, -3.0103, 2e-3},
        {0.15, butterworthDb(0.15, 0.125), 5e-3},
        {0.25, butterworthDb(0.25, 0.125), 0.05},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stageDb(c.f), c.expectDb, c.tolerance) << "f = " << c.f;
    EXPECT_LE(stageDb(0.25), -61.0);
    EXPECT_NEAR(stageDb(0.15), -14.5, 0.1);
}

template <typename E>
class ResamplerTest : public ::testing::Test
{
};
struct RealTime
{
    using T = float;
    static constexpr int Q = 0;
};
struct Quality
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(ResamplerTest, Engines);

TYPED_TEST(ResamplerTest, RealTimeEnginePassesThroughAndQualityQuadruples)
{
    using T = typename TypeParam::T;
    kwxcQualityResampler<T, TypeParam::Q> r;
    kwxSafeStorage<T> bufs[2];
    // Upsampling works in place, so a buffer needs room for kFactor times the input frames: 16
    // frames at a factor of 4 fill all 64 slots.
    bufs[0].reset(64);
    bufs[1].reset(64);
    for (int i = 0; i < 16; ++i)
        bufs[0].data[i] = static_cast<T>(i);
    const int n = r.upsample(bufs, 2, 16);
    const int factor = kwxcQualityResampler<T, TypeParam::Q>::kFactor;
    EXPECT_EQ(n, 16 * factor);
    // The count passed to downsample is in frames at the base rate, the same 16 given to upsample,
    // and not the enlarged count that upsample returned.
    EXPECT_EQ(r.downsample(bufs, 2, 16), 16);
    if (TypeParam::Q == 0) {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bufs[0].data[i], static_cast<T>(i));
    }
}

// Each input frame becomes four samples that step from the previous frame to the current one,
// ending exactly on it. From last = 0 to 1 the steps are 0.25, 0.5, 0.75, 1; the next frame, 0,
// brings them back down. The four inputs sit packed at the front of the array and are spread out
// over it in place.
TEST(QualityResampler, FirstUpsampledImpulseIsQuarterSteps)
{
    std::vector<double> data(16, 0.0);
    data[0] = 1.0;
    double last = 0.0;
    kwxcQualityResampler<double, 1>::spreadAndInterpolate(data.data(), 4, last);
    const double expect[16] = {0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(data[i], expect[i]) << i;
    // What is carried to the next block is the final input frame, here 0, and not the impulse.
    EXPECT_EQ(last, 0.0);
}

TEST(QualityResampler, UpsampleIsInterpolationThenTwoStages)
{
    kwxcQualityResampler<double, 1> r;
    kwxSafeStorage<double> bufs[2];
    bufs[0].reset(32);
    bufs[1].reset(32);
    bufs[0].data[0] = 1.0;
    ASSERT_EQ(r.upsample(bufs, 1, 8), 32);
    but8pole025 s1, s2;
    const double interp[8] = {0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0};
    for (int i = 0; i < 32; ++i) {
        const double x = i < 8 ? interp[i] : 0.0;
        // Both reference stages start from zero and see the samples in order, as the resampler's
        // own do. Since x is the interpolated ramp, this checks the interpolation, the two-stage
        // cascade and its channel 0 state together.
        EXPECT_DOUBLE_EQ(bufs[0].data[i], s2.process(s1.process(x, 0), 0)) << i;
    }
    // Mono block: channel 1's histories stay as they were.
    for (double v : r.upsampleFilters[0].in[1])
        EXPECT_EQ(v, 0.0);
}

TEST(QualityResampler, ConstantSignalSettlesAtOneBothWays)
{
    kwxcQualityResampler<double, 1> r;
    kwxSafeStorage<double> bufs[2];
    bufs[0].reset(4 * 64);
    bufs[1].reset(4 * 64);
    // The filters keep their state between blocks, so the start-up transient dies out over 40
    // blocks. The input has to be rewritten each time because both calls overwrite the buffers;
    // the round trip then leaves 64 frames at the front, which should have unit gain.
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 64; ++i) {
            bufs[0].data[i] = 1.0;
            bufs[1].data[i] = 1.0;
        }
        r.upsample(bufs, 2, 64);
        r.downsample(bufs, 2, 64);
    }
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(bufs[0].data[i], 1.0, 1e-8); // the taps are given to ten digits
        EXPECT_NEAR(bufs[1].data[i], 1.0, 1e-8);
    }
}

TEST(QualityResampler, DownsampleAveragesFourFilteredSamples)
{
    kwxcQualityResampler<double, 1> r;
    kwxSafeStorage<double> bufs[2];
    bufs[0].reset(16);
    bufs[1].reset(16);
    for (int i = 0; i < 16; ++i)
        bufs[0].data[i] = std::sin(0.3 * i);
    std::vector<double> filtered(16);
    but8pole025 s1, s2;
    // All sixteen samples go through both stages before any averaging, since the filter state
    // depends on the samples that the decimation drops. Output 0 is then the mean of filtered
    // samples 0 to 3, output 1 that of 4 to 7.
    for (int i = 0; i < 16; ++i)
        filtered[i] = s2.process(s1.process(std::sin(0.3 * i), 0), 0);
    ASSERT_EQ(r.downsample(bufs, 1, 4), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(bufs[0].data[k],
                         (filtered[4 * k] + filtered[4 * k + 1] + filtered[4 * k + 2] + filtered[4 * k + 3]) * 0.25);
}

TEST(QualityResampler, OneFrameBlocksAndEmptyBlocks)
{
    kwxcQualityResampler<double, 1> r;
    kwxSafeStorage<double> bufs[2];
    bufs[0].reset(8);
    bufs[1].reset(8);
    // Zero frames: nothing moves.
    EXPECT_EQ(r.upsample(bufs, 2, 0), 0);
    EXPECT_EQ(r.downsample(bufs, 2, 0), 0);
    EXPECT_EQ(r.lastInputSample[0], 0.0);
    // One frame becomes four samples and is remembered.
    bufs[0].data[0] = 2.0;
    EXPECT_EQ(r.upsample(bufs, 1, 1), 4);
    EXPECT_EQ(r.lastInputSample[0], 2.0);
    double data[4] = {4.0, 0, 0, 0};
    // A local copy of the remembered frame is passed, so the ramp starts from 2 as a second block
    // would: (4 - 2) / 4 gives steps of 0.5.
    double last = r.lastInputSample[0];
    kwxcQualityResampler<double, 1>::spreadAndInterpolate(data, 1, last);
    EXPECT_DOUBLE_EQ(data[0], 2.5);
    EXPECT_DOUBLE_EQ(data[1], 3.0);
    EXPECT_DOUBLE_EQ(data[2], 3.5);
    EXPECT_DOUBLE_EQ(data[3], 4.0);
}

// The right signal runs as channel 1 of the stereo object but as channel 0 of its mono twin, so
// exact equality shows that the channels share no state and get the same arithmetic. Three blocks
// with a continuous phase also cover the history carried across block borders.
TEST(QualityResampler, StereoBlocksMatchTwoMonoRuns)
{
    kwxcQualityResampler<double, 1> stereo, left, right;
    kwxSafeStorage<double> s[2], l[2], r[2];
    for (auto* b : {s, l, r}) {
        b[0].reset(4 * 50);
        b[1].reset(4 * 50);
    }
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < 50; ++i) {
            s[0].data[i] = l[0].data[i] = std::sin(0.1 * (i + 50 * block));
            s[1].data[i] = r[0].data[i] = std::cos(0.37 * (i + 50 * block));
        }
        stereo.upsample(s, 2, 50);
        left.upsample(l, 1, 50);
        right.upsample(r, 1, 50);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(s[0].data[i], l[0].data[i]);
            ASSERT_EQ(s[1].data[i], r[0].data[i]);
        }
        stereo.downsample(s, 2, 50);
        left.downsample(l, 1, 50);
        right.downsample(r, 1, 50);
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(s[0].data[i], l[0].data[i]);
            ASSERT_EQ(s[1].data[i], r[0].data[i]);
        }
    }
}

namespace {

// A test stream per channel: tones, loud steps, signed zeros, denormal inputs
// and a tail that decays through the flush threshold.
double laneInput(int i, int channel)
{
    if (i < 300)
        return channel == 0 ? std::sin(0.21 * i) : 0.7 * std::cos(0.05 * i * i);
    if (i < 320)
        return channel == 0 ? -0.0 : (i % 2 == 0 ? 3.5 : -3.5);
    if (i < 340)
        return channel == 0 ? 4.9e-324 * (i % 5) : -2.2e-310;
    if (i < 345)
        return channel == 0 ? 1e-300 : -3e-305;
    return 0.0; // the tails pass below 2^-1021 and are flushed
}

template <typename S>
void expectStereoCascadeMatchesPerSampleSteps(int block)
{
    constexpr int kTotal = 10000;
    but8pole025 first, second;         // the lanes under test
    but8pole025 refFirst, refSecond;   // one sample at a time
    std::vector<S> left(kTotal), right(kTotal);
    for (int i = 0; i < kTotal; ++i) {
        left[i] = static_cast<S>(laneInput(i, 0));
        right[i] = static_cast<S>(laneInput(i, 1));
    }
    std::vector<S> expectL(left), expectR(right);
    for (int i = 0; i < kTotal; ++i) {
        // Samples are widened to double, pass both stages in double and are rounded to S once at
        // the end. Rounding between the stages would give different bits in the float run.
        expectL[i] = static_cast<S>(refSecond.process(refFirst.process(static_cast<double>(expectL[i]), 0), 0));
        expectR[i] = static_cast<S>(refSecond.process(refFirst.process(static_cast<double>(expectR[i]), 1), 1));
    }
    // The same two filter objects serve all blocks, so history must survive each call. The last
    // block may be short: with a block of 17, 588 full blocks cover 9996 samples and leave 4.
    for (int at = 0; at < kTotal; at += block) {
        const int n = std::min(block, kTotal - at);
        but8pole025::runCascadeStereo(first, second, left.data() + at, right.data() + at, n);
    }
    for (int i = 0; i < kTotal; ++i) {
        // Comparing bytes tells -0.0 from 0.0, which == treats as equal.
        ASSERT_EQ(std::memcmp(&left[i], &expectL[i], sizeof(S)), 0) << "left " << i << " block " << block;
        ASSERT_EQ(std::memcmp(&right[i], &expectR[i], sizeof(S)), 0) << "right " << i << " block " << block;
    }
    // Equal output is not enough: the stored histories must match too, or a later per-sample call
    // on the same filters could diverge.
    EXPECT_EQ(std::memcmp(first.in, refFirst.in, sizeof first.in), 0);
    EXPECT_EQ(std::memcmp(first.out, refFirst.out, sizeof first.out), 0);
    EXPECT_EQ(std::memcmp(second.in, refSecond.in, sizeof second.in), 0);
    EXPECT_EQ(std::memcmp(second.out, refSecond.out, sizeof second.out), 0);
}

} // namespace

TEST(but8pole025, StereoLanesGiveThePerSampleBits)
{
    // The tail must really reach the flush: an exact zero out of a recursion
    // that was still ringing just before.
    but8pole025 probe;
    double previous = 0.0;
    int flushed = 0;
    for (int i = 0; i < 10000; ++i) {
        const double y = probe.process(laneInput(i, 1), 1);
        // Input has been zero since index 345, so an exact zero right after a nonzero output marks
        // the point where the ringing was cut to zero.
        if (i > 345 && y == 0.0 && previous != 0.0)
            ++flushed;
        previous = y;
    }
    EXPECT_GT(flushed, 0);
    // The sizes include single samples, lengths just below, at and above 16, and large blocks, so
    // that short remainders and long runs are both compared.
    for (int block : {1, 3, 15, 16, 17, 64, 256, 1000}) {
        expectStereoCascadeMatchesPerSampleSteps<double>(block);
        expectStereoCascadeMatchesPerSampleSteps<float>(block);
    }
}
