// Showing a raster in a window: only the part inside the window reaches the
// toolkit and the X server, in tiles, so a raster wider or taller than an X
// pixmap can be (32,767 pixels) is shown where it lies instead of ending the
// process. Needs a display; skipped without one and in sanitizer builds.
#include "kwxRasterPaint.h"

#include "kwxBitmapTestSupport.h"
#include "kwxGuiWait.h"
#include "kwxWindowGrab.h"

#include "kwxBitmapGuiFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// Where a raster placed at a point shows in an area: clipped on every side,
// nothing when it lies wholly outside, also far out where 32-bit sums wrap.
TEST(RasterPaint, TheVisiblePartIsTheRasterClippedToTheArea)
{
    const struct
    {
        wxSize raster;
        wxPoint at;
        wxRect area;
        wxRect part;
    } cases[] = {
        {{40000, 4}, {0, 0}, {0, 0, 750, 128}, {0, 0, 750, 4}},
        {{40000, 4}, {-30000, 10}, {0, 0, 320, 80}, {30000, 0, 320, 4}},
        {{4, 40000}, {5, -20000}, {0, 0, 320, 80}, {0, 20000, 4, 80}},
        {{100, 50}, {10, 20}, {0, 0, 320, 80}, {0, 0, 100, 50}},
        {{100, 50}, {300, 70}, {0, 0, 320, 80}, {0, 0, 20, 10}},
        {{100, 50}, {-100, 0}, {0, 0, 320, 80}, {}},
        {{100, 50}, {320, 0}, {0, 0, 320, 80}, {}},
        {{100, 50}, {0, 0}, {40, 30, 20, 10}, {40, 30, 20, 10}},
        {{65535, 65535}, {-2147483600, -2147483600}, {0, 0, 320, 80}, {}},
        {{65535, 65535}, {2147483600, 0}, {0, 0, 320, 80}, {}},
        {{0, 50}, {0, 0}, {0, 0, 320, 80}, {}},
        {{100, 50}, {0, 0}, {0, 0, 0, 80}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kwxVisiblePart(c.raster, c.at, c.area), c.part)
            << c.raster.x << "x" << c.raster.y << " at " << c.at.x << "," << c.at.y;
}

namespace {

// Opaque, a different colour for every column and row: red and green from
// the column, blue from the row.
Argb patternAt(int x, int y)
{
    return {255, x & 255, (x >> 8) & 255, (y * 37) & 255};
}

std::unique_ptr<kwxBitmap> patterned(int w, int h)
{
    auto b = std::make_unique<kwxBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(*b, x, y, patternAt(x, y));
    return b;
}

std::uint32_t rgbOf(const Argb& p)
{
    return static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

class Canvas : public wxWindow
{
public:
    Canvas(wxWindow* parent, const wxSize& size) : wxWindow(parent, wxID_ANY, wxPoint(0, 0), size)
    {
        SetBackgroundColour(*wxBLACK);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            view.draw(dc, raster, at);
            ++paints;
        });
    }
    kwxRasterView view;
    const kwxBitmap* raster = nullptr;
    wxPoint at;
    int paints = 0;
};

} // namespace

using RasterPaintGui = BitmapGui;

