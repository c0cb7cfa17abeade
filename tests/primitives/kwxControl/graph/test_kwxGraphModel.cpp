// The graph's data model: scales and tapers against their closed forms, the
// number and label texts, curve storage, the thinning into pixel columns, the
// grid layout, annotations, the rubber-band zoom and the hover read-out.
#include "kwxGraphModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <limits>
#include <vector>

namespace {

// A fixed-width font: 6 pixels per character, the pixel size as height.
void fixedExtent(const wxString& text, int size, int* w, int* h)
{
    *w = 6 * static_cast<int>(text.length());
    *h = size;
}

// A graph of the automatic window's size: 512 x 400, plot area 422 x 310.
struct Graph : kwxGraphModel
{
    Graph(int w = 512, int h = 400) { setSize(w, h); }
};

// Gives the checks a std::string, which compares with literals and prints readably on failure.
std::string s(const wxString& t)
{
    return t.ToStdString();
}

} // namespace

TEST(GraphScales, LinearScaleMapsTheMiddleToTheMiddle)
{
    Graph g;
    g.xMin[0] = 0.0f;
    g.xMax[0] = 22050.0f;
    // 512 minus the margins of 45 on both sides. Pixel 211 is therefore exactly half the width,
    // and half of 22050 is 11025.
    EXPECT_EQ(g.plotWidth(0), 422);
    EXPECT_FLOAT_EQ(g.xPixel2Value(211.0f, 0), 11025.0f);
    EXPECT_FLOAT_EQ(g.xValue2Pixel(11025.0f, 0), 211.0f);
    // A taper of exactly 0 is the linear limit of the formula.
    g.alinearityX[0] = 0.0f;
    EXPECT_FLOAT_EQ(g.xPixel2Value(211.0f, 0), 11025.0f);
    EXPECT_FLOAT_EQ(g.xValue2Pixel(11025.0f, 0), 211.0f);
}

TEST(GraphScales, TaperEightSpreadsTheLowEnd)
{
    Graph g;
    g.xMax[0] = 22050.0f;
    g.alinearityX[0] = 8.0f;
    // Half the width puts p at 0.5, so the taper gives (e^4 - 1) / (e^8 - 1) = 53.6 / 2980, about
    // 0.018. The middle of the axis thus shows only 396.6 Hz instead of 11025.
    const double expected = 22050.0 * (std::exp(4.0) - 1.0) / (std::exp(8.0) - 1.0); // 396.6
    EXPECT_NEAR(g.xPixel2Value(211.0f, 0), expected, 0.01);
    EXPECT_NEAR(expected, 396.6, 0.05);
    EXPECT_NEAR(g.xValue2Pixel(g.xPixel2Value(211.0f, 0), 0), 211.0f, 1e-3);
    // The taper pair against its formulas at a few positions.
    for (float p : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        // The taper's closed form, computed in double apart from the model. It maps 0 to 0 and 1
        // to 1 and is steep only near the top, which is what spreads the low end.
        const double c = (std::exp(8.0 * p) - 1.0) / (std::exp(8.0) - 1.0);
        EXPECT_NEAR(kwxGraphModel::getLinearity(p, 8.0f), c, 1e-6) << p;
        EXPECT_NEAR(kwxGraphModel::getInverseLinearity(static_cast<float>(c), 8.0f), p, 1e-5) << p;
    }
    // The forward taper clamps; a negative taper is the identity, unclamped.
    EXPECT_EQ(kwxGraphModel::getLinearity(1.5f, 8.0f), 1.0f);
    // The value passed through is 1.5, although the same input with taper 8 gives 1. Callers on a
    // linear axis thus keep positions outside the plot area.
    EXPECT_EQ(kwxGraphModel::getLinearity(1.5f, -1.0f), 1.5f);
}

TEST(GraphScales, ZoomScalesTheTaperByTheZoomedFraction)
{
    Graph g;
    g.xMax[0] = 22050.0f;
    g.alinearityX[0] = 8.0f;
    g.zoomXMin[0] = 1000.0f;
    g.zoomXMax[0] = 2000.0f;
    // The taper shrinks with the share of the axis that is visible: 1000 of 22050 leaves 8 x
    // 0.04535 = 0.363. A narrow zoom is therefore almost linear.
    EXPECT_NEAR(g.effectiveAlinearityX(0), 8.0 * 1000.0 / 22050.0, 1e-6);
    EXPECT_NEAR(g.effectiveAlinearityX(0), 0.363, 0.0005);
    // However the taper changes, the edges of the plot area must show exactly the zoom limits.
    EXPECT_FLOAT_EQ(g.xPixel2Value(0.0f, 0), 1000.0f);
    EXPECT_FLOAT_EQ(g.xPixel2Value(422.0f, 0), 2000.0f);
}

