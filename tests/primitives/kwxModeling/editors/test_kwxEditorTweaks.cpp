// The overview entries of the level, cabinet, speakers and microphone
// components, as test records put them on a module's list.
#include "kwxEditorTweaks.h"

#include <gtest/gtest.h>

namespace {

// One list receives an entry from each kwxAdd... form, and the entries are then compared field by
// field with a table in the order they were added. Records and arrays are compared by address, so
// the test shows that an entry points at the caller's data. Picture names follow the record's
// contents at the time of adding, and the list's current column is stamped on each entry.
TEST(kwxEditorTweaks, EveryFormWritesItsEntry)
{
    kwxTweakList list;
    // Set before the adds, and to a value other than 0, so that an entry which ignored the list's
    // column would show.
    list.tweakColumn = 2;
    float32le level(0.0f);
    // The arrays stay unfilled because only their addresses are compared.
    float gainF[2], compensationF[2];
    double gainD[2], compensationD[2];
    CABINETBOX_SET cabinet{0.5f, 0.5f, 0.25f, 4};
    SPEAKER_MODEL_SET model{3};
    MIKING_SET mike{1.0f, 0.25f, 1.0f, 1, 7};
    // Microphone 7 is still stored, but present is 0, so the picture has to be the "none" one
    // instead of number 7.
    MIKING_SET none{1.0f, 0.25f, 1.0f, 0, 7};
    kwxAddLevelTweak(list, &level, gainF, compensationF, 2, "Gain");
    // The double arrays select the other overload, which files the entry as type 23 instead of 20.
    kwxAddLevelTweak(list, &level, gainD, compensationD, 1, "Gain (double)");
    kwxAddCabinetTweak(list, &cabinet, "Cabinet", 5, 100, 200);
    kwxAddSpeakersTweak(list, &cabinet, &model, "Speakers", 6, 300, 200);
    kwxAddMikingTweak(list, &mike, 7, 400, 250);
    kwxAddMikingTweak(list, &none, 8, -1, -1);

    struct Case
    {
        int type;
        const char* label;
        const char* picture;
        void* record;
        void* record2;
        void* processor;
        int instances, argument, x, y;
    } cases[] = {
        {20, "Gain", "tweak_db.png", &level, compensationF, gainF, 2, 0, -1, -1},
        {23, "Gain (double)", "tweak_db.png", &level, compensationD, gainD, 1, 0, -1, -1},
        {10, "Cabinet", "tweak_cabinet_box.png", &cabinet, nullptr, nullptr, 0, 5, 100, 200},
        {12, "Speakers", "tweak_speakers_4.png", &cabinet, &model, nullptr, 0, 6, 300, 200},
        {13, "Microphone", "tweak_mike_7.png", &mike, nullptr, nullptr, 0, 7, 400, 250},
        {13, "Microphone", "tweak_mike_none.png", &none, nullptr, nullptr, 0, 8, -1, -1},
    };
    // The sizes are asserted first, since the loop uses one index for the list and the table.
    ASSERT_EQ(list.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TWEAK_PARAM& e = list.entries[i];
        const Case& c = cases[i];
        EXPECT_EQ(e.type, c.type) << i;
        EXPECT_EQ(e.label, c.label) << i;
        EXPECT_EQ(e.picture, c.picture) << i;
        EXPECT_EQ(e.record, c.record) << i;
        EXPECT_EQ(e.record2, c.record2) << i;
        EXPECT_EQ(e.processor, c.processor) << i;
        EXPECT_EQ(e.instances, c.instances) << i;
        EXPECT_EQ(e.argument, c.argument) << i;
        EXPECT_EQ(e.x, c.x) << i;
        EXPECT_EQ(e.y, c.y) << i;
        EXPECT_EQ(e.column, 2) << i;
    }
    EXPECT_EQ(list.tweakColumn, 2); // modules advance the column themselves
}

} // namespace
