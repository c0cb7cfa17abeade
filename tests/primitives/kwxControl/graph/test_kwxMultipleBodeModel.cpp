// The multiple-Bode presenter's computations: responses of recorded blocks,
// smoothing, display modes, the filter stages against the closed forms of
// their own coefficients, and the exported source texts.
#include "kwxMultipleBodeControls.h"
#include "kwxMultipleBodeModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string s(const wxString& t)
{
    return t.ToStdString();
}

// Updates, filter resets and saved records write process-wide globals such as g_iDisplayMode and
// g_filterParameterVector. Resetting on both sides of a test keeps it independent of run order;
// several tests rely on starting from the default settings and an empty record list.
struct Fresh : ::testing::Test
{
    void SetUp() override { kwxBodeResetRememberedSettings(); }
    void TearDown() override { kwxBodeResetRememberedSettings(); }
};

// A fixed seed makes the samples repeatable from run to run. Tests that need a reference and a
// different probe pass two different seeds.
std::vector<double> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = u(rng);
    return v;
}

// A unit impulse has magnitude 1 in every bin, so once a filter has run over it the spectrum is
// the filter's own response. n must be at least 1 because v[0] is written unconditionally.
std::vector<double> impulse(int n)
{
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    v[0] = 1.0;
    return v;
}

// The first-order section of a stage as a transfer function.
std::complex<double> firstOrder(const kwxcGenfilter<double, 1>& f, double w)
{
    // z1 is one sample of delay at w radians per sample. pole1 is subtracted in the denominator,
    // whereas secondOrder adds a1 and a2, so the two sections store their feedback coefficients
    // with opposite signs.
    const std::complex<double> z1 = std::polar(1.0, -w);
    return (f.b0_1st + f.b1_1st * z1) / (1.0 - f.pole1 * z1);
}

std::complex<double> secondOrder(const kwxcGenfilter<double, 1>& f, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

} // namespace

using BodePresenter = Fresh;

// With default inputs the only record serves as both reference and probe. Its 4096 samples give
// 2048 bins, and numerator and denominator are identical in each one, so the checks can demand
// exact zeros instead of a tolerance.
TEST_F(BodePresenter, SameReferenceAndProbeGiveZero)
{
    kwxMultipleBodeModel model;
    kwxGraphModel graph;
    graph.setSize(810, 410);
    const std::vector<double> x = noise(4096, 1);
    model.add(x.data(), 4096, 44100.0f, "Reference", "Hz", 22050.0f);
    ASSERT_TRUE(model.updateBode(graph, kwxBodeUpdateInputs{}));
    for (int k = 0; k < 2048; ++k) {
        ASSERT_EQ(model.magnitude.data[k], 0.0) << k;
        ASSERT_EQ(model.phase.data[k], 0.0) << k;
    }
    // The graph's axes as the dialog shows them.
    EXPECT_EQ(s(graph.unitX[0]), "Hz");
    EXPECT_EQ(s(graph.unitY[0]), "dB");
    EXPECT_EQ(s(graph.unitY[1]), "Radians");
    EXPECT_EQ(graph.xMax[0], 22050.0f);
    EXPECT_EQ(graph.alinearityX[0], 8.0f);
    EXPECT_EQ(graph.alinearityX[1], 8.0f);
    EXPECT_EQ(graph.xDrawMin, 10.0f);
    EXPECT_EQ(graph.xDrawMax, 30000.0f);
    EXPECT_EQ(graph.curves[0].count, 2048);
    // The colour stored in the curve and the one returned by curveColour are different values, so
    // both are pinned.
    EXPECT_EQ(graph.curves[1].colour, (kwxGraphColour{170, 50, 50}));
    EXPECT_EQ(graph.curveColour(1), (kwxGraphColour{160, 80, 80}));
    // A zero-height range is widened by the graph itself; the settings stay 0 .. 0.
    EXPECT_EQ(graph.yMin[0], 0.0f);
    EXPECT_EQ(graph.yMax[0], 0.0f);
}

