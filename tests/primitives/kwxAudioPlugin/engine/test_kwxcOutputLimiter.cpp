// The output limiter's gain path and decay against the closed forms.
#include "kwxcOutputLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Each test below runs twice, with float samples at Q = 0 and double samples at Q = 1, so exact
// comparisons must hold after rounding to either type.
template <typename E>
class LimiterTest : public ::testing::Test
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
TYPED_TEST_SUITE(LimiterTest, Engines);

TYPED_TEST(LimiterTest, MeterDecayFollowsBlockCount)
{
    using T = typename TypeParam::T;
    using L = kwxcOutputLimiter<T, TypeParam::Q>;
    const int lengths[] = {0, 1, 63, 64, 65, 127, 128, 256, 1000, 4096};
    // The exponent is the number of whole 64-frame units plus one: 0 and 63 frames give 0.99, 64
    // and 127 give 0.99^2, 256 gives 0.99^5.
    for (int n : lengths)
        EXPECT_EQ(L::decayForBlock(n), static_cast<T>(std::pow(0.99, std::floor(n / 64.0) + 1))) << n;
    L lim;
    lim.updateDecay(256);
    EXPECT_EQ(lim.meterDecayBlockLength, 256);
    EXPECT_EQ(lim.meterDecay, static_cast<T>(std::pow(0.99, 5)));
}

TYPED_TEST(LimiterTest, IdleLimiterMeetsPeakWithRaisedCosine)
{
    using T = typename TypeParam::T;
    kwxcOutputLimiter<T, TypeParam::Q> lim;
    lim.enabled = true;
    lim.updateDecay(32);
    const int frames = 32;
    const int peakAt = 10;
    std::vector<T> ch0(frames, T(0.5)), ch1(frames, T(-0.25));
    ch0[peakAt] = T(1.5);
    // The target gain is 0.75 / 1.5 = 0.5. Both channels share one gain curve, which falls from 1
    // to reach 0.5 at the peak and then holds.
    lim.process(ch0.data(), ch1.data(), frames, T(1.5));
    EXPECT_NEAR(ch0[peakAt], 0.75, 1e-6);
    EXPECT_EQ(lim.gain, T(0.5));
    EXPECT_EQ(lim.indicator, T(1));
    for (int i = 0; i < frames; ++i) {
        double g = 0.5;
        if (i < peakAt) {
            // The short 3.1415 matters: full pi would move ch0[5] by about 6e-6, beyond the 1e-6
            // tolerance.
            const double w = (1.0 + std::cos(i * 3.1415 / peakAt)) / 2.0;
            g = w + (1.0 - w) * 0.5;
        }
        const double x = i == peakAt ? 1.5 : 0.5;
        EXPECT_NEAR(ch0[i], x * g, 1e-6) << i;
        EXPECT_NEAR(ch1[i], -0.25 * g, 1e-6) << i;
    }
}

TYPED_TEST(LimiterTest, PeakAtFirstSampleGetsTargetEverywhere)
{
    using T = typename TypeParam::T;
    kwxcOutputLimiter<T, TypeParam::Q> lim;
    lim.enabled = true;
    lim.updateDecay(8);
    std::vector<T> ch0 = {T(3), T(1), T(1), T(1), T(1), T(1), T(1), T(1)};
    // With the peak at index 0 there is no room for a fade, so 0.75 / 3 = 0.25 applies from the
    // first sample. A null second channel means mono.
    lim.process(ch0.data(), nullptr, 8, T(3));
    EXPECT_NEAR(ch0[0], 0.75, 1e-7);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(ch0[i], 0.25, 1e-7);
}

TYPED_TEST(LimiterTest, QuietBlocksReleaseTowardUnity)
{
    using T = typename TypeParam::T;
    kwxcOutputLimiter<T, TypeParam::Q> lim;
    lim.enabled = true;
    lim.updateDecay(64);
    const double d = std::pow(0.99, 2);
    lim.gain = T(0.5);
    std::vector<T> ch(64, T(0.1));
    // A gain of 0.5 stands for a held peak of 0.75 / 0.5 = 1.5. With d = 0.9801, P is about 1.4849
    // and the gain rises to about 0.5051.
    lim.process(ch.data(), nullptr, 64, T(0.1));
    // P = 0.7425 (1 - d) + 1.5 d; the gain at the last sample is 0.75 / P.
    const double P = static_cast<T>(0.7425) * (1 - static_cast<T>(d)) + T(1.5) * static_cast<T>(d);
    EXPECT_NEAR(lim.gain, 0.75 / P, 1e-6);
    EXPECT_NEAR(lim.indicator, 0.0, 1e-12);
    // Once at unity and quiet, nothing changes.
    lim.gain = 1;
    std::vector<T> quiet(64, T(0.2));
    lim.process(quiet.data(), nullptr, 64, T(0.2));
    EXPECT_EQ(quiet[5], T(0.2));
}

TYPED_TEST(LimiterTest, SwitchedOffAndIndicatorClear)
{
    using T = typename TypeParam::T;
    kwxcOutputLimiter<T, TypeParam::Q> lim;
    lim.gain = T(0.3);
    lim.indicator = T(1);
    std::vector<T> ch(4, T(2));
    // enabled is left at its default here, so even a peak of 2 passes unscaled and the stale gain
    // returns to 1.
    lim.process(ch.data(), nullptr, 4, T(2));
    EXPECT_EQ(ch[0], T(2));
    EXPECT_EQ(lim.gain, T(1));
    EXPECT_EQ(lim.readIndicator(), T(0));
    // 1e-21 is a normal number even in float, so the zero comes from the read itself, which also
    // stores it.
    lim.indicator = T(1e-21);
    EXPECT_EQ(lim.readIndicator(), T(0));
    EXPECT_EQ(lim.indicator, T(0));
}
