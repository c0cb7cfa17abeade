// Halving, doubling, blur, scaling, the quarter turn, un-premultiplying and
// the bilinear rotations.
#include "kwxBitmap.h"
#include "kwxBitmapCompose.h"
#include "kwxBitmapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

kwxBitmap solid(int w, int h, const Argb& v)
{
    kwxBitmap b(w, h);
    fill(b, v);
    return b;
}

} // namespace

// A target is accepted only at half the source's size with the odd remainder dropped: 5 x 5 halves
// to 2 x 2, the fifth row and column are never read, and a 3 x 3 target is refused.
TEST(kwxBitmapScale, HalvingAveragesTwoByTwoWithIntegerShifts)
{
    kwxBitmap src(5, 5);
    pattern(src, 3);
    kwxBitmap two(2, 2), three(3, 3);
    EXPECT_TRUE(two.replicateFromLarger(&src));
    EXPECT_FALSE(three.replicateFromLarger(&src));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k) {
                // All four channels, alpha included, are summed as plain integers before the
                // shift, so the mean is rounded down once and not per pixel.
                const int sum = px(src, 2 * x, 2 * y)[k] + px(src, 2 * x + 1, 2 * y)[k] + px(src, 2 * x, 2 * y + 1)[k] +
                                px(src, 2 * x + 1, 2 * y + 1)[k];
                EXPECT_EQ(px(two, x, y)[k], sum >> 2);
            }
    kwxBitmap quad(2, 2), one(1, 1);
    put(quad, 0, 0, {255, 4, 0, 0});
    put(quad, 1, 0, {255, 4, 0, 0});
    put(quad, 0, 1, {255, 4, 0, 0});
    // One value below the others shows the rounding: alpha (3 * 255 + 254) >> 2 = 1019 >> 2 = 254
    // and red (3 * 4 + 3) >> 2 = 3.
    put(quad, 1, 1, {254, 3, 0, 0});
    EXPECT_TRUE(one.replicateFromLarger(std::make_shared<kwxBitmap>(&quad)));
    EXPECT_EQ(px(one, 0, 0), (Argb{254, 3, 0, 0}));
    EXPECT_FALSE(one.replicateFromLarger(static_cast<kwxBitmap*>(nullptr)));
}

// The scalar result in b is the reference; the SSE2 rows and the public method must both match it
// exactly.
TEST(kwxBitmapScale, VectorHalvingEqualsItsScalarTwin)
{
    // These are target widths: some below four, one equal to it and some leaving a remainder after
    // groups of four, so leftover columns at a row's end are compared too. The source gets one
    // extra column and a seventh row, which halving must ignore.
    const int widths[] = {1, 3, 4, 5, 9, 33};
    for (int w : widths) {
        kwxBitmap src(2 * w + 1, 7), a(w, 3), b(w, 3);
        pattern(src, static_cast<unsigned>(w) * 7);
        // Four white pixels give the largest possible sum, 4 * 255 = 1020. It doesn't fit in eight
        // bits, so an addition done in bytes would wrap and miss the expected 255.
        put(src, 0, 0, {255, 255, 255, 255});
        put(src, 1, 0, {255, 255, 255, 255});
        put(src, 0, 1, {255, 255, 255, 255});
        put(src, 1, 1, {255, 255, 255, 255});
        kwx_bitmap::halveRowsWith(kwx_bitmap::kwxSimdLevel::scalar, b, src);
        kwx_bitmap::halveRowsWith(kwx_bitmap::kwxSimdLevel::sse2, a, src);
        EXPECT_TRUE(samePixels(a, b)) << w;
        EXPECT_EQ(px(a, 0, 0), (Argb{255, 255, 255, 255}));
        kwxBitmap c(w, 3);
        EXPECT_TRUE(c.replicateFromLarger(&src));
        EXPECT_TRUE(samePixels(c, b)) << w;
    }
}

// Alpha is still the mean of the four pixels, (255 + 0 + 0 + 255) / 4 = 127, but the colour comes
// from the opaque ones. A plain mean would let the invisible blue in and give (127, 0, 127) in
// place of pure red.
TEST(kwxBitmapScale, HalvingThatKeepsTheMostOpaqueColour)
{
    kwxBitmap quad(2, 2), one(1, 1);
    put(quad, 0, 0, {255, 255, 0, 0});
    put(quad, 1, 0, {0, 0, 0, 255});
    put(quad, 0, 1, {0, 0, 0, 255});
    put(quad, 1, 1, {255, 255, 0, 0});
    EXPECT_TRUE(one.replicateFromLarger2(&quad));
    EXPECT_EQ(px(one, 0, 0), (Argb{127, 255, 0, 0}));
    // With no opaque pixel to take a colour from, the result is all zero: the hidden 90s are not
    // carried over.
    kwxBitmap clear = solid(2, 2, {0, 90, 90, 90});
    EXPECT_TRUE(one.replicateFromLarger2(&clear));
    EXPECT_EQ(px(one, 0, 0), (Argb{0, 0, 0, 0}));
}