// Rasters of 40,000 x 4 and 4 x 40,000 (wider and taller than any X pixmap)
// and one of 9,000 x 60 (three tiles wide) in a 320 x 80 window, each placed
// so that a far part of it shows: the window shows exactly that part, and
// the program goes on.
TEST_F(RasterPaintGui, RastersLargerThanAnXPixmapShowTheirVisiblePart)
{
    const struct
    {
        const char* name;
        int w, h;
        wxPoint at;
        wxRect part;
    } cases[] = {
        {"wide", 40000, 4, wxPoint(-30000, 10), wxRect(30000, 0, 320, 4)},
        {"tall", 4, 40000, wxPoint(7, -20000), wxRect(0, 20000, 4, 80)},
        {"tiles", 9000, 60, wxPoint(-4000, 5), wxRect(4000, 0, 320, 60)},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "raster paint", wxPoint(20, 20), wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER);
    frame->SetClientSize(320, 80);
    auto* canvas = new Canvas(frame, wxSize(320, 80));
    frame->Show();
    ASSERT_TRUE(kwxSettleWindow(frame));
    for (const auto& c : cases) {
        const std::unique_ptr<kwxBitmap> raster = patterned(c.w, c.h);
        canvas->raster = raster.get();
        canvas->at = c.at;
        canvas->view.forget();
        const int before = canvas->paints;
        canvas->Refresh();
        ASSERT_TRUE(kwxWaitFor("the paint", [&] { return canvas->paints > before; })) << c.name;
        EXPECT_EQ(canvas->view.shownPart(), c.part) << c.name;
        // Every corner and the middle of the part, where the window shows it.
        const wxRect& p = c.part;
        const wxPoint probes[] = {{p.x, p.y}, {p.GetRight(), p.y}, {p.x, p.GetBottom()},
                                  {p.GetRight(), p.GetBottom()}, {p.x + p.width / 2, p.y + p.height / 2}};
        kwxWindowGrab shot;
        const bool shown = kwxWaitFor(
            "the raster's part on the screen", [&] {
                shot = kwxGrabWindow(canvas);
                if (!shot.ok())
                    return false;
                for (const wxPoint& q : probes) {
                    const int sx = c.at.x + q.x, sy = c.at.y + q.y;
                    if (sx >= shot.width || sy >= shot.height || shot.at(sx, sy) != rgbOf(patternAt(q.x, q.y)))
                        return false;
                }
                return true;
            });
        EXPECT_TRUE(shown) << c.name;
        EXPECT_FALSE(shot.isOneColour()) << c.name;
        shot.writePng(kwxScreenshotPath(std::string("raster-paint-") + c.name));
        canvas->raster = nullptr;
        canvas->view.forget();
    }
    frame->Destroy();
    EXPECT_TRUE(kwxWaitFor("the frame to go", [] { return wxTopLevelWindows.IsEmpty(); }));
}

// Drawing that the X server refuses (a toolkit bitmap of 40,000 x 4 drawn
// whole, which asks for a pixmap wider than the server makes) inside the
// trap: the refusal is dropped, the program goes on, and the next drawing
// shows as ever.
TEST_F(RasterPaintGui, AnXErrorOfDrawingInsideTheTrapDoesNotEndTheProgram)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "x error trap", wxPoint(20, 20), wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER);
    frame->SetClientSize(320, 80);
    auto* canvas = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(320, 80));
    const std::unique_ptr<kwxBitmap> wide = patterned(40000, 4);
    wxBitmap whole(wide->cloneToImage(), 32);
    ASSERT_TRUE(whole.IsOk());
    const std::unique_ptr<kwxBitmap> small = patterned(64, 16);
    int paints = 0;
    bool refused = true;
    canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(canvas);
        if (refused) {
            const kwxXErrorTrap trap;
            dc.DrawBitmap(whole, 0, 0, false);
        } else {
            kwxDrawRaster(dc, small.get(), wxPoint(10, 20));
        }
        ++paints;
    });
    frame->Show();
    ASSERT_TRUE(kwxSettleWindow(frame));
    ASSERT_TRUE(kwxWaitFor("the refused paint", [&] { return paints > 0; }));
    // The refusal comes back from the server after the paint: a round trip
    // later it has been handled, whatever the handler did.
    kwxGrabWindow(canvas);
    refused = false;
    const int before = paints;
    canvas->Refresh();
    ASSERT_TRUE(kwxWaitFor("the next paint", [&] { return paints > before; }));
    kwxWindowGrab shot;
    EXPECT_TRUE(kwxWaitFor(
        "the next drawing on the screen", [&] {
            shot = kwxGrabWindow(canvas);
            return shot.ok() && shot.at(10, 20) == rgbOf(patternAt(0, 0)) &&
                   shot.at(10 + 63, 20 + 15) == rgbOf(patternAt(63, 15));
        }));
    {
        // The drawing library frees the pixmap it was refused with the
        // bitmap: that request fails too, and its error must fall in a trap.
        const kwxXErrorTrap trap;
        whole = wxBitmap();
    }
    frame->Destroy();
    EXPECT_TRUE(kwxWaitFor("the frame to go", [] { return wxTopLevelWindows.IsEmpty(); }));
}

