// The data of the "Transfer..." plot: a private stage set up from the record
// as it stands, its curve, axes, operating point and text lines.
#include "kwxTubeTransferPlot.h"
#include "kwxcTube3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Tube = kwxcTube3<float, 0>;

// Value-initialising the record first means that anything loadTemplate leaves alone is zero rather
// than stack garbage, so every case starts from the same data.
TUBE_SET templateRecord(int n)
{
    TUBE_SET s{};
    Tube::loadTemplate(n, s);
    return s;
}

// Formats up to two doubles the way the plot does. A format with one conversion, such as the MU
// line, simply ignores the second argument; results over 127 characters would be cut.
std::string printed(const char* f, double a, double b)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, f, a, b);
    return buffer;
}

TEST(TubeTransferPlot, LinesByConfiguration)
{
    struct Case
    {
        int type;
        int configuration;
        bool logging;
        std::size_t lines;
        const char* unit;
    };
    const Case cases[] = {
        {1, 0, true, 4, "V (rel)"}, {1, 0, false, 4, "V (rel)"}, {8, 2, true, 2, "A"},
        {8, 3, true, 2, "A"},       {8, 3, false, 1, " "},
    };
    for (const Case& c : cases) {
        TUBE_SET r = templateRecord(c.type);
        r.configuration = c.configuration;
        // A non-zero adjustment makes the operating point differ from the bare bias voltage, so a
        // plot that dropped it would fail the biasX check.
        r.biasAdjust = 0.25f;
        const TUBE_SET before = r;
        const kwxTransferPlot plot = kwxTubeTransferPlot(r, 48000.0f, c.logging);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the record is only read";
        // This has to be fatal, because lines[0] to lines[3] are indexed further down.
        ASSERT_EQ(plot.lines.size(), c.lines) << c.type << "/" << c.configuration;
        EXPECT_EQ(plot.yUnit, c.unit);
        EXPECT_EQ(plot.xUnit, "V");
        EXPECT_EQ(plot.caption, "Tube transfer function");

        // The same stage set up here gives the numbers the plot shows.
        Tube stage;
        // setup takes a non-const pointer, so it gets its own copy and r stays good for the MU and
        // VPP texts below.
        TUBE_SET copy = r;
        stage.setup(48000.0f, &copy);
        // Checked first because std::equal reads as many values from the stage's table as the
        // curve holds.
        ASSERT_EQ(plot.curve.size(), 4096u);
        EXPECT_TRUE(std::equal(plot.curve.begin(), plot.curve.end(), stage.transferTable()));
        EXPECT_EQ(plot.xMin, stage.transferInputMin());
        EXPECT_EQ(plot.xMax, stage.transferInputMax());
        const auto [lo, hi] = std::minmax_element(plot.curve.begin(), plot.curve.end());
        // The y axis leaves a tenth of the curve's span free on both sides: a curve from -1 to 1
        // gives -1.2 to 1.2.
        EXPECT_DOUBLE_EQ(plot.yMin, *lo - 0.1 * (double(*hi) - double(*lo)));
        EXPECT_DOUBLE_EQ(plot.yMax, *hi + 0.1 * (double(*hi) - double(*lo)));
        const double x0 = 0.25 + double(stage.biasVoltage());
        // The exact comparison adds in float, as the plot does; the sum in double can differ in
        // the last digits and is only compared within 1e-6.
        EXPECT_DOUBLE_EQ(plot.biasX, double(0.25f + stage.biasVoltage()));
        EXPECT_NEAR(plot.biasX, x0, 1e-6);
        EXPECT_EQ(plot.biasY, stage.transferAt(float(plot.biasX)));

        const std::string mu = printed("Tube has MU: %.2f", double(r.mu.getRaw()), 0);
        if (c.configuration == 0) {
            EXPECT_TRUE(plot.lines[0].marker);
            EXPECT_EQ(plot.lines[0].text, printed("Bias: %.2f Volt, Idle current: %.3f mA", plot.biasX,
                                                  double(stage.idleCurrentAmps()) * 1000.0));
            EXPECT_EQ(plot.lines[1].text, kwxTransferGainLine(stage.voltageGain()));
            EXPECT_FALSE(plot.lines[1].marker);
            EXPECT_EQ(plot.lines[2].text, mu);
            // Plate voltage is the supply less the drop across the load, with the load scaled by
            // 1000: 300 V, a load of 100 and 0.001 A give 300 - 100 = 200 V.
            const double vpp = r.vpp.getRaw();
            EXPECT_EQ(plot.lines[3].text,
                      printed("VPP: %.2f Volt, Plate voltage: %.2f Volt", vpp,
                              vpp - double(r.plateLoad.getRaw()) * 1000.0 * double(stage.idleCurrentAmps())));
        } else {
            EXPECT_EQ(plot.lines.back().text, mu);
            // Without logging the MU line is the only one, so lines[0] and lines.back() are the
            // same unmarked line.
            EXPECT_EQ(plot.lines[0].marker, c.logging);
        }
    }
}

