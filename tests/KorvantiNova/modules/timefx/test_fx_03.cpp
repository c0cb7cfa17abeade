/*
 * Tests fx_03, a phaser built from six all-pass sections with feedback, an LFO that sweeps between
 * two corner frequencies and a tone filter. Modules are set up through parameters or the 120-byte
 * record, prepared and then run in place. With the sweep held still the output is compared with
 * the exact transfer function; the other tests look at the mix, the limits, the phase offset
 * between the channels and behaviour on odd records. Values out of range stay in the preset while
 * the phaser works with limited ones.
 */
#include "fx_03.h"
#include "kwxAllocCounter.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
template <typename E>
class Phaser : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using M = fx_03<T, E::kQ>;
    kwxFakeModuleEngine engine;

    // A held sweep: both corners at hz and the LFO stopped, fully wet.
    std::unique_ptr<M> held(float hz, float feedback)
    {
        auto m = make<M>(engine);
        // Equal corners leave the sweep nowhere to go, and speed 0 stops the LFO, so the filter is
        // constant and has a transfer function to compare with. Depth 10 removes the dry part.
        m->paramToCore(29, hz);
        m->paramToCore(30, hz);
        m->paramToCore(31, 0.0f);
        m->paramToCore(142, feedback);
        m->paramToCore(144, 10.0f);
        m->prepare();
        return m;
    }
};
TYPED_TEST_SUITE(Phaser, Engines);
// The float constant is within 1e-6 of two pi, well inside the 1e-5 that the phase checks allow.
constexpr double kTwoPi = 6.283185f;
} // namespace

TYPED_TEST(Phaser, RecordAndDefaults)
{
    auto m = make<typename TestFixture::M>(this->engine);
    EXPECT_STREQ(m->getName(), "fx_03");
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 2);
    ASSERT_EQ(m->OnGetPresetSize(), 120);
    char* r = m->OnGetPreset();
    // In record order: the two corners, speed, feedback, depth and stereo width, the same values
    // that ids 29, 30, 31, 142, 144 and 145 set.
    const float floats[6] = {150, 1500, 1, 5, 7, 5};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(floatAt(r, 4 * k), floats[k]);
    EXPECT_EQ(intAt(r, 24), 2006);
    EXPECT_EQ(intAt(r, 28), 0);
    EXPECT_EQ(floatAt(r, 32), 0.0f);
    EXPECT_EQ(floatAt(r, 36), 500.0f);
    EXPECT_EQ(floatAt(r, 40), 0.0f);
    EXPECT_EQ(floatAt(r, 44), 0.35f);
    EXPECT_EQ(intAt(r, 52), 3);
    for (int off = 56; off < 120; ++off)
        EXPECT_EQ(r[off], 0);
    delete[] r;

    // Id 185 reads true for the sine sweep, the default form stored as 0 at offset 28. It is
    // switched off first so that the null preset has something to restore.
    bool sine = false;
    EXPECT_TRUE(m->paramFromCore(185, sine));
    EXPECT_TRUE(sine);
    m->paramToCore(185, false);
    m->paramFromCore(185, sine);
    EXPECT_FALSE(sine);
    m->OnSetPreset(nullptr, 0);
    m->paramFromCore(185, sine);
    EXPECT_TRUE(sine);
}

// Six all-pass sections in a loop closed through one sample: against the
// transfer function H^6 / (1 + k z^-1 H^6), H = (z^-1 - a) / (1 - a z^-1).
TYPED_TEST(Phaser, HeldSweepMatchesTheAllPassTransferFunction)
{
    using T = typename TestFixture::T;
    for (float feedback : {0.0f, 5.0f}) {
        auto m = this->held(500.0f, feedback);
        // The response to an impulse describes the whole filter; 8192 samples let its tail fade
        // far enough for the 2e-4 tolerance.
        std::vector<T> h = impulse<T>(8192);
        run(*m, h);
        // The corner relative to half the sample rate: 500 / 22050 = 0.0227, which gives a =
        // 0.9557. Feedback 5 gives k = 0.5.
        const double g = 500.0 / (0.5 * 44100.0);
        const double a = (1 - g) / (1 + g);
        const double k = feedback * 0.1;
        for (double hz : {50.0, 300.0, 1000.0, 5000.0}) {
            const double w = 2 * M_PI * hz / 44100.0;
            const std::complex<double> z1 = std::polar(1.0, -w);
            const std::complex<double> H6 = std::pow((z1 - a) / (1.0 - a * z1), 6);
            // H has magnitude 1 at every frequency, so without feedback only the phase can differ.
            // The z1 in the denominator is the one-sample delay in the loop.
            const std::complex<double> expected = H6 / (1.0 + k * z1 * H6);
            // Complex values are compared, so an error in phase fails the test as well as one in
            // level.
            const std::complex<double> got = dft(h, w);
            EXPECT_NEAR(std::abs(got - expected), 0.0, 2e-4) << feedback << " " << hz;
        }
    }
}