// Halving each sample gives a level that is constant over frequency, so the expected limits and
// mean of every display mode follow from the single number db.
TEST_F(BodePresenter, HalfTheReferenceAndItsModes)
{
    const int n = 4096;
    const std::vector<double> ref = noise(n, 2);
    std::vector<double> half(ref);
    for (double& v : half)
        v *= 0.5;
    // The factor must be the presenter's 8.656. It gives 8.656 * ln 0.5 = -5.99988, while 20 *
    // log10(0.5) = -6.0206 would miss the 2e-6 tolerance used below.
    const double db = 8.656 * std::log(0.5);
    // Mode 1 shows the probe against the reference: the lower limit is 0.5 below the level, about
    // -6.5, and the upper one stays at 1.5. Mode 2 turns the sign round, giving -1.5 to about 6.5
    // and a mean of about +6. The limits and mean in the mode 0 row are placeholders, because the
    // loop leaves before reading them.
    struct Case
    {
        int mode;
        float yMin, yMax;
        double mean;
    } cases[] = {
        {0, 0.0f, 0.0f, 0.0},
        {1, static_cast<float>(db - 0.5), 1.5f, db},
        {2, -1.5f, static_cast<float>(-db + 0.5), -db},
    };
    for (const Case& c : cases) {
        kwxMultipleBodeModel model;
        kwxGraphModel graph;
        graph.setSize(810, 410);
        model.add(ref.data(), n, 44100.0f, "Reference", "Hz", 22050.0f);
        model.add(half.data(), n, 44100.0f, "Probe at line: 100", "Hz", 22050.0f);
        kwxBodeUpdateInputs in;
        in.test = 1;
        in.displayMode = c.mode;
        ASSERT_TRUE(model.updateBode(graph, in));
        // The stored magnitude is the same in all three modes; the sign change of mode 2 shows up
        // in the mean and the axis limits, not in this array.
        EXPECT_NEAR(model.magnitude.data[100], db, 2e-6);
        EXPECT_EQ(g_iDisplayMode, c.mode);
        if (c.mode == 0) {
            EXPECT_NEAR(graph.yMin[0], db, 1e-5); // a constant curve: both limits at its value
            continue;
        }
        EXPECT_NEAR(graph.yMin[0], c.yMin, 1e-5) << c.mode;
        EXPECT_NEAR(graph.yMax[0], c.yMax, 1e-5) << c.mode;
        EXPECT_NEAR(model.mean.data[0], c.mean, 1e-5) << c.mode;
        EXPECT_EQ(graph.curves[1].colour, (kwxGraphColour{0, 100, 0}));
        EXPECT_EQ(graph.curves[1].axis, 0);
        EXPECT_EQ(graph.curves[2].colour, (kwxGraphColour{100, 0, 0}));
        // Curves 3 to 5 only in mode 2.
        EXPECT_EQ(graph.curves[3].data != nullptr, c.mode == 2);
    }
}

// Eight samples at 10 Hz give four bins 1.25 Hz apart, too low for any to carry weight in the
// mean. The result must then be 0: dividing by an empty weight sum would give NaN, which fails the
// equality. The limits fall back to -1.5 and 1.5.
TEST_F(BodePresenter, MeanIsZeroWithoutWeightedBins)
{
    kwxMultipleBodeModel model;
    kwxGraphModel graph;
    const std::vector<double> x = noise(8, 3);
    model.add(x.data(), 8, 10.0f, "r", "Hz", 5.0f); // bins at 0 .. 3.75 Hz
    kwxBodeUpdateInputs in;
    in.displayMode = 1;
    ASSERT_TRUE(model.updateBode(graph, in));
    EXPECT_EQ(model.mean.data[0], 0.0);
    EXPECT_EQ(graph.yMin[0], -1.5f);
    EXPECT_EQ(graph.yMax[0], 1.5f);
}

