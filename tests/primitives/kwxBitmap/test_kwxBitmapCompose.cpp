// Compositing: the blend region, the per-pixel results of each member of the
// family, its guards, and the vector kernel against its scalar twin.
#include "kwxBitmap.h"
#include "kwxBitmapCompose.h"
#include "kwxBitmapTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace {

// An opaque source whose pixel (x, y) holds red = x, green = y, blue 77.
kwxBitmap marked(int w, int h)
{
    // Coordinates are stored in 8-bit channels, so a side must not exceed 256 or positions would
    // no longer be distinct.
    kwxBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(b, x, y, {255, x, y, 77});
    return b;
}

// Blue 202 cannot equal the 77 written by marked, so a fully copied pixel is never mistaken for
// untouched background. copiedFrom depends on this.
const Argb kBack{10, 200, 201, 202};

// Destination pixels that changed, mapped to the source pixel they show.
std::map<std::pair<int, int>, std::pair<int, int>> copiedFrom(const kwxBitmap& dst)
{
    std::map<std::pair<int, int>, std::pair<int, int>> out;
    for (int y = 0; y < dst.GetHeight(); ++y)
        for (int x = 0; x < dst.GetWidth(); ++x) {
            const Argb p = px(dst, x, y);
            // Red and green are read back as source coordinates, which holds only for unblended
            // copies: a marked source at full opacity.
            if (p != kBack)
                out[{x, y}] = {p[1], p[2]};
        }
    return out;
}

// Builds the map copiedFrom should return for a w by h block. Comparing whole maps catches stray
// pixels as well as missing or shifted ones.
std::map<std::pair<int, int>, std::pair<int, int>> expectedCopy(int dx0, int dy0, int sx0, int sy0, int w, int h)
{
    std::map<std::pair<int, int>, std::pair<int, int>> out;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            out[{dx0 + j, dy0 + i}] = {sx0 + j, sy0 + i};
    return out;
}

kwxBitmap background(int w, int h)
{
    kwxBitmap b(w, h);
    fill(b, kBack);
    return b;
}

} // namespace

TEST(kwxBitmapCompose, WorkedPixelsOfTheFamily)
{
    struct Case
    {
        const char* name;
        Argb src, dst;
        float value;
        Argb expected;
    };
    // With value 0.5, normal gives 200 * 0.5 + 10 * 0.5 = 105 and keeps alpha 255. For the same
    // input normal4 gives alpha 127, and its colour fits a weight of 0.25: 200 * 0.25 + 10 * 0.75
    // = 57.5, cut to 57. add leaves the destination in full, 100 + 200 * 0.5 = 200, and a source
    // alpha of 0 adds nothing. The mixing fastBlit takes alpha 77 straight from the source and
    // blends only colour: 200 * 0.25 + 100 * 0.75 = 125.
    const Case cases[] = {
        {"normal", {128, 255, 255, 255}, {255, 0, 0, 0}, 1.0f, {255, 128, 128, 128}},
        {"normal", {255, 200, 100, 50}, {0, 10, 20, 30}, 0.5f, {255, 105, 60, 40}},
        {"normal2", {255, 200, 100, 50}, {0, 10, 20, 30}, 0.5f, {255, 105, 60, 40}},
        {"normal4", {255, 200, 100, 50}, {0, 10, 20, 30}, 0.5f, {127, 57, 40, 35}},
        {"add", {255, 200, 100, 50}, {255, 100, 100, 100}, 0.5f, {255, 200, 150, 125}},
        {"add", {0, 200, 100, 50}, {255, 100, 100, 100}, 0.5f, {255, 100, 100, 100}},
        {"add2", {255, 200, 100, 50}, {255, 100, 100, 100}, 0.5f, {255, 200, 150, 125}},
        {"overlay", {255, 200, 100, 50}, {255, 100, 100, 100}, 0.5f, {255, 200, 150, 125}},
        {"fastBlitMix", {77, 200, 0, 40}, {255, 100, 100, 0}, 0.25f, {77, 125, 75, 10}},
        {"fastBlit", {77, 200, 0, 40}, {255, 100, 100, 0}, 0.0f, {77, 200, 0, 40}},
        {"fastBlit2", {77, 200, 0, 40}, {255, 100, 100, 0}, 0.0f, {77, 200, 0, 40}},
        {"useOther", {33, 200, 0, 127}, {255, 100, 100, 100}, 0.0f, {33, 246, 0, 100}},
    };
    // Each lambda brings one member to a common signature, with a 1 by 1 block at the origin where
    // a rectangle is needed. The last three ignore the value, so their cases carry 0.
    const std::map<std::string, std::function<bool(kwxBitmap&, const kwxBitmap*, float)>> ops = {
        {"normal", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.normal(s, 0, 0, v); }},
        {"normal2", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.normal2(s, 0, 0, 1, 1, 0, 0, v); }},
        {"normal4", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.normal4(s, 0, 0, v); }},
        {"add", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.add(s, 0, 0, v); }},
        {"add2", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.add2(s, 0, 0, 1, 1, 0, 0, v); }},
        {"overlay", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.overlay(s, 0, 0, v); }},
        {"fastBlitMix", [](kwxBitmap& d, const kwxBitmap* s, float v) { return d.fastBlit(s, 0, 0, 1, 1, 0, 0, v); }},
        {"fastBlit", [](kwxBitmap& d, const kwxBitmap* s, float) { return d.fastBlit(s, 0, 0, 1, 1, 0, 0); }},
        {"fastBlit2", [](kwxBitmap& d, const kwxBitmap* s, float) { return d.fastBlit2(s, 0, 0, 1, 1, 0, 0); }},
        {"useOther", [](kwxBitmap& d, const kwxBitmap* s, float) { return d.useOtherTransparencyAndBrightness(s, 0, 0); }},
    };
    for (const Case& c : cases) {
        kwxBitmap src(1, 1), dst(1, 1);
        put(src, 0, 0, c.src);
        put(dst, 0, 0, c.dst);
        // The map is const and at() throws for an unknown name, so a misspelt case fails instead
        // of being skipped.
        EXPECT_TRUE(ops.at(c.name)(dst, &src, c.value)) << c.name;
        EXPECT_EQ(px(dst, 0, 0), c.expected) << c.name;
    }
}