TYPED_TEST(Phaser, DepthSetsTheMix)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(144, 0.0f);
    m->prepare();
    std::vector<T> x = noise<T>(3000), y = noise<T>(3000, 8);
    const std::vector<T> dx = x, dy = y;
    run(*m, x, &y);
    // Depth 0 must return both channels exactly, though the sections still have the default
    // feedback and sweep.
    EXPECT_EQ(x, dx);
    EXPECT_EQ(y, dy);
    m->paramToCore(144, 7.0f);
    // The depth runs from 0 to 10: 7 gives 0.7 wet and 0.3 dry.
    EXPECT_NEAR(static_cast<double>(m->phaser.dry), 0.3, 1e-6);
    EXPECT_NEAR(static_cast<double>(m->phaser.wet), 0.7, 1e-6);
    // Beyond the control the depth works at its ends; it is stored as it came.
    for (float depth : {1e30f, 5000.0f, 11.0f}) {
        m->paramToCore(144, depth);
        EXPECT_NEAR(static_cast<double>(m->phaser.dry), 0.0, 1e-6) << depth;
        EXPECT_NEAR(static_cast<double>(m->phaser.wet), 1.0, 1e-6) << depth;
    }
    // 11 is the last value of the loop above, stored unchanged although the mix worked as if it
    // were 10.
    EXPECT_EQ(m->preset.phaser.depth.getRaw(), 11.0f);
    m->paramToCore(144, -1e30f);
    EXPECT_NEAR(static_cast<double>(m->phaser.wet), 0.0, 1e-6);
    // Preparing again derives the mix from the stored value, so the limit must hold on this path
    // as well as in paramToCore.
    m->unprepare();
    m->prepare();
    EXPECT_NEAR(static_cast<double>(m->phaser.wet), 0.0, 1e-6) << "prepared from the stored -1e30";
}

TYPED_TEST(Phaser, FeedbackIsLimited)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    m->paramToCore(142, 10.0f);
    // 10 x 0.1 would be a loop gain of 1; it is capped at 0.95 to keep the loop decaying.
    EXPECT_NEAR(static_cast<double>(m->phaser.feedbackCoefficient), 0.95, 1e-6);
    // Presets beyond the control's range, either way.
    for (float v : {1.0e20f, -1.0e20f}) {
        m->unprepare();
        char* r = m->OnGetPreset();
        putFloat(r, 12, v);
        m->OnSetPreset(r, 120);
        delete[] r;
        m->prepare();
        // Negative feedback values end at 0 and are not mirrored to -0.95.
        const double expected = v > 0 ? 0.95 : 0.0;
        EXPECT_NEAR(static_cast<double>(m->phaser.feedbackCoefficient), expected, 1e-6);
    }
}

TYPED_TEST(Phaser, StereoOffsetFollowsTheChannelCount)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(145, 10.0f);
    m->prepare();
    // Width 10 sets channel 1 a quarter turn behind. Channel 0 starts at 0, so the result wraps
    // round to three quarters of a turn, about 4.712.
    EXPECT_NEAR(static_cast<double>(m->phaser.phase[1]), kTwoPi - kTwoPi / 4, 1e-5);
    // Mono for a while, then stereo: channel 1 is placed behind channel 0 again.
    m->setCurrentProcessingChannels(1);
    std::vector<T> x = noise<T>(1000);
    run(*m, x);
    const double p0 = static_cast<double>(m->phaser.phase[0]);
    // Called directly, without processing, so channel 0 stays at p0 and the new offset can be
    // computed from it.
    m->phaser.checkChannels(2);
    double expected = p0 - kTwoPi / 4;
    if (expected < 0)
        expected += kTwoPi;
    EXPECT_NEAR(static_cast<double>(m->phaser.phase[1]), expected, 1e-5);
}

TYPED_TEST(Phaser, UnknownSweepFormPassesTheSignal)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    char* r = m->OnGetPreset();
    // 7 is no known sweep form. The default depth would mix in 0.7 wet, so an exact copy of the
    // input shows that the phaser was bypassed.
    std::int32_t form = 7;
    std::memcpy(r + 28, &form, 4);
    m->OnSetPreset(r, 120);
    delete[] r;
    m->prepare();
    std::vector<T> x = noise<T>(2000);
    const std::vector<T> dry = x;
    run(*m, x);
    EXPECT_EQ(x, dry);
}

TYPED_TEST(Phaser, RampSweepStaysBoundedAndColourAmountReadsBack)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    m->paramToCore(185, false);
    m->paramToCore(163, 12.0f);
    float v = 0;
    m->paramFromCore(163, v);
    EXPECT_EQ(v, 12.0f);
    // The new gain must reach the running filter at once, without another prepare.
    EXPECT_EQ(static_cast<double>(m->phaser.toneFilter.dbGain), 12.0);
    std::vector<T> x = noise<T>(44100);
    run(*m, x);
    EXPECT_TRUE(allFinite(x));
    EXPECT_LT(*std::max_element(x.begin(), x.end()), T(20));
}

TYPED_TEST(Phaser, HostileRecordsGiveFiniteOutput)
{
    using T = typename TestFixture::T;
    // Float fields only: 24, 28 and 52 are skipped because they hold integers.
    const std::vector<int> offsets = {0, 4, 8, 12, 16, 20, 32, 36, 40, 44, 48};
    for (float v : hostileFloats()) {
        EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, offsets, v))) << v;
        for (int off : offsets)
            EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, {off}, v))) << v << " at " << off;
    }
}

TYPED_TEST(Phaser, ProcessingAndParametersDoNotAllocate)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    std::vector<T> l = noise<T>(4096), r = noise<T>(4096, 9);
    kwxtest::AllocationCounter c;
    run(*m, l, &r);
    // Covers the corners, speed, feedback, depth, width and tone gain, followed by the change of
    // sweep form; the second run then processes with all of them.
    for (int id : {29, 30, 31, 142, 144, 145, 163})
        m->paramToCore(id, 3.0f);
    m->paramToCore(185, false);
    run(*m, l, &r);
    EXPECT_EQ(c.count(), 0u);
}