// A raster with every alpha from 0 to 255 over a coloured ground: each pixel
// shows as the toolkit shows its own bitmap of the same picture, and as
// "over" composition gives it (colour x alpha + ground x (255 - alpha), within
// one step of rounding).
TEST_F(RasterPaintGui, ATranslucentRasterShowsOverTheGroundAsTheToolkitsBitmapDoes)
{
    constexpr int w = 256, h = 24;
    const wxColour ground(40, 90, 200);
    auto colourAt = [](int x, int y) -> Argb { return {x, (y * 11) & 255, 255 - x, (x * (y + 1)) & 255}; };
    kwxBitmap raster(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(raster, x, y, colourAt(x, y));
    const wxBitmap toolkits(raster.cloneToImage(), 32);
    ASSERT_TRUE(toolkits.IsOk());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "translucent raster", wxPoint(20, 20), wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER);
    frame->SetClientSize(w, 2 * h);
    auto* ours = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(w, h));
    auto* theirs = new wxWindow(frame, wxID_ANY, wxPoint(0, h), wxSize(w, h));
    kwxRasterView view;
    int paints = 0;
    auto paintWith = [&](wxWindow* window, const std::function<void(wxDC&)>& draw) {
        window->Bind(wxEVT_PAINT, [&, window, draw](wxPaintEvent&) {
            wxPaintDC dc(window);
            dc.SetBackground(wxBrush(ground));
            dc.Clear();
            draw(dc);
            ++paints;
        });
    };
    paintWith(ours, [&](wxDC& dc) { view.draw(dc, &raster, wxPoint(0, 0)); });
    paintWith(theirs, [&](wxDC& dc) { dc.DrawBitmap(toolkits, 0, 0, false); });
    frame->Show();
    ASSERT_TRUE(kwxSettleWindow(frame));
    ASSERT_TRUE(kwxWaitFor("both paints", [&] { return paints >= 2; }));

    auto over = [&](int x, int y, int channel) {
        const Argb p = colourAt(x, y);
        const int g = channel == 1 ? ground.Red() : channel == 2 ? ground.Green() : ground.Blue();
        return (p[channel] * p[0] + g * (255 - p[0])) / 255.0;
    };
    auto blended = [&](const kwxWindowGrab& shot) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int channel = 1; channel <= 3; ++channel) {
                    const int got = static_cast<int>(shot.at(x, y) >> (8 * (3 - channel)) & 255);
                    if (std::abs(got - over(x, y, channel)) > 1.0)
                        return false;
                }
        return true;
    };
    kwxWindowGrab mine, reference;
    EXPECT_TRUE(kwxWaitFor("both pictures composed over the ground", [&] {
        mine = kwxGrabWindow(ours);
        reference = kwxGrabWindow(theirs);
        return mine.ok() && reference.ok() && blended(mine) && blended(reference);
    }));
    int unlike = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            unlike += mine.at(x, y) != reference.at(x, y);
    EXPECT_EQ(unlike, 0) << "pixels unlike the toolkit's bitmap";
    mine.writePng(kwxScreenshotPath("raster-paint-translucent"));
    frame->Destroy();
    EXPECT_TRUE(kwxWaitFor("the frame to go", [] { return wxTopLevelWindows.IsEmpty(); }));
}
