/*
 * Builds chorus modules for the sample types and quality settings in Engines and checks their
 * preset record, parameters and sound. A test sets parameters or edits the 384-byte record, calls
 * prepare, runs a buffer in place and then compares the samples or the voice state. Values out of
 * range stay in the preset as they came, while the voices work with limited ones, so the tests
 * look at both sides. A record is changed between unprepare and prepare, since prepare derives the
 * voice state from it.
 */
#include "chorus.h"
#include "kwxAllocCounter.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
template <typename E>
class Chorus : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using M = chorus<T, E::kQ>;
    // Lives in the fixture, so it outlasts the modules that the test bodies create from it.
    kwxFakeModuleEngine engine;

    // A plain delay: no sweep, no feedback, no colouring, half wet.
    std::unique_ptr<M> plain(float delayMs, float feedback)
    {
        auto m = make<M>(engine);
        // The ids follow the order of the comment above: 144 sweep depth, 142 feedback, 146
        // colouring, 141 mix. Mix 100 is the half-wet setting, so dry and delayed signal both come
        // out at 0.5.
        m->paramToCore(144, 0.0f);
        m->paramToCore(142, feedback);
        m->paramToCore(146, 0.0f);
        m->paramToCore(141, 100.0f);
        m->paramToCore(140, delayMs);
        m->prepare();
        return m;
    }
};
TYPED_TEST_SUITE(Chorus, Engines);
} // namespace

TYPED_TEST(Chorus, RecordAndDefaults)
{
    auto m = make<typename TestFixture::M>(this->engine);
    EXPECT_STREQ(m->getName(), "chorus");
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    ASSERT_EQ(m->OnGetPresetSize(), 384);
    char* r = m->OnGetPreset();
    const float floats[8] = {0.1f, 2.0f, 4.0f, 20.0f, 200.0f, 9.0f, 90.0f, 5.0f};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(floatAt(r, 4 * k), floats[k]) << k;
    struct F { int off; float freq, gain, q; int type; };
    // The filter blocks are 36 bytes apart, with the type as an integer 16 bytes in. The last one
    // starts at 104 and ends at 140, where the zero bytes begin.
    const F filters[3] = {{32, 278, 6, 0.5f, 2}, {68, 1678, 16, 0.5f, 3}, {104, 5678, 0, 0.7f, 4}};
    for (const F& f : filters) {
        EXPECT_EQ(floatAt(r, f.off), f.freq);
        EXPECT_EQ(floatAt(r, f.off + 4), f.gain);
        EXPECT_EQ(floatAt(r, f.off + 8), f.q);
        EXPECT_EQ(floatAt(r, f.off + 12), 0.0f);
        EXPECT_EQ(intAt(r, f.off + 16), f.type);
    }
    for (int off = 140; off < 384; ++off)
        EXPECT_EQ(r[off], 0) << off;

    // Null restores the listed defaults and leaves every other byte alone.
    putFloat(r, 0, 7.0f);
    // Offset 300 lies in the zero area and has no default, so it shows whether a null preset
    // touches bytes it should keep.
    putFloat(r, 300, 1.25f);
    m->OnSetPreset(r, 384);
    m->OnSetPreset(nullptr, 0);
    char* back = m->OnGetPreset();
    EXPECT_EQ(floatAt(back, 0), 0.1f);
    EXPECT_EQ(floatAt(back, 300), 1.25f);
    // OnGetPreset returns a new array on each call, and the caller frees it with delete[].
    delete[] back;
    delete[] r;
}

TYPED_TEST(Chorus, FixedDelayMatchesTheDelayLineFormula)
{
    using T = typename TestFixture::T;
    // Depth 0: the table is zero and the copy sits 1 + 441 samples behind.
    auto m = this->plain(10.0f, 0.0f);
    std::vector<T> x = impulse<T>(1200);
    run(*m, x);
    for (int n = 0; n < 1200; ++n) {
        // 10 ms at 44100 Hz is 441 samples; with the one extra sample of the line the copy lands
        // at 442. The comparison is exact because 0.5 has an exact binary form.
        const T expected = n == 0 || n == 442 ? T(0.5) : T(0);
        ASSERT_EQ(x[n], expected) << n;
    }
}

