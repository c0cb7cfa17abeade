// The tuner panel's drawing apart from its window: gauge geometry and scale,
// needle opacity and smoothing, the strobe's acceptance, drift and wrap.
#include "kvnTunerDisplay.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the tuner's drawing on plain bitmaps and checks single pixels and the display's own fields.
// A tick takes a reading of note, cents and confidence, then a drawing and its template for the
// gauge and for the strobe, and returns the needle's opacity, the name flags and the bar colour.
// The display carries the previous and accepted readings, the smoothed cents and the strobe's
// phase from tick to tick, so a case is set up by an earlier tick or by writing those fields.
constexpr int kW = 200, kH = 104;       // the skin's gauge
constexpr int kSW = 560, kSH = 64;      // the skin's strobe window

// The caller owns the bitmap and must keep it alive during the ticks, which get bare pointers.
std::unique_ptr<kwxBitmap> plain(int w, int h, const wxColour& c)
{
    auto b = std::make_unique<kwxBitmap>(w, h);
    b->set(c, true);
    return b;
}

wxColour at(const kwxBitmap& b, int x, int y)
{
    unsigned char r, g, bl, a;
    b.getPixel(x, y, r, g, bl, a);
    return wxColour(r, g, bl, a);
}

} // namespace

TEST(TunerDisplay, GeometryPutsZeroUpAndFiftyCentsAt72Point5Degrees)
{
    float x, y;
    kvnTunerDisplay::pointAt(kW, kH, 0.0f, 90.0f, x, y);
    EXPECT_NEAR(x, 100.0f, 0.01f);
    EXPECT_NEAR(y, 99.0f - 90.0f, 0.01f);
    kvnTunerDisplay::pointAt(kW, kH, 50.0f, 10.0f, x, y);
    // 50 cents lean 72.5 degrees from upright; taking off 90 measures the angle from the x axis
    // with y growing downwards. At radius 10 the point is about (109.54, 95.99).
    const double a = (72.5 - 90.0) * 3.1415 / 180.0;
    EXPECT_NEAR(x, 100.0 + 10.0 * std::cos(a), 1e-4);
    EXPECT_NEAR(y, 99.0 + 10.0 * std::sin(a), 1e-4);
    kvnTunerDisplay::pointAt(201, kH, 0.0f, 0.0f, x, y); // w / 2 by integer division
    EXPECT_EQ(x, 100.0f);
}

TEST(TunerDisplay, ScaleTicksLieBetweenRadius84And91InDarkGrey)
{
    auto g = plain(kW, kH, wxColour(255, 255, 255));
    kvnTunerDisplay::drawScale(*g);
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const wxColour c = at(*g, x, y);
            if (c.Red() == 255 && c.Green() == 255 && c.Blue() == 255)
                continue;
            ++changed;
            // The needle's pivot is (100, 99). The bounds leave 1.5 pixels on either side of 84
            // and 91 for blended edges.
            const double r = std::hypot(x - 100.0, y - 99.0);
            EXPECT_GE(r, 82.5) << x << "," << y;
            EXPECT_LE(r, 92.5) << x << "," << y;
            // A blend of white toward (64, 64, 64) at half strength at most.
            EXPECT_EQ(c.Red(), c.Green());
            EXPECT_EQ(c.Red(), c.Blue());
            // Half strength takes white down to 64 + 95 = 159; one less is allowed for rounding.
            EXPECT_GE(c.Red(), 64 + (255 - 64) / 2 - 1);
        }
    EXPECT_GT(changed, 0);
    for (int c = -50; c <= 50; c += 10) {
        float x, y;
        kvnTunerDisplay::pointAt(kW, kH, static_cast<float>(c), 87.5f, x, y);
        // The four pixels around the mid point of the tick.
        bool marked = false;
        for (int dy = 0; dy <= 1; ++dy)
            for (int dx = 0; dx <= 1; ++dx)
                marked = marked || at(*g, static_cast<int>(x) + dx, static_cast<int>(y) + dy).Red() < 255;
        EXPECT_EQ(marked, c != 0) << c; // no mark at 0
    }
}

