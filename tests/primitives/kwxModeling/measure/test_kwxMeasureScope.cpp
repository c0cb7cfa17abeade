// Oscilloscope and transient: capture lengths, time axes, the sine and the
// decaying burst, the value axes and what is drawn.
#include "kwxMeasure.h"
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureFakeCore.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the two time-domain measurements from their choices to the finished plot, with an
// identity core or a plain gain as the module. Frame counts come first, since the time axis
// follows from them and the rate. The test signals are then rebuilt sample by sample and compared
// exactly, so the order of float operations matters. Curve 0 is the output and curve 1 the input,
// each with its own value axis scaled from its own peak.
TEST(MeasureScope, CountAndTimeAxisFromFrequencyAndPeriods)
{
    struct Case
    {
        float frequency, periods;
        int count;
        const char* axisEnd; // ms, two decimals
    };
    // The count is periods * rate / frequency, cut to an integer. The axis end is count * 2000 /
    // rate: 588 * 2000 / 44100 = 26.67, and 8 * 2000 / 44100 = 0.36.
    const Case cases[] = {
        {300.0f, 4.0f, 588, "26.67"},
        {5000.0f, 1.0f, 8, "0.36"}, // 8.82 cut to 8
        {50.0f, 10.0f, 8820, "400.00"},
    };
    for (const Case& c : cases) {
        // The count is checked in the helper and again in the finished measurement, so the two
        // cannot drift apart.
        EXPECT_EQ(kwxScopeCount(c.periods, 44100.0f, c.frequency), c.count);
        kwxFakeCore core;
        const kwxMeasurement m = kwxMeasureOscilloscope(&core, nullptr, kwxScopeChoices{c.frequency, 0.0f, c.periods});
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.count, c.count);
        EXPECT_EQ(wxString::Format("%.2f", m.plot.xMax), c.axisEnd);
        EXPECT_EQ(m.plot.curves.at(0).points.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(m.plot.curves.at(1).points.size(), static_cast<std::size_t>(c.count));
    }
}

TEST(MeasureScope, SineThroughIdentityDrawsBothCurvesAlikeWithAxesAtOneAndAHalfPeaks)
{
    kwxFakeCore core;
    const kwxMeasurement m = kwxMeasureOscilloscope(&core, nullptr, kwxScopeChoices{300.0f, 6.0f, 4.0f});
    ASSERT_TRUE(m.ok);
    const std::vector<float>& out = m.plot.curves[0].points;
    const std::vector<float>& in = m.plot.curves[1].points;
    // The curves must have equal length and values before the loop below indexes into the input.
    ASSERT_EQ(out, in);
    // The sine itself: single-precision phase step (f + f) pi / fs, amplitude exp(dB / 8.656).
    const float step = (300.0f + 300.0f) * 3.1415927f / 44100.0f;
    // 6 / 8.656 is 0.69316, so the amplitude is about 2.00003 and not exactly 2.
    const float amplitude = std::exp(6.0f / 8.656f);
    // The phase is summed up in single precision and not computed as i * step, because the
    // rounding errors of the sum are part of the expected values.
    float phase = 0.0f;
    float peak = 0.0f;
    for (int i = 0; i < 588; ++i) {
        // The sine and the product are taken in double and rounded to float once. Another order
        // could change the last bit and break the exact comparison.
        ASSERT_EQ(in[i], static_cast<float>(std::sin(static_cast<double>(phase)) * amplitude)) << i;
        phase += step;
        peak = std::max(peak, std::fabs(in[i]));
    }
    // A period has 44100 / 300 = 147 samples, so its crest falls at 36.75, between two samples.
    // The highest sample lies a quarter step beside it and stays about 0.006 percent below the
    // amplitude.
    EXPECT_NEAR(peak, amplitude, amplitude * 1e-4f);
    const kwxMeasurePlot& p = m.plot;
    // The axes follow the highest sample found, not the nominal amplitude, so the comparison can
    // be exact.
    EXPECT_EQ(p.axes[0].yMin, -1.5f * peak);
    EXPECT_EQ(p.axes[0].yMax, 1.5f * peak);
    EXPECT_EQ(p.axes[1].yMax, 1.5f * peak);
    EXPECT_EQ(p.xUnit, "ms");
    EXPECT_EQ(p.axes[0].yUnit, "V");
    EXPECT_EQ(p.axes[1].yUnit, "V");
    EXPECT_EQ(p.xAlinearity, -1.0f);
    EXPECT_EQ(p.axes[0].colour, (kwxMeasureColour{128, 66, 66}));
    EXPECT_EQ(p.axes[1].colour, (kwxMeasureColour{92, 92, 192}));
    EXPECT_EQ(p.curves[0].colour, (kwxMeasureColour{128, 33, 33}));
    EXPECT_EQ(p.curves[0].axis, 0);
    EXPECT_EQ(p.curves[1].colour, (kwxMeasureColour{66, 66, 192}));
    EXPECT_EQ(p.curves[1].axis, 1);
    ASSERT_EQ(p.annotations.size(), 2u);
    EXPECT_EQ(p.annotations[0].text, "Output (Red)");
    EXPECT_EQ(p.annotations[1].text, "Input (Blue)");
    EXPECT_EQ(p.annotations[0].axis, -1);
}

