#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kwxcTube3.h"
#include "zephronPushPull.h"

namespace {

using Tube = kwxcTube3<float, 0>;
using Lanes = zephronPushPull<float, 0>;

void setupStage(Tube& tube, int type, int configuration)
{
    TUBE_SET s;
    Tube::loadTemplate(type, s);
    s.configuration = configuration;
    s.sagSupplyRatio = 0.8f; // a sagged curve of its own on table channel 1
    tube.setup(48000.0f, &s);
}

// Inputs that stay inside the tables, drive past both ends, sit in denormals
// and go silent, with a supply that is full, steady and moving.
float gridInput(int i)
{
    const double t = i / 48000.0;
    if (i % 2000 < 300)
        return i % 2 == 0 ? 1e-41f * float(i % 5) : 0.0f;
    if (i % 2000 < 1100)
        return float(2.0 * std::sin(2 * M_PI * 110 * t));
    return float(900.0 * std::sin(2 * M_PI * 37 * t));
}

float supplyAt(int i)
{
    if (i < 1500)
        return 1.0f;
    if (i < 3000)
        return 0.85f;
    return float(0.75 + 0.25 * std::cos(i * 0.001));
}

} // namespace

// The output stage's halves in lanes give the stage's own push-pull path bit
// for bit, and the state handed back lets the stage's own path go on exactly.
TEST(ZephronPushPull, LanesMatchTheStagesOwnPath)
{
    Tube alone, laned;
    setupStage(alone, 15, Tube::kPushPull);
    setupStage(laned, 15, Tube::kPushPull);
    Lanes lanes;
    int i = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(lanes.load(&laned, 1));
        for (const int end = i + 2500; i < end; ++i) {
            const float x = gridInput(i), xo = 0.7f * gridInput(i + 17), s = supplyAt(i);
            const float want = alone.process_pentode_os(x, xo, s, 1);
            const float got = lanes.process(x, xo, s);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "sample " << i << ": " << got << " vs " << want;
        }
        lanes.store();
        for (const int end = i + 300; i < end; ++i) {
            const float x = gridInput(i), xo = -gridInput(i), s = supplyAt(i);
            const float want = alone.process_pentode_os(x, xo, s, 1);
            const float got = laned.process_pentode_os(x, xo, s, 1);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "after store, sample " << i;
        }
    }
    EXPECT_EQ(laned.previousInputA[0], 0.0f) << "channel 0 was never run";
    EXPECT_EQ(laned.previousInputB[0], 0.0f);
}

// A single-ended stage or a stage without tables keeps its own path.
TEST(ZephronPushPull, RefusesWhatItDoesNotModel)
{
    Tube single, bare;
    setupStage(single, 15, Tube::kSingleEnded);
    Lanes lanes;
    EXPECT_FALSE(lanes.load(&single, 0));
    EXPECT_FALSE(lanes.load(&bare, 0));
    EXPECT_FALSE(lanes.load(nullptr, 0));
    Tube pp;
    setupStage(pp, 15, Tube::kPushPull);
    EXPECT_FALSE(lanes.load(&pp, 2));
    lanes.store(); // nothing taken: nothing given back
}
