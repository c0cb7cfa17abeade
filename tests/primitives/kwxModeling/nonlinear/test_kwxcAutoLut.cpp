#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "kwxAllocCounter.h"
#include "kwxLutInt16ToFlt32.h"
#include "kwxcAutoLut.h"

namespace {

template <typename T, int n>
struct FnCurve : kwxcLutTransferFunction<T, n>
{
    std::function<T(T)> f;
    int calls = 0;
    explicit FnCurve(std::function<T(T)> g) : f(std::move(g)) {}
    T transferFunction(T x) override
    {
        ++calls;
        return f(x);
    }
};

template <typename P>
class AutoLutTest : public ::testing::Test
{
};
struct F0
{
    using T = float;
    static constexpr int n = 0;
};
struct D1
{
    using T = double;
    static constexpr int n = 1;
};
using Engines = ::testing::Types<F0, D1>;
TYPED_TEST_SUITE(AutoLutTest, Engines);

TYPED_TEST(AutoLutTest, InterpolatesInsideAndContinuesOutside)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    // Step 1 over [0, 128): entries are exact squares.
    FnCurve<T, n> sq([](T x) { return x * x; });
    kwxcAutoLut<128, 1, T, n> lut;
    lut.setupLut(T(0), T(128), &sq, false, 0);
    EXPECT_EQ(sq.calls, 128);
    EXPECT_EQ(lut.lookupUpValue(T(0), 0), T(0));
    EXPECT_EQ(lut.lookupUpValue(T(127), 0), T(127 * 127));
    EXPECT_EQ(lut.lookupUpValue(T(10.5), 0), T(0.5 * 100 + 0.5 * 121));
    // Beyond the last entry: straight line with the last rise (127^2 - 126^2 = 253).
    EXPECT_EQ(lut.lookupUpValue(T(127.5), 0), T(127 * 127 + 0.5 * 253));
    EXPECT_EQ(lut.getLastSlope(), T(253));
    // Below min: u = -2 gives t[0] - 2 * firstSlope.
    EXPECT_EQ(lut.lookupUpValue(T(-2), 0), T(0 - 2 * 1));
    // Continuous at both ends.
    EXPECT_NEAR(double(lut.lookupUpValue(T(127) + T(1e-3), 0)), 127.0 * 127.0 + 0.253, 1e-2);
}

TYPED_TEST(AutoLutTest, HostileInputsStayInsideTheTable)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    FnCurve<T, n> lin([](T x) { return T(2) * x + T(1); });
    kwxcAutoLut<128, 1, T, n> lut;
    lut.setupLut(T(-1), T(1), &lin, false, 0);
    const T big = std::numeric_limits<T>::max();
    EXPECT_TRUE(std::isnan(double(lut.lookupUpValue(std::numeric_limits<T>::quiet_NaN(), 0))));
    EXPECT_GT(lut.lookupUpValue(big / T(1e10), 0), T(1e20));
    EXPECT_LT(lut.lookupUpValue(-big / T(1e10), 0), T(-1e20));
    (void)lut.lookupUpValue(std::numeric_limits<T>::infinity(), 0);
    (void)lut.lookupUpValue(-std::numeric_limits<T>::infinity(), 0);
    // A lookup neither allocates nor needs a table.
    kwxtest::AllocationCounter c;
    kwxcAutoLut<128, 1, T, n> empty;
    EXPECT_EQ(empty.lookupUpValue(T(0.5), 0), T(0));
    (void)lut.lookupUpValue(T(0.3), 0);
    EXPECT_EQ(c.count(), 0u);
}

TYPED_TEST(AutoLutTest, SaturationContinuesTheLine)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    // First value above 190000 at entry 50.
    FnCurve<T, n> jump([](T x) { return x < T(49.5) ? x * x : T(200000); });
    kwxcAutoLut<128, 1, T, n> lut;
    lut.setupLut(T(0), T(128), &jump, false, 0);
    EXPECT_EQ(jump.calls, 51); // not called again once saturated
    const T* t = lut.getTable(0);
    for (int i = 50; i < 128; ++i)
        EXPECT_EQ(t[i], T(49 * 49 + (i - 49) * (49 * 49 - 48 * 48))) << i;

    // A non-finite curve value also saturates (NaN, then -inf).
    FnCurve<T, n> nan([](T x) { return x < T(9.5) ? T(3) * x : std::numeric_limits<T>::quiet_NaN(); });
    lut.setupLut(T(0), T(128), &nan, false, 0);
    EXPECT_EQ(lut.getTable(0)[127], T(3 * 127));
    FnCurve<T, n> ninf([](T x) { return x < T(9.5) ? T(3) * x : -std::numeric_limits<T>::infinity(); });
    lut.setupLut(T(0), T(128), &ninf, false, 0);
    EXPECT_EQ(lut.getTable(0)[100], T(300));

    // Saturated at min: a table of zeros.
    FnCurve<T, n> high([](T) { return T(1e6); });
    lut.setupLut(T(0), T(128), &high, false, 0);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(lut.getTable(0)[i], T(0));
}

