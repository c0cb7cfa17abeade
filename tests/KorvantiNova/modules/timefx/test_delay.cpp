/*
 * Checks delay and delay2, the four-tap and two-tap forms of one multi-tap delay, through their
 * shared 460-byte record, their parameters and their output. Most tests set values, call prepare,
 * run buffers in place and compare the result with a computed reference, a second module or the
 * untouched input. Tap tempo is driven by a fake clock, so the intervals between presses are
 * exact. The tests also read the gains, line positions and modulator phases that parameters and
 * channel changes must update.
 */
#include "delay2.h"
#include "kwxAllocCounter.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
// Time in milliseconds for the tap tempo. It is global because setTapClock is given a plain
// function, and it keeps its value from test to test, so a test must set it or move it relative to
// where it stands.
std::int64_t g_now = 0;
std::int64_t fakeClock()
{
    return g_now;
}

// M4 has four taps and M2 two. Both use the same record layout with room for levels 0 to 4.
template <typename E>
class Delay : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using M4 = delay<T, E::kQ>;
    using M2 = delay2<T, E::kQ>;
    kwxFakeModuleEngine engine;
};
TYPED_TEST_SUITE(Delay, Engines);

// Sets every tap filter of the record to the neutral type.
void neutralFilters(char* r)
{
    // The low-pass blocks start at 28 and the high-pass blocks at 208, 36 bytes apart, with the
    // type 16 bytes into each. For k = 1 the types are at 80 and 260.
    for (int k = 0; k < 5; ++k) {
        const std::int32_t none = 0;
        std::memcpy(r + 28 + 36 * k + 16, &none, 4);
        std::memcpy(r + 208 + 36 * k + 16, &none, 4);
    }
}
} // namespace

TYPED_TEST(Delay, RecordAndDefaults)
{
    auto m = make<typename TestFixture::M2>(this->engine);
    EXPECT_STREQ(m->getName(), "delay2");
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getTaps(), 2);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    ASSERT_EQ(m->OnGetPresetSize(), 460);
    char* r = m->OnGetPreset();
    // Each level is a quarter of the one before; below, the low-pass corners halve and the
    // high-pass corners grow by half from tap to tap.
    const float levels[5] = {1, 0.25f, 0.0625f, 0.015625f, 0.00390625f};
    const float lowPass[5] = {16000, 8000, 4000, 2000, 1000};
    const float highPass[5] = {40, 60, 90, 135, 202.5f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(floatAt(r, 4 * k), levels[k]);
        EXPECT_EQ(floatAt(r, 28 + 36 * k), lowPass[k]);
        EXPECT_EQ(floatAt(r, 28 + 36 * k + 8), 0.7f);
        EXPECT_EQ(intAt(r, 28 + 36 * k + 16), 4);
        EXPECT_EQ(floatAt(r, 208 + 36 * k), highPass[k]);
        EXPECT_EQ(floatAt(r, 208 + 36 * k + 8), 0.7f);
        EXPECT_EQ(intAt(r, 208 + 36 * k + 16), 5);
    }
    EXPECT_EQ(floatAt(r, 20), 3.0f);
    EXPECT_EQ(floatAt(r, 24), 300.0f);
    EXPECT_EQ(floatAt(r, 388), 1.5f);
    EXPECT_EQ(floatAt(r, 392), 25.0f);
    for (int off = 396; off < 460; ++off)
        EXPECT_EQ(r[off], 0);

    // Null on delay2 writes taps 0..2 only.
    for (int k = 0; k < 5; ++k)
        putFloat(r, 4 * k, 0.5f);
    // Every level is now 0.5, which is no default, so levels 3 and 4 must still read 0.5 after the
    // null preset while 0 to 2 return to theirs.
    m->OnSetPreset(r, 460);
    m->OnSetPreset(nullptr, 0);
    char* back = m->OnGetPreset();
    EXPECT_EQ(floatAt(back, 0), 1.0f);
    EXPECT_EQ(floatAt(back, 8), 0.0625f);
    EXPECT_EQ(floatAt(back, 12), 0.5f);
    EXPECT_EQ(floatAt(back, 16), 0.5f);
    delete[] back;
    delete[] r;
}