TEST_F(BodePresenter, UpdatesThatCannotRunLeaveTheGraph)
{
    kwxGraphModel graph;
    kwxMultipleBodeModel model;
    EXPECT_FALSE(model.canUpdate());
    EXPECT_FALSE(model.updateBode(graph, kwxBodeUpdateInputs{})); // no record
    const std::vector<double> x = noise(1024, 4);
    model.add(x.data(), 512, 44100.0f, "short", "Hz", 22050.0f);
    model.add(x.data(), 1024, 44100.0f, "long", "Hz", 22050.0f);
    // canUpdate being true does not promise that updateBode will run. The cases below fail on the
    // chosen indexes and lengths even though records exist.
    EXPECT_TRUE(model.canUpdate());
    // Record 0 has 512 samples and record 1 has 1024. The pair {0, 1} is refused for unequal
    // lengths, {1, 2} because 2 is one past the last record, and {-1, 1} for the negative index.
    struct Case
    {
        int reference, test;
        bool runs;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 2, false}, {-1, 1, false}};
    for (const Case& c : cases) {
        // A new graph for each case, so that a curve left by the successful first case cannot hide
        // a refused update that touched the graph.
        kwxGraphModel g;
        kwxBodeUpdateInputs in;
        in.reference = c.reference;
        in.test = c.test;
        EXPECT_EQ(model.updateBode(g, in), c.runs) << c.reference << " " << c.test;
        EXPECT_EQ(g.curves[0].data != nullptr, c.runs);
    }
    // 1000 samples is not a power of two, so the update is refused even with valid indexes. The
    // graph checked here has only seen refused updates, hence curve 0 must still have no data.
    kwxMultipleBodeModel odd;
    odd.add(x.data(), 1000, 44100.0f, "odd", "Hz", 22050.0f);
    EXPECT_FALSE(odd.updateBode(graph, kwxBodeUpdateInputs{}));
    EXPECT_EQ(graph.curves[0].data, nullptr);
}

// A remembered index is kept only if it lies in 0 .. entries - 1, otherwise the result is -1 for
// no selection. With two entries index 2 is already out of range; with three it is the last valid
// one.
TEST_F(BodePresenter, OnlyValidIndexesAreSelected)
{
    struct Case
    {
        int remembered, entries, selection;
    } cases[] = {{0, 0, -1}, {0, 1, 0}, {2, 2, -1}, {2, 3, 2}, {-1, 3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(kwxMultipleBodeModel::selectionFor(c.remembered, c.entries), c.selection);
}

// The expected values fit a window of bins k - w .. k + w - 1 with w = 5 + k / 5 in whole numbers,
// clipped to the array. For k = 100, w is 25 and the window is 75 .. 124; for k = 0 only 0 .. 4
// remain.
TEST(BodeSmoothing, WindowsGrowWithTheBin)
{
    // On a ramp the mean of a window is the midpoint of its first and last bin, so one output
    // value exposes an edge that is off by one.
    std::vector<double> ramp(2048), out(2048);
    for (int k = 0; k < 2048; ++k)
        ramp[k] = k;
    kwxBodeSmooth(ramp.data(), out.data(), 2048);
    EXPECT_DOUBLE_EQ(out[0], 2.0);   // bins 0 .. 4
    EXPECT_DOUBLE_EQ(out[100], 99.5); // bins 75 .. 124
    EXPECT_DOUBLE_EQ(out[2047], (1633.0 + 2047.0) / 2.0); // w = 414: bins 1633 .. 2047, cut at the top
}

// kwxBodeSmoothDirect serves as the yardstick for the faster running sums. The two odd bins are
// the hard inputs for such sums: beside a term of about 3.4e38 ordinary dB values vanish in
// rounding, and a NaN once added can never be subtracted out again.
TEST(BodeSmoothing, RunningSumsAgreeWithTheDirectMean)
{
    const int m = 16384;
    std::vector<double> in(static_cast<std::size_t>(m)), a(static_cast<std::size_t>(m)), b(static_cast<std::size_t>(m));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-120.0, 40.0);
    for (double& x : in)
        x = u(rng);
    in[300] = -FLT_MAX; // a silent bin
    in[9000] = std::numeric_limits<double>::quiet_NaN();
    kwxBodeSmooth(in.data(), a.data(), m);
    kwxBodeSmoothDirect(in.data(), b.data(), m);
    for (int k = 0; k < m; ++k) {
        // NaN has to appear in the same bins of both results. The opposite mismatch is caught as
        // well, since ASSERT_NEAR fails when only a[k] is NaN.
        if (std::isnan(b[k])) {
            ASSERT_TRUE(std::isnan(a[k])) << k;
            continue;
        }
        // The absolute part covers ordinary dB values. The relative part is for windows that
        // contain the silent bin, where the mean is around 1e36 and an absolute tolerance would be
        // meaningless.
        ASSERT_NEAR(a[k], b[k], 1e-4 + 1e-12 * std::fabs(b[k])) << k;
    }
    // Far from the odd bins the running sums are used and stay exact enough.
    EXPECT_FALSE(std::isnan(a[m - 1]));
}

// Both models hold the same two records and differ only in the smooth flag. The unsmoothed
// magnitudes, put through the direct mean, are therefore the expected result, while the phases
// must be identical to the last bit.
TEST_F(BodePresenter, SmoothingAppliesToTheMagnitudesOnly)
{
    const int n = 2048;
    const std::vector<double> ref = noise(n, 6), probe = noise(n, 7);
    kwxMultipleBodeModel plain, smooth;
    kwxGraphModel g1, g2;
    for (kwxMultipleBodeModel* m : {&plain, &smooth}) {
        m->add(ref.data(), n, 44100.0f, "r", "Hz", 22050.0f);
        m->add(probe.data(), n, 44100.0f, "p", "Hz", 22050.0f);
    }
    kwxBodeUpdateInputs in;
    in.test = 1;
    ASSERT_TRUE(plain.updateBode(g1, in));
    in.smooth = true;
    ASSERT_TRUE(smooth.updateBode(g2, in));
    EXPECT_TRUE(g_smoothProbe);
    std::vector<double> expected(n / 2);
    kwxBodeSmoothDirect(plain.magnitude.data, expected.data(), n / 2);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_NEAR(smooth.magnitude.data[k], expected[k], 1e-4) << k;
        ASSERT_EQ(smooth.phase.data[k], plain.phase.data[k]) << k;
    }
}

