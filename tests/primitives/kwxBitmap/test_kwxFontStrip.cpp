// Font strips, bitmap text and the font cache, in a real GUI application
// (the strips are rendered by the toolkit once per size and weight). Tests
// check the strips' structure, not glyph shapes.
#include "kwxFontBunch.h"
#include "kwxFontStrip.h"

#include "kwxBitmapGuiFixture.h"
#include "kwxBitmapTestSupport.h"

#include <gtest/gtest.h>
#include <wx/settings.h>

namespace {

using FontStripGui = BitmapGui;

// Whether any pixel of the glyph's box in the strip has coverage.
bool covered(const SHARED_FONT_BITMAP& s, int code)
{
    const auto g = s.glyphs[code];
    for (int y = 0; y < s.strip->GetHeight(); ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            if (px(*s.strip, x, y)[0] > 0)
                return true;
    return false;
}

} // namespace

TEST_F(FontStripGui, OneStripPerSizeAndWeightWithItsLayout)
{
    const int before = getSharedFontBitmapCount();
    kwxBitmap b(10, 10);
    EXPECT_EQ(b.textSize, 11);
    int w = -1, h = -1;
    b.GetTextExtent("", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 11);
    const int made = getSharedFontBitmapCount() - before;
    EXPECT_LE(made, 1);
    EXPECT_NE(getNativeFontBunch(), nullptr);
    SHARED_FONT_BITMAP* s = getSharedFontBitmap(11, false);
    EXPECT_EQ(getSharedFontBitmapCount() - before, made); // nothing more
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->strip->GetWidth(), 8448);
    EXPECT_EQ(s->strip->GetHeight(), 33);
    EXPECT_EQ(s->size, 11);
    EXPECT_FALSE(s->bold);
    EXPECT_EQ(s->glyphs[0].x, 0);
    for (int c = 0; c < 255; ++c)
        EXPECT_EQ(s->glyphs[c + 1].x, s->glyphs[c].x + s->glyphs[c].width + 2) << c;
    // A mask: colour 0 everywhere, coverage in the glyphs.
    for (int x = 0; x < s->strip->GetWidth(); x += 37)
        EXPECT_EQ(px(*s->strip, x, 5)[1], 0);
    for (int c : {int('A'), int('g'), int('W'), int('0'), 0xE9, 0xFF})
        EXPECT_TRUE(covered(*s, c)) << c;
    EXPECT_FALSE(covered(*s, ' '));
    EXPECT_GT(s->glyphs['W'].width, s->glyphs['i'].width);

    const int beforeBold = getSharedFontBitmapCount();
    SHARED_FONT_BITMAP* bold = getSharedFontBitmap(11, true);
    EXPECT_NE(bold, s);
    EXPECT_TRUE(bold->bold);
    EXPECT_LE(getSharedFontBitmapCount() - beforeBold, 1);
    EXPECT_EQ(getSharedFontBitmap(11, false), s); // the first record did not move
    EXPECT_EQ(getSharedFontBitmap(11, true), bold);

    b.textBold = true;
    int wb = 0;
    b.GetTextExtent("Wide", &wb, nullptr);
    EXPECT_EQ(wb, bold->glyphs['W'].width + bold->glyphs['i'].width + bold->glyphs['d'].width + bold->glyphs['e'].width);
}

TEST_F(FontStripGui, DrawTextComposesGlyphsInTheTextColour)
{
    kwxBitmap b(80, 20);
    fill(b, {0, 255, 255, 255});
    b.textColour = wxColour(200, 0, 0);
    b.DrawText("", 2, 2, 1.0f);
    EXPECT_EQ(px(b, 10, 8), (Argb{0, 255, 255, 255}));
    b.DrawText("Hi", 2, 2, 1.0f);
    int width = 0;
    b.GetTextExtent("Hi", &width, nullptr);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const Argb p = px(b, x, y);
            if (p[0] == 0)
                continue;
            ++inked;
            EXPECT_GE(x, 2);
            EXPECT_LT(x, 2 + width);
            EXPECT_GE(y, 2);
            EXPECT_LT(y, 2 + 11);
            EXPECT_GE(p[1], p[2]); // red over white: toward (200, 0, 0)
        }
    EXPECT_GT(inked, 5);

    // Amount 0: colours stay, alpha rises where glyphs cover.
    kwxBitmap z(40, 20);
    fill(z, {0, 90, 90, 90});
    z.DrawText("Hi", 0, 0, 0.0f);
    bool raised = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(px(z, x, y)[1], 90);
            raised = raised || px(z, x, y)[0] > 0;
        }
    EXPECT_TRUE(raised);
}

