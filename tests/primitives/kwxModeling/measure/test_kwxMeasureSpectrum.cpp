// The frequency response and the impulse-response display: the spectrum step,
// levels of 8.656 ln m, atan phases unwrapped from bin to bin, and the axes,
// checked against closed forms and against a double-precision model.
#include "kwxMeasure.h"
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureFakeCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Checks the spectral path from the inside out: first the packed transform, the level and the
// phase on their own, then whole measurements of cores whose response is known. An impulse goes
// through the core, is windowed and transformed, and ends up as curve 0, the level, and curve 1,
// the phase, with 4096 bins each. Identity, gain and silence pin down the exact values and axes.
// The one-pole filter is compared with its transfer function and with a double-precision model of
// the same steps.
constexpr double kPi = 3.14159265358979323846;

// Both helpers return references into the measurement, which must therefore outlive them. at()
// throws when a failed run has left no curves.
const std::vector<float>& levelsOf(const kwxMeasurement& m) { return m.plot.curves.at(0).points; }
const std::vector<float>& phasesOf(const kwxMeasurement& m) { return m.plot.curves.at(1).points; }

// The one-pole low-pass y = (1 - a) x + a y[-1] at bin k of 8192.
std::complex<double> onePole(double a, int k)
{
    // Bin k of an 8192-point transform lies at k / 8192 of the sample rate; this is its angle per
    // sample.
    const double w = 2.0 * kPi * k / 8192.0;
    // At k = 0 the numerator and denominator are equal, so the filter passes a constant signal at
    // exactly 1, or 0 dB.
    return (1.0 - a) / (1.0 - a * std::polar(1.0, -w));
}

} // namespace

TEST(MeasureSpectrum, PackedSpectrumOfTheWindowedImpulseMatchesTheDft)
{
    // An impulse at frame 4096 windowed by the symmetric Hann window gives
    // w[4096] (-1)^k in every bin.
    kwxMeasureSpectrum spectrum;
    std::vector<float> x(8192), out(8192);
    kwxMeasureImpulseSignal(x.data());
    EXPECT_EQ(x[4096], 0.01f);
    spectrum.transform(x.data(), out.data());
    // A symmetric Hann window of 8192 points divides by 8191, so its centre falls between frames
    // 4095 and 4096 and the value here is just below 1.
    const double w4096 = 0.5 - 0.5 * std::cos(2.0 * kPi * 4096.0 / 8191.0);
    EXPECT_NEAR(spectrum.window()[4096], w4096, 1e-7);
    EXPECT_NEAR(spectrum.window()[0], 0.0, 1e-7);
    // The bins cover both ends of the packed layout, an odd and an even neighbour and the middle.
    for (int k : {0, 1, 2, 1000, 4095, 4096}) {
        // The impulse sits half a buffer in, which turns each bin by k * pi: odd bins come out
        // negative, even ones positive.
        EXPECT_NEAR(out[k], 0.01 * w4096 * ((k % 2) != 0 ? -1.0 : 1.0), 1e-9) << k;
        // Real parts fill out[0] to out[4096] and imaginary parts follow from out[4097]. Bins 0
        // and 4096 have no imaginary slot: 4096 + 0 is the real part of bin 4096, and 4096 + 4096
        // lies past the end.
        if (k >= 1 && k <= 4095) {
            EXPECT_NEAR(out[4096 + k], 0.0, 1e-9) << k;
        }
    }
}