// The one impulse record is both reference and probe, so without an integrated stage the magnitude
// is flat and the filters appear only as curves of their own. With stage 2 integrated, the filter
// runs on the probe alone and the magnitude becomes that stage's response.
TEST_F(BodePresenter, FilterCurvesAndIntegratedStagesMatchTheirCoefficients)
{
    const int n = 8192;
    const std::vector<double> pulse = impulse(n);
    kwxBodeFilterControls filters;
    filters.type[0] = 1; // low-pass 1 kHz, first order
    filters.frequency[0] = 1000.0f;
    filters.type[1] = 5; // peaking 2 kHz +6 dB, second order
    filters.frequency[1] = 2000.0f;
    // Coarse and fine sliders add up, so the peak is 4 + 2 = 6 dB.
    filters.coarseDb[1] = 4.0f;
    filters.fineDb[1] = 2.0f;
    filters.q2 = 1.5f;
    filters.type[2] = 4; // high shelf 5 kHz -3 dB
    filters.frequency[2] = 5000.0f;
    filters.coarseDb[2] = -3.0f;
    filters.coarseGainDb1 = -2.0f;
    for (bool integrateSecond : {false, true}) {
        kwxMultipleBodeModel model;
        kwxGraphModel graph;
        model.add(pulse.data(), n, 44100.0f, "r", "Hz", 22050.0f);
        kwxBodeUpdateInputs in;
        in.displayMode = 2;
        in.filters = filters;
        // Only the middle stage is switched, so stages 1 and 3 must match their coefficients in
        // both passes.
        in.filters.integrate[1] = integrateSecond;
        ASSERT_TRUE(model.updateBode(graph, in));
        double worst[3] = {0, 0, 0}, worstProbe = 0.0;
        for (int k = 1; k < n / 2; ++k) {
            // Bin k of an n-point transform lies at 2 * pi * k / n radians per sample, the unit
            // firstOrder and secondOrder expect.
            const double w = 2.0 * kPi * k / n;
            const double h[3] = {8.656 * std::log(std::abs(firstOrder(model.stages[0], w))),
                                 8.656 * std::log(std::abs(secondOrder(model.stages[1], w))),
                                 8.656 * std::log(std::abs(firstOrder(model.stages[2], w)))};
            for (int st = 0; st < 3; ++st) {
                // An integrated stage is no longer drawn as a separate curve; its response is
                // compared through the probe's magnitude below.
                if (st == 1 && integrateSecond)
                    continue;
                worst[st] = std::max(worst[st], std::fabs(model.filterCurves[st].data[k] - h[st]));
            }
            if (integrateSecond)
                worstProbe = std::max(worstProbe, std::fabs(model.magnitude.data[k] - h[1]));
        }
        EXPECT_LT(worst[0], 1e-3);
        EXPECT_LT(worst[2], 1e-3);
        // Stage st is drawn as graph curve 3 + st, so integrating stage 2 invalidates curve 4 and
        // leaves curve 3 valid.
        if (integrateSecond) {
            EXPECT_LT(worstProbe, 1e-3);
            EXPECT_FALSE(graph.curves[4].valid);
            EXPECT_TRUE(graph.curves[3].valid);
        } else {
            EXPECT_LT(worst[1], 1e-3);
            EXPECT_TRUE(graph.curves[4].valid);
            EXPECT_EQ(graph.curves[4].colour, (kwxGraphColour{0, 128, 128}));
        }
        // The output gain of stage 1: -2 dB at DC.
        EXPECT_NEAR(8.656 * std::log(std::abs(firstOrder(model.stages[0], 1e-6))), -2.0, 1e-3);
    }
}

