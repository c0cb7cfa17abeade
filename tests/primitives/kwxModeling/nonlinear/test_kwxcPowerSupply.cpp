/*
 * Exercises the supply model, which keeps a charge level per channel that recharge raises towards
 * 1 and drain lowers. Stage 0 of the taps is that level, and reading a later stage filters the
 * stage before it, so the order of getTap calls matters. The tests load a rectifier template,
 * alter single fields, run setup and compare the derived factors and levels with values worked out
 * by hand. Setup also restarts the level from the record, which lets one object serve several
 * cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kwxAllocCounter.h"
#include "kwxTubeTestSupport.h"
#include "kwxcPowerSupply.h"

namespace {

template <typename P>
class PowerSupplyTest : public ::testing::Test
{
public:
    using T = typename P::T;
    using Supply = kwxcPowerSupply<T, P::n>;
    // Zeroing first gives fields that loadTemplate leaves alone a known value, including the start
    // word, so a supply built from this record starts empty.
    static RECTIFIER_SET rec(int type)
    {
        RECTIFIER_SET s;
        std::memset(&s, 0, sizeof s);
        Supply::loadTemplate(type, s);
        return s;
    }
};
TYPED_TEST_SUITE(PowerSupplyTest, BothEngines);

TYPED_TEST(PowerSupplyTest, IdealSupplyNeverSags)
{
    using T = typename TestFixture::T;
    typename TestFixture::Supply ps;
    RECTIFIER_SET s = TestFixture::rec(0);
    // An ideal supply must ignore the influence, so a value well away from 0 is set to show that
    // it has no effect.
    s.influence = 0.7f;
    ps.setup(T(44100), &s);
    EXPECT_EQ(ps.getTap(0, 0), T(0));
    for (int i = 0; i < 10; ++i) {
        ps.drain(T(50), 0);
        // Type 0 has charge speed 1 and drain 0, so a single recharge fills the level completely
        // whatever current was drawn.
        ps.recharge(0);
        EXPECT_EQ(ps.getTap(0, 0), T(1));
    }
    EXPECT_EQ(ps.getDipVoltage(), 1.0f);
    EXPECT_EQ(ps.getEffectivness(), 0.0f);
}

// The start-charged word (2006) starts both channels' sag level at 1; any other
// word starts them at 0. The filtered taps start at 0 either way.
TYPED_TEST(PowerSupplyTest, StartChargedWordFillsTheLevel)
{
    using T = typename TestFixture::T;
    struct Case
    {
        std::int32_t word;
        T level;
    };
    const Case cases[] = {{2006, T(1)}, {0, T(0)}, {1, T(0)}, {2005, T(0)}, {-2006, T(0)}};
    for (const Case& c : cases) {
        for (int type : {0, 1, 4}) {
            typename TestFixture::Supply ps;
            RECTIFIER_SET s = TestFixture::rec(type);
            // The word is written as raw bytes at offset 4, so this case depends on the layout of
            // the record.
            std::memcpy(reinterpret_cast<char*>(&s) + 4, &c.word, 4);
            ps.setup(T(44100), &s);
            EXPECT_EQ(ps.taps[0][0], c.level) << c.word << " type " << type;
            EXPECT_EQ(ps.taps[0][1], c.level) << c.word << " type " << type;
            for (int k = 1; k < TestFixture::Supply::kStages; ++k)
                EXPECT_EQ(ps.taps[k][0], T(0));
            // A second setup starts again from the record.
            ps.drain(T(1000), 0);
            ps.setup(T(44100), &s);
            EXPECT_EQ(ps.taps[0][0], c.level);
        }
    }
}

TYPED_TEST(PowerSupplyTest, FactorsFromTheRecord)
{
    using T = typename TestFixture::T;
    typename TestFixture::Supply ps;
    RECTIFIER_SET s = TestFixture::rec(1);
    ps.setup(T(44100), &s);
    // The dip voltage is 1 minus half the influence: 1 - 0.1 / 2 = 0.95.
    EXPECT_FLOAT_EQ(ps.getDipVoltage(), 0.95f);
    EXPECT_FLOAT_EQ(ps.getEffectivness(), 0.1f);
    EXPECT_EQ(ps.c1, T(0.0002f));
    // Charge speed times drain: 0.0002 * 0.025 = 0.000005.
    EXPECT_NEAR(double(ps.c2), 0.000005, 1e-10);
    // At four times the sample rate the step per sample is a quarter, 0.0002 / 4 = 0.00005, so the
    // charging time in seconds stays the same.
    ps.setup(T(4 * 44100), &s);
    EXPECT_NEAR(double(ps.c1), 0.00005, 1e-10);
    // A disabled record gives the fixed pair 0.75 and 0.25 instead of values derived from its
    // influence of 0.1.
    s.enabled = false;
    ps.setup(T(44100), &s);
    EXPECT_EQ(ps.getDipVoltage(), 0.75f);
    EXPECT_EQ(ps.getEffectivness(), 0.25f);
    s = TestFixture::rec(3);
    // The bits of a quiet NaN. The influence is then taken as 0.5, hence a dip voltage of 1 - 0.5
    // / 2 = 0.75.
    std::uint32_t nan = 0x7FC00000u;
    std::memcpy(&s.influence, &nan, 4);
    ps.setup(T(44100), &s);
    EXPECT_EQ(ps.getDipVoltage(), 0.75f);
    EXPECT_EQ(ps.getEffectivness(), 0.5f);
    s.influence = 7.0f; // out of range: held to 0..1
    ps.setup(T(44100), &s);
    EXPECT_EQ(ps.getDipVoltage(), 0.5f);
    EXPECT_EQ(ps.getEffectivness(), 1.0f);
}

TYPED_TEST(PowerSupplyTest, TapCapacitorCorrected)
{
    using T = typename TestFixture::T;
    typename TestFixture::Supply ps;
    RECTIFIER_SET s = TestFixture::rec(2);
    s.tapCapacitor = 0.5f;
    ps.setup(T(44100), &s);
    // Setup writes the corrected value back into the caller's record, while the supply's own copy
    // keeps the 0.5 it was given.
    EXPECT_EQ(float(s.tapCapacitor), 15.0f);
    EXPECT_EQ(float(ps.rectifierSet.tapCapacitor), 0.5f);
    // The RC corner 1 / (2 pi R C) with C = 15e-6 and R = 10000, about 1.061. Ten times the
    // capacitor below gives a tenth of it.
    EXPECT_NEAR(double(ps.tapFrequency), 1.0 / (15e-6 * 2 * M_PI * 10000), 1e-4);
    EXPECT_EQ(ps.tapFilter[0].freq, ps.tapFrequency);
    EXPECT_NEAR(double(ps.tapFilter[2].freq), 1.061, 1e-3);
    s.tapCapacitor = 150.0f;
    ps.setup(T(44100), &s);
    EXPECT_NEAR(double(ps.tapFrequency), 0.1061, 1e-4);
}

TYPED_TEST(PowerSupplyTest, ChargesAndDrains)
{
    using T = typename TestFixture::T;
    typename TestFixture::Supply ps;
    RECTIFIER_SET s = TestFixture::rec(3);
    ps.setup(T(44100), &s);
    EXPECT_EQ(ps.getStatus(), 0.0f);
    ps.recharge(0);
    EXPECT_EQ(ps.getTap(0, 0), ps.c1);
    EXPECT_EQ(ps.getTap(0, 1), T(0));
    // Closed form of the recharge: 1 - (1 - c1)^k.
    for (int i = 1; i < 20000; ++i)
        ps.recharge(0);
    // With a step of 0.0008 the level is within about 1e-7 of full after 20000 calls.
    EXPECT_NEAR(double(ps.getTap(0, 0)), 1 - std::pow(1 - double(ps.c1), 20000), 1e-4);
    // A huge current with a huge drain cannot go below 0; negative currents drain too.
    s.drain = 1e6f;
    ps.setup(T(44100), &s);
    // Setup emptied the level, so channel 1 is charged again, to about 0.98, to leave something to
    // drain.
    for (int i = 0; i < 5000; ++i)
        ps.recharge(1);
    const T before = ps.getTap(0, 1);
    kwxtest::AllocationCounter allocations;
    for (int i = 0; i < 2000; ++i)
        ps.drain(T(-1e6), 1);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_LT(ps.getTap(0, 1), before);
    EXPECT_GE(ps.getTap(0, 1), T(0));
}

TYPED_TEST(PowerSupplyTest, TapsFilterTheStageBefore)
{
    using T = typename TestFixture::T;
    typename TestFixture::Supply ps;
    RECTIFIER_SET s = TestFixture::rec(4);
    ps.setup(T(44100), &s);
    ps.recharge(0);
    const T level = ps.getTap(0, 0);
    EXPECT_EQ(ps.tapFilter[0].x1[0], T(0)); // reading stage 0 runs no filter
    const auto& f1 = ps.tapFilter[0];
    // The filters start from zero state, so the first output is just b0_1st times the input. Stage
    // 2 then takes the value stage 1 has just produced, and stage 3 stays 0 because it is not
    // read.
    const T t1 = ps.getTap(1, 0);
    EXPECT_EQ(t1, f1.b0_1st * level);
    const T t2 = ps.getTap(2, 0);
    EXPECT_EQ(t2, ps.tapFilter[1].b0_1st * t1);
    EXPECT_EQ(ps.taps[3][0], T(0));
}

TEST(PowerSupplyTemplates, UnknownTypeWritesOnlyTheCommonWords)
{
    RECTIFIER_SET s;
    std::memset(&s, 0, sizeof s);
    // Values that no template uses, so an overwrite by the unknown type would show.
    s.chargeSpeed = 3.0f;
    s.drain = 4.0f;
    kwxcPowerSupply<float, 0>::loadTemplate(7, s);
    EXPECT_EQ(int(s.type), 7);
    EXPECT_EQ(float(s.chargeSpeed), 3.0f);
    EXPECT_EQ(float(s.drain), 4.0f);
    EXPECT_EQ(float(s.tapCapacitor), 15.0f);
    EXPECT_TRUE(bool(s.enabled));
    EXPECT_FALSE(bool(s.reservedFlag));
    EXPECT_EQ(float(s.influence), 0.1f);
    const float table[6][2] = {{1.0f, 0.0f}, {0.0002f, 0.025f}, {0.0002f, 0.01f},
                               {0.0008f, 0.04f}, {0.0008f, 0.02f}, {0.0008f, 0.001f}};
    for (int t = 0; t < 6; ++t) {
        kwxcPowerSupply<double, 1>::loadTemplate(t, s);
        EXPECT_EQ(float(s.chargeSpeed), table[t][0]);
        EXPECT_EQ(float(s.drain), table[t][1]);
    }
}

} // namespace
