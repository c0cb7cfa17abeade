// The overview without its window: what it lists, where each picture goes on
// the 750 x 402 board, the hover caption and boxes, the hit test with the
// board's (5, 5) offset, what a click opens and what follows it.
#include "kwxFakeCoreAccess.h"
#include "kwxTweakOverview.h"

#include "kwxTubeSet.h"
#include "kwxcSignalIO.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Picture sizes of a test skin; anything else is missing (0 x 0).
kwxPictureSize skinSize(const std::string& picture)
{
    // The coordinates expected in the tests below are worked out from these sizes, so changing one
    // here moves them too.
    static const std::map<std::string, kwxPictureSize> sizes = {
        {"tweak_frequency_response.png", {60, 60}}, {"tweak_thd_analysis.png", {60, 60}},
        {"tweak_oscilloscope.png", {60, 60}},       {"tweak_transient.png", {60, 60}},
        {"tweak_ir.png", {60, 60}},                 {"tweak_input.png", {40, 80}},
        {"tweak_output.png", {40, 80}},             {"tweak_none.png", {100, 30}},
        {"tweak_tube_v2.png", {50, 90}},            {"tweak_arrow_right.png", {30, 20}},
        {"tweak_signalio.png", {64, 48}},           {"tweak_gain.png", {36, 36}},
    };
    const auto it = sizes.find(picture);
    return it == sizes.end() ? kwxPictureSize{} : it->second;
}

// One expected entry. x and y are the centre of the picture, not its corner: a tool 60 wide that
// starts at x 10 is listed at x 40.
struct Placed
{
    int type;
    const char* label;
    int column;
    int x, y;
};

// Compares in list order. The size check is fatal so that the loop can't index past the shorter
// list.
void expectPlaced(const kwxTweakList& list, const std::vector<Placed>& want)
{
    ASSERT_EQ(list.entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const TWEAK_PARAM& e = list.entries[i];
        EXPECT_EQ(e.type, want[i].type) << i;
        EXPECT_EQ(e.label, want[i].label) << i;
        EXPECT_EQ(e.column, want[i].column) << i;
        EXPECT_EQ(e.x, want[i].x) << i;
        EXPECT_EQ(e.y, want[i].y) << i;
    }
}

// A null module must give the same list as a module that adds no entries, so both go through one
// loop.
TEST(TweakOverview, AModuleAddingNothingShowsToolsInputNoneAndOutput)
{
    int token = 0;
    kwxFakeCoreAccess module; // adds nothing
    // The casts give both elements the same pointer type, which the braced list needs to deduce
    // its own type.
    for (II_miscCoreAccess* m : {static_cast<II_miscCoreAccess*>(&module), static_cast<II_miscCoreAccess*>(nullptr)}) {
        kwxTweakList list;
        kwxFillTweakOverview(list, m, kwxTestDialog(&token));
        // Worked through for the columns: 285 + 20 = 305, then 325 + 50 = 375, then 425 + 20 =
        // 445, and y is half the board height, 402 / 2 = 201.
        kwxSetXandY(list, skinSize);
        // Tools 60 wide from x 10, 5 apart, on y 40; the three columns 40, 100
        // and 40 wide, centred on the board (left 375 - 90 = 285), on y 201.
        expectPlaced(list, {
                               {3, "", -1, 40, 40},
                               {7, "", -1, 105, 40},
                               {9, "", -1, 170, 40},
                               {25, "", -1, 235, 40},
                               {17, "", -1, 300, 40},
                               {11, "", 0, 305, 201},
                               {11, "No editable components...", 1, 375, 201},
                               {11, "", 2, 445, 201},
                           });
        EXPECT_EQ(list.entries[5].picture, "tweak_input.png");
        EXPECT_EQ(list.entries[6].picture, "tweak_none.png");
        EXPECT_EQ(list.entries[7].picture, "tweak_output.png");
    }
}