// Points are not interpolated: a bin takes the value of the first point at or above its frequency,
// and 0 beyond the last point. Bins are about 43.07 Hz apart, so bin 2 (86.1 Hz) gets -1, bin 3
// (129.2 Hz) gets -2, bin 116 (4995.7 Hz) gets -3 and bin 117 (5038.8 Hz) gets 0.
TEST_F(BodePresenter, SimulatorCurveIsResampledOntoTheBins)
{
    const int n = 1024;
    const std::vector<double> x = noise(n, 8);
    kwxMultipleBodeModel model;
    auto curve = std::make_unique<IMPORTED_OVERLAY>();
    curve->append(100.0, -1.0);
    curve->append(1000.0, -2.0);
    curve->append(5000.0, -3.0);
    model.overlays.push_back(std::move(curve));
    model.overlays.push_back(std::make_unique<IMPORTED_OVERLAY>()); // no points
    model.add(x.data(), n, 44100.0f, "r", "Hz", 22050.0f);
    kwxGraphModel graph;
    ASSERT_TRUE(model.updateBode(graph, kwxBodeUpdateInputs{}));
    for (int k = 0; k < n / 2; ++k) {
        const double f = k * 44100.0 / n;
        const double expected = f <= 100.0 ? -1.0 : f <= 1000.0 ? -2.0 : f <= 5000.0 ? -3.0 : 0.0;
        ASSERT_EQ(model.simulator.data[k], expected) << k;
    }
    EXPECT_EQ(graph.curves[2].colour, (kwxGraphColour{100, 100, 150}));
    EXPECT_TRUE(graph.curves[2].valid);
    // A curve without points leaves curve 2 as it was; an invalid index removes it.
    kwxBodeUpdateInputs in;
    // The same graph must be reused here: curve 2 stays valid only because the first update filled
    // it. The next index, 2, is one past the last overlay.
    in.overlay = 1;
    ASSERT_TRUE(model.updateBode(graph, in));
    EXPECT_TRUE(graph.curves[2].valid);
    EXPECT_EQ(g_iDefaultOverlay, 1);
    in.overlay = 2;
    ASSERT_TRUE(model.updateBode(graph, in));
    EXPECT_FALSE(graph.curves[2].valid);
}

