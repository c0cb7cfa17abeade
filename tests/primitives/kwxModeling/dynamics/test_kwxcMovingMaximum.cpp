/*
 * Checks the sliding-window maximum against a plain search over the last pushes. setWindowLength
 * sizes the window and restarts it filled with zeros, and push adds a value and returns the
 * largest one in the window.
 */
#include "kwxDynTestTypes.h"
#include "kwxcMovingMaximum.h"

#include <algorithm>
#include <random>
#include <vector>

template <typename E>
class MovingMaximumTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(MovingMaximumTest, BothEngines);

TYPED_TEST(MovingMaximumTest, WindowResetAndRunningMaximum)
{
    using T = typename TypeParam::T;
    kwxcMovingMaximum<T, TypeParam::Q> m;
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.windowLength, 0);
    EXPECT_EQ(m.position, -1);
    EXPECT_EQ(m.indexOfMaximum, -1);

    m.setWindowLength(4410);
    m.setWindowLength(17640);
    EXPECT_EQ(m.windowLength, 17640);
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.maximum, T(0));
    EXPECT_EQ(m.indexOfMaximum, -1);

    // Against a naive maximum over the last n pushes (zeros before).
    const int n = 37;
    m.setWindowLength(n);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1, 1);
    std::vector<T> history;
    for (int k = 0; k < 2000; ++k) {
        const T x = static_cast<T>(dist(rng));
        history.push_back(x);
        T expected = 0;
        bool any = false;
        for (int j = std::max(0, k - n + 1); j <= k; ++j) {
            // The search starts from the first value in reach, not from 0, because a full window
            // may hold only negative numbers.
            expected = any ? std::max(expected, history[j]) : history[j];
            any = true;
        }
        // Until 37 values are in, the remaining zeros count: a first push of -0.5 returns 0.
        if (k < n - 1)
            expected = std::max(expected, T(0)); // window still holds zeros
        ASSERT_EQ(m.push(x), expected) << k;
    }

    // A negative length is taken as 0, not by its magnitude, and an empty window returns the
    // pushed value itself.
    m.setWindowLength(-3); // below 10 Hz: empty window
    EXPECT_EQ(m.windowLength, 0);
    EXPECT_EQ(m.push(T(0.5)), T(0.5));
}