TYPED_TEST(Chorus, FeedbackIsSubtractedAndStaysBelowOne)
{
    using T = typename TestFixture::T;
    auto m = this->plain(10.0f, 10.0f);
    // The control value 10 is limited to a loop gain of 0.95, so the echoes die away.
    EXPECT_FLOAT_EQ(m->voice[0].feedback, 0.95f);
    std::vector<T> x = impulse<T>(1400);
    run(*m, x);
    // Each trip round the loop takes 442 samples and multiplies by -0.95: 0.5, then -0.475 at 884,
    // then 0.45125 at 1326.
    EXPECT_EQ(x[442], T(0.5));
    EXPECT_FLOAT_EQ(static_cast<float>(x[884]), -0.475f);
    EXPECT_NEAR(static_cast<float>(x[1326]), 0.45125f, 1e-6);

    // A preset asking for more feedback still loops below one.
    m->paramToCore(142, 1.0e6f);
    EXPECT_FLOAT_EQ(m->voice[0].feedback, 0.95f);
    float v = 0;
    // The limit applies to the voice only; reading the parameter gives back the value that was
    // set.
    m->paramFromCore(142, v);
    EXPECT_EQ(v, 1.0e6f);
}

TYPED_TEST(Chorus, MixZeroIsTheDrySignalAndMixFullIsHalfWet)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(141, 0.0f);
    m->prepare();
    std::vector<T> x = noise<T>(3000);
    // run overwrites its buffer, so the input is copied first. Mix 0 must return it exactly, not
    // just closely.
    const std::vector<T> dry = x;
    run(*m, x);
    EXPECT_EQ(x, dry);
    m->paramToCore(141, 100.0f);
    EXPECT_FLOAT_EQ(m->voice[0].mix, 0.5f);
}

// Mix and colouring beyond their controls work at the controls' ends, both
// when set and when a stored record is prepared.
TYPED_TEST(Chorus, MixAndColouringWorkInsideTheirRanges)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    m->paramToCore(141, 1e30f);
    m->paramToCore(146, -1e30f);
    EXPECT_FLOAT_EQ(m->voice[0].mix, 0.5f);
    EXPECT_FLOAT_EQ(m->voice[1].blend, 0.0f);
    EXPECT_EQ(m->preset.mix.getRaw(), 1e30f);
    m->unprepare();
    // Writing the preset directly bypasses paramToCore, so here the limits can only come from
    // prepare.
    m->preset.mix = 5000.0f;
    m->preset.colouring = 5000.0f;
    m->prepare();
    EXPECT_FLOAT_EQ(m->voice[0].mix, 0.5f);
    EXPECT_FLOAT_EQ(m->voice[0].blend, 1.0f);
    EXPECT_EQ(m->preset.mix.getRaw(), 5000.0f);
}

TYPED_TEST(Chorus, StereoWidthShiftsVoiceOne)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->setCurrentProcessingChannels(2);
    m->prepare();
    EXPECT_EQ(m->voice[0].lfoPhase, 0);
    // The default width of 9 at 12.8 phase steps per unit puts voice 1 at 115.2; width 10 gives
    // 128.
    EXPECT_NEAR(static_cast<double>(m->voice[1].lfoPhase), 9 * 12.8, 1e-4);
    // A later change moves the phase by the difference only.
    m->paramToCore(145, 10.0f);
    EXPECT_NEAR(static_cast<double>(m->voice[1].lfoPhase), 128.0, 1e-4);
    m->paramToCore(145, 0.0f);
    EXPECT_NEAR(static_cast<double>(m->voice[1].lfoPhase), 0.0, 1e-4);
}

