/*
 * Checks a lookup-table oscillator: what its table holds, how a read moves the phase and blends
 * two entries, and how an angle is unwrapped towards a reference. The typed tests run once per
 * engine type in BothEngines, while the last test calls a static function and needs no table. Each
 * test builds its own objects, so their order does not matter.
 */
#include "kwxDynTestTypes.h"
#include "kwxcZine.h"

#include <cmath>
#include <limits>

template <typename E>
class ZineTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(ZineTest, BothEngines);

TYPED_TEST(ZineTest, TableIsOneSinePeriod)
{
    using T = typename TypeParam::T;
    kwxcZine<256, T, TypeParam::Q> z;
    EXPECT_EQ(z.getBinz(), 256);
    EXPECT_NEAR(z.table[64], 1.0, 1e-6);
    EXPECT_NEAR(z.table[192], -1.0, 1e-6);
    for (int k = 0; k < 256; ++k)
        EXPECT_NEAR(z.table[k], std::sin(2.0 * M_PI * k / 256.0), 2e-5); // accumulated angle

    // The two arguments scale and shift the sine: entry 192 becomes 2 - 2 = 0, entry 64 becomes 2
    // + 2 = 4, and entry 0 shows the shift alone.
    z.reset(T(2), T(2));
    EXPECT_NEAR(z.table[192], 0.0, 1e-6);
    EXPECT_NEAR(z.table[64], 4.0, 1e-6);
    EXPECT_EQ(z.table[0], T(2));

    kwxcZine<512, T, TypeParam::Q> big;
    EXPECT_EQ(big.getBinz(), 512);
    EXPECT_NEAR(big.table[128], 1.0, 1e-6);
}

TYPED_TEST(ZineTest, ReadingRuleWrapsAndInterpolates)
{
    using T = typename TypeParam::T;
    using Z = kwxcZine<256, T, TypeParam::Q>;
    Z z;
    struct Case
    {
        double phase, delta, storedPhase;
        int i0;
        double w0;
        int i1;
        double w1;
    };
    // The phase moves first and the table is read at the new place: 255.75 + 0.5 wraps to 0.25,
    // which gives 0.75 of entry 0 and 0.25 of entry 1. At 255.75 the upper neighbour is entry 0
    // again.
    const Case cases[] = {
        {255.75, 0.5, 0.25, 0, 0.75, 1, 0.25},
        {255.5, 0.25, 255.75, 255, 0.25, 0, 0.75},
        {0.0, 1.5, 1.5, 1, 0.5, 2, 0.5},
        {0.25, -0.5, 255.75, 255, 0.25, 0, 0.75},
        {3.0, -1000.0, 3.0 - 1000.0 + 4 * 256.0, 27, 1.0, 28, 0.0},
    };
    for (const Case& c : cases) {
        T p = static_cast<T>(c.phase);
        const T v = z.read(p, static_cast<T>(c.delta));
        EXPECT_EQ(p, static_cast<T>(c.storedPhase));
        const T expected = z.table[c.i0] * static_cast<T>(c.w0) + z.table[c.i1] * static_cast<T>(c.w1);
        EXPECT_NEAR(v, expected, 1e-6) << c.phase << " " << c.delta;
    }
    // Non-finite increments never leave the table.
    T p = 10;
    const T v = z.read(p, std::numeric_limits<T>::infinity());
    EXPECT_EQ(p, T(0));
    EXPECT_TRUE(std::isfinite(v));
    p = 10;
    z.read(p, std::numeric_limits<T>::quiet_NaN());
    EXPECT_EQ(p, T(0));
}

TEST(ZineRadians, WorkedExamples)
{
    using Z = kwxcZine<256, float, 0>;
    EXPECT_EQ(Z::getRadians(1, 0, 0, 0.75f), 1.5707963f);
    EXPECT_EQ(Z::getRadians(-1, 0, 0, 0.75f), -1.5707963f);
    EXPECT_EQ(Z::getRadians(0, -1, 3, 0.75f), 3.1415925f);
    // atan(1) is 0.7853982, and three steps of pi bring it to 10.210176, within 0.75 pi of the
    // reference 10.
    EXPECT_EQ(Z::getRadians(1, 1, 10, 0.75f), 10.210176f);
    EXPECT_EQ((kwxcZine<256, double, 1>::getRadians(1, 1, 10, 0.75f)), 10.210176f);
    // Within d * pi of the reference for d >= 0.5, a whole number of pi away from atan.
    for (float c = -20; c < 20; c += 0.7f) {
        const float r = Z::getRadians(0.3f, -0.8f, c, 0.5f);
        EXPECT_LE(std::fabs(r - c), 0.5f * 3.1415927f + 1e-5f);
        const double turns = (r - std::atan(0.3 / -0.8)) / M_PI;
        EXPECT_NEAR(turns, std::round(turns), 1e-4);
    }
    // A NaN reference moves nothing and cannot hang the unwrapping.
    EXPECT_EQ(Z::getRadians(0, 0, std::numeric_limits<float>::quiet_NaN(), 0.75f), 1.5707963f);
    EXPECT_TRUE(std::isfinite(Z::getRadians(1, 1, 1e30f, 0.75f)));
}
