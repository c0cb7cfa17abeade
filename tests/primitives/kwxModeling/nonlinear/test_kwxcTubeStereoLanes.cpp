// The stereo lane forms of the tube stage: both channels of a stage at once
// must give bit for bit what the stage's own path gives on each channel, for
// any mix of supplies (exactly full on one channel, on both, on neither),
// inputs inside and far outside the tables, denormals and silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kwxcTubeStereoLanes.h"

namespace {

using Tube = kwxcTube3<float, 0>;
using V = kwxChannelLanes::V;

int firstTriodeTemplate()
{
    for (int n = 0; n < Tube::kTemplates; ++n)
        if (Tube::isTriode(n))
            return n;
    return 0;
}

template <typename Stage>
void setupStage(Stage& tube, int type, int configuration)
{
    TUBE_SET s;
    Stage::loadTemplate(type, s);
    s.configuration = configuration;
    s.sagSupplyRatio = 0.8f; // a sagged curve of its own on table channel 1
    tube.setup(48000.0f, &s);
}

float gridInput(int i, double scale)
{
    const double t = i / 48000.0;
    if (i % 2000 < 300)
        return i % 2 == 0 ? 1e-41f * float(i % 5) : 0.0f;
    if (i % 2000 < 1100)
        return float(scale * 0.02 * std::sin(2 * M_PI * 110 * t));
    return float(scale * 9.0 * std::sin(2 * M_PI * 37 * t));
}

// Per channel: full, sagged and moving supplies, in phases that overlap
// differently on the two channels.
float supplyAt(int i, int channel)
{
    const int phase = (i / 700 + channel) % 4;
    if (phase == 0)
        return 1.0f;
    if (phase == 1)
        return 0.85f;
    if (phase == 2)
        return float(0.75 + 0.25 * std::cos(i * 0.001));
    return i % 3 == 0 ? 1.0f : 0.9f;
}

bool same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(TubeStereoLanes, TriodeMatchesEachChannelsOwnPath)
{
    Tube alone, laned;
    setupStage(alone, firstTriodeTemplate(), Tube::kPlateFollower);
    setupStage(laned, firstTriodeTemplate(), Tube::kPlateFollower);
    kwxcTubeStereoLanes<0> lanes;
    ASSERT_TRUE(lanes.load(laned));
    for (int i = 0; i < 8000; ++i) {
        const float x0 = gridInput(i, 1.0), x1 = gridInput(i + 333, 40.0);
        const float s0 = supplyAt(i, 0), s1 = supplyAt(i, 1);
        const float want0 = alone.process_triode_os(x0, s0, 0);
        const float want1 = alone.process_triode_os(x1, s1, 1);
        const V got = lanes.triodeOs(V{x0, x1, 0.0f, 0.0f}, V{s0, s1, 0.0f, 0.0f});
        ASSERT_TRUE(same(want0, got[0]) && same(want1, got[1]))
            << "sample " << i << ": " << got[0] << " vs " << want0 << ", " << got[1] << " vs " << want1;
    }
    // The state stays in the stage: its own path goes on from it exactly.
    for (int i = 8000; i < 8300; ++i)
        for (int c = 0; c < 2; ++c) {
            const float x = gridInput(i + 91 * c, 3.0), s = supplyAt(i, c);
            ASSERT_TRUE(same(alone.process_triode_os(x, s, c), laned.process_triode_os(x, s, c))) << i;
        }
}

TEST(TubeStereoLanes, PushPullMatchesEachChannelsOwnPath)
{
    Tube alone, laned;
    setupStage(alone, 15, Tube::kPushPull);
    setupStage(laned, 15, Tube::kPushPull);
    kwxcPushPullStereoLanes<0> lanes;
    ASSERT_TRUE(lanes.load(laned));
    for (int i = 0; i < 8000; ++i) {
        const float x0 = gridInput(i, 100.0), x1 = gridInput(i + 57, 3.0);
        const float s0 = supplyAt(i, 0), s1 = supplyAt(i, 1);
        const float want0 = alone.process_pentode_os(x0, 0.0f, s0, 0);
        const float want1 = alone.process_pentode_os(x1, 0.0f, s1, 1);
        const V got = lanes.process(V{x0, x1, 0.0f, 0.0f}, V{s0, s1, 0.0f, 0.0f});
        ASSERT_TRUE(same(want0, got[0]) && same(want1, got[1]))
            << "sample " << i << ": " << got[0] << " vs " << want0 << ", " << got[1] << " vs " << want1;
    }
}

// The opposite halves ride in lanes 2 and 3: a memory left ringing there
// decays through the denormal range and is flushed as the stage's own path
// flushes it.
TEST(TubeStereoLanes, PushPullFlushesTheOppositeHalvesToo)
{
    Tube alone, laned;
    setupStage(alone, 15, Tube::kPushPull);
    setupStage(laned, 15, Tube::kPushPull);
    for (Tube* t : {&alone, &laned})
        for (int c = 0; c < 2; ++c) {
            t->inputToneFilterB.y1[c] = 3e-36f;
            t->inputToneFilterB.y2[c] = -2e-36f;
            t->upsamplingFilterB.y1[c] = -4e-36f;
            t->upsamplingFilterB.y2[c] = 1e-36f;
        }
    kwxcPushPullStereoLanes<0> lanes;
    ASSERT_TRUE(lanes.load(laned));
    for (int i = 0; i < 3000; ++i) {
        const float x0 = 0.3f * float(std::sin(i * 0.01)), x1 = 0.2f + 0.1f * float(std::cos(i * 0.003));
        const float want0 = alone.process_pentode_os(x0, 0.0f, 1.0f, 0);
        const float want1 = alone.process_pentode_os(x1, 0.0f, 0.9f, 1);
        const V got = lanes.process(V{x0, x1, 0.0f, 0.0f}, V{1.0f, 0.9f, 0.0f, 0.0f});
        ASSERT_TRUE(same(want0, got[0]) && same(want1, got[1])) << "sample " << i;
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(same(alone.inputToneFilterB.y1[c], laned.inputToneFilterB.y1[c])) << c;
        EXPECT_TRUE(same(alone.inputToneFilterB.y2[c], laned.inputToneFilterB.y2[c])) << c;
        EXPECT_TRUE(same(alone.upsamplingFilterB.y1[c], laned.upsamplingFilterB.y1[c])) << c;
        EXPECT_TRUE(same(alone.upsamplingFilterB.y2[c], laned.upsamplingFilterB.y2[c])) << c;
        EXPECT_EQ(alone.upsamplingFilterB.y1[c], 0.0f) << "the memory has died away";
    }
}

TEST(TubeStereoLanes, DoubleTriodeMatchesEachChannelsOwnPath)
{
    using TubeD = kwxcTube3<double, 1>;
    TubeD alone, laned;
    setupStage(alone, firstTriodeTemplate(), TubeD::kPlateFollower);
    setupStage(laned, firstTriodeTemplate(), TubeD::kPlateFollower);
    kwxcTriodeStereoLanesD<1> lanes;
    ASSERT_TRUE(lanes.load(laned));
    for (int i = 0; i < 8000; ++i) {
        const double x0 = gridInput(i, 2.0), x1 = gridInput(i + 1000, 50.0) + (i % 7 == 0 ? 1e-310 : 0.0);
        const double want0 = alone.process_triode(x0, 1.0, 0);
        const double want1 = alone.process_triode(x1, 1.0, 1);
        const kwxChannelLanes::VD got = lanes.triode(kwxChannelLanes::VD{x0, x1});
        ASSERT_EQ(std::memcmp(&want0, &got[0], sizeof want0), 0) << "sample " << i;
        ASSERT_EQ(std::memcmp(&want1, &got[1], sizeof want1), 0) << "sample " << i;
    }
}

// A stage without tables, or a push-pull form asked of another stage, is
// refused: the stage's own path then runs.
TEST(TubeStereoLanes, RefusesWhatItDoesNotModel)
{
    Tube bare, single;
    kwxcTubeStereoLanes<0> triode;
    EXPECT_FALSE(triode.load(bare));
    setupStage(single, 15, Tube::kSingleEnded);
    kwxcPushPullStereoLanes<0> pushPull;
    EXPECT_FALSE(pushPull.load(single));
    EXPECT_FALSE(pushPull.load(bare));
    kwxcTube3<double, 1> bareD;
    kwxcTriodeStereoLanesD<1> triodeD;
    EXPECT_FALSE(triodeD.load(bareD));
}