TYPED_TEST(Chorus, LineLengthEdgeCases)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    char* r = m->OnGetPreset();
    putFloat(r, 16, 0.0f); // no line: the signal passes
    m->OnSetPreset(r, 384);
    m->prepare();
    std::vector<T> x = noise<T>(1000);
    const std::vector<T> dry = x;
    run(*m, x);
    EXPECT_EQ(x, dry);

    m->unprepare();
    putFloat(r, 16, 0.05f); // two samples: a ring of four, wrapping at two
    m->OnSetPreset(r, 384);
    m->prepare();
    // 0.05 ms is 2.2 samples at 44100 Hz, cut to 2.
    EXPECT_EQ(m->voice[0].length, 2);
    x = noise<T>(1000);
    run(*m, x);
    EXPECT_TRUE(allFinite(x));

    m->unprepare();
    putFloat(r, 16, 60000.0f); // a minute is more than any line holds
    m->OnSetPreset(r, 384);
    m->prepare();
    // 60000 ms would be 2646000 samples; the length stops at two seconds, 88200.
    EXPECT_EQ(m->voice[0].length, 2 * 44100);
    delete[] r;
}

TYPED_TEST(Chorus, NaNDelayIsStoredAndReadAsHalf)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    m->paramToCore(140, std::numeric_limits<float>::quiet_NaN());
    float v = 0;
    EXPECT_TRUE(m->paramFromCore(140, v));
    EXPECT_EQ(v, 0.5f);
    // The voice uses the substitute 0.5 ms as well, which is 22.05 samples, while the record below
    // still holds the NaN.
    EXPECT_FLOAT_EQ(m->voice[0].baseDelay, 0.5f * 44100.0f / 1000.0f);
    char* r = m->OnGetPreset();
    EXPECT_TRUE(std::isnan(floatAt(r, 12)));
    delete[] r;
    // 147 and 139 lie just outside the ids 140 to 146 and must be refused, not ignored silently.
    EXPECT_FALSE(m->paramToCore(147, 1.0f));
    EXPECT_FALSE(m->paramFromCore(139, v));
}

TYPED_TEST(Chorus, HostileRecordsGiveFiniteOutput)
{
    using T = typename TestFixture::T;
    // Byte offsets of float fields. The integer filter types, such as those at 48 and 84, are left
    // out because the hostile values are floats.
    const std::vector<int> offsets = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 68, 72, 76, 80, 104, 108};
    for (float v : hostileFloats()) {
        // The extra parentheses keep the macro from splitting its argument at the comma between
        // the template arguments.
        EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, offsets, v))) << v;
        for (int off : offsets)
            EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, {off}, v))) << v << " at " << off;
    }
}

TYPED_TEST(Chorus, ProcessingAndParametersDoNotAllocate)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->setCurrentProcessingChannels(2);
    m->prepare();
    std::vector<T> l = noise<T>(4096), r = noise<T>(4096, 9);
    // Created after the buffers and after prepare, which may allocate; the expected zero covers
    // only running and setting parameters.
    kwxtest::AllocationCounter c;
    run(*m, l, &r);
    for (int id = 140; id <= 146; ++id)
        m->paramToCore(id, 3.0f);
    run(*m, l, &r);
    EXPECT_EQ(c.count(), 0u);
}

TYPED_TEST(Chorus, SpeedZeroFreezesTheSweep)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(143, 0.0f);
    m->prepare();
    std::vector<T> x = noise<T>(5000);
    run(*m, x);
    EXPECT_EQ(m->voice[0].lfoPhase, 0);
    m->paramToCore(143, 1.0f);
    EXPECT_NEAR(static_cast<double>(m->voice[0].lfoIncrement), 0.0045f * 44100.0 / 44100.0, 1e-9);
    run(*m, x);
    // With the speed at zero the phase stayed at 0, so the second run alone gives 5000 x 0.0045 =
    // 22.5.
    EXPECT_NEAR(static_cast<double>(m->voice[0].lfoPhase), 5000 * 0.0045, 1e-3);
}
