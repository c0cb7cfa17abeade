// The pieces every editor core shares: the slider's range, taper and binding,
// the read-out formats, the record layouts and the tone-stack catalogue.
#include "kwxEditorRecords.h"
#include "kwxEditorSlider.h"
#include "kwxTonestackCatalogue.h"
#include "kwxcTonestack.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace {

// The tests run tables of cases, or a hand-laid byte block, against the shared pieces and compare
// with values worked out beside them. A slider test builds a kwxEditorSliderSpec, makes a slider
// from it and checks its value, the bound float32le field or the read-out text. The record test
// copies raw bytes over three record structs. The catalogue tests check that row and id lead to
// each other, and that kwxcTonestack lists the same models in the same row order.
TEST(kwxEditorSlider, LimitsSanitisesAndWritesTheBoundField)
{
    const kwxEditorSliderSpec spec{1, "s", 5.0f, 100.0f, 3.0f, "%.2f", nullptr};
    struct Case
    {
        // The stored value is in the field before the bind, and the bind has to correct slider and
        // field alike: 150 in a range ending at 100 leaves 100 in both.
        float stored;
        float shown;
    } cases[] = {
        {2.0f, 5.0f}, {50.0f, 50.0f}, {150.0f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 5.0f},
        {std::numeric_limits<float>::infinity(), 5.0f}, {1e-41f, 5.0f}, // denormal: 0, then the minimum
    };
    for (const Case& c : cases) {
        kwxEditorSlider s(spec);
        EXPECT_EQ(s.getValue(), 1.0f); // what a fresh control holds
        float32le field(c.stored);
        s.bind(&field);
        EXPECT_EQ(s.getValue(), c.shown) << c.stored;
        EXPECT_EQ(field.getRaw(), c.shown) << c.stored;
        s.setValue(7.5f);
        EXPECT_EQ(field.getRaw(), 7.5f);
        // After the unbind the slider may still move to 8, but the field has to keep 7.5, the last
        // value written while bound.
        s.unbind();
        s.setValue(8.0f);
        EXPECT_EQ(field.getRaw(), 7.5f);
    }
}

TEST(kwxEditorSlider, NanLogsAndShowsTheSanitisedValue)
{
    const kwxEditorSliderSpec spec{1, "s", 0.0f, 1.0f, -1.0f, "%.2f", nullptr};
    // The capture has to exist before the bind, since that is where the NaN is met and logged.
    ulxLogCapture log;
    kwxEditorSlider s(spec);
    float32le field(std::numeric_limits<float>::quiet_NaN());
    s.bind(&field);
    // This is not a rule of taking the middle: in the range 5 to 100 above, NaN shows 5. Both
    // results fit a replacement of 0.5 that is then limited to the range.
    EXPECT_EQ(s.getValue(), 0.5f);
    EXPECT_EQ(field.getRaw(), 0.5f);
    EXPECT_TRUE(log.contains("Number was", ULX_LOG_BUG));
}

TEST(kwxEditorSlider, TaperMapsTravelToValueBothWays)
{
    struct Case
    {
        float min, max, taper;
        double position;
    } cases[] = {
        {0.0f, 10.0f, 5.0f, 0.25}, {0.0f, 10.0f, 5.0f, 0.5}, {5.0f, 100.0f, 3.0f, 0.7},
        {0.005f, 0.5f, 5.0f, 0.1}, {-32.0f, 32.0f, -1.0f, 0.75}, {0.0f, 6.28f, -1.0f, 0.5},
    };
    for (const Case& c : cases) {
        const kwxEditorSliderSpec spec{1, "s", c.min, c.max, c.taper, "%.2f", nullptr};
        kwxEditorSlider s(spec);
        const double k = c.taper;
        // A positive taper bends the travel exponentially, any other value leaves it linear. With
        // taper 5 at half travel the fraction is (e^2.5 - 1) / (e^5 - 1), about 0.0759, so a range
        // of 0 to 10 gives about 0.76 instead of 5.
        const double fraction = k > 0 ? (std::exp(k * c.position) - 1.0) / (std::exp(k) - 1.0) : c.position;
        const double expected = c.min + (double(c.max) - c.min) * fraction;
        // The value's tolerance grows with the range, while the way back is compared in travel,
        // which runs from 0 to 1 whatever the range.
        EXPECT_NEAR(s.valueAt(c.position), expected, 1e-6 * (c.max - c.min));
        EXPECT_NEAR(s.positionOf(s.valueAt(c.position)), c.position, 1e-6);
    }
}

