// The HSL model, the colour helpers and the in-place colour operations.
#include "kwxBitmap.h"
#include "kwxBitmapTestSupport.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Alpha is set to 0 so that only the colour takes part in a comparison; that is why expected
// values checked through this helper start with 0.
Argb rgbOf(const wxColour& c) { return {0, c.Red(), c.Green(), c.Blue()}; }

kwxBitmap onePixel(const Argb& v)
{
    kwxBitmap b(1, 1);
    put(b, 0, 0, v);
    return b;
}

} // namespace

TEST(kwxBitmapColour, RgbToHslOfTheWorkedColours)
{
    struct Case
    {
        wxColour c;
        float h, s, l;
    };
    // Hue is a fraction of a full turn: green is 2/6 and blue 4/6, while red comes out as 1 and
    // not 0. Black reports saturation 1, although grey and white report 0, so a zero saturation
    // does not pick out black.
    const Case cases[] = {
        {wxColour(255, 0, 0), 1.0f, 1.0f, 0.5f},
        {wxColour(0, 0, 0), 0.0f, 1.0f, 0.0f},
        {wxColour(128, 128, 128), 0.0f, 0.0f, 128 / 255.0f},
        {wxColour(255, 255, 255), 0.0f, 0.0f, 1.0f},
        {wxColour(0, 255, 0), 2.0f / 6.0f, 1.0f, 0.5f},
        {wxColour(0, 0, 255), 4.0f / 6.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // None of the expected results is -1, so an output that is left unwritten fails the
        // comparison.
        float h = -1, s = -1, l = -1;
        kwxBitmap::rgb_to_hsl(c.c, &h, &s, &l);
        EXPECT_EQ(h, c.h) << c.c.GetAsString().utf8_string();
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
    }
}

TEST(kwxBitmapColour, HslToRgbWrapsTheHueAndClampsTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float h, s, l, brightness;
        Argb expected;
    };
    // Finite hues wrap by whole turns: 1 + 1/3 and -2/3 both land on 1/3, which is green. At 1e30
    // a float has no fractional part left, so it counts as whole turns and gives red. Infinite and
    // NaN hues give black. Saturation -4 clamps to 0, and 0.5 * 255 = 127.5 is cut to 127.
    // Brightness scales the result: 100 * 2 = 200.
    const Case cases[] = {
        {1.0f + 1.0f / 3.0f, 1, 0.5f, 1, {0, 0, 255, 0}},
        {-2.0f / 3.0f, 1, 0.5f, 1, {0, 0, 255, 0}},
        {0, 0, 1.5f, 1, {0, 255, 255, 255}},
        {0, 0, 100 / 255.0f, 2, {0, 200, 200, 200}},
        {0.5f, 1, 0.5f, 1, {0, 0, 255, 255}},
        {1.0f, 1, 0.5f, 1, {0, 255, 0, 0}},
        {3.0f, 1, 0.5f, 1, {0, 255, 0, 0}},
        {0, -4, 0.5f, 1, {0, 127, 127, 127}},
        {inf, 1, 0.5f, 1, {0, 0, 0, 0}},
        {-inf, 1, 0.5f, 1, {0, 0, 0, 0}},
        {std::nanf(""), 1, 0.5f, 1, {0, 0, 0, 0}},
        {1e30f, 1, 0.5f, 1, {0, 255, 0, 0}},
        {-1e30f, 1, 0.5f, 1, {0, 255, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgbOf(kwxBitmap::hsl_to_rgb(c.h, c.s, c.l, c.brightness)), c.expected) << c.h << " " << c.s << " " << c.l;
}

TEST(kwxBitmapColour, ColourHelpers)
{
    // Red has hue 1, so adding 1/3 passes the end of the turn and wraps to green.
    EXPECT_EQ(rgbOf(kwxBitmap::modulateHue(wxColour(255, 0, 0), 1.0f / 3.0f)), (Argb{0, 0, 255, 0}));
    EXPECT_EQ(rgbOf(kwxBitmap::getBlendedColor(wxColour(255, 0, 0), wxColour(0, 0, 0), 0.5f)), (Argb{0, 127, 0, 0}));
    // Addition is limited per channel: 200 + 100 = 300 stops at 255, while the other two reach 200
    // and 100 unclipped.
    EXPECT_EQ(rgbOf(kwxBitmap::getAddedColor(wxColour(200, 100, 0), wxColour(100, 100, 100), 1.0f)), (Argb{0, 255, 200, 100}));
    // Full desaturation of (200, 100, 50) gives 114 here, in modulateHSL and in desaturate, so a
    // change to the grey value has to keep the three in step.
    EXPECT_EQ(rgbOf(kwxBitmap::modulateSat(wxColour(200, 100, 50), -1.0f)), (Argb{0, 114, 114, 114}));
    EXPECT_EQ(rgbOf(kwxBitmap::modulateLum(wxColour(100, 100, 100), 2.0f)), (Argb{0, 255, 255, 255}));
    EXPECT_EQ(rgbOf(kwxBitmap::modulateLum(wxColour(100, 100, 100), -1.0f)), (Argb{0, 0, 0, 0}));
}

TEST(kwxBitmapColour, ModulateHslKeepsGreysAndTruncatesOtherColours)
{
    kwxBitmap b(256, 1);
    for (int x = 0; x < 256; ++x)
        put(b, x, 0, {x, x, x, x});
    // With neutral arguments the 256 greys must come back exactly. Using x as the alpha too shows
    // that alpha passes through at each value.
    b.modulateHSL(0, 0, 0, 1);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(px(b, x, 0), (Argb{x, x, x, x})) << x;
    struct Case
    {
        Argb in;
        float hue, sat, lum, brightness;
        Argb out;
    };
    // The first case has neutral arguments, yet green 5 becomes 4: the trip through HSL truncates,
    // so it is not an identity for coloured pixels. With brightness 2, 100 becomes 200 and 200 is
    // capped at 255.
    const Case cases[] = {
        {{77, 0, 5, 30}, 0, 0, 0, 1, {77, 0, 4, 30}},
        {{255, 100, 100, 100}, 0, 0, 0, 2, {255, 200, 200, 200}},
        {{255, 200, 200, 200}, 0, 0, 0, 2, {255, 255, 255, 255}},
        {{9, 255, 0, 0}, 1.0f / 3.0f, 0, 0, 1, {9, 0, 255, 0}},
        {{255, 200, 100, 50}, 0, -1, 0, 1, {255, 114, 114, 114}},
    };
    for (const Case& c : cases) {
        kwxBitmap p = onePixel(c.in);
        p.modulateHSL(c.hue, c.sat, c.lum, c.brightness);
        EXPECT_EQ(px(p, 0, 0), c.out);
    }
}

TEST(kwxBitmapColour, DesaturateMultiplyInvertAndAlpha)
{
    kwxBitmap d = onePixel({99, 200, 100, 50});
    d.desaturate(1.0f);
    EXPECT_EQ(px(d, 0, 0), (Argb{99, 114, 114, 114}));
    kwxBitmap keep = onePixel({99, 200, 100, 50});
    keep.desaturate(0.0f);
    // Only alpha is compared, so this does not promise that the colours survive a zero amount
    // exactly.
    EXPECT_EQ(px(keep, 0, 0)[0], 99);

    kwxBitmap m = onePixel({200, 100, 50, 10});
    // The factors come in the order red, green, blue, alpha, whereas Argb puts alpha first. Green
    // becomes 50 * -1 = -50 and is held at 0; alpha becomes 200 * 0.5 = 100.
    m.multiply(2.0f, -1.0f, 0.5f, 0.5f);
    EXPECT_EQ(px(m, 0, 0), (Argb{100, 200, 0, 5}));

    kwxBitmap inv(3, 2);
    pattern(inv, 5);
    // The copy has to be taken before invert, which works in place. Alpha is not inverted, and a
    // second call restores the pixels because 255 - (255 - v) = v.
    kwxBitmap orig(&inv);
    EXPECT_TRUE(inv.invert());
    EXPECT_EQ(px(inv, 1, 1), (Argb{px(orig, 1, 1)[0], 255 - px(orig, 1, 1)[1], 255 - px(orig, 1, 1)[2], 255 - px(orig, 1, 1)[3]}));
    EXPECT_TRUE(inv.invert());
    EXPECT_TRUE(samePixels(inv, orig));

    kwxBitmap a = onePixel({200, 1, 2, 3});
    // setAlpha replaces the old value, 0.5 * 255 cut to 127, and caps at 255; opacity below scales
    // the existing one, 200 * 0.5 = 100.
    a.setAlpha(0.5f);
    EXPECT_EQ(px(a, 0, 0), (Argb{127, 1, 2, 3}));
    a.setAlpha(2.0f);
    EXPECT_EQ(px(a, 0, 0)[0], 255);
    kwxBitmap o = onePixel({200, 1, 2, 3});
    o.opacity(0.5f);
    EXPECT_EQ(px(o, 0, 0), (Argb{100, 1, 2, 3}));
    o.zeroAndTransparent();
    EXPECT_EQ(px(o, 0, 0), (Argb{0, 0, 0, 0}));
}

TEST(kwxBitmapColour, SolidifyFlattensOntoTheBackground)
{
    kwxBitmap b(3, 1);
    put(b, 0, 0, {0, 9, 9, 9});
    put(b, 1, 0, {255, 10, 20, 30});
    put(b, 2, 0, {51, 200, 100, 0});
    // The capture must exist before the call, or the message would be missed.
    ulxLogCapture log;
    b.solidifyBackgroundAlpha(wxColour(40, 50, 60));
    EXPECT_TRUE(log.contains("Background color is 40 50 60", ULX_LOG_VERBOSE));
    EXPECT_EQ(px(b, 0, 0), (Argb{255, 40, 50, 60}));
    EXPECT_EQ(px(b, 1, 0), (Argb{255, 10, 20, 30}));
    // a = 0.2: 40 * .8 + 200 * .2 = 72, 50 * .8 + 100 * .2 = 60, 60 * .8 = 48.
    EXPECT_EQ(px(b, 2, 0), (Argb{255, 72, 60, 48}));
}

TEST(kwxBitmapColour, SetFillsAllOrARectangleShortOfItsLastRowAndColumn)
{
    kwxBitmap all(2, 1);
    put(all, 0, 0, {7, 0, 0, 0});
    // With false the old alpha 7 survives; with true it is overwritten by 255.
    all.set(wxColour(1, 2, 3), false);
    EXPECT_EQ(px(all, 0, 0), (Argb{7, 1, 2, 3}));
    all.set(wxColour(1, 2, 3), true);
    EXPECT_EQ(px(all, 1, 0), (Argb{255, 1, 2, 3}));

    struct Case
    {
        wxRect r;
        int first, last; // columns and rows first..last filled
    };
    // Columns 0 to 9 are covered by the first rectangle, but filling stops at 8. The second ends
    // at column 4 and fills up to 3. The third runs past the raster, so the edge at 19 is the
    // limit instead.
    const Case cases[] = {{wxRect(0, 0, 10, 10), 0, 8}, {wxRect(-5, -5, 10, 10), 0, 3}, {wxRect(15, 15, 10, 10), 15, 19}};
    for (const Case& c : cases) {
        kwxBitmap b(20, 20);
        b.set(wxColour(5, 6, 7), c.r);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= c.first && y >= c.first && x <= c.last && y <= c.last;
                EXPECT_EQ(px(b, x, y), inside ? (Argb{255, 5, 6, 7}) : (Argb{0, 0, 0, 0})) << x << "," << y;
            }
    }
}

TEST(kwxBitmapColour, ButtonizeFourByFour)
{
    kwxBitmap b(4, 4);
    fill(b, {33, 128, 128, 128});
    b.buttonize(1, 60, -60, 0, 0);
    // The top left corner is lightened twice, 128 + 60 + 60 = 248, and at the top right the two
    // steps cancel to 128. The bottom row is darkened once along its whole length, corners
    // included, giving 68.
    const int expected[4][4] = {{248, 188, 188, 128}, {188, 128, 128, 68}, {188, 128, 128, 68}, {68, 68, 68, 68}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(b, x, y), (Argb{33, expected[y][x], expected[y][x], expected[y][x]})) << x << "," << y;
}

TEST(kwxBitmapColour, PixelSetSpreadsOverFourPixelsInsideOnly)
{
    kwxBitmap b(8, 8);
    fill(b, {50, 100, 100, 100});
    // A whole-number position puts the full weight on one pixel, so its three neighbours keep
    // their colour.
    b.pixelSet(3.0f, 4.0f, 255, 0, 0, 1);
    EXPECT_EQ(px(b, 3, 4), (Argb{50, 255, 0, 0}));
    EXPECT_EQ(px(b, 4, 4), (Argb{50, 100, 100, 100}));
    EXPECT_EQ(px(b, 3, 5), (Argb{50, 100, 100, 100}));
    EXPECT_EQ(px(b, 4, 5), (Argb{50, 100, 100, 100}));
    kwxBitmap c(8, 8);
    fill(c, {50, 100, 100, 100});
    c.pixelSet(3.5f, 4.5f, 255, 255, 255, 1);
    // 255 * .25 + 100 * .75 = 138.75.
    for (int y = 4; y <= 5; ++y)
        for (int x = 3; x <= 4; ++x)
            EXPECT_EQ(px(c, x, y), (Argb{50, 138, 138, 138}));
    // Outside the allowed range nothing happens.
    kwxBitmap d(8, 8);
    fill(d, {50, 100, 100, 100});
    kwxBitmap before(&d);
    // The spread needs a neighbour to the right and below, so on an 8 wide raster 7.0 is already
    // out of range. NaN and 1e9 must be turned away before they are used as pixel indices.
    const float bad[][2] = {{7.0f, 3.0f}, {3.0f, 7.0f}, {-0.5f, 3.0f}, {std::nanf(""), 1}, {1e9f, 1}};
    for (const auto& p : bad) {
        d.pixelSet(p[0], p[1], 255, 255, 255, 1);
        EXPECT_TRUE(samePixels(d, before)) << p[0] << "," << p[1];
    }
}

TEST(kwxBitmapColour, OperationsOnAFailedRasterDoNothing)
{
    // A 0 by 0 raster is the failed state. Most of these calls return nothing, so the check is
    // that they run without touching pixels; invert also reports false.
    kwxBitmap failed(0, 0);
    failed.modulateHSL(0.5f, 0, 0, 1);
    failed.desaturate(1);
    failed.multiply(1, 1, 1, 1);
    EXPECT_FALSE(failed.invert());
    failed.buttonize(2, 10, 10);
    failed.solidifyBackgroundAlpha(*wxRED);
    failed.setAlpha(1);
    failed.opacity(1);
    failed.zeroAndTransparent();
    failed.set(*wxRED, true);
    failed.set(*wxRED, wxRect(0, 0, 4, 4));
    failed.pixelSet(0.5f, 0.5f, 1, 1, 1, 1);
    EXPECT_FALSE(failed.debug_peek());
    EXPECT_EQ(failed.GetWidth(), 0);
}
