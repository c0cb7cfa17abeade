// The cabinet-size, speakers and miking editors' cores: conversions, what each
// way of closing writes, and the rule that a stored choice matching no entry
// selects nothing and is kept.
#include "TweakModuleCabinetBoxCore.h"
#include "TweakModuleMikingCore.h"
#include "TweakModuleSpeakersCore.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

CABINETBOX_SET cabinet(float h, float w, float d, int speakers)
{
    CABINETBOX_SET c;
    c.height = h;
    c.width = w;
    c.depth = d;
    c.speakers = speakers;
    return c;
}

// Sizes are shown as stored * 100 / 2.56, so 0.512 shows 20. A stored 0 is raised to the lowest
// slider value, 8 for height and 4 for depth, and 2.0 (78.1) is cut to 40 and 20. Done converts
// the limited value back, so 0 ends as 8 * 2.56 / 100 = 0.2048.
TEST(TweakModuleCabinetBoxCore, ShowsInchesAndDoneWritesThemBack)
{
    using Core = TweakModuleCabinetBoxCore;
    struct Case
    {
        float stored;       // the same in height, width and depth
        float height, depth; // shown
        const char* heightText;
        float written;      // height after Done
    } cases[] = {
        {0.512f, 20.0f, 20.0f, "20.00\"", 0.512f},
        {0.0f, 8.0f, 4.0f, "8.00\"", 0.2048f},
        {2.0f, 40.0f, 20.0f, "40.00\"", 1.024f},
    };
    for (const Case& c : cases) {
        CABINETBOX_SET set = cabinet(c.stored, c.stored, c.stored, 2);
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(core.slider(Core::kHeight).getValue(), c.height);
        EXPECT_EQ(core.slider(Core::kDepth).getValue(), c.depth);
        EXPECT_EQ(core.shownHeight(), c.height); // limited value written back into the shown one
        EXPECT_EQ(core.slider(Core::kHeight).readout(), c.heightText);
        EXPECT_EQ(set.height.getRaw(), c.stored); // nothing written on opening
        core.end(kwxEditorEnd::Done);
        EXPECT_FLOAT_EQ(set.height.getRaw(), c.written);
        // Exact equality pins the arithmetic: the product is formed in double and narrowed once at
        // the end, since a float product could differ in the last bit.
        EXPECT_EQ(set.height.getRaw(), float(double(c.height) * 2.56 / 100.0));
        EXPECT_EQ(int(set.speakers), 2);
    }
}

// NaN counts as 0.5, shown as 0.5 * 100 / 2.56 = 19.53. That lies inside the depth range of 4 to
// 20, so Done writes exactly 0.5.
TEST(TweakModuleCabinetBoxCore, NanDepthShowsHalfAMetreAndIsWrittenAsHalf)
{
    using Core = TweakModuleCabinetBoxCore;
    CABINETBOX_SET set = cabinet(0.512f, 0.512f, kNaN, 4);
    Core core;
    core.setStruct(&set);
    EXPECT_EQ(core.slider(Core::kDepth).readout(), "19.53\"");
    core.end(kwxEditorEnd::Done);
    EXPECT_EQ(set.depth.getRaw(), 0.5f);
}

TEST(TweakModuleCabinetBoxCore, TheCloseBoxWritesNothing)
{
    using Core = TweakModuleCabinetBoxCore;
    CABINETBOX_SET set = cabinet(0.0f, 2.0f, kNaN, 3);
    unsigned char before[sizeof set];
    // Bytes are compared because a NaN depth is not equal to itself, so a comparison by value
    // would fail even on an untouched record.
    std::memcpy(before, &set, sizeof set);
    Core core;
    core.setStruct(&set);
    // All three sliders move before the close, so the test covers dropped edits as well as the
    // limits applied on opening, where height 0 lies below its range.
    core.onSlider(10000, 30.0f);
    core.onSlider(10001, 12.0f);
    core.onSlider(10002, 10.0f);
    core.end(kwxEditorEnd::CloseBox);
    EXPECT_EQ(std::memcmp(before, &set, sizeof set), 0);
}

