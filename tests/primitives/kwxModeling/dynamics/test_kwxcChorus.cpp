/*
 * Checks the chorus voice against reference signals that the tests work out on their own: a
 * recursion, a ramp that reveals the delay, a second filter, or a twin voice fed sample by sample.
 * A test fills a Preparation, hands it to prepare, and then feeds process, which advances the LFO,
 * reads the ring behind the write index and mixes the result with the input. The ring, write
 * index, LFO phase and filter memory carry over between calls, so the expected values depend on
 * how many samples have gone in since prepare.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcChorus.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

template <typename E>
class ChorusTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(ChorusTest, BothEngines);

// Gives a voice that outputs only the delayed signal (mix 1) and leaves the filtered path out
// (blend 0), so a test can compare the output with the ring's content directly. Fields not set
// here keep the defaults of Preparation.
template <typename T, int Q>
static typename kwxcChorus<T, Q>::Preparation basicPreparation(int length)
{
    typename kwxcChorus<T, Q>::Preparation p;
    p.sampleRate = 44100.0f;
    p.length = length;
    p.mix = 1.0f;
    p.blend = 0.0f;
    return p;
}

TYPED_TEST(ChorusTest, PassThroughAndMix)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v = std::make_unique<kwxcChorus<T, Q>>();
    EXPECT_EQ(v->length, 0);
    EXPECT_EQ(v->mix, 0.5f);
    auto p = basicPreparation<T, Q>(0);
    p.increment = T(1.5);
    v->prepare(p);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(v->process(T(n * 0.25)), T(n * 0.25));
    // With a ring length of zero the samples go straight through and the LFO stands still,
    // although the increment is 1.5.
    EXPECT_EQ(v->lfoPhase, T(0));

    p = basicPreparation<T, Q>(-100); // magnitude used
    p.mix = 0.0f;
    p.increment = T(1.5);
    v->prepare(p);
    EXPECT_EQ(v->length, 100);
    // With mix 0 the output is the input rounded through float, in the double engine too. The ring
    // still runs meanwhile: 20 samples move the write index to 20 and the phase to 20 * 1.5 = 30.
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(v->process(T(n * 0.25)), static_cast<T>(static_cast<float>(n * 0.25)));
    EXPECT_EQ(v->writeIndex, 20);
    EXPECT_EQ(v->lfoPhase, T(30));
}

TYPED_TEST(ChorusTest, DepthZeroDelaysOneSampleWithFeedback)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(64);
    // Feedback enters with a minus sign, hence the - 0.5 in the recursion below. With x[0] = 0 and
    // x[1] = 0.199 the outputs are d[1] = 0 and d[2] = 0.199.
    p.feedback = 0.5f;
    v->prepare(p);
    // d[n] = x[n-1] - 0.5 d[n-1]
    double dPrev = 0, xPrev = 0;
    for (int n = 0; n < 200; ++n) {
        const double x = std::sin(0.2 * n);
        const double d = n == 0 ? 0 : xPrev - 0.5 * dPrev;
        EXPECT_NEAR(v->process(static_cast<T>(x)), d, 1e-5) << n;
        dPrev = d;
        xPrev = x;
    }
}

TYPED_TEST(ChorusTest, SweptDelayFollowsTheLfo)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(1000);
    p.baseDelay = 100.0f;
    p.depthSamples = T(40);
    p.increment = T(0.7);
    v->prepare(p);
    // A ramp input is reproduced exactly by linear interpolation, so the output
    // tells the delay: 1 + base + depth (1 + sin(2 pi phase / 256)).
    for (int n = 0; n < 3000; ++n) {
        const double x = 0.001 * n;
        const double y = v->process(static_cast<T>(x));
        // The longest delay is 1 + 100 + 40 * 2 = 181 samples. Before that many inputs the read
        // position can still fall on the ring's initial zeros, where the ramp formula does not
        // hold.
        if (n < 300)
            continue;
        // The phase is taken at n + 1 because the LFO steps before the read: the first sample
        // already uses phase 0.7.
        const double phase = std::fmod(0.7 * (n + 1), 256.0);
        const double delay = 1 + 100 + 40 * (1 + std::sin(2 * M_PI * phase / 256));
        // Table interpolation (~0.003 samples) and, in float, the accumulated phase.
        ASSERT_NEAR(y, 0.001 * (n - delay), sizeof(T) == 4 ? 4e-5 : 6e-6) << n;
    }
}

TYPED_TEST(ChorusTest, ReadPositionWrapsAndStaysInRing)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(16);
    v->prepare(p);
    // Ring and table are written after prepare so that the position can be worked out by hand. The
    // table entry is the modulation in samples. Position -1.5 wraps in the ring of 16 to 14.5,
    // halfway between data[14] = 14 and data[15] = 15.
    for (int i = 0; i < 16; ++i)
        v->delay.data[i] = T(i);
    for (auto& e : v->oscillator.table)
        e = T(0.5); // m = 0.5: r = 0 - 1 - 0.5 = -1.5, g = 14, f = 0.5
    EXPECT_EQ(v->process(T(0)), T(14.5));

    // Settings that break the owner's invariant still read inside the ring.
    p.baseDelay = 1e9f;
    p.depthSamples = T(1e6);
    p.increment = T(3.3);
    v->prepare(p);
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE(std::isfinite(v->process(T(std::sin(0.1 * n)))));
    // The depth of 1e6 stays in force, so the delay formula now runs from 1 - 50 = -49, ahead of
    // the write index, up to about two million samples.
    p.baseDelay = -50.0f;
    v->prepare(p);
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE(std::isfinite(v->process(T(std::sin(0.1 * n)))));
}

TYPED_TEST(ChorusTest, StereoOffsetOfVoiceOne)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    auto v0 = std::make_unique<kwxcChorus<T, Q>>();
    auto v1 = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(500);
    // An offset of 1 is half a cycle of the 256-step phase, so 0.9 gives 0.9 * 128 = 115.2. Only
    // channel 1 is shifted; channel 0 stays at phase 0.
    p.stereoOffset = 0.9f;
    v0->prepare(p);
    p.channel = 1;
    v1->prepare(p);
    EXPECT_EQ(v0->lfoPhase, T(0));
    EXPECT_NEAR(v1->lfoPhase, 115.2, 1e-4);
    // A new offset replaces the old one and does not add to it: 0.5 gives 64, not 115.2 + 64.
    v1->applyStereoOffset(0.5f);
    v0->applyStereoOffset(0.5f);
    EXPECT_NEAR(v1->lfoPhase, 64.0, 1e-4);
    EXPECT_EQ(v0->lfoPhase, T(0));
    v1->applyStereoOffset(-0.5f); // back across 0
    EXPECT_NEAR(v1->lfoPhase, 192.0, 1e-4);
}

TYPED_TEST(ChorusTest, BlendRoutesTheFilterChain)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    unsigned char record[352] = {};
    GENFILTER_SET lp;
    lp.frequency = 2000.0f;
    lp.q = 0.7f;
    lp.type = 4;
    std::memcpy(record + 68, &lp, sizeof(lp)); // filter 2; filters 1 and 3 neutral
    auto v = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(64);
    p.record = record;
    // Blend 1 sends the whole wet signal through the filters of the record.
    p.blend = 1.0f;
    v->prepare(p);
    kwxcGenfilter<T, Q> ref(1, T(44100));
    ref.setupLP(T(44100), T(2000), T(0.7));
    T xPrev = 0;
    for (int n = 0; n < 100; ++n) {
        const T x = static_cast<T>(std::sin(0.3 * n));
        // The voice delays by one sample before it filters, so the reference filter gets the
        // previous input. The casts copy the roundings to float on the way into the ring and out
        // of the filter.
        const T expected = static_cast<T>(static_cast<float>(ref.inline_process_2nd_denorm(xPrev, 0)));
        EXPECT_NEAR(v->process(x), expected, 5e-6) << n; // neutral filters round in float
        xPrev = static_cast<T>(static_cast<float>(x));
    }
    kwxtest::AllocationCounter counter;
    for (int n = 0; n < 1000; ++n)
        v->process(T(0.1));
    EXPECT_EQ(counter.count(), 0u);
}

// The block form (ring pass, then the wet filters) must give what the
// per-sample form gives, bit for bit, with feedback, a sweeping delay, the
// filtered wet path and blocks that cut its pieces.
TYPED_TEST(ChorusTest, BlockFormGivesThePerSampleSamples)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    unsigned char record[352] = {};
    GENFILTER_SET lp;
    lp.frequency = 3000.0f;
    lp.q = 0.9f;
    lp.type = 4;
    std::memcpy(record + 68, &lp, sizeof(lp));
    auto perSample = std::make_unique<kwxcChorus<T, Q>>();
    auto blocks = std::make_unique<kwxcChorus<T, Q>>();
    auto p = basicPreparation<T, Q>(900);
    p.record = record;
    p.blend = 0.6f;
    p.mix = 0.4f;
    p.feedback = 0.7f;
    p.baseDelay = 3.0f;
    p.increment = T(0.05);
    // Over the 649 samples of this test the delay grows from about 304 to about 518 samples, which
    // stays inside the ring of 900.
    p.depthSamples = T(300);
    perSample->prepare(p);
    blocks->prepare(p);
    unsigned seed = 5u;
    for (int n : {256, 1, 63, 64, 65, 200}) {
        std::vector<T> x(static_cast<std::size_t>(n));
        for (auto& s : x) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed become a value from -1 up to, but not including, 1,
            // which float holds exactly, so both engines get the same input.
            s = T(int(seed >> 8) - (1 << 23)) / T(1 << 23);
        }
        std::vector<T> y = x;
        // process_block works in place, so x keeps the input for the per-sample voice. Both voices
        // keep their state from one block size to the next, and a difference left by one block
        // would show in the later ones.
        blocks->process_block(y.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(perSample->process(x[std::size_t(i)]), y[std::size_t(i)]) << "block " << n << " sample " << i;
    }
}