// Each stage with a nonzero type adds one setup call, and stage 1 follows it with its gain line.
// Types 1 and 6 share the name setupLP and differ by the trailing Q argument. In the last case
// stage 1 is off, so no gain line is written, yet the total gain text still shows -3.500.
TEST_F(BodePresenter, OneShotCodeAndTotalGain)
{
    struct Case
    {
        int t1, t2, t3;
        const char* code;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, "FILTER1.setupLP(getSampleRate(), 1000.0);\nFILTER1.setGainDB(-3.500);\n"},
        {3, 5, 4,
         "FILTER1.setupLSm(getSampleRate(), 1000.0, 1.250);\nFILTER1.setGainDB(-3.500);\n"
         "FILTER2.setupEQ(getSampleRate(), 2000.0, 3.000, 0.700);\n"
         "FILTER3.setupHSm(getSampleRate(), 5000.0, -2.500);\n"},
        {2, 6, 1,
         "FILTER1.setupHP(getSampleRate(), 1000.0);\nFILTER1.setGainDB(-3.500);\n"
         "FILTER2.setupLP(getSampleRate(), 2000.0, 0.700);\n"
         "FILTER3.setupLP(getSampleRate(), 5000.0);\n"},
        {0, 2, 0, "FILTER2.setupHP(getSampleRate(), 2000.0);\n"},
    };
    for (const Case& c : cases) {
        kwxMultipleBodeModel model;
        kwxBodeFilterControls f;
        f.type[0] = c.t1;
        f.type[1] = c.t2;
        f.type[2] = c.t3;
        f.frequency[1] = 2000.0f;
        f.frequency[2] = 5000.0f;
        // Coarse and fine add up per stage: 1 + 0.25 = 1.250 dB, 2 + 1 = 3.000 dB and -2 - 0.5 =
        // -2.500 dB. The output gain is -4 + 0.5 = -3.500 dB, a factor of about 0.667.
        f.coarseDb[0] = 1.0f;
        f.fineDb[0] = 0.25f;
        f.coarseDb[1] = 2.0f;
        f.fineDb[1] = 1.0f;
        f.coarseDb[2] = -2.0f;
        f.fineDb[2] = -0.5f;
        f.coarseGainDb1 = -4.0f;
        f.fineGainDb1 = 0.5f;
        model.resetOverlayFilters(f);
        EXPECT_EQ(s(model.oneShotCode), c.code);
        EXPECT_EQ(s(model.totalGainText), "Total gain: -3.500dB");
        // Stage 1 applies its output gain whatever its type.
        EXPECT_NEAR(model.stages[0].gain, std::exp(-3.5 / 8.656), 1e-6);
        // resetOverlayFilters also copies the controls into the remembered globals, from which
        // saveFilterParameters later takes its values.
        EXPECT_EQ(g_iDropDown1, c.t1);
        EXPECT_EQ(g_iDropDown3, c.t3);
        EXPECT_EQ(g_fFreq3, 5000.0f);
        EXPECT_EQ(g_fCoarseGainDb1, -4.0f);
    }
}

// Each save appends a record of the remembered settings at the position read from the text, and
// every table gets one pair per record. The first record's types decide which stages produce code,
// so switching on stage 2 before the second save adds nothing for it.
TEST_F(BodePresenter, ArrayTablesAndTheFirstRecordDecides)
{
    kwxMultipleBodeModel model;
    kwxBodeFilterControls f;
    f.type[0] = 1;
    f.frequency[0] = 1000.0f;
    model.resetOverlayFilters(f);
    // resetOverlayFilters must come first, because the save receives only the position text and
    // not the controls.
    model.saveFilterParameters("0.25");
    EXPECT_EQ(s(kwxMultipleBodeModel::getOneArrayString("freq1", 0, 0)), "static iARRAY freq1[] = { {0.250, 1000.000} };\n");
    f.frequency[0] = 2000.0f;
    f.type[1] = 5; // later records do not decide
    model.resetOverlayFilters(f);
    // Only the leading number of the text counts; what follows it is ignored.
    model.saveFilterParameters("0.75 (upper)");
    EXPECT_EQ(s(kwxMultipleBodeModel::getOneArrayString("freq1", 0, 0)),
              "static iARRAY freq1[] = { {0.250, 1000.000}, {0.750, 2000.000} };\n");
    EXPECT_EQ(s(model.arrayCode),
              "static iARRAY freq1[] = { {0.250, 1000.000}, {0.750, 2000.000} };\n"
              "static iARRAY tg1[] = { {0.250, 0.000}, {0.750, 0.000} };\n"
              "\n"
              "FILTERNAME1.setupLP(getSampleRate(), getInterArrayValue(freq1, fNormalizedPotValue));\n"
              "FILTERNAME1.setGainDB(getInterArrayValue(tg1, fNormalizedPotValue));\n\n");
}

