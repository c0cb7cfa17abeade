// The dry guitar test signal: deterministic, in tune, and what the build ships.
#include "kvnPluckSynth.h"
#include "kvnToolTestSupport.h"
#include "kwxBuildPath.h"

#include <gtest/gtest.h>

using namespace kvntest;

// Checks the pluck renderer from outside, through the samples it returns. Equal arguments must
// give bit-equal buffers, a single note must peak in the spectrum at its frequency, and the
// loudest sample must match the requested level. The last test ties a stored wave file to the
// renderer by rendering the same ten seconds again, so the tests share no state and may run in any
// order.
TEST(PluckSynth, SameNotesGiveTheSameSamples)
{
    const std::vector<float> a = kvnRenderPlucks(kvnTestPhrase(), 48000, 2.0, 0.5);
    const std::vector<float> b = kvnRenderPlucks(kvnTestPhrase(), 48000, 2.0, 0.5);
    EXPECT_TRUE(a == b);
    const std::vector<float> other = kvnRenderPlucks(kvnTestPhrase(), 48000, 2.0, 0.5, 7);
    EXPECT_FALSE(a == other);
}

TEST(PluckSynth, NotesSoundAtTheirPitch)
{
    EXPECT_DOUBLE_EQ(kvnNoteFrequency(69), 440.0);
    EXPECT_NEAR(kvnNoteFrequency(40), 82.4069, 1e-4);
    const std::size_t n = 65536;
    for (double f0 : {82.4069, 110.0, 196.0, 329.628, 440.0}) {
        for (int rate : {44100, 48000}) {
            // Two seconds give 88200 or 96000 samples, enough to fill the 65536-sample window.
            const std::vector<float> x = kvnRenderPlucks({KvnPluck{0.0, f0, 0.5, 4.0}}, rate, 2.0, 0.5);
            const std::vector<double> p = powerSpectrum(x, 0, n);
            // The strongest bin near the fundamental lies within one bin of it.
            const double binHz = static_cast<double>(rate) / n;
            std::size_t best = 0;
            for (std::size_t k = static_cast<std::size_t>(f0 * 0.9 / binHz); k < f0 * 1.1 / binHz; ++k)
                if (p[k] > p[best])
                    best = k;
            // At 48000 Hz a bin is about 0.73 Hz wide, so the tolerance is about 1.1 Hz.
            EXPECT_NEAR(best * binHz, f0, 1.5 * binHz) << f0 << " Hz at " << rate;
        }
    }
}

TEST(PluckSynth, PeakIsNormalisedAndSilenceStaysSilent)
{
    const std::vector<float> x = kvnRenderPlucks(kvnTestPhrase(), 48000, 3.0, 0.5);
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-6f);
    const std::vector<float> none = kvnRenderPlucks({}, 48000, 1.0, 0.5);
    EXPECT_EQ(none.size(), 48000u);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(kvnRenderPlucks(kvnTestPhrase(), 48000, 0.0, 0.5).empty());
}

TEST(PluckSynth, ShippedSignalIsTenSecondsOfMonoAt48k)
{
    const kwxWaveContent<float> w = readWave(std::string(KVN_TEST_DATA_DIR) + "/samples/dry-guitar.wav");
    ASSERT_EQ(w.channelCount(), 1);
    EXPECT_EQ(w.sampleRate, 48000);
    EXPECT_EQ(w.frames(), 480000);
    // The comparison is exact, so a change to the renderer's output also needs a newly written
    // wave file.
    EXPECT_TRUE(w.channels[0] == kvnRenderPlucks(kvnTestPhrase(), 48000, 10.0, 0.5));
}
