/*
 * Checks the phaser against closed formulas for its sweep and a direct difference equation for its
 * six all-pass stages. setup turns a settings record into a table of all-pass coefficients over
 * one LFO cycle, wet and dry gains, a feedback coefficient and an optional delay. inline_process
 * then looks up the coefficient at the channel's phase and runs the chain. Channel 1 takes its
 * phase from channel 0 in checkChannels, which belongs before the samples of a block, and setters
 * may change a running phaser.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcPhaser.h"

#include <cmath>
#include <memory>
#include <vector>

template <typename E>
class PhaserTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(PhaserTest, BothEngines);

// The defaults come from the float engine, but the record is the same type for both engines. Equal
// corners stop the sweep, which gives a fixed filter.
static PHASER_SET plainSet(float from, float to)
{
    PHASER_SET s;
    kwxcPhaser<float, 0>::loadDefaults(&s);
    s.fromHz = from;
    s.toHz = to;
    return s;
}

TYPED_TEST(PhaserTest, DefaultsAndRecordLayout)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    EXPECT_EQ(ph->sampleRate, T(-1));
    EXPECT_EQ(ph->settings.fromHz, 100.0f);
    EXPECT_EQ(ph->settings.toHz, 1000.0f);
    EXPECT_EQ(ph->settings.rateHz, 1.0f);
    EXPECT_EQ(ph->settings.stereo, 0.5f);
    EXPECT_TRUE(bool(ph->settings.linear));
    EXPECT_EQ(ph->settings.toneFilter.type.getNative(), 3);
    EXPECT_EQ(ph->settings.toneFilter.frequency, 500.0f);
    EXPECT_EQ(ph->settings.toneFilter.q, 0.35f);
    EXPECT_EQ(offsetof(PHASER_SET, lfoShape), 28u);
    EXPECT_EQ(offsetof(PHASER_SET, toneFilter), 36u);
    EXPECT_EQ(offsetof(PHASER_SET, reserved), 72u);
}

TYPED_TEST(PhaserTest, SweepCoefficients)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    auto set = plainSet(150, 1500);
    ph->setup(T(44100), set);
    // The corner is taken relative to half the sample rate: 1500 / 22050 = 0.068027, and (1 - c) /
    // (1 + c) = 0.87261. A low corner therefore means a coefficient close to 1.
    const double pi = 3.14159265358979;
    // Linear: b = 0 at 3 pi / 2, b = 1 at pi / 2.
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(1.5 * pi), 0), (1 - 150.0 / 22050) / (1 + 150.0 / 22050), 2e-6);
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(0.5 * pi), 0), 0.87261, 2e-5);
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(1.5 * pi), 0), 0.98649, 2e-5);
    // Every table point against the closed form.
    for (int k = 0; k < 1024; ++k) {
        const double x = k * 6.283185 / 1024;
        const double c = (150.0 + (1500.0 - 150.0) * (std::sin(x) + 1) * 0.5) / 22050;
        ASSERT_NEAR(ph->sweepTable.getTable(0)[k], (1 - c) / (1 + c), 1e-5) << k;
    }
    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR(ph->fadeTable.getTable(0)[k], std::sin(0.5 * k * 6.283185 / 128), 1e-5);

    // Squared sweep: at phase 0, b = 0.5 and c = from + 0.25 (to - from).
    ph->setLinear(false, true);
    // Squaring b pulls the sweep towards the first corner: halfway through, the corner is 150 +
    // 337.5 = 487.5 Hz instead of 825 Hz.
    const double c = (150 + 0.25 * 1350) / 22050.0;
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(0), 0), (1 - c) / (1 + c), 2e-6);

    // Ramp: from the first corner to the second over the cycle.
    ph->setLinear(true, false);
    ph->setType(1, true);
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(0), 0), (1 - 150.0 / 22050) / (1 + 150.0 / 22050), 2e-6);
    EXPECT_NEAR(ph->sweepTable.lookupUpValue(T(pi), 0), (1 - 825.0 / 22050) / (1 + 825.0 / 22050), 2e-5);

    // Corners move with the setters.
    ph->setType(0, false);
    ph->setFromHz(T(500), false);
    ph->setToHz(T(500), true);
    const double c5 = 500.0 / 22050;
    for (int k = 0; k < 1024; k += 97)
        EXPECT_NEAR(ph->sweepTable.getTable(0)[k], (1 - c5) / (1 + c5), 1e-6);
}

TYPED_TEST(PhaserTest, FeedbackDepthAndStereo)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    auto set = plainSet(150, 1500);
    // The coefficient is a tenth of the setting, limited to 0.95 either way, which keeps the loop
    // gain below 1: 12 gives 0.95, not 1.2.
    const struct
    {
        float feedback;
        double coefficient;
    } fb[] = {{12, 0.95}, {-3, -0.3}, {1, 0.1}, {-40, -0.95}};
    for (const auto& c : fb) {
        set.feedback = c.feedback;
        ph->setup(T(44100), set);
        EXPECT_NEAR(ph->feedbackCoefficient, c.coefficient, 1e-6);
    }
    set.depth = 10.0f;
    ph->setup(T(44100), set);
    EXPECT_NEAR(ph->wet, 1.0, 1e-7);
    EXPECT_NEAR(ph->dry, 0.0, 1e-7);

    set.stereo = 10.0f;
    ph->setup(T(44100), set);
    // Stereo 10 puts channel 1 a quarter cycle behind channel 0. From phase 0 that is -1.5708,
    // which wraps to 4.7124.
    EXPECT_NEAR(ph->phase[1], 4.712389, 1e-6);
    EXPECT_EQ(ph->phase[0], T(0));

    // The first block re-derives channel 1 from channel 0, and again when the
    // channel count changes.
    ph->phase[0] = T(2);
    ph->phase[1] = T(0);
    ph->checkChannels(2);
    EXPECT_NEAR(ph->phase[1], 2 - 1.5707963, 1e-6);
    // The second call with the same channel count must leave this 0 alone; only the change to one
    // channel derives the phase again.
    ph->phase[1] = T(0);
    ph->checkChannels(2);
    EXPECT_EQ(ph->phase[1], T(0));
    ph->checkChannels(1);
    EXPECT_NEAR(ph->phase[1], 2 - 1.5707963, 1e-6);

    ph->setStereoLin10(T(1e30)); // far outside 0..10 still lands in one cycle
    EXPECT_GE(ph->phase[1], T(0));
    EXPECT_LT(ph->phase[1], T(6.283185));
}

// Six first-order all-passes (-a + z^-1) / (1 - a z^-1), by the difference equation.
static std::vector<double> sixAllpasses(const std::vector<double>& x, double a)
{
    // Each stage takes the whole output of the one before as its input and starts from zero state,
    // so the phaser under test must start cleared too.
    std::vector<double> u = x;
    for (int s = 0; s < 6; ++s) {
        std::vector<double> y(u.size());
        double uPrev = 0, yPrev = 0;
        for (size_t n = 0; n < u.size(); ++n) {
            y[n] = -a * u[n] + uPrev + a * yPrev;
            uPrev = u[n];
            yPrev = y[n];
        }
        u = y;
    }
    return u;
}

TYPED_TEST(PhaserTest, FixedSweepIsSixAllpasses)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    auto set = plainSet(800, 800);
    set.feedback = 0.0f;
    // Depth 10 removes the dry signal and feedback is 0, so the output is the bare chain with one
    // fixed coefficient, about 0.93.
    set.depth = 10.0f;
    ph->setup(T(44100), set);
    const double c = 800.0 / 22050;
    const double a = (1 - c) / (1 + c);
    std::vector<double> x(300, 0.0);
    x[0] = 1;
    x[7] = -0.5;
    const auto ref = sixAllpasses(x, a);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(ph->inline_process(T(x[n]), 0), ref[n], 2e-5) << n;

    // Depth 0: the input unchanged while the chain still runs.
    set.depth = 0.0f;
    ph->setup(T(44100), set);
    // Channel 1 has not run before, so the non-zero memory in its last stage must come from these
    // samples. It shows that the chain keeps running while unheard.
    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(ph->inline_process(T(n * 0.01), 1), T(n * 0.01));
    EXPECT_NE(ph->stage[5].z[1], T(0));

    // Shape 2 bypasses completely.
    set.lfoShape = 2;
    set.depth = 10.0f;
    ph->setup(T(44100), set);
    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(ph->inline_process(T(n * 0.37), 0), T(n * 0.37));
}

TYPED_TEST(PhaserTest, FeedbackDelayLengths)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    auto set = plainSet(800, 800);
    set.feedback = 0.0f;
    set.depth = 10.0f;
    set.feedbackDelayMs = 0.0f;
    ph->setup(T(44100), set);
    EXPECT_FALSE(ph->delayActive);

    const struct
    {
        float ms;
        int delay;
    } cases[] = {{0.001f, 1}, {2000.0f, 44100}, {10.0f, 441}};
    for (const auto& c : cases) {
        set.feedbackDelayMs = c.ms;
        ph->setup(T(44100), set);
        ASSERT_TRUE(ph->delayActive);
        for (auto* line : ph->delayLine) {
            int d = line->writePosition - line->readPosition;
            // The distance is taken around the ring. Equal positions mean the full length, so 0
            // becomes 44100.
            if (d <= 0)
                d += line->length;
            EXPECT_EQ(d, c.delay);
            // The ring has the same size for short and long delays, so a new delay time only has
            // to move the read position.
            EXPECT_EQ(line->length, 44100);
        }
    }
    // A delayed impulse reaches the chain c.delay samples late.
    set.feedbackDelayMs = 10.0f;
    ph->setup(T(44100), set);
    ph->clearState();
    std::vector<double> x(800, 0.0);
    x[0] = 1;
    std::vector<double> shifted(800, 0.0);
    shifted[441] = 1;
    // The expected output is the chain's response to an impulse 441 samples late: the delay sits
    // in front of the stages and acts even with feedback 0.
    const auto ref = sixAllpasses(shifted, (1 - 800.0 / 22050) / (1 + 800.0 / 22050));
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(ph->inline_process(T(x[n]), 0), ref[n], 2e-5) << n;

    ph->setFeedbackDelay(T(-1));
    EXPECT_FALSE(ph->delayActive);
}

TYPED_TEST(PhaserTest, ProcessingAndSettersDoNotAllocate)
{
    using T = typename TypeParam::T;
    auto ph = std::make_unique<kwxcPhaser<T, TypeParam::Q>>();
    auto set = plainSet(100, 3000);
    set.feedback = 7.0f;
    set.depth = 5.0f;
    set.rateHz = -2.0f; // runs backwards
    ph->setup(T(44100), set);
    // The counter starts after setup, so the setters called in the loop are held to the same rule
    // as the processing: no allocation while audio runs.
    kwxtest::AllocationCounter counter;
    double energy = 0;
    for (int n = 0; n < 44100; ++n) {
        if (n == 10000)
            ph->setType(1, true);
        if (n == 20000)
            ph->setFeedbackDelay(T(3));
        if (n == 30000) {
            ph->setFromHz(T(300), true);
            ph->setFeedbackDelay(T(0));
        }
        ph->checkChannels(2);
        for (int c = 0; c < 2; ++c) {
            const T y = ph->inline_process(static_cast<T>(std::sin(0.05 * n)), c);
            ASSERT_TRUE(std::isfinite(y));
            energy += double(y) * y;
        }
        // With a negative rate the phase counts down and may be below zero, so the bounds allow
        // one cycle in either direction.
        ASSERT_GE(ph->phase[0], T(-6.3));
        ASSERT_LE(ph->phase[0], T(6.3));
    }
    EXPECT_EQ(counter.count(), 0u);
    // Rules out a phaser that stays finite only because it has gone silent.
    EXPECT_GT(energy, 100.0);
}