// The tables depend on the stage's type: a shelf has frequency and dB, a peaking filter adds Q,
// and a high-pass has frequency alone. Only stage 1 gets a tg table and a gain call.
TEST_F(BodePresenter, ArrayCodeOfEveryStage)
{
    kwxMultipleBodeModel model;
    kwxBodeFilterControls f;
    f.type[0] = 3;
    f.type[1] = 5;
    f.type[2] = 2;
    f.frequency[0] = 100.0f;
    f.frequency[1] = 200.0f;
    f.frequency[2] = 300.0f;
    f.coarseDb[0] = 1.0f;
    f.coarseDb[1] = 2.0f;
    f.q2 = 3.0f;
    f.coarseGainDb1 = -1.0f;
    model.resetOverlayFilters(f);
    model.saveFilterParameters("junk"); // no number: position 0
    EXPECT_EQ(s(model.arrayCode),
              "static iARRAY freq1[] = { {0.000, 100.000} };\n"
              "static iARRAY db1[] = { {0.000, 1.000} };\n"
              "static iARRAY tg1[] = { {0.000, -1.000} };\n"
              "\n"
              "FILTERNAME1.setupLSm(getSampleRate(), getInterArrayValue(freq1, fNormalizedPotValue), "
              "getInterArrayValue(db1, fNormalizedPotValue));\n"
              "FILTERNAME1.setGainDB(getInterArrayValue(tg1, fNormalizedPotValue));\n\n"
              "static iARRAY freq2[] = { {0.000, 200.000} };\n"
              "static iARRAY db2[] = { {0.000, 2.000} };\n"
              "static iARRAY q2[] = { {0.000, 3.000} };\n"
              "\n"
              "FILTERNAME2.setupEQ(getSampleRate(), getInterArrayValue(freq2, fNormalizedPotValue), "
              "getInterArrayValue(db2, fNormalizedPotValue), getInterArrayValue(q2, fNormalizedPotValue));\n\n"
              "static iARRAY freq3[] = { {0.000, 300.000} };\n"
              "\n"
              "FILTERNAME3.setupHP(getSampleRate(), getInterArrayValue(freq3, fNormalizedPotValue));\n\n");
}

// Saving before any filter update must record the default settings. Such a record has type 0 in
// each stage, so it produces no code, and as the first record it also suppresses the code of later
// ones.
TEST_F(BodePresenter, EnterOnAFreshProcessAndAnEmptyFirstRecord)
{
    kwxMultipleBodeModel model;
    model.saveFilterParameters("0.5");
    ASSERT_EQ(g_filterParameterVector.size(), 1u);
    // The reference is read only before the second save, since appending a record may move the
    // elements.
    const kwxFilterParameters& p = g_filterParameterVector[0];
    EXPECT_EQ(p.position, 0.5);
    EXPECT_EQ(p.frequency[0], 1000.0f);
    EXPECT_EQ(p.frequency[2], 1000.0f);
    EXPECT_EQ(p.bandGain[1], 0.0f);
    EXPECT_EQ(p.q[1], 0.7f);
    EXPECT_EQ(p.type[0], 0);
    EXPECT_EQ(p.totalGain[0], 0.0f);
    EXPECT_EQ(s(model.arrayCode), ""); // first record of type 0 everywhere
    // The global is set directly, so the second record has a real type for stage 1 and the empty
    // text can only come from the first record.
    g_iDropDown1 = 2;
    model.saveFilterParameters("1");
    EXPECT_EQ(s(model.arrayCode), "");
}

// Type numbers outside 1 .. 6 give the name ERROR!. getRadians is the arctangent of first over
// second argument; a zero second argument yields pi/2 with the sign of the first, and 0 over 0
// counts as positive.
TEST(BodeHelpers, NamesAndAngles)
{
    const char* names[] = {"ERROR!", "setupLP", "setupHP", "setupLSm", "setupHSm", "setupEQ", "setupLP", "ERROR!"};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(s(kwxMultipleBodeModel::getDropDownFilterName(t)), names[t]) << t;
    EXPECT_EQ(kwxMultipleBodeModel::getRadians(1.0f, 0.0f), 1.5707963f);
    EXPECT_EQ(kwxMultipleBodeModel::getRadians(0.0f, 0.0f), 1.5707963f);
    EXPECT_EQ(kwxMultipleBodeModel::getRadians(-1.0f, 0.0f), -1.5707963f);
    EXPECT_FLOAT_EQ(kwxMultipleBodeModel::getRadians(1.0f, 1.0f), static_cast<float>(kPi / 4));
    // Unwrapped by steps of pi against the previous bin at 0.65 pi.
    EXPECT_FLOAT_EQ(kwxMultipleBodeModel::getRadianDiff(1, 1, -1, 1, 0.0f), static_cast<float>(kPi / 2));
    // The raw difference is pi/4 - (-pi/4) = 1.571. Against a previous -1.5 that is a jump of
    // 3.07, above 0.65 pi = 2.04, so pi is subtracted and -1.571 results. In the next line -1.571
    // lies 4.07 below 2.5, so pi is added.
    EXPECT_FLOAT_EQ(kwxMultipleBodeModel::getRadianDiff(1, 1, -1, 1, -1.5f), static_cast<float>(kPi / 2 - 3.1415925f));
    EXPECT_FLOAT_EQ(kwxMultipleBodeModel::getRadianDiff(-1, 1, 1, 1, 2.5f), static_cast<float>(-kPi / 2 + 3.1415925f));
}

