/*
 * Checks the window tables and the initial state of the allpass element against values worked out
 * by hand. Each window is built from a length, a type number and a scale, and its samples,
 * reciprocals and gain are read straight from public fields. Nothing is shared between the tests,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kwxcAllpass.h"
#include "kwxcWindowFunction.h"

TEST(WindowFunction, Hann)
{
    kwxcWindowFunction w(8192, 1, 1.0f);
    EXPECT_EQ(w.length, 8192);
    EXPECT_EQ(w.type, 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.window.data) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.reciprocal.data) % 32, 0u);
    // The reciprocal of a zero sample is stored as 1, not infinity.
    EXPECT_EQ(w.window.data[0], 0.0f);
    EXPECT_EQ(w.reciprocal.data[0], 1.0f);
    EXPECT_NEAR(w.window.data[4096], 1.0f, 1e-6);
    // The cosine spans length - 1 steps, so the window is symmetric and reaches zero again at
    // index 8191.
    for (int i : {1, 100, 2000, 8191})
        EXPECT_NEAR(w.window.data[i], 0.5 - 0.5 * std::cos(2 * M_PI * i / 8191.0), 1e-7);
    // The gain matches one over the mean: the samples sum to 4095.5, and 8192 / 4095.5 = 2.0002.
    EXPECT_NEAR(w.gain, 2.0f, 1e-3);
    EXPECT_NEAR(w.reciprocal.data[2000] * w.window.data[2000], 1.0f, 1e-6);
}

TEST(WindowFunction, HammingRectangularAndTriangle)
{
    kwxcWindowFunction h(64, 0, 2.0f);
    // The Hamming end value 0.08 times the scale of 2.
    EXPECT_NEAR(h.window.data[0], 0.16f, 1e-6);
    EXPECT_NEAR(h.window.data[63], 0.16f, 1e-6);

    for (int type : {5, 7, -1, 2, 3}) {
        kwxcWindowFunction r(16, type, 0.5f);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(r.window.data[i], 0.5f);
            EXPECT_EQ(r.reciprocal.data[i], 2.0f);
        }
        EXPECT_EQ(r.gain, 1.0f);
    }

    // An even length peaks at exactly 1 and does not return to zero, while an odd one ends on zero
    // and peaks at 6/7.
    kwxcWindowFunction t8(8, 6, 1.0f);
    const float e8[] = {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(t8.window.data[i], e8[i], 1e-7);
    kwxcWindowFunction t7(7, 6, 1.0f);
    const double e7[] = {0, 2.0 / 7, 4.0 / 7, 6.0 / 7, 4.0 / 7, 2.0 / 7, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(t7.window.data[i], e7[i], 1e-6);
}

TEST(WindowFunction, RiseDecayAndShortWindows)
{
    kwxcWindowFunction w(1000, 4, 1.0f);
    EXPECT_EQ(w.window.data[999], 0.0f);
    EXPECT_EQ(w.reciprocal.data[999], 1.0f);
    // The expected values fit 5x * 100^(-x^2), with x falling from 0.999 at the first sample to 0
    // at the last.
    EXPECT_NEAR(w.window.data[0], 5 * 0.999 * std::exp(-0.999 * 0.999 * std::log(100.0)), 1e-4);
    float peak = 0;
    for (int i = 0; i < 1000; ++i)
        peak = std::max(peak, w.window.data[i]);
    EXPECT_NEAR(peak, 0.999, 2e-3);

    // Fewer than two samples: rectangular, no division by zero.
    for (int type : {0, 1, 4, 6}) {
        kwxcWindowFunction one(1, type, 3.0f);
        EXPECT_EQ(one.window.data[0], 3.0f);
        EXPECT_EQ(one.gain, 1.0f);
        kwxcWindowFunction none(0, type, 3.0f);
        EXPECT_EQ(none.length, 0);
        EXPECT_EQ(none.gain, 1.0f);
        kwxcWindowFunction negative(-5, type, 3.0f);
        EXPECT_EQ(negative.length, 0);
    }
}

TEST(FilterState, ReverbElement)
{
    kwxcAllpass<float, 0> a(100.7f);
    // The delay is cut to 100 whole samples and 40 are added. A NaN delay counts as 0, leaving 40.
    EXPECT_EQ(a.size, 140);
    EXPECT_EQ(a.inputWrite, 0);
    EXPECT_EQ(a.outputWrite, 0);
    EXPECT_EQ(a.inputRead, 10);
    EXPECT_EQ(a.outputRead, 10);
    EXPECT_EQ(a.g, 0.5f);
    EXPECT_EQ(a.g2, 0.25f);
    for (int i = 0; i < a.size; ++i)
        EXPECT_EQ(a.inputHistory[i] + a.outputHistory[i], 0.0f);
    kwxcAllpass<double, 1> bad(NAN);
    EXPECT_EQ(bad.size, 40);
    kwxcAllpass<double, 1> huge(1e30);
    EXPECT_LE(huge.size, (1 << 22) + 40);
}