TEST(TweakModuleCabinetBoxCore, LogsTheSizesBeforeAndAfter)
{
    using Core = TweakModuleCabinetBoxCore;
    ulxLogCapture log;
    CABINETBOX_SET set = cabinet(0.0f, 0.512f, 0.256f, 1);
    Core core;
    core.setStruct(&set);
    core.onSlider(10001, 24.0f);
    core.end(kwxEditorEnd::Done);
    // The first line logs the record as stored, so the height reads 0.0 although its slider opens
    // at 8. The second logs the sizes after Done, with the 24 set by the slider. Both are in
    // inches: depth 0.256 reads 10.0.
    EXPECT_TRUE(log.contains("Cabinet before editing: D 10.0 x H 0.0 x W 20.0", ULX_LOG_VERBOSE));
    EXPECT_TRUE(log.contains("Cabinet after editing: D 10.0 x H 24.0 x W 20.0", ULX_LOG_VERBOSE));
}

TEST(TweakModuleSpeakersCore, CountAndModelRoundTrip)
{
    using Core = TweakModuleSpeakersCore;
    // Counts 1, 2 and 4 sit at positions 0, 1 and 2, while a model number from 0 to 8 is its own
    // position. Counts 3 and 0 and models 9 and -1 match no entry and give -1, yet both ways of
    // closing must leave them in the records.
    struct Case
    {
        int count, model;
        int countSelected, modelSelected;
    } cases[] = {
        {2, 3, 1, 3}, {1, 0, 0, 0}, {4, 8, 2, 8}, {3, 5, -1, 5}, {0, 5, -1, 5}, {2, 9, 1, -1}, {2, -1, 1, -1},
    };
    for (const Case& c : cases) {
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            CABINETBOX_SET cab = cabinet(0.5f, 0.5f, 0.5f, c.count);
            SPEAKER_MODEL_SET model;
            model.model = c.model;
            Core core;
            core.setStruct(&cab, &model);
            EXPECT_EQ(core.countSelection(), c.countSelected) << c.count;
            EXPECT_EQ(core.typeSelection(), c.modelSelected) << c.model;
            core.end(how);
            EXPECT_EQ(int(cab.speakers), c.count); // kept, selected or not
            EXPECT_EQ(int(model.model), c.model);
            EXPECT_EQ(float(cab.height), 0.5f);
        }
    }
}

TEST(TweakModuleSpeakersCore, ChoosingStoresTheCountNotThePosition)
{
    using Core = TweakModuleSpeakersCore;
    struct Case
    {
        int countPosition, typePosition;
        int count, model;
    } cases[] = {{2, 0, 4, 0}, {0, 7, 1, 7}, {1, 3, 2, 3}};
    for (const Case& c : cases) {
        // The count starts at 3, which has no position, and the model at 5, which no case chooses,
        // so the values found after closing can only come from the choices.
        CABINETBOX_SET cab = cabinet(0.5f, 0.5f, 0.5f, 3);
        SPEAKER_MODEL_SET model;
        model.model = 5;
        Core core;
        core.setStruct(&cab, &model);
        core.onCountChoice(c.countPosition);
        core.onTypeChoice(c.typePosition);
        EXPECT_EQ(int(cab.speakers), 3); // not while browsing
        // Unlike in the cabinet-size editor, the close box stores the choices here.
        core.end(kwxEditorEnd::CloseBox);
        EXPECT_EQ(int(cab.speakers), c.count);
        EXPECT_EQ(int(model.model), c.model);
        EXPECT_EQ(Core::pictureFile("/res", cab), "/res/skins/tweak_speakers_" + std::to_string(c.count) + ".png");
    }
    EXPECT_STREQ(Core::kCountNames[2], "4 speakers");
    EXPECT_STREQ(Core::kTypeNames[3], "Model B Vintage 12\"");
}

MIKING_SET miking(float distance, float cone, float angle, int present, int number)
{
    MIKING_SET m;
    m.distance = distance;
    m.position = cone;
    m.angle = angle;
    m.present = present;
    m.microphone = number;
    return m;
}

TEST(TweakModuleMikingCore, OpensOnTheStoredMicrophone)
{
    using Core = TweakModuleMikingCore;
    // Entry 0 is None and microphone n is entry n + 1, so 7 selects entry 8 and 19 selects entry
    // 20. With present 0 the entry is None whatever the number. Number -1 would land on None by
    // that sum, but as no such microphone exists it must select nothing.
    struct Case
    {
        int present, number;
        int selection;
        const char* entry;
    } cases[] = {
        {0, 7, 0, "None"}, {1, 7, 8, "LX70 Omni"}, {1, 0, 1, "DX10"}, {1, 19, 20, "CX60 Cardioid 150 Hz cut"},
        {1, 20, -1, nullptr}, {1, -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            MIKING_SET set = miking(1.0f, 0.25f, 1.0f, c.present, c.number);
            Core core;
            core.setStruct(&set);
            EXPECT_EQ(core.selection(), c.selection) << c.number;
            if (c.entry != nullptr) {
                EXPECT_STREQ(Core::kEntries[c.selection], c.entry);
            }
            core.end(how);
            EXPECT_EQ(int(set.present), c.present); // untouched choice: both fields kept
            EXPECT_EQ(int(set.microphone), c.number);
        }
    }
}