TEST(kwxBitmapScale, DoublingAndBlur)
{
    kwxBitmap src(3, 2);
    pattern(src, 8);
    kwxBitmap dbl(6, 4), wrong(6, 5);
    EXPECT_TRUE(dbl.replicateFromSmaller(std::make_shared<kwxBitmap>(&src)));
    // The target must be exactly twice the source in both directions; one row too many is refused.
    EXPECT_FALSE(wrong.replicateFromSmaller(&src));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px(dbl, x, y), px(src, x / 2, y / 2));

    kwxBitmap img(4, 4);
    pattern(img, 9);
    kwxBitmap copy(4, 4);
    EXPECT_TRUE(copy.replicateBlured(&img, 1));
    EXPECT_TRUE(samePixels(copy, img));
    // Sizes of zero and below report success but write nothing, so the target keeps its own
    // pattern and does not become a copy of img, as it does with size 1.
    kwxBitmap keep(4, 4);
    pattern(keep, 10);
    kwxBitmap keepBefore(&keep);
    EXPECT_TRUE(keep.replicateBlured(&img, 0));
    EXPECT_TRUE(keep.replicateBlured(&img, -3));
    EXPECT_TRUE(samePixels(keep, keepBefore));
    kwxBitmap blur(4, 4);
    EXPECT_TRUE(blur.replicateBlured(&img, 3));
    for (int k = 0; k < 4; ++k) {
        // At the border only the pixels inside the image count, and the divisor shrinks with them:
        // four at the corner, nine at (1, 1). Dividing by nine everywhere would darken the edges.
        const int corner = (px(img, 0, 0)[k] + px(img, 1, 0)[k] + px(img, 0, 1)[k] + px(img, 1, 1)[k]) / 4;
        EXPECT_EQ(px(blur, 0, 0)[k], corner);
        int inner = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                inner += px(img, i, j)[k];
        EXPECT_EQ(px(blur, 1, 1)[k], inner / 9);
    }
    // An even size reaches one further left and up: size 2 at (0, 0) sees only itself.
    kwxBitmap even(4, 4);
    EXPECT_TRUE(even.replicateBlured(&img, 2));
    EXPECT_EQ(px(even, 0, 0), px(img, 0, 0));
    kwxBitmap other(5, 4);
    EXPECT_FALSE(other.replicateBlured(&img, 3));
}

