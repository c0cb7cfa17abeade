// The Bode probe logger: the sweep it writes, the level it adapts, and the
// responses it measures, checked against the closed forms of the systems probed.
#include "kwxBodeFlogger.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <type_traits>

namespace {

// Drives a probe logger sample by sample and compares what it measured with values worked out by
// hand. Each step makes the reference call (line -1), which replaces its argument with the
// stimulus, passes that through a system under test and hands the result to a second probe. Probes
// are numbered by first call, so 0 is the reference and 1 the system's output. A block of n
// samples follows 8192 silent steps, so setupSweep(n) and then 8192 + n steps is the shortest run
// that leaves calculateBode or displayPlot a whole block.
constexpr double kPi = 3.14159265358979323846;
using Logger = kwxBodeFlogger<double, 1>;

// Runs steps of: reference -> system -> probe at line 100.
void run(Logger& logger, int steps, const std::function<double(double)>& system)
{
    // The system is called during the silent steps too, so a system that counts its calls or keeps
    // state has already advanced 8192 steps when the sweep begins.
    for (int n = 0; n < steps; ++n) {
        double x = 0.0;
        logger.probe_line(x, true, -1, nullptr);
        double y = system(x);
        logger.probe_line(y, true, 100, const_cast<char*>("out"));
    }
}

// Level from the natural logarithm with the factor 8.656: a gain of 0.5 gives 8.656 x -0.693147 =
// -5.99988. Tolerances of 2e-6 hold only while the expected values use this same factor.
double dbOf(double gain)
{
    return 8.656 * std::log(gain);
}

} // namespace

TEST(BodeLogger, SweepSettings)
{
    Logger logger;
    logger.setupSweep(32768);
    EXPECT_EQ(logger.N, 32768);
    EXPECT_EQ(logger.sweepPhase, 0.0);
    EXPECT_EQ(logger.sweepIncrement, 0.0001424716553287982);
    EXPECT_DOUBLE_EQ(logger.sweepIncrement, 6.283 / 44100.0);
    // The factor is the N-th root of 22050, here with N = 32768 = 2^15, so N multiplications raise
    // the increment from 1 Hz to 22050 Hz.
    EXPECT_EQ(logger.incrementFactor, std::pow(22050.0, std::pow(2.0, -15.0)));
    EXPECT_EQ(logger.sweepAmplitude, 0.001);
}

TEST(BodeLogger, PauseThenOneSweepFromOneHertzToHalfTheRate)
{
    const int n = 4096;
    Logger logger;
    logger.setupSweep(n);
    const double f = std::pow(22050.0, 1.0 / n);
    const double inc0 = 0.0001424716553287982;
    // Stops one call short of the block's end, so the state just before the wrap can be checked;
    // the single call after the loop then completes the block.
    for (int step = 0; step < 8192 + n - 1; ++step) {
        // Starts at 1 so that the zeros expected in the pause prove the argument is overwritten,
        // not left alone.
        double x = 1.0;
        logger.probe_line(x, true, -1, nullptr);
        if (step < 8192) {
            ASSERT_EQ(x, 0.0) << step;
        } else {
            const int k = step - 8192;
            // The phase after k steps: the sum of a geometric series of increments.
            const double phase = inc0 * (std::pow(f, k) - 1.0) / (f - 1.0);
            ASSERT_NEAR(x, 0.001 * std::sin(phase), 1e-12) << k;
        }
    }
    // The last increment is 22050 times the first, over the factor once.
    EXPECT_NEAR(logger.sweepIncrement / (inc0 * 22050.0 / f), 1.0, 1e-9);
    EXPECT_EQ(logger.probes.at(0)->blockCount, 0);
    double x = 0.0;
    logger.probe_line(x, true, -1, nullptr);
    EXPECT_EQ(logger.probes.at(0)->blockCount, 1);
    // Completing a block rewinds to the start of a new pause and restores phase, increment and
    // factor, so every block would carry the same sweep.
    EXPECT_EQ(logger.probes.at(0)->position, -8192);
    EXPECT_EQ(logger.sweepPhase, 0.0);
    EXPECT_EQ(logger.sweepIncrement, inc0);
    EXPECT_EQ(logger.incrementFactor, std::pow(22050.0, 1.0 / n));
}

