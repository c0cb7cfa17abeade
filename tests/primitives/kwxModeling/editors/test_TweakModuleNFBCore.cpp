// The negative-feedback editor's core: magnitude and sign, the taper, and
// what each handler and each way of closing writes.
#include "TweakModuleNFBCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Core = TweakModuleNFBCore;

// Each test opens a core on a float32le with setStruct, drives it through its handlers or end, and
// compares the record with what the controls show. The stored coefficient is split into a
// magnitude from 0 to 10 for the slider and a sign for the check box. Handlers write the
// recombined value at once, and Done writes what is shown.
TEST(TweakModuleNFBCore, OpensAtTheMagnitudeWithTheSignInTheBoxAndWritesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float stored;
        float shown;
        bool ticked;
        float done; // what "Done" then writes
    } cases[] = {
        {1.0f, 1.0f, false, 1.0f},  {-2.5f, 2.5f, true, -2.5f}, {12.0f, 10.0f, false, 10.0f},
        {-12.0f, 10.0f, true, -10.0f}, {nan, 0.5f, false, 0.5f}, {0.0f, 0.0f, false, 0.0f}, {-0.0f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        float32le coefficient(c.stored);
        Core core;
        core.setStruct(&coefficient, nullptr);
        EXPECT_EQ(core.slider().getValue(), c.shown) << c.stored;
        EXPECT_EQ(core.inverted(), c.ticked) << c.stored;
        // NaN compares unequal even to itself, so the unchanged record has to be checked with
        // isnan.
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(coefficient.getRaw()));
        } else {
            EXPECT_EQ(coefficient.getRaw(), c.stored); // opening writes nothing
        }

        // The close box gets a record and core of its own, because Done below overwrites the first
        // record.
        float32le closed(c.stored);
        Core closing;
        closing.setStruct(&closed, nullptr);
        closing.end(kwxEditorEnd::CloseBox);
        if (!std::isnan(c.stored)) {
            EXPECT_EQ(closed.getRaw(), c.stored); // the close box writes nothing
        }

        core.end(kwxEditorEnd::Done);
        EXPECT_EQ(coefficient.getRaw(), c.done) << c.stored;
        // EXPECT_EQ treats -0 and +0 as equal. This check makes sure that a stored -0 comes back
        // from Done as +0.
        EXPECT_EQ(std::signbit(coefficient.getRaw()), c.done < 0.0f) << c.stored;
    }
}

TEST(TweakModuleNFBCore, TheTaperPutsOneAtFiftyFivePercent)
{
    float32le coefficient(1.0f);
    Core core;
    core.setStruct(&coefficient, nullptr);
    EXPECT_EQ(core.slider().readout(), "1.00");
    const double p = core.slider().positionOf(1.0f);
    // This inverts value = 10 (e^(5p) - 1) / (e^5 - 1). For 1.0 it gives ln(15.741) / 5, about
    // 0.551.
    EXPECT_NEAR(p, std::log(1.0 + 0.1 * (std::exp(5.0) - 1.0)) / 5.0, 1e-12);
    EXPECT_NEAR(p, 0.55, 0.005);
    const float mid = core.slider().valueAt(0.5);
    EXPECT_NEAR(mid, 10.0 * (std::exp(2.5) - 1.0) / (std::exp(5.0) - 1.0), 1e-5);
    kwxEditorSlider s(Core::kCoefficientSpec);
    s.setValue(mid);
    EXPECT_EQ(s.readout(), "0.76");
}

TEST(TweakModuleNFBCore, HandlersWriteTheSignedValue)
{
    // The steps share one core, so each starts from the state the last one left. The third sends
    // 20 while the box is still ticked, which is limited to 10 and written as -10.
    struct Step
    {
        char what;  // 's' slider, 'c' check box
        float value;
        bool tick;
        float written;
    } steps[] = {
        {'s', 3.0f, false, 3.0f}, {'c', 0, true, -3.0f}, {'s', 20.0f, false, -10.0f},
        {'s', 0.0f, false, 0.0f}, {'c', 0, false, 0.0f}, {'c', 0, true, 0.0f},
    };
    float32le coefficient(1.0f);
    Core core;
    core.setStruct(&coefficient, nullptr);
    for (const Step& s : steps) {
        if (s.what == 's')
            core.onSlider(s.value);
        else
            core.onInverted(s.tick);
        EXPECT_EQ(coefficient.getRaw(), s.written);
    }
    // Ticking at 0 wrote +0, so the editor reopens unticked.
    EXPECT_FALSE(std::signbit(coefficient.getRaw()));
    Core again;
    again.setStruct(&coefficient, nullptr);
    EXPECT_FALSE(again.inverted());
}

TEST(TweakModuleNFBCore, AMoveBeforeTheCloseBoxStays)
{
    float32le coefficient(1.0f);
    Core core;
    core.setStruct(&coefficient, nullptr);
    core.onSlider(4.0f);
    core.end(kwxEditorEnd::CloseBox);
    EXPECT_EQ(coefficient.getRaw(), 4.0f);
}

} // namespace
