/*
 * Checks a reverb channel of six combs and three allpasses first against figures worked by hand,
 * then against itself. setup takes rate, length and spread and fixes the delays and ring sizes;
 * setLength and setModulationLin10 change a running channel, and inline_process_modulation puts
 * out one sample. The early tests read gains, delays and sizes straight from the object and drive
 * single sections with an impulse. The later ones run long signals and hold processBlock and
 * processPair to exact equality with the per-sample path, which works only if the compared objects
 * get the same settings at the same sample.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcReverbchannel.h"

#include <cmath>
#include <memory>
#include <vector>

template <typename E>
class ReverbchannelTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(ReverbchannelTest, BothEngines);

TYPED_TEST(ReverbchannelTest, GainLaw)
{
    using R = kwxcReverbchannel<typename TypeParam::T, TypeParam::Q>;
    using T = typename TypeParam::T;
    // The expected values fit 0.3 * length held to 0.05..0.95: length 2 gives 0.6, while 3.2 would
    // give 0.96 and stops at 0.95. Zero, negative and NaN lengths land on the lower bound, so the
    // feedback never reaches 1 or turns negative here.
    EXPECT_NEAR(R::gainForLength(T(0)), 0.05, 1e-7);
    EXPECT_NEAR(R::gainForLength(T(3.2)), 0.95, 1e-7);
    EXPECT_NEAR(R::gainForLength(T(2)), 0.6, 1e-7);
    EXPECT_NEAR(R::gainForLength(T(-4)), 0.05, 1e-7);
    EXPECT_NEAR(R::gainForLength(std::numeric_limits<T>::quiet_NaN()), 0.05, 1e-7);
    auto rev = std::make_unique<R>();
    rev->setup(T(44100), T(1), T(0));
    rev->setLength(T(2));
    EXPECT_NEAR(rev->comb[3]->g, 0.6, 1e-7);
    // The allpass keeps the square of the gain next to it, 0.6 * 0.6 = 0.36, so setLength has to
    // refresh both.
    EXPECT_NEAR(rev->allpass[2]->g2, 0.36, 1e-7);
}

TYPED_TEST(ReverbchannelTest, DelaysAndRings)
{
    using T = typename TypeParam::T;
    auto rev = std::make_unique<kwxcReverbchannel<T, TypeParam::Q>>();
    const struct
    {
        double rate, spread;
        int delays[9];
    } cases[] = {
        {44100, 0, {1116, 1188, 1277, 1356, 1422, 1491, 556, 441, 341}},
        {44100, 1, {1136, 1168, 1297, 1336, 1442, 1471, 576, 421, 361}},
    };
    for (const auto& c : cases) {
        rev->setup(T(c.rate), T(1), T(c.spread));
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(rev->sectionDelay(k), c.delays[k]) << k;
            // The 40 spare samples are counted from the unshifted delay, so the exact size is
            // compared only at spread 0.
            if (c.spread == 0) {
                EXPECT_EQ(rev->sectionSize(k), c.delays[k] + 40) << k;
            }
        }
    }
    rev->setup(T(88200), T(1), T(1));
    EXPECT_EQ(rev->combDelay[0], T(2232));
    // The nominal delay doubles with the rate, but the spread shift grows with its square root:
    // 2232 + 20 * 1.414 = 2260.28, cut to 2260.
    EXPECT_EQ(rev->sectionDelay(0), 2260);

    // Every shifted delay fits its ring at every rate, up to quality mode
    // behind a 192 kHz host.
    for (double rate : {44100.0, 176400.0, 192000.0, 352800.0, 768000.0}) {
        for (double spread : {0.0, 1.0}) {
            rev->setup(T(rate), T(2), T(spread));
            // At 768 kHz this is 4.17, a shift of 83 samples. That is more than the 40 spare ones,
            // so a ring with only that margin would be too short for a section shifted upwards.
            const double R = std::sqrt(rate / 44100);
            const int nominal[9] = {1116, 1188, 1277, 1356, 1422, 1491, 556, 441, 341};
            const int sign[9] = {1, -1, 1, -1, 1, -1, 1, -1, 1};
            for (int k = 0; k < 9; ++k) {
                const int expected = static_cast<int>(nominal[k] * rate / 44100 + sign[k] * 20 * spread * R);
                // One sample of slack covers a product that falls on the other side of a whole
                // number in the engine's own precision.
                EXPECT_NEAR(rev->sectionDelay(k), expected, 1) << rate << " " << k;
                EXPECT_LE(rev->sectionDelay(k), rev->sectionSize(k));
                EXPECT_GE(rev->sectionSize(k), static_cast<int>(nominal[k] * rate / 44100) + 40);
            }
        }
    }
}

TYPED_TEST(ReverbchannelTest, CombAndAllpassImpulseResponses)
{
    using T = typename TypeParam::T;
    using R = kwxcReverbchannel<T, TypeParam::Q>;
    auto rev = std::make_unique<R>();
    rev->setup(T(44100), T(2), T(1)); // g = 0.6
    const double g = 0.6;

    auto& comb = *rev->comb[2];
    const int D = rev->sectionDelay(2); // 1297
    for (int n = 0; n <= 4 * D; ++n) {
        const T y = R::combStep(comb, n == 0 ? T(1) : T(0));
        // The comb puts out its delayed sample, not the input, so the impulse first shows at n = D
        // with height 1. Each further round multiplies by g: 1 at 1297, 0.6 at 2594, 0.36 at 3891.
        const double expected = (n > 0 && n % D == 0) ? std::pow(g, n / D - 1) : 0.0;
        ASSERT_NEAR(y, expected, 1e-6) << n;
    }

    auto& ap = *rev->allpass[0];
    // Sections 0 to 5 are the combs, so section 6 is allpass 0: 556 + 20 = 576.
    const int A = rev->sectionDelay(6); // 576
    double previous = 0;
    for (int n = 0; n <= 4 * A; ++n) {
        const T z = R::allpassStep(ap, n == 0 ? T(1) : T(0));
        // With g = 0.6 the echoes are -0.6 at once, 0.64 * 0.64 = 0.4096 at 576 and 0.4096 * 0.384
        // = 0.1573 at 1152. From there each echo is the one before times g * (1 - g * g).
        double expected = 0;
        if (n == 0)
            expected = -g;
        else if (n == A)
            expected = (1 - g * g) * (1 - g * g);
        else if (n % A == 0)
            expected = previous * g * (1 - g * g);
        if (n % A == 0)
            previous = expected;
        ASSERT_NEAR(z, expected, 1e-6) << n;
    }
}

TYPED_TEST(ReverbchannelTest, ModulationPreparesThenAdjustsTheVibrato)
{
    using T = typename TypeParam::T;
    auto rev = std::make_unique<kwxcReverbchannel<T, TypeParam::Q>>();
    EXPECT_EQ(rev->inline_process_modulation(T(1)), T(0)); // before setup: silent, no crash
    rev->setup(T(44100), T(2), T(0));
    rev->setModulationLin10(T(10));
    EXPECT_TRUE(rev->vibrato.prepared);
    EXPECT_NEAR(rev->vibrato.rate, 1.2, 1e-6);
    EXPECT_NEAR(rev->vibrato.depthFactor, 0.1875, 1e-7);
    {
        // Counting starts after the modulation call that prepared the vibrato; from here on,
        // changes of modulation and length and the processing itself must run without the heap.
        kwxtest::AllocationCounter counter;
        rev->setModulationLin10(T(4));
        rev->setLength(T(3));
        for (int n = 0; n < 5000; ++n)
            rev->inline_process_modulation(n == 0 ? T(1) : T(0));
        EXPECT_EQ(counter.count(), 0u);
    }
    // Modulation 4 gives 0.4 of the factor at 10: 0.1875 * 0.4 = 0.075.
    EXPECT_NEAR(rev->vibrato.depthFactor, 0.075, 1e-7);
    EXPECT_EQ(rev->vibrato.length, 1102);

    // A second setup at another rate clears the tail; the vibrato keeps its rate.
    rev->setup(T(88200), T(2), T(0));
    // A vibrato set up afresh at 88200 would have 2205 samples, so 1102 shows that the channel's
    // setup left it alone.
    EXPECT_EQ(rev->vibrato.length, 1102);
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < rev->comb[k]->size; ++i)
            ASSERT_EQ(rev->comb[k]->outputHistory[i], T(0));
}

// Ten seconds at 192 kHz with spread 1 and a vibrato running backwards, in
// blocks, as the quality engine runs it: every read stays inside its ring (the
// sanitizer build checks the memory) and the output stays finite and decays.
TYPED_TEST(ReverbchannelTest, TenSecondsAt192kHz)
{
    using T = typename TypeParam::T;
    constexpr double fs = 192000;
    auto rev = std::make_unique<kwxcReverbchannel<T, TypeParam::Q>>();
    rev->setup(T(fs), T(3.33), T(1));
    rev->setModulationLin10(T(10));
    VIBRATO_SET backwards;
    backwards.rate = -1.2f;
    backwards.depth = 5.0f;
    // Replaces the settings that setModulationLin10 made, so it has to come after that call. The
    // negative rate also deepens the sweep: 0.15 * 2 / (1 - 0.6) = 0.75.
    rev->vibrato.setup(T(fs), backwards);
    auto vib = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    VIBRATO_SET hostile;
    hostile.rate = -30.0f;
    hostile.depth = -8.0f;
    vib->setup(T(fs), hostile);

    constexpr int kBlock = 512;
    const int blocks = static_cast<int>(10 * fs) / kBlock;
    std::vector<T> block(kBlock);
    double tailEnergy = 0, loudEnergy = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            const int n = b * kBlock + i;
            // One second of a 440 Hz tone, then nine seconds of silence in which the tail has to
            // die away.
            block[i] = n < fs ? static_cast<T>(0.5 * std::sin(2 * M_PI * 440 * n / fs)) : T(0);
        }
        for (int i = 0; i < kBlock; ++i) {
            const T y = rev->inline_process_modulation(block[i]);
            const T w = vib->inline_process(block[i], i & 1);
            ASSERT_TRUE(std::isfinite(y) && std::isfinite(w));
            // 192000 / 512 is exactly 375, so the first 375 blocks hold the whole tone and nothing
            // of the silence.
            if (b * kBlock < fs)
                loudEnergy += double(y) * y;
            // The last 40 blocks are 20480 samples, about 0.1 s at the very end.
            if (b >= blocks - 40)
                tailEnergy += double(y) * y;
        }
    }
    EXPECT_GT(loudEnergy, 1.0);
    EXPECT_LT(tailEnergy, loudEnergy * 1e-3);
}

// The block form gives exactly the samples of the per-sample form: blocks of
// every size up to beyond its pass length, rings shorter than a pass (a low
// rate), delays shorter than a vector (a very low rate), a length and a
// modulation change in between.
TYPED_TEST(ReverbchannelTest, BlocksEqualSingleSamples)
{
    using T = typename TypeParam::T;
    using R = kwxcReverbchannel<T, TypeParam::Q>;
    // The nominal delay of 1116 shrinks to about 2.5 samples at 100 Hz and 51 at 2000 Hz, so a
    // block there reads back samples that it wrote itself.
    for (double rate : {100.0, 2000.0, 48000.0}) {
        auto single = std::make_unique<R>();
        auto block = std::make_unique<R>();
        for (R* r : {single.get(), block.get()}) {
            r->setup(T(rate), T(2.5), T(1));
            r->setModulationLin10(T(4));
        }
        std::vector<T> x(20000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = T(std::sin(0.013 * double(i)) * (i % 3000 < 200 ? 1.0 : 0.0));
        std::vector<T> y(x.size());
        std::size_t at = 0;
        // Lengths run 1, 2, 3 up to 150 and start again at 1; the last block is cut to what is
        // left.
        for (int n = 1; at < x.size(); n = n % 150 + 1) {
            const int len = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), x.size() - at));
            // No block is longer than 150, so one is sure to start inside this window. Two do, at
            // 9045 and 9180, and the second repeats the same values. Both objects must change
            // before the block is processed, or they part at its first sample.
            if (at > 9000 && at < 9200) {
                single->setLength(T(1.1));
                block->setLength(T(1.1));
                single->setModulationLin10(T(9));
                block->setModulationLin10(T(9));
            }
            block->processBlock(x.data() + at, y.data() + at, len);
            for (int i = 0; i < len; ++i)
                ASSERT_EQ(y[at + i], single->inline_process_modulation(x[at + i])) << rate << " " << at + i;
            at += static_cast<std::size_t>(len);
        }
    }
}

// Two channels through processPair (lanes, taps a piece at a time) against
// each one's per-sample steps; small rates make the rings wrap inside a piece,
// modulation 0 and 10 put the tap at no delay and at the deepest sweep.
TYPED_TEST(ReverbchannelTest, PairsEqualSingleSamples)
{
    using T = typename TypeParam::T;
    using R = kwxcReverbchannel<T, TypeParam::Q>;
    for (double rate : {100.0, 2000.0, 48000.0}) {
        for (T modulation : {T(0), T(4), T(10)}) {
            std::unique_ptr<R> single[2] = {std::make_unique<R>(), std::make_unique<R>()};
            std::unique_ptr<R> pair[2] = {std::make_unique<R>(), std::make_unique<R>()};
            for (int c = 0; c < 2; ++c) {
                for (R* r : {single[c].get(), pair[c].get()}) {
                    // The channel number serves as spread, so the two lanes run with different
                    // delays and wrap their rings at different samples.
                    r->setup(T(rate), T(2.5), T(c));
                    r->setModulationLin10(modulation);
                }
            }
            std::vector<T> x[2] = {std::vector<T>(12000), std::vector<T>(12000)};
            for (std::size_t i = 0; i < x[0].size(); ++i) {
                x[0][i] = T(std::sin(0.013 * double(i)) * (i % 3000 < 200 ? 1.0 : 0.0));
                x[1][i] = T(std::cos(0.029 * double(i)) * (i % 2000 < 300 ? 0.7 : 0.0));
            }
            // processPair works in place, so y starts as a copy and x keeps the input for the
            // per-sample run.
            std::vector<T> y[2] = {x[0], x[1]};
            std::size_t at = 0;
            // Gives the uneven lengths 1, 6, 31, 156, 148, 108 and so on, never above 211. The
            // window of 6000 to 6300 below is wider than that, so the change of settings cannot be
            // stepped over.
            for (int n = 1; at < x[0].size(); n = n * 5 % 211 + 1) {
                const int len = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), x[0].size() - at));
                if (at > 6000 && at < 6300) {
                    for (int c = 0; c < 2; ++c) {
                        for (R* r : {single[c].get(), pair[c].get()}) {
                            r->setLength(T(1.1));
                            // Swaps the extremes while running: 0 becomes 10, 10 becomes 0, and 4
                            // becomes 6.
                            r->setModulationLin10(T(10) - modulation);
                        }
                    }
                }
                R::processPair(*pair[0], *pair[1], y[0].data() + at, y[1].data() + at, len);
                for (int c = 0; c < 2; ++c) {
                    for (int i = 0; i < len; ++i) {
                        ASSERT_EQ(y[c][at + i], single[c]->inline_process_modulation(x[c][at + i]))
                            << rate << " " << modulation << " " << c << " " << at + i;
                    }
                }
                at += static_cast<std::size_t>(len);
            }
        }
    }
}
