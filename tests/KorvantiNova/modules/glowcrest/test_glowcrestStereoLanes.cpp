// The amplifier's stereo block in vector lanes must give exactly what the
// per-channel path gives: two modules with the same settings, one running the
// lanes and one the per-channel path, fed the same two different signals in
// blocks of uneven lengths, must agree bit for bit on both channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "glowcrestTestSupport.h"

using namespace glowtest;

namespace {

using Amp = amp_tarvexGlowcrest<float, 0>;

struct Settings
{
    const char* name;
    bool clean;
    bool gainBoost;
    bool volumeBoost;
    bool bright;
    float reverb;     // parameter 162
    float gain;       // parameter 106
    float presence;   // parameter 247
    double amplitude; // of the input signals
    int supplyType;   // rectifier template
    bool rightSilent; // the right channel silent: its stages and supply rest while the left works
};

void PrintTo(const Settings& s, std::ostream* os)
{
    *os << s.name;
}

// One amplifier on its own fake engine, both channels processed.
struct Unit
{
    kwxFakeModuleEngine engine{44100.0f, false};
    std::unique_ptr<Amp> amp;

    Unit(const Settings& s, bool lanes)
    {
        amp.reset(new Amp(&engine));
        amp->postCtor();
        amp->stereoLanes = lanes;
        kwxcPowerSupply<float, 0>::loadTemplate(s.supplyType, amp->record.rectifier);
        amp->setCurrentProcessingChannels(2);
        amp->prepare();
        amp->paramToCore(kGlowcrestReverb, s.reverb);
        amp->paramToCore(kGlowcrestClean, s.clean);
        amp->paramToCore(kGlowcrestGainBoost, s.gainBoost);
        amp->paramToCore(kGlowcrestVolumeBoost, s.volumeBoost);
        amp->paramToCore(kGlowcrestBright, s.bright);
        amp->paramToCore(kGlowcrestGain, s.gain);
        amp->paramToCore(kGlowcrestPresence, s.presence);
        amp->paramToCore(kGlowcrestResonance, 6.0f);
    }

    void block(float* left, float* right, int frames)
    {
        kwxSafeStorage<float> ch[2];
        ch[0].reset(frames);
        ch[1].reset(frames);
        std::memcpy(ch[0].data, left, sizeof(float) * std::size_t(frames));
        std::memcpy(ch[1].data, right, sizeof(float) * std::size_t(frames));
        amp->processSamples(ch, frames, 2);
        std::memcpy(left, ch[0].data, sizeof(float) * std::size_t(frames));
        std::memcpy(right, ch[1].data, sizeof(float) * std::size_t(frames));
    }
};

// Left: decaying plucks of two tones; right: another tone and a noise burst.
void signals(double amplitude, int n, std::vector<float>& left, std::vector<float>& right)
{
    left.assign(std::size_t(n), 0.0f);
    right.assign(std::size_t(n), 0.0f);
    unsigned seed = 99u;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / 44100.0;
        const double envelope = std::exp(-6.0 * std::fmod(t, 0.25));
        left[std::size_t(i)] = float(amplitude * envelope *
                                     (std::sin(2 * kPi * 196.0 * t) + 0.4 * std::sin(2 * kPi * 587.0 * t)));
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(int(seed >> 9) - (1 << 22)) / double(1 << 22);
        right[std::size_t(i)] =
            float(amplitude * (0.7 * std::sin(2 * kPi * 311.0 * t) + (i > n / 3 && i < n / 2 ? noise : 0.0)));
    }
}

class GlowcrestStereoLanes : public ::testing::TestWithParam<Settings>
{
protected:
    void SetUp() override
    {
        useSharedDir();
        ASSERT_TRUE(writeImpulse(defaultImpulsePath()));
    }
};

