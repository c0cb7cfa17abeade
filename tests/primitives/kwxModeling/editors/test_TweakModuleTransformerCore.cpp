// The output-transformer editor's core: what opening writes into the record,
// the matching word, the sliders' fields, and the drive/flux loop.
#include "TweakModuleTransformerCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using Core = TweakModuleTransformerCore;

// The tests load a template for a size class into a zeroed record, open a core on it, and compare
// the record, the sliders and the drawn loop. Opening derives a missing matching coefficient from
// the size class, limits the fields and writes them back; onSlider then writes a single field. The
// loop is computed from the record without changing it, and the last test checks it against the
// transformer model itself.
TRANSFORMER_SET templateRecord(int sizeClass)
{
    TRANSFORMER_SET set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    kwxcTransformer<float, 0>::loadTemplate(sizeClass, set);
    return set;
}

TEST(TweakModuleTransformerCore, OpeningAnUnsetMatchingDerivesItFromTheSizeClass)
{
    struct Case
    {
        int sizeClass;
        float written;  // field 5 after opening
        const char* readout;
    } cases[] = {
        {3, 0.5f, "(Matched) 0.50"},
        {10, float(std::log(10.0 / 3.0) / 6.0 + 0.5), "(Solid) 0.70"},
        {1, float(std::log(1.0 / 3.0) / 6.0 + 0.5), "(Crunch) 0.32"},
        {0, 0.5f, "(Matched) 0.50"},
        {-3, 0.5f, "(Matched) 0.50"},
        {100, 1.0f, "(Transparent) 1.00"}, // the derived 1.08 is limited
    };
    for (const Case& c : cases) {
        TRANSFORMER_SET set = templateRecord(c.sizeClass);
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(set.matchingCoefficient.getRaw(), c.written) << c.sizeClass;
        EXPECT_EQ(core.slider(Core::kMatching).readout(), c.readout) << c.sizeClass;
        EXPECT_EQ(int(set.matching), c.sizeClass);
    }
}

TEST(TweakModuleTransformerCore, OpeningWritesTheLimitedFieldsBack)
{
    struct Case
    {
        // The leakage is held between 0.0003 and 0.1, and the primary high-pass is raised to at
        // least 5.
        float primary, leakage;
        float primaryWritten, leakageWritten;
    } cases[] = {
        {10.0f, 0.0f, 10.0f, 0.0003f},
        {10.0f, 0.5f, 10.0f, 0.1f},
        {2.0f, 0.0003f, 5.0f, 0.0003f},
    };
    for (const Case& c : cases) {
        TRANSFORMER_SET set = templateRecord(3);
        set.primaryHighPass = c.primary;
        set.fluxLeakage = c.leakage;
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(set.primaryHighPass.getRaw(), c.primaryWritten);
        EXPECT_EQ(set.fluxLeakage.getRaw(), c.leakageWritten);
        EXPECT_EQ(core.slider(Core::kPrimaryHighPass).getValue(), c.primaryWritten);
        EXPECT_EQ(core.slider(Core::kFluxLeakage).getValue(), c.leakageWritten);
    }
}

TEST(TweakModuleTransformerCore, EachBoundIsStrictlyBelowItsWord)
{
    struct Case
    {
        // The float 0.7f lies just under 0.7 and still reads Overmatched, while the 0.7007 derived
        // from size class 10 already reads Solid.
        float v;
        const char* word;
    } cases[] = {
        {0.01f, "Dropout"}, {0.15f, "Breakup"}, {0.25f, "Crunch"}, {0.35f, "Crunch"},
        {0.45f, "Undermatched"}, {0.5f, "Matched"}, {0.55f, "Overmatched"}, {0.7f, "Overmatched"},
        {0.75f, "Solid"}, {0.85f, "Transparent"}, {1.0f, "Transparent"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Core::matchingWord(c.v), c.word) << c.v;
        TRANSFORMER_SET set = templateRecord(3);
        Core core;
        core.setStruct(&set);
        core.onSlider(10003, c.v);
        // The word becomes part of the slider's printf format, so it must be rebuilt whenever the
        // value moves.
        EXPECT_EQ(core.slider(Core::kMatching).format(), std::string("(") + c.word + ") %0.2f");
        EXPECT_EQ(set.matchingCoefficient.getRaw(), c.v);
    }
}