TEST(TweakModuleMikingCore, ChoosingWritesNumberAndPresence)
{
    using Core = TweakModuleMikingCore;
    // Picking a microphone sets the presence and stores entry - 1, so entry 8 stores 7. Picking
    // None clears the presence alone and leaves the number at 7, and the picture then follows the
    // presence, not the number.
    struct Case
    {
        int present, number;
        int choice;
        int presentAfter, numberAfter;
        const char* picture;
    } cases[] = {
        {1, 7, 1, 1, 0, "r/skins/tweak_mike_0.png"},
        {0, 12, 8, 1, 7, "r/skins/tweak_mike_7.png"},
        {1, 7, 0, 0, 7, "r/skins/tweak_mike_none.png"},
    };
    for (const Case& c : cases) {
        MIKING_SET set = miking(1.0f, 0.25f, 1.0f, c.present, c.number);
        Core core;
        core.setStruct(&set);
        core.onChoice(c.choice);
        core.end(kwxEditorEnd::Done);
        EXPECT_EQ(int(set.present), c.presentAfter);
        EXPECT_EQ(int(set.microphone), c.numberAfter);
        EXPECT_EQ(Core::pictureFile("r", set), c.picture);
    }
}

TEST(TweakModuleMikingCore, SlidersShowConvertedValuesAndTheEndWritesThemLimited)
{
    using Core = TweakModuleMikingCore;
    // The distance is shown as five times the stored value and the cone position as a percentage,
    // while the angle is limited to 0 to 6.28. A stored distance of 0 is raised to 0.05 on the
    // slider and written as 0.01. NaN counts as 0.5 and so shows 2.50.
    struct Case
    {
        float distance, cone, angle;
        const char* distanceText;
        float coneShown;
        float distanceWritten, coneWritten, angleWritten;
    } cases[] = {
        {1.0f, 0.25f, 1.0f, "5.00\"", 25.0f, 1.0f, 0.25f, 1.0f},
        {0.0f, 2.0f, 7.0f, "0.05\"", 100.0f, 0.01f, 1.0f, 6.28f},
        {kNaN, 0.0f, -1.0f, "2.50\"", 0.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Both ends write the limited values even though no slider was moved.
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            MIKING_SET set = miking(c.distance, c.cone, c.angle, 1, 3);
            Core core;
            core.setStruct(&set);
            EXPECT_EQ(core.slider(Core::kDistance).readout(), c.distanceText);
            EXPECT_EQ(core.slider(Core::kCone).getValue(), c.coneShown);
            // The cone text is the same at 0, 25 and 100, so it says nothing about the value.
            EXPECT_EQ(core.slider(Core::kCone).readout(), "Edge");
            core.end(how);
            EXPECT_EQ(set.distance.getRaw(), c.distanceWritten) << c.distance;
            EXPECT_EQ(set.position.getRaw(), c.coneWritten) << c.cone;
            EXPECT_EQ(set.angle.getRaw(), c.angleWritten) << c.angle;
        }
    }
}

TEST(TweakModuleMikingCore, NothingIsWrittenUntilTheEnd)
{
    using Core = TweakModuleMikingCore;
    MIKING_SET set = miking(1.0f, 0.25f, 1.0f, 1, 3);
    Core core;
    core.setStruct(&set);
    core.onSlider(10040, 10.0f);
    core.onSlider(10001, 50.0f);
    core.onSlider(10000, 3.0f);
    core.onChoice(0);
    EXPECT_EQ(set.distance.getRaw(), 1.0f);
    EXPECT_EQ(int(set.present), 1);
    core.end(kwxEditorEnd::CloseBox);
    // 10 / 5 gives 2.0 and 50 / 100 gives 0.5, while the angle is stored as the slider has it.
    // Choosing None leaves the microphone number at 3.
    EXPECT_EQ(set.distance.getRaw(), 2.0f);
    EXPECT_EQ(set.position.getRaw(), 0.5f);
    EXPECT_EQ(set.angle.getRaw(), 3.0f);
    EXPECT_EQ(int(set.present), 0);
    EXPECT_EQ(int(set.microphone), 3);
}

} // namespace
