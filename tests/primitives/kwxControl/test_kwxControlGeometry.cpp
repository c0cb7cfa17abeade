// The window-free arithmetic of the film strips, the perspective button and
// the popup menu's rows, against worked examples.
#include "kwxControlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FilmStripGeometry, FramesAndWeights)
{
    // The position is scaled by count - 1: 3.5 / 9 with ten frames lands on 3.5, between frames 3
    // and 4. The weight is the share of the first frame, so at 1 the second does not show, and at
    // the maximum both indices stay on the last frame.
    const struct
    {
        float p;
        int count, first, second;
        float weight;
    } cases[] = {
        {0.0f, 64, 0, 1, 1.0f},                // minimum: frame 0 alone
        {1.0f, 64, 63, 63, 1.0f},              // maximum: the last frame alone
        {3.5f / 9.0f, 10, 3, 4, 0.5f},         // halfway between frames 3 and 4
        {0.5f, 1, 0, 0, 1.0f},                 // one frame
    };
    for (const auto& c : cases) {
        const kwxFrameMix m = kwxFilmStripFrames(c.p, c.count);
        EXPECT_EQ(m.first, c.first) << c.p;
        EXPECT_EQ(m.second, c.second) << c.p;
        EXPECT_NEAR(m.weight, c.weight, 1e-5f) << c.p;
    }
    // A strip without frames answers -1, which a caller has to check before it uses the index.
    EXPECT_EQ(kwxFilmStripFrames(0.5f, 0).first, -1);
}

TEST(FilmStripGeometry, PositionsOutsideTheStripShowItsEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN counts as the minimum. It needs its own case because comparisons with NaN are false, so
    // a simple clamp can let it through to the conversion into a frame index.
    const struct
    {
        float p;
        int first, second;
    } cases[] = {{std::nanf(""), 0, 1}, {-inf, 0, 1}, {-1e30f, 0, 1}, {-0.5f, 0, 1},
                 {inf, 63, 63},         {1e30f, 63, 63}, {1.5f, 63, 63}};
    for (const auto& c : cases) {
        const kwxFrameMix m = kwxFilmStripFrames(c.p, 64);
        EXPECT_EQ(m.first, c.first) << c.p;
        EXPECT_EQ(m.second, c.second) << c.p;
        EXPECT_EQ(m.weight, 1.0f) << c.p;
    }
}

// With the integer lock, one third of the position comes from c and two thirds from q: (0.318 +
// 0.6) / 3 is about 0.306. Without the lock q has no effect, and a negative taper leaves the
// position as it is.
TEST(FilmStripGeometry, PositionIntegerLockAndTaper)
{
    // Integer-locked 0 ... 10 at 3.5: c = 3.5 / 11, q = 0.3.
    EXPECT_FLOAT_EQ(kwxFilmStripPosition(3.5f / 11.0f, 0.3f, true, -1.0f), (3.5f / 11.0f + 0.6f) / 3.0f);
    EXPECT_FLOAT_EQ(kwxFilmStripPosition(0.25f, 0.9f, false, -1.0f), 0.25f);
    // Taper 0 is linear; 2 is ln(1 + p (e^2 - 1)) / 2.
    EXPECT_FLOAT_EQ(kwxFilmStripPosition(0.25f, 0.0f, false, 0.0f), 0.25f);
    // Here 0.25 moves up to about 0.477, as ln(1 + 0.25 x 6.389) is about 0.954.
    EXPECT_NEAR(kwxFilmStripPosition(0.25f, 0.0f, false, 2.0f), std::log(1.0 + 0.25 * (std::exp(2.0) - 1.0)) / 2.0,
                1e-6);
}