TEST(MeasureScope, OutputIsTheModulesAndASilentOneGetsTheAxisPlusMinusOne)
{
    struct Case
    {
        float gain;
        float outHalf; // of a unit sine's peak P: 1.5 gain P, or 1 for silence
    };
    for (const Case& c : {Case{2.0f, 3.0f}, Case{0.0f, 0.0f}}) {
        kwxGainCore core(c.gain);
        for (bool transient : {false, true}) {
            const kwxMeasurement m = transient
                                         ? kwxMeasureTransient(&core, nullptr, kwxTransientChoices{300, 0, 100, 100})
                                         : kwxMeasureOscilloscope(&core, nullptr, kwxScopeChoices{300, 0, 4});
            ASSERT_TRUE(m.ok);
            // The reference is the peak of the samples actually sent, which for the decaying burst
            // is lower than the nominal 1.
            const float inPeak = kwxMeasurePeak(m.plot.curves[1].points.data(), m.count);
            for (int i = 0; i < m.count; ++i)
                ASSERT_EQ(m.plot.curves[0].points[i], m.plot.curves[1].points[i] * c.gain) << i;
            // The brackets repeat the order of the calculation: first the output's peak, then the
            // factor 1.5. Silence has a peak of 0, which would give an axis without height, so it
            // gets plus and minus 1.
            const float outHalf = c.gain == 0.0f ? 1.0f : 1.5f * (inPeak * c.gain);
            EXPECT_EQ(m.plot.axes[0].yMax, outHalf) << transient;
            EXPECT_EQ(m.plot.axes[0].yMin, -outHalf) << transient;
            EXPECT_EQ(m.plot.axes[1].yMax, 1.5f * inPeak);
        }
    }
}

TEST(MeasureTransient, CountAxisAndBurstOnsetFromTheAnalysisLength)
{
    struct Case
    {
        float totalMs;
        int count;
        const char* axisEnd; // ms, three decimals
        int firstBurstSample; // the burst starts at phase 0: this one is 0
    };
    // The count is totalMs * 44100 / 2000, cut: 10 ms give 220.5, so 220, and the axis then ends
    // at 220 * 2000 / 44100 = 9.977. The burst starts at the first sample at or past a quarter of
    // the count: 2205 / 4 = 551.25 gives 552.
    const Case cases[] = {
        {10.0f, 220, "9.977", 55},
        {100.0f, 2205, "100.000", 552},
        {1000.0f, 22050, "1000.000", 5513},
    };
    for (const Case& c : cases) {
        kwxFakeCore core;
        const kwxMeasurement m = kwxMeasureTransient(&core, nullptr, kwxTransientChoices{300, 0, 100, c.totalMs});
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.count, c.count);
        EXPECT_EQ(kwxTransientCount(c.totalMs, 44100.0f), c.count);
        EXPECT_EQ(wxString::Format("%.3f", m.plot.xMax), c.axisEnd);
        const std::vector<float>& in = m.plot.curves[1].points;
        // The loop includes the onset, because the burst begins with the sine of phase 0 and that
        // sample is still 0.
        for (int i = 0; i <= c.firstBurstSample; ++i)
            ASSERT_EQ(in[i], 0.0f) << i;
        // Sample after the onset: sin(step) at the peak amplitude, decayed once.
        const float step = 600.0f * 3.1415927f / 44100.0f;
        EXPECT_EQ(in[c.firstBurstSample + 1],
                  static_cast<float>(std::sin(static_cast<double>(step)) * (1.0f * kwxTransientDecay(100.0f, 44100.0f))));
        // The transient's value axes have the full colours of the curves, unlike the
        // oscilloscope's, which are paler.
        EXPECT_EQ(m.plot.axes[0].colour, (kwxMeasureColour{128, 33, 33}));
        EXPECT_EQ(m.plot.axes[1].colour, (kwxMeasureColour{66, 66, 192}));
    }
}

TEST(MeasureTransient, DecayPerSampleHalvesTheBurstInTheTransientLength)
{
    struct Case
    {
        float lengthMs;
        double decay;
        // Half of this digit is the rounding error allowed for the decay given in the table.
        double digit; // the last digit given
    };
    const Case cases[] = {
        {1.0f, 0.969054, 1e-6}, {10.0f, 0.996861, 1e-6}, {100.0f, 0.999686, 1e-6}, {1000.0f, 0.99996859, 1e-8}};
    for (const Case& c : cases) {
        const float d = kwxTransientDecay(c.lengthMs, 44100.0f);
        // Rounded to the digits given, within a float's step near 1.
        EXPECT_NEAR(d, c.decay, 0.5 * c.digit + 6e-8) << c.lengthMs;
        // Closed form: D^N = 1/2 with N = L fs / 2000.
        EXPECT_NEAR(std::pow(static_cast<double>(d), c.lengthMs * 44100.0 / 2000.0), 0.5, 2e-3) << c.lengthMs;
    }
    // With the defaults the burst halves every 2205 samples (100 ms of the axis).
    std::vector<float> out(22050), copy(22050);
    // The arguments after the count are frequency, level in dB, transient length in ms and rate.
    // The second buffer is the one examined below.
    kwxTransientSignal(out.data(), copy.data(), 22050, 300.0f, 0.0f, 100.0f, 44100.0f);
    // 5513 is the onset for 22050 samples, and 147 samples are one full period at 300 Hz.
    const float first = kwxMeasurePeak(copy.data() + 5513, 147);
    // 2205 samples are exactly 15 periods of 147, so both windows start at the same phase and
    // their ratio shows the decay alone.
    const float later = kwxMeasurePeak(copy.data() + 5513 + 2205, 147);
    EXPECT_NEAR(later / first, 0.5f, 0.01f);
    // The first crest comes about 37 samples after the onset, where the decay has already taken
    // 1.2 percent: 0.999686 to the power of 37 is 0.988.
    EXPECT_NEAR(first, 1.0f, 0.02f);
}