TEST_P(GlowcrestStereoLanes, SameBitsAsPerChannelPath)
{
    const Settings& s = GetParam();
    Unit lanes(s, true), plain(s, false);
    const int n = 44100 / 2;
    std::vector<float> left, right;
    signals(s.amplitude, n, left, right);
    if (s.rightSilent)
        right.assign(right.size(), 0.0f);
    std::vector<float> l1 = left, r1 = right, l2 = left, r2 = right;

    // Uneven blocks, so that every piece of a block is cut somewhere; halfway
    // the tone and the gain change between two blocks.
    const int lengths[] = {1, 7, 256, 63, 128, 2, 255, 31, 200, 3};
    int pos = 0;
    for (int k = 0; pos < n; ++k) {
        const int frames = std::min(lengths[k % 10], n - pos);
        if (pos <= n / 2 && pos + frames > n / 2) {
            for (Unit* u : {&lanes, &plain}) {
                u->amp->paramToCore(kGlowcrestBass, 9.0f);
                u->amp->paramToCore(kGlowcrestTreble, 2.0f);
                u->amp->paramToCore(kGlowcrestGain, 10.0f - s.gain);
                u->amp->paramToCore(kGlowcrestPresence, 10.0f - s.presence);
                u->amp->paramToCore(kGlowcrestOutput, 20.0f);
            }
        }
        lanes.block(l1.data() + pos, r1.data() + pos, frames);
        plain.block(l2.data() + pos, r2.data() + pos, frames);
        pos += frames;
    }

    int firstDiff = -1;
    for (int i = 0; i < n && firstDiff < 0; ++i)
        if (std::memcmp(&l1[std::size_t(i)], &l2[std::size_t(i)], sizeof(float)) != 0 ||
            std::memcmp(&r1[std::size_t(i)], &r2[std::size_t(i)], sizeof(float)) != 0)
            firstDiff = i;
    EXPECT_EQ(firstDiff, -1) << "left " << l1[std::size_t(std::max(firstDiff, 0))] << " / "
                             << l2[std::size_t(std::max(firstDiff, 0))] << ", right "
                             << r1[std::size_t(std::max(firstDiff, 0))] << " / "
                             << r2[std::size_t(std::max(firstDiff, 0))];

    // Not a trivial agreement: both channels carry sound, and differ (a
    // denormal-level input is flushed to silence on the way).
    if (s.amplitude < 1e-30)
        return;
    double el = 0, er = 0, ed = 0;
    for (int i = 0; i < n; ++i) {
        el += double(l1[std::size_t(i)]) * l1[std::size_t(i)];
        er += double(r1[std::size_t(i)]) * r1[std::size_t(i)];
        ed += std::fabs(double(l1[std::size_t(i)]) - r1[std::size_t(i)]);
    }
    EXPECT_GT(el, 0.0);
    if (s.rightSilent)
        return;
    EXPECT_GT(er, 0.0);
    EXPECT_GT(ed, 0.0);
}

const Settings kSettings[] = {
    {"LeadDry", false, false, false, true, 0.0f, 7.0f, 5.0f, 0.3, 1, false},
    {"LeadBoostReverb", false, true, false, true, 50.0f, 9.0f, 8.0f, 0.5, 3, false},
    {"LeadVolumeBoost", false, false, true, true, 30.0f, 4.0f, 2.0f, 0.1, 2, false},
    {"CleanBright", true, false, false, true, 0.0f, 6.0f, 5.0f, 0.4, 1, false},
    {"CleanDarkReverb", true, false, false, false, 70.0f, 9.5f, 0.0f, 0.9, 4, false},
    {"IdealSupply", false, true, true, false, 0.0f, 10.0f, 10.0f, 0.8, 0, false},
    {"LeadDenormalInput", false, false, false, true, 0.0f, 7.0f, 5.0f, 1e-39, 1, false},
    {"CleanDenormalInput", true, false, false, true, 40.0f, 5.0f, 5.0f, 3e-40, 5, false},
    {"LeadRightSilent", false, true, false, true, 0.0f, 9.0f, 5.0f, 0.9, 3, true},
    {"CleanRightSilentReverb", true, false, false, true, 60.0f, 9.0f, 5.0f, 0.9, 4, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, GlowcrestStereoLanes, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Settings>& info) { return std::string(info.param.name); });

} // namespace
