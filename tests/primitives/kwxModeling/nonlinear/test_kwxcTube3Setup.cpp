/*
 * Runs setup() of the tube stage on template records, in each engine of BothEngines, and compares
 * the resulting gains, tables, bias points and filter settings with values worked out by hand. The
 * tests start from a record made by loadTemplate, change a few fields, call setup() and then read
 * the stage's members directly. Later tests cover the filter helpers that can be called again
 * after setup, records with senseless values, and repeated setup with other records in between.
 * Many expected values repeat the stage's arithmetic in type T and in the same order of
 * operations, because they are compared for exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>
#include <algorithm>

#include "kwxFilterMath.h"
#include "kwxTubeTestSupport.h"
#include "kwxcTube3.h"

namespace {

// Each engine supplies its sample type T and a number n, and both are template arguments of the
// stage. The fixture holds no state, so tests share nothing through it.
template <typename P>
class TubeSetup : public ::testing::Test
{
public:
    using T = typename P::T;
    using Tube = kwxcTube3<T, P::n>;
    // Returns a fresh record by value, so a test can edit it without touching another test's
    // record. That matters because setup() may write into the record it is given.
    static TUBE_SET rec(int n)
    {
        TUBE_SET s;
        Tube::loadTemplate(n, s);
        return s;
    }
};
TYPED_TEST_SUITE(TubeSetup, BothEngines);

// Evaluates a second-order filter on the unit circle at w radians per sample, with z1 standing for
// one sample of delay. The leading denominator coefficient is taken as 1, so f must hold
// normalised coefficients. The sums run in double even for a float filter.
template <typename F>
double magnitudeAt(const F& f, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((double(f.b0) + double(f.b1) * z1 + double(f.b2) * z2) /
                    (1.0 + double(f.a1) * z1 + double(f.a2) * z2));
}

// Takes a pointer to either sample type. A count of 0 gives true, and t must hold at least count
// entries.
bool allFinite(const auto* t, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(t[i]))
            return false;
    return true;
}

TYPED_TEST(TubeSetup, TriodeGainAndBypassOf12AX7)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(16);
    tube.setup(44100.0f, &s);
    // Gain is mu * RL / (RL + Rp + cathode term) in kOhm: 100 * 100 / 162.5 = 61.54. The last term
    // is zero because the capacitor bypasses the cathode resistor; without the capacitor it is (mu
    // + 1) * Rk = 101.
    const T G = T(100) * T(100) / (T(100) + T(62.5f) + T(0));
    EXPECT_EQ(tube.stageGain, G);
    EXPECT_NEAR(double(G), 10000.0 / 162.5, 1e-5);
    EXPECT_EQ(tube.distortionGain, T(1) / G);
    // At DC the capacitor does not conduct, so the cathode resistor counts in full: 100000 + 62500
    // + 101 * 1000 = 263500 ohms, which gives about 0.949 mA from 250 V.
    EXPECT_EQ(tube.nominalIdleCurrent, T(250) / T(263500));
    EXPECT_EQ(tube.lutChannel, 1);
    // The normalised table has the stage gain as its slope at the bias.
    const T b = tube.curveBias[0][0];
    // The bias is the voltage that the idle current drops across the 1 kOhm cathode resistor,
    // about 0.949 V.
    EXPECT_NEAR(double(b), 1000.0 * 250.0 / 263500.0, 1e-4);
    // Central difference over 0.01 V on each side of the bias. The divisor uses the same rounded
    // T(0.01f) as the lookups, so the step error cancels.
    const double slope = (double(tube.lut.lookupUpValue(b + T(0.01f), 0)) - double(tube.lut.lookupUpValue(b - T(0.01f), 0))) /
                         (2 * double(T(0.01f)));
    EXPECT_NEAR(slope / double(G), 1.0, 1e-3);
    // Cathode bypass: -8.656 ln(Gb / Gu).
    const double gb = 10000.0 / 162.5, gu = 10000.0 / 263.5;
    // The gains are 61.54 bypassed and 37.95 unbypassed, so the result is about -4.18 dB. The
    // factor is 8.656, and using 20 / ln(10) here would miss the tolerance.
    EXPECT_NEAR(double(tube.bypassDB), -8.656 * std::log(gb / gu), 1e-4);
    EXPECT_FLOAT_EQ(tube.getBypassDB(), float(tube.bypassDB));
    // The capacitor sees the 1000 ohm cathode resistor in parallel with (RL + Rp) / (mu + 1) =
    // 1609 ohms, together about 617 ohms. With 1 uF the corner lies near 258 Hz.
    const double r2 = 1.0 / (1.0 / 1000.0 + 1.0 / (162500.0 / 101.0));
    EXPECT_NEAR(double(tube.bypassFrequency), 1.0 / (r2 * 2 * M_PI * 1e-6), 0.05);
    EXPECT_EQ(tube.cathodeBypassFilter.type, 8);
    EXPECT_FLOAT_EQ(tube.getFinalStageGain(), float(G));
    EXPECT_EQ(tube.pairFilter.type, 4);
    // The sample rate is multiplied in and divided out again on purpose: shortening the expression
    // could change the last bit and fail the exact comparison. The filters use 6.283 for two pi.
    EXPECT_EQ(tube.upsamplingFilter.w0, T(0.49f) * T(44100) * T(6.283f) / T(44100));
}

TYPED_TEST(TubeSetup, NoCathodeCapacitor)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(16);
    s.noCathodeCapacitor = true;
    tube.setup(44100.0f, &s);
    // The cathode resistor now stays in the signal path and lowers the gain to 10000 / 263.5 =
    // 37.95.
    EXPECT_EQ(tube.stageGain, T(100) * T(100) / (T(100) + T(62.5f) + T(101)));
    EXPECT_EQ(tube.bypassDB, T(0));
    EXPECT_EQ(tube.getBypassDB(), 0.0f);
    // A frequency of -1 tells the caller that there is no bypass corner, while the bypass depth
    // reads as 0 dB.
    EXPECT_EQ(tube.getBypassFrequency(), -1.0f);
    EXPECT_EQ(tube.cathodeHighPass.gain, T(0));
    EXPECT_EQ(tube.cathodeFilter.gain, T(0));
    EXPECT_EQ(tube.cathodeBypassFilter.type, 2);
    EXPECT_EQ(tube.cathodeBypassFilter.dbGain, T(0));
    // The input range of the table grows from 10 V to about 13.37 V when the cathode is not
    // bypassed.
    EXPECT_NEAR(double(tube.lutInputMax), 10.0 * (1.0 + 101.0 / 300.0), 1e-5);
}

TYPED_TEST(TubeSetup, BiasShiftFrequencyRepairedInTheCallersRecord)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(1);
    // Zero and negative corners are both unusable; they are replaced by 25 Hz and 125 Hz.
    s.biasShiftFrequency = 0.0f;
    s.auxHighPassFrequency = -3.0f;
    tube.setup(44100.0f, &s);
    // The repair goes to the caller's record while the stage's own copy keeps the 0. Code that
    // reads the corner later must therefore not take it from tube.tubeSet; the filters below
    // already run at 25 Hz.
    EXPECT_EQ(float(s.biasShiftFrequency), 25.0f);
    EXPECT_EQ(float(tube.tubeSet.biasShiftFrequency), 0.0f);
    EXPECT_EQ(tube.distortionFilter.freq, T(25));
    EXPECT_EQ(tube.distortionFilterOs.freq, T(25));
    EXPECT_EQ(tube.biasShiftHighPass.freq, T(25));
    EXPECT_EQ(tube.auxHighPass.freq, T(125));
    EXPECT_EQ(tube.distortionFilter.gain, T(1) * T(0.75f) * T(0.3f));
}

TYPED_TEST(TubeSetup, SoftClipShapesTheTop)
{
    using T = typename TestFixture::T;
    for (float softness : {0.0f, 1.0f}) {
        SCOPED_TRACE(softness);
        typename TestFixture::Tube tube;
        TUBE_SET s = TestFixture::rec(15);
        s.configuration = 3; // single-ended: no idle subtraction
        // A cathode resistor gives the single-ended stage a computed idle current.
        s.cathodeResistor = 0.13f;
        s.clipSoftness = softness;
        tube.setup(44100.0f, &s);
        const T* t = tube.lut.getTable(1); // clipThreshold is channel 1's after setup
        // Finds the first entry above the threshold, or leaves -1 if the curve does not get there.
        // The bounds checked next leave room for the 50 entries read in the soft case.
        int first = -1;
        for (int i = 0; i < 4096 && first < 0; ++i)
            if (t[i] > tube.clipThreshold)
                first = i;
        ASSERT_GT(first, 0);
        ASSERT_LT(first, 4000);
        if (softness == 0.0f) {
            // A hard clip holds the first entry above the threshold, not the threshold itself, up
            // to the end of the table.
            for (int i = first + 1; i < 4096; ++i)
                ASSERT_EQ(t[i], t[first]) << i;
        } else {
            // At softness 1 each step is sqrt(0.99), about 0.995, times the step before, so the
            // curve flattens gradually. A ratio needs three neighbouring entries, hence the start
            // at first + 2, where the oldest of them is the first clipped one.
            const double d = std::sqrt(0.99);
            for (int i = first + 2; i < first + 50; ++i) {
                const double r = double(t[i] - t[i - 1]) / double(t[i - 1] - t[i - 2]);
                ASSERT_NEAR(r, d, 1e-3) << i;
            }
        }
        EXPECT_EQ(tube.outputCouplingFilter.type, 4);
        EXPECT_EQ(tube.outputCouplingFilter.freq, T(15000));
    }
}

TYPED_TEST(TubeSetup, PushPullIdlesAtZero)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(15);
    tube.setup(44100.0f, &s);
    for (int c = 0; c < 2; ++c) {
        // Zero up to the rounding of the interpolation.
        const double scale = std::fabs(double(tube.lut.getTable(c)[4095]));
        // The tolerance scales with the top entry of the table, since the interpolation error
        // grows with the size of the values and differs between float and double.
        EXPECT_NEAR(double(tube.lut.lookupUpValue(tube.curveBias[c][0], c)), 0.0,
                    scale * (sizeof(T) == 4 ? 1e-6 : 1e-14)) << c;
        EXPECT_EQ(tube.curveBias[c][0], tube.curveBias[c][1]);
    }
    // The idle current is a share of the clip threshold, 0.5 * 0.5 + 0.4 = 0.65, and is not
    // computed from the supply and the resistors.
    EXPECT_EQ(tube.idleCurrent, (T(0.5f) * T(0.5f) + T(0.4f)) * tube.clipThreshold);
    EXPECT_NEAR(double(tube.idleCurrent / tube.clipThreshold), 0.65, 1e-6);
    EXPECT_EQ(tube.outputCouplingFilter.type, 5);
    EXPECT_EQ(tube.outputCouplingFilter.freq, T(10));
    EXPECT_EQ(tube.cathodeFilter.gain, T(0)); // pentode: silent
    EXPECT_GT(tube.stageGain, T(0));
    // With mu 11 and a load of 1 kOhm this is 11 * 0.005 * 1000 = 55.
    EXPECT_EQ(tube.pentodeGain, T(11) * T(0.005f) * T(1) * T(1000));
}

TYPED_TEST(TubeSetup, DisabledStageIsAnIdentity)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(1);
    s.disabled = true;
    // An attenuation is set to show that a disabled stage ignores it: the final gain below must
    // still read 1.
    s.attenuationDB = -6.0f;
    tube.setup(44100.0f, &s);
    const T* t = tube.lut.getTable(0);
    // The range is divided by the number of entries, not by the number of gaps, so the last entry
    // lies one step below lutInputMax.
    const T w = (tube.lutInputMax - tube.lutInputMin) / T(4096);
    // Each entry holds its own input voltage, so a lookup returns what went in.
    for (int i : {0, 1, 100, 4095})
        EXPECT_EQ(t[i], tube.lutInputMin + T(i) * w);
    EXPECT_EQ(tube.curveBias[0][0], T(0));
    EXPECT_EQ(tube.curveBias[1][1], T(0));
    EXPECT_EQ(tube.getFinalStageGain(), 1.0f);
    EXPECT_EQ(tube.nominalBias, T(0));
    EXPECT_EQ(tube.nominalIdleCurrent, T(0));
    EXPECT_EQ(tube.cathodeHighPass.gain, T(0));
    EXPECT_EQ(tube.outputCouplingFilter.gain, T(1));
}

TYPED_TEST(TubeSetup, MillerCorner)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    tube.tubeSet.gridCathodeCapacitance = 2e-12f;
    tube.tubeSet.gridPlateCapacitance = 2e-12f;
    tube.tubeSet.gridResistor = 100.0f;
    // The Miller effect multiplies the grid-plate capacitance by gain + 1: 2 pF + 2 pF * 50 = 102
    // pF. With 100 kOhm that gives a corner of 15603 Hz. No setup() is needed, as the three record
    // fields and the gain argument are enough.
    EXPECT_NEAR(tube.calculateMillerBandwidth(T(49)), 1.0 / (100000.0 * 6.283185 * 1.02e-10), 0.5);
    EXPECT_NEAR(tube.calculateMillerBandwidth(T(49)), 15603.0, 1.0);
    tube.tubeSet.gridResistor = 0.0f;
    // A zero resistor must not divide by zero. The result is that of a resistance of 1e-12 ohm:
    // huge but finite.
    EXPECT_NEAR(tube.calculateMillerBandwidth(T(49)) / 1.56e21, 1.0, 0.01);

    // A corner above half the rate: the grid filters pass, the copy stays a low-pass.
    TUBE_SET s = TestFixture::rec(16);
    s.gridResistor = 0.0f;
    tube.setup(44100.0f, &s);
    EXPECT_EQ(tube.millerFilter.type, 2);
    EXPECT_EQ(tube.millerFilterOs.type, 2);
    EXPECT_EQ(tube.millerFilterCopy.type, 4);
    EXPECT_GT(tube.getMillerFrequency(), 1e20f);
    // The 12AX7 with 68 kOhm has its corner in the audio band.
    s = TestFixture::rec(16);
    tube.setup(44100.0f, &s);
    // The capacitance is 2.3 pF + 2.4 pF * 62.54, about 152 pF, which with 68 kOhm puts the corner
    // near 15.4 kHz. This is below half the rate, so the filter becomes a real low-pass.
    const double expect = 1.0 / (68000.0 * 6.283185 * (2.3e-12 + 2.4e-12 * (10000.0 / 162.5 + 1)));
    EXPECT_NEAR(tube.getMillerFrequency(), expect, expect * 1e-5);
    EXPECT_EQ(tube.millerFilter.type, 4);
}

TYPED_TEST(TubeSetup, ToneCharacterRows)
{
    using T = typename TestFixture::T;
    // Expected settings of one tone character, for the filter before the tube curve and the one
    // after it. Frequencies and levels are narrowed to float before the comparison, so they round
    // as float constants do.
    struct Row
    {
        int inType;
        double inHz, inDb, inQ;
        int outType;
        double outHz, outDb, outQ;
    };
    const Row rows[16] = {
        {1, 2300, -4, 0.3, 1, 2300, 4, 0.3},   {3, 2500, 3, 0.2, 3, 2500, -8, 0.2},
        {1, 4400, -8, 0.35, 1, 4400, 12, 0.35}, {1, 620, -6, 0.3, 1, 620, 6, 0.3},
        {1, 1430, 0, 0.3, 1, 1430, -3, 0.5},   {1, 100, 0, 0.7, 1, 1000, 0, 0.7},
        {1, 3400, -8, 0.35, 1, 3400, 8, 0.35}, {1, 200, 8, 0.5, 1, 200, -8, 0.5},
        {1, 300, 8, 0.5, 1, 300, -4, 0.25},    {1, 400, 8, 0.5, 1, 600, -4, 0.35},
        {1, 500, 8, 0.5, 1, 500, -8, 0.5},     {1, 600, 8, 0.5, 1, 600, -4, 0.25},
        {1, 700, 8, 0.5, 1, 1400, -8, 0.75},   {3, 4000, 18, 0.5, 4, 4000, 0, 0.7},
        {3, 2000, 18, 0.5, 4, 2000, 0, 0.7},   {3, 1400, 12, 0.5, 4, 2900, 0, 1},
    };
    typename TestFixture::Tube tube;
    const double sr = 48000;
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        tube.applyToneFilters(T(sr), r);
        const Row& e = rows[r];
        EXPECT_EQ(tube.inputToneFilter.type, e.inType);
        EXPECT_EQ(tube.inputToneFilter.freq, T(float(e.inHz)));
        EXPECT_EQ(tube.inputToneFilter.dbGain, T(float(e.inDb)));
        EXPECT_EQ(tube.outputToneFilter.type, e.outType);
        EXPECT_EQ(tube.outputToneFilter.freq, T(float(e.outHz)));
        EXPECT_EQ(tube.outputToneFilter.dbGain, T(float(e.outDb)));
        EXPECT_EQ(tube.outputToneFilter.gain, T(1));
        // Peaking bands reach their boost exactly at the centre (w0 uses 6.283).
        if (e.inType == 1) {
            const double w0 = e.inHz * double(T(6.283f)) / sr;
            EXPECT_NEAR(20 * std::log10(magnitudeAt(tube.inputToneFilter, w0)), e.inDb, 1e-3);
        }
        if (e.outType == 1) {
            const double w0 = e.outHz * double(T(6.283f)) / sr;
            EXPECT_NEAR(20 * std::log10(magnitudeAt(tube.outputToneFilter, w0)), e.outDb, 1e-3);
        }
        // The B filters are copies of the main ones, so their coefficients must agree to the last
        // bit.
        EXPECT_EQ(tube.inputToneFilterB.b0, tube.inputToneFilter.b0);
        EXPECT_EQ(tube.outputToneFilterB.a2, tube.outputToneFilter.a2);
    }
    // Row 5 passes every frequency unchanged.
    tube.applyToneFilters(T(sr), 5);
    // Both bands of this row have 0 dB, which makes numerator and denominator equal, so the
    // response is flat whatever the centre frequency.
    for (double hz : {20.0, 100.0, 1000.0, 10000.0}) {
        EXPECT_NEAR(magnitudeAt(tube.inputToneFilter, 2 * M_PI * hz / sr), 1.0, 1e-6);
        EXPECT_NEAR(magnitudeAt(tube.outputToneFilter, 2 * M_PI * hz / sr), 1.0, 1e-6);
    }
    // An unknown row keeps the settings but clears the state and copies again.
    tube.applyToneFilters(T(sr), 13);
    // One sample leaves a value in the delay line, so that the clearing checked below has
    // something to clear.
    tube.inputToneFilter.inline_process_2nd_denorm(T(1), 0);
    tube.applyToneFilters(T(44100), 16);
    EXPECT_EQ(tube.inputToneFilter.type, 3);
    EXPECT_EQ(tube.inputToneFilter.sampleRate, T(44100));
    EXPECT_EQ(tube.inputToneFilter.x1[0], T(0));
    EXPECT_EQ(tube.inputToneFilterB.type, 3);
    tube.applyToneFilters(T(44100), -1);
    EXPECT_EQ(tube.outputToneFilter.type, 4);
}

TYPED_TEST(TubeSetup, LongTailedPair)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube a, b;
    TUBE_SET s = TestFixture::rec(1);
    a.setup(44100.0f, &s);
    b.setup(44100.0f, &s);
    // The link goes one way: a points to b, while b learns nothing of a. The bypass filters of
    // both stages are changed all the same.
    a.makeLTPpair(&b, T(16000));
    EXPECT_EQ(a.partner, &b);
    EXPECT_EQ(b.partner, nullptr);
    EXPECT_EQ(a.pairFilter.freq, T(16000));
    for (auto* t : {&a, &b}) {
        EXPECT_EQ(t->cathodeBypassFilter.type, 2);
        EXPECT_EQ(t->cathodeBypassFilter.freq, T(320));
        EXPECT_EQ(t->cathodeBypassFilter.dbGain, T(-2));
    }
    // Pairing a second time must leave the pair corner at the requested frequency.
    a.makeLTPpair(&b, T(16000));
    EXPECT_EQ(a.pairFilter.freq, T(16000));
}

TYPED_TEST(TubeSetup, TwoStagesDifferOnlyInTheRandomCorner)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube a, b;
    TUBE_SET s = TestFixture::rec(5);
    a.setup(44100.0f, &s);
    b.setup(44100.0f, &s);
    EXPECT_EQ(std::memcmp(a.lut.getTable(0), b.lut.getTable(0), 4096 * sizeof(T)), 0);
    EXPECT_EQ(std::memcmp(a.lut.getTable(1), b.lut.getTable(1), 4096 * sizeof(T)), 0);
    EXPECT_EQ(a.curveBias[1][0], b.curveBias[1][0]);
    EXPECT_EQ(a.millerFilter.b0, b.millerFilter.b0);
    bool differ = a.randomLowPass.freq != b.randomLowPass.freq;
    // Two random draws may happen to agree, so b is set up again up to 20 times before equal
    // corners count as a failure.
    for (int i = 0; i < 20 && !differ; ++i) {
        b.setup(44100.0f, &s);
        differ = a.randomLowPass.freq != b.randomLowPass.freq;
    }
    EXPECT_TRUE(differ);
    for (auto* t : {&a, &b}) {
        EXPECT_GE(t->randomLowPass.freq, T(15500));
        EXPECT_LE(t->randomLowPass.freq, T(17499));
    }
}

TYPED_TEST(TubeSetup, OutOfRangeConstantsTakeTheTemplate)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(1);
    s.mu = -5.0f;
    s.plateLoad = 0.0f;
    s.vpp = 1e9f;
    s.classAB = 3.0f;
    // A triode record does not keep configuration 1; the stage falls back to 0.
    s.configuration = 1;
    tube.setup(44100.0f, &s);
    EXPECT_EQ(float(tube.tubeSet.mu), 100.0f);
    EXPECT_EQ(float(tube.tubeSet.plateLoad), 100.0f);
    EXPECT_EQ(float(tube.tubeSet.vpp), 250.0f);
    EXPECT_EQ(float(tube.tubeSet.classAB), 0.5f);
    EXPECT_EQ(tube.configuration, 0);
    // The caller's record is left as it was.
    EXPECT_EQ(float(s.mu), -5.0f);
    // A zeroed record works as template 0.
    std::memset(&s, 0, sizeof s);
    tube.setup(44100.0f, &s);
    EXPECT_EQ(float(tube.tubeSet.mu), 28.0f);
    // Template 0 has mu 28 and Rp 5 kOhm, so the gain is 2800 / 105, about 26.7.
    EXPECT_EQ(tube.stageGain, T(28) * T(100) / (T(100) + T(5)));
}

TYPED_TEST(TubeSetup, RangeAndSlopeQueries)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TUBE_SET s = TestFixture::rec(15);
    s.kp = 0.001f; // the law never reaches 0 above -200 V
    tube.setup(44100.0f, &s);
    // The search for the lower end of the table stops here even though the current has not reached
    // zero, which keeps the range finite.
    EXPECT_EQ(tube.lutInputMin, T(-201));
    s = TestFixture::rec(16);
    tube.setup(44100.0f, &s);
    EXPECT_LT(tube.lutInputMin, T(-1));
    EXPECT_EQ(tube.lutInputMax, T(10));
    // setup() leaves channel 1 selected, while the comparison below reads table 0.
    tube.lutChannel = 0;
    const T* t = tube.lut.getTable(0);
    T best = -1;
    for (int i = 0; i < 4095; ++i)
        best = std::max(best, t[i + 1] - t[i]);
    // The steepest step between neighbours times the entries per volt gives the largest slope of
    // the table. The same grouping of factors is kept for the exact comparison.
    EXPECT_EQ(tube.measureAmplificationOfLUT(1), best * (T(4096) / (tube.lutInputMax - tube.lutInputMin)));
    EXPECT_FALSE(tube.usingProbeTools());
    II_kwxcTube& ii = tube;
    EXPECT_EQ(ii.getRuntimeLevel(), 0.0f);
    EXPECT_EQ(ii.getRuntimeSwing(), 0.0f);
    EXPECT_EQ(ii.getBypassFrequency(), float(tube.bypassFrequency));
}

// Records from presets: zero, negative, NaN-filled and huge records take the
// template's values where they make no sense and always give finite tables.
TYPED_TEST(TubeSetup, BadRecordsGiveFiniteTables)
{
    using T = typename TestFixture::T;
    std::vector<TUBE_SET> records;
    TUBE_SET s;
    std::memset(&s, 0, sizeof s);
    records.push_back(s);
    std::memset(&s, 0xFF, sizeof s); // int -1, floats NaN
    records.push_back(s);
    for (float v : {-1.0f, -1e30f, 1e30f}) {
        // Overwrites the words at offsets 0 to 176, integers included, so the type and
        // configuration fields receive the bit pattern of a float.
        for (int w = 0; w < 45; ++w)
            std::memcpy(reinterpret_cast<unsigned char*>(&s) + 4 * w, &v, 4);
        records.push_back(s);
    }
    for (int config : {0, 1, 2, 3, -7}) {
        // Type 1 is a triode, 15 a pentode, and 18 has no template, so its tube constants are zero
        // before mu and kp are spoiled as well.
        for (int type : {1, 15, 18}) {
            TestFixture::Tube::loadTemplate(type, s);
            s.configuration = config;
            s.mu = -5.0f;
            s.kp = 0.0f;
            records.push_back(s);
        }
    }
    for (size_t r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(r);
        typename TestFixture::Tube tube;
        // A copy is passed because setup() may repair fields in the record it receives.
        TUBE_SET rec = records[r];
        tube.setup(44100.0f, &rec);
        ASSERT_TRUE(allFinite(tube.lut.getTable(0), 4096));
        ASSERT_TRUE(allFinite(tube.lut.getTable(1), 4096));
        EXPECT_TRUE(std::isfinite(tube.curveBias[0][0]) && std::isfinite(tube.curveBias[1][0]));
        EXPECT_TRUE(std::isfinite(tube.stageGain) && std::isfinite(tube.distortionGain));
        EXPECT_TRUE(std::isfinite(tube.idleOutput[0]) && std::isfinite(tube.idleOutput[1]));
        EXPECT_TRUE(std::isfinite(tube.getFinalStageGain()));
        EXPECT_GT(float(tube.tubeSet.mu), 0.0f);
        // And finite output on every path.
        for (int i = 0; i < 2000; ++i) {
            // The sine swings to 30 V on both sides, beyond the 10 V upper end of an ordinary
            // table, so out-of-range lookups are exercised too.
            const T x = T(30 * std::sin(0.05 * i));
            const T y[4] = {tube.process_triode(x, T(0.9), 0), tube.process_triode_os(x, T(0.9), 1),
                            tube.process_pentode_os(x, -x, T(0.9), 0), tube.process_push_pull_sag(x, -x, T(0.9), 1)};
            for (T v : y)
                ASSERT_TRUE(std::isfinite(v)) << i;
        }
    }
    // A bad sample rate is replaced.
    typename TestFixture::Tube tube;
    TUBE_SET rec = TestFixture::rec(1);
    tube.setup(std::nanf(""), &rec);
    EXPECT_EQ(tube.sampleRate, T(44100));
    tube.setup(44100.0f, nullptr); // ignored
}


// Stages set up again and again (every program load does) keep giving the
// tables of their own record, whatever other records came between; a record
// differing in one tube constant gives its own tables.
TYPED_TEST(TubeSetup, TablesBelongToTheirOwnRecordWhateverWasSetUpBefore)
{
    using T = typename TestFixture::T;
    constexpr int bins = TestFixture::Tube::kBins;
    // Takes the record by value, so a repair made by setup() cannot leak into the next call, and
    // copies both channels out before the stage is destroyed.
    auto tables = [](TUBE_SET s) {
        typename TestFixture::Tube tube;
        tube.setup(44100.0f, &s);
        std::vector<T> out;
        for (int c = 0; c < 2; ++c) {
            const T* t = tube.lut.getTable(c);
            // A fatal ASSERT needs a function returning void, so the lambda uses EXPECT and guards
            // the copy itself. The size check further down catches a missing table.
            EXPECT_NE(t, nullptr);
            if (t != nullptr)
                out.insert(out.end(), t, t + bins);
        }
        return out;
    };
    for (int n : {16, 1, 5}) {
        SCOPED_TRACE(n);
        const TUBE_SET base = TestFixture::rec(n);
        TUBE_SET other = base;
        other.mu = float(base.mu) * 1.25f;
        // The order matters: base, other, then base again. Tables kept from an earlier setup and
        // handed to the wrong record would show up in the second or third result.
        const std::vector<T> first = tables(base);
        const std::vector<T> changed = tables(other);
        const std::vector<T> again = tables(base);
        ASSERT_EQ(first.size(), std::size_t(2 * bins));
        EXPECT_TRUE(std::memcmp(first.data(), again.data(), first.size() * sizeof(T)) == 0);
        EXPECT_NE(first, changed);
        EXPECT_EQ(changed, tables(other));
    }
}

} // namespace
