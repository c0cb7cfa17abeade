/*
 * Checks the diode model in both engines against a reference curve computed in double. Records
 * come from the templates or are filled by hand, go through setup, and the results are read back
 * through the exact curve, the lookup and the raw table. Near the knee the exact curve is held to
 * a tighter tolerance than the table, because smoothing rounds the bend. Other cases pass unknown
 * types and unusable numbers through the same calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kwxTubeTestSupport.h"
#include "kwxcDiode.h"

namespace {

template <typename P>
class DiodeTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(DiodeTest, BothEngines);

// Identity up to a, logarithmic above it. Both pieces meet at a with slope 1, so the reference has
// no step or kink there. k must not be 0, since the upper piece divides by it.
double diodeCurve(double a, double k, double x)
{
    return x <= a ? x : a + std::log(1 + (x - a) * k) / k;
}

DIODE_SET diodeRecord(int type)
{
    DIODE_SET s;
    std::memset(&s, 0, sizeof s);
    kwxcDiode<float, 0>::loadTemplate(type, s);
    return s;
}

TYPED_TEST(DiodeTest, CurveOfTheTemplates)
{
    using T = typename TypeParam::T;
    kwxcDiode<T, TypeParam::n> d;
    DIODE_SET s = diodeRecord(1);
    d.setup(&s);
    EXPECT_EQ(d.transferFunction(T(0.3)), T(0.3));
    EXPECT_NEAR(double(d.transferFunction(T(0.52))), 0.48 + std::log(2.0) / 25, 1e-6);
    EXPECT_NEAR(double(d.transferFunction(T(0.52))), 0.5077, 1e-4);
    // The smoothed table agrees away from the knee and stays close at it.
    EXPECT_NEAR(double(d.lookup(T(0.52))), 0.5077, 2e-3);
    EXPECT_NEAR(double(d.lookup(T(5))), diodeCurve(double(0.48f), 25, 5), 1e-5);
    EXPECT_EQ(d.fromVolt(), T(0));

    s = diodeRecord(2);
    d.setup(&s);
    EXPECT_EQ(d.transferFunction(T(0.07f)), T(0.07f));
    EXPECT_LT(d.transferFunction(T(0.08)), T(0.08));

    s = diodeRecord(5);
    d.setup(&s);
    // 1 + (30 - 0.8) * 0.1 = 3.92, and dividing the logarithm by 0.1 gives the factor 10.
    EXPECT_NEAR(double(d.transferFunction(T(30))), 0.8 + 10 * std::log(3.92), 1e-4);
    EXPECT_NEAR(double(d.transferFunction(T(30))), 14.46, 0.01);
}

TYPED_TEST(DiodeTest, TableIsSmoothed)
{
    using T = typename TypeParam::T;
    kwxcDiode<T, TypeParam::n> d;
    DIODE_SET s = diodeRecord(9);
    s.normalise = true;
    d.setup(&s);
    const T* t = d.lut.getTable(0);
    const double a = double(0.5f), k = 2.5, step = 30.0 / 8192;
    const double last = diodeCurve(a, k, 8191 * step);
    // Normalising scales the table so that its last entry, before smoothing, becomes 10.
    auto raw = [&](int i) { return 10.0 * diodeCurve(a, k, i * step) / last; };
    // Entry 0 kept; interior entries are the mean of 21 normalised entries.
    EXPECT_EQ(t[0], T(0));
    for (int l : {1, 5, 10, 137, 5000, 8181}) {
        // The window shrinks near the start to stay centred: l = 1 averages entries 0 to 2, l = 5
        // entries 0 to 10. At l = 8181 the full window just reaches the last entry, 8191.
        const int w = std::min(l, 10);
        double sum = 0;
        for (int j = l - w; j <= l + w; ++j)
            sum += raw(j);
        EXPECT_NEAR(double(t[l]), sum / (2 * w + 1), sizeof(T) == 4 ? 2e-5 : 1e-9) << l;
    }
    // The last ten entries continue on one straight line.
    const T rise = t[8181] - t[8180];
    for (int l = 8182; l < 8192; ++l)
        EXPECT_NEAR(double(t[l] - t[l - 1]), double(rise), 1e-5) << l;
    EXPECT_NEAR(double(d.lut.getLastSlope()), double(rise), 1e-5);
}

TEST(DiodeTemplates, OnlyKnownTypesWriteTheCurve)
{
    const float expect[11][2] = {{0.48f, 25}, {0.07f, 25}, {2.8f, 10}, {0.1f, 2.5f}, {0.8f, 0.1f}, {0.4f, 0.02f},
                                 {0.8f, 0.4f}, {1.6f, 25},  {0.5f, 2.5f}, {0.5f, 10}, {1.6f, 25}};
    for (int type = 1; type <= 11; ++type) {
        DIODE_SET s = diodeRecord(type);
        EXPECT_EQ(float(s.threshold), expect[type - 1][0]);
        EXPECT_EQ(float(s.curveFactor), expect[type - 1][1]);
        EXPECT_EQ(int(s.type), type);
    }
    // These lie just outside 1 to 11: the curve values must survive, while the type is stored and
    // normalise is cleared.
    for (int type : {0, 12}) {
        DIODE_SET s;
        std::memset(&s, 0, sizeof s);
        s.threshold = 7.0f;
        s.curveFactor = 3.0f;
        s.normalise = true;
        kwxcDiode<double, 1>::loadTemplate(type, s);
        EXPECT_EQ(float(s.threshold), 7.0f);
        EXPECT_EQ(float(s.curveFactor), 3.0f);
        EXPECT_FALSE(bool(s.normalise));
        EXPECT_EQ(int(s.type), type);
    }
}

TEST(DiodeTemplates, BadRecordsStayFinite)
{
    DIODE_SET s;
    std::memset(&s, 0xFF, sizeof s); // NaN floats read as 0.5
    kwxcDiode<float, 0> d;
    d.setup(&s);
    std::memset(&s, 0, sizeof s);
    // With threshold 0 the logarithm's argument 1 - 4x reaches 0 at x = 0.25, so the formula has
    // no finite value from there on.
    s.curveFactor = -4.0f; // log of a negative number above the knee
    s.normalise = true;
    d.setup(&s);
    for (int i = 0; i < 8192; ++i)
        ASSERT_TRUE(std::isfinite(d.lut.getTable(0)[i])) << i;
    s.curveFactor = 0.0f; // flat above the threshold
    s.threshold = 1.0f;
    d.setup(&s);
    EXPECT_EQ(d.k2, 1.0f);
    EXPECT_EQ(d.transferFunction(5.0f), 1.0f);
}

} // namespace