TEST(FilmStripGeometry, DecadeShadeAndLabelSize)
{
    // The last digit gives way to the x, so 105 becomes 10x; 7 has no digit left before it and
    // gives the x alone.
    EXPECT_EQ(kwxDecadeName(105), "10x");
    EXPECT_EQ(kwxDecadeName(230), "23x");
    EXPECT_EQ(kwxDecadeName(7), "x");
    // The four results fit 1 - a x |b - 50| / 50 for arguments a and b: 0.5 at 75 gives 1 - 0.5 x
    // 0.5 = 0.75, and at 50 there is no shading.
    EXPECT_FLOAT_EQ(kwxShadeFactor(1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(kwxShadeFactor(0.4f, 100.0f), 0.6f);
    EXPECT_FLOAT_EQ(kwxShadeFactor(1.0f, 50.0f), 1.0f);
    EXPECT_FLOAT_EQ(kwxShadeFactor(0.5f, 75.0f), 0.75f);
    // Sizes are held within 5 to 63.
    EXPECT_EQ(kwxLimitLabelSize(2), 5);
    EXPECT_EQ(kwxLimitLabelSize(10), 10);
    EXPECT_EQ(kwxLimitLabelSize(200), 63);
}

TEST(PerspectiveGeometry, ViewsAndParallax)
{
    // X = 0: frame 0 alone; h = 4 at X = P / 2: frames 1 and 2 half and half.
    kwxFrameMix m = kwxPerspectiveFrames(0.0f, 750.0f, 4);
    EXPECT_EQ(m.first, 0);
    EXPECT_FLOAT_EQ(m.weight, 1.0f);
    // 375 / 750 x 3 = 1.5, which is halfway between frames 1 and 2.
    m = kwxPerspectiveFrames(375.0f, 750.0f, 4);
    EXPECT_EQ(m.first, 1);
    EXPECT_EQ(m.second, 2);
    EXPECT_FLOAT_EQ(m.weight, 0.5f);
    m = kwxPerspectiveFrames(750.0f, 750.0f, 4);
    EXPECT_EQ(m.first, 3);
    EXPECT_EQ(m.second, 3);
    // No width: the middle. Fewer than two frames: no housing.
    m = kwxPerspectiveFrames(10.0f, 0.0f, 4);
    EXPECT_EQ(m.first, 1);
    EXPECT_FLOAT_EQ(m.weight, 0.5f);
    EXPECT_EQ(kwxPerspectiveFrames(0.0f, 750.0f, 0).first, -1);

    const struct
    {
        // The offset is (0.5 - x / P) times the whole part of 0.6 w, cut towards zero. That keeps
        // both edges symmetric: -4.5 becomes -4, where rounding down would give -5. A parent width
        // of 0 gives no offset instead of a division by zero.
        int x, P, w, s;
    } cases[] = {
        {0, 750, 16, 4},      // (0.5) * 9 = 4.5 -> 4
        {375, 750, 16, 0},    // middle
        {750, 750, 16, -4},   // right edge
        {0, 750, 20, 6},      // 0.5 * 12
        {150, 600, 40, 6},    // 0.25 * 24
        {100, 0, 16, 0},      // no parent width
    };
    for (const auto& c : cases)
        EXPECT_EQ(kwxParallaxOffset(c.x, c.P, c.w), c.s) << c.x << " " << c.P << " " << c.w;
}

TEST(PopupGeometry, RowsAndWidth)
{
    const std::vector<kwxPopupRowSpec> rows = {{80, kwxPopupKind::normal, false},
                                               {0, kwxPopupKind::separator, false},
                                               {95, kwxPopupKind::check, false},
                                               {60, kwxPopupKind::normal, true}};
    const kwxPopupLayout l = kwxLayoutPopup(rows, 9);
    EXPECT_EQ(l.labelWidth, 95);
    // The widest label sets the width even though the submenu belongs to a narrower row. The 9 is
    // the arrow's room, added once for the whole menu, and the 12 is there with or without an
    // arrow.
    EXPECT_EQ(l.width, 95 + 9 + 12);
    EXPECT_EQ(l.height, 26 + 2 + 26 + 26);
    // Each top is the sum of the row heights above it, so the separator moves the next row by only
    // 2, from 26 to 28.
    EXPECT_EQ(l.top, (std::vector<int>{0, 26, 28, 54}));
    EXPECT_EQ(l.rowHeight, (std::vector<int>{26, 2, 26, 26}));
    // No submenu: the arrow takes no room.
    const kwxPopupLayout plain = kwxLayoutPopup({{50, kwxPopupKind::normal, false}}, 9);
    EXPECT_EQ(plain.width, 62);
    EXPECT_EQ(kwxLayoutPopup({}, 9).height, 0);
}
