// The level panel's learn: trims from peaks, the 49 adjusting ticks and the
// release on the 50th, cancelling, and no trim while nothing has arrived.
#include "kvnLevelsLearn.h"

#include <gtest/gtest.h>
#include <limits>

// Feeds peak readings to a learn object one tick at a time and checks the step that comes back:
// whether to adjust, with which trim, and whether to let the button go. button(true) starts a run,
// the ticks use it up, and button(false) or cancel() ends it early.
TEST(LevelsLearn, TrimIsTheNegativePeakWithin32Decibels)
{
    const std::pair<float, float> cases[] = {{40, -32}, {-6, 6}, {0, 0}, {-40, 32}, {32, -32}, {-12.5f, 12.5f}};
    for (auto [peak, trim] : cases)
        EXPECT_EQ(kvnLevelsLearn::trimFor(peak), trim) << peak;
}

TEST(LevelsLearn, AdjustsOn49TicksReleasesOnThe50thEndsOnThe51st)
{
    kvnLevelsLearn learn;
    learn.button(true);
    int adjusted = 0;
    for (int t = 1; t <= 49; ++t) {
        const kvnLevelsLearn::Step s = learn.tick(-6.0f);
        EXPECT_TRUE(s.adjust) << t;
        EXPECT_EQ(s.trim, 6.0f);
        EXPECT_FALSE(s.releaseButton) << t;
        adjusted += s.adjust ? 1 : 0;
    }
    EXPECT_EQ(adjusted, 49);
    // The 50th tick only asks for the button's release; the learn counts as running until the
    // 51st.
    const kvnLevelsLearn::Step fifty = learn.tick(-6.0f);
    EXPECT_FALSE(fifty.adjust);
    EXPECT_TRUE(fifty.releaseButton);
    EXPECT_TRUE(learn.running());
    const kvnLevelsLearn::Step last = learn.tick(-6.0f);
    EXPECT_FALSE(last.adjust);
    EXPECT_FALSE(last.releaseButton);
    EXPECT_FALSE(learn.running());
    EXPECT_FALSE(learn.tick(-6.0f).adjust);
}

TEST(LevelsLearn, SilenceLeavesTheTrimAlone)
{
    kvnLevelsLearn learn;
    learn.button(true);
    const float nothing = -std::numeric_limits<float>::max();
    EXPECT_FALSE(learn.tick(nothing).adjust);
    EXPECT_FALSE(learn.tick(std::numeric_limits<float>::quiet_NaN()).adjust);
    // The two ticks without a usable peak still used up time, so after this third one 50 - 3 = 47
    // are left.
    const kvnLevelsLearn::Step s = learn.tick(40.0f);
    EXPECT_TRUE(s.adjust);
    EXPECT_EQ(s.trim, -32.0f);
    EXPECT_EQ(learn.ticksLeft(), 47);
}

TEST(LevelsLearn, AKnobMoveOrAReleaseStopsTheLearn)
{
    kvnLevelsLearn learn;
    learn.button(true);
    learn.tick(0.0f);
    learn.cancel();
    EXPECT_FALSE(learn.running());
    EXPECT_FALSE(learn.tick(0.0f).adjust);
    learn.button(true);
    learn.button(false);
    EXPECT_FALSE(learn.running());
    EXPECT_FALSE(learn.tick(0.0f).adjust);
}