TYPED_TEST(Delay, VibratoRateFollowsTheTapCount)
{
    auto two = make<typename TestFixture::M2>(this->engine);
    auto four = make<typename TestFixture::M4>(this->engine);
    two->prepare();
    four->prepare();
    EXPECT_FLOAT_EQ(static_cast<float>(two->modulator[0].rate), 1.342f);
    EXPECT_FLOAT_EQ(static_cast<float>(two->modulator[1].rate), 1.342f);
    EXPECT_FLOAT_EQ(static_cast<float>(four->modulator[3].rate), 1.484f);
    // The lines hold one second, 44100 samples, however short the current delay is.
    EXPECT_EQ(two->line[0][0].length, 44100);
    EXPECT_EQ(two->line[1][1].length, 44100);
}

TYPED_TEST(Delay, TapTempoHalvesTowardsTheTappedInterval)
{
    auto m = make<typename TestFixture::M2>(this->engine);
    m->setTapClock(&fakeClock);
    m->prepare();
    float ms = 0;
    // A start well above zero leaves room for the step backwards further down.
    g_now = 50000;
    EXPECT_TRUE(m->paramToCore(197, true));
    m->paramFromCore(190, ms);
    EXPECT_EQ(ms, 300.0f); // the first press only measures
    // Each press 400 ms after the last moves the time to the mean of old and tapped: (300 + 400) /
    // 2 = 350, then 375, then 387.5.
    for (float expected : {350.0f, 375.0f, 387.5f}) {
        g_now += 400;
        m->paramToCore(197, 1.0f);
        m->paramFromCore(190, ms);
        EXPECT_EQ(ms, expected);
    }
    // Nothing has been processed, so the read position lies past the write position and the line
    // length is added to undo the wrap. 387.5 ms is 17088.75 samples, cut to 17088.
    EXPECT_EQ(m->line[0][0].writePosition - m->line[0][0].readPosition + 44100,
              static_cast<int>(387.5 * 44100.0 / 1000.0));

    g_now += 1000; // a pause of a second changes nothing
    m->paramToCore(197, 1.0f);
    m->paramFromCore(190, ms);
    EXPECT_EQ(ms, 387.5f);
    m->paramToCore(197, 1.0f); // an interval of 0 starts again
    m->paramFromCore(190, ms);
    EXPECT_EQ(ms, 387.5f);
    // This press must become the new starting point. The next one, 300 ms later, then measures
    // 300; against the earlier press it would measure 100.
    g_now -= 200; // the clock went back: a new measurement
    m->paramToCore(197, 1.0f);
    m->paramFromCore(190, ms);
    EXPECT_EQ(ms, 387.5f);
    g_now += 300;
    m->paramToCore(197, 1.0f);
    m->paramFromCore(190, ms);
    // (387.5 + 300) / 2 = 343.75, which a float holds exactly, so equality is a fair test.
    EXPECT_EQ(ms, (387.5f + 300.0f) * 0.5f);
    bool pressed = false;
    EXPECT_TRUE(m->paramFromCore(197, pressed));
    EXPECT_TRUE(pressed);
}

TYPED_TEST(Delay, LevelIdentifiersFollowTheTapCount)
{
    auto two = make<typename TestFixture::M2>(this->engine);
    auto four = make<typename TestFixture::M4>(this->engine);
    float v = 0;
    // The last level id is 190 plus the tap count: 192 for delay2 and 194 for delay. Ids above
    // that are refused for both setting and reading.
    EXPECT_TRUE(two->paramToCore(192, 5.0f));
    EXPECT_TRUE(two->paramFromCore(192, v));
    EXPECT_FLOAT_EQ(v, 5.0f);
    EXPECT_FALSE(two->paramToCore(193, 5.0f));
    EXPECT_FALSE(two->paramFromCore(194, v));
    EXPECT_TRUE(four->paramToCore(194, 2.0f));
    EXPECT_TRUE(four->paramFromCore(194, v));
    EXPECT_FLOAT_EQ(v, 2.0f);
    EXPECT_FALSE(four->paramToCore(195, 1.0f));
}

