// Requests the audio thread raises for the GUI thread: raising is lock-free
// and allocation-free, work runs once per raising on the servicing thread,
// and a withdrawn request never runs.
#include "kwxAllocCounter.h"
#include "kwxGuiThreadPost.h"
#include "kwxPendingValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(GuiRequest, RaisingIsLockFreeAndAllocatesNothing)
{
    EXPECT_TRUE(std::atomic<bool>{}.is_lock_free());
    int runs = 0;
    kwxGuiRequest request([&] { ++runs; });
    std::size_t allocations = 99;
    std::thread audio([&] {
        kwxtest::AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            request.raise();
        EXPECT_FALSE(kwxIsGuiThread());
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(request.isRaised());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(kwxServiceGuiRequests(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(request.isRaised());
    EXPECT_EQ(kwxServiceGuiRequests(), 0u);
}

TEST(GuiRequest, OnlyTheRaisedOnesRunAndWithdrawnOnesNever)
{
    std::vector<int> ran;
    kwxGuiRequest a([&] { ran.push_back(1); });
    kwxGuiRequest b([&] { ran.push_back(2); });
    auto c = std::make_unique<kwxGuiRequest>([&] { ran.push_back(3); });
    b.raise();
    c->raise();
    c->withdraw();
    EXPECT_EQ(kwxServiceGuiRequests(), 1u);
    EXPECT_EQ(ran, std::vector<int>{2});
    c->raise(); // withdrawn: raising leaves nothing to run
    c.reset();
    EXPECT_EQ(kwxServiceGuiRequests(), 0u);
}

// Work that services again (a modal loop's timers) and registers a request
// of its own neither deadlocks nor loses the new request.
TEST(GuiRequest, WorkMayServiceAndRegisterAgain)
{
    std::unique_ptr<kwxGuiRequest> later;
    int laterRuns = 0;
    kwxGuiRequest outer([&] {
        EXPECT_EQ(kwxServiceGuiRequests(), 0u);
        later = std::make_unique<kwxGuiRequest>([&] { ++laterRuns; });
        later->raise();
    });
    outer.raise();
    // The new request raised during the pass runs in the same pass.
    EXPECT_EQ(kwxServiceGuiRequests(), 2u);
    EXPECT_EQ(laterRuns, 1);
    EXPECT_EQ(kwxServiceGuiRequests(), 0u);
}

// Raised from many threads while the GUI thread services: every raising is
// followed by at least one run, none is lost.
TEST(GuiRequest, RaisingWhileServicingLosesNothing)
{
    std::atomic<int> runs{0};
    kwxGuiRequest request([&] { runs.fetch_add(1); });
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 100000; ++i)
            request.raise();
        done.store(true);
    });
    while (!done.load())
        kwxServiceGuiRequests();
    audio.join();
    kwxServiceGuiRequests();
    EXPECT_FALSE(request.isRaised());
    EXPECT_GE(runs.load(), 1);
}

// The pending values: in order, and when full the newest still arrives last.
TEST(PendingValues, InOrderAndTheNewestSurvivesAFullRing)
{
    kwxPendingValues<4> values;
    int v = 0;
    EXPECT_FALSE(values.pop(v));
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(values.push(i), i <= 4) << i;
    std::vector<int> out;
    while (values.pop(v))
        out.push_back(v);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4, 7}));
    // Reusable after wrapping round.
    for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(values.push(round));
        ASSERT_TRUE(values.pop(v));
        EXPECT_EQ(v, round);
    }
    EXPECT_FALSE(values.pop(v));
}

// Two producers, one consumer: every value arrives exactly once while the
// ring never overflows, and pushing allocates nothing.
TEST(PendingValues, TwoProducersLoseNothing)
{
    kwxPendingValues<1024> values;
    std::size_t allocations = 99;
    std::thread a([&] {
        kwxtest::AllocationCounter counter;
        for (int i = 0; i < 500; ++i)
            values.push(i);
        allocations = counter.count();
    });
    std::thread b([&] {
        for (int i = 500; i < 1000; ++i)
            values.push(i);
    });
    a.join();
    b.join();
    EXPECT_EQ(allocations, 0u);
    std::vector<int> seen(1000, 0);
    int v = 0;
    while (values.pop(v))
        ++seen[static_cast<std::size_t>(v)];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 1000);
}

} // namespace
