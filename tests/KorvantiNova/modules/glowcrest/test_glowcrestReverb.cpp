// The built-in reverb: impulse names from presets, a missing file, the level
// mapping on a running convolver, and the convolver kept across prepares.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "glowcrestTestSupport.h"

using namespace glowtest;

namespace {

// Exercises the built-in reverb from the impulse name in the record to the rendered sound. SetUp
// runs before each test and provides the shared directory with a default impulse, so a test that
// wants a failure has to change the name or the directory itself. The file is looked up during
// prepare, which is why names are set before it; afterwards parameter 162 changes the wet gain and
// switches the convolver on or off. Audible effects are judged against a second rig that runs dry.
class GlowcrestReverb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useSharedDir();
        ASSERT_TRUE(writeImpulse(defaultImpulsePath()));
    }
};

// Clears the whole field first, so a shorter name leaves nothing of the factory name behind and
// ends in a zero. The copy is limited to the field's size; a name that fills it completely would
// have no terminator.
void setName(FFT_CONVOLVER_SET& s, const std::string& name, bool relative)
{
    std::memset(s.fileName, 0, sizeof s.fileName);
    std::memcpy(s.fileName, name.data(), std::min(name.size(), sizeof s.fileName));
    s.nameIsRelative = relative;
}

// Returns the first channel after processing in place. The first quarter of the input is a 1 kHz
// burst and the rest silence, so a reverb tail stands out in the last three quarters.
template <typename T, int Q>
std::vector<T> render(Rig<amp_tarvexGlowcrest, T, Q>& rig, int n)
{
    std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.5, n)};
    for (int i = n / 4; i < n; ++i)
        ch[0][std::size_t(i)] = T(0); // a burst, then the tail
    rig.run(ch);
    return ch[0];
}

} // namespace

// Has a suite name of its own because it needs no files, and GoogleTest does not allow TEST and
// TEST_F in one suite.
TEST(GlowcrestReverbName, PathRules)
{
    struct Case
    {
        const char* name;
        bool relative;
        bool safe;
    };
    // A relative name may not start with a slash, while an absolute one must. In both, ".." is
    // refused as a whole path component but allowed as part of a name such as "..hidden.ewav". An
    // empty name is refused either way.
    const Case cases[] = {
        {"Amps/Glowcrest.ewav", true, true},
        {"Glowcrest.ewav", true, true},
        {"Amps/..hidden.ewav", true, true},
        {"", true, false},
        {"../Glowcrest.ewav", true, false},
        {"Amps/../../etc/passwd", true, false},
        {"Amps/..", true, false},
        {"..", true, false},
        {"/etc/passwd", true, false},
        {"/home/u/Glowcrest.ewav", false, true},
        {"/home/u/../Glowcrest.ewav", false, false},
        {"Amps/Glowcrest.ewav", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glowcrestReverbNameIsSafe(c.name, c.relative), c.safe) << c.name << " " << c.relative;
}

TEST_F(GlowcrestReverb, FactoryReverbRunsAndLevelMapsOnTheConvolver)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    m.prepare();
    ASSERT_NE(m.reverbConvolver, nullptr);
    // Nine is the base 2 logarithm of the size, so the convolver works with 512.
    EXPECT_EQ(m.reverbConvolver->log2N, 9);
    EXPECT_TRUE(m.reverbUsable);
    EXPECT_TRUE(m.reverbConvolver->enabled);
    EXPECT_NEAR(m.reverbWetGain, 0.3f, 1e-6);

    // The convolver switches off between 0.3 and 0.2 percent, which the record holds as 0.03 and
    // 0.02. At such low settings it would cost time for next to nothing.
    m.paramToCore(162, 0.2f);
    EXPECT_FALSE(m.reverbConvolver->enabled);
    m.paramToCore(162, 0.3f);
    EXPECT_TRUE(m.reverbConvolver->enabled);
    EXPECT_NEAR(m.reverbWetGain, 0.0907f, 5e-5);
    m.paramToCore(162, 0.0f);
    EXPECT_FALSE(m.reverbConvolver->enabled);
    // The gain is still 0.09 at knob 0, so the silence of the reverb comes from the enabled flag
    // and not from the gain.
    EXPECT_NEAR(m.reverbWetGain, 0.09f, 1e-6);

    // A second prepare at another rate keeps the convolver object.
    II_fftconv<float, 0>* before = m.reverbConvolver;
    m.unprepare();
    rig.engine.rate = 48000.0f;
    m.prepare();
    EXPECT_EQ(m.reverbConvolver, before);
}