// One tap alone, no modulation, neutral tap filters: the echo is the input
// delayed by one segment and passed through the modulator's two low-passes.
TYPED_TEST(Delay, TapTimingAgainstADelayedReference)
{
    using T = typename TestFixture::T;
    constexpr int Q = TypeParam::kQ;
    // The three times cover the plain case and both ends: 10 ms is 441 samples, 0 still delays by
    // one, and 1500 ms would be 66150 but stops at the line's 44100.
    for (float ms : {10.0f, 0.0f, 1500.0f}) {
        auto m = make<typename TestFixture::M2>(this->engine);
        char* r = m->OnGetPreset();
        neutralFilters(r);
        for (int k = 0; k < 5; ++k)
            putFloat(r, 4 * k, k == 1 ? 1.0f : 0.0f);
        putFloat(r, 20, 0.0f);  // no feedback
        putFloat(r, 24, ms);
        putFloat(r, 388, 0.0f); // no modulation
        // Fully wet, so the impulse itself does not show up at sample 0.
        putFloat(r, 392, 100.0f);
        m->OnSetPreset(r, 460);
        delete[] r;
        m->prepare();
        const int n = ms <= 0 ? 1 : std::min(static_cast<int>(ms * 44100.0 / 1000.0), 44100);
        // 300 samples past the echo leave room to compare the ringing of the two filters as well.
        std::vector<T> x = impulse<T>(n + 300);
        run(*m, x);
        // Declared inside the loop so that both filters start from silence for each delay time.
        kwxcGenfilter<T, Q> a, b;
        a.setupAA(T(44100));
        b.setupAA(T(44100));
        for (int i = 0; i < n + 300; ++i) {
            const T in = i == n ? T(1) : T(0);
            const T expected = b.inline_process_2nd_denorm(a.inline_process_2nd_denorm(in, 0), 0);
            ASSERT_NEAR(static_cast<double>(x[i]), static_cast<double>(expected), 1e-6) << ms << " " << i;
        }
    }
}

// Blocks run in pieces, stage by stage, when every segment delays by at least
// the smallest piece; they must give the samples of the sample-by-sample loop
// exactly: both modules, mono and stereo, segments shorter than, equal to and
// longer than a piece, block lengths that cut pieces, strong feedback and
// modulation.
TYPED_TEST(Delay, PiecesGiveTheSampleBySampleSamples)
{
    using T = typename TestFixture::T;
    for (bool four : {false, true}) {
        for (float ms : {0.05f, 0.19f, 1.0f, 2.0f, 300.0f}) {
            for (int channels : {1, 2}) {
                // A delay2 is held through a pointer to delay, so one loop body serves both
                // modules.
                std::unique_ptr<typename TestFixture::M4> modules[2];
                for (auto& m : modules) {
                    if (four)
                        m = make<typename TestFixture::M4>(this->engine);
                    else
                        m = make<typename TestFixture::M2>(this->engine);
                    m->paramToCore(141, 60.0f);
                    m->paramToCore(142, 9.0f);
                    m->paramToCore(144, 3.0f);
                    m->paramToCore(190, ms);
                    m->prepare();
                }
                // Cleared after identical setup, so the two modules differ only in how they walk
                // through the block.
                modules[1]->pieces = false;
                std::vector<T> l[2], r[2];
                for (int k = 0; k < 2; ++k) {
                    // Both modules get the same noise, and the outputs are compared exactly:
                    // working in pieces may not change even the rounding.
                    l[k] = noise<T>(3000);
                    r[k] = noise<T>(3000, 11);
                    run(*modules[k], l[k], channels == 2 ? &r[k] : nullptr, 173);
                }
                const std::string what = std::string(four ? "delay " : "delay2 ") + std::to_string(ms) + " ms, " +
                                         std::to_string(channels) + " channels";
                EXPECT_EQ(l[0], l[1]) << what;
                if (channels == 2) {
                    EXPECT_EQ(r[0], r[1]) << what;
                }
            }
        }
    }
}

