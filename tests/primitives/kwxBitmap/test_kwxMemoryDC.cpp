// The memory DC over a raster, in a real GUI application: toolkit drawing
// lands in the raster's pixels, and pixels it did not touch keep their four
// bytes. Needs a display (run under xvfb-run); skipped without one and in
// sanitizer builds (the toolkit's own allocations would count as leaks).
#include "kwxMemoryDC.h"

#include "kwxBitmapTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/font.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

namespace {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

bool g_guiUp = false;

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assert " << file.utf8_string() << ":" << line << " " << func.utf8_string() << " "
                  << cond.utf8_string() << " " << msg.utf8_string();
}

class MemoryDCGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
#ifndef KWX_SANITIZER_BUILD
        if (std::getenv("DISPLAY") == nullptr)
            return;
        wxApp::SetInstance(new TestApp);
        static int argc = 1;
        static char name[] = "test_kwxMemoryDC";
        static char* argv[] = {name, nullptr};
        g_guiUp = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (g_guiUp)
            wxSetAssertHandler(failOnAssert);
#endif
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
    void SetUp() override
    {
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
    }
};

} // namespace

TEST_F(MemoryDCGui, TextLandsInTheRasterAndUntouchedPixelsKeepTheirBytes)
{
    kwxBitmap b(120, 40);
    fill(b, {255, 255, 255, 255});
    // Semi-transparent pixels far from the text, which a premultiplied round
    // trip would change.
    const Argb faint{10, 200, 101, 7};
    put(b, 118, 38, faint);
    put(b, 0, 39, faint);
    put(b, 117, 0, {1, 255, 255, 255});
    {
        kwxMemoryDC dc(&b);
        ASSERT_TRUE(dc.IsOk());
        EXPECT_EQ(dc.GetRaster(), &b);
        dc.SetFont(wxFont(wxFontInfo(14).FaceName("DejaVu Sans")));
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText("Korvanti", 4, 4);
    }
    EXPECT_EQ(px(b, 118, 38), faint);
    EXPECT_EQ(px(b, 0, 39), faint);
    EXPECT_EQ(px(b, 117, 0), (Argb{1, 255, 255, 255}));
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (px(b, x, y)[1] < 128)
                ++dark;
    EXPECT_GT(dark, 20);
    // Far from the text the white stays white.
    EXPECT_EQ(px(b, 110, 20), (Argb{255, 255, 255, 255}));
}

TEST_F(MemoryDCGui, ShapesAndTheEtchedFrameDrawThroughTheToolkit)
{
    kwxBitmap b(20, 20);
    fill(b, {255, 100, 100, 100});
    {
        kwxMemoryDC dc;
        dc.SelectRaster(&b);
        wxRect r(2, 2, 10, 10);
        kwxBitmap::drawEtchedFrame(&dc, r, false, wxColour(100, 100, 100));
        // An uninitialised colour draws nothing.
        kwxBitmap::drawEtchedFrame(&dc, r, false, wxColour());
        dc.DeselectRaster();
        EXPECT_EQ(dc.GetRaster(), nullptr);
    }
    EXPECT_EQ(px(b, 5, 2), (Argb{255, 164, 164, 164}));
    EXPECT_EQ(px(b, 2, 6), (Argb{255, 164, 164, 164}));
    EXPECT_EQ(px(b, 6, 11), (Argb{255, 36, 36, 36}));
    EXPECT_EQ(px(b, 11, 6), (Argb{255, 36, 36, 36}));
    EXPECT_EQ(px(b, 6, 6), (Argb{255, 100, 100, 100}));
    EXPECT_EQ(px(b, 15, 15), (Argb{255, 100, 100, 100}));
}

TEST_F(MemoryDCGui, EmptyOrFailedRastersAreNotSelected)
{
    kwxBitmap empty;
    kwxBitmap failed(0, 0);
    kwxMemoryDC a(&empty);
    EXPECT_EQ(a.GetRaster(), nullptr);
    kwxMemoryDC c(&failed);
    EXPECT_EQ(c.GetRaster(), nullptr);
    kwxMemoryDC d(nullptr);
    EXPECT_EQ(d.GetRaster(), nullptr);
    EXPECT_STREQ(wxString(d.GetClassInfo()->GetClassName()).utf8_string().c_str(), "kwxMemoryDC");
}