TEST_F(GlowcrestReverb, WetAddsATailDryPathUnchanged)
{
    Rig<amp_tarvexGlowcrest, double, 1> wet, dry;
    wet.module->prepare();
    dry.module->prepare();
    dry.module->paramToCore(162, 0.0f);
    const int n = int(wet.rate() * 0.5f);
    const std::vector<double> a = render(wet, n), b = render(dry, n);
    ASSERT_TRUE(allFinite(a));
    // The runs differ only by the reverb (the convolver normalises the impulse,
    // so its tail sits some 60 dB below the burst here): well above rounding.
    double burst = 0, difference = 0;
    // The burst energy is taken from the dry run, so the reverb does not influence its own
    // reference.
    for (int i = 0; i < n / 4; ++i)
        burst += b[std::size_t(i)] * b[std::size_t(i)];
    for (int i = n / 4; i < n; ++i) {
        const double d = a[std::size_t(i)] - b[std::size_t(i)];
        difference += d * d;
    }
    // A ratio of 1e-7 in energy is -70 dB, which leaves room below the expected tail.
    EXPECT_GT(difference, burst * 1e-7) << difference << " " << burst;
    // Before the convolver's latency the two runs agree: the dry level does not follow the knob.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(a[std::size_t(i)], b[std::size_t(i)]) << i;
}

TEST_F(GlowcrestReverb, MissingOrRejectedFileGivesTheDrySignal)
{
    struct Case
    {
        const char* name;
        bool relative;
    };
    const Case cases[] = {
        {"Amps/NoSuchReverb.ewav", true},
        {"../reverbs/Amps/Glowcrest.ewav", true},
        {"/reverbs/Amps/Glowcrest.ewav", true},
        {"Amps/Glowcrest.ewav", false},
    };
    // The preamp's factory reverb level is 0, so this run is dry even though the default impulse
    // exists.
    Rig<pre_tarvexGlowcrest, float, 0> reference;
    reference.module->prepare();
    const int n = 8192;
    std::vector<std::vector<float>> ref{sine<float>(1000.0, 44100.0, 0.5, n)};
    reference.run(ref);
    for (const Case& c : cases) {
        Rig<pre_tarvexGlowcrest, float, 0> rig;
        auto& m = *rig.module;
        setName(m.record.reverb, c.name, c.relative);
        // Created anew for each case and before prepare, so it counts just the messages of this
        // one load.
        kwxLogAndMessageCapture capture;
        m.prepare();
        // A missing file is reported to the user (headless: the message sink); a rejected name is only logged.
        const bool missing = std::string(c.name) == "Amps/NoSuchReverb.ewav";
        ASSERT_EQ(capture.messages.size(), missing ? 1u : 0u) << c.name;
        if (missing) {
            EXPECT_NE(capture.messages[0].text.find("Could not load file"), std::string::npos);
            EXPECT_NE(capture.messages[0].text.find("Amps/NoSuchReverb.ewav"), std::string::npos);
        }
        // Turns the level well up after the failed load: the knob must not enable a convolver that
        // has no usable impulse.
        m.paramToCore(162, 80.0f);
        EXPECT_FALSE(m.reverbUsable) << c.name;
        // A failed load may leave a convolver object or none; both are accepted as long as it does
        // not run.
        if (m.reverbConvolver != nullptr) {
            EXPECT_FALSE(m.reverbConvolver->enabled) << c.name;
        }
        std::vector<std::vector<float>> ch{sine<float>(1000.0, 44100.0, 0.5, n)};
        rig.run(ch);
        // Bit equality, because a disabled reverb must add nothing at all, not just something
        // inaudible.
        EXPECT_EQ(std::memcmp(ch[0].data(), ref[0].data(), sizeof(float) * n), 0) << c.name;
    }
}

TEST_F(GlowcrestReverb, AbsoluteNameThatExistsIsAccepted)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    setName(rig.module->record.reverb, defaultImpulsePath(), false);
    rig.module->prepare();
    EXPECT_TRUE(rig.module->reverbUsable);
    EXPECT_TRUE(rig.module->reverbConvolver->enabled);
}

TEST_F(GlowcrestReverb, NoSharedDirectoryRunsDry)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    const wxString saved = g_sharedDirectory;
    // The directory is a global shared with the other tests. It is empty just for this prepare and
    // is restored before any check runs.
    g_sharedDirectory.clear();
    rig.module->prepare();
    g_sharedDirectory = saved;
    EXPECT_FALSE(rig.module->reverbUsable);
    std::vector<std::vector<float>> ch{sine<float>(1000.0, 44100.0, 0.5, 4096)};
    rig.run(ch);
    EXPECT_TRUE(allFinite(ch[0]));
}