TEST(kwxBitmapCompose, TwoSourceMixes)
{
    kwxBitmap s(1, 1), t(1, 1);
    put(s, 0, 0, {255, 200, 100, 0});
    put(t, 0, 0, {55, 0, 50, 200});
    // mix 0.75: colour (150, 87.5, 50), alpha (255 * .75 + 55 * .25) / 255 = 0.80392.
    kwxBitmap n(1, 1);
    put(n, 0, 0, {0, 100, 100, 100});
    // The mixed colour is then blended by the mixed alpha: 150 * 0.80392 + 100 * 0.19608 = 140.2,
    // cut to 140. The sources are mixed without weighting by their own alpha, so the fainter one
    // still supplies a quarter of the colour.
    EXPECT_TRUE(n.normal(&s, &t, 0.75f, 0, 0, -1, -1, 0, 0, 1.0f));
    EXPECT_EQ(px(n, 0, 0), (Argb{205, 140, 89, 59}));
    kwxBitmap a(1, 1);
    put(a, 0, 0, {255, 100, 100, 100});
    // The destination keeps its full 100 here: 100 + 150 * 0.80392 = 220.6, cut to 220.
    EXPECT_TRUE(a.add(&s, &t, 0.75f, 0, 0, 1, 1, 0, 0, 1.0f));
    EXPECT_EQ(px(a, 0, 0), (Argb{255, 220, 170, 140}));
    // normal3 mixes two frames of one strip, the second at its own origin.
    kwxBitmap strip(2, 1);
    put(strip, 0, 0, {255, 200, 100, 0});
    put(strip, 1, 0, {55, 0, 50, 200});
    kwxBitmap f(1, 1);
    put(f, 0, 0, {0, 100, 100, 100});
    // The pair 0, 0 before the last pair is the first frame's origin and 1, 0 is the second's. The
    // frames equal s and t above, so the result must be the same.
    EXPECT_TRUE(f.normal3(&strip, &strip, 0.75f, 0, 0, 1, 1, 0, 0, 1, 0, 1.0f));
    EXPECT_EQ(px(f, 0, 0), (Argb{205, 140, 89, 59}));
}