TEST(GraphScales, YAxesAreLinearWithTheTopAtPixelZero)
{
    Graph g;
    // The pixel is (max - value) / (max - min) x 310. For 5 that is 15 / 30 x 310 = 155, and for
    // 50 it is -30 / 30 x 310 = -310, a full plot height above the top.
    g.yMin[1] = -10.0f;
    g.yMax[1] = 20.0f;
    EXPECT_FLOAT_EQ(g.yValue2Pixel(20.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.yValue2Pixel(-10.0f, 1), 310.0f);
    EXPECT_FLOAT_EQ(g.yValue2Pixel(5.0f, 1), 155.0f);
    EXPECT_FLOAT_EQ(g.yPixel2Value(155.0f, 1), 5.0f);
    // Outside the range nothing is clamped.
    EXPECT_FLOAT_EQ(g.yValue2Pixel(50.0f, 1), -310.0f);
    // Once set, the zoom limits take the place of yMin and yMax, so 10 now lies on the top edge
    // although the axis itself still reaches 20.
    g.zoomYMin[1] = 0.0f;
    g.zoomYMax[1] = 10.0f;
    EXPECT_FLOAT_EQ(g.yValue2Pixel(10.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.yValue2Pixel(0.0f, 1), 310.0f);
}

TEST(GraphScales, ZeroRangesWidenAndNonFiniteValuesReadAsZero)
{
    Graph g;
    g.yMin[0] = g.yMax[0] = 5.0f; // range 4 .. 6
    // An axis of zero length would lead to a division by zero. Widening it by 1 both ways puts the
    // single value in the middle: (6 - 5) / 2 x 310 = 155.
    EXPECT_FLOAT_EQ(g.yValue2Pixel(5.0f, 0), 155.0f);
    EXPECT_FLOAT_EQ(g.yValue2Pixel(6.0f, 0), 0.0f);
    g.xMin[0] = g.xMax[0] = 3.0f; // range 2 .. 4
    EXPECT_FLOAT_EQ(g.xPixel2Value(211.0f, 0), 3.0f);
    EXPECT_FLOAT_EQ(g.xValue2Pixel(4.0f, 0), 422.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN reads as 0, which lies at the bottom of 0 .. 1.
    Graph h;
    EXPECT_FLOAT_EQ(h.yValue2Pixel(nan, 0), 310.0f);
    // On the x axis both NaN and infinity end up at the left edge. Infinity is not treated as a
    // very large value, which would lie to the right.
    EXPECT_FLOAT_EQ(h.xValue2Pixel(nan, 0), 0.0f);
    EXPECT_FLOAT_EQ(h.xValue2Pixel(inf, 0), 0.0f);
    EXPECT_TRUE(std::isfinite(h.xPixel2Value(nan, 0)));
}

TEST(GraphScales, SampleIndexesCoverTheRangeAndClamp)
{
    Graph g;
    g.xMax[0] = 100.0f;
    std::vector<float> v(1000, 0.0f);
    // Curve 2 is used with axis 0, which shows that the curve index and the axis index are
    // separate arguments in the conversions below.
    g.setData(v.data(), 1000, REFRESH_NONE, 2, {}, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value maps to value x 1000 / 100, cut to a whole index. So 12.34 gives 123.4 and reads as
    // 123; 100 would give 1000, one past the end, and is held at 999; -5 is held at 0. The result
    // can therefore index the samples directly.
    struct Case
    {
        float value;
        float bin;
    } cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {50.0f, 500.0f}, {99.95f, 999.0f},
                 {100.0f, 999.0f}, {1e30f, 999.0f}, {nan, 0.0f}, {12.34f, 123.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(g.xValue2Bin(c.value, 2, 0), c.bin) << c.value;
    // Sample count / 2 lies at the middle of the range, the last sample a step short of the end.
    EXPECT_FLOAT_EQ(g.xBin2Value(500.0f, 2, 0), 50.0f);
    // Sample k sits at k x 100 / 1000. The range is split into 1000 steps and not 999, so sample
    // 999 stays at 99.9.
    EXPECT_FLOAT_EQ(g.xBin2Value(999.0f, 2, 0), 99.9f);
}

TEST(GraphTexts, NumbersCarryAnSiPrefix)
{
    // Several cases pin down edges: the prefix is chosen before rounding, so 999.999 becomes
    // 1000.00 and not 1.00k; an empty format means two decimals; zero and NaN give 0.0 whatever
    // format is passed.
    struct Case
    {
        float value;
        const char* format;
        const char* text;
    } cases[] = {
        {1500.0f, "%.2f", "1.50k"},     {-0.0025f, "%.2f", "-2.50m"}, {0.000002f, "%.2f", "2.00u"},
        {1000.0f, "%.2f", "1.00k"},     {999.999f, "", "1000.00"},    {0.0f, "%.5f", "0.0"},
        {2.5e6f, "", "2.50M"},          {3e9f, "%.1f", "3.0G"},      {0.5f, "", "500.00m"},
        {std::numeric_limits<float>::quiet_NaN(), "", "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(kwxGraphModel::getStringFromNumber(c.value, "ignored", c.format)), c.text) << c.value;
}

TEST(GraphTexts, AxisLabels)
{
    // The two axes differ in their smallest prefix. For 0.0004 the y label goes down to micro and
    // reads 400.0u, while the x label stops at milli and reads 0.4m.
    struct Case
    {
        float value;
        const char* y;
        const char* x;
    } cases[] = {
        {0.0f, "0.0", "0.0"},           {0.0004f, "400.0u", "0.4m"}, {0.25f, "250.0m", "250.0m"},
        {12.345f, "12.3", "12.3"},      {-1500.0f, "-1.5k", "-1.5k"}, {22050.0f, "22.1k", "22.1k"},
        {4.0e6f, "4.0M", "4.0M"},       {2.0e9f, "2.0G", "2.0G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(kwxGraphModel::yLabelText(c.value)), c.y) << c.value;
        EXPECT_EQ(s(kwxGraphModel::xLabelText(c.value)), c.x) << c.value;
    }
}

TEST(GraphData, SetDataStoresHidesAndReuses)
{
    Graph g;
    const float a[4] = {1, 2, 3, 4};
    const double d[4] = {0.1, 0.2, 0.3, 0.4};
    // The return value hands back the refresh mode of a call that was carried out. Rejected calls
    // further down return REFRESH_NONE instead, whatever mode was asked for.
    EXPECT_EQ(g.setData(a, 4, REFRESH_LATER, 3, {1, 2, 3}, 1), REFRESH_LATER);
    // Remembered so that the next call can show by address whether the array was reused.
    const float* first = g.curves[3].data;
    EXPECT_EQ(g.curves[3].count, 4);
    EXPECT_EQ(g.curves[3].axis, 1);
    EXPECT_EQ(g.curves[3].colour, (kwxGraphColour{1, 2, 3}));
    EXPECT_TRUE(g.curves[3].valid);
    EXPECT_EQ(g.curves[3].data[2], 3.0f);
    // Same count: the array is reused; the doubles win when both are given.
    EXPECT_EQ(g.setData(a, d, 4, REFRESH_NOW, 3, {}, 0), REFRESH_NOW);
    EXPECT_EQ(g.curves[3].data, first);
    EXPECT_EQ(g.curves[3].data[2], 0.3f);
    // No data hides, keeping the samples; data shows again.
    EXPECT_EQ(g.setData(static_cast<float*>(nullptr), 0, REFRESH_NONE, 3, {}, 0), REFRESH_NONE);
    EXPECT_FALSE(g.curves[3].valid);
    // The flag valid alone decides whether a curve shows. The samples outlive a hiding call, and
    // the read-out uses them even then.
    EXPECT_EQ(g.curves[3].data[2], 0.3f);
    // The mode here is no named one. The samples must be stored all the same, which the flag
    // confirms.
    g.setData(a, 4, static_cast<REFRESH_HOW>(7), 3, {}, 0);
    EXPECT_TRUE(g.curves[3].valid);
    // A different count gets a new array of that count.
    std::vector<float> big(5000, 1.0f);
    g.setData(big.data(), 5000, REFRESH_NONE, 3, {}, 0);
    EXPECT_EQ(g.curves[3].count, 5000);
    EXPECT_EQ(g.curves[3].data[4999], 1.0f);
    // Out-of-range curve or axis indexes change nothing.
    EXPECT_EQ(g.setData(a, 4, REFRESH_NOW, 8, {}, 0), REFRESH_NONE);
    EXPECT_EQ(g.setData(a, 4, REFRESH_NOW, 0, {}, 2), REFRESH_NONE);
    // The call with axis 2 named curve 0, so its samples must still be absent: the indexes are
    // checked before anything is stored.
    EXPECT_EQ(g.curves[0].data, nullptr);
}

TEST(GraphData, SetDataFreesOnlyTheGivenCurvesPolyline)
{
    Graph g;
    std::vector<float> v(50, 0.5f);
    g.setData(v.data(), 50, REFRESH_NONE, 0, {}, 0);
    g.setData(v.data(), 50, REFRESH_NONE, 1, {}, 0);
    // Both polylines are built first, so that a null pointer afterwards can only come from being
    // freed.
    g.buildPoints(0);
    g.buildPoints(1);
    g.setData(v.data(), 50, REFRESH_NONE, 1, {}, 0);
    EXPECT_NE(g.curves[0].points, nullptr);
    EXPECT_EQ(g.curves[1].points, nullptr);
    // The points are measured in pixels of the plot area, so a new size makes them wrong for every
    // curve, not just for one.
    g.setSize(600, 400);
    EXPECT_EQ(g.curves[0].points, nullptr);
}

TEST(GraphAnnotations, TwelveSlotsThenDropped)
{
    Graph g;
    // Thirteen notes for twelve slots. The last must vanish without overwriting slot 11 or
    // starting again at slot 0. The axis -1 marks a note without a point on the graph.
    for (int j = 0; j < 13; ++j)
        g.annotate(static_cast<float>(j), 0.0f, wxString::Format("note %d", j), -1);
    EXPECT_EQ(s(g.annotations[11].text), "note 11");
    for (const VALUE_ANNOTATION& a : g.annotations)
        EXPECT_NE(s(a.text), "note 12");
    // Clearing has to empty the texts, which is how the test recognises a slot as unused.
    g.clearAnnotations();
    for (const VALUE_ANNOTATION& a : g.annotations)
        EXPECT_TRUE(a.text.empty());
}

TEST(GraphLayout, LegendLinesSitFourteenPixelsApart)
{
    Graph g;
    for (const char* t : {"a", "bb", "ccc", "Output (Red)"})
        g.annotate(0.0f, 0.0f, t, -1);
    // Texts are aligned to the right with a gap of 5: the 12 characters of the last one take 72
    // pixels, so it starts at 512 - 72 - 5 = 435.
    const kwxGraphFaceLayout face = g.faceLayout(fixedExtent);
    ASSERT_EQ(face.texts.size(), 4u);
    EXPECT_EQ(face.texts[3].y, 14 * 3 + 5);
    EXPECT_EQ(face.texts[3].x, 512 - 6 * 12 - 5);
    EXPECT_TRUE(face.markers.empty());
    // A note with axis -1 has no place on the graph, so it gets neither marker nor leader.
    EXPECT_TRUE(face.leaders.empty());
}

TEST(GraphLayout, PointMarksHaveLeaderLines)
{
    Graph g;
    g.xMax[0] = 100.0f;
    g.yMax[0] = 10.0f;
    g.annotate(50.0f, 5.0f, "peak", 0);
    const kwxGraphFaceLayout face = g.faceLayout(fixedExtent);
    ASSERT_EQ(face.markers.size(), 1u);
    // Marks are given in control coordinates, so the margin of 45 is added. The point (50, 5) is
    // in the middle of both axes: 422 / 2 = 211 and 310 / 2 = 155.
    EXPECT_EQ(face.markers[0].x, 45 + 211);
    EXPECT_EQ(face.markers[0].y, 45 + 155);
    ASSERT_EQ(face.leaders.size(), 1u);
    // The text "peak" is 24 pixels wide and starts at 512 - 24 - 5 = 483. The leader ends 5 pixels
    // before it, at 478.
    EXPECT_EQ(face.leaders[0].x2, 512.0f - 24.0f - 10.0f);
    EXPECT_EQ(face.leaders[0].y2, 10.0f); // half the text height (11 / 2 = 5) + 14 x 0 + 5
    EXPECT_EQ(face.leaders[0].colour, kwxGraphBlend(g.backgroundColour, kwxGraphColour{}, 0.5f));
}

TEST(GraphLayout, GridLinesFollowThePlotArea)
{
    Graph g;
    g.unitY[0] = "dB";
    g.unitX[0] = "Hz";
    const kwxGraphTemplateLayout t = g.templateLayout(fixedExtent);
    const kwxGraphColour grid = g.gridColour();
    int horizontal = 0, vertical = 0;
    float lastX = 0.0f, lastY = 0.0f;
    for (const kwxGraphLine& l : t.lines) {
        // The layout returns grid lines, ticks and axis lines in one list, so the grid can be told
        // apart only by its colour.
        if (!(l.colour == grid))
            continue;
        if (l.y1 == l.y2) {
            ++horizontal;
            // Overwritten by each line found, so at the end it holds the last one. The check
            // against the bottom edge depends on lines being laid out from top to bottom.
            lastY = l.y1;
        } else {
            ++vertical;
            lastX = l.x1;
        }
    }
    // 310 pixels high: 16 intervals of 19.375, 17 lines; 422 wide: 11 intervals, 12 lines.
    EXPECT_EQ(horizontal, 17);
    EXPECT_EQ(lastY, 355.0f);
    EXPECT_EQ(vertical, 12);
    // The right edge of the plot area, 45 + 422. The intervals divide the width evenly, 422 / 11 =
    // 38.4 each, so the last line falls on the edge and no narrow strip remains.
    EXPECT_FLOAT_EQ(lastX, 467.0f);
    // Nothing of the right axis without its unit: no text right of its plot area.
    for (const kwxGraphText& text : t.texts)
        EXPECT_FALSE(text.x >= 512 - 45 + 4 && text.y < 400 - 45) << s(text.text);
    g.unitY[1] = "Radians";
    const kwxGraphTemplateLayout t2 = g.templateLayout(fixedExtent);
    // Setting the unit switches on the right axis: one more text for the unit itself and one label
    // for each of the 17 horizontal lines.
    EXPECT_EQ(t2.texts.size(), t.texts.size() + 1 + 17);
}

TEST(GraphLayout, LabelsSitOnTheirLines)
{
    Graph g;
    g.unitY[0] = "V";
    g.yMin[0] = 0.0f;
    g.yMax[0] = 16.0f;
    g.xMax[0] = 0.0011f; // x labels in milli, no micro step
    const kwxGraphTemplateLayout t = g.templateLayout(fixedExtent);
    // The top y label: 16.0 with its bottom on the top line.
    bool topFound = false, xFound = false;
    for (const kwxGraphText& text : t.texts) {
        if (s(text.text) == "16.0") {
            topFound = true;
            EXPECT_EQ(text.y, 45 - 12);
            // Labels of the left axis end 2 pixels before the plot area: four characters take 24
            // pixels, so this one starts at 45 - 24 - 2 = 19.
            EXPECT_EQ(text.x, 45 - 24 - 2);
        }
        if (s(text.text) == "0.1m") {
            xFound = true; // the first step right of 0: 0.0011 / 11
            EXPECT_EQ(text.y, 400 - 45 + 5);
        }
    }
    EXPECT_TRUE(topFound);
    EXPECT_TRUE(xFound);
}

TEST(GraphLayout, NothingIsDrawnInAnEmptyPlotArea)
{
    // The margins alone need 90 pixels. Without a guard for this, the negative width would enter
    // each scale and the count of columns.
    Graph g(80, 400); // plot width 80 - 90 < 0
    g.unitY[0] = "dB";
    std::vector<float> v(1000, 0.5f);
    g.setData(v.data(), 1000, REFRESH_NONE, 0, {}, 0);
    g.annotate(0.5f, 0.5f, "mark", 0);
    const kwxGraphTemplateLayout t = g.templateLayout(fixedExtent);
    EXPECT_TRUE(t.lines.empty());
    const kwxGraphFaceLayout face = g.faceLayout(fixedExtent);
    EXPECT_TRUE(face.curves.empty());
    EXPECT_TRUE(face.markers.empty());
    // The curve has samples, yet asking for the face must not build points from a negative number
    // of columns.
    EXPECT_EQ(g.curves[0].pointCount, 0);
}

TEST(GraphCurves, SparseCurvesKeepEverySample)
{
    // With 100 samples for 422 columns no thinning takes place, so the point index equals the
    // sample index. Points lie 422 / 100 = 4.22 pixels apart.
    Graph g;
    g.xMax[0] = 100.0f;
    std::vector<float> v(100);
    for (int k = 0; k < 100; ++k)
        v[k] = static_cast<float>(k) / 100.0f;
    v[10] = -5.0f; // below the axis: on the bottom edge
    v[20] = 3.0f;  // above: not limited
    v[30] = std::numeric_limits<float>::quiet_NaN();
    g.setData(v.data(), 100, REFRESH_NONE, 0, {}, 0);
    g.buildPoints(0);
    ASSERT_EQ(g.curves[0].pointCount, 100);
    for (int k = 0; k < 100; ++k)
        EXPECT_FLOAT_EQ(g.curves[0].points[k].x, 4.22f * static_cast<float>(k)) << k;
    EXPECT_FLOAT_EQ(g.curves[0].points[50].y, 155.0f);
    EXPECT_FLOAT_EQ(g.curves[0].points[10].y, 310.0f);
    // A value of 3 on an axis of 0 to 1 gives (1 - 3) x 310 = -620. Points above the plot area are
    // kept there, so the line leaves the top at its true slope, while points below are held at the
    // bottom edge.
    EXPECT_FLOAT_EQ(g.curves[0].points[20].y, -620.0f);
    // NaN is read as 0, which is the bottom of this axis.
    EXPECT_FLOAT_EQ(g.curves[0].points[30].y, 310.0f);
}

TEST(GraphCurves, DenseCurvesGetOnePointPerColumnOrBin)
{
    Graph g;
    g.xMax[0] = 4096.0f;
    std::vector<float> v(4096);
    // Neighbouring samples differ in this pattern, so a column that took the sample next to its
    // own would be noticed.
    for (int k = 0; k < 4096; ++k)
        v[k] = static_cast<float>(k % 7) / 7.0f;
    g.setData(v.data(), 4096, REFRESH_NONE, 0, {}, 0);
    g.buildPoints(0);
    EXPECT_EQ(g.curves[0].pointCount, 422);
    for (int col = 0; col < 422; ++col) {
        // Without annotations a column shows the one sample that its left edge falls on. The
        // samples between two columns are skipped, about 9 of every 10 here.
        const int bin = static_cast<int>(g.xValue2Bin(g.xPixel2Value(static_cast<float>(col), 0), 0, 0));
        EXPECT_FLOAT_EQ(g.curves[0].points[col].y, g.yValue2Pixel(v[bin], 0)) << col;
    }
    // Zoomed to ten samples: one point per sample, at the first column of each.
    g.zoomXMin[0] = 1000.0f;
    g.zoomXMax[0] = 1010.0f;
    g.freeAllPoints();
    g.buildPoints(0);
    ASSERT_EQ(g.curves[0].pointCount, 10);
    for (int p = 0; p < 10; ++p) {
        const int col = static_cast<int>(g.curves[0].points[p].x);
        // The range of 10 samples is spread over 422 columns, about 42 for each. The column before
        // a point must still belong to the previous sample, which proves that the point sits where
        // its sample begins.
        EXPECT_EQ(g.xValue2Bin(g.xPixel2Value(static_cast<float>(col), 0), 0, 0), 1000.0f + p);
        if (col > 0) {
            EXPECT_EQ(g.xValue2Bin(g.xPixel2Value(static_cast<float>(col - 1), 0), 0, 0), 999.0f + p);
        }
    }
}

TEST(GraphCurves, DenseCurvesKeepPeaksWhenAnnotatedAndHonourTheDrawWindow)
{
    Graph g;
    g.xMax[0] = 4220.0f; // ten samples per column
    std::vector<float> v(4220, 0.0f);
    // Column 1 covers samples 10 to 19. The plain thinning takes sample 10 and misses this peak.
    v[15] = 1.0f; // inside column 1, not its first sample
    g.setData(v.data(), 4220, REFRESH_NONE, 0, {}, 0);
    g.buildPoints(0);
    EXPECT_FLOAT_EQ(g.curves[0].points[1].y, 310.0f);
    // An annotation makes the thinning search each column for its peak, so that a mark set on a
    // maximum does not float above the drawn line.
    g.annotate(15.0f, 1.0f, "peak", 0);
    g.buildPoints(0);
    EXPECT_FLOAT_EQ(g.curves[0].points[1].y, 0.0f);
    g.xDrawMin = 100.0f;
    g.xDrawMax = 200.0f;
    g.buildPoints(0);
    // At ten units per column the window 100 to 200 starts at column 10 and ends at column 20,
    // both included.
    EXPECT_EQ(g.curves[0].pointCount, 11); // columns 10 .. 20
    EXPECT_EQ(g.curves[0].points[0].x, 10.0f);
}

TEST(GraphZoom, DragsZoomAndClicksDoNot)
{
    Graph g(490, 400); // plot width 400
    g.xMax[0] = 100.0f;
    g.yMax[0] = 10.0f;
    // Press and release at the same place leave a band without size, which must not be taken for a
    // zoom into nothing.
    g.pressAt(100, 100);
    EXPECT_FALSE(g.releaseZoom()); // a click
    int x, y, w, h;
    EXPECT_FALSE(g.rubberBand(&x, &y, &w, &h));
    g.pressAt(100, 100);
    // The band is 100 wide but 0 high. Zooming into it would give the y axis an empty range, so it
    // is refused just like a click.
    g.dragTo(200, 100); // horizontal only
    EXPECT_FALSE(g.rubberBand(&x, &y, &w, &h));
    EXPECT_FALSE(g.releaseZoom());
    EXPECT_EQ(g.zoomXMax[0], 0.0f);
    // Left half, dragged right to left and bottom to top.
    g.pressAt(45 + 200, 45 + 310);
    // The drag ends above and to the left of where it began. The band must come out with its
    // corner at the top left and positive sizes.
    g.dragTo(45, 45);
    ASSERT_TRUE(g.rubberBand(&x, &y, &w, &h));
    EXPECT_EQ(x, 45);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 310);
    // Cleared by hand, so that a true value afterwards can come only from the release. The axis
    // labels depend on the zoom and have to be drawn again.
    g.templateDirty = false;
    EXPECT_TRUE(g.releaseZoom());
    EXPECT_FLOAT_EQ(g.zoomXMin[0], 0.0f);
    EXPECT_FLOAT_EQ(g.zoomXMax[0], 50.0f);
    EXPECT_FLOAT_EQ(g.zoomYMin[0], 0.0f);
    EXPECT_FLOAT_EQ(g.zoomYMax[0], 10.0f);
    EXPECT_TRUE(g.templateDirty);
    // The drag positions go back to 0, so the finished drag leaves no rubber band behind.
    EXPECT_EQ(g.dragStartX, 0);
    // A second drag zooms into the zoomed range.
    g.pressAt(45 + 200, 45);
    // The right half of the zoomed axis, 0 to 50, is 25 to 50. The upper half of the y axis, 0 to
    // 10, starts at 5. Using the full range instead would give 50 to 100.
    g.dragTo(45 + 400, 45 + 155);
    EXPECT_TRUE(g.releaseZoom());
    EXPECT_FLOAT_EQ(g.zoomXMin[0], 25.0f);
    EXPECT_FLOAT_EQ(g.zoomXMax[0], 50.0f);
    EXPECT_FLOAT_EQ(g.zoomYMin[0], 5.0f);
    g.zoomOutFull();
    EXPECT_EQ(g.zoomXMin[0], 0.0f);
    EXPECT_EQ(g.zoomXMax[0], 0.0f);
    // With the limits back at 0 the scale uses xMin and xMax again, so pixel 200 of 400 reads 50.
    EXPECT_FLOAT_EQ(g.xPixel2Value(200.0f, 0), 50.0f);
}

namespace {

// 1024 samples in dB over 0 .. 22050 Hz, one bin per pixel column.
struct DbGraph : Graph
{
    // The 90 pixels are the two margins, leaving a plot width of exactly 1024.
    DbGraph() : Graph(1024 + 90, 400)
    {
        xMax[0] = 22050.0f;
        yMin[0] = -30.0f;
        yMax[0] = 0.0f;
        unitX[0] = "Hz";
        unitY[0] = "dB";
    }
    void plot(const std::vector<float>& v) { setData(v.data(), static_cast<int>(v.size()), REFRESH_NONE, 0, {}, 0); }
};

std::string bandLine(const wxString& tip)
{
    // Takes the text from the bandwidth line to the end of the tip, so it expects that line to be
    // the last. An empty result means that the tip has none.
    const std::string t = s(tip);
    const auto at = t.find("\nBandwidth");
    return at == std::string::npos ? std::string() : t.substr(at + 1);
}

} // namespace

TEST(GraphReadout, BandwidthAroundTheCursor)
{
    // Sample k lies at k x 22050 / 1024 Hz, so 40 gives 861 and 90 gives 1938. A side that never
    // falls by 3 dB shows < or > in place of a number, and with neither side the line is left out.
    struct Case
    {
        int leftDrop;  // sample at -13 dB on the left, -1 for none
        int rightDrop; // on the right
        const char* band;
    } cases[] = {
        {40, 90, "Bandwidth: 861 - 1938 Hz (+/-3dB)"},
        {-1, 90, "Bandwidth: < - 1938 Hz (+/-3dB)"},
        {40, -1, "Bandwidth: 861 - > Hz (+/-3dB)"},
        {-1, -1, ""},
    };
    for (const Case& c : cases) {
        DbGraph g;
        // At 1 dB below the cursor's sample this stays within the 3 dB limit, so the search has to
        // walk on through it to the samples at -13.
        std::vector<float> v(1024, -11.0f);
        for (int k = 55; k <= 65; ++k)
            v[k] = -10.0f; // the cursor's sample, whichever way its bin rounds
        if (c.leftDrop >= 0) {
            v[c.leftDrop] = -13.0f;
            for (int k = 0; k < c.leftDrop; ++k)
                v[k] = -20.0f;
        }
        if (c.rightDrop >= 0) {
            v[c.rightDrop] = -13.0f;
            for (int k = c.rightDrop + 1; k < 1024; ++k)
                v[k] = -20.0f;
        }
        g.plot(v);
        wxString tip;
        // Column 60 of the plot area. The row has no influence on the band, but it must lie inside
        // the plot area for a tip to be made.
        ASSERT_TRUE(g.readout(45 + 60, 100, tip));
        EXPECT_EQ(bandLine(tip), c.band);
    }
}

TEST(GraphReadout, TextOfTheCursorAndTheCurve)
{
    Graph g(490, 400); // 400 x 310
    g.xMax[0] = 100.0f;
    // With 310 units on 310 rows a row equals one unit, so row 10 reads 300.
    g.yMax[0] = 310.0f;
    g.unitX[0] = "s";
    g.unitY[0] = "V";
    std::vector<float> v(100);
    for (int k = 0; k < 100; ++k)
        v[k] = 2.0f * static_cast<float>(k);
    g.setData(v.data(), 100, REFRESH_NONE, 0, {}, 0);
    wxString tip;
    ASSERT_TRUE(g.readout(45 + 200, 45 + 10, tip)); // x 50, y 300, sample 50 = 100
    // The first line gives the place of the pointer, the second the curve's own value at the same
    // x. They differ on purpose here, 300 against 100, so a mix-up shows.
    EXPECT_EQ(s(tip), "Cursor position: 50.00s = 300.00V\n\nGraph values: 50.00s = 100.00V");
    // Margins and outside the plot area: no tip.
    EXPECT_FALSE(g.readout(44, 100, tip));
    // The plot area includes its first column and row but not the ones at 45 + 400 and 45 + 310,
    // so the column passed to the scales stays below the plot width.
    EXPECT_FALSE(g.readout(45 + 400, 100, tip));
    EXPECT_FALSE(g.readout(100, 45 + 310, tip));
    // A hidden curve 0 still answers; an empty one does not.
    g.setData(static_cast<float*>(nullptr), 0, REFRESH_NONE, 0, {}, 0);
    EXPECT_TRUE(g.readout(100, 100, tip));
    // Only curve 1 gets samples here: the read-out looks at curve 0 alone and does not fall back
    // to another.
    Graph empty(490, 400);
    empty.setData(v.data(), 100, REFRESH_NONE, 1, {}, 0);
    EXPECT_FALSE(empty.readout(100, 100, tip));
}

TEST(GraphReadout, APercentUnitShowsLiterally)
{
    Graph g(490, 400);
    g.xMax[0] = 100.0f;
    g.yMax[0] = 100.0f;
    g.unitX[0] = "Hz";
    g.unitY[0] = "%";
    std::vector<float> v(100, 10.0f);
    g.setData(v.data(), 100, REFRESH_NONE, 0, {}, 0);
    wxString tip;
    ASSERT_TRUE(g.readout(45 + 200, 45 + 155, tip));
    // The tip text serves as a printf format for the control's value.
    char shown[256];
    // Each percent sign in the tip must be doubled, so that this call prints it once. The tip has
    // no conversion for the value 0.5, which is therefore ignored.
    std::snprintf(shown, sizeof shown, s(tip).c_str(), 0.5);
    EXPECT_STREQ(shown, "Cursor position: 50.00Hz = 50.00%\n\nGraph values: 50.00Hz = 10.00%");
}

TEST(GraphReadout, AfterAZoomTheCursorIsZoomedAndTheBinIsNot)
{
    Graph g(490, 400);
    g.xMax[0] = 100.0f;
    g.yMax[0] = 10.0f;
    std::vector<float> v(100);
    for (int k = 0; k < 100; ++k)
        v[k] = static_cast<float>(k);
    g.setData(v.data(), 100, REFRESH_NONE, 0, {}, 0);
    // Set directly and not by a drag, so the limits are exact. Pixel 200 of 400 now reads 55.
    g.zoomXMin[0] = 50.0f;
    g.zoomXMax[0] = 60.0f;
    wxString tip;
    ASSERT_TRUE(g.readout(45 + 200, 45 + 155, tip));
    // The sample index comes from the full range 0 to 100, giving sample 55. Working it out from
    // the zoomed range would give sample 50. Without units the numbers stand alone.
    EXPECT_EQ(s(tip), "Cursor position: 55.00 = 5.00\n\nGraph values: 55.00 = 55.00");
}

TEST(GraphXrc, SkinAttributes)
{
    EXPECT_EQ(s(kwxGraphCutTrailingSeparator("skins/")), "skins");
    EXPECT_EQ(s(kwxGraphCutTrailingSeparator("skins\\")), "skins");
    // One separator is removed and not the whole run, and a backslash counts as one too.
    EXPECT_EQ(s(kwxGraphCutTrailingSeparator("skins//")), "skins/");
    EXPECT_EQ(s(kwxGraphCutTrailingSeparator("skins")), "skins");
    EXPECT_EQ(kwxGraphReadFloat("8"), 8.0f);
    // Blanks before the number and text after it are skipped. Text without a number gives 0, which
    // is not the same as the negative value that marks a plain linear axis.
    EXPECT_EQ(kwxGraphReadFloat(" 2.5x"), 2.5f);
    EXPECT_EQ(kwxGraphReadFloat("-1"), -1.0f);
    EXPECT_EQ(kwxGraphReadFloat("none"), 0.0f);
}

TEST(AutoGraph, OnlyTheReturnKeyShowsAWindow)
{
    EXPECT_TRUE(kwxAutoGraphWanted(13));
    for (int key : {0, 10, 27, 32, 370})
        EXPECT_FALSE(kwxAutoGraphWanted(key)) << key;
}

TEST(AutoGraph, RangesUnitsAndColours)
{
    Graph g;
    const float first[5] = {-2.0f, 0.0f, 8.0f, 3.0f, 1.0f};
    const float second[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // The first array spans 10, so a margin of a tenth gives -3 to 9. For a constant array that
    // margin would be 0 and the axis empty, so 1 is taken on both sides instead.
    kwxAutoGraphFill(g, first, 5, 0.0f, 22050.0f, second, 8.0f, "dB", "Radians", "Hz");
    EXPECT_FLOAT_EQ(g.yMin[0], -3.0f);
    EXPECT_FLOAT_EQ(g.yMax[0], 9.0f);
    EXPECT_FLOAT_EQ(g.yMin[1], 0.0f); // a constant array: +-1
    EXPECT_FLOAT_EQ(g.yMax[1], 2.0f);
    EXPECT_EQ(s(g.unitY[0]), "dB");
    EXPECT_EQ(s(g.unitY[1]), "Radians");
    EXPECT_EQ(s(g.unitX[0]), "Hz");
    EXPECT_EQ(s(g.unitX[1]), "Hz");
    EXPECT_EQ(g.xMax[1], 22050.0f);
    EXPECT_EQ(g.alinearityX[0], 8.0f);
    EXPECT_EQ(g.alinearityX[1], 8.0f);
    EXPECT_EQ(g.curves[0].colour, (kwxGraphColour{0, 0, 0}));
    // The curve keeps the colour it was given, but once axisColourSet is true for its axis,
    // curveColour returns the axis colour. Both values are checked, since a change to either would
    // alter the drawing or the fallback.
    EXPECT_EQ(g.curves[1].colour, (kwxGraphColour{170, 50, 50}));
    EXPECT_EQ(g.curves[1].axis, 1);
    EXPECT_TRUE(g.axisColourSet[1]);
    EXPECT_EQ(g.curveColour(1), (kwxGraphColour{160, 80, 80}));
    EXPECT_EQ(g.yAxisColour(1), (kwxGraphColour{160, 80, 80}));
    EXPECT_FALSE(g.axisColourSet[0]);
}

TEST(AutoGraph, DoubleFormWithOnlyTheFirstArray)
{
    Graph g;
    const double first[3] = {-2.0, 8.0, 3.0};
    // A null second array leaves the right axis without unit, data and colour. The cast gives the
    // null pointer the same element type as the first array.
    kwxAutoGraphFill(g, first, 3, 0.0f, 1.0f, static_cast<const double*>(nullptr), -1.0f, "V", "", "s");
    EXPECT_FLOAT_EQ(g.yMin[0], -3.0f);
    EXPECT_FLOAT_EQ(g.yMax[0], 9.0f);
    EXPECT_TRUE(g.unitY[1].empty());
    EXPECT_EQ(g.curves[1].data, nullptr);
    EXPECT_FALSE(g.axisColourSet[1]);
    ASSERT_EQ(g.curves[0].count, 3);
    EXPECT_EQ(g.curves[0].data[1], 8.0f);
}

TEST(AutoGraph, TheRightAxisIsDrawnInItsColour)
{
    Graph g;
    const float first[3] = {0.0f, 1.0f, 2.0f};
    const float second[3] = {-1.0f, 0.0f, 1.0f};
    kwxAutoGraphFill(g, first, 3, 0.0f, 22050.0f, second, 8.0f, "dB", "Radians", "Hz");
    const kwxGraphTemplateLayout t = g.templateLayout(fixedExtent);
    const kwxGraphColour red{160, 80, 80};
    int rightLabels = 0, redLines = 0;
    for (const kwxGraphText& text : t.texts) {
        // Labels of the right axis start 4 pixels beyond the plot area, at 471. Their x position
        // is what separates them from the other texts.
        if (text.x == 512 - 45 + 4) {
            ++rightLabels;
            EXPECT_EQ(text.colour, red) << s(text.text);
        }
        if (s(text.text) == "Radians") {
            EXPECT_EQ(text.colour, red);
        }
        if (s(text.text) == "dB") {
            EXPECT_EQ(text.colour, g.scaleColour());
        }
    }
    for (const kwxGraphLine& l : t.lines)
        redLines += l.colour == red ? 1 : 0;
    EXPECT_EQ(rightLabels, 17);
    // One tick for each of the 17 labels plus the axis line. The grid is not in this colour and so
    // does not count.
    EXPECT_EQ(redLines, 17 + 1); // ticks and the vertical axis line
    const kwxGraphFaceLayout face = g.faceLayout(fixedExtent);
    ASSERT_EQ(face.curves.size(), 2u);
    EXPECT_EQ(face.curves[0].curve, 0);
    EXPECT_EQ(face.curves[0].colour, (kwxGraphColour{0, 0, 0}));
    EXPECT_EQ(face.curves[1].curve, 1);
    EXPECT_EQ(face.curves[1].colour, red);
    // The points are relative to the plot area, so the margin is passed along as an offset and is
    // not added to each point.
    EXPECT_EQ(face.curves[1].dx, 45);
    EXPECT_EQ(face.curves[1].opacity, 0.5f);
}

namespace {

// A graph with a curve on each axis (one sparse, one denser than the plot is
// wide), a point mark on each axis and a legend line: every kind of output.
struct FullGraph : Graph
{
    FullGraph()
    {
        // Both axes get the same ranges, so a hostile value in one of them can be told from the
        // effect on the other.
        for (int i = 0; i < 2; ++i) {
            xMax[i] = 100.0f;
            yMin[i] = -1.0f;
            yMax[i] = 1.0f;
            unitY[i] = "dB";
        }
        unitX[0] = "Hz";
        sparse.resize(50);
        dense.resize(2000);
        for (std::size_t k = 0; k < sparse.size(); ++k)
            sparse[k] = std::sin(0.3f * static_cast<float>(k));
        for (std::size_t k = 0; k < dense.size(); ++k)
            dense[k] = std::cos(0.01f * static_cast<float>(k));
        setData(sparse.data(), static_cast<int>(sparse.size()), REFRESH_NONE, 0, {}, 0);
        setData(dense.data(), static_cast<int>(dense.size()), REFRESH_NONE, 1, {}, 1);
        // The order matters: this becomes slot 0 and the next note slot 1, and the table of fields
        // below writes to those slots by number.
        annotate(50.0f, 0.5f, "left", 0);
        annotate(25.0f, -0.5f, "right", 1);
        annotate(0.0f, 0.0f, "legend", -1);
    }
    std::vector<float> sparse;
    std::vector<float> dense;
};

bool within(float v, float low, float high)
{
    // Both limits belong to the range. NaN and the infinities are refused first, so callers need
    // no check of their own.
    return std::isfinite(v) && v >= low && v <= high;
}

} // namespace

// Whatever value lands in the model (a NaN or infinity from a measurement, a
// number far beyond any pixel), every drawn thing stays finite and near the
// control: a point mark that cannot be placed is left out, never turned into
// an integer that overflows when the marker image is centred on it.
TEST(GraphHostileValues, NothingOverflowsAndUnplaceableMarksAreLeftOut)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Besides values that are not finite, the list holds finite ones that overflow when squared or
    // subtracted, such as 3e38 and -3e38, and tiny ones that leave a range or zoom almost empty.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, static_cast<float>(1e300),
                            static_cast<float>(-1e300), 3e38f, -3e38f, 1e30f, -1e30f, 1e-30f, -1e-30f, 0.0f};
    struct Field
    {
        const char* name;
        std::function<void(FullGraph&, float)> set;
        // An annotation's own value: not finite, or far beyond the control,
        // leaves its mark out.
        bool annotation;
    };
    // Most entries write straight into the model, passing by whatever setData might do to a value
    // on its way in. The entries that call setData cover that way as well.
    const Field fields[] = {
        {"annotation x, axis 0", [](FullGraph& g, float v) { g.annotations[0].x = v; }, true},
        {"annotation y, axis 0", [](FullGraph& g, float v) { g.annotations[0].y = v; }, true},
        {"annotation x, axis 1", [](FullGraph& g, float v) { g.annotations[1].x = v; }, true},
        {"annotation y, axis 1", [](FullGraph& g, float v) { g.annotations[1].y = v; }, true},
        {"one sparse sample", [](FullGraph& g, float v) { g.curves[0].data[7] = v; }, false},
        {"one dense sample", [](FullGraph& g, float v) { g.curves[1].data[700] = v; }, false},
        {"every dense sample",
         [](FullGraph& g, float v) {
             std::vector<float> d(2000, v);
             g.setData(d.data(), 2000, REFRESH_NONE, 1, {}, 1);
         },
         false},
        {"double samples",
         [](FullGraph& g, float v) {
             // The factor makes even 1e30 too large for a float, so values that are still finite
             // as doubles have to survive the step down to the float samples.
             std::vector<double> d(50, static_cast<double>(v) * 1e10);
             g.setData(d.data(), 50, REFRESH_NONE, 0, {}, 0);
         },
         false},
        {"xMin[0]", [](FullGraph& g, float v) { g.xMin[0] = v; }, false},
        {"xMax[0]", [](FullGraph& g, float v) { g.xMax[0] = v; }, false},
        {"yMin[0]", [](FullGraph& g, float v) { g.yMin[0] = v; }, false},
        {"yMax[0]", [](FullGraph& g, float v) { g.yMax[0] = v; }, false},
        {"xMin[1]", [](FullGraph& g, float v) { g.xMin[1] = v; }, false},
        {"yMax[1]", [](FullGraph& g, float v) { g.yMax[1] = v; }, false},
        {"zoomXMin[0]", [](FullGraph& g, float v) { g.zoomXMin[0] = v; }, false},
        {"zoomXMax[0]", [](FullGraph& g, float v) { g.zoomXMax[0] = v; }, false},
        {"zoomYMin[0]", [](FullGraph& g, float v) { g.zoomYMin[0] = v; }, false},
        {"zoomYMax[1]", [](FullGraph& g, float v) { g.zoomYMax[1] = v; }, false},
        {"alinearityX[0]", [](FullGraph& g, float v) { g.alinearityX[0] = v; }, false},
        {"alinearityX[1]", [](FullGraph& g, float v) { g.alinearityX[1] = v; }, false},
        {"xDrawMin", [](FullGraph& g, float v) { g.xDrawMin = v; }, false},
        {"xDrawMax", [](FullGraph& g, float v) { g.xDrawMax = v; }, false},
    };
    for (const Field& f : fields) {
        for (float v : values) {
            SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(v));
            // A fresh graph for each pair of field and value, so that no failure can stem from an
            // earlier value.
            FullGraph g;
            f.set(g, v);
            const float w = static_cast<float>(g.getWidth());
            const float h = static_cast<float>(g.getHeight());
            const kwxGraphTemplateLayout t = g.templateLayout(fixedExtent);
            for (const kwxGraphLine& l : t.lines) {
                // One control size of slack on either side: a line may start outside the control,
                // but its coordinates still fit easily into an integer.
                EXPECT_TRUE(within(l.x1, -w, 2 * w) && within(l.x2, -w, 2 * w)) << l.x1 << " " << l.x2;
                EXPECT_TRUE(within(l.y1, -h, 2 * h) && within(l.y2, -h, 2 * h)) << l.y1 << " " << l.y2;
            }
            for (const kwxGraphText& s : t.texts) {
                EXPECT_TRUE(s.x > -w && s.x < 2 * w && s.y > -h && s.y < 2 * h) << s.x << " " << s.y;
                // Guards against a number written out in full: 3e38 has 39 digits before the
                // decimal point.
                EXPECT_LT(s.text.length(), 64u);
            }
            const kwxGraphFaceLayout face = g.faceLayout(fixedExtent);
            // Curve points need only be finite. They may lie far above the control, as values
            // beyond the top of the axis are not limited.
            for (const kwxGraphPolyline& c : face.curves)
                for (int k = 0; k < c.count; ++k)
                    EXPECT_TRUE(std::isfinite(c.points[k].x) && std::isfinite(c.points[k].y)) << k;
            // Marks stay within one control size of the control, so that the
            // marker image can be centred on them in plain integers.
            for (const kwxGraphMarker& m : face.markers)
                EXPECT_TRUE(m.x > -w && m.x < 2 * w && m.y > -h && m.y < 2 * h) << m.x << " " << m.y;
            for (const kwxGraphLine& l : face.leaders)
                EXPECT_TRUE(within(l.x1, -w, 2 * w) && within(l.y1, -h, 2 * h)) << l.x1 << " " << l.y1;
            // A mark that is left out must take its leader with it, otherwise a line would point
            // at nothing.
            EXPECT_EQ(face.leaders.size(), face.markers.size());
            EXPECT_EQ(face.texts.size(), 3u); // the annotation texts are drawn whatever their points
            if (f.annotation) {
                // Of the two point marks the one with the bad value goes and the other stays. Tiny
                // values and 0 are ordinary positions, so both marks remain for them.
                EXPECT_EQ(face.markers.size(), std::isfinite(v) && std::fabs(v) < 1e6f ? 2u : 1u);
            }
            // The read-out over the whole control and a zoom drag stay finite.
            for (int y = 0; y < g.getHeight(); y += 37)
                for (int x = 0; x < g.getWidth(); x += 41) {
                    wxString tip;
                    g.readout(x, y, tip);
                    EXPECT_LT(tip.length(), 400u);
                }
            // Whether this drag zooms depends on the hostile value, so the result is not checked.
            // What matters is that the marks still hold their bounds after the zoom limits were
            // worked out from a damaged range.
            g.pressAt(100, 100);
            g.dragTo(300, 250);
            g.releaseZoom();
            const kwxGraphFaceLayout zoomed = g.faceLayout(fixedExtent);
            for (const kwxGraphMarker& m : zoomed.markers)
                EXPECT_TRUE(m.x > -w && m.x < 2 * w && m.y > -h && m.y < 2 * h) << m.x << " " << m.y;
        }
    }
}