// The target level is 0.01 over the probe's excursion, its peak less its mean: high = 0.2 has mean
// 0.1, excursion 0.1 and target 0.1. From 0.001 the level goes halfway, to 0.0505; from 0.5 it
// drops straight to 0.1.
TEST(BodeLogger, LevelFallsAtOnceAndRisesByHalves)
{
    struct Case
    {
        double amplitude; // before the block
        double high;      // the probe alternates between high and 0: excursion high / 2
        double expected;
    } cases[] = {
        {0.001, 0.0, (1.0 + 0.001) * 0.5},   // silent probe: target 1
        {0.001, 0.2, (0.1 + 0.001) * 0.5},   // excursion 0.1: target 0.1, rise by half
        {0.5, 0.2, 0.1},                     // above the target: falls at once
        {0.5, -0.2, 0.1},                    // the peak starts at 0: excursion 0 - (-0.1)
    };
    for (const Case& c : cases) {
        const int n = 1024;
        Logger logger;
        logger.setupSweep(n, c.amplitude);
        int step = 0;
        // The pause is an even number of steps, so slot 0 of the block gets high and the last slot
        // would get 0. The level is adapted before that slot is written, which therefore changes
        // nothing here.
        run(logger, 8192 + n, [&](double) { return (step++ % 2 == 0) ? c.high : 0.0; });
        EXPECT_NEAR(logger.sweepAmplitude, c.expected, 1e-12) << c.amplitude << " " << c.high;
    }
}

TEST(BodeLogger, ANegativeConstantStillCountsFromZero)
{
    const int n = 1024;
    Logger logger;
    logger.setupSweep(n, 0.5);
    run(logger, 8192 + n, [](double) { return -0.2; });
    // The last slot is not yet written when the reference completes its block.
    const double excursion = 0.2 * (n - 1) / n;
    EXPECT_NEAR(logger.sweepAmplitude, 0.01 / excursion, 1e-12);
}

TEST(BodeLogger, ARunShorterThanOneBlockGivesSilence)
{
    const int n = 2048;
    Logger logger;
    logger.setupSweep(n);
    // One step too few: the arrays are still returned, but hold the floor value and zero phase.
    run(logger, 8192 + n - 1, [](double x) { return x; });
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    ASSERT_TRUE(magnitude && phase);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_EQ(magnitude[k], -FLT_MAX) << k;
        ASSERT_EQ(phase[k], 0.0) << k;
    }
}

TEST(BodeLogger, HalfTheReferenceReadsMinusSixDbAndNoPhase)
{
    const int n = 8192;
    Logger logger;
    logger.setupSweep(n);
    run(logger, 8192 + n, [](double x) { return 0.5 * x; });
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    ASSERT_TRUE(magnitude && phase);
    const double expected = dbOf(0.5); // -5.99988
    EXPECT_NEAR(expected, -5.99988, 5e-6);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_NEAR(magnitude[k], expected, 2e-6) << k;
        ASSERT_EQ(phase[k], 0.0) << k;
    }
}