TEST(TweakOverview, AColumnOfThreeIsCentredVerticallySixtyFourApart)
{
    int token = 0;
    kwxFakeCoreAccess module;
    // The lambda never advances tweakColumn, so its three entries share one column and are
    // stacked; -1, -1 leaves the position to kwxSetXandY.
    module.entries = [](kwxTweakList& l) {
        l.addTweak(std::string("tweak_arrow_right.png"), nullptr, -1, -1);
        l.addTweak(std::string("tweak_gain.png"), "Gain", -1, -1);
        l.addTweak(std::string("tweak_arrow_right.png"), nullptr, -1, -1);
    };
    kwxTweakList list;
    kwxFillTweakOverview(list, &module, kwxTestDialog(&token));
    kwxSetXandY(list, skinSize);
    ASSERT_EQ(list.entries.size(), 10u) << "no 'none' picture once the module adds entries";
    // Columns 40 | 36 | 40 wide: left = 375 - 58 = 317.
    const int xs[] = {337, 375, 375, 375, 413};
    // The first and last values are input and output, alone in their columns and so at mid-height.
    // The stack between them sits at 201 - 64, 201 and 201 + 64.
    const int ys[] = {201, 137, 201, 265, 201};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.entries[std::size_t(5 + i)].x, xs[i]) << i;
        EXPECT_EQ(list.entries[std::size_t(5 + i)].y, ys[i]) << i;
    }
}

// Once a position is set, later passes must keep it, even for another board size. The entries
// cover an explicit position, a missing picture and one that belongs to the top row.
TEST(TweakOverview, SetXandYIsIdempotentAndLeavesPlacedEntriesAlone)
{
    int token = 0;
    SIGNALIO_SET io;
    kwxFakeCoreAccess module;
    module.entries = [&io](kwxTweakList& l) {
        l.addTweak(std::string("tweak_gain.png"), "Fixed", 600, 300); // explicit: kept, counted nowhere
        l.addTweak(std::string("tweak_tube_v2.png"), "Tube", -1, -1);
        // Advancing the column puts the missing picture in a column of its own, apart from the
        // tube.
        ++l.tweakColumn;
        l.addTweak(&io, nullptr); // top row although it is added among the columns
        l.addTweak(std::string("tweak_missing.png"), "Missing", -1, -1);
    };
    kwxTweakList list;
    kwxFillTweakOverview(list, &module, kwxTestDialog(&token));
    kwxSetXandY(list, skinSize);
    const kwxTweakList once = list;
    kwxSetXandY(list, skinSize);
    // A 1000 x 600 board would centre the columns elsewhere, so this call shows that placed
    // entries aren't computed again.
    kwxSetXandY(list, skinSize, 1000, 600);
    ASSERT_EQ(list.entries.size(), once.entries.size());
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        EXPECT_EQ(list.entries[i].x, once.entries[i].x) << i;
        EXPECT_EQ(list.entries[i].y, once.entries[i].y) << i;
    }
    EXPECT_EQ(once.entries[5 + 1].x, 600);
    EXPECT_EQ(once.entries[5 + 1].y, 300);
    // Signal I/O follows the five tools: 10 + 5 * 65 = 335, centre 335 + 32.
    EXPECT_EQ(once.entries[5 + 3].x, 367);
    EXPECT_EQ(once.entries[5 + 3].y, 40);
    // Columns: input 40 | tube 50 | missing 0 | output 40: left = 375 - 65 = 310.
    EXPECT_EQ(once.entries[5].x, 330);
    // The tube's centre is 310 + 40 + 25 = 375. The missing picture adds no width, so its centre
    // lies on the tube's right edge, 400, and the output follows at 400 + 20 = 420.
    EXPECT_EQ(once.entries[5 + 2].x, 375);
    EXPECT_EQ(once.entries[5 + 4].x, 400);
    EXPECT_EQ(once.entries[5 + 5].x, 420);
}

