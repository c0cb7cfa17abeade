/*
 * Tests a compressor that smooths the magnitude of its input and looks up the gain for that level
 * in a table. setup turns threshold, curve factor and speed into the table and the smoothing
 * filter, and computeGain then takes one sample and returns the gain. The tests compare the table
 * and the filter coefficients with formulas written out here, feed in extreme settings and
 * samples, and change settings in mid-signal. The smoothed level lasts from call to call, so a
 * setup with reset true comes before the checks that need a known start.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcSimpleCompressor.h"

#include <cfloat>
#include <cmath>
#include <memory>

template <typename E>
class SimpleCompressorTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(SimpleCompressorTest, BothEngines);

static SIMPLECOMPRESSOR_SET makeSet(float db, float factor, float ms)
{
    SIMPLECOMPRESSOR_SET s;
    s.thresholdDb = db;
    s.curveFactor = factor;
    s.speedMs = ms;
    return s;
}

// The static curve as a gain, by hand.
static double gainByHand(double x, double a, double k1)
{
    // Returning here also keeps x = 0 out of the division below.
    if (x <= a)
        return 1;
    // The curve leaves the threshold with slope 1 and then flattens logarithmically. For x = 1, a
    // = 0.0039 and k1 = 15 it is 0.0039 + ln(15.94) / 15 = 0.1885. As k1 is the divisor, 0 needs
    // its own case, a flat limit at a.
    const double f = k1 > 0 ? a + std::log(1 + (x - a) * k1) / k1 : a;
    return f / x;
}

TYPED_TEST(SimpleCompressorTest, ThresholdAndGainTable)
{
    using T = typename TypeParam::T;
    auto comp = std::make_unique<kwxcSimpleCompressor<T, TypeParam::Q>>();
    EXPECT_FALSE(comp->ready);
    for (float k1 : {15.0f, 500.0f}) {
        const auto set = makeSet(-48, k1, 250);
        comp->setup(T(44100), &set, true);
        EXPECT_TRUE(comp->ready);
        EXPECT_NEAR(comp->threshold, 0.0039058, 1e-7);
        const double a = std::exp(-48.0 / 8.656);
        const T* t = comp->gainTable.getTable(0);
        EXPECT_EQ(t[0], T(1));
        // Entry j stands for level j / 102.4, so 2048 entries span 0 to 20. Entry 1, at 0.0098,
        // already lies above the threshold of 0.0039.
        for (int j = 1; j < 2048; ++j)
            ASSERT_NEAR(t[j], gainByHand(j / 102.4, a, k1), 2e-6) << j;
        EXPECT_DOUBLE_EQ(comp->gainTable.getStep(), 0.009765625);
    }
    // Steady level 1 after the smoothing settles.
    const struct
    {
        float k1;
        double gain;
    } cases[] = {{15, 0.1885}, {500, 0.01633}};
    for (const auto& c : cases) {
        const auto set = makeSet(-48, c.k1, 100);
        comp->setup(T(44100), &set, true);
        T g = 0;
        // The sign flips on each sample while the magnitude stays 1, so the level reaches 1 only
        // if the input is rectified before the smoothing. Three seconds are ample for a 10 Hz
        // corner.
        for (int k = 0; k < 44100 * 3; ++k)
            g = comp->computeGain(k & 1 ? T(1) : T(-1));
        EXPECT_NEAR(comp->level, 1.0, 1e-4);
        EXPECT_NEAR(g, c.gain, c.gain * 2e-3);
        // Level 1 falls between entries 102 and 103, so this tolerance has to cover the
        // interpolation as well.
        EXPECT_NEAR(g, gainByHand(1.0, std::exp(-48.0 / 8.656), c.k1), 2e-4);
    }
}

TYPED_TEST(SimpleCompressorTest, SpeedCoefficients)
{
    using T = typename TypeParam::T;
    auto comp = std::make_unique<kwxcSimpleCompressor<T, TypeParam::Q>>();
    const struct
    {
        float ms;
        double hz, a1, b0, b1;
    } cases[] = {
        {250, 4, 0.999430, 0.00050868, 0.000061042},
        {100, 10, 0.998576, 0.0012712, 0.00015254},
        {0, 100, 0, 0, 0},
        {-7, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto set = makeSet(-48, 15, c.ms);
        comp->setup(T(44100), &set, true);
        EXPECT_NEAR(comp->smoothing.freq, c.hz, 1e-4);
        // The constant is 6.283, not 2 * pi; the difference, about 3 parts in 100000, would exceed
        // the double tolerance below.
        const double p = std::exp(-6.283 * c.hz / 44100);
        EXPECT_NEAR(comp->smoothing.pole1, p, 1e-6);
        // Single precision loses digits in 1 - a1.
        const double rel = sizeof(T) == 4 ? 2e-4 : 1e-8;
        // b0 and b1 add up to 1 - p, which gives the filter a gain of 1 for a constant input, so a
        // steady level passes unchanged.
        EXPECT_NEAR(comp->smoothing.b0_1st, (1 - p) / 1.12, (1 - p) * rel);
        EXPECT_NEAR(comp->smoothing.b1_1st, 0.12 * (1 - p) / 1.12, (1 - p) * rel);
        if (c.a1 != 0) { // the worked values, given to five digits
            EXPECT_NEAR(comp->smoothing.pole1, c.a1, 1e-6);
            EXPECT_NEAR(comp->smoothing.b0_1st, c.b0, 5e-8);
            EXPECT_NEAR(comp->smoothing.b1_1st, c.b1, 5e-9);
        }
    }
    comp->setSpeedMs(T(50));
    EXPECT_NEAR(comp->smoothing.freq, 20, 1e-4);
    comp->setSpeedMs(T(50)); // same corner: nothing changes
    EXPECT_NEAR(comp->smoothing.freq, 20, 1e-4);
}

TYPED_TEST(SimpleCompressorTest, LevelsAndEdges)
{
    using T = typename TypeParam::T;
    auto comp = std::make_unique<kwxcSimpleCompressor<T, TypeParam::Q>>();
    auto set = makeSet(-48, 15, 10);
    comp->setup(T(44100), &set, true);
    EXPECT_EQ(comp->computeGain(T(0)), T(1)); // silence: entry 0

    // Magnitudes above 20 count as 20.
    for (int k = 0; k < 44100; ++k)
        comp->computeGain(T(1000));
    EXPECT_NEAR(comp->level, 20.0, 1e-3);

    // reset false keeps the level, true clears it.
    comp->setup(T(44100), &set, false);
    EXPECT_NEAR(comp->level, 20.0, 1e-3);
    comp->setup(T(44100), &set, true);
    EXPECT_EQ(comp->level, T(0));

    // Curve factor 0 (and negative, which counts as 0): a hard limit a / e.
    for (float k1 : {0.0f, -3.0f}) {
        set = makeSet(-20, k1, 10);
        comp->setup(T(44100), &set, true);
        EXPECT_EQ(comp->k1, T(0));
        EXPECT_EQ(comp->k2, T(1));
        // About 0.0992, so level 0.5 gets a gain of 0.198 and level 19 one of 0.0052.
        const double a = std::exp(-20.0 / 8.656);
        for (double e : {0.5, 1.0, 3.7, 19.0})
            EXPECT_NEAR(comp->gainTable.lookupUpValue(static_cast<T>(e), 0), a / e, 2e-4);
    }

    // A threshold of -FLT_MAX dB compresses every level above 0.
    set = makeSet(-FLT_MAX, 15, 10);
    comp->setup(T(44100), &set, true);
    // The exponential of so large a negative number underflows to exactly 0.
    EXPECT_EQ(comp->threshold, T(0));

    // Non-finite samples never leave the table or the level non-finite.
    set = makeSet(-48, 15, 10);
    comp->setup(T(44100), &set, true);
    const T g1 = comp->computeGain(std::numeric_limits<T>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(g1));
    // No reset comes between the two samples, so this also shows that the NaN left nothing behind
    // in the smoothing.
    const T g2 = comp->computeGain(std::numeric_limits<T>::infinity());
    EXPECT_TRUE(std::isfinite(g2));
    EXPECT_TRUE(std::isfinite(comp->level));
}

TYPED_TEST(SimpleCompressorTest, ReconfigurationAndProcessDoNotAllocate)
{
    using T = typename TypeParam::T;
    auto comp = std::make_unique<kwxcSimpleCompressor<T, TypeParam::Q>>();
    auto set = makeSet(-48, 500, 100);
    comp->setup(T(44100), &set, true);
    // Starts after the first setup, so the second one, in mid-signal, has to reuse the memory it
    // finds.
    kwxtest::AllocationCounter counter;
    T sum = 0;
    for (int k = 0; k < 4096; ++k) {
        sum += comp->computeGain(static_cast<T>(std::sin(0.01 * k)));
        if (k == 2000) {
            set.thresholdDb = -30.0f;
            set.curveFactor = 40.0f;
            comp->setup(T(44100), &set, false);
            comp->setSpeedMs(T(33));
        }
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
    // The rebuilt table equals a fresh build.
    auto fresh = std::make_unique<kwxcSimpleCompressor<T, TypeParam::Q>>();
    // This one has speed 100 where the other ended at 33. The tables can still match, since speed
    // shapes the smoothing and not the curve.
    fresh->setup(T(44100), &set, true);
    for (int j = 0; j < 2048; ++j)
        ASSERT_EQ(comp->gainTable.getTable(0)[j], fresh->gainTable.getTable(0)[j]) << j;
    EXPECT_EQ(comp->gainTable.getLastSlope(), fresh->gainTable.getLastSlope());
    EXPECT_EQ(comp->gainTable.getFirstSlope(), fresh->gainTable.getFirstSlope());
}