// Red and green hold the source column and row, so each result pixel tells which source pixel it
// was read from.
TEST(kwxBitmapScale, NearestScalingFitsTheSourceAndClampsRows)
{
    kwxBitmap src(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            put(src, x, y, {255, x, y, 5});
    kwxBitmap dst(100, 100);
    // A scale of 0 makes the method work one out. Here it steps two source pixels per target
    // pixel, as the widths 200 / 100 give, in both directions: (10, 20) reads (20, 40).
    EXPECT_TRUE(dst.copyScaleInexact(&src, 0.0f));
    EXPECT_EQ(px(dst, 10, 20), (Argb{255, 20, 40, 5}));
    // At that step target row 50 would need source row 100, one past the end, so the lower half
    // repeats the last row, 99.
    for (int y = 50; y < 100; ++y)
        EXPECT_EQ(px(dst, 7, y), (Argb{255, 14, 99, 5})) << y;
    kwxBitmap half(100, 50);
    // An explicit scale is target size over source size: 0.5 again reads (2x, 2y), so (33, 17)
    // comes from (66, 34).
    EXPECT_TRUE(half.copyScaleInexact(&src, 0.5f));
    EXPECT_EQ(px(half, 33, 17), (Argb{255, 66, 34, 5}));
}

TEST(kwxBitmapScale, QuarterTurnCounterClockwise)
{
    kwxBitmap src(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            put(src, x, y, {255, x, y, 9});
    // The sides swap, and target (x, y) reads source (2 - y, x): the source's right column becomes
    // the top row, its left column the bottom one.
    kwxBitmap dst(2, 3);
    EXPECT_TRUE(dst.copyScaleInexact90ccw(&src, 1.0f));
    EXPECT_EQ(px(dst, 0, 0), px(src, 2, 0));
    EXPECT_EQ(px(dst, 1, 0), px(src, 2, 1));
    EXPECT_EQ(px(dst, 0, 2), px(src, 0, 0));
    EXPECT_EQ(px(dst, 1, 1), px(src, 1, 1));
}

// Alpha is written as 255 whatever the source holds; the varying and zero alphas here would show
// up if they were averaged.
TEST(kwxBitmapScale, BoxScalingAveragesItsBoxOpaque)
{
    kwxBitmap src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, {x * 10, 10 * x + 40 * y, 3 * x, 7});
    kwxBitmap two(2, 2);
    EXPECT_TRUE(two.copyScaleBox(&src));
    // Block (0..1, 2..3): red (80 + 90 + 120 + 130) / 4 = 105, green (0 + 3 + 0 + 3) / 4 = 1.
    EXPECT_EQ(px(two, 0, 1), (Argb{255, 105, 1, 7}));
    EXPECT_EQ(px(two, 1, 1), (Argb{255, 125, 7, 7}));
    kwxBitmap src3(3, 3);
    // Only the top left 2 x 2 pixels count when 3 x 3 shrinks to one pixel. The 250s in the last
    // row and column would lift the mean well above 60 / 4 = 15 if they were read.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            put(src3, x, y, {0, x == 2 || y == 2 ? 250 : 10 * (x + 2 * y), 0, 0});
    kwxBitmap one(1, 1);
    EXPECT_TRUE(one.copyScaleBox(&src3));
    EXPECT_EQ(px(one, 0, 0), (Argb{255, (0 + 10 + 20 + 30) / 4, 0, 0}));
    // From 4 x 4 to one pixel the box is 3 x 3, again leaving out the last row and column: 450 / 9
    // = 50.
    EXPECT_TRUE(one.copyScaleBox(&src));
    int sum = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            sum += 10 * x + 40 * y;
    EXPECT_EQ(px(one, 0, 0)[1], sum / 9);
}

// Each colour becomes colour * 255 / alpha, truncated and capped at 255; alpha itself stays. For
// alpha 128, 64 gives 127.5, so 127, and 1 gives 1.99, so 1.
TEST(kwxBitmapScale, UnpremultiplyDividesByAlpha)
{
    kwxBitmap b(4, 1);
    put(b, 0, 0, {128, 64, 0, 1});
    // Alpha 0 can't be divided by, so such a pixel keeps its colour.
    put(b, 1, 0, {0, 200, 3, 4});
    // A colour above its alpha overshoots: 20 * 255 / 10 = 510 is capped at 255, while 5 gives
    // 127.
    put(b, 2, 0, {10, 20, 5, 0});
    put(b, 3, 0, {255, 33, 44, 55});
    EXPECT_TRUE(b.unpremultiplyAlpha());
    EXPECT_EQ(px(b, 0, 0), (Argb{128, 127, 0, 1}));
    EXPECT_EQ(px(b, 1, 0), (Argb{0, 200, 3, 4}));
    EXPECT_EQ(px(b, 2, 0), (Argb{10, 255, 127, 0}));
    EXPECT_EQ(px(b, 3, 0), (Argb{255, 33, 44, 55}));
    kwxBitmap failed(0, 0);
    EXPECT_FALSE(failed.unpremultiplyAlpha());
    kwxBitmap noRaw(2, 2);
    noRaw.zeroRawInterface();
    EXPECT_TRUE(noRaw.unpremultiplyAlpha());
}

namespace {

// A 2W x 2H opaque source with red 3 x column, green 3 x row.
kwxBitmap rampSource(int W, int H)
{
    kwxBitmap s(2 * W, 2 * H);
    for (int y = 0; y < 2 * H; ++y)
        for (int x = 0; x < 2 * W; ++x)
            put(s, x, y, {255, 3 * x, 3 * y, 40});
    return s;
}

// The unusual alpha 77 makes both an overwritten alpha and an untouched pixel easy to recognise.
const Argb kDst{77, 1, 2, 3};

} // namespace

// The three operations sample the double-size source at slightly different points and leave
// different borders untouched, so each has its own expected values and its own inside range.
TEST(kwxBitmapRotate, AngleZeroSamplesTheDocumentedSourcePixels)
{
    const int W = 16, H = 16;
    const kwxBitmap src = rampSource(W, H);
    kwxBitmap transparentOverlay(W, H);
    kwxBitmap opaqueBackground = solid(W, H, {255, 9, 9, 9});
    for (int op = 0; op < 3; ++op) {
        kwxBitmap dst = solid(W, H, kDst);
        bool ok = false;
        if (op == 0)
            ok = dst.BlitRotated(&src, 0.0f);
        else if (op == 1)
            ok = dst.BlitRotatedOverlay(&src, &transparentOverlay, 0.0f, 1.0f);
        else
            ok = dst.BlitRotatedOverlayBackground(&src, &transparentOverlay, &opaqueBackground, 0.0f, 1.0f);
        ASSERT_TRUE(ok);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Argb p = px(dst, x, y);
                EXPECT_EQ(p[0], 77); // alpha never changes
                int u = 0, v = 0;
                bool inside = false;
                if (op == 0) {
                    // Source pixel (2x + 1, 2y + 1); the outermost rows and columns are skipped.
                    u = 3 * (2 * x + 1), v = 3 * (2 * y + 1);
                    inside = x >= 1 && x <= W - 2 && y >= 1 && y <= H - 2;
                } else if (op == 1) {
                    // Mean of columns 2x - 1, 2x and rows 2y - 1, 2y: 6x - 1.5, truncated.
                    u = 6 * x - 2, v = 6 * y - 2;
                    inside = x >= 2 && x <= W - 1 && y >= 2 && y <= H - 1;
                } else {
                    // This form reads source pixel (2x, 2y) itself. The source is opaque there, so
                    // the background's 9s must not show.
                    u = 6 * x, v = 6 * y;
                    inside = x >= 1 && x <= W - 2 && y >= 1 && y <= H - 2;
                }
                if (inside)
                    EXPECT_EQ((Argb{p[0], p[1], p[2]}), (Argb{77, u, v})) << op << " " << x << "," << y;
                else
                    EXPECT_EQ(p, kDst) << op << " " << x << "," << y;
            }
    }
}

