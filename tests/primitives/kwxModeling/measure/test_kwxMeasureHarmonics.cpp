// Harmonic distortion: the fundamental's bin, the band, the axis, the lines and
// their texts, on cores whose harmonics are known in closed form.
#include "kwxMeasure.h"
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureFakeCore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Collects the texts in the order the measurement lists them, so a test can check position as well
// as wording.
std::vector<wxString> texts(const kwxMeasurement& m)
{
    std::vector<wxString> t;
    for (const kwxHarmonicLine& l : m.thd.lines)
        t.push_back(l.text);
    return t;
}

} // namespace

TEST(MeasureHarmonics, DefaultsAt44100OnIdentity)
{
    kwxFakeCore core;
    const kwxMeasurement m = kwxMeasureHarmonics(&core, kwxThdChoices{});
    ASSERT_TRUE(m.ok);
    // The fundamental's position in bins: 150 * 8192 / 44100 = 27.86. The band limits fit half a
    // fundamental below it (13.9) and 6.5 times it (181.1).
    EXPECT_EQ(wxString::Format("%.2f", m.thd.b0), "27.86");
    EXPECT_EQ(m.thd.bandFirst, 14);
    EXPECT_EQ(m.thd.bandLast, 181);
    // ln(22050 / 150) = ln(147) = 4.99.
    EXPECT_EQ(wxString::Format("%.2f", m.plot.xAlinearity), "4.99");
    ASSERT_FALSE(m.thd.lines.empty());
    EXPECT_EQ(m.thd.lines[0].text, "Fundamental (150 Hz) 0.0 dB");
    // Outside the band every bin is 400 dB down; inside, the strongest reads 0.
    const std::vector<float>& curve = m.plot.curves.at(0).points;
    float bandPeak = -1e30f;
    for (int k = 14; k <= 181; ++k)
        bandPeak = std::max(bandPeak, curve[k]);
    EXPECT_EQ(bandPeak, 0.0f);
    for (int k : {0, 13, 182, 4095})
        EXPECT_LT(curve[k], -300.0f) << k;
    EXPECT_EQ(m.plot.axes[0].yMin, -124.0f);
    EXPECT_EQ(m.plot.axes[0].yMax, 0.0f);
    EXPECT_EQ(m.plot.axes[0].yUnit, "dB");
    EXPECT_EQ(m.plot.xUnit, "Hz");
    // Each line is also an annotation at (F, L) on the left axis.
    ASSERT_EQ(m.plot.annotations.size(), m.thd.lines.size());
    EXPECT_EQ(m.plot.annotations[0].text, "Fundamental (150 Hz) 0.0 dB");
    EXPECT_EQ(m.plot.annotations[0].x, 150.0f);
    EXPECT_EQ(m.plot.annotations[0].y, 0.0f);
    EXPECT_EQ(m.plot.annotations[0].axis, 0);
}

