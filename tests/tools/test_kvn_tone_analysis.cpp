// The JACK test client's measurements against closed forms: the RMS level of
// sums of sines and each harmonic's level, silence and broken samples.
#include "kvnToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// amplitudes[k] is the level of harmonic k + 1, so the first entry sounds at f itself. The phase
// of 0.3 * k radians keeps the harmonics from all starting at zero together.
std::vector<float> sines(const std::vector<double>& amplitudes, double f, double rate, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (size_t k = 0; k < amplitudes.size(); ++k)
            s += amplitudes[k] * std::sin(2.0 * M_PI * f * static_cast<double>(k + 1) * static_cast<double>(i) / rate + 0.3 * k);
        x[i] = static_cast<float>(s);
    }
    return x;
}

TEST(ToneAnalysis, LevelsOfSinesAndTheirHarmonics)
{
    struct Case
    {
        std::vector<double> amplitudes;
        double rate;
        size_t frames;
    };
    const Case cases[] = {
        {{0.5}, 48000.0, 48000},
        {{0.5, 0.05, 0.01}, 48000.0, 48000},
        {{0.25, 0.0, 0.1, 0.0, 0.02}, 44100.0, 30000}, // not a whole number of periods
    };
    for (const Case& c : cases) {
        const auto x = sines(c.amplitudes, 1000.0, c.rate, c.frames);
        const kvnToneReport r = kvnAnalyseTone(x, c.rate, 1000.0, 6);
        // A sine of amplitude a has a mean square of a * a / 2, and sines of different frequencies
        // add in power. For 0.5, 0.05 and 0.01 that is 0.125 + 0.00125 + 0.00005 = 0.1263, or
        // -8.986 dB.
        double power = 0.0;
        for (double a : c.amplitudes)
            power += a * a / 2.0;
        EXPECT_NEAR(r.rmsDb, 10.0 * std::log10(power), 0.01);
        EXPECT_TRUE(r.finite);
        EXPECT_FALSE(r.allZero);
        // An assertion that stops the test, because the loop below indexes six entries.
        ASSERT_EQ(r.harmonicsDb.size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            // Harmonics past the end of the list count as absent, like those listed as 0.0. In the
            // third case these are harmonics 2, 4 and 6.
            const double a = k < c.amplitudes.size() ? c.amplitudes[k] : 0.0;
            if (a > 0.0)
                EXPECT_NEAR(r.harmonicsDb[k], 20.0 * std::log10(a / std::sqrt(2.0)), 0.05) << k;
            else
                EXPECT_LT(r.harmonicsDb[k], -100.0) << k;
        }
    }
    // A fixed number, apart from the formula above: 10 * log10(0.125) = -9.031.
    EXPECT_NEAR(kvnAnalyseTone(sines({0.5}, 1000.0, 48000.0, 48000), 48000.0, 1000.0, 1).rmsDb, -9.031, 0.001);
}

TEST(ToneAnalysis, SilenceBrokenSamplesAndHighHarmonics)
{
    const kvnToneReport silent = kvnAnalyseTone(std::vector<float>(4800, 0.0f), 48000.0, 1000.0, 2);
    EXPECT_TRUE(silent.allZero);
    // The logarithm of zero power would be minus infinity, so silence has to give exactly this
    // floor value.
    EXPECT_EQ(silent.rmsDb, -999.0);
    EXPECT_EQ(silent.peak, 0.0);
    EXPECT_EQ(silent.harmonicsDb, (std::vector<double>{-999.0, -999.0}));

    std::vector<float> broken(4800, 0.1f);
    broken[17] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(kvnAnalyseTone(broken, 48000.0, 1000.0, 2).finite);

    // 25 kHz is above the Nyquist frequency of 48 kHz.
    const kvnToneReport r = kvnAnalyseTone(sines({0.5}, 5000.0, 48000.0, 4800), 48000.0, 5000.0, 5);
    // Index 4 is the fifth harmonic, 5 * 5000 Hz. It keeps its place in the list and holds the
    // floor value.
    EXPECT_EQ(r.harmonicsDb[4], -999.0);
    EXPECT_EQ(kvnFormatToneReport("a:b", 4800, silent), "port=a:b frames=4800 rms_db=-999.000 peak=0.000000 finite=1 "
                                                         "allzero=1 h1_db=-999.00 h2_db=-999.00");
}

} // namespace
