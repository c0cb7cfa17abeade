// Drawing primitives: lines, boxes, outlines, etched frames, the corner
// highlight, the vertical bar, single pixels and the horizontal scroll.
#include "kwxBitmap.h"
#include "kwxBitmapTestSupport.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

// Argb holds alpha first, then red, green and blue. Alpha 200 differs from the three colour values
// and from full opacity, so a drawing call that rewrites alpha shows up in changed().
const Argb kGrey{200, 100, 100, 100};

kwxBitmap greyRaster(int w, int h, const Argb& v = kGrey)
{
    kwxBitmap b(w, h);
    fill(b, v);
    return b;
}

// Pixels that differ from the uniform fill.
std::set<std::pair<int, int>> changed(const kwxBitmap& b, const Argb& v)
{
    // The comparison covers all four channels. A pixel drawn in exactly the fill value does not
    // count, so the tests draw in colours other than their fill.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (px(b, x, y) != v)
                out.insert({x, y});
    return out;
}

} // namespace

TEST(kwxBitmapDraw, LinesOnTheBorderLeaveTheRasterUnchanged)
{
    struct Case
    {
        float x0, y0, x1, y1;
    };
    // The first four lines run along the four edges of the raster, at coordinate 0 or 9. The fifth
    // lies inside it but has length zero.
    const Case cases[] = {{0, 0, 9, 0}, {0, 0, 0, 9}, {0, 9, 9, 9}, {9, 0, 9, 9}, {5, 5, 5, 5}};
    for (const Case& c : cases) {
        kwxBitmap b = greyRaster(10, 10);
        b.drawLine(c.x0, c.y0, c.x1, c.y1, *wxRED, 1.0f);
        EXPECT_TRUE(changed(b, kGrey).empty()) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(kwxBitmapDraw, SampleOnAPixelGivesItTheColourAlone)
{
    using Set = std::set<std::pair<int, int>>;
    struct Case
    {
        float x0, y0, x1, y1;
        Set touched;
    };
    // (3, 4) to (4, 4): samples at 3 (weight 1) and 4 (weight 0).
    // (2, 4) to (4.5, 4): samples at 2, 3 (weight 1) and 4 (weight 0.5).
    const Case cases[] = {
        {3.0f, 4.0f, 4.0f, 4.0f, Set{{3, 4}}},
        {3.0f, 4.0f, 3.0f, 5.0f, Set{{3, 4}}},
        {2.0f, 4.0f, 4.5f, 4.0f, Set{{2, 4}, {3, 4}, {4, 4}}},
    };
    for (const Case& c : cases) {
        kwxBitmap b = greyRaster(10, 10);
        // Three different channel values, so that swapped channels would fail the comparison
        // below.
        b.drawLine(c.x0, c.y0, c.x1, c.y1, wxColour(250, 20, 40), 1.0f);
        // A sample of weight 0 leaves its pixel as it was, which is why the end point (4, 4) is
        // missing from the first set.
        EXPECT_EQ(changed(b, kGrey), c.touched);
        // On whole coordinates a sample does not spread to its neighbours: at weight 1 the line
        // colour replaces the grey, and alpha stays 200. (3, 4) has weight 1 in all three cases.
        EXPECT_EQ(px(b, 3, 4), (Argb{200, 250, 20, 40}));
    }
    kwxBitmap b = greyRaster(10, 10);
    b.drawLine(2.0f, 4.0f, 4.5f, 4.0f, wxColour(250, 20, 40), 1.0f);
    // The last sample blends at 0.5: 100 + 0.5 * (250 - 100) = 175, 100 - 0.5 * 80 = 60 and 100 -
    // 0.5 * 60 = 70.
    EXPECT_EQ(px(b, 4, 4), (Argb{200, 175, 60, 70}));
}

TEST(kwxBitmapDraw, LineOfLengthTenAndAHalfHasElevenSamplesTheLastAtHalfStrength)
{
    kwxBitmap b = greyRaster(20, 10, {255, 0, 0, 0});
    b.drawLine(2.5f, 5.5f, 13.0f, 5.5f, wxColour(200, 200, 200), 1.0f);
    // Each sample at (k + 0.5, 5.5) spreads a quarter of its weight on four pixels.
    // Columns 2..12 are sampled at 2.5 .. 12.5; the last with weight 0.5.
    // Column 2 gets only the left half of sample 2.5: 200 * 0.25 = 50.
    EXPECT_EQ(px(b, 2, 5)[1], 50);
    // Column 3: right half of sample 2.5 (k = .25), then left half of 3.5 (k = .25): 50, then 50 + 150 * .25 = 87.
    EXPECT_EQ(px(b, 3, 5)[1], 87);
    // Column 13: right part of the last sample only, weight 0.5 * 0.25.
    EXPECT_EQ(px(b, 13, 5)[1], 25);
    // y = 5.5 lies halfway between rows 5 and 6, so both get the same share: 200 * 0.5 * 0.25 =
    // 25.
    EXPECT_EQ(px(b, 13, 6)[1], 25);
    // The samples end at x = 12.5, which reaches columns 12 and 13 only; likewise the first, at
    // 2.5, does not reach column 1.
    EXPECT_EQ(px(b, 14, 5)[1], 0);
    EXPECT_EQ(px(b, 1, 5)[1], 0);
    // Alpha is never touched.
    EXPECT_EQ(px(b, 7, 5)[0], 255);
}

TEST(kwxBitmapDraw, NonFiniteAndHugeLinesAreSafe)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    kwxBitmap b = greyRaster(16, 16);
    b.drawLine(nan, 1, 5, 5, *wxRED, 1);
    b.drawLine(1, 1, inf, 5, *wxRED, 1);
    b.drawLine(-inf, -inf, inf, inf, *wxRED, 1);
    // One NaN or infinite coordinate is enough to drop the whole line, even the last one, whose
    // ends lie on opposite sides of the raster.
    EXPECT_TRUE(changed(b, kGrey).empty());
    // A very long line through the raster still draws where it crosses it.
    b.drawLine(-1e9f, 8.0f, 1e9f, 8.0f, *wxRED, 1);
    EXPECT_FALSE(changed(b, kGrey).empty());
    // At y = 8.0 the weight belongs to row 8. Row 9 is accepted too, as the row a sample with a
    // small fraction in y would spread to.
    for (const auto& p : changed(b, kGrey))
        EXPECT_TRUE(p.second == 8 || p.second == 9) << p.first << "," << p.second;
    // And one that misses it draws nothing.
    kwxBitmap c = greyRaster(16, 16);
    c.drawLine(-1e9f, 40.0f, 1e9f, 40.0f, *wxRED, 1);
    EXPECT_TRUE(changed(c, kGrey).empty());
}

TEST(kwxBitmapDraw, DrawLinesNeedsTwoPointsAndDrawsEachSegment)
{
    kwxBitmap b = greyRaster(20, 20);
    const wxRealPoint one[] = {{3, 3}};
    {
        // The inner scope limits the capture to the call with a single point, which must warn and
        // draw nothing.
        ulxLogCapture log;
        b.DrawLines(1, one, *wxRED, 1, 0, 0);
        EXPECT_TRUE(log.contains("Need more than 1 point to draw a line. Duh.", ULX_LOG_WARNING));
    }
    EXPECT_TRUE(changed(b, kGrey).empty());
    const wxRealPoint three[] = {{2, 2}, {8, 2}, {8, 9}};
    // The last two arguments are an offset added to each point: (2, 2), (8, 2), (8, 9) become (3,
    // 3), (9, 3), (9, 10), the ends of the two lines drawn below.
    b.DrawLines(3, three, *wxRED, 1, 1, 1);
    kwxBitmap c = greyRaster(20, 20);
    c.drawLine(3, 3, 9, 3, *wxRED, 1);
    c.drawLine(9, 3, 9, 10, *wxRED, 1);
    EXPECT_TRUE(samePixels(b, c));
    // Two blank rasters would also compare equal, so this makes sure that something was drawn.
    EXPECT_FALSE(changed(b, kGrey).empty());
}

TEST(kwxBitmapDraw, FillBoxClipsToTheRasterAndTheWindow)
{
    struct Case
    {
        // The box runs from x1, y1 up to but not including x2, y2. The other four are the window's
        // left, top, right and bottom, where -1 sets no limit on that side.
        int x1, y1, x2, y2, cl, ct, cr, cb;
        int left, top, right, bottom; // filled columns left..right-1, rows top..bottom-1
    };
    // The filled area is the overlap of box, window and raster. In the fourth case the box 2..7
    // meets a window of columns 3..5 and row 4, which leaves three pixels. The last two cases, a
    // box of no width and one right of the raster, fill nothing.
    const Case cases[] = {
        {-5, 2, 10, 6, -1, -1, -1, -1, 0, 2, 10, 6},
        {-5, 2, 10, 6, 3, -1, -1, -1, 3, 2, 10, 6},
        {15, 15, 40, 40, -1, -1, -1, -1, 15, 15, 20, 20},
        {2, 2, 8, 8, 3, 4, 6, 5, 3, 4, 6, 5},
        {5, 5, 5, 9, -1, -1, -1, -1, 0, 0, 0, 0},
        {25, 2, 30, 6, -1, -1, -1, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kwxBitmap b = greyRaster(20, 20);
        b.fillBox(wxColour(1, 2, 3), c.x1, c.y1, c.x2, c.y2, c.cl, c.ct, c.cr, c.cb);
        std::set<std::pair<int, int>> expected;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                expected.insert({x, y});
        EXPECT_EQ(changed(b, kGrey), expected) << c.x1 << "," << c.y1;
        // An empty case has no filled pixel to probe; its 0, 0 is only a placeholder.
        if (!expected.empty()) {
            EXPECT_EQ(px(b, c.left, c.top), (Argb{200, 1, 2, 3}));
        }
    }
}

TEST(kwxBitmapDraw, RectangleOutlineLeavesTheLastRow)
{
    kwxBitmap b = greyRaster(10, 10);
    wxRect r(0, 0, 10, 10);
    b.drawRectangle(r, wxColour(9, 9, 9));
    std::set<std::pair<int, int>> expected;
    // The bottom side lies on row 8, that is y + height - 2, so row 9 stays grey. The horizontal
    // sides stop at column 8; column 9 comes from the right side.
    for (int x = 0; x <= 8; ++x) {
        expected.insert({x, 0});
        expected.insert({x, 8});
    }
    for (int y = 0; y <= 8; ++y) {
        expected.insert({0, y});
        expected.insert({9, y});
    }
    EXPECT_EQ(changed(b, kGrey), expected);
    // Rectangles partly or wholly outside never write outside the raster.
    const wxRect outside[] = {{-3, -3, 5, 5}, {8, 8, 10, 10}, {0, -1, 10, 1}, {30, 30, 4, 4}, {-5, 0, 3, 2}};
    for (const wxRect& o : outside) {
        kwxBitmap c = greyRaster(10, 10);
        c.drawRectangle(o, *wxRED);
        // The bounds are those of the outline above, without the last row. For {0, -1, 10, 1} they
        // ask for a row of at least -1 and at most -2, so any changed pixel fails.
        for (const auto& p : changed(c, kGrey))
            EXPECT_TRUE(p.first >= o.x && p.first <= o.x + o.width - 1 && p.second >= o.y && p.second <= o.y + o.height - 2);
    }
}

TEST(kwxBitmapDraw, EtchedRectangleByAmountMatchesTheWorkedExample)
{
    kwxBitmap b = greyRaster(20, 20, {255, 128, 128, 128});
    b.DrawEtchedRectangle(wxRect(0, 0, 10, 10), 64);
    // The amount works on the pixels already there. This corner falls by twice the amount, 128 - 2
    // * 64 = 0, while the rest of the top side starts at 67 and rises by 3 a pixel.
    EXPECT_EQ(px(b, 0, 0), (Argb{255, 0, 0, 0}));
    const int top[] = {67, 70, 73, 76, 79, 82, 85, 88};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(px(b, i + 1, 0), (Argb{255, top[i], top[i], top[i]})) << i + 1;
    // The right side is lightened instead, and more so further down. It includes the corner in row
    // 0.
    const int right[] = {160, 162, 165, 168, 171, 174, 177, 180, 183};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(px(b, 9, i)[2], right[i]) << i;
    EXPECT_EQ(px(b, 0, 8)[1], 120);
    // As with the plain outline, the rectangle's last row is left alone.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(px(b, x, 9), (Argb{255, 128, 128, 128}));
}

TEST(kwxBitmapDraw, EtchedRectangleByColourShadesAndSwaps)
{
    // Colour 100: light 164, dark 36; gradient steps 0.5 / 10 along every side.
    struct Case
    {
        bool swap;
        int x, y, expected;
    };
    // Light sides fade from 164: at x = 8, 164 - 64 * 0.05 * 8 = 138.4, cut to 138. Dark sides
    // begin half faded and deepen: (9, 0) is 36 + 64 * 0.5 = 68 and (4, 8) is 36 + 64 * (0.5 -
    // 0.2) = 55.2, cut to 55. Swapping exchanges 164 and 36 but keeps the fractions, so (9, 0)
    // becomes 164 - 32 = 132.
    const Case cases[] = {
        {false, 0, 0, 164}, {false, 8, 0, 138}, {false, 9, 0, 68}, {false, 9, 8, 42},
        {false, 4, 8, 55},  {false, 0, 8, 138}, {false, 3, 9, 100},
        {true, 0, 0, 36},   {true, 4, 0, 48},   {true, 9, 0, 132}, {true, 4, 8, 144}, {true, 3, 9, 100},
    };
    for (const Case& c : cases) {
        kwxBitmap b = greyRaster(20, 20);
        b.DrawEtchedRectangle(wxRect(0, 0, 10, 10), wxColour(100, 100, 100), c.swap);
        EXPECT_EQ(px(b, c.x, c.y), (Argb{200, c.expected, c.expected, c.expected})) << c.swap << " " << c.x << "," << c.y;
    }
}

TEST(kwxBitmapDraw, CornerHighlightFadesOverTheSmallerSide)
{
    kwxBitmap b(100, 50);
    b.fillAsHighlight(wxColour(10, 20, 30));
    EXPECT_EQ(px(b, 0, 0), (Argb{255, 10, 20, 30}));
    // Alpha falls linearly with the distance from the top left corner and reaches 0 at 50, the
    // smaller side: 255 * (1 - 25 / 50) = 127.5, cut to 127.
    EXPECT_EQ(px(b, 25, 0)[0], 127);
    EXPECT_EQ(px(b, 50, 0)[0], 0);
    // The distance is the straight one: 30 across and 40 down make exactly 50.
    EXPECT_EQ(px(b, 30, 40)[0], 0);
    // Only alpha fades; the colour is written even where the pixel is fully transparent.
    EXPECT_EQ(px(b, 99, 49), (Argb{0, 10, 20, 30}));
}

TEST(kwxBitmapDraw, VerticalBarWithSoftEndsAndTails)
{
    const wxColour white(255, 255, 255);
    const Argb black{255, 0, 0, 0};
    {
        kwxBitmap b = greyRaster(4, 12, black);
        // A bar of no length draws nothing, not even a tail, though the fifth argument lies above
        // its start.
        b.drawVerticalLine(white, 1, 2.5f, 2.5f, 0, 0);
        EXPECT_TRUE(changed(b, black).empty());
    }
    {
        kwxBitmap b = greyRaster(4, 12, black);
        b.drawVerticalLine(white, 1, 2.0f, 5.5f, 2.0f, 2.0f);
        for (int y = 2; y <= 5; ++y)
            EXPECT_EQ(px(b, 1, y)[1], 255) << y;
        // The bar ends at 5.5, so the row after 5 gets the remaining half: 255 * 0.5, cut to 127.
        // The last argument, 2, lies above the bar's end and gives no lower tail.
        EXPECT_EQ(px(b, 1, 6)[1], 127);
        EXPECT_EQ(changed(b, black).size(), 5u);
    }
    {
        kwxBitmap b = greyRaster(4, 12, black);
        b.drawVerticalLine(white, 1, 2.0f, 5.0f, 2.0f, 9.0f);
        for (int y = 2; y <= 5; ++y)
            EXPECT_EQ(px(b, 1, y)[1], 255) << y;
        // The lower tail fades from the bar's end at 5 to nothing at 9: row 6 has (9 - 6) / (9 -
        // 5) = 0.75 of 255. Row 9 gets 0, so seven rows change.
        EXPECT_EQ(px(b, 1, 6)[1], 191);
        EXPECT_EQ(px(b, 1, 7)[1], 127);
        EXPECT_EQ(px(b, 1, 8)[1], 63);
        EXPECT_EQ(changed(b, black).size(), 7u);
    }
    {
        // An upper tail fades upward the same way.
        kwxBitmap b = greyRaster(4, 12, black);
        b.drawVerticalLine(white, 2, 6.0f, 8.0f, 2.0f, 8.0f);
        EXPECT_EQ(px(b, 2, 5)[1], 191);
        EXPECT_EQ(px(b, 2, 4)[1], 127);
        EXPECT_EQ(px(b, 2, 3)[1], 63);
        EXPECT_EQ(px(b, 2, 2)[1], 0);
    }
    {
        kwxBitmap b = greyRaster(4, 12, black);
        // Column 4 is one past the last of four and -1 one before the first; the third call has a
        // column inside but a NaN start. None may draw.
        b.drawVerticalLine(white, 4, 0, 11, 0, 11);
        b.drawVerticalLine(white, -1, 0, 11, 0, 11);
        b.drawVerticalLine(white, 1, std::nanf(""), 11, 0, 11);
        EXPECT_TRUE(changed(b, black).empty());
    }
}

TEST(kwxBitmapDraw, AveragedPixelAndAccessors)
{
    kwxBitmap b = greyRaster(6, 6, {255, 40, 80, 120});
    put(b, 2, 2, {255, 1, 2, 3});
    // Sizes 0 and 1 both give the pixel itself, without its neighbours.
    EXPECT_EQ(b.getPixel(2, 2, 1), b.getPixel(2, 2, 0));
    EXPECT_EQ(b.getPixel(2, 2, 0), wxColour(1, 2, 3));
    kwxBitmap u = greyRaster(6, 6, {255, 40, 80, 120});
    // At the corners part of the window hangs over the edge. The result must still be the fill
    // colour, so the missing pixels may not darken it.
    EXPECT_EQ(u.getPixel(0, 0, 2), wxColour(40, 80, 120));
    EXPECT_EQ(u.getPixel(3, 3, 2), wxColour(40, 80, 120));
    EXPECT_EQ(u.getPixel(5, 5, 4), wxColour(40, 80, 120));
    // With no raster pixel inside the window the answer is black.
    EXPECT_EQ(u.getPixel(40, 40, 2), wxColour(0, 0, 0));
    // Centre weight 1, the 24 others 0.125 each: (1 + 24 * .125 * 40) / 4 = 30.25.
    EXPECT_EQ(b.getPixel(2, 2, 2).Red(), 30);

    unsigned char r, g, bl, a;
    b.setPixel(1, 1, 9, 8, 7, 6);
    b.getPixel(1, 1, r, g, bl, a);
    EXPECT_EQ((Argb{a, r, g, bl}), (Argb{6, 9, 8, 7}));
    // This overload takes no alpha, so the 6 set above has to survive.
    b.setPixel(1, 1, wxColour(50, 60, 70));
    EXPECT_EQ(px(b, 1, 1), (Argb{6, 50, 60, 70}));
    b.setPixel(-1, 1, *wxRED);
    b.setPixel(6, 1, *wxRED);
    b.overlayPixel(1, 1, wxColour(100, 255, 10), 0.5f);
    // The overlay adds half the colour instead of blending towards it: 50 + 50 = 100, 60 + 127.5 =
    // 187 after the cut, 70 + 5 = 75.
    EXPECT_EQ(px(b, 1, 1), (Argb{6, 100, 187, 75}));
}

TEST(kwxBitmapDraw, ScrollMovesRowsAndKeepsUncoveredPixels)
{
    struct Case
    {
        // Column x takes its value from column x + dx, so a positive dx moves the picture left.
        // Columns whose source lies outside keep their old value, and from a shift of the full
        // width on nothing moves.
        int dx;
        int expected[10];
    };
    const Case cases[] = {
        {3, {3, 4, 5, 6, 7, 8, 9, 7, 8, 9}},
        {-3, {0, 1, 2, 0, 1, 2, 3, 4, 5, 6}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        kwxBitmap b(10, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
                put(b, x, y, {x, x, 100 + x, y});
        b.scrollX(c.dx);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(px(b, x, y), (Argb{c.expected[x], c.expected[x], 100 + c.expected[x], y})) << c.dx << " " << x;
    }
}

TEST(kwxBitmapDraw, FrameColoursTheWholeBorder)
{
    kwxBitmap b = greyRaster(5, 4);
    b.drawFrame(wxColour(1, 1, 1));
    // 2 * 5 + 2 * 4 - 4 shared corners = 14. Unlike drawRectangle, the frame includes the last
    // row.
    EXPECT_EQ(changed(b, kGrey).size(), 14u);
    EXPECT_EQ(px(b, 2, 2), kGrey);
    EXPECT_EQ(px(b, 4, 3), (Argb{200, 1, 1, 1}));
}

TEST(kwxBitmapDraw, ExtremeGeometryStaysInsideTheRaster)
{
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    kwxBitmap b = greyRaster(8, 8);
    b.drawRectangle(wxRect(-1000000000, -1000000000, big, big), *wxRED);
    b.DrawEtchedRectangle(wxRect(-1000000000, -1000000000, big, big), 50);
    b.DrawEtchedRectangle(wxRect(-1000000000, -1000000000, big, big), *wxRED, true);
    // This paints the whole raster red, which the averaged pixel below relies on; the two scrolls
    // between them cannot change a uniform picture.
    b.fillBox(*wxRED, small, small, big, big, -1, -1, -1, -1);
    b.scrollX(small);
    b.scrollX(big);
    // The window is far larger than the raster, so it has to be clipped; the average of nothing
    // but red is red.
    EXPECT_EQ(b.getPixel(3, 3, big / 2), wxColour(255, 0, 0));
    b.fillAsHighlight(*wxRED);
    b.drawVerticalLine(*wxRED, 3, -1e30f, 1e30f, -1e30f, 1e30f);
    // A rectangle of height 1 at the top has its bottom side on row -1: only
    // its top side (columns 2 to 4 of row 0) is drawn.
    kwxBitmap c = greyRaster(8, 8);
    c.drawRectangle(wxRect(2, 0, 4, 1), wxColour(1, 2, 3));
    c.DrawEtchedRectangle(wxRect(2, 0, 4, 1), wxColour(1, 2, 3), false);
    c.DrawEtchedRectangle(wxRect(2, 0, 4, 1), 30);
    // The set covers all three calls together, so neither etched variant may touch a pixel beyond
    // the plain outline's. Column 5 belongs to the right side, which has no rows at this height.
    EXPECT_EQ(changed(c, kGrey), (std::set<std::pair<int, int>>{{2, 0}, {3, 0}, {4, 0}}));
}