// Captions are built from the label and the edited data: a tube adds its type name and, when
// disabled, a suffix, while the feedback loop and the tools have texts of their own.
TEST(TweakOverview, HoverCaptions)
{
    TUBE_SET tube{};
    tube.tubeType = 1;
    tube.disabled = true;
    TUBE_SET other{};
    // This type yields no name, so the expected caption ends right after the colon and space.
    other.tubeType = 18;
    float32le nfb;
    kwxTweakList list;
    list.addTweak(&tube, "Triode (V1A)", nullptr, 7, 0);
    list.addTweak(&other, "Triode (V1A)", nullptr, 0, 0);
    list.addTweak(&nfb);
    list.addTweak(std::string("tweak_gain.png"), "Clean Gain", -1, -1);
    list.addTweak(std::string("tweak_arrow_right.png"), nullptr, -1, -1);
    kwxAddTweakFrequencyAnalysis(list);
    kwxAddTweakTHDanalysis(list);
    kwxAddTweakOscilloscope(list);
    kwxAddTweakTransient(list);
    kwxAddTweakIR(list);
    const char* want[] = {"Triode (V1A): 12AX7 / ECC83 Triode (Std) (Disabled)",
                          "Triode (V1A): ",
                          "Negative feedback loop (NFB)",
                          "Clean Gain",
                          "",
                          "Frequency analysis",
                          "Harmonic Distortion analysis",
                          "Oscilloscope analysis",
                          "Transient analysis",
                          "Save as Impulse Response (IR)"};
    // Fatal, since the loop below indexes both the entries and the expected texts.
    ASSERT_EQ(list.entries.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(kwxTweakCaption(list.entries[i]), want[i]) << i;
    EXPECT_EQ(list.entries[0].instances, 1) << "a tube's fourth argument is not used";
    EXPECT_EQ(list.entries[2].label, "Feedback loop (NFB)") << "the editor's caption stays the label";

    // Plain pictures get no outline; everything else a dotted one around the picture.
    kwxOverviewRect r;
    EXPECT_FALSE(kwxTweakOutline(list.entries[3], {36, 36}, r));
    EXPECT_FALSE(kwxTweakOutline(list.entries[4], {30, 20}, r));
    // A copy is moved, so the entry in the list keeps its own position.
    TWEAK_PARAM placed = list.entries[0];
    placed.x = 200;
    placed.y = 100;
    ASSERT_TRUE(kwxTweakOutline(placed, {40, 60}, r));
    // Centre less half the size plus the board offset of 5: 200 - 20 + 5 = 185 across and 100 - 30
    // + 5 = 75 down.
    EXPECT_EQ(r.x, 185);
    EXPECT_EQ(r.y, 75);
    EXPECT_EQ(r.w, 40);
    EXPECT_EQ(r.h, 60);
    // The caption box: 6 pixels under the picture, 5 pixels of margin.
    const kwxOverviewRect box = kwxTweakCaptionBox(placed, {40, 60}, 51, 12);
    // The text is centred under the picture at 205 - 51 / 2 = 180 in whole pixels, and the margin
    // moves the box to 175. Down, 75 + 60 + 6 = 141; the size is 51 + 10 by 12 + 10.
    EXPECT_EQ(box.x, 175);
    EXPECT_EQ(box.y, 141);
    EXPECT_EQ(box.w, 61);
    EXPECT_EQ(box.h, 22);
    int tx = 0, ty = 0;
    kwxTweakCaptionOrigin(placed, {40, 60}, 51, tx, ty);
    // The text starts one margin inside the box: 175 + 5 and 141 + 5.
    EXPECT_EQ(tx, 180);
    EXPECT_EQ(ty, 146);
}

TEST(TweakOverview, HitTestUsesTheBoardOffset)
{
    kwxTweakList list;
    // The left and top edges count as inside, the pixel after the last one doesn't: 100 + 5 - 15 =
    // 90 is hit and 120 is not.
    list.addTweak(std::string("tweak_arrow_right.png"), nullptr, 100, 50); // 30 x 20: client 90..119, 45..64
    list.addTweak(std::string("tweak_gain.png"), "Under", 100, 50);        // overlaps: the first wins
    list.addTweak(std::string("tweak_missing.png"), "Missing", 300, 300);  // 0 x 0: never hit
    list.addTweak(std::string("tweak_gain.png"), "Alone", 200, 200);       // 36 x 36: client 187..222
    struct Case
    {
        int x, y, hit;
    };
    // The points sit on the edges and one pixel beyond. At (89, 45) the arrow is just missed, so
    // the larger picture under it, which spans 87 to 122, is found instead; (305, 305) is the
    // centre of the missing picture and finds nothing.
    const Case cases[] = {
        {90, 45, 0},   {119, 64, 0},  {89, 45, 1},   {120, 64, 1}, {85, 50, -1}, {305, 305, -1},
        {300, 300, -1}, {187, 187, 3}, {222, 222, 3}, {223, 222, -1}, {186, 200, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxTweakHitTest(list, skinSize, c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Ties each entry type to the editor a click opens, its fixed caption if it has one, and whether
// the module is prepared again afterwards.
TEST(TweakOverview, WhatAClickOpensAndWhatFollows)
{
    struct Case
    {
        int type;
        const char* editor;
        const char* caption;
        bool reprepares;
    };
    // A null caption means the type supplies none; type 11, used for the input, none and output
    // pictures, opens no editor at all.
    const Case cases[] = {
        {1, "TweakModuleGenfilter", nullptr, false},
        {22, "TweakModuleGenfilter", nullptr, false},
        {15, "TweakModuleTubeV2", nullptr, true},
        {24, "TweakModuleSignalIO", "Input & Output shaping", true},
        {16, "TweakModuleTonestack", nullptr, true},
        {19, "TweakModuleNFB", nullptr, true},
        {20, "TweakModuleDB", nullptr, false},
        {23, "TweakModuleDB", nullptr, false},
        {17, "TweakModuleIR", "Save as IR...", false},
        {3, "TweakModuleFrequencyResponse", "Frequency response", false},
        {7, "TweakModuleThdAnalysis", "Harmonic Distortion Analysis", false},
        {9, "TweakModuleOscilloscope", "Oscilloscope", false},
        {25, "TweakModuleTransient", "Transient", false},
        {10, "TweakModuleCabinetBox", "Cabinet size", true},
        {14, "TweakModulePowerSupply", "Power supply", true},
        {18, "TweakModuleTransformer", "Audio transformer", true},
        {12, "TweakModuleSpeakers", "Speakers", true},
        {13, "TweakModuleMiking", "Microphone", true},
        {11, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        const kwxOverviewEditor e = kwxOverviewEditorOf(c.type);
        if (c.editor == nullptr)
            EXPECT_EQ(e.editor, nullptr);
        else
            EXPECT_STREQ(e.editor, c.editor) << c.type;
        if (c.caption == nullptr)
            EXPECT_EQ(e.caption, nullptr) << c.type;
        else
            EXPECT_STREQ(e.caption, c.caption) << c.type;
        // A new fake per case starts with an empty call log, so the calls compared below come from
        // this type alone.
        kwxFakeCoreAccess module;
        kwxOverviewAfterEditor(c.type, &module);
        // The order matters as well as the calls: unprepare has to come before prepare, and each
        // happens once.
        const std::vector<std::string> once = {"unprepare", "prepare"};
        EXPECT_EQ(module.calls, c.reprepares ? once : std::vector<std::string>{}) << c.type;
        EXPECT_EQ(e.renewsPicture, c.type == 12 || c.type == 13) << c.type;
    }
}

TEST(TweakOverview, TheModulesEntriesLandBetweenInputAndOutput)
{
    int token = 0;
    TUBE_SET a{}, b{};
    kwxFakeCoreAccess module;
    module.entries = [&](kwxTweakList& l) {
        l.addTweak(&a, "Triode (V1A)", nullptr, 0, 0);
        ++l.tweakColumn;
        l.addTweak(&b, "Triode (V1B)", nullptr, 0, 0);
    };
    // Running the same lambda on a bare list gives the reference for what the module adds by
    // itself.
    kwxTweakList own;
    module.entries(own);
    kwxTweakList list;
    EXPECT_EQ(kwxFillTweakOverview(list, &module, kwxTestDialog(&token)), 1);
    // Five tools, the input, the module's two entries and the output make 9, so the module's
    // entries start at index 6.
    ASSERT_EQ(list.entries.size(), 5u + 1u + own.entries.size() + 1u);
    for (std::size_t i = 0; i < own.entries.size(); ++i)
        EXPECT_TRUE(kwxOverviewCarry::same(list.entries[6 + i], own.entries[i], 1)) << i;
    // Input is column 0 and the module's two columns follow, which leaves column 3 for the output.
    EXPECT_EQ(list.entries.back().column, 3);
    EXPECT_EQ(kwxTweakListOf(kwxTestDialog(&token)), nullptr) << "the binding ends with the fill";
}

} // namespace
