/*
 * Tests a tone stack that turns a model type and three knobs into up to several RC sections, each
 * a high-pass and low-pass pair with a gain. In sum mode every section filters the same input and
 * the outputs are added; in the other mode the signal is split into bands that are weighted by
 * bandGains. setup derives the section records and filters from the record, and changing a knob or
 * the type recalculates them without losing the filter history. The tests compare corners and
 * gains with worked values, measure responses against the analog sections, and run every listed
 * model for stability.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "filterTestUtil.h"
#include "kwxAllocCounter.h"
#include "kwxFilterMath.h"
#include "kwxcTonestack.h"

namespace {

template <typename E>
class TonestackTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(TonestackTest, Engines);

TONESTACK_SET knobs(int type, float b, float m, float t)
{
    TONESTACK_SET r;
    r.type = type;
    r.bass = b;
    r.middle = m;
    r.treble = t;
    return r;
}

double rcCorner(double r, double c) { return 1.0 / (2 * kPi * r * c); }

// Analog prototype of one section: gain * HP(R1 C1) * LP(R2 C2).
std::complex<double> analogSection(const GENFILTER_RC_PAIR_SET& s, double f)
{
    // A capacitor of 0 means that half of the section is absent, so its factor is left out instead
    // of being evaluated at RC = 0.
    const std::complex<double> jw(0, 2 * kPi * f);
    std::complex<double> h = float(s.gain);
    if (float(s.c1) > 0)
        h *= jw * double(float(s.r1)) * double(float(s.c1)) / (1.0 + jw * double(float(s.r1)) * double(float(s.c1)));
    if (float(s.c2) > 0)
        h *= 1.0 / (1.0 + jw * double(float(s.r2)) * double(float(s.c2)));
    return h;
}

} // namespace

TYPED_TEST(TonestackTest, BritishAtFive)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    const TONESTACK_SET r = knobs(0, 5, 5, 5);
    ts.setup(T(44100), &r);
    // kwxDbToGain is not quite 10^(dB/20): it follows exp(dB / 8.656), so -5 dB gives 0.5612 where
    // the exact formula gives 0.5623. Expected levels must go through the same function.
    const double L = kwxDbToGain(-5.0f);
    EXPECT_NEAR(L, 0.5612, 1e-4);
    ASSERT_EQ(ts.sectionCount, 3);
    EXPECT_TRUE(ts.sumMode);
    const auto& s = ts.sectionRecords;
    EXPECT_NEAR(ts.sections[0].first.freq, 1539.2, 0.5);
    EXPECT_NEAR(float(s[0].gain), 0.5 * L, 1e-6);
    EXPECT_FALSE(ts.sections[0].secondActive);
    EXPECT_NEAR(float(s[1].r1), 112.7e3, 60);
    // The bass section is a band between two corners: 112.7k with 22 nF gives 64.2 Hz and 33k with
    // 22 nF gives 219.2 Hz. The next section starts at that upper corner.
    EXPECT_NEAR(ts.sections[1].first.freq, 64.2, 0.1);
    EXPECT_NEAR(ts.sections[1].second.freq, 219.2, 0.1);
    EXPECT_NEAR(float(s[1].gain), L, 1e-6);
    EXPECT_NEAR(ts.sections[2].first.freq, 219.2, 0.1);
    EXPECT_NEAR(float(s[2].gain), 0.2155 * L, 1e-4);
}

TYPED_TEST(TonestackTest, ObsidianAtFive)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    const TONESTACK_SET r = knobs(11, 5, 5, 5);
    ts.setup(T(44100), &r);
    const double L = kwxDbToGain(-2.6f);
    EXPECT_NEAR(L, 0.7405, 1e-4);
    ASSERT_EQ(ts.sectionCount, 3);
    const auto& s = ts.sectionRecords;
    // 166.67k is 250k in parallel with 500k.
    EXPECT_NEAR(float(s[0].r1), 166.67e3, 10);
    EXPECT_NEAR(ts.sections[0].first.freq, 1675, 1);
    EXPECT_NEAR(float(s[0].gain), 0.5 * L, 1e-6);
    EXPECT_NEAR(ts.sections[1].first.freq, 24.1, 0.05);
    EXPECT_NEAR(ts.sections[1].second.freq, 153.9, 0.1);
    EXPECT_NEAR(float(s[1].gain), 0.2523 * L, 1e-4);
    EXPECT_NEAR(ts.sections[2].first.freq, 153.9, 0.1);
    EXPECT_NEAR(float(s[2].gain), 0.2101 * L, 1e-4);
}

TYPED_TEST(TonestackTest, ResponseFollowsTheAnalogSections)
{
    using T = typename TypeParam::T;
    for (int type : {0, 11, 22, 8}) {
        kwxcTonestack<T, TypeParam::Q> ts;
        const TONESTACK_SET r = knobs(type, 6, 4, 7);
        // At the quality engine's rate the one-pole sections are close to
        // their analog prototypes.
        ts.setup(T(176400), &r);
        for (double f : {100.0, 400.0, 1500.0, 4000.0}) {
            // The sections are added as complex numbers, since their phases differ around the
            // corners and adding magnitudes would miss the partial cancellation.
            std::complex<double> analog = 0;
            for (int i = 0; i < ts.sectionCount; ++i)
                analog += analogSection(ts.sectionRecords[i], f);
            ts.clearState();
            const auto got = measureGain([&](double x) { return double(ts.inline_process(T(x), 0)); }, f, 176400.0);
            EXPECT_NEAR(dB20(std::abs(got)), dB20(std::abs(analog)), 0.1) << "type " << type << " f " << f;
        }
    }
}

TYPED_TEST(TonestackTest, NoToneStackAndUnknownTypes)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    for (float k : {0.0f, 10.0f}) {
        // The knobs are moved to opposite ends on purpose: this type must give the same single
        // section for both settings.
        const TONESTACK_SET r = knobs(9, k, 10 - k, k);
        ts.setup(T(44100), &r);
        ASSERT_EQ(ts.sectionCount, 1);
        EXPECT_NEAR(ts.sections[0].first.freq, rcCorner(1e6, 22e-9), 0.01);
        EXPECT_NEAR(float(ts.sectionRecords[0].gain), 1.0, 1e-7);
        const auto g = measureGain([&](double x) { return double(ts.inline_process(T(x), 1)); }, 1000, 44100);
        EXPECT_NEAR(std::abs(g), 1.0, 1e-3);
    }
}

// A type no model handles must not silence the signal: it answers exactly like
// "No tonestack" (flat, unity gain above the 7.2 Hz blocking filter), and the
// record keeps its stored type.
TYPED_TEST(TonestackTest, UnknownTypesAreNeutralNotSilent)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> neutral;
    const TONESTACK_SET nine = knobs(9, 5, 5, 5);
    neutral.setup(T(44100), &nine);
    for (int type : {21, 99, -1, 23}) {
        SCOPED_TRACE(type);
        kwxcTonestack<T, TypeParam::Q> ts;
        const TONESTACK_SET r = knobs(type, 5, 5, 5);
        ts.setup(T(44100), &r);
        EXPECT_EQ(int(ts.record.type), type);
        ASSERT_EQ(ts.sectionCount, 1);
        EXPECT_NEAR(ts.sections[0].first.freq, rcCorner(1e6, 22e-9), 0.01);
        EXPECT_EQ(float(ts.sectionRecords[0].gain), 1.0f);
        for (double f : {100.0, 1000.0, 10000.0}) {
            ts.clearState();
            const auto g = measureGain([&](double x) { return double(ts.inline_process(T(x), 0)); }, f, 44100);
            // 1M with 22 nF gives 7.23 Hz, so even at 100 Hz the expected gain is already 0.997.
            const double fc = rcCorner(1e6, 22e-9);
            EXPECT_NEAR(std::abs(g), f / std::hypot(f, fc), 1e-3) << f; // the analog high-pass
        }
        ts.clearState();
        // Both stacks restart from zero, because the sample-by-sample comparison is exact and the
        // tone measurements left different histories behind.
        neutral.clearState();
        for (int i = 0; i < 100; ++i) {
            const T x = T(std::sin(i * 0.1));
            ASSERT_EQ(ts.inline_process(x, 0), neutral.inline_process(x, 0)) << i;
        }
    }
}

TYPED_TEST(TonestackTest, ZeroRecordIsBritishAtZero)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    TONESTACK_SET zero;
    ts.setup(T(44100), &zero);
    ASSERT_EQ(ts.sectionCount, 3);
    // With all knobs at zero the first and third sections are silent, but the bass section stays,
    // its resistor now at 25k instead of the 112.7k at knob 5.
    EXPECT_EQ(float(ts.sectionRecords[0].gain), 0.0f);
    EXPECT_EQ(float(ts.sectionRecords[2].gain), 0.0f);
    EXPECT_NEAR(float(ts.sectionRecords[1].r1), 25e3, 0.01);
}

TYPED_TEST(TonestackTest, BandSplitTrebleGain)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    const struct { float knob; float dB; } cases[] = {{0, -38.0f}, {5, -13.3f}, {10, -4.725f}};
    for (const auto& c : cases) {
        const TONESTACK_SET r = knobs(16, 5, 5, c.knob);
        ts.setup(T(44100), &r);
        EXPECT_FALSE(ts.sumMode);
        ASSERT_EQ(ts.sectionCount, 4);
        // The tolerance is relative, with a small absolute part, because the gains run from about
        // 0.012 at knob 0 to 0.58 at knob 10.
        EXPECT_NEAR(double(ts.bandGains[0]), kwxDbToGain(c.dB), 1e-5 * kwxDbToGain(c.dB) + 1e-7) << c.knob;
    }
    // With every band at gain 1 the split sums back to the input exactly.
    const TONESTACK_SET r = knobs(20, 5, 5, 5);
    ts.setup(T(44100), &r);
    // The gains are overwritten after setup, which would otherwise compute them again from the
    // knobs.
    for (T& g : ts.bandGains)
        g = T(1);
    for (int i = 0; i < 500; ++i) {
        const T x = T(std::sin(i * 0.37) + 0.3 * std::cos(i * 2.1));
        EXPECT_NEAR(double(ts.inline_process(x, 0)), double(x), 1e-5);
    }
}

TYPED_TEST(TonestackTest, GlowcrestLeadLoad)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> a, b;
    const TONESTACK_SET r = knobs(19, 5, 5, 5);
    a.setup(T(44100), &r);
    // The load must be known before setup, which works it into the section values: 250k in
    // parallel with 150k is 93750 ohms, against 166667 ohms with the default of 500k.
    b.loadResistance = T(150e3);
    b.setup(T(44100), &r);
    EXPECT_NEAR(float(a.sectionRecords[0].r1), kwxParallellResistors(250e3f, 500e3f), 0.01);
    EXPECT_NEAR(float(b.sectionRecords[0].r1), 93750.0, 0.01);
    // The heavier load costs 4 dB on kwxDbToGain's scale; measured with the exact dB formula this
    // is -80 / (8.656 * ln 10), about -4.014 dB.
    for (int i : {1, 2})
        EXPECT_NEAR(dB20(float(b.sectionRecords[i].gain) / float(a.sectionRecords[i].gain)), -4 * 20 / 8.656 / std::log(10.0),
                    1e-4);
}

TYPED_TEST(TonestackTest, TabulatedTrebleAndKnobRepairs)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    const TONESTACK_SET r = knobs(2, 5, 5, 0);
    ts.setup(T(44100), &r);
    ASSERT_EQ(ts.sectionCount, 4);
    // The treble gain at knob 0 is -50 dB, multiplied by an overall make-up of +6 dB.
    EXPECT_NEAR(float(ts.sectionRecords[2].gain), kwxDbToGain(-50.0f) * kwxDbToGain(6.0f), 1e-9);
    EXPECT_NEAR(ts.sections[0].second.freq, 350, 0.01);
    EXPECT_FALSE(ts.sections[0].firstActive);
    // The product is formed in T and only then narrowed to float, since exact equality needs the
    // same order of rounding as in the engine.
    EXPECT_EQ(float(ts.sectionRecords[3].gain), float(T(kwxDbToGain(-30.0f)) * T(kwxDbToGain(6.0f))));

    // A NaN knob acts as 0.5 (position 0.05); knobs are clamped to 0..10.
    for (int type : {0, 11, 16}) {
        kwxcTonestack<T, TypeParam::Q> x, y;
        const TONESTACK_SET nanKnob = knobs(type, NAN, 3, 3);
        const TONESTACK_SET half = knobs(type, 0.5f, 3, 3);
        x.setup(T(44100), &nanKnob);
        y.setup(T(44100), &half);
        // Compares the whole array byte for byte, including records beyond sectionCount, so those
        // must hold equal contents in two fresh objects.
        EXPECT_EQ(std::memcmp(x.sectionRecords, y.sectionRecords, sizeof x.sectionRecords), 0);
        const TONESTACK_SET lo = knobs(type, -5, 15, -1), loC = knobs(type, 0, 10, 0);
        x.setup(T(44100), &lo);
        y.setup(T(44100), &loC);
        EXPECT_EQ(std::memcmp(x.sectionRecords, y.sectionRecords, sizeof x.sectionRecords), 0);
    }
}

TYPED_TEST(TonestackTest, SettersAndTypeChangeKeepHistory)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> ts;
    TONESTACK_SET r = knobs(15, 5, 5, 5);
    ts.setup(T(44100), &r);
    for (int i = 0; i < 100; ++i)
        ts.inline_process(T(std::sin(i * 0.2)), 0);
    const T kept = ts.sections[1].first.y1[0];
    // Type 0 uses three sections, so the fourth goes idle after the change; its history has to
    // survive along with that of the sections still in use.
    const T s3 = ts.sections[3].first.y1[0];
    ts.record.type = 0;
    ts.recalculate();
    EXPECT_EQ(ts.sectionCount, 3);
    EXPECT_EQ(ts.sections[1].first.y1[0], kept);
    EXPECT_EQ(ts.sections[3].first.y1[0], s3);

    // Counting starts after setup, so it covers the three setters, each of which recalculates, and
    // the processing that follows.
    kwxtest::AllocationCounter counter;
    ts.setBassLin10(T(7));
    ts.setMidLin10(T(2));
    ts.setTrebleLin10(T(9));
    EXPECT_EQ(float(ts.record.bass), 7.0f);
    EXPECT_EQ(float(ts.record.middle), 2.0f);
    EXPECT_EQ(float(ts.record.treble), 9.0f);
    for (int i = 0; i < 100; ++i)
        ts.inline_process(T(0.1), i & 1);
    EXPECT_EQ(counter.count(), 0u);
    ts.clearState();
    EXPECT_EQ(ts.sections[1].first.y1[0], T(0));
}

TYPED_TEST(TonestackTest, CopyingADesignKeepsHistory)
{
    using T = typename TypeParam::T;
    kwxcTonestack<T, TypeParam::Q> running, scratch, reference;
    const TONESTACK_SET a = knobs(11, 2, 3, 4), b = knobs(16, 8, 7, 6);
    running.setup(T(44100), &a);
    reference.setup(T(44100), &a);
    for (int i = 0; i < 300; ++i) {
        running.inline_process(T(std::sin(i * 0.1)), 0);
        reference.inline_process(T(std::sin(i * 0.1)), 0);
    }
    // The scratch object never runs, so its history is zero. If copying took over history as well
    // as coefficients, running would part from reference, which had the new design set up in
    // place.
    scratch.setup(T(44100), &b);
    reference.setup(T(44100), &b);
    kwxtest::AllocationCounter counter;
    running.copyCoefficientsFrom(scratch);
    EXPECT_EQ(counter.count(), 0u);
    // The mode has to travel with the coefficients: the old design adds its sections, the new one
    // splits the signal into bands.
    EXPECT_FALSE(running.sumMode);
    for (int i = 0; i < 300; ++i) {
        const T x = T(std::cos(i * 0.3));
        EXPECT_EQ(running.inline_process(x, 0), reference.inline_process(x, 0));
    }
}

TYPED_TEST(TonestackTest, EveryModelStaysFiniteAndStable)
{
    using T = typename TypeParam::T;
    using TS = kwxcTonestack<T, TypeParam::Q>;
    for (int idx = 0; idx < TS::kModelCount; ++idx) {
        const int type = TS::kModelTypes[idx];
        // The last two values lie outside the knob range, so the clamping is exercised for every
        // model.
        for (float k : {0.0f, 5.0f, 10.0f, -5.0f, 15.0f}) {
            for (double fs : {44100.0, 176400.0}) {
                TS ts;
                const TONESTACK_SET r = knobs(type, k, k, k);
                ts.setup(T(fs), &r);
                SCOPED_TRACE(::testing::Message() << TS::kModelLabels[idx] << " knob " << k << " fs " << fs);
                for (int i = 0; i < ts.sectionCount; ++i) {
                    // Both filters of a section are checked even if one is inactive, so unused
                    // ones must hold finite coefficients and a stable pole too.
                    for (const auto* f : {&ts.sections[i].first, &ts.sections[i].second}) {
                        EXPECT_TRUE(std::fabs(double(f->pole1)) < 1.0);
                        EXPECT_TRUE(std::isfinite(double(f->b0_1st)) && std::isfinite(double(f->b1_1st)));
                    }
                }
                // Full-scale noise, then silence: bounded output, decaying tail.
                unsigned seed = 1;
                double peak = 0, tail = 0;
                for (int n = 0; n < int(fs); ++n) {
                    // Unsigned overflow wraps by definition, and the seed restarts for every case,
                    // so a failure can be repeated exactly. The upper 24 bits are scaled to the
                    // range from -1 up to just below 1.
                    seed = seed * 1664525u + 1013904223u;
                    const double x = n < fs / 2 ? (double(seed >> 8) / double(1 << 24)) * 2 - 1 : 0.0;
                    const double y = double(ts.inline_process(T(x), 0));
                    ASSERT_TRUE(std::isfinite(y));
                    peak = std::max(peak, std::fabs(y));
                    // The input stops after half a second, so the tail is measured from 0.4 s of
                    // silence onwards.
                    if (n > fs * 0.9)
                        tail = std::max(tail, std::fabs(y));
                }
                EXPECT_LT(peak, 20.0);
                // The floor of 1e-3 keeps the limit above zero when a setting mutes the model
                // completely; a strict comparison of 0 with 0 would fail.
                EXPECT_LT(tail, 1e-3 * std::max(peak, 1e-3));
            }
        }
    }
    EXPECT_STREQ(TS::kModelLabels[5], "Flathill \"Amber\"");
}
