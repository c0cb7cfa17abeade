// The preset timer on an injected clock.
#include "kwxPresetTimer.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

namespace {

std::int64_t g_fakeNow = 0;
std::int64_t fakeClock() { return g_fakeNow; }

class PresetTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { kwxPresetTimer::setClock(&fakeClock); }
    // Unhooks the fake clock, so a later test in the same process does not read g_fakeNow.
    void TearDown() override { kwxPresetTimer::setClock(nullptr); }
};

} // namespace

TEST_F(PresetTimerTest, ProgramChangeSoonAfterAChunkLoadIsDropped)
{
    kwxPresetTimer timer;
    g_fakeNow = 0; // a clock reading of 0 does not mean "never started"
    EXPECT_FALSE(timer.isTooClose(1000)) << "before the first start";

    timer.start(); // the chunk is loaded
    struct Case
    {
        // The clock stood at 0 when the timer started, so this reading is also the elapsed time.
        // The limit itself is no longer too close: 999 is, 1000 is not.
        std::int64_t after;
        bool tooClose;
    } cases[] = {{0, true}, {10, true}, {999, true}, {1000, false}, {1001, false}};
    ulxLogCapture log;
    for (const Case& c : cases) {
        g_fakeNow = c.after;
        EXPECT_EQ(timer.isTooClose(1000), c.tooClose) << c.after;
    }
    // The log gives the elapsed time negated: the reading of 10 appears as -10 in a warning, that
    // of 1001 as -1001 in a status line.
    EXPECT_TRUE(log.contains("testPresetTimerTooClose too close (-10 ms.). Did we just reset the timer?",
                             ULX_LOG_WARNING));
    EXPECT_TRUE(log.contains("testPresetTimerTooClose says (-1001 ms.)", ULX_LOG_STATUS));

    // A second start measures afresh: 50500 - 50000 = 500 is under the limit, although the first
    // start lies 50500 back.
    g_fakeNow = 50000;
    timer.start();
    g_fakeNow = 50500;
    EXPECT_TRUE(timer.isTooClose(1000));
}

TEST(PresetTimer, TheDefaultClockIsMonotonic)
{
    const std::int64_t a = kwxPresetTimer::nowMs();
    const std::int64_t b = kwxPresetTimer::nowMs();
    EXPECT_LE(a, b);
    kwxPresetTimer timer;
    timer.start();
    EXPECT_TRUE(timer.isTooClose(60000));
    // Elapsed time on a monotonic clock is never negative, so a limit of -1 cannot be undercut.
    EXPECT_FALSE(timer.isTooClose(-1));
}