TEST(kwxBitmapCompose, WholeSourcePlacedOutsideIsClipped)
{
    struct Case
    {
        int x, y;
        int dx0, dy0, sx0, sy0, w, h;
    };
    // Placed at (-3, -2), the source loses its first 3 columns and 2 rows, so copying starts at
    // source (3, 2) and 7 by 8 pixels remain. At (15, 15) only 20 - 15 = 5 columns and rows fit.
    const Case cases[] = {
        {-3, -2, 0, 0, 3, 2, 7, 8},
        {15, 15, 15, 15, 0, 0, 5, 5},
        {5, 6, 5, 6, 0, 0, 10, 10},
    };
    const kwxBitmap src = marked(10, 10);
    for (const Case& c : cases) {
        // The source is opaque and normal runs at opacity 1, so its blend amounts to a copy and
        // the three operations can share one expected map.
        for (int op = 0; op < 3; ++op) {
            kwxBitmap dst = background(20, 20);
            bool ok = false;
            if (op == 0)
                ok = dst.normal(&src, c.x, c.y, 1.0f);
            else if (op == 1)
                ok = dst.fastBlit2(&src, c.x, c.y, 10, 10);
            else
                ok = dst.fastBlit(&src, c.x, c.y, 10, 10, 0, 0);
            EXPECT_TRUE(ok);
            EXPECT_EQ(copiedFrom(dst), expectedCopy(c.dx0, c.dy0, c.sx0, c.sy0, c.w, c.h)) << op << " at " << c.x << "," << c.y;
        }
    }
}

TEST(kwxBitmapCompose, SourceRectangleRules)
{
    const kwxBitmap src = marked(10, 10);
    {
        // A negative source origin reads from column 0; the destination does not move.
        kwxBitmap dst = background(20, 20);
        // Only the origin is pulled back to 0; the block keeps its size of 3 by 2 and is not
        // shortened by the 5 missing columns.
        EXPECT_TRUE(dst.normal(&src, 4, 4, 3, 2, -5, 0, 1.0f));
        EXPECT_EQ(copiedFrom(dst), expectedCopy(4, 4, 0, 0, 3, 2));
    }
    {
        // Past the source's right edge: normal cuts, fastBlit2 with an origin copies nothing.
        kwxBitmap n = background(20, 20), f = background(20, 20);
        // Columns 7 to 11 are asked for but the source ends at 9, so the width shrinks from 5 to
        // 3.
        EXPECT_TRUE(n.normal(&src, 2, 2, 5, 3, 7, 1, 1.0f));
        EXPECT_EQ(copiedFrom(n), expectedCopy(2, 2, 7, 1, 3, 3));
        // The call still returns true, so success does not mean that pixels were written.
        EXPECT_TRUE(f.fastBlit2(&src, 2, 2, 5, 3, 7, 1));
        EXPECT_TRUE(copiedFrom(f).empty());
    }
    {
        // Ending exactly at the last column and row: both copy.
        kwxBitmap n = background(20, 20), f = background(20, 20);
        // 7 + 3 and 6 + 4 both equal 10, the source size, so this is the largest block that fits
        // and an off-by-one in the limit would show here.
        EXPECT_TRUE(n.normal(&src, 2, 2, 3, 4, 7, 6, 1.0f));
        EXPECT_TRUE(f.fastBlit2(&src, 2, 2, 3, 4, 7, 6));
        EXPECT_EQ(copiedFrom(n), expectedCopy(2, 2, 7, 6, 3, 4));
        EXPECT_EQ(copiedFrom(f), expectedCopy(2, 2, 7, 6, 3, 4));
    }
    {
        // Empty regions are not failures.
        kwxBitmap d = background(20, 20);
        // The three cases are a start beyond the right edge, a zero width, and a block ending at
        // -12 + 10 = -2, left of the raster.
        EXPECT_TRUE(d.normal(&src, 25, 0, 1.0f));
        EXPECT_TRUE(d.normal(&src, 0, 0, 0, 5, 0, 0, 1.0f));
        EXPECT_TRUE(d.fastBlit2(&src, -12, 0, 10, 10, 0, 0));
        EXPECT_TRUE(copiedFrom(d).empty());
    }
}

