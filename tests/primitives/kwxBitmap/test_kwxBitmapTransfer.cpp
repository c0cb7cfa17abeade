// The glyph blend, the tinted fill, the mask conversion of a rendered strip
// and the transfer characteristic.
#include "kwxBitmap.h"
#include "kwxBitmapTestSupport.h"

#include <gtest/gtest.h>

TEST(kwxBitmapText, FixupFontAlphaTurnsARenderingIntoAMask)
{
    struct Case
    {
        Argb in, out;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 0}},
        {{255, 0, 0, 0}, {255, 0, 0, 0}},
        {{17, 200, 100, 0}, {155, 0, 0, 0}},
        {{0, 1, 1, 2}, {254, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        kwxBitmap b(1, 1);
        put(b, 0, 0, c.in);
        b.fixupFontAlpha();
        EXPECT_EQ(px(b, 0, 0), c.out);
    }
}

TEST(kwxBitmapText, TintedFillBlendsAndClips)
{
    kwxBitmap b(4, 3);
    fill(b, {9, 0, 0, 255});
    b.set(wxColour(255, 0, 0), -2, 1, 3, 10, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(b, x, y), (y >= 1 && x < 3) ? (Argb{255, 127, 0, 127}) : (Argb{9, 0, 0, 255})) << x << "," << y;
    // Filling white over everything, as a strip starts.
    b.set(wxColour(255, 255, 255), 0, 0, 10000, 10000, 1.0f);
    EXPECT_EQ(px(b, 3, 0), (Argb{255, 255, 255, 255}));
}

TEST(kwxBitmapText, GlyphBlendTintsCoverageAndClipsAtTheLeft)
{
    // A 5-column glyph whose coverage is 51 times its column + 1.
    kwxBitmap glyph(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            put(glyph, x, y, {51 * (x + 1), 0, 0, 0});
    {
        kwxBitmap d(8, 2);
        fill(d, {0, 100, 100, 100});
        EXPECT_TRUE(d.normal(&glyph, wxColour(200, 0, 50), 1, 0, 5, 2, 0, 0, 1.0f));
        // Column 5 (glyph column 4, full coverage): the colour itself.
        EXPECT_EQ(px(d, 5, 0), (Argb{255, 200, 0, 50}));
        // Column 1 (coverage 0.2): 200 * .2 + 100 * .8 = 120, 0 + 80, 10 + 80; the
        // alpha (1 - (1 - 0.2)) * 255 is 50.99999 in single precision: 50.
        EXPECT_EQ(px(d, 1, 1), (Argb{50, 120, 80, 90}));
        EXPECT_EQ(px(d, 0, 0), (Argb{0, 100, 100, 100}));
    }
    {
        // Amount 0: colour unchanged, alpha still raised.
        kwxBitmap d(8, 2);
        fill(d, {0, 100, 100, 100});
        EXPECT_TRUE(d.normal(&glyph, wxColour(200, 0, 50), 1, 0, 5, 2, 0, 0, 0.0f));
        EXPECT_EQ(px(d, 5, 0), (Argb{255, 100, 100, 100}));
        EXPECT_EQ(px(d, 2, 0), (Argb{101, 100, 100, 100})); // 101.99999
    }
    {
        // At x = -3 the 3 leftmost glyph columns are lost: column 0 shows glyph column 3.
        kwxBitmap d(8, 2), e(8, 2);
        fill(d, {0, 100, 100, 100});
        fill(e, {0, 100, 100, 100});
        EXPECT_TRUE(d.normal(&glyph, *wxBLACK, -3, 0, 5, 2, 0, 0, 1.0f));
        EXPECT_TRUE(e.normal(&glyph, *wxBLACK, 0, 0, 2, 2, 3, 0, 1.0f));
        EXPECT_TRUE(samePixels(d, e));
        EXPECT_EQ(px(d, 0, 0)[0], 204);
        EXPECT_EQ(px(d, 2, 0), (Argb{0, 100, 100, 100}));
    }
    kwxBitmap d(2, 2);
    EXPECT_FALSE(d.normal(nullptr, *wxBLACK, 0, 0, 1, 1, 0, 0, 1.0f));
    kwxBitmap failed(0, 0);
    EXPECT_FALSE(failed.normal(&glyph, *wxBLACK, 0, 0, 1, 1, 0, 0, 1.0f));
}

TEST(kwxBitmapText, TransferCharacteristic)
{
    struct Case
    {
        Argb characteristic;
        Argb image, out;
    };
    const Case cases[] = {
        {{255, 127, 127, 127}, {40, 100, 100, 100}, {40, 100, 100, 100}},
        {{255, 227, 27, 127}, {40, 100, 100, 100}, {40, 200, 0, 100}},
        {{0, 227, 27, 127}, {40, 100, 100, 100}, {40, 100, 100, 100}},
        {{51, 227, 27, 255}, {40, 100, 100, 100}, {40, 120, 80, 125}},
    };
    for (const Case& c : cases) {
        kwxBitmap t(1, 1), b(1, 1);
        put(t, 0, 0, c.characteristic);
        put(b, 0, 0, c.image);
        b.transferChar(&t);
        EXPECT_EQ(px(b, 0, 0), c.out);
    }
    kwxBitmap t(2, 1), b(1, 1);
    fill(t, {255, 255, 255, 255});
    put(b, 0, 0, {1, 2, 3, 4});
    b.transferChar(&t);
    b.transferChar(nullptr);
    EXPECT_EQ(px(b, 0, 0), (Argb{1, 2, 3, 4}));

    kwxBitmap uniform(10, 10);
    fill(uniform, {77, 30, 140, 250});
    uniform.composeTransferChar(0.0f, 0.5f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(px(uniform, x, y), (Argb{77, 127, 127, 127}));
    // Detail keeps half its deviation from the mean: mean red 100 of 80 and 120.
    kwxBitmap two(2, 1);
    put(two, 0, 0, {255, 80, 0, 0});
    put(two, 1, 0, {255, 120, 0, 0});
    two.composeTransferChar(1.0f, 0.5f);
    EXPECT_EQ(px(two, 0, 0), (Argb{255, 117, 127, 127}));
    EXPECT_EQ(px(two, 1, 0), (Argb{255, 137, 127, 127}));
}