TEST(kwxBitmapRotate, TransparentSourceAndTheRotatingBackground)
{
    const int W = 32, H = 32;
    kwxBitmap clearSrc(2 * W, 2 * H);
    kwxBitmap dst = solid(W, H, kDst);
    EXPECT_TRUE(dst.BlitRotated(&clearSrc, 0.7f));
    EXPECT_TRUE(samePixels(dst, solid(W, H, kDst)));

    // Where the source is transparent the background shows: pixel
    // (trunc(x - W/16), trunc(y - W/16)) at angle 0.
    kwxBitmap bg(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            put(bg, x, y, {255, 5 * x, 5 * y, 1});
    kwxBitmap overlay(W, H);
    kwxBitmap d = solid(W, H, kDst);
    EXPECT_TRUE(d.BlitRotatedOverlayBackground(&clearSrc, &overlay, &bg, 0.0f, 1.0f));
    for (int y = 1; y <= H - 2; ++y)
        for (int x = 1; x <= W - 2; ++x) {
            // With W = 32 the shift is 2: pixel (3, 5) shows background (1, 3). Row and column 1
            // would fall at -1, outside the background, and keep the old target pixel.
            const int bx = x - W / 16, by = y - W / 16;
            const Argb expected = bx >= 0 && by >= 0 ? Argb{77, 5 * bx, 5 * by, 1} : kDst;
            EXPECT_EQ(px(d, x, y), expected) << x << "," << y;
        }
}

// The mark lies about 14 source pixels right of the centre (32, 32), which is about 7 in the
// half-size target. After a positive quarter turn it must sit that far below the centre, since y
// grows downwards.
TEST(kwxBitmapRotate, QuarterTurnMovesAMarkFromRightToBelow)
{
    const int W = 32, H = 32;
    kwxBitmap src(2 * W, 2 * H);
    for (int y = 30; y < 34; ++y)
        for (int x = 44; x < 50; ++x)
            put(src, x, y, {255, 255, 255, 255});
    kwxBitmap overlay(W, H);
    const float angle = static_cast<float>(M_PI / 2);
    for (int op = 0; op < 3; ++op) {
        kwxBitmap d = solid(W, H, {255, 0, 0, 0});
        if (op == 0)
            d.BlitRotated(&src, angle);
        else if (op == 1)
            d.BlitRotatedOverlay(&src, &overlay, angle, 1.0f);
        else
            d.BlitRotatedOverlayBackground(&src, &overlay, nullptr, angle, 1.0f);
        // The centroid of all reddened pixels stands for the mark's position, which leaves room
        // for blurred edges. The target starts black, so any red comes from the mark, and the
        // check on n comes before the divisions by it.
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px(d, x, y)[1] > 0) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        ASSERT_GT(n, 0) << op;
        EXPECT_NEAR(sx / n, W / 2.0, 1.5) << op;
        EXPECT_GT(sy / n, H / 2.0 + 4) << op;
    }
}