TEST(MeasureSpectrum, LevelIsLnTimes8656AndNoMagnitudeIsTheLowestFloat)
{
    struct Case
    {
        float m;
        float level;
    };
    // Zero and negative magnitudes have no logarithm and get the lowest float instead of an
    // infinity or NaN. The factor 8.656 makes 2 read 5.9999; 20 * log10 would give 6.0206 and fail
    // here.
    const Case cases[] = {
        {1.0f, 0.0f},
        {2.0f, static_cast<float>(std::log(2.0) * 8.656)},
        {0.5f, static_cast<float>(std::log(0.5) * 8.656)},
        {0.0f, -3.4028235e38f},
        {-1.0f, -3.4028235e38f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxMeasureLevel(c.m), c.level) << c.m;
    EXPECT_EQ(wxString::Format("%.4f", kwxMeasureLevel(2.0f)), "5.9999");
}

TEST(MeasureSpectrum, PhaseIsAtanUnwrappedWithinThreeQuartersOfPi)
{
    struct Case
    {
        float re, im, previous, phase;
    };
    const float pi = 3.1415925f;
    // The phase moves in steps of pi until it is within 0.75 pi of the previous one. For (1, 0)
    // after 7.0 the distance is -7, then -3.86, then -0.72, so two steps are added and the result
    // is 2 pi.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.0f, 0.0f},         // the sign of re is not seen
        {0.0f, 1.0f, 0.0f, 1.5707963f},    // re 0: +pi/2 when im >= 0
        {0.0f, -1.0f, 0.0f, -1.5707963f},
        {0.0f, 0.0f, 0.0f, 1.5707963f},
        {1.0f, 1.0f, 0.0f, std::atan(1.0f)},
        {1.0f, 1.0f, -2.5f, std::atan(1.0f) - pi}, // moved down to follow the previous bin
        {1.0f, -1.0f, 2.5f, -std::atan(1.0f) + pi},
        {1.0f, 0.0f, 7.0f, 2.0f * pi},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(kwxMeasurePhase(c.re, c.im, c.previous), c.phase) << c.re << " " << c.im << " " << c.previous;
}

TEST(MeasureFrequencyResponse, IdentityReadsZeroDbAndZeroPhaseEverywhere)
{
    kwxFakeCore core;
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, 4.5f);
    ASSERT_TRUE(m.ok);
    // Bin 4096, the one at half the rate, is computed by the transform but not drawn.
    ASSERT_EQ(levelsOf(m).size(), 4096u);
    ASSERT_EQ(phasesOf(m).size(), 4096u);
    for (int k = 0; k < 4096; ++k) {
        // The impulse of 0.01 is scaled back by 100, so a core that changes nothing reads 0 dB
        // apart from the window's value just below 1.
        ASSERT_NEAR(levelsOf(m)[k], 0.0f, 1e-5f) << k;
        // The spectrum changes sign from bin to bin, yet the phase stays 0 because the arctangent
        // of im / re does not see the sign of re.
        ASSERT_NEAR(phasesOf(m)[k], 0.0f, 1e-6f) << k;
    }
    const kwxMeasurePlot& p = m.plot;
    // The level axis hangs on the highest level: it ends 1 dB above it and starts 64 dB below.
    EXPECT_NEAR(p.axes[0].yMin, -64.0f, 1e-5f);
    EXPECT_NEAR(p.axes[0].yMax, 1.0f, 1e-5f);
    EXPECT_NEAR(p.axes[1].yMin, -1.0f, 1e-6f);
    EXPECT_NEAR(p.axes[1].yMax, 1.0f, 1e-6f);
    EXPECT_EQ(p.xUnit, "Hz");
    EXPECT_EQ(p.axes[0].yUnit, "dB");
    EXPECT_EQ(p.axes[1].yUnit, "Phase");
    EXPECT_EQ(p.xMax, 22050.0f);
    EXPECT_EQ(p.xAlinearity, 4.5f);
    EXPECT_TRUE(p.axes[1].hasColour);
    EXPECT_EQ(p.axes[1].colour, (kwxMeasureColour{160, 80, 80}));
    EXPECT_EQ(p.curves[0].colour, (kwxMeasureColour{0, 0, 0}));
    EXPECT_EQ(p.curves[0].axis, 0);
    EXPECT_EQ(p.curves[1].colour, (kwxMeasureColour{170, 50, 50}));
    EXPECT_EQ(p.curves[1].axis, 1);
    EXPECT_TRUE(p.annotations.empty());
}

