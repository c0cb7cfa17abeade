/*
 * Tests a vibrato that writes its input to a ring and reads it back at a delay swept by a wave
 * table. setup fixes the ring length, the phase step and the depth factor; restart clears the
 * rings and sets the phase of the second channel, and inline_process or process_block then runs
 * one channel at a time. The tests check the derived values, compare the output with a model
 * written out here, and push odd settings through to see that the output stays finite. Filters and
 * phases carry over between calls, so exact comparisons start from fresh objects.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcVibrato.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

template <typename E>
class VibratoTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(VibratoTest, BothEngines);

static VIBRATO_SET vibratoSet(float rate, float depth, bool tube = false)
{
    VIBRATO_SET s;
    s.rate = rate;
    s.depth = depth;
    s.tube = tube;
    return s;
}

TYPED_TEST(VibratoTest, LengthIncrementAndDepthFactor)
{
    using T = typename TypeParam::T;
    auto v = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    EXPECT_FALSE(v->prepared);
    v->setup(T(44100), vibratoSet(1.2f, 5.0f));
    EXPECT_TRUE(v->prepared);
    // The ring holds a fortieth of a second: 44100 / 40 = 1102.5, cut to 1102.
    EXPECT_EQ(v->length, 1102);
    EXPECT_EQ(v->buffer[0].size, 1102);
    // The phase counts in entries of the 256-point table, so this is the step per sample.
    EXPECT_NEAR(v->increment, 256 * 1.2 / 44100, 1e-9);
    EXPECT_NEAR(v->increment, 0.006966, 1e-6);
    EXPECT_NEAR(v->depth, 0.15, 1e-7);
    // The depth is 5 * 0.03 = 0.15, and the factor 0.15 * 2 / (1 + 1.2 / 2) = 0.1875. Dividing by
    // a term that grows with the rate makes fast vibrato shallower.
    EXPECT_NEAR(v->depthFactor, 0.1875, 1e-7);

    v->setup(T(176400), vibratoSet(1.2f, 5.0f, true));
    EXPECT_EQ(v->length, 4410);
    // Tube mode doubles the factor for the same rate and depth.
    EXPECT_NEAR(v->depthFactor, 0.375, 1e-7);

    const struct
    {
        float rate, depth;
        double factor;
    } cases[] = {
        {1.2f, 1000.0f, 1.0},                                    // clamped to 1
        {std::numeric_limits<float>::quiet_NaN(), 5.0f, 0.15 * 2 / 1.25}, // NaN rate: 0.5 Hz
        {1.2f, 1e-40f, 0.0},                                     // denormal depth: 0
        {1.2f, -5.0f, 0.0},                                      // negative depth
        {-3.0f, 5.0f, 0.0},                                      // rate makes it negative
        {-2.0f, 5.0f, 1.0},                                      // division by zero
        {0.0f, 0.0f, 0.0},
    };
    for (const auto& c : cases) {
        v->setup(T(44100), vibratoSet(c.rate, c.depth));
        EXPECT_NEAR(v->depthFactor, c.factor, 1e-7) << c.rate << " " << c.depth;
        EXPECT_GE(v->depthFactor, T(0));
        EXPECT_LE(v->depthFactor, T(1));
    }
    v->setDepth(T(std::numeric_limits<T>::quiet_NaN()));
    EXPECT_EQ(v->depthFactor, T(0));
}

TYPED_TEST(VibratoTest, WaveTables)
{
    using T = typename TypeParam::T;
    auto v = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    v->setup(T(44100), vibratoSet(1.2f, 5.0f));
    v->setTube(true);
    // top starts below any value of the table, so a wave that hardly rises above 0 still sets it.
    T peak = 0, top = -10;
    int lowest = 0;
    for (int k = 0; k < 256; ++k) {
        peak = std::max(peak, std::fabs(v->wave.table[k]));
        top = std::max(top, v->wave.table[k]);
        if (v->wave.table[k] < v->wave.table[lowest])
            lowest = k;
    }
    // Together with the limit on top below, this shows a one-sided wave: its full swing of 1 lies
    // on the negative side.
    EXPECT_EQ(peak, T(1));
    EXPECT_EQ(v->wave.table[0], T(0));
    EXPECT_EQ(v->wave.table[lowest], T(-1));
    EXPECT_NEAR(lowest, 121, 3);
    EXPECT_LE(top, T(0.045));
    EXPECT_NEAR(v->wave.table[255], -0.01, 0.01);
    v->setTube(false);
    // Back to the sine, whose crest and trough sit at a quarter and three quarters of the 256
    // entries.
    EXPECT_NEAR(v->wave.table[64], 1.0, 1e-7);
    EXPECT_NEAR(v->wave.table[192], -1.0, 1e-7);
}

TYPED_TEST(VibratoTest, RestartPlacesChannelOne)
{
    using T = typename TypeParam::T;
    auto v = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    v->setup(T(44100), vibratoSet(1.2f, 5.0f));
    // Alternating channels leaves both with a moved phase and a used ring, so the restart has
    // something to clear.
    for (int n = 0; n < 100; ++n)
        v->inline_process(T(0.5), n & 1);
    kwxtest::AllocationCounter counter;
    v->restart(2, T(0.5));
    EXPECT_EQ(v->phase[0], T(0));
    // The spread is a share of half a turn: 0.5 * 128 = 64 entries. Values outside 0..1 are held
    // to the nearest end, as 3 and -2 show below.
    EXPECT_EQ(v->phase[1], T(64));
    EXPECT_EQ(v->writePosition[1], 0);
    EXPECT_EQ(v->buffer[0].data[3], T(0));
    v->restart(2, T(3));
    EXPECT_EQ(v->spread, T(1));
    EXPECT_EQ(v->phase[1], T(128));
    v->restart(1, T(-2));
    EXPECT_EQ(v->phase[1], T(0));
    EXPECT_EQ(v->channelCount, 1);
    EXPECT_EQ(counter.count(), 0u);
}

// The vibrato by hand: anti-aliasing low-pass, the ring read at the delay
// (v + 1) * 0.45 L f with linear interpolation, the output low-pass.
template <typename T, int Q>
static void expectAgainstReference(kwxcVibrato<T, Q>& v, double rate, double factor, int count)
{
    kwxcGenfilter<T, Q> in(1, T(44100)), out(1, T(44100));
    in.setupAA(T(44100));
    out.setupAA(T(44100));
    const int L = v.length;
    std::vector<double> a;
    T phase = 0; // accumulated in the engine's precision, as the vibrato does
    // The rate passes through float because the settings store it so; 1.2 kept in double would let
    // the two phases drift apart over thousands of samples.
    const T increment = static_cast<T>(T(256) * static_cast<T>(static_cast<float>(rate)) / T(44100));
    for (int n = 0; n < count; ++n) {
        const T x = static_cast<T>(std::sin(0.05 * n) + 0.3 * std::sin(0.31 * n));
        a.push_back(in.inline_process_2nd_denorm(x, 0));
        // The phase advances before it is used, so the first sample already reads one step into
        // the wave.
        phase = phase + increment;
        if (phase >= T(256))
            phase -= T(256);
        // The 256-point sine read with linear interpolation.
        const int i0 = static_cast<int>(phase);
        const double e = phase - i0;
        const double s = std::sin(2 * M_PI * i0 / 256) * (1 - e) + std::sin(2 * M_PI * ((i0 + 1) % 256) / 256) * e;
        // s + 1 runs from 0 to 2, so the delay runs from 0 to 0.9 * L * factor. With L = 1102 and
        // factor 1 that is at most 992 samples, still inside the ring.
        const double d = (s + 1) * L * 0.45 * factor;
        const double pos = n - d;
        const int j = static_cast<int>(std::floor(pos));
        const double g = pos - j;
        // Reads before the first sample give 0, like an empty ring. The upper bound matters at
        // delay 0, where j + 1 lies past the newest sample and has weight 0.
        auto at = [&](int i) { return i >= 0 && i <= n ? a[i] : 0.0; };
        const double t = at(j) * (1 - g) + at(j + 1) * g;
        const double expected = out.inline_process_2nd_denorm(static_cast<T>(t), 0);
        const double y = v.inline_process(x, 0);
        ASSERT_NEAR(y, expected, sizeof(T) == 4 ? 1e-4 : 1e-5) << n;
    }
}

TYPED_TEST(VibratoTest, DelayFollowsTheOscillator)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v = std::make_unique<kwxcVibrato<T, Q>>();
    // Depth 0: the two low-passes only.
    v->setup(T(44100), vibratoSet(1.2f, 0.0f));
    // With delay 0 the read has to find the sample just written, so reading before writing would
    // show at once.
    expectAgainstReference<T, Q>(*v, 1.2, 0.0, 2000);
    // Rate 0: a constant delay of 0.45 L f (a fresh vibrato: setup keeps filter state).
    v = std::make_unique<kwxcVibrato<T, Q>>();
    v->setup(T(44100), vibratoSet(0.0f, 5.0f));
    EXPECT_EQ(v->increment, T(0));
    // The phase stays at 0, where the sine is 0, so the delay is 0.45 * 1102 * 0.3 = 148.77
    // samples; the fraction puts the interpolation to work.
    expectAgainstReference<T, Q>(*v, 0.0, 0.15 * 2, 3000);
    // A fast sweep.
    v = std::make_unique<kwxcVibrato<T, Q>>();
    v->setup(T(44100), vibratoSet(6.0f, 20.0f));
    // 20000 samples at 6 Hz are about 2.7 turns, so the phase wraps twice.
    expectAgainstReference<T, Q>(*v, 6.0, std::min(0.6 * 2 / 4.0, 1.0), 20000);
}

TYPED_TEST(VibratoTest, TubeModeKeepsTheLevel)
{
    using T = typename TypeParam::T;
    auto v = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    v->setup(T(44100), vibratoSet(1.2f, 5.0f, true));
    double in = 0, out = 0;
    for (int n = 0; n < 44100; ++n) {
        const double x = 0.3 * std::sin(2 * M_PI * 330 * n / 44100.0);
        const double y = v->inline_process(static_cast<T>(x), 0);
        // The first tenth of a second is left out, so that the start-up does not count.
        if (n > 4410) {
            in += x * x;
            out += y * y;
        }
    }
    // The unity-gain triode inverts and colours, but keeps the level roughly.
    EXPECT_GT(out, in * 0.1);
    EXPECT_LT(out, in * 10);
}

TYPED_TEST(VibratoTest, TubeModeAndHostileSettingsStayInRing)
{
    using T = typename TypeParam::T;
    auto v = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
    const VIBRATO_SET sets[] = {
        vibratoSet(5.0f, 10.0f, true),  vibratoSet(-7.0f, 1e6f), vibratoSet(-1.2f, -3.0f),
        vibratoSet(3e9f, 5.0f),         vibratoSet(1.2f, std::numeric_limits<float>::infinity()),
    };
    for (const auto& set : sets) {
        // The same object goes through all the sets, so each one starts with the filter state that
        // the one before left.
        v->setup(T(44100), set);
        kwxtest::AllocationCounter counter;
        for (int n = 0; n < 20000; ++n)
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(std::isfinite(v->inline_process(static_cast<T>(std::sin(0.02 * n)), c)));
        EXPECT_EQ(counter.count(), 0u);
    }
}

// The block form must give what the per-sample form gives, bit for bit, in
// both modes, both channels and across block boundaries.
TYPED_TEST(VibratoTest, BlockFormGivesThePerSampleSamples)
{
    using T = typename TypeParam::T;
    for (bool tube : {false, true}) {
        auto perSample = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
        auto blocks = std::make_unique<kwxcVibrato<T, TypeParam::Q>>();
        for (auto* v : {perSample.get(), blocks.get()}) {
            v->setup(T(44100), vibratoSet(4.5f, 9.0f, tube));
            // A spread of 0.5 sets the channels a quarter turn apart, so mixing up their phases
            // would change the samples.
            v->restart(2, T(0.5));
        }
        unsigned seed = 3u;
        for (int n : {64, 1, 17, 200, 63, 40}) {
            for (int c = 0; c < 2; ++c) {
                std::vector<T> x(static_cast<std::size_t>(n));
                for (auto& s : x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The upper 24 bits of the seed, centred on 0, give values from -1 up to just
                    // below 1 that fit even single precision exactly.
                    s = T(int(seed >> 8) - (1 << 23)) / T(1 << 23);
                }
                // process_block overwrites its buffer, so x keeps the input for the per-sample
                // run.
                std::vector<T> y = x;
                blocks->process_block(y.data(), n, c);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(perSample->inline_process(x[std::size_t(i)], c), y[std::size_t(i)])
                        << "tube " << tube << " block " << n << " channel " << c << " sample " << i;
            }
        }
    }
}