TEST_F(FontStripGui, CodesAboveAsciiAndTheLeftEdge)
{
    // A character above 127 draws its own glyph.
    kwxBitmap e(20, 14), accented(20, 14);
    e.DrawText("e", 0, 0, 1.0f);
    accented.DrawText(wxString(wxUniChar(0xE9)), 0, 0, 1.0f);
    EXPECT_FALSE(samePixels(e, accented));
    EXPECT_EQ(fn_XCharToIndex(static_cast<char>(0xE9)), 0xE9);
    EXPECT_EQ(kwxGlyphIndex(wxUniChar(0x20AC)), '?');

    // At x = -3 the glyph loses its 3 leftmost columns and starts at column 0.
    kwxBitmap whole(30, 14), cut(30, 14);
    whole.DrawText("W", 0, 0, 1.0f);
    cut.DrawText("W", -3, 0, 1.0f);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 27; ++x)
            EXPECT_EQ(px(cut, x, y), px(whole, x + 3, y)) << x << "," << y;
}

TEST_F(FontStripGui, AWholeLineFitsTheRowsThatDrawTextTakes)
{
    // DrawText takes the strip's top `size` rows: descenders must end inside
    // them, and the line must fill them (not a font two sizes smaller). The
    // control codes 127 to 159 have no glyph of their own, only a code box.
    for (int size : {10, 12, 14, 18}) {
        const SHARED_FONT_BITMAP* s = getSharedFontBitmap(size, false);
        int lowest = -1, highest = s->strip->GetHeight();
        for (int c = 33; c < 256; ++c) {
            if (c >= 127 && c < 160)
                continue;
            const auto g = s->glyphs[c];
            for (int y = 0; y < s->strip->GetHeight(); ++y)
                for (int x = g.x; x < g.x + g.width; ++x)
                    if (px(*s->strip, x, y)[0] > 64) {
                        lowest = std::max(lowest, y);
                        highest = std::min(highest, y);
                    }
        }
        EXPECT_LT(lowest, size) << size;
        EXPECT_GE(lowest, size - 2) << size;
        EXPECT_GE(lowest - highest + 1, size * 3 / 4) << size;
    }
}

TEST_F(FontStripGui, WideStripsAreRenderedInPieces)
{
    SHARED_FONT_BITMAP* s = getSharedFontBitmap(50, false);
    ASSERT_EQ(s->strip->GetWidth(), 50 * 768);
    EXPECT_EQ(s->strip->GetHeight(), 150);
    for (int c : {int('A'), int('z'), 0xC0, 0xE9, 0xFF})
        EXPECT_TRUE(covered(*s, c)) << c;
    EXPECT_GT(s->glyphs[0xFF].x, 4096); // beyond the first piece
    // Sizes are limited to 1 .. 128.
    EXPECT_EQ(getSharedFontBitmap(0, false), getSharedFontBitmap(1, false));
    EXPECT_EQ(getSharedFontBitmap(1, false)->strip->GetWidth(), 768);
}

TEST_F(FontStripGui, FontBunchFacesAndSizes)
{
    kwxFontBunch bunch{wxString()};
    const wxString gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
    EXPECT_EQ(bunch.getFaceName(), gui);
    bunch.setFaceName("No Such Face Anywhere");
    EXPECT_EQ(bunch.getFaceName(), gui);
    wxFont* one = bunch.getFont(1, false);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->IsOk());
    wxFont* last = bunch.getFont(128, true);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->IsOk());
    EXPECT_EQ(last->GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(bunch.getFont(128, true), last); // cached
    EXPECT_EQ(bunch.getFont(500, true), last); // limited to 128
    EXPECT_NE(bunch.getFont(12, false), bunch.getFont(13, false));
    EXPECT_NE(bunch.getFont(12, false), bunch.getFont(12, true));
    kwxFontBunch dejavu("DejaVu Sans");
    EXPECT_EQ(dejavu.getFaceName(), "DejaVu Sans");
    dejavu.setFaceName("DejaVu Sans Mono");
    EXPECT_EQ(dejavu.getFaceName(), "DejaVu Sans Mono");
}