TEST(kwxBitmapRotate, NullBackgroundIsTheOverlayFormAndGuards)
{
    const int W = 24, H = 24;
    kwxBitmap src(2 * W, 2 * H), overlay(W, H), base(W, H);
    pattern(src, 11);
    pattern(overlay, 12);
    pattern(base, 13);
    kwxBitmap a(&base), b(&base);
    EXPECT_TRUE(a.BlitRotatedOverlay(&src, &overlay, 0.3f, 0.8f));
    EXPECT_TRUE(b.BlitRotatedOverlayBackground(&src, &overlay, nullptr, 0.3f, 0.8f));
    EXPECT_TRUE(samePixels(a, b));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(px(a, x, y)[0], px(base, x, y)[0]);

    // The overlay and the background must match the target's size and the source must be exactly
    // twice it. Each call below breaks one such rule or passes a null, and d is shared by all of
    // them so that one comparison at the end proves that no refused call wrote a pixel.
    kwxBitmap small(W - 1, H), odd(2 * W + 2, 2 * H);
    kwxBitmap d(&base);
    EXPECT_FALSE(d.BlitRotatedOverlay(&src, nullptr, 0.3f, 1.0f));
    EXPECT_FALSE(d.BlitRotatedOverlayBackground(&src, nullptr, &overlay, 0.3f, 1.0f));
    EXPECT_FALSE(d.BlitRotatedOverlay(&src, &small, 0.3f, 1.0f));
    EXPECT_FALSE(d.BlitRotatedOverlayBackground(&src, &overlay, &small, 0.3f, 1.0f));
    EXPECT_FALSE(d.BlitRotated(&odd, 0.3f));
    EXPECT_FALSE(d.BlitRotated(nullptr, 0.3f));
    EXPECT_FALSE(d.BlitRotatedOverlayBackground(std::shared_ptr<kwxBitmap>(), std::make_shared<kwxBitmap>(&overlay),
                                                std::shared_ptr<kwxBitmap>(), 0.3f, 1.0f));
    EXPECT_TRUE(samePixels(d, base));
}

TEST(kwxBitmapRotate, VectorRotationEqualsItsScalarTwinByteForByte)
{
    // 13 is no multiple of four, so rows end in leftover pixels; the angles include a negative one
    // and 100 radians, almost 16 full turns.
    const int sizes[] = {8, 13, 32};
    const float angles[] = {0.0f, 0.3f, -1.1f, 1.5707964f, 2.9f, 100.0f};
    const float opacities[] = {1.0f, 0.6f, 0.0f};
    for (int n : sizes) {
        kwxBitmap src(2 * n, 2 * n), overlay(n, n), bg(n, n), base(n, n);
        pattern(src, static_cast<unsigned>(n));
        pattern(overlay, static_cast<unsigned>(n) + 1);
        pattern(bg, static_cast<unsigned>(n) + 2);
        pattern(base, static_cast<unsigned>(n) + 3);
        // Opaque and transparent corners in the source.
        put(src, 5, 5, {255, 255, 255, 255});
        put(src, 6, 6, {0, 255, 255, 255});
        kwxBitmap warm(1, 1);
        warm.BlitRotated(&src, 0.0f); // fills the reciprocal table
        for (float angle : angles)
            for (float o : opacities) {
                // Both start from the same old pixels, because those remain visible wherever the
                // rotation draws nothing or only blends.
                kwxBitmap a(&base), b(&base);
                kwx_bitmap::rotateOverlayBackgroundWith(kwx_bitmap::kwxSimdLevel::scalar, b, src, overlay, bg, angle, o);
                kwx_bitmap::rotateOverlayBackgroundWith(kwx_bitmap::kwxSimdLevel::sse2, a, src, overlay, bg, angle, o);
                EXPECT_TRUE(samePixels(a, b)) << n << " " << angle << " " << o;
                // Two calls that both did nothing would also agree, so a visible opacity must
                // change the target. At opacity 0 no change is demanded.
                if (o > 0.0f) {
                    EXPECT_FALSE(samePixels(b, base)) << n << " " << angle << " " << o;
                }
            }
    }
}
