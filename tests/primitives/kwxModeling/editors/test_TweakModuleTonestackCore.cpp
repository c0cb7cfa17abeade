// The tone-stack chooser's core: rows are matched by id, never by position.
#include "TweakModuleTonestackCore.h"
#include "kwxcTonestack.h"

#include <gtest/gtest.h>

namespace {

using Core = TweakModuleTonestackCore;

// The tests open a core on a TONESTACK_SET, pick rows, close it and check the stored id. setStruct
// looks up the row whose id matches the record, giving -1 when there is none; onChoice only
// remembers a row, and end stores that row's id. Closing without a pick leaves the id alone, even
// an unknown one.
TEST(TweakModuleTonestackCore, SelectsTheRowOfTheStoredId)
{
    struct Case
    {
        // Id 21 has no row although a row 21 exists, whose id is 22. A lookup by position would
        // select it by mistake.
        int id, row;
    } cases[] = {{7, 3}, {9, 0}, {22, 21}, {0, 1}, {21, -1}, {-4, -1}, {23, -1}};
    for (const Case& c : cases) {
        TONESTACK_SET set;
        set.type = c.id;
        set.bass = 4.0f;
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(core.selection(), c.row) << c.id;
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            core.end(how);
            EXPECT_EQ(int(set.type), c.id) << c.id; // untouched choice: id unchanged
        }
        EXPECT_EQ(float(set.bass), 4.0f);
    }
}

TEST(TweakModuleTonestackCore, PickingARowStoresItsIdByEitherWayOfClosing)
{
    struct Case
    {
        int row, id;
        kwxEditorEnd how;
    } cases[] = {
        {0, 9, kwxEditorEnd::Done}, {0, 9, kwxEditorEnd::CloseBox}, {3, 7, kwxEditorEnd::Done},
        {21, 22, kwxEditorEnd::CloseBox}, {9, 3, kwxEditorEnd::Done},
    };
    for (const Case& c : cases) {
        TONESTACK_SET set;
        set.type = 21; // matches nothing
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(core.selection(), -1);
        core.onChoice(c.row);
        EXPECT_EQ(int(set.type), 21); // nothing is written while browsing
        core.end(c.how);
        EXPECT_EQ(int(set.type), c.id) << c.row;
    }
}

TEST(TweakModuleTonestackCore, TheChoiceListsTheCatalogueInRowOrder)
{
    // An assertion that ends the test, since the checks below read row 21.
    ASSERT_EQ(Core::entryCount(), 22);
    EXPECT_STREQ(Core::entryName(0), "No tonestack");
    EXPECT_EQ(Core::entryId(0), 9);
    EXPECT_STREQ(Core::entryName(21), "Tarvex Zephron (Clean)");
    EXPECT_EQ(Core::entryId(21), 22);
}

} // namespace