TEST(TweakModuleTransformerCore, ASliderWritesOnlyItsOwnFieldAndNeverTheSizeClass)
{
    struct Case
    {
        int id;
        float value;
        // Fields are counted from 1, so field 5 is word 4, at byte 16. The ids do not follow this
        // order: 10001 writes field 2 and 10000 writes field 3.
        int field; // 2..6
    } cases[] = {
        {10001, 40.0f, 2}, {10000, 8000.0f, 3}, {10002, 0.1f, 4}, {10003, 0.9f, 5}, {10004, 0.01f, 6},
    };
    for (const Case& c : cases) {
        TRANSFORMER_SET set = templateRecord(3);
        Core core;
        core.setStruct(&set);
        // The copy is taken after setStruct, because opening changes fields by itself and those
        // changes would be counted against the slider.
        TRANSFORMER_SET before = set;
        core.onSlider(c.id, c.value);
        unsigned char a[sizeof set], b[sizeof set];
        std::memcpy(a, &before, sizeof a);
        std::memcpy(b, &set, sizeof b);
        for (int word = 0; word < int(sizeof set / 4); ++word) {
            const bool same = std::memcmp(a + 4 * word, b + 4 * word, 4) == 0;
            // Exactly one word may differ: the comparison must fail for the slider's own word and
            // hold for all others.
            EXPECT_EQ(same, word != c.field - 1) << "slider " << c.id << " word " << word;
        }
        float written;
        std::memcpy(&written, b + 4 * (c.field - 1), 4);
        EXPECT_EQ(written, c.value);
        core.end(kwxEditorEnd::CloseBox);
        EXPECT_EQ(int(set.matching), 3);
    }
}

// Shoelace area of a closed polygon.
double area(const std::vector<kwxEditorPoint>& p, std::size_t from, std::size_t to)
{
    double a = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const kwxEditorPoint& u = p[i];
        // The last point connects back to the first one of the range, which closes the polygon.
        // The result is signed by the direction of travel, so the caller takes its absolute value.
        const kwxEditorPoint& v = p[i + 1 < to ? i + 1 : from];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return 0.5 * a;
}

TEST(TweakModuleTransformerCore, ThePictureHoldsALoopInsideItsSquare)
{
    for (int sizeClass : {3, 1, 0}) {
        TRANSFORMER_SET set = templateRecord(sizeClass);
        Core core;
        core.setStruct(&set);
        const std::vector<kwxEditorPoint> points = core.picture();
        // Stops here on a wrong count, because the area below indexes points 900 to 999.
        ASSERT_EQ(points.size(), 1000u);
        float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
        for (const kwxEditorPoint& p : points) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LT(p.x, 200.0f);
            EXPECT_GE(p.y, 0.0f) << sizeClass;
            EXPECT_LT(p.y, 200.0f) << sizeClass;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        // x spans the drive (W / 3 either side of the middle); y the saturated flux.
        EXPECT_NEAR(minX, 100.0f - 200.0f / 3.0f, 0.1f);
        EXPECT_NEAR(maxX, 100.0f + 200.0f / 3.0f, 0.1f);
        // A flat line would pass the bounds above, so the flux must also cover a real height.
        EXPECT_GT(maxY - minY, 50.0f);
        // The last period encloses an area: the leak makes the flux lag the drive.
        EXPECT_GT(std::fabs(area(points, 900, 1000)), 10.0);
    }
}

TEST(TweakModuleTransformerCore, ThePictureRepeatsTheModelsCoreStep)
{
    TRANSFORMER_SET set = templateRecord(3);
    set.matchingCoefficient = 0.5f;
    kwxcTransformer<float, 0> model;
    model.setup(44100.0f, &set, false, 0.0f);
    EXPECT_EQ(model.coreState(0), 0.0f);
    EXPECT_FLOAT_EQ(model.leakFactor(), 0.9997f);
    EXPECT_EQ(model.coreGain(), 1.0f);
    const double k = 9000.0; // 9000 e^(6 (0.5 - 0.5))
    // The curve is nearly straight for small flux and flattens for large: 100 stays about 100,
    // while 20000 comes out near 10331. The tolerance is 18 in the same units.
    for (double flux : {100.0, 5000.0, 20000.0})
        EXPECT_NEAR(model.curveAt(float(flux)), k * std::atan(flux / k), 2e-3 * k) << flux;

    // The first point by hand: drive 1590, state 1590 * leak.
    const std::vector<kwxEditorPoint> points = kwxTransformerLoop(set, 200, 200);
    ASSERT_EQ(points.size(), 1000u);
    const float state = 1590.0f * model.leakFactor();
    // The state is about 1589.5 and the curve gives about 1573, so the point sits some 13.2 above
    // the middle, near y = 86.8. Positive flux is subtracted because y grows downwards.
    const double y0 = 100.0 - double(model.curveAt(state)) / 1590.0 * 0.2 * (200.0 / 3.0);
    EXPECT_FLOAT_EQ(points[0].x, 100.0f);
    EXPECT_FLOAT_EQ(points[0].y, float(y0));
    // A picture without width yields no points.
    EXPECT_TRUE(kwxTransformerLoop(set, 0, 200).empty());
    // The record is not touched by drawing.
    EXPECT_EQ(set.matchingCoefficient.getRaw(), 0.5f);
}

} // namespace
