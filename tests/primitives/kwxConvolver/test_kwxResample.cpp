/*
 * Checks a sample-rate converter that interpolates between interleaved frames. The block form
 * returns a new array that the caller releases with delete[], and frees its input too when the
 * last argument is true; the storage form replaces the contents of a kwxSafeStorage and enlarges
 * it if needed. The tests cover output length, exact values at shared sampling instants,
 * constants, a sine and what is left in the storage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kwxResample.h"
#include "convolverTestUtil.h"

namespace {

struct CountCase
{
    int frames;
    float source, target;
    int expected;
};

TEST(kwxResample, OutputFrameCounts)
{
    // The count is truncated: 1000 frames at 44100/48000 make 918.75, giving 918, and one frame
    // gives 0. For 77729 frames the exact product is about 84602.993, yet 84603 is expected, so
    // truncating a double-precision product would break this case.
    const CountCase cases[] = {
        {48000, 48000.0f, 44100.0f, 44100}, {1000, 48000.0f, 44100.0f, 918},
        {1000, 44100.0f, 176400.0f, 4000},  {77729, 44100.0f, 48000.0f, 84603},
        {7, 44100.0f, 22050.0f, 3},         {5000, 44100.0f, 44100.0f, 5000},
        {1, 48000.0f, 44100.0f, 0},
    };
    for (const auto& c : cases) {
        std::vector<float> in(static_cast<std::size_t>(c.frames), 0.25f);
        kwxResample<float, 0> r(c.source, c.target);
        // Starts at -1 so that a count of 0 must really have been written.
        int out = -1;
        float* result = r.resampleBlock(in.data(), c.frames, 1, out, false);
        EXPECT_EQ(out, c.expected) << c.frames << " frames " << c.source << " -> " << c.target;
        delete[] result;

        kwxResample<double, 1> rd(c.source, c.target);
        EXPECT_EQ(rd.outputFrames(c.frames), c.expected);
    }
}

TEST(kwxResample, GridPointsAreInputSamples)
{
    const auto xs = convtest::randomSignal(1000, 1u);
    std::vector<float> in(xs.begin(), xs.end());
    int out = 0;
    kwxResample<float, 0> up(44100.0f, 176400.0f);
    float* result = up.resampleBlock(in.data(), 1000, 1, out, false);
    ASSERT_EQ(out, 4000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(result[4 * i], in[i]) << i;
    delete[] result;

    kwxResample<float, 0> down(44100.0f, 22050.0f);
    // Seven frames at half rate make 3.5, cut to 3, read at input positions 0, 2 and 4.
    result = down.resampleBlock(in.data(), 7, 1, out, false);
    ASSERT_EQ(out, 3);
    EXPECT_EQ(result[0], in[0]);
    EXPECT_EQ(result[1], in[2]);
    EXPECT_EQ(result[2], in[4]);
    delete[] result;
}

TEST(kwxResample, EqualRatesCopyAndConstantsStayConstant)
{
    std::vector<float> in = {0.1f, -0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    int out = 0;
    kwxResample<float, 0> same(44100.0f, 44100.0f);
    float* copy = same.resampleBlock(in.data(), 3, 2, out, false);
    ASSERT_EQ(out, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy[i], in[i]);
    // The copy is released below, so it must not be the vector's own memory.
    EXPECT_NE(copy, in.data());
    delete[] copy;

    for (int frames : {1, 50}) {
        // Allocated with new[] because the call takes over its release.
        auto* block = new float[static_cast<std::size_t>(frames) * 2];
        for (int i = 0; i < frames; ++i) {
            block[2 * i] = 0.7f;
            block[2 * i + 1] = -0.3f;
        }
        kwxResample<float, 0> up(22050.0f, 96000.0f);
        float* result = up.resampleBlock(block, frames, 2, out, true); // releases block
        for (int i = 0; i < out; ++i) {
            ASSERT_EQ(result[2 * i], 0.7f);
            ASSERT_EQ(result[2 * i + 1], -0.3f);
        }
        delete[] result;
    }
}

// A smooth signal is reproduced at the new sampling instants.
TEST(kwxResample, SineFollowsItsClosedForm)
{
    const double f = 1000.0;
    std::vector<double> in(4410);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / 44100.0);
    int out = 0;
    kwxResample<double, 1> r(44100.0f, 48000.0f);
    double* result = r.resampleBlock(in.data(), 4410, 1, out, false);
    // Repeats the single-precision step and position. Near frame 4400 floats lie about 0.0005
    // apart, which the 1 kHz sine turns into 7e-5, close to the 1e-4 allowed.
    const float step = 1.0f / (48000.0f / 44100.0f);
    for (int i = 10; i < out - 10; ++i) {
        const double pos = static_cast<double>(static_cast<float>(i) * step);
        ASSERT_NEAR(result[i], std::sin(2.0 * std::numbers::pi * f * pos / 44100.0), 1e-4) << i;
    }
    delete[] result;
}

TEST(kwxResample, StorageFormGrowsOrKeepsTheTail)
{
    kwxSafeStorage<float> s(10);
    for (int i = 0; i < 10; ++i)
        s.data[i] = static_cast<float>(i);
    int out = 0;
    kwxResample<float, 0> down(44100.0f, 22050.0f);
    down.resampleBlock(s, 10, out);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(s.size, 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.data[i], static_cast<float>(2 * i));
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(s.data[i], static_cast<float>(i));

    kwxSafeStorage<double> d(4);
    for (int i = 0; i < 4; ++i)
        d.data[i] = 1.5;
    kwxResample<double, 1> up(22050.0f, 44100.0f);
    up.resampleBlock(d, 4, out);
    EXPECT_EQ(out, 8);
    // Growth may move the memory, so data is read again through d.
    EXPECT_GE(d.size, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(d.data[i], 1.5, 1e-12);
}

} // namespace