TEST(kwxBitmapCompose, SizeRulesAndGuards)
{
    const kwxBitmap big = marked(30, 30);
    const kwxBitmap src = marked(10, 10);
    {
        kwxBitmap d = background(20, 20);
        // These four compare the whole source with the destination: 30 by 30 does not fit in 20 by
        // 20, and asking for only 2 by 2 pixels does not help.
        EXPECT_FALSE(d.fastBlit(&big, 0, 0, 2, 2, 0, 0));
        EXPECT_FALSE(d.fastBlit(&big, 0, 0, 2, 2, 0, 0, 0.5f));
        EXPECT_FALSE(d.overlay(&big, 0, 0, 2, 2, 0, 0, 1.0f));
        EXPECT_FALSE(d.useOtherTransparencyAndBrightness(&big, 0, 0));
        EXPECT_TRUE(copiedFrom(d).empty());
        // normal and fastBlit2 clip a larger source instead.
        EXPECT_TRUE(d.normal(&big, 0, 0, 2, 2, 0, 0, 1.0f));
        EXPECT_EQ(copiedFrom(d), expectedCopy(0, 0, 0, 0, 2, 2));
        kwxBitmap e = background(20, 20);
        EXPECT_TRUE(e.normal(&big, 0, 0, 1.0f));
        EXPECT_EQ(copiedFrom(e), expectedCopy(0, 0, 0, 0, 20, 20));
    }
    {
        kwxBitmap d = background(20, 20);
        kwxBitmap other = marked(10, 11);
        // Two mixed sources must agree in size; a single extra row, 10 by 11 against 10 by 10, is
        // enough to be refused.
        EXPECT_FALSE(d.normal(&src, &other, 0.5f, 0, 0, -1, -1, 0, 0, 1.0f));
        EXPECT_FALSE(d.add(&src, &other, 0.5f, 0, 0, 5, 5, 0, 0, 1.0f));
        EXPECT_FALSE(d.normal3(&src, &other, 0.5f, 0, 0, 5, 5, 0, 0, 0, 0, 1.0f));
        // Here the sources match each other but exceed the destination. The two-source form
        // refuses that, unlike the single-source normal, which clips.
        EXPECT_FALSE(d.normal(&big, &big, 0.5f, 0, 0, 5, 5, 0, 0, 1.0f));
        EXPECT_TRUE(copiedFrom(d).empty());
        // w = h = -1: this raster's size, limited by the source.
        EXPECT_TRUE(d.normal(&src, &src, 0.5f, 3, 4, -1, -1, 0, 0, 1.0f));
        // The size starts as 20 by 20 and is cut to the source's 10 by 10. Mixing a source with
        // itself leaves its colours unchanged, so the coordinates can still be read back.
        EXPECT_EQ(copiedFrom(d), expectedCopy(3, 4, 0, 0, 10, 10));
        // normal3 has no size rule against the destination.
        kwxBitmap small = background(5, 5);
        // Clipping still applies, so the 30 by 30 request writes only the 5 by 5 pixels that
        // exist.
        EXPECT_TRUE(small.normal3(&big, &big, 1.0f, 0, 0, 30, 30, 0, 0, 0, 0, 1.0f));
        EXPECT_EQ(copiedFrom(small), expectedCopy(0, 0, 0, 0, 5, 5));
    }
    {
        kwxBitmap d = background(20, 20);
        kwxBitmap failed(0, 0);
        kwxBitmap noRaw = marked(4, 4);
        noRaw.zeroRawInterface();
        // Three unusable sources: a null pointer, a raster that failed to build, and one with a
        // valid size whose raw interface was cleared. The last shows that checking the size alone
        // is not enough.
        const kwxBitmap* sources[] = {nullptr, &failed, &noRaw};
        for (const kwxBitmap* s : sources) {
            EXPECT_FALSE(d.normal(s, 0, 0, 4, 4, 0, 0, 1.0f));
            EXPECT_FALSE(d.normal(s, 0, 0, 1.0f));
            EXPECT_FALSE(d.normal4(s, 0, 0, 1.0f));
            EXPECT_FALSE(d.add(s, 0, 0, 1.0f));
            EXPECT_FALSE(d.overlay(s, 0, 0, 1.0f));
            EXPECT_FALSE(d.fastBlit2(s, 0, 0, 4, 4));
            EXPECT_FALSE(d.fastBlit2(s, 0, 0, 4, 4, 0, 0));
            EXPECT_FALSE(d.fastBlit(s, 0, 0, 4, 4, 0, 0));
            EXPECT_FALSE(d.useOtherTransparencyAndBrightness(s, 0, 0));
            // The first source is good, so this reaches the check on the second one.
            EXPECT_FALSE(d.normal(&src, s, 0.5f, 0, 0, 4, 4, 0, 0, 1.0f));
        }
        EXPECT_FALSE(d.normal(std::shared_ptr<kwxBitmap>(), 0, 0, 1.0f));
        // The guard covers the destination as well as the source.
        EXPECT_FALSE(failed.normal(&src, 0, 0, 1.0f));
        EXPECT_TRUE(copiedFrom(d).empty());
        EXPECT_TRUE(d.stretch(0, 0, 5, 5, &src, 0, 0, 5, 5, 1.0f));
        EXPECT_TRUE(copiedFrom(d).empty());
    }
}

