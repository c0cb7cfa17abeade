// Work held back while a modal window is open (a program change from MIDI
// under an open editor): it runs at once when none is open, waits otherwise,
// and runs in order once the GUI releases it with no modal window left.
#include "kwxGuiThreadPost.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

bool g_modalOpen = false;
bool probe()
{
    return g_modalOpen;
}

class HeldWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kwxMarkGuiThread();
        g_modalOpen = false;
        kwxSetModalProbe(&probe);
    }
    void TearDown() override
    {
        g_modalOpen = false;
        kwxReleaseHeldGuiWork();
        kwxSetModalProbe(nullptr);
    }
};

} // namespace

TEST_F(HeldWork, RunsAtOnceWithoutAModalWindow)
{
    int ran = 0;
    kwxRunOutsideModal([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(kwxReleaseHeldGuiWork(), 0u);
}

TEST_F(HeldWork, WaitsWhileAModalWindowIsOpenAndRunsInOrderAfterwards)
{
    std::vector<int> order;
    g_modalOpen = true;
    kwxRunOutsideModal([&] { order.push_back(1); });
    kwxRunOutsideModal([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(kwxReleaseHeldGuiWork(), 0u); // still open: nothing runs
    g_modalOpen = false;
    EXPECT_EQ(kwxReleaseHeldGuiWork(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(HeldWork, WorkThatOpensAModalWindowHoldsWhatFollows)
{
    std::vector<int> order;
    g_modalOpen = true;
    kwxRunOutsideModal([&] {
        order.push_back(1);
        g_modalOpen = true; // it opened a dialog that is still open
    });
    kwxRunOutsideModal([&] { order.push_back(2); });
    g_modalOpen = false;
    EXPECT_EQ(kwxReleaseHeldGuiWork(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1}));
    g_modalOpen = false;
    EXPECT_EQ(kwxReleaseHeldGuiWork(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(HeldWork, WorkFromAnotherThreadGoesThroughTheGuiThread)
{
    int ran = 0;
    g_modalOpen = true;
    std::thread other([&] { kwxRunOutsideModal([&] { ++ran; }); });
    other.join();
    EXPECT_EQ(ran, 0);
    kwxRunPostedGuiWork(); // on the GUI thread it meets the open window
    EXPECT_EQ(ran, 0);
    g_modalOpen = false;
    kwxReleaseHeldGuiWork();
    EXPECT_EQ(ran, 1);
}

TEST_F(HeldWork, WithoutAProbeNothingIsEverHeld)
{
    kwxSetModalProbe(nullptr);
    g_modalOpen = true;
    int ran = 0;
    kwxRunOutsideModal([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}