TEST(TunerDisplay, TheFirstTickDrawsTheNeedleInvisiblyAndNamesNothing)
{
    kvnTunerDisplay d;
    auto tmpl = plain(kW, kH, wxColour(255, 255, 255));
    auto raster = plain(kW, kH, wxColour(255, 255, 255));
    auto stmpl = plain(kSW, kSH, wxColour(0, 0, 0));
    auto strobe = plain(kSW, kSH, wxColour(0, 0, 0));
    const KvnTunerTick t = d.tick({24, 0.0f, 3.0f}, raster.get(), tmpl.get(), strobe.get(), stmpl.get());
    EXPECT_EQ(t.needleOpacity, 0.0f);
    EXPECT_FALSE(t.graphName);  // previous confidence is 0
    EXPECT_FALSE(t.strobeName);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(at(*raster, x, y).Red(), 255) << x << "," << y;
    EXPECT_EQ(d.previousNote, 24);
    EXPECT_EQ(d.previousConfidence, 3.0f);
}

TEST(TunerDisplay, ASteadyNoteShowsTheNeedleNamesAndMovesTheStrobe)
{
    kvnTunerDisplay d;
    auto tmpl = plain(kW, kH, wxColour(255, 255, 255));
    auto raster = plain(kW, kH, wxColour(255, 255, 255));
    auto stmpl = plain(kSW, kSH, wxColour(0, 0, 0));
    auto strobe = plain(kSW, kSH, wxColour(0, 0, 0));
    d.tick({24, 10.0f, 3.0f}, raster.get(), tmpl.get(), strobe.get(), stmpl.get());
    const KvnTunerTick t = d.tick({24, 10.0f, 3.0f}, raster.get(), tmpl.get(), strobe.get(), stmpl.get());
    EXPECT_FLOAT_EQ(t.needleOpacity, 0.5f);
    EXPECT_TRUE(t.graphName);
    EXPECT_TRUE(t.strobeName);
    EXPECT_EQ(t.barColour, wxColour(255, 66, 66));
    // Smoothing: 0.25 * 10 + 0.75 * 2.5 after two ticks.
    EXPECT_FLOAT_EQ(d.smoothedCents, 4.375f);
    float x, y;
    kvnTunerDisplay::pointAt(kW, kH, d.smoothedCents, 50.0f, x, y);
    EXPECT_LT(at(*raster, static_cast<int>(x), static_cast<int>(y)).Red(), 255);
    // Phase: 0 -> (first tick drifts at 0) -> +5 -> wrapped to -55.
    EXPECT_FLOAT_EQ(d.phase, -55.0f);
    EXPECT_EQ(d.acceptedCents, 10.0f);
    // Bars at x = 60 i - 55: the bar i = 1 fills columns 5 .. 19, rows 50 .. 59.
    EXPECT_EQ(at(*strobe, 5, 50), wxColour(255, 66, 66, 255));
    EXPECT_EQ(at(*strobe, 19, 59), wxColour(255, 66, 66, 255));
    EXPECT_EQ(at(*strobe, 20, 55).Red(), 0);
    // The first tick drew its dull bar, red 150, over columns 0 to 14 at phase 0; 150 / 4 is cut
    // to 37.
    EXPECT_EQ(at(*strobe, 4, 55).Red(), 37); // a quarter of the first tick's bar is left
    EXPECT_EQ(at(*strobe, 5, 49).Red(), 0);
    EXPECT_EQ(at(*strobe, 5, 60).Red(), 0);
}