TEST_F(BodePresenter, RecordsAndSimulatorFiles)
{
    kwxMultipleBodeModel model;
    const float samples[4] = {1.0f, -0.5f, 0.25f, 0.0f};
    model.add(samples, 4, 48000.0f, "Probe at line: 3 (out)", "Hz", 24000.0f);
    ASSERT_EQ(model.records.size(), 1u);
    EXPECT_EQ(model.N, 4);
    EXPECT_EQ(model.sampleRate, 48000.0f);
    EXPECT_EQ(model.records[0]->samples.data[1], -0.5);
    EXPECT_EQ(model.records[0]->name, "Probe at line: 3 (out)");
    EXPECT_EQ(model.records[0]->unit, "Hz");
    EXPECT_EQ(model.records[0]->upperFrequency, 24000.0f);
    // The wxString overload imports a simulator file. A file that cannot be opened returns 0 and
    // leaves no empty overlay behind.
    EXPECT_EQ(model.add(wxString("/nonexistent/folder/export.txt")), 0);
    EXPECT_TRUE(model.overlays.empty());
    model.deleteprobes();
    EXPECT_TRUE(model.records.empty());
    EXPECT_FALSE(model.canUpdate());
}

TEST_F(BodePresenter, SliderTableRoundTripsThroughTheRememberedSettings)
{
    // Every slider starts inside its range, and every field is set by exactly one slider.
    kwxBodeFilterControls marks;
    // Marking relies on kwxBodeSliderField returning a reference into marks. A second slider
    // mapped to the same field would find -777 there and fail.
    int seen = 0;
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders) {
        EXPECT_LE(spec.minimum, spec.initial) << spec.id;
        EXPECT_LE(spec.initial, spec.maximum) << spec.id;
        float& field = kwxBodeSliderField(marks, spec);
        EXPECT_NE(field, -777.0f) << spec.id; // not claimed twice
        field = -777.0f;
        ++seen;
    }
    EXPECT_EQ(seen, 12);
    // The initial values are those of a fresh process' remembered settings.
    kwxBodeFilterControls initial;
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
        kwxBodeSliderField(initial, spec) = spec.initial;
    // This reads the state left by SetUp, so it has to come before resetOverlayFilters overwrites
    // the remembered settings.
    kwxBodeFilterControls fresh = kwxBodeRememberedControls();
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
        EXPECT_EQ(kwxBodeSliderField(fresh, spec), kwxBodeSliderField(initial, spec)) << spec.id;
    // What an update remembers comes back when a dialog is built.
    kwxBodeFilterControls set;
    // Each slider gets its own value, 1 to 12, so two fields swapped on the way to the globals or
    // back would be noticed.
    float v = 1.0f;
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
        kwxBodeSliderField(set, spec) = v++;
    set.type[0] = 2;
    set.type[1] = 6;
    set.type[2] = 4;
    kwxMultipleBodeModel model;
    model.resetOverlayFilters(set);
    kwxBodeFilterControls back = kwxBodeRememberedControls();
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
        EXPECT_EQ(kwxBodeSliderField(back, spec), kwxBodeSliderField(set, spec)) << spec.id;
    EXPECT_EQ(back.type[1], 6);
    // The counts include type 0. Stage 1 therefore offers types 0 .. 4, while stage 2 goes up to
    // 6, adding the peaking filter and the second-order low-pass.
    EXPECT_EQ(kwxBodeFilterTypeCount(0), 5);
    EXPECT_EQ(kwxBodeFilterTypeCount(1), 7);
    EXPECT_STREQ(kwxBodeFilterTypeNames[6], "Lowpass (2nd order)");
}