TEST(BodeLogger, OnePoleLowPassMatchesItsClosedForm)
{
    const int n = 32768;
    // Pole for a corner near 1000 Hz: a = exp(-0.1425), about 0.867.
    const double a = std::exp(-2.0 * kPi * 1000.0 / 44100.0);
    Logger logger;
    logger.setupSweep(n);
    double y1 = 0.0;
    run(logger, 8192 + n, [&](double x) { return y1 = (1.0 - a) * x + a * y1; });
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    ASSERT_TRUE(magnitude && phase);
    double worstDb = 0.0, worstRad = 0.0;
    for (int k = 0; k < n / 2; ++k) {
        const double f = k * 44100.0 / n;
        // Bins are 44100 / 32768 = 1.346 Hz apart, so bins 75 to 7430 are judged.
        if (f < 100.0 || f > 10000.0)
            continue;
        const std::complex<double> h = (1.0 - a) / (1.0 - a * std::polar(1.0, -2.0 * kPi * f / 44100.0));
        worstDb = std::max(worstDb, std::fabs(magnitude[k] - dbOf(std::abs(h))));
        worstRad = std::max(worstRad, std::fabs(phase[k] - std::arg(h)));
    }
    EXPECT_LT(worstDb, 0.1);
    EXPECT_LT(worstRad, 0.02);
    // A low-pass lags.
    EXPECT_LT(phase[static_cast<int>(1000.0 * n / 44100.0)], -0.5);
}

TEST(BodeLogger, ThreeSampleDelayReadsZeroDb)
{
    const int n = 32768;
    Logger logger;
    logger.setupSweep(n);
    double d[3] = {0.0, 0.0, 0.0};
    run(logger, 8192 + n, [&](double x) {
        // Read before the shift, so y is the input of three steps earlier.
        const double y = d[2];
        d[2] = d[1];
        d[1] = d[0];
        d[0] = x;
        return y;
    });
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    ASSERT_TRUE(magnitude && phase);
    double worst = 0.0;
    for (int k = 0; k < n / 2; ++k) {
        const double f = k * 44100.0 / n;
        if (f >= 100.0 && f <= 10000.0)
            worst = std::max(worst, std::fabs(magnitude[k]));
    }
    // The match can't be exact: the delayed block opens with three samples of the pause and lacks
    // the sweep's last three.
    EXPECT_LT(worst, 0.15);
}

TEST(BodeLogger, BothIndexesAreChecked)
{
    Logger logger;
    logger.setupSweep(256);
    // Ends inside the pause, so valid indexes must answer even before a block is complete.
    run(logger, 100, [](double x) { return x; });
    struct Case
    {
        int probe, reference;
        bool answers;
    } cases[] = {{1, 0, true}, {0, 0, true}, {2, 0, false}, {-1, 0, false}, {1, 2, false}, {1, -1, false}};
    for (const Case& c : cases) {
        auto [magnitude, phase] = logger.calculateBode(c.probe, c.reference);
        EXPECT_EQ(magnitude != nullptr, c.answers) << c.probe << " " << c.reference;
        EXPECT_EQ(phase != nullptr, c.answers) << c.probe << " " << c.reference;
    }
}

TEST(BodeLogger, ABlockLengthThatIsNoPowerOfTwoIsRefused)
{
    Logger logger;
    logger.setupSweep(3000);
    // A whole block is recorded, so the refusal comes from the length and not from missing data.
    run(logger, 8192 + 3000, [](double x) { return x; });
    ulxLogCapture log;
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    EXPECT_EQ(magnitude, nullptr);
    EXPECT_EQ(phase, nullptr);
    EXPECT_TRUE(log.contains("not a power of two"));
    // No block length: nothing is recorded.
    Logger empty;
    double x = 1.0;
    empty.probe_line(x, true, -1, nullptr);
    EXPECT_TRUE(empty.probes.empty());
    // Disabled calls do nothing.
    Logger off;
    off.setupSweep(256);
    off.probe_line(x, false, -1, nullptr);
    EXPECT_TRUE(off.probes.empty());
}

TEST(BodeLogger, ProbesFollowAChangedBlockLength)
{
    Logger logger;
    logger.setupSweep(64);
    // Stays inside the pause: both probes exist, but no 64-sample block is complete when the
    // length changes.
    run(logger, 100, [](double x) { return x; });
    logger.setupSweep(128);
    run(logger, 8192 + 128, [](double x) { return 0.5 * x; });
    EXPECT_EQ(logger.probes.at(0)->recording.size, 128);
    auto [magnitude, phase] = logger.calculateBode(1, 0);
    ASSERT_TRUE(magnitude);
    EXPECT_NEAR(magnitude[10], dbOf(0.5), 1e-5);
}