TEST(TunerDisplay, ComparisonsAreStrict)
{
    struct Case
    {
        const char* what;
        KvnTunerReading before, now;
        bool graphName, strobeName;
    };
    // The graph's name needs a confidence above 1.5 and a jump below 90 cents, the strobe's name a
    // jump below 50 as well. The jump counts across notes: from note 24 at 0 to note 25 at -30 it
    // is 100 - 30 = 70.
    const Case cases[] = {
        {"confidence exactly 1.5", {24, 0, 1.5f}, {24, 0, 1.5f}, false, false},
        {"jump exactly 50", {24, 0, 3}, {24, 50, 3}, true, false},
        {"jump exactly 90", {24, 0, 3}, {24, 90, 3}, false, false},
        {"jump between 50 and 90", {24, 0, 3}, {25, -30, 3}, true, false},
        {"small jump", {24, 0, 3}, {24, 49.9f, 3}, true, true},
    };
    for (const Case& c : cases) {
        kvnTunerDisplay d;
        auto tmpl = plain(kW, kH, wxColour(255, 255, 255));
        auto raster = plain(kW, kH, wxColour(255, 255, 255));
        auto stmpl = plain(kSW, kSH, wxColour(0, 0, 0));
        auto strobe = plain(kSW, kSH, wxColour(0, 0, 0));
        // This tick only makes c.before the previous reading; a fresh display for each case keeps
        // earlier cases out.
        d.tick(c.before, raster.get(), tmpl.get(), strobe.get(), stmpl.get());
        const KvnTunerTick t = d.tick(c.now, raster.get(), tmpl.get(), strobe.get(), stmpl.get());
        EXPECT_EQ(t.graphName, c.graphName) << c.what;
        EXPECT_EQ(t.strobeName, c.strobeName) << c.what;
        EXPECT_EQ(t.barColour, c.strobeName ? wxColour(255, 66, 66) : wxColour(150, 70, 70)) << c.what;
    }
}

TEST(TunerDisplay, ARejectedReadingDriftsAtTheReducedRate)
{
    kvnTunerDisplay d;
    // Written by hand as if 8 cents had been accepted on note 24. Note 30 is 600 cents away, so
    // the tick refuses it and goes on drifting by the accepted 8 cents: 0.125 * 8 * 0.5 * 3 / 1.5
    // = 1, from -60 to -59.
    d.previousNote = 24;
    d.previousConfidence = 3.0f;
    d.acceptedCents = 8.0f;
    d.acceptedConfidence = 3.0f;
    d.phase = -60.0f;
    auto stmpl = plain(kSW, kSH, wxColour(0, 0, 0));
    auto strobe = plain(kSW, kSH, wxColour(0, 0, 0));
    d.tick({30, 0.0f, 3.0f}, nullptr, nullptr, strobe.get(), stmpl.get());
    EXPECT_FLOAT_EQ(d.phase, -60.0f + 0.125f * 8.0f * 0.5f * 3.0f / 1.5f);
    EXPECT_EQ(d.acceptedCents, 8.0f); // kept
    EXPECT_EQ(d.smoothedCents, 0.0f); // no gauge: no smoothing
}

TEST(TunerDisplay, PhaseWrapsOnceEachWay)
{
    // A phase too low gains 60 and one above 0 loses 60, a single time: -185 stops at -125. The
    // limits -120 and 0 stay as they are.
    const std::pair<float, float> cases[] = {{-130, -70}, {5, -55}, {-185, -125}, {-120, -120}, {0, 0}, {-60, -60}};
    for (auto [in, out] : cases)
        EXPECT_EQ(kvnTunerDisplay::wrapPhase(in), out) << in;
}

TEST(TunerDisplay, BarsAreClippedToTheWindowsInnerEdge)
{
    kvnTunerDisplay d;
    d.phase = -2.0f; // bar 0 at columns -2 .. 12
    auto stmpl = plain(kSW, kSH, wxColour(0, 0, 0));
    auto strobe = plain(kSW, kSH, wxColour(0, 0, 0));
    // An all-zero reading adds no drift, so the bars are drawn at the phase of -2 set above.
    d.tick({0, 0, 0}, nullptr, nullptr, strobe.get(), stmpl.get());
    // Column 2 belongs to bar 0 but lies in the window's edge, so it stays black; drawing starts
    // at column 3.
    EXPECT_EQ(at(*strobe, 2, 55).Red(), 0);
    EXPECT_EQ(at(*strobe, 3, 55).Red(), 150);
    EXPECT_EQ(at(*strobe, 12, 55).Red(), 150);
    // Bar 9 at 538 .. 552 ends before column w - 3.
    EXPECT_EQ(at(*strobe, 552, 55).Red(), 150);
}
