/*
 * Checks the free conversion functions of the filter code: decibels to gain and back, knob tapers,
 * table interpolation and parallel resistance. Each test calls functions directly with hand-worked
 * values, and no state is shared between tests. Much of it pins what comes back at and beyond the
 * ends of a range.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kwxFilterMath.h"

TEST(FilterMath, DecibelLaw)
{
    EXPECT_EQ(kwxDbToGain(-3.4028235e38f), 0.0f);
    EXPECT_EQ(kwxDbToGain(0.0f), 1.0f);
    EXPECT_NEAR(kwxDbToGain(6.0f), 2.0f, 3e-5);
    EXPECT_NEAR(kwxDbToGain(-3.0f), 0.7071f, 1e-4);
    // The law is exp(dB / 8.656), not 10^(dB / 20): 20 dB gives exp(2.3105) = 10.08 instead of 10,
    // while 6 dB is almost exactly 2.
    EXPECT_NEAR(kwxDbToGain(20.0f), 10.08f, 5e-3);
    EXPECT_EQ(kwxDbToGain(-20.0f), 0.09920807f);
    EXPECT_TRUE(std::isnan(kwxDbToGain(NAN)));
    EXPECT_EQ(kwxDbToGain(-2000.0f), 0.0f);

    // Zero and negative gains have no logarithm, so they map to the lowest finite float, which the
    // other direction turns back into exactly 0.
    EXPECT_EQ(kwxGainToDb(0.0f), -3.4028235e38f);
    EXPECT_EQ(kwxGainToDb(-1.0f), -3.4028235e38f);
    EXPECT_EQ(kwxDbToGain(kwxGainToDb(0.0f)), 0.0f);
    EXPECT_NEAR(kwxGainToDb(2.0f), 8.656 * std::log(2.0), 1e-5);
    EXPECT_EQ(kwxGainToDb(1.0f), 0.0f);
    EXPECT_NEAR(kwxDbToGain(kwxGainToDb(0.3f)), 0.3f, 1e-6);
}

TEST(FilterMath, Tapers)
{
    // The factor is mid^(2 * (1 - position)), so position 0 gives 0.3 squared = 0.09 and the
    // centre gives 0.3.
    EXPECT_NEAR(linToLogTaper(0.0f, 0.3f), 0.09f, 1e-6);
    EXPECT_EQ(linToLogTaper(-0.5f, 0.3f), linToLogTaper(0.0f, 0.3f));
    EXPECT_EQ(linToLogTaper(2.0f, 0.3f), 1.0f);
    EXPECT_EQ(linToLogTaper(1.0f, 0.3f), 1.0f);
    EXPECT_NEAR(linToLogTaperA(0.5f), 0.1f, 1e-6);
    EXPECT_NEAR(linToLogTaperA(0.0f), 0.01f, 1e-7);
    EXPECT_NEAR(linToLogTaperB(0.5f), 0.3f, 1e-6);
    EXPECT_NEAR(linToLogTaperB(0.0f), 0.09f, 1e-6);
    EXPECT_EQ(logTaper(0.37f, 0.15f), linToLogTaper(0.37f, 0.15f));
    // The logarithm of the factor is linear in the position.
    for (float p : {0.1f, 0.25f, 0.6f, 0.9f})
        EXPECT_NEAR(std::log(linToLogTaper(p, 0.2f)), 2.0 * (1.0 - p) * std::log(0.2), 1e-5);
    EXPECT_TRUE(std::isnan(linToLogTaper(NAN, 0.3f)) || linToLogTaper(NAN, 0.3f) >= 0.0f);
}

TEST(FilterMath, InterpolationTables)
{
    const iARRAY desc[] = {{1.0f, -11.5f}, {0.7f, -14.0f}, {0.5f, -17.4f}};
    // 0.6 lies halfway between 0.7 and 0.5, so the result lies halfway between -14 and -17.4; a
    // table may run downwards in x.
    EXPECT_NEAR(getInterArray(desc, 3, 0.6f), -15.7f, 1e-5);
    EXPECT_EQ(getInterArray(desc, 3, 2.0f), -11.5f);
    EXPECT_EQ(getInterArray(desc, 3, 1.0f), -11.5f);
    EXPECT_EQ(getInterArray(desc, 3, 0.0f), -17.4f);
    EXPECT_EQ(getInterArray(desc, 3, 0.7f), -14.0f);

    const iARRAY asc[] = {{0.0f, 380.0f}, {0.1f, 340.0f}, {0.2f, 330.0f}, {0.3f, 320.0f}, {0.4f, 300.0f},
                          {0.7f, 270.0f}, {1.0f, 260.0f}};
    EXPECT_EQ(getInterArray(asc, 7, -1.0f), 380.0f);
    EXPECT_EQ(getInterArray(asc, 7, 5.0f), 260.0f);
    EXPECT_EQ(getInterArray(asc, 7, 0.4f), 300.0f);
    EXPECT_NEAR(getInterArray(asc, 7, 0.55f), 285.0f, 1e-3);
    EXPECT_NEAR(getInterArray(asc, 7, 0.05f), 360.0f, 1e-3);

    const iARRAY one[] = {{3.0f, 7.0f}};
    for (float x : {-10.0f, 3.0f, 10.0f})
        EXPECT_EQ(getInterArray(one, 1, x), 7.0f);
    // A NaN position must not run off the table.
    (void)getInterArray(asc, 7, NAN);
    (void)getInterArray(desc, 3, NAN);
}

TEST(FilterMath, ParallelResistors)
{
    // A resistance of zero or below yields 1, so a caller does not get 0 or a negative value back.
    EXPECT_EQ(kwxParallellResistors(0.0f, 1000.0f), 1.0f);
    EXPECT_EQ(kwxParallellResistors(1000.0f, -5.0f), 1.0f);
    EXPECT_NEAR(kwxParallellResistors(1000.0f, 1000.0f), 500.0f, 1e-4);
    EXPECT_NEAR(kwxParallellResistors(250000.0f, 500000.0f), 166666.67f, 0.1f);
}