namespace {

// Copies what the logger hands over, so the checks can run after displayPlot returns without
// relying on its arrays.
struct RecordingDisplay : kwxBodeDisplay
{
    struct Window
    {
        std::vector<double> magnitude, phase;
        float xTo;
        wxString caption;
    };
    std::vector<Window> windows;
    std::vector<wxString> labels;
    std::vector<int> counts;
    std::vector<wxString> overlays;
    float rate = 0.0f;
    int comparisons = 0;

    void showBodeWindow(const double* m, const double* p, int count, float xTo, const wxString& caption) override
    {
        windows.push_back({std::vector<double>(m, m + count), std::vector<double>(p, p + count), xTo, caption});
    }
    void showComparison(const std::vector<kwxBodeProbeBlock>& blocks, const std::vector<wxString>& files,
                        float sampleRate) override
    {
        ++comparisons;
        for (const kwxBodeProbeBlock& b : blocks) {
            labels.push_back(b.label);
            counts.push_back(b.count);
        }
        overlays = files;
        rate = sampleRate;
    }
};

} // namespace

TEST(BodeLogger, WindowsShowEveryProbeAfterTheReference)
{
    const int n = 1024;
    Logger logger;
    logger.setupSweep(n);
    for (int step = 0; step < 8192 + n; ++step) {
        double x = 0.0;
        logger.probe_line(x, true, -1, nullptr);
        double a = 0.5 * x, b = 0.25 * x;
        logger.probe_line(a, true, 120, const_cast<char*>("out"));
        logger.probe_line(b, true, 7, nullptr);
    }
    RecordingDisplay display;
    logger.displayPlot(&display, 44100.0f, "Bode (frequency response)");
    ASSERT_EQ(display.windows.size(), 2u);
    for (const auto& w : display.windows) {
        ASSERT_EQ(w.magnitude.size(), static_cast<std::size_t>(n / 2));
        EXPECT_EQ(w.xTo, 22050.0f);
        EXPECT_EQ(w.caption, "Bode (frequency response)");
        EXPECT_EQ(w.magnitude[0], w.magnitude[1]);
        EXPECT_EQ(w.phase[0], w.phase[1]);
    }
    EXPECT_NEAR(display.windows[1].magnitude[5], dbOf(0.25), 1e-5);

    logger.overlayFiles.push_back("/tmp/a.txt");
    // With an overlay file and an empty caption, one comparison call gets all three blocks, the
    // reference included, each whole recording n long and not n / 2.
    logger.displayPlot(&display, 48000.0f, "");
    EXPECT_EQ(display.comparisons, 1);
    ASSERT_EQ(display.labels.size(), 3u);
    EXPECT_EQ(display.labels[0], "Reference");
    EXPECT_EQ(display.labels[1], "Probe at line: 120 (out)");
    EXPECT_EQ(display.labels[2], "Probe at line: 7");
    EXPECT_EQ(display.counts[2], n);
    EXPECT_EQ(display.overlays.size(), 1u);
    EXPECT_EQ(display.rate, 48000.0f);

    logger.displayPlot(nullptr, 44100.0f, "x"); // nothing happens
}

TEST(BodeLogger, OnlyTheReferenceShowsNoWindow)
{
    Logger logger;
    logger.setupSweep(256);
    // Long enough for a full block, so the absent window is due to there being no second probe.
    for (int step = 0; step < 8192 + 256; ++step) {
        double x = 0.0;
        logger.probe_line(x, true, -1, nullptr);
    }
    RecordingDisplay display;
    logger.displayPlot(&display, 44100.0f, "Bode");
    EXPECT_TRUE(display.windows.empty());
}

TEST(Flogger, IsAnEmptyPolymorphicType)
{
    static_assert(std::is_polymorphic_v<kwxFlogger>);
    static_assert(std::has_virtual_destructor_v<kwxFlogger>);
    // Creating one shows the class isn't abstract.
    kwxFlogger* f = new kwxFlogger();
    delete f;
}
