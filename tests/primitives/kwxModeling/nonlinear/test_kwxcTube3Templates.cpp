/*
 * Checks the template records word by word against a table of tube data, then the tube law and
 * operating point computed from them. The record tests read fields by byte offset, so they pin the
 * memory layout of TUBE_SET along with its values. The law tests skip setup(): they load a
 * template straight into the stage's tubeSet, set the few members a calculation reads, and compare
 * with equations written out in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kwxTubeTestSupport.h"
#include "kwxcTube3.h"

namespace {

// One row for each template number. The triode flag also selects which values the shared words
// must have.
struct Expected
{
    float mu, ex, kg1, kp, kvb, rp;
    double cgkPf, cgpPf;
    bool triode;
};
// The tube data sheet of the templates, capacitances in pF.
const Expected kExpected[18] = {
    {28, 1.3f, 330, 320, 300, 5, 2.3f, 2.4f, true},
    {100, 1.325f, 1613.1f, 774.41f, 322.5f, 62.5f, 2.3f, 2.4f, true},
    {19.82f, 1.191f, 1044.6f, 89.34f, 514.8f, 7, 2.1f, 2.1f, true},
    {7.9f, 1.35f, 890, 60, 24, 1.5f, 15, 1.5f, false},
    {103.44f, 1.1245f, 1515, 903, 99.2f, 62.5f, 2.3f, 2.4f, true},
    {67.49f, 1.234f, 419.1f, 213.96f, 300, 12, 2.3f, 2.9f, true},
    {19.3f, 1.247f, 1263.8f, 112.98f, 300, 7, 2.3f, 2.3f, true},
    {9.11f, 1.067f, 290.9f, 41.51f, 33.5f, 1.2f, 16.5f, 1.9f, false},
    {19.21f, 1.35f, 570, 50.17f, 46.6f, 3, 6.5f, 1.4f, false},
    {8.77f, 1.265f, 1210.3f, 47.5f, 11.6f, 2, 12.5f, 1.6f, false},
    {9.32f, 1.019f, 518, 48.57f, 24.2f, 2, 11.5f, 1.6f, false},
    {20.9f, 1.108f, 1044.6f, 192.86f, 300, 7, 4.1f, 4.1f, true},
    {8.49f, 1.463f, 1585.3f, 69.37f, 540.4f, 2, 8, 9, true},
    {14.9f, 1.35f, 754.4f, 27.32f, 33.5f, 2.2f, 16, 2, false},
    {19.53f, 1.336f, 773.6f, 97.11f, 15.4f, 3, 11.5f, 1.6f, false},
    {11, 1.336f, 773.6f, 97.11f, 15.4f, 1.7f, 11.5f, 1.6f, false},
    {100, 1.4f, 1060, 600, 300, 62.5f, 2.3f, 2.4f, true},
    {90, 1.325f, 1613.1f, 774.41f, 322.5f, 62.5f, 2.3f, 2.4f, true},
};

// The float nearest to the decimal value in pF, as a literal like 2.3e-12f gives.
float picofarads(double pf)
{
    // Going through text avoids the rounding of a multiplication by 1e-12. For example, 2.3f
    // widened to double is slightly below 2.3, but six digits print "2.3", and "2.3e-12" then
    // parses to the same float as the literal. The value must print without an exponent of its
    // own, as those in the table do.
    char text[32];
    std::snprintf(text, sizeof text, "%.6ge-12", pf);
    return std::strtof(text, nullptr);
}

// Reads four bytes at a byte offset; memcpy avoids aliasing and alignment trouble. Inserting or
// reordering fields in TUBE_SET shifts the offsets and breaks the tests that use them.
float word(const TUBE_SET& s, int offset)
{
    float f;
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(&s) + offset, 4);
    return f;
}
std::int32_t iword(const TUBE_SET& s, int offset)
{
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&s) + offset, 4);
    return v;
}

using Tube = kwxcTube3<float, 0>;

TEST(TubeTemplates, AllEighteenGiveTheTableValues)
{
    for (int n = 0; n < 18; ++n) {
        SCOPED_TRACE(n);
        const Expected& e = kExpected[n];
        TUBE_SET s;
        // The filler makes a word that loadTemplate skips stand out, since it would then hold
        // neither zero nor an expected value.
        std::memset(&s, 0x5A, sizeof s);
        Tube::loadTemplate(n, s);
        EXPECT_EQ(Tube::isTriode(n), e.triode);
        // Per-tube words, exactly.
        EXPECT_EQ(iword(s, 0), n);
        EXPECT_EQ(word(s, 4), e.mu);
        EXPECT_EQ(word(s, 8), e.ex);
        EXPECT_EQ(word(s, 12), e.kg1);
        EXPECT_EQ(word(s, 16), e.kp);
        EXPECT_EQ(word(s, 20), e.kvb);
        EXPECT_EQ(word(s, 100), e.rp);
        EXPECT_EQ(word(s, 104), picofarads(e.cgkPf));
        EXPECT_EQ(word(s, 108), picofarads(e.cgpPf));
        // Common words.
        EXPECT_EQ(word(s, 24), 10.0f);
        EXPECT_EQ(iword(s, 28), 5);
        EXPECT_EQ(word(s, 32), 0.0f);
        EXPECT_EQ(word(s, 36), 0.85f);
        EXPECT_EQ(word(s, 40), 250.0f);
        EXPECT_EQ(iword(s, 44), 0);
        EXPECT_EQ(iword(s, 48), 0);
        EXPECT_EQ(word(s, 52), 0.0f);
        EXPECT_EQ(word(s, 56), 0.5f);
        // Five shared words depend on the kind of tube: offsets 60, 84, 88, 96 and 112. The others
        // are the same for all 18 templates.
        EXPECT_EQ(iword(s, 60), e.triode ? 0 : 2);
        EXPECT_EQ(word(s, 64), 0.99f);
        EXPECT_EQ(word(s, 68), 0.02f);
        EXPECT_EQ(word(s, 72), 1.0f);
        EXPECT_EQ(word(s, 76), 1.0f);
        EXPECT_EQ(word(s, 80), 1.0f);
        EXPECT_EQ(word(s, 84), e.triode ? 0.0f : 1.0f);
        EXPECT_EQ(word(s, 88), e.triode ? 1.0f : 0.0f);
        EXPECT_EQ(word(s, 92), 1.0f);
        EXPECT_EQ(word(s, 96), e.triode ? 100.0f : 1.0f);
        EXPECT_EQ(word(s, 112), e.triode ? 68.0f : 2.0f);
        EXPECT_EQ(word(s, 116), 0.0f);
        EXPECT_EQ(iword(s, 124), 0);
        EXPECT_EQ(word(s, 128), 0.0f);
        EXPECT_EQ(word(s, 132), -6.0f);
        EXPECT_EQ(word(s, 136), 22.0f);
        EXPECT_EQ(word(s, 140), 25.0f);
        EXPECT_EQ(iword(s, 144), 0);
        // These words are compared as integers, so every bit must be zero; a float comparison
        // would also accept negative zero.
        for (int off : {120, 148, 152, 156, 160, 164, 168, 172, 176})
            EXPECT_EQ(iword(s, off), 0) << off;
    }
}

TEST(TubeTemplates, UnknownNumbersGiveZeroConstants)
{
    // The numbers just outside the range at both ends, and one far away. The number itself is
    // stored unchanged and the shared words follow the non-triode choice.
    for (int n : {-1, 18, 1000}) {
        TUBE_SET s;
        std::memset(&s, 0x5A, sizeof s);
        Tube::loadTemplate(n, s);
        EXPECT_FALSE(Tube::isTriode(n));
        EXPECT_EQ(iword(s, 0), n);
        EXPECT_EQ(iword(s, 60), 2);
        EXPECT_EQ(word(s, 96), 1.0f);
        for (int off = 4; off <= 20; off += 4)
            EXPECT_EQ(word(s, off), 0.0f);
        EXPECT_EQ(word(s, 100), 0.0f);
    }
    // The interface form fills the same record.
    Tube t;
    // Both records start zeroed, so bytes that neither call writes compare equal.
    TUBE_SET a{}, b{};
    Tube::loadTemplate(3, a);
    static_cast<II_kwxcTube&>(t).loadTemplateII(3, b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

template <typename P>
class TubeLaw : public ::testing::Test
{
};
TYPED_TEST_SUITE(TubeLaw, BothEngines);

TYPED_TEST(TubeLaw, MatchesTheEquations)
{
    using T = typename TypeParam::T;
    kwxcTube3<T, TypeParam::n> tube;
    // Triode 12AX7 (Alt) at 155 V.
    kwxcTube3<T, TypeParam::n>::loadTemplate(16, tube.tubeSet);
    // The law needs the plate voltage as well as the record, and no operating point has been
    // calculated here, so the test sets it.
    tube.plateVoltage = T(155);
    for (double x : {-3.0, -1.0, 0.0, 0.5, 2.0}) {
        const double vp = 155, mu = 100, ex = 1.4, kg1 = 1060, kp = 600, kvb = 300;
        // Worked at x = 0: kp / mu is 6, so e1 = 155 / 600 * ln(1 + exp(6)), about 1.55, and 1.55
        // to the power 1.4 over 1060 gives about 1.74 mA.
        const double e1 = (vp / kp) * std::log(1 + std::exp(kp * (1 / mu + x / std::sqrt(kvb + vp * vp))));
        // The base and the exponent are narrowed to float before the power, also for the double
        // engine, so the reference carries the same rounding.
        const double expect = std::pow(double(float(e1)), double(float(ex))) / kg1;
        EXPECT_NEAR(double(tube.transferFunction(T(x))), expect, 2e-6 * std::fabs(expect) + 1e-12) << x;
    }
    // Far below cut-off 1 + exp(..) rounds to 1: exactly 0.
    EXPECT_EQ(tube.transferFunction(T(-150)), T(0));

    // Pentode EL34 at 245 V.
    kwxcTube3<T, TypeParam::n>::loadTemplate(15, tube.tubeSet);
    tube.plateVoltage = T(245);
    for (double x : {-40.0, -20.0, 0.0}) {
        const double vp = 245, vs = double(0.95f) * vp, mu = 11, ex = double(1.336f), kg1 = double(773.6f),
                     kp = double(97.11f), kvb = double(15.4f);
        // For a pentode the screen voltage vs, 0.95 of the plate voltage, takes the place of the
        // plate in e1. The plate itself acts through the arctangent factor.
        const double e1 = (vs / kp) * std::log(1 + std::exp(kp * (1 / mu + x / vs)));
        const double expect = std::pow(double(float(e1)), ex) / kg1 * std::atan(vp / kvb);
        // Near cut-off single precision loses digits in 1 + exp(..).
        const double tol = sizeof(T) == 4 ? 5e-4 : 1e-5;
        // At x = -40 the exponential is about 4e-4, so rounding 1 + exp(..) in float can cost
        // about 1.5e-4 of the result, which the wider tolerance covers.
        EXPECT_NEAR(double(tube.transferFunction(T(x))), expect, tol * std::fabs(expect) + 1e-12) << x;
    }
    EXPECT_EQ(tube.transferFunction(T(-1000)), T(0));
}

TYPED_TEST(TubeLaw, OperatingPointOfThe12AX7)
{
    using T = typename TypeParam::T;
    kwxcTube3<T, TypeParam::n> tube;
    kwxcTube3<T, TypeParam::n>::loadTemplate(16, tube.tubeSet);
    tube.lutChannel = 0;
    // The current comes first because the plate voltage is the supply minus the drop that this
    // current causes in the 100 kOhm load: 250 - 94.9 = 155.1 V.
    tube.calcIdleCurrent();
    tube.calcVoltageOnPlate();
    EXPECT_EQ(tube.idleCurrent, T(250) / T(263500));
    EXPECT_NEAR(double(tube.plateVoltage), 250.0 - 100000.0 * 250.0 / 263500.0, 1e-4);
    EXPECT_NEAR(double(tube.plateVoltage), 155.1, 0.05);
    EXPECT_EQ(tube.clipThreshold, T(250));
    // Channel 1 works at the sagged supply.
    tube.lutChannel = 1;
    tube.calcIdleCurrent();
    EXPECT_EQ(tube.supplyVoltage, T(250) * T(0.85f));
    // The supply falls to 212.5 V while the resistances stay the same, so the current drops in
    // proportion to about 0.81 mA.
    EXPECT_EQ(tube.idleCurrent, T(250) * T(0.85f) / T(263500));
}

TYPED_TEST(TubeLaw, OperatingPointOfPentodes)
{
    using T = typename TypeParam::T;
    using Tube3 = kwxcTube3<T, TypeParam::n>;
    Tube3 tube;
    Tube3::loadTemplate(15, tube.tubeSet); // push-pull, Rk 0, RL 1
    tube.lutChannel = 0;
    tube.calcIdleCurrent();
    tube.calcVoltageOnPlate();
    // With no cathode resistor the threshold is 500 / (1000 + 100), about 0.45.
    EXPECT_EQ(tube.clipThreshold, T(2) * T(250) / ((T(12) * T(0) + T(1)) * T(1000) + T(100)));
    // Without a cathode resistor the idle current is this fixed value instead of a quotient of
    // supply and resistance, and the plate sits at 0.98 of the supply, 245 V.
    EXPECT_EQ(tube.idleCurrent, T(1001));
    EXPECT_EQ(tube.plateVoltage, T(250) * T(0.98f));
    tube.tubeSet.configuration = 3;
    tube.tubeSet.cathodeResistor = 0.13f;
    tube.calcIdleCurrent();
    // Single-ended, the load drops out of the sum: 500 / (1560 + 100), about 0.30. The idle
    // current is then 250 / 3260, about 77 mA.
    EXPECT_EQ(tube.clipThreshold, T(2) * T(250) / (T(12) * T(0.13f) * T(1000) + T(100)));
    EXPECT_EQ(tube.idleCurrent, T(250) / ((T(1.7f) + T(12) * T(0.13f)) * T(1000)));
    // Forced bias overrides the computed current even though a cathode resistor is present.
    tube.tubeSet.forceBias = true;
    tube.calcIdleCurrent();
    EXPECT_EQ(tube.idleCurrent, T(1000));
}

} // namespace