TEST(MeasureFrequencyResponse, GainOfTwoReads5Point9999Db)
{
    kwxGainCore core(2.0f);
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, 4.5f);
    ASSERT_TRUE(m.ok);
    for (int k = 0; k < 4096; ++k)
        ASSERT_EQ(wxString::Format("%.4f", levelsOf(m)[k]), "5.9999") << k;
    // The axis moves with the peak: about 7.0 at the top and -58.0 at the bottom.
    EXPECT_NEAR(m.plot.axes[0].yMax, 8.656 * std::log(2.0) + 1.0, 1e-4);
    EXPECT_NEAR(m.plot.axes[0].yMin, 8.656 * std::log(2.0) - 64.0, 1e-4);
}

TEST(MeasureFrequencyResponse, SilenceGivesTheLowestLevelAndTheDefaultAxes)
{
    kwxGainCore core(0.0f);
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, 4.5f);
    ASSERT_TRUE(m.ok);
    for (int k = 0; k < 4096; ++k)
        ASSERT_EQ(levelsOf(m)[k], -3.4028235e38f) << k;
    // The lowest float cannot serve as a peak for the axis, so silence gets the range that a peak
    // of 0 dB would give.
    EXPECT_EQ(m.plot.axes[0].yMin, -64.0f);
    EXPECT_EQ(m.plot.axes[0].yMax, 1.0f);
    EXPECT_EQ(phasesOf(m)[0], 1.5707963f) << "bin 0 with a real part of exactly 0";
}

TEST(MeasureFrequencyResponse, OnePoleLowPassMatchesItsTransferFunction)
{
    kwxOnePoleCore core(1000.0, 44100.0f);
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, 4.5f);
    ASSERT_TRUE(m.ok);
    double worstDb = 0.0;
    double worstRad = 0.0;
    for (int k = 1; k <= 4095; ++k) {
        const std::complex<double> h = onePole(core.a, k);
        // The ideal curve knows nothing of the window, which slightly weakens the filter's
        // decaying tail. That is why 0.01 dB is allowed here and far less in the comparison with
        // the full model.
        worstDb = std::max(worstDb, std::fabs(levelsOf(m)[k] - 8.656 * std::log(std::abs(h))));
        // The filter's real part is positive for a between 0 and 1, so its angle stays within pi /
        // 2 and can be compared without unwrapping.
        worstRad = std::max(worstRad, std::fabs(phasesOf(m)[k] - std::arg(h)));
    }
    EXPECT_LT(worstDb, 0.01);
    EXPECT_LT(worstRad, 0.001);
    // At 1 kHz (bin 185.76) the response is about 3 dB down.
    EXPECT_NEAR(levelsOf(m)[186], 8.656 * std::log(std::abs(onePole(core.a, 186))), 0.01);
}

TEST(MeasureFrequencyResponse, OnePoleLowPassMatchesADoublePrecisionModelOfTheSteps)
{
    // The steps written out in double precision: the filter's response to the
    // impulse, windowed, a direct DFT, 8.656 ln(100 |X|) and atan(Im / Re)
    // unwrapped by pi against the previous bin.
    kwxOnePoleCore core(1000.0, 44100.0f);
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, 4.5f);
    ASSERT_TRUE(m.ok);
    std::vector<double> y;
    double s = 0.0;
    // The filter is at rest until the impulse arrives, so the model can start at frame 4096 with a
    // state of 0.
    for (int n = 4096; n < 8192; ++n) {
        s = (1.0 - core.a) * (n == 4096 ? 0.01 : 0.0) + core.a * s;
        // The rest of the tail is far below anything the tolerances can show. Stopping here keeps
        // the direct DFT, which runs over all kept samples for each of 4096 bins, short.
        if (s < 1e-30)
            break;
        // The window is taken at the absolute frame n, not at the position inside y.
        y.push_back(s * (0.5 - 0.5 * std::cos(2.0 * kPi * n / 8191.0)));
    }
    double previous = 0.0;
    double worstDb = 0.0;
    double worstRad = 0.0;
    for (int k = 0; k < 4096; ++k) {
        std::complex<double> x = 0.0;
        // y starts at frame 4096, so the offset has to go back into the exponent; without it the
        // sign would not alternate as in the measured spectrum.
        for (std::size_t i = 0; i < y.size(); ++i)
            x += y[i] * std::polar(1.0, -2.0 * kPi * k * static_cast<double>(4096 + i) / 8192.0);
        const double level = 8.656 * std::log(std::abs(x) * 100.0);
        double phase = std::atan(x.imag() / x.real());
        // The sum at bin 0 is purely real, so its phase is set to 0 as the start for the
        // unwrapping.
        if (k == 0)
            phase = 0.0;
        while (phase - previous > 0.75 * kPi)
            phase -= kPi;
        while (phase - previous < -0.75 * kPi)
            phase += kPi;
        // The unwrapped value is carried on, so a correction made at one bin also applies to the
        // following ones.
        previous = phase;
        worstDb = std::max(worstDb, std::fabs(levelsOf(m)[k] - level));
        worstRad = std::max(worstRad, std::fabs(phasesOf(m)[k] - phase));
    }
    EXPECT_LT(worstDb, 0.0001);
    EXPECT_LT(worstRad, 1e-5);
}