TYPED_TEST(AutoLutTest, Normalise)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    kwxcAutoLut<128, 1, T, n> lut;
    FnCurve<T, n> ten([](T x) { return x / T(12.7); }); // last entry at x = 127: 10
    lut.setupLut(T(0), T(128), &ten, true, 0);
    EXPECT_EQ(lut.getTable(0)[127], T(127) / T(12.7));
    EXPECT_EQ(lut.getTable(0)[5], T(5) / T(12.7));
    FnCurve<T, n> five([](T x) { return x * T(5) / T(127); });
    lut.setupLut(T(0), T(128), &five, true, 0);
    EXPECT_EQ(lut.getTable(0)[127], T(10));
    EXPECT_EQ(lut.getTable(0)[1], (T(5) / T(127)) * (T(10) / T(5)));
    // A curve ending at 0 is left as it is instead of dividing by 0.
    FnCurve<T, n> zero([](T x) { return T(127) - x; });
    lut.setupLut(T(0), T(128), &zero, true, 0);
    EXPECT_EQ(lut.getTable(0)[0], T(127));
}

TYPED_TEST(AutoLutTest, InverseLookup)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    kwxcAutoLut<128, 1, T, n> lut;
    FnCurve<T, n> lin([](T x) { return T(4) * x; });
    lut.setupLut(T(-16), T(16), &lin, false, 0); // step 0.25, entries -64, -63, ...
    bool found = false;
    // Equal to an entry: min + i * step.
    EXPECT_EQ(lut.output2input(T(-54), 0, &found), T(-16) + T(10) * T(0.25));
    EXPECT_TRUE(found);
    // Between entries the overshoot is in output units: i - d.
    EXPECT_EQ(lut.output2input(T(-53.5), 0, &found), (T(11) - T(0.5)) * T(0.25) + T(-16));
    // At or below t[0] the answer comes from i = 1 and may lie below min.
    EXPECT_EQ(lut.output2input(T(-70), 0, &found), (T(1) - T(7)) * T(0.25) + T(-16));
    EXPECT_TRUE(found);
    // Above the last entry: not found.
    EXPECT_EQ(lut.output2input(T(1000), 0, &found), T(0));
    EXPECT_FALSE(found);
    EXPECT_EQ(lut.output2input(std::numeric_limits<T>::quiet_NaN(), 0, &found), T(0));
    EXPECT_FALSE(found);
    EXPECT_EQ(lut.output2input(T(0), 0, nullptr), T(0));
    // A falling table has no inverse.
    FnCurve<T, n> down([](T x) { return -x; });
    lut.setupLut(T(-16), T(16), &down, false, 0);
    found = true;
    EXPECT_EQ(lut.output2input(T(0), 0, &found), T(0));
    EXPECT_FALSE(found);
}

TYPED_TEST(AutoLutTest, ChannelsShareRangeAndSlopes)
{
    using T = typename TypeParam::T;
    constexpr int n = TypeParam::n;
    kwxcAutoLut<4096, 2, T, n> lut;
    EXPECT_EQ(lut.getBins(), 4096);
    FnCurve<T, n> a([](T x) { return T(2) * x; });
    FnCurve<T, n> b([](T x) { return T(-3) * x; });
    lut.setupLut(T(0), T(4096), &a, false, 0);
    // Channel 1 reads channel 0 until it has its own table.
    EXPECT_EQ(lut.lookupUpValue(T(100.5), 1), T(201));
    lut.setupLut(T(0), T(4096), &b, false, 1);
    EXPECT_EQ(lut.lookupUpValue(T(100.5), 1), T(-301.5));
    EXPECT_EQ(lut.lookupUpValue(T(100.5), 0), T(201));
    EXPECT_EQ(lut.getLastSlope(), T(-3));
    // Scaling by 1 keeps the entries and takes the slopes from that channel.
    lut.scaleLUT(0, T(1));
    EXPECT_EQ(lut.getLastSlope(), T(2));
    EXPECT_EQ(lut.getFirstSlope(), T(2));
    lut.scaleLUT(0, T(3));
    EXPECT_EQ(lut.getTable(0)[10], T(60));
    // A NaN factor is refused.
    lut.scaleLUT(0, std::numeric_limits<T>::quiet_NaN());
    EXPECT_EQ(lut.getTable(0)[10], T(60));
    lut.deleteLUT();
    EXPECT_EQ(lut.getTable(0), nullptr);
    EXPECT_EQ(lut.lookupUpValue(T(1), 0), T(0));
    EXPECT_EQ(lut.output2input(T(1), 1, nullptr), T(0));
    lut.scaleLUT(1, T(2)); // no table: nothing happens
}

TEST(LutInt16ToFlt32, MapsSamplesToUnitRange)
{
    initLUT_int16_flt32();
    ASSERT_TRUE(LUT_INT16_TO_FLT32_INIT);
    EXPECT_EQ(pDitherTruncateInt16ToFlt32[0], 0.0f);
    EXPECT_FLOAT_EQ(pDitherTruncateInt16ToFlt32[32767], 1.0f);
    EXPECT_NEAR(pDitherTruncateInt16ToFlt32[-32768], -1.0000305f, 1e-7f);
    EXPECT_FLOAT_EQ(pDitherTruncateInt16ToFlt32[16384], 16384.0f / 32767.0f);
    initLUT_int16_flt32(); // a second call keeps the table
    EXPECT_EQ(pDitherTruncateInt16ToFlt32, fDitherTruncateInt16ToFlt32 + 32768);
}

} // namespace