TEST(TubeTransferPlot, GainLine)
{
    // 19.93 is 6 dB per doubling, 6 * log2(10); 20 * log10(10) would print 20.00.
    EXPECT_EQ(kwxTransferGainLine(10.0), "Voltage gain: 10.00 (19.93 dB)");
    EXPECT_EQ(kwxTransferGainLine(1.0), "Voltage gain: 1.00 (0.00 dB)");
    // Zero and negative gains have no logarithm; the text then shows the lowest finite float,
    // written out in full.
    EXPECT_EQ(kwxTransferGainLine(0.0), "Voltage gain: 0.00 (-340282346638528859811704183484516925440.00 dB)");
    EXPECT_EQ(kwxTransferGainLine(-2.0), "Voltage gain: -2.00 (-340282346638528859811704183484516925440.00 dB)");
}

} // namespace

namespace {

// Feeds a fixed sine as the reference and keeps what each line was given.
struct SpyFlogger
{
    long calls[2] = {0, 0};
    std::vector<double> sent, received;
    double phase = 0.0;
    // Line -1 overwrites v with the next sine sample, while other lines only read v. Calls with on
    // false are not counted, so the totals also show that probing was switched on.
    void probe_line(double& v, bool on, int line, char*)
    {
        if (!on)
            return;
        if (line == -1) {
            v = 0.001 * std::sin(phase);
            // The phase carries over between calls, which keeps the sine continuous across block
            // borders.
            phase += 0.01;
            sent.push_back(v);
            ++calls[0];
        } else {
            EXPECT_EQ(line, 959);
            received.push_back(v);
            ++calls[1];
        }
    }
};

TEST(TubeBodeMeasure, TwentyBlocksThroughAPrivateStageAt44100)
{
    struct Case
    {
        int type, configuration;
    };
    for (const Case& c : {Case{1, 0}, Case{8, 2}, Case{8, 3}}) {
        TUBE_SET r = templateRecord(c.type);
        r.configuration = c.configuration;
        SpyFlogger flogger;
        // 20 blocks of 32768 samples make 655360, with one reference and one output probe per
        // sample.
        EXPECT_EQ(kwxTubeBodeMeasure(r, flogger, 32768), 655360);
        EXPECT_EQ(flogger.calls[0], 655360);
        EXPECT_EQ(flogger.calls[1], 655360);
        // An independent stage fed the same samples gives the same outputs.
        kwxcTube3<double, 1> stage;
        TUBE_SET copy = r;
        stage.setup(44100.0f, &copy);
        // Equality is exact, so both stages must start from the same fresh state and run at 44100;
        // the fatal assert stops at the first sample that differs.
        for (std::size_t i = 0; i < 2000; ++i) {
            const double x = flogger.sent[i];
            const double y = c.configuration == 0 ? stage.process_plate_follower_sag_new2_os(x, 1.0, 0)
                                                  : stage.process_pentode_os(x, -x, 1.0, 0);
            ASSERT_EQ(flogger.received[i], y) << i;
        }
    }
    EXPECT_STREQ(kwxTubeBodeRun::kTitle, "Bode (frequency response)");
}

} // namespace