TEST(kwxEditorSlider, ReadoutFollowsTheFormat)
{
    struct Case
    {
        // A format without a conversion, such as "Edge", has to come out as it stands, whatever
        // the value.
        const char* format;
        float value;
        const char* text;
    } cases[] = {
        {"%.2f", 0.7587f, "0.76"},         {"%.02f\"", 20.0f, "20.00\""}, {"Edge", 25.0f, "Edge"},
        {"%.02f radians", 6.28f, "6.28 radians"}, {"%.2f dB", -32.0f, "-32.00 dB"}, {"%.2f uF", 15.0f, "15.00 uF"},
    };
    for (const Case& c : cases) {
        // The range is wide enough for each value in the table, so limiting cannot alter what is
        // formatted.
        const kwxEditorSliderSpec spec{1, "s", -100.0f, 100.0f, -1.0f, c.format, nullptr};
        kwxEditorSlider s(spec);
        s.setValue(c.value);
        EXPECT_EQ(s.readout(), c.text);
    }
}

TEST(kwxEditorRecords, FieldsSitAtTheirStoredOffsets)
{
    // Twenty bytes hold the largest of the three records, MIKING_SET with its five four-byte
    // fields.
    unsigned char bytes[20] = {};
    auto put = [&](int offset, float v) { std::memcpy(bytes + offset, &v, 4); };
    auto puti = [&](int offset, std::int32_t v) { std::memcpy(bytes + offset, &v, 4); };
    put(0, 0.512f);
    put(4, 0.25f);
    put(8, 0.5f);
    puti(12, 4);
    CABINETBOX_SET cab;
    std::memcpy(&cab, bytes, sizeof cab);
    EXPECT_EQ(float(cab.height), 0.512f);
    EXPECT_EQ(float(cab.width), 0.25f);
    EXPECT_EQ(float(cab.depth), 0.5f);
    EXPECT_EQ(int(cab.speakers), 4);

    // The three floats stay from the cabinet check. Offset 12 changes from 4 to 1 because the same
    // place holds the speaker count in one record and the present flag in the other.
    puti(16, 7);
    puti(12, 1);
    MIKING_SET mike;
    std::memcpy(&mike, bytes, sizeof mike);
    EXPECT_EQ(float(mike.distance), 0.512f);
    EXPECT_EQ(float(mike.position), 0.25f);
    EXPECT_EQ(float(mike.angle), 0.5f);
    EXPECT_EQ(int(mike.present), 1);
    EXPECT_EQ(int(mike.microphone), 7);

    SPEAKER_MODEL_SET model;
    puti(0, 3);
    std::memcpy(&model, bytes, sizeof model);
    EXPECT_EQ(int(model.model), 3);
}

TEST(kwxTonestackCatalogue, RowsCarryTheirOwnIds)
{
    ASSERT_EQ(getTonestackNumber(), 22);
    struct Case
    {
        int row, id;
        const char* name;
    } cases[] = {
        {0, 9, "No tonestack"}, {3, 7, "Vintage bass"}, {5, 5, "Flathill \"Amber\""},
        {6, 6, "Flathill \"Crimson\""}, {21, 22, "Tarvex Zephron (Clean)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tonestackCatalogue[c.row].id, c.id);
        EXPECT_STREQ(tonestackCatalogue[c.row].name, c.name);
        EXPECT_EQ(tonestackRowOfId(c.id), c.row);
    }
    // Id 21 is a gap inside the range and the others lie outside it; all four have to give -1, not
    // a neighbouring row.
    for (int id : {21, -1, 23, 100})
        EXPECT_EQ(tonestackRowOfId(id), -1) << id;
    std::set<int> ids;
    for (int i = 0; i < getTonestackNumber(); ++i)
        ids.insert(tonestackCatalogue[i].id);
    // Ids 0 to 22 without 21 make 22 values, as many as there are rows. A duplicate id would leave
    // the collected set one short, so equality also proves the ids unique.
    std::set<int> expected;
    for (int id = 0; id <= 22; ++id)
        if (id != 21)
            expected.insert(id);
    EXPECT_EQ(ids, expected);
}

TEST(kwxTonestackCatalogue, AgreesWithTheModelsOfTheToneStack)
{
    using Stack = kwxcTonestack<float, 0>;
    // The counts are asserted first because the loop indexes both tables with one row number.
    ASSERT_EQ(Stack::kModelCount, getTonestackNumber());
    for (int i = 0; i < getTonestackNumber(); ++i) {
        EXPECT_EQ(Stack::kModelTypes[i], tonestackCatalogue[i].id) << i;
        EXPECT_STREQ(Stack::kModelLabels[i], tonestackCatalogue[i].name) << i;
    }
}

} // namespace