TEST(kwxBitmapCompose, BrightnessTransferAroundMidGrey)
{
    kwxBitmap d(3, 1), o(3, 1);
    fill(d, {255, 100, 100, 100});
    put(o, 0, 0, {10, 200, 200, 200});
    put(o, 1, 0, {20, 0, 0, 0});
    put(o, 2, 0, {30, 127, 127, 127});
    // Alpha is taken from the other raster. The numbers fit a shift of twice the distance from
    // 127: 100 + 2 * (200 - 127) = 246, while 100 - 2 * 127 falls below 0 and is held there. At
    // 127 the colour stays as it was.
    EXPECT_TRUE(d.useOtherTransparencyAndBrightness(&o, 0, 0));
    EXPECT_EQ(px(d, 0, 0), (Argb{10, 246, 246, 246}));
    EXPECT_EQ(px(d, 1, 0), (Argb{20, 0, 0, 0}));
    EXPECT_EQ(px(d, 2, 0), (Argb{30, 100, 100, 100}));
}

TEST(kwxBitmapCompose, VectorBlendEqualsItsScalarTwinByteForByte)
{
    // 1.7 and -0.2 lie outside the usual 0 to 1, and the kernels must agree there too, so a clamp
    // or rounding change in one has to be made in the others.
    const float opacities[] = {1.0f, 0.5f, 0.0f, 0.37f, 0.999f, 1.7f, -0.2f};
    // An SSE2 register holds four 32-bit pixels and an AVX2 register eight. Widths 1 and 3 are too
    // short for either, 4 fills one SSE2 group, 5 and 17 leave a remainder, and 64 divides evenly.
    const int widths[] = {1, 3, 4, 5, 17, 64};
    for (int w : widths) {
        kwxBitmap src(w, 9), dst(w, 9);
        pattern(src, static_cast<unsigned>(w));
        // The different seed keeps the destination from equalling the source, where a blend could
        // hide errors.
        pattern(dst, static_cast<unsigned>(w) + 99);
        // Include the extremes of alpha.
        put(src, 0, 0, {0, 255, 255, 255});
        // The extremes sit in column 0, which exists even at width 1.
        put(src, 0, 1, {255, 0, 0, 0});
        put(dst, 0, 2, {0, 1, 2, 3});
        put(dst, 0, 3, {255, 255, 255, 255});
        for (float o : opacities) {
            // The blend works in place, so each run needs a fresh copy of dst; reusing one would
            // blend over an earlier result.
            kwxBitmap b(&dst);
            // The region covers the whole raster from the origin. It is passed straight to the row
            // functions, so it has to lie inside both rasters already.
            const kwx_bitmap::Region r{0, 0, w, 9, 0, 0, 0, 0};
            kwx_bitmap::normalRowsScalar(b, src, r, o);
            for (auto level : {kwx_bitmap::kwxSimdLevel::sse2, kwx_bitmap::kwxSimdLevel::avx2}) {
                kwxBitmap a(&dst);
                kwx_bitmap::normalRowsWith(level, a, src, r, o);
                EXPECT_TRUE(samePixels(a, b)) << w << " " << o << " level " << static_cast<int>(level);
            }
            kwxBitmap best(&dst);
            // normalRows is called without a level, so whichever kernel it ends up using must give
            // the same bytes.
            kwx_bitmap::normalRows(best, src, r, o);
            EXPECT_TRUE(samePixels(best, b));
        }
    }
}
