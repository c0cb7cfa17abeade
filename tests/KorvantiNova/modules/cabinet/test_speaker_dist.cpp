/*
 * Tests a two-channel stage built on two lookup tables, in float and double. setupA() and setupB()
 * must run first: each turns its own amount from the settings into a table, which the tests read
 * directly to compare with the curve in closed form. Audio then goes through inline_process() one
 * sample at a time, or in place through process_block(), with separate state per channel. The
 * later tests check that state: linearity with straight tables, independence of the channels,
 * decay to silence and equality of both processing forms.
 */
#include "cabinetTestKit.h"
#include "kwxAllocCounter.h"
#include "speaker_dist.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

template <typename E>
class SpeakerTest : public ::testing::Test
{
};
struct F32
{
    using T = float;
    static constexpr int Q = 0;
};
struct F64
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<F32, F64>;
TYPED_TEST_SUITE(SpeakerTest, Engines);

SPEAKER_DIST_SET settings(float a, float b)
{
    SPEAKER_DIST_SET s{};
    s.amountA = a;
    s.amountB = b;
    return s;
}

} // namespace

TYPED_TEST(SpeakerTest, DefaultTablesFollowTheirCurves)
{
    using T = typename TypeParam::T;
    speaker_dist<T, TypeParam::Q> sp;
    const SPEAKER_DIST_SET s = settings(1.2f, 2.4f);
    sp.setupA(T(44100), &s);
    sp.setupB(T(44100), &s);
    const T* a = sp.tableA.getTable(0);
    const T* b = sp.tableB.getTable(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Gains of ln(3.6 x + 1) and atan(0.012 x), the curves for amounts 1.2 and 2.4. gA is 0.589,
    // so input 1 gives ln(4.6) * 0.589 = 0.899; gB is 100 / 0.56 = 178.6, so input 50 gives
    // atan(0.6) * 178.6 = 96.5.
    const double gA = 2.71f / 4.6, gB = 100.0 / (30 * 0.012 + 0.2f);
    EXPECT_NEAR(double(a[1024]), 0.899046, 1e-6);
    EXPECT_NEAR(double(a[1024]), std::log(3.6 + 1) * gA, 1e-6);
    EXPECT_NEAR((double(a[1]) - double(a[0])) * 1024, 2.12, 0.01); // slope at 0: k g
    // Input 1 is position 20.48 in table B, between two entries, so the result is interpolated and
    // the tolerance wider.
    EXPECT_NEAR(double(sp.tableB.lookupUpValue(T(1), 0)), 2.142754, 1e-3);
    EXPECT_NEAR(double(b[1024]), 96.5035, 1e-4); // input 50
    // Table A has 1024 entries per unit of input, table B one per 0.048828125 = 100 / 2048, so the
    // last entry, 2047, lies just short of input 2 and 100.
    for (int i : {0, 7, 300, 2047}) {
        EXPECT_NEAR(double(a[i]), std::log(3.6 * i / 1024.0 + 1) * gA, 1e-6) << i;
        EXPECT_NEAR(double(b[i]), std::atan(0.012 * i * 0.048828125) * gB, 1e-4) << i;
    }
    // Beyond the last bin: the line through the last two entries.
    const T x = T(2.5);
    const double slope = double(a[2047]) - double(a[2046]);
    // 2.5 is position 2560, which is 513 steps past the last entry; 150 in table B is position
    // 3072, or 1025 steps past it.
    EXPECT_NEAR(double(sp.tableA.lookupUpValue(x, 0)), double(a[2047]) + (2.5 * 1024 - 2047) * slope, 1e-5);
    const double slopeB = double(b[2047]) - double(b[2046]);
    EXPECT_NEAR(double(sp.tableB.lookupUpValue(T(150), 0)), double(b[2047]) + (150 / 0.048828125 - 2047) * slopeB,
                1e-3);
}

TYPED_TEST(SpeakerTest, SmallNegativeAndOddAmountsGiveTheirCurves)
{
    using T = typename TypeParam::T;
    const float denormal = std::numeric_limits<float>::denorm_min();
    // Such amounts give straight tables, where output equals input. The values i / 1024 and i * 25
    // / 512 are exact in float too, so equality can be tested.
    for (float amount : {0.02f, -1.0f, denormal}) {
        speaker_dist<T, TypeParam::Q> sp;
        const SPEAKER_DIST_SET s = settings(amount, amount);
        sp.setupA(T(48000), &s);
        sp.setupB(T(48000), &s);
        for (int i : {0, 1, 500, 2047}) {
            EXPECT_EQ(sp.tableA.getTable(0)[i], T(i / 1024.0)) << amount;
            EXPECT_EQ(sp.tableB.getTable(0)[i], T(i * 0.048828125)) << amount;
        }
    }
    // Not finite: as 0.5.
    speaker_dist<T, TypeParam::Q> nan, half;
    const SPEAKER_DIST_SET sn = settings(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    const SPEAKER_DIST_SET sh = settings(0.5f, 0.5f);
    nan.setupA(T(48000), &sn);
    nan.setupB(T(48000), &sn);
    half.setupA(T(48000), &sh);
    half.setupB(T(48000), &sh);
    for (int i : {1, 100, 2047}) {
        EXPECT_EQ(nan.tableA.getTable(0)[i], half.tableA.getTable(0)[i]);
        EXPECT_EQ(nan.tableB.getTable(0)[i], half.tableB.getTable(0)[i]);
    }
}

TYPED_TEST(SpeakerTest, LinearCurvesMakeALinearStage)
{
    using T = typename TypeParam::T;
    const SPEAKER_DIST_SET s = settings(0.0f, 0.0f);
    // A new object per run, because the sum rule holds only if all three runs start from the same
    // silent state.
    auto run = [&](const std::vector<double>& x) {
        speaker_dist<T, TypeParam::Q> sp;
        sp.setupA(T(44100), &s);
        sp.setupB(T(44100), &s);
        std::vector<double> y;
        for (double v : x)
            y.push_back(double(sp.inline_process(T(v), 0)));
        return y;
    };
    const std::vector<double> x1 = kvnNoise(500, 1), x2 = kvnNoise(500, 2);
    std::vector<double> sum(500);
    for (int i = 0; i < 500; ++i)
        sum[i] = x1[i] + 0.5 * x2[i];
    const std::vector<double> y1 = run(x1), y2 = run(x2), ys = run(sum);
    for (int i = 0; i < 500; ++i)
        EXPECT_NEAR(ys[i], y1[i] + 0.5 * y2[i], sizeof(T) == 4 ? 1e-4 : 1e-10) << i;
}

TYPED_TEST(SpeakerTest, ChannelsAreIndependentAndSilenceDecays)
{
    using T = typename TypeParam::T;
    const SPEAKER_DIST_SET s = settings(1.2f, 2.4f);
    speaker_dist<T, TypeParam::Q> a, b;
    for (auto* sp : {&a, &b}) {
        sp->setupA(T(44100), &s);
        sp->setupB(T(44100), &s);
    }
    const std::vector<double> x = kvnNoise(300, 4);
    for (double v : x)
        a.inline_process(T(v), 0); // only channel 0 of a has run
    kwxtest::AllocationCounter counter;
    // Channel 0 of b has not run, so equality to the last bit shows that what channel 0 of a did
    // has not reached channel 1.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(a.inline_process(T(x[i] * 0.3), 1), b.inline_process(T(x[i] * 0.3), 1)) << i;
    T last = T(1);
    for (int i = 0; i < 44100 * 2; ++i)
        last = a.inline_process(T(0), 0);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_LT(std::fabs(double(last)), 1e-6);
}

// The block form takes the stages one after the other over pieces of the
// block; every sample must still be what the per-sample form gives, bit for
// bit, for any block length (pieces, remainders, one sample) and channel.
TYPED_TEST(SpeakerTest, BlockFormGivesThePerSampleSamples)
{
    using T = typename TypeParam::T;
    speaker_dist<T, TypeParam::Q> perSample, blocks;
    const SPEAKER_DIST_SET s = settings(1.7f, 3.1f);
    for (auto* sp : {&perSample, &blocks}) {
        sp->setupA(T(48000), &s);
        sp->setupB(T(48000), &s);
    }
    unsigned seed = 99u;
    int run = 0;
    for (int n : {1, 63, 64, 65, 256, 7, 129, 300}) {
        for (int c = 0; c < 2; ++c, ++run) {
            // Loud and quiet runs, with denormal samples among them.
            const T level = T(run % 3 == 0 ? 1.5 : 0.01);
            std::vector<T> x(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Unsigned wrap-around is well defined; the top 24 bits minus 2^23, divided by
                // 2^23, give noise from -1 to just under 1 that float holds exactly.
                seed = seed * 1664525u + 1013904223u;
                const T noise = T(int(seed >> 8) - (1 << 23)) / T(1 << 23);
                x[std::size_t(i)] = i % 17 == 3 ? std::numeric_limits<T>::denorm_min() : noise * level;
            }
            std::vector<T> y = x;
            blocks.process_block(y.data(), n, c);
            for (int i = 0; i < n; ++i) {
                // The block form gets the raw samples and has to flush denormals itself, while the
                // per-sample form is handed flushed ones. Neither object is reset between runs, so
                // the state left by one block is checked in the next.
                const T expected = perSample.inline_process(kwxFlushDenormal(x[std::size_t(i)]), c);
                // memcmp also tells -0 from 0, which == does not.
                ASSERT_EQ(std::memcmp(&expected, &y[std::size_t(i)], sizeof(T)), 0)
                    << "block " << n << " channel " << c << " sample " << i;
            }
        }
    }
}
