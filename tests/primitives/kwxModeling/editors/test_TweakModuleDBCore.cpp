// The level editor's core: the stored level follows the slider, every channel
// of both arrays gets kwxDbToGain and its reciprocal, and opening never
// touches the arrays.
#include "TweakModuleDBCore.h"
#include "kwxTweakList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Core = TweakModuleDBCore;

// Divides in float, takes the exponential in double and narrows the result. The tests compare with
// exact equality, so this order of conversions must stay the same as in the gain function under
// test.
float closedGain(float dB)
{
    return static_cast<float>(std::exp(double(dB / 8.656f)));
}

TEST(TweakModuleDBCore, SliderWritesGainAndCompensationIntoEveryChannel)
{
    // For 6 dB, 6 / 8.656 is about 0.69316, whose exponential is 2.00003; the compensation is its
    // reciprocal, 0.499993.
    struct Case
    {
        float dB;
        double gain, compensation; // to six significant digits
    } cases[] = {
        {6.0f, 2.00003, 0.499993}, {32.0f, 40.3204, 0.0248013}, {-32.0f, 0.0248013, 40.3204}, {0.0f, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        float32le level(0.0f);
        // The arrays hold three entries but only two are announced, so the -1 in the third reveals
        // a write past the count.
        float gain[3] = {-1, -1, -1}, compensation[3] = {-1, -1, -1};
        Core core;
        core.setStruct(&level, gain, compensation, 2);
        core.onSlider(c.dB);
        EXPECT_EQ(level.getRaw(), c.dB);
        const float g = closedGain(c.dB);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(gain[i], g) << c.dB;
            EXPECT_EQ(compensation[i], 1.0f / g) << c.dB;
            EXPECT_NEAR(gain[i], c.gain, 5e-6 * c.gain);
            EXPECT_NEAR(compensation[i], c.compensation, 5e-6 * c.compensation);
        }
        EXPECT_EQ(gain[2], -1.0f); // only the given channels
        EXPECT_EQ(compensation[2], -1.0f);
    }
}

TEST(TweakModuleDBCore, DoubleArraysGetTheSingleResultWidened)
{
    float32le level(0.0f);
    double gain[2] = {0, 0}, compensation[2] = {0, 0};
    Core core;
    core.setStruct(&level, gain, compensation, 2);
    EXPECT_EQ(core.tweakType(), kwxTweakList::kLevelDouble);
    core.onSlider(6.0f);
    const float g = closedGain(6.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gain[i], double(g));
        // The reciprocal is also taken in float and widened afterwards, so both precisions hold
        // the same values.
        EXPECT_EQ(compensation[i], double(1.0f / g));
        EXPECT_NE(gain[i], std::exp(6.0 / 8.656)); // not computed in double
    }
}

TEST(TweakModuleDBCore, NoChannelsNoArrayWrites)
{
    float32le level(0.0f);
    float gain[1] = {-1}, compensation[1] = {-1};
    Core core;
    core.setStruct(&level, gain, compensation, 0);
    EXPECT_EQ(core.tweakType(), kwxTweakList::kLevelFloat);
    core.onSlider(12.0f);
    EXPECT_EQ(level.getRaw(), 12.0f); // the level still follows
    EXPECT_EQ(gain[0], -1.0f);
    EXPECT_EQ(compensation[0], -1.0f);
}

TEST(TweakModuleDBCore, OpeningLimitsTheLevelAndLeavesTheArrays)
{
    struct Case
    {
        float stored, written;
    } cases[] = {{40.0f, 32.0f}, {-40.0f, -32.0f}, {3.0f, 3.0f}};
    // A level outside -32 to 32 is cut on opening and written back at once. The arrays keep their
    // -1 through both ends, because only a slider move fills them.
    for (const Case& c : cases) {
        float32le level(c.stored);
        float gain[2] = {-1, -1}, compensation[2] = {-1, -1};
        Core core;
        core.setStruct(&level, gain, compensation, 2);
        EXPECT_EQ(level.getRaw(), c.written);
        EXPECT_EQ(core.slider().getValue(), c.written);
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox})
            core.end(how);
        EXPECT_EQ(gain[0], -1.0f);
        EXPECT_EQ(compensation[1], -1.0f);
        // Sending the value the slider already shows must still fill the arrays: for a stored 40
        // they get the gain of 32, about 40.3204.
        core.onSlider(core.slider().getValue()); // moved at last
        EXPECT_EQ(gain[0], closedGain(c.written));
    }
}

} // namespace