TYPED_TEST(Delay, FeedbackAndMixEdges)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M2>(this->engine);
    m->paramToCore(142, 10.0f);
    // The gain is read without a prepare, so paramToCore itself must update it. Unlike the chorus,
    // whose loop stops at 0.95, full feedback here gives exactly 1.
    EXPECT_EQ(static_cast<double>(m->feedbackGain), 1.0);
    m->paramToCore(142, 1.0e30f); // the loop gain never passes one
    EXPECT_EQ(static_cast<double>(m->feedbackGain), 1.0);
    m->paramToCore(141, 150.0f); // works as 100: wet only
    EXPECT_EQ(static_cast<double>(m->dryGain), 0.0);
    float v = 0;
    m->paramFromCore(141, v);
    EXPECT_EQ(v, 150.0f);
    m->paramToCore(141, 0.0f);
    // With mix 0 the input must come back bit for bit, even though the feedback is still at its
    // limit.
    m->prepare();
    std::vector<T> x = noise<T>(5000);
    const std::vector<T> dry = x;
    run(*m, x);
    EXPECT_EQ(x, dry);
}

TYPED_TEST(Delay, ChannelChangeRestartsTheModulators)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M4>(this->engine);
    m->prepare();
    std::vector<T> l = noise<T>(1000), r = noise<T>(1000, 5);
    // The first run is mono and the second stereo, so the module must notice the change while
    // processing, without a new prepare.
    run(*m, l);
    EXPECT_EQ(m->modulator[2].channelCount, 1);
    run(*m, l, &r);
    EXPECT_EQ(m->modulator[2].channelCount, 2);
    // Channel 1 runs c x 180 degrees ahead, c = depth / 2 (0.75 by default).
    EXPECT_NEAR(static_cast<double>(m->modulator[0].phase[1] - m->modulator[0].phase[0]), 96.0, 1e-3);
}

TYPED_TEST(Delay, HostileRecordsGiveFiniteOutput)
{
    using T = typename TestFixture::T;
    std::vector<int> offsets = {0, 4, 8, 12, 16, 20, 24, 388, 392};
    for (int k = 0; k < 5; ++k)
        for (int f = 0; f < 4; ++f) {
            // The first four floats of each filter block; the integer type behind them keeps its
            // default.
            offsets.push_back(28 + 36 * k + 4 * f);
            offsets.push_back(208 + 36 * k + 4 * f);
        }
    for (float v : hostileFloats()) {
        EXPECT_TRUE((finiteWithRecord<typename TestFixture::M4, T>(this->engine, offsets, v))) << v;
        for (int off : offsets)
            EXPECT_TRUE((finiteWithRecord<typename TestFixture::M4, T>(this->engine, {off}, v))) << v << " at " << off;
    }
}

TYPED_TEST(Delay, ProcessingAndParametersDoNotAllocate)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M4>(this->engine);
    m->setTapClock(&fakeClock);
    m->prepare();
    std::vector<T> l = noise<T>(4096), r = noise<T>(4096, 9);
    kwxtest::AllocationCounter c;
    run(*m, l, &r);
    for (int id : {141, 142, 144, 190, 191, 192, 193, 194})
        m->paramToCore(id, 7.0f);
    // The second press comes 100 ms after the first, so the path that computes a new delay time is
    // covered, not only the one that starts measuring.
    m->paramToCore(197, true);
    g_now += 100;
    m->paramToCore(197, true);
    // Going from stereo to mono puts the modulator restart under the allocation check too.
    run(*m, l);
    EXPECT_EQ(c.count(), 0u);
}