TEST(MeasureFrequencyResponse, TheFrequencyAxisEndsAtHalfTheInternalRate)
{
    struct Case
    {
        float rate;
        float xMax;
    };
    // Quality mode runs at four times the host rate: the axis ends at twice it.
    for (const Case& c : {Case{44100.0f, 22050.0f}, Case{176400.0f, 88200.0f}, Case{192000.0f, 96000.0f}}) {
        kwxFakeCore core(c.rate);
        EXPECT_EQ(kwxMeasureFrequencyResponse(&core, 4.5f).plot.xMax, c.xMax);
        EXPECT_EQ(kwxMeasureImpulseDisplay(&core, 4.5f).plot.xMax, c.xMax);
        EXPECT_EQ(kwxMeasureHarmonics(&core).plot.xMax, c.xMax);
    }
}

TEST(MeasureImpulseDisplay, LevelsAreShownWithAPeakAboveZeroDbAtZero)
{
    struct Case
    {
        float gain;
        float level; // every bin
    };
    // A gain of 2 would read 5.9999 dB and is moved down to 0, while 0.5 reads -5.9999 and stays
    // there. Levels are only ever lowered, not raised.
    const Case cases[] = {
        {1.0f, 0.0f},
        {2.0f, 0.0f}, // raised peak shown at 0 dB
        {0.5f, static_cast<float>(8.656 * std::log(0.5))}, // below 0 dB it keeps its level
    };
    for (const Case& c : cases) {
        kwxGainCore core(c.gain);
        const kwxMeasurement m = kwxMeasureImpulseDisplay(&core, 4.5f);
        ASSERT_TRUE(m.ok);
        for (int k = 0; k < 4096; ++k) {
            ASSERT_NEAR(levelsOf(m)[k], c.level, 1e-4f) << c.gain << " bin " << k;
            ASSERT_NEAR(phasesOf(m)[k], 0.0f, 1e-6f);
        }
        // This display has a fixed range from -64 to 6 dB for each gain, unlike the frequency
        // response, whose axis follows the peak.
        EXPECT_EQ(m.plot.axes[0].yMin, -64.0f);
        EXPECT_EQ(m.plot.axes[0].yMax, 6.0f);
        EXPECT_NEAR(m.plot.axes[1].yMin, -1.0f, 1e-6f);
        EXPECT_NEAR(m.plot.axes[1].yMax, 1.0f, 1e-6f);
        EXPECT_EQ(m.label, "44100 Hz, Stereo, 32 bit float.");
    }
    kwxFakeCore at48(48000.0f);
    EXPECT_EQ(kwxMeasureImpulseDisplay(&at48, 1.0f).label, "48000 Hz, Stereo, 32 bit float.");
    // The rate in the label is cut, not rounded: 44100.9 still reads 44100.
    EXPECT_EQ(kwxIrPropertiesText(44100.9f), "44100 Hz, Stereo, 32 bit float.");
}