TEST(MeasureHarmonics, AxisAlinearityIsTheLogRatioWithAFloorOfTwo)
{
    struct Case
    {
        float rate, f0, a;
    };
    // The comparison is exact, so the expected values keep a double logarithm for half the rate
    // and a float one for the frequency; changing either type may alter the last bit. At 5000 Hz
    // the ratio gives ln(4.41) = 1.48, so the floor of 2 applies. The floor takes over above about
    // 2984 Hz at this rate.
    const Case cases[] = {
        {44100.0f, 150.0f, static_cast<float>(std::log(22050.0) - std::log(150.0f))},
        {44100.0f, 50.0f, static_cast<float>(std::log(22050.0) - std::log(50.0f))},
        {44100.0f, 5000.0f, 2.0f}, // above rate / (2 e^2)
        {44100.0f, 2000.0f, static_cast<float>(std::log(22050.0) - std::log(2000.0f))},
        {176400.0f, 150.0f, static_cast<float>(std::log(88200.0) - std::log(150.0f))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxThdAlinearity(c.rate, c.f0), c.a) << c.f0;
}

TEST(MeasureHarmonics, At5000HzNoMoreThanFourLinesAppear)
{
    kwxFakeCore core;
    // Twelve harmonics are requested, but the fifth would lie at 25000 Hz, above half the rate
    // (22050 Hz). The fourth, at 20000 Hz, is the last that fits.
    const kwxMeasurement m = kwxMeasureHarmonics(&core, kwxThdChoices{5000.0f, 0.0f, 12});
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(wxString::Format("%.1f", m.thd.b0), "928.8");
    ASSERT_FALSE(m.thd.lines.empty());
    EXPECT_LE(m.thd.lines.size(), 4u);
    for (const kwxHarmonicLine& l : m.thd.lines)
        EXPECT_LE(l.harmonic, 4) << l.text;
    EXPECT_EQ(m.thd.lines[0].text, "Fundamental (5000 Hz) 0.0 dB");
}

TEST(MeasureHarmonics, CubicCurveShowsItsThirdHarmonicAndNoEvenOnes)
{
    // x - x^3 / 3 of sin: 0.75 sin + sin(3 wt) / 12, so the third harmonic
    // lies at 8.656 ln(1/9) = -19.02 dB. At 40960 Hz the bins are 5 Hz wide and
    // 150 Hz falls exactly on bin 30.
    kwxCubicCore core(40960.0f);
    const kwxMeasurement m = kwxMeasureHarmonics(&core, kwxThdChoices{150.0f, 0.0f, 6});
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.thd.b0, 30.0f);
    const std::vector<wxString> t = texts(m);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "Fundamental (150 Hz) 0.0 dB");
    // The third harmonic is looked up by its number, since its place in the list depends on which
    // other lines are present.
    const kwxHarmonicLine* third = nullptr;
    for (const kwxHarmonicLine& l : m.thd.lines) {
        if (l.harmonic == 3)
            third = &l;
        if (l.harmonic % 2 == 0) {
            // The cubic is an odd function, so even harmonics can come only from rounding and must
            // stay far below the third.
            EXPECT_LT(l.level, -100.0f) << l.text;
        }
    }
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text, "3rd, odd,  (450 Hz) -19.0 dB");
    // The factor 8.656 matters here: 20 * log10(1/9) would give -19.08, which is outside the 0.01
    // tolerance around -19.02.
    EXPECT_NEAR(third->level, 8.656 * std::log(1.0 / 9.0), 0.01);
}

TEST(MeasureHarmonics, SilenceListsNothing)
{
    // A gain of 0 gives an all-zero output. The measurement still succeeds, and the peak rests at
    // -200 instead of minus infinity.
    kwxGainCore core(0.0f);
    const kwxMeasurement m = kwxMeasureHarmonics(&core, kwxThdChoices{});
    ASSERT_TRUE(m.ok);
    EXPECT_TRUE(m.thd.lines.empty());
    EXPECT_TRUE(m.plot.annotations.empty());
    EXPECT_EQ(m.thd.peak, -200.0f);
}

TEST(MeasureHarmonics, LineTextsByHarmonic)
{
    struct Case
    {
        int h;
        float f, l;
        const char* text;
    };
    // The frequency is cut to whole hertz (600.7 reads 600), while the level is rounded to one
    // decimal (-99.96 reads -100.0). The shorter "3rd, odd," gets a second space so that its
    // bracket lines up with that of "2nd, even,".
    const Case cases[] = {
        {1, 150.0f, 0.0f, "Fundamental (150 Hz) 0.0 dB"},
        {2, 300.0f, -45.04f, "2nd, even, (300 Hz) -45.0 dB"},
        {3, 450.0f, -19.019f, "3rd, odd,  (450 Hz) -19.0 dB"},
        {4, 600.7f, -80.25f, "4th, even, (600 Hz) -80.2 dB"},
        {11, 1650.0f, -99.96f, "11th, odd, (1650 Hz) -100.0 dB"},
        {12, 1800.0f, -3.0f, "12th, even, (1800 Hz) -3.0 dB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxHarmonicText(c.h, c.f, c.l), c.text);
}

TEST(MeasureHarmonics, TestSineHasTheLevelOfItsChoice)
{
    struct Case
    {
        float db, amplitude;
    };
    // The amplitude is exp(db / 8.656), so 16 gives 6.3498 where the usual 10^(db / 20) would give
    // 6.3096.
    const Case cases[] = {{-64.0f, 0.000615f}, {-3.0f, 0.7071f}, {0.0f, 1.0f}, {16.0f, 6.3498f}, {64.0f, 1625.7f}};
    std::vector<float> x(8192);
    for (const Case& c : cases) {
        kwxThdSignal(x.data(), 150.0f, c.db, 44100.0f);
        EXPECT_EQ(x[0], 0.0f);
        float peak = 0.0f;
        for (float v : x)
            peak = std::max(peak, std::fabs(v));
        // The tolerance is relative because the amplitudes span more than six decades. It also
        // covers the sampling: a period is 294 samples, so the crest falls midway between two of
        // them and the largest sample is about 0.006 % low.
        EXPECT_NEAR(peak, c.amplitude, c.amplitude * 2e-4f) << c.db;
    }
}
