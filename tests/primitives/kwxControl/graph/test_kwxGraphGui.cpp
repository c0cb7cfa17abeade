// The graph control, the automatic graph window, the logger's windows and the
// multiple-Bode presenter in a real GUI application: the skin handler, a real
// mouse drag that zooms and the menu that zooms out, the hover read-out, the
// automatic window's axes and colours in its raster, and the presenter's
// controls around the model. Needs a display (run under xvfb-run); skipped
// without one.
#include "kwxAutoGraph.h"
#include "kwxBodeWindows.h"
#include "kwxSlider.h"
#include "kwxControlTestSupport.h"
#include "kwxWindowGrab.h"
#include "kwxGraph.h"
#include "kwxMultipleBodePresenter.h"
#include "kwxTipWindow.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sstream.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kwxcontroltest;

namespace {

// Set once by SetUpTestSuite. While it is false, SetUp skips the test, and both TearDown and
// TearDownTestSuite return without touching wx objects that were never created.
bool g_guiUp = false;
// Numbers the skin folders, so two tests of one run never share a directory and TearDown can
// delete its own without pulling images from under another.
std::atomic<int> g_folder{0};
constexpr double kPi = 3.14159265358979323846;

// Writes the graph's two skin images: a grey gradient highlight and a dark dot.
void writeGraphSkin(const wxString& root, int type)
{
    // The type number ends up in both file names. The fixture writes type 0, which is also what
    // makeGraph passes to setType and what the XRC text gives as TYPE, so these have to change
    // together.
    const wxString dir = root + "/skins";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxImage highlight(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // Runs from 255 in the top row to 128 in the bottom one. The three channels stay
            // equal, which countColour relies on when it looks for one common lift.
            const auto v = static_cast<unsigned char>(255 - y);
            highlight.SetRGB(x, y, v, v, v);
        }
    highlight.SaveFile(dir + wxString::Format("/graph_highlight_%d.jpg", type), wxBITMAP_TYPE_JPEG);
    wxImage circle(11, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            // The centre is pixel (5, 5). Pixel (1, 5) lies 4 away and is dark, while (0, 5) lies
            // 5 away and stays white, so the dot keeps a white rim of one pixel.
            const bool in = std::hypot(x - 5.0, y - 5.0) < 4.5;
            circle.SetRGB(x, y, in ? 40 : 255, in ? 40 : 255, in ? 40 : 255);
        }
    circle.SaveFile(dir + wxString::Format("/graph_circle_%d.jpg", type), wxBITMAP_TYPE_JPEG);
}

// Pixels of the colour inside a rectangle of a raster, after the grey
// highlight added over the template: the same grey lifts all three channels.
int countColour(const kwxBitmap* raster, const wxRect& r, int red, int green, int blue)
{
    // The colour channels are read from bytes 1 to 3 of a pixel. The red one fixes the lift, and
    // green and blue must show the same lift within 2. For (160, 80, 80), a pixel (180, 100, 100)
    // counts with a lift of 20, but (180, 80, 80) does not, because its green is 20 short.
    int n = 0;
    // wxRect::GetBottom and GetRight name the last row and column inside the rectangle, hence the
    // + 1 for an exclusive end. Clamping to the raster lets callers pass a rectangle that reaches
    // beyond it.
    for (int y = std::max(0, r.y); y < std::min(raster->GetHeight(), r.GetBottom() + 1); ++y)
        for (int x = std::max(0, r.x); x < std::min(raster->GetWidth(), r.GetRight() + 1); ++x) {
            const unsigned char* p = raster->at(x, y);
            const int lift = p[1] - red;
            if (lift >= 0 && lift <= 40 && std::abs(p[2] - green - lift) <= 2 && std::abs(p[3] - blue - lift) <= 2)
                ++n;
        }
    return n;
}

// Runs body inside the next modal loop (the dialog of type T that opens),
// then closes it with its close box.
template <typename T>
void whenShown(std::function<void(T*)> body, bool* ran)
{
    // Call this before the code that opens the dialog: the call is only queued here and runs once
    // the modal loop handles pending events. The lambda keeps the pointer ran, so the flag must
    // live until the queue has been emptied. If no modal T is open by then, the flag stays false.
    wxTheApp->CallAfter([body, ran] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal()) {
                // A failing ASSERT inside body returns from body alone, so the flag is still set
                // and the dialog still closes. Otherwise the modal loop would go on and the test
                // would hang.
                body(d);
                *ran = true;
                // Closing ends the modal loop and lets the opening call return. The return that
                // follows stops the walk through the window list, which closing a window may
                // change.
                d->Close();
                return;
            }
    });
}

// The GUI is started once for the suite, while skin folder, frame and panel are made anew for each
// test. Tests therefore share no window, but they do share the process-wide state of the
// presenter, which is why the presenter tests reset it themselves.
class GraphGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Turns a wx assertion into a test failure with its place and condition, so a misuse of wx
        // inside a control fails the test that caused it.
        g_guiUp = startGui("test_kwxGraphGui", [](const wxString& file, int line, const wxString& func,
                                                  const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp) {
            wxXmlResource::Get()->InitAllHandlers();
            // Without this handler the resource system would not know the class kwxGraph in the
            // XRC text. The resource object takes ownership of the handler, so nothing deletes it
            // here.
            wxXmlResource::Get()->AddHandler(new kwxGraphXmlHandler);
        }
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, leaving frame null. GoogleTest still calls
        // TearDown afterwards, which is why that method repeats the check.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        const char* shared = std::getenv("KORVANTI_SHARED_DIR");
        root = wxString::FromUTF8(shared != nullptr ? shared : "/tmp") +
               wxString::Format("/graph%d", g_folder.fetch_add(1));
        savedResource = g_resourceDirectory;
        // Set before a graph is made, so that the relative path "skins" leads to the images
        // written under root. TearDown puts the saved value back.
        g_resourceDirectory = root;
        writeGraphSkin(root, 0);
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(40, 40), wxDefaultSize);
        frame->SetClientSize(600, 480);
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 480));
        frame->Show();
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        if (!g_guiUp)
            return;
        // The zoom test installs a chooser that captures a local vector by reference, so it must
        // be gone before another test can open a menu.
        kwxSetPopupMenuChooser({});
        // Destroying a top-level window is deferred to the event loop. Settling afterwards lets
        // the frame and its children go while the resource directory and the skin files still
        // exist.
        frame->Destroy();
        settle();
        g_resourceDirectory = savedResource;
        std::error_code ec;
        // With the error code a failed removal is ignored; the other overload would throw out of
        // TearDown.
        std::filesystem::remove_all(root.utf8_string(), ec);
    }
    // A linear graph 490 x 400 (plot area 400 x 310), x 0 .. 100, y 0 .. 1,
    // with a ramp of 1000 samples as curve 0.
    kwxGraph* makeGraph(wxPoint at = wxPoint(20, 20))
    {
        auto* g = new kwxGraph(panel, wxID_ANY, at, wxSize(490, 400));
        g->setBitmapPath("skins");
        g->setType(0);
        g->xMin[0] = g->xMin[1] = 0.0f;
        g->xMax[0] = g->xMax[1] = 100.0f;
        g->yMin[0] = 0.0f;
        g->yMax[0] = 1.0f;
        g->setUnitX("Hz", 0);
        g->setUnitY("V", 0);
        std::vector<float> ramp(1000);
        for (int k = 0; k < 1000; ++k)
            ramp[static_cast<std::size_t>(k)] = static_cast<float>(k) / 1000.0f;
        // The samples must be held by the curve itself, because ramp ends with this function and
        // the tests read the graph later. Sample k is k / 1000 and the axis runs to 100, so x 50
        // belongs to sample 500 with the value 0.5.
        g->setData(ramp.data(), 1000, REFRESH_NOW, 0, *wxBLACK, 0);
        return g;
    }
    // The text of the last x label as the template would draw it.
    static wxString lastXLabel(kwxGraph* g)
    {
        // Text is measured with made-up extents of 6 by 12 pixels per character, so the layout can
        // be asked for without a device context and does not depend on installed fonts.
        const kwxGraphTemplateLayout t = g->templateLayout([](const wxString& s, int, int* w, int* h) {
            *w = static_cast<int>(s.length()) * 6;
            *h = 12;
        });
        wxString last;
        // X labels share the row 5 pixels below the plot area, here 400 - 45 + 5 = 360. The unit
        // can lie in the same row and is passed over. The result is the last match, so this
        // depends on the labels being laid out from left to right.
        for (const kwxGraphText& text : t.texts)
            if (text.y == g->getHeight() - g->marginY[0] + 5 && text.text != g->unitX[0])
                last = text.text;
        return last;
    }

    // root is this test's own resource directory, and savedResource is the value that
    // g_resourceDirectory had before SetUp.
    wxString root, savedResource;
    wxFrame* frame = nullptr;
    // A child of frame, destroyed together with it. Graphs from makeGraph are children of this
    // panel in turn, so no test deletes them.
    wxPanel* panel = nullptr;
};

} // namespace

TEST_F(GraphGui, SkinHandlerReadsTheAttributesAndLoadsTheImages)
{
    // The values probe the handler's parsing: the path ends in a separator that has to be cut off,
    // "8.5 spread" must give the number at its start, and "none" must give 0 because it holds no
    // number.
    const char* xrc = R"(<?xml version="1.0"?>
<resource>
  <object class="wxPanel" name="IDS_TEST_PANEL">
    <size>520,300</size>
    <object class="kwxGraph" name="IDS_TEST_GRAPH">
      <pos>10,10</pos>
      <size>480,260</size>
      <style>wxBORDER_NONE</style>
      <BITMAP_PATH>skins/</BITMAP_PATH>
      <TYPE>0</TYPE>
      <ALINEARITY_X>8.5 spread</ALINEARITY_X>
      <ALINEARITY_Y>none</ALINEARITY_Y>
    </object>
  </object>
</resource>)";
    wxStringInputStream in(xrc);
    auto* doc = new wxXmlDocument(in);
    ASSERT_TRUE(doc->IsOk());
    // The document is handed over to the resource object here. The name given is the one under
    // which Unload drops it at the end of the test.
    ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(doc, "graphtest"));
    wxPanel* loaded = wxXmlResource::Get()->LoadPanel(panel, "IDS_TEST_PANEL");
    ASSERT_NE(loaded, nullptr);
    auto* g = dynamic_cast<kwxGraph*>(loaded->FindWindow(XRCID("IDS_TEST_GRAPH")));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetName(), "control");
    EXPECT_EQ(g->getBitmapPath(), "skins");
    EXPECT_EQ(g->getType(), 0);
    EXPECT_FLOAT_EQ(g->alinearityX[0], 8.5f);
    EXPECT_FLOAT_EQ(g->alinearityY[0], 0.0f);
    // Loading only marks the template as out of date. It is drawn by composeNow, which clears the
    // flag, as the check further down shows.
    EXPECT_TRUE(g->templateDirty);
    EXPECT_TRUE(g->hasHighlight());
    EXPECT_TRUE(g->hasCircle());
    // The highlight was scaled to the control: the face takes its size.
    ASSERT_TRUE(g->composeNow());
    EXPECT_EQ(g->getCanvas()->GetWidth(), 480);
    EXPECT_EQ(g->getCanvas()->GetHeight(), 260);
    EXPECT_FALSE(g->templateDirty);
    // The handler adds no border style of its own: the skin's style stands.
    EXPECT_EQ(g->GetWindowStyleFlag() & wxBORDER_MASK, static_cast<long>(wxBORDER_NONE));
    wxXmlResource::Get()->Unload("graphtest");
}

TEST_F(GraphGui, DraggingZoomsIntoTheBandAndTheMenuZoomsOutFull)
{
    kwxGraph* g = makeGraph();
    frame->Move(620, 300);
    frame->Raise();
    // The pointer's places are taken from where the frame is on the screen.
    ASSERT_TRUE(waitFor("the frame at its new place", [&] { return frame->GetScreenPosition() == wxPoint(620, 300); }));
    ASSERT_TRUE(kwxSettleWindow(frame));
    ASSERT_TRUE(g->composeNow());
    EXPECT_EQ(lastXLabel(g), "100.0");

    // Over the left half of the plot area (x 45 .. 245 of 490), y 100 .. 200.
    wxUIActionSimulator sim;
    const wxPoint start = g->ClientToScreen(wxPoint(45, 100));
    ASSERT_TRUE(movePointer(sim, start));
    // The press has to reach the control before the pointer moves. Otherwise the drag would start
    // from a later position and the band would be smaller than expected.
    sim.MouseDown();
    EXPECT_TRUE(waitFor([&] { return g->isPressed(); }));
    // Ten steps of (20, 10) lead from (45, 100) to (245, 200), giving the control a series of
    // motion events as a hand would.
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(movePointer(sim, wxPoint(start.x + 20 * i, start.y + 10 * i)));
    // Motion events arrive later than the simulator call returns, so the band is read only after
    // the last position has reached the model.
    EXPECT_TRUE(waitFor([&] { return g->dragCurrentX == 245 && g->dragCurrentY == 200; }));
    int bx = 0, by = 0, bw = 0, bh = 0;
    EXPECT_TRUE(g->rubberBand(&bx, &by, &bw, &bh));
    EXPECT_EQ(wxRect(bx, by, bw, bh), wxRect(45, 100, 200, 100));
    {
        // The band as the paint draws it after the face: a dotted outline in
        // (127, 100, 90), gaps and all, and nothing inside.
        wxBitmap onWindow(490, 400, 24);
        // The band is painted onto a plain white bitmap instead of the face. That way each pixel
        // of its edge is either the band colour or a gap, with no grid or curve in between.
        wxMemoryDC dc(onWindow);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        g->OnAfterBlit(&dc);
        // The bitmap must be released from the device context before it is read as an image.
        dc.SelectObject(wxNullBitmap);
        const wxImage im = onWindow.ConvertToImage();
        int band = 0, white = 0;
        // Looks along the top edge, clear of both corners: 190 pixels. Requiring more than 40 of
        // each kind rules out a solid line as well as a missing one, without fixing the dot
        // pattern.
        for (int x = 50; x < 240; ++x) {
            const bool isBand = im.GetRed(x, 100) == 127 && im.GetGreen(x, 100) == 100 && im.GetBlue(x, 100) == 90;
            const bool isWhite = im.GetRed(x, 100) == 255 && im.GetGreen(x, 100) == 255 && im.GetBlue(x, 100) == 255;
            band += isBand ? 1 : 0;
            white += isWhite ? 1 : 0;
        }
        EXPECT_GT(band, 40) << band << " band pixels, " << white << " gaps";
        EXPECT_GT(white, 40) << band << " band pixels, " << white << " gaps";
        // The centre of the band must still be white, so it is not filled. The next point lies in
        // the column of the left edge but 40 rows above the band, so the outline must not run on
        // past its corner.
        EXPECT_EQ(im.GetRed(145, 150), 255);
        EXPECT_EQ(im.GetRed(45, 60), 255);
    }
    sim.MouseUp();
    EXPECT_TRUE(waitFor([&] { return !g->isPressed(); }));
    EXPECT_FLOAT_EQ(g->zoomXMin[0], 0.0f);
    EXPECT_FLOAT_EQ(g->zoomXMax[0], 50.0f);
    // Plot area 310 high: the band's rows 55 .. 155 of it.
    EXPECT_NEAR(g->zoomYMin[0], 155.0f / 310.0f, 1e-6f);
    // Rows count downwards and values upwards, so a row stands for (310 - row) / 310. Row 155
    // gives 0.5 as the lower limit and row 55 gives 255 / 310, about 0.823, as the upper one.
    EXPECT_NEAR(g->zoomYMax[0], 255.0f / 310.0f, 1e-6f);
    EXPECT_FALSE(g->rubberBand(&bx, &by, &bw, &bh));
    ASSERT_TRUE(g->composeNow());
    EXPECT_EQ(lastXLabel(g), "50.0");

    // A click without a drag changes nothing.
    sim.MouseDown();
    EXPECT_TRUE(waitFor([&] { return g->isPressed(); }));
    sim.MouseUp();
    EXPECT_TRUE(waitFor([&] { return !g->isPressed(); }));
    // The earlier zoom must survive the click: 0 here would mean that the click had reset it, and
    // a smaller range that it had zoomed again.
    EXPECT_FLOAT_EQ(g->zoomXMax[0], 50.0f);

    // The right button offers exactly "Zoom out full", which restores the range.
    std::vector<wxString> offered;
    // Stands in for the user: it notes the labels offered and picks the first item, so no real
    // popup menu has to be operated.
    kwxSetPopupMenuChooser([&](wxWindow*, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            offered.push_back(item->GetItemLabelText());
        return menu.GetMenuItemCount() > 0 ? menu.FindItemByPosition(0)->GetId() : wxID_NONE;
    });
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // A zoom limit of 0 means that no zoom is set. Waiting for it also makes sure that the chooser
    // has run before its list is compared.
    EXPECT_TRUE(waitFor([&] { return g->zoomXMax[0] == 0.0f; }));
    EXPECT_EQ(offered, (std::vector<wxString>{"Zoom out full"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g->zoomXMin[i], 0.0f);
        EXPECT_EQ(g->zoomXMax[i], 0.0f);
        EXPECT_EQ(g->zoomYMin[i], 0.0f);
        EXPECT_EQ(g->zoomYMax[i], 0.0f);
    }
    ASSERT_TRUE(g->composeNow());
    EXPECT_EQ(lastXLabel(g), "100.0");
}

TEST_F(GraphGui, HoverShowsTheReadOutWithAPercentUnitAndTheMarginRemovesIt)
{
    kwxGraph* g = makeGraph();
    // The tip text passes through a printf-style format, where a lone percent sign would start a
    // conversion. The checks below want it shown exactly once.
    g->setUnitY("%", 0);
    frame->Move(620, 300);
    frame->Raise();
    // The pointer's places are taken from where the frame is on the screen.
    ASSERT_TRUE(waitFor("the frame at its new place", [&] { return frame->GetScreenPosition() == wxPoint(620, 300); }));
    ASSERT_TRUE(kwxSettleWindow(frame));
    wxUIActionSimulator sim;
    // Plot pixel (200, 155): x 50, the ramp's sample 500 = 0.5.
    ASSERT_TRUE(movePointer(sim, g->ClientToScreen(wxPoint(245, 200))));
    sim.MouseMove(g->ClientToScreen(wxPoint(245, 200)));
    waitFor("the read-out at the pointer",
            [&] { return g_kwxTipWindow != nullptr && g->getMousePosition() == wxPoint(245, 200); });
    // The wait before this does not stop the test, so the pointer is checked here before it is
    // used.
    ASSERT_NE(g_kwxTipWindow, nullptr);
    EXPECT_EQ(g_kwxTipWindow->getOwner(), g);
    const wxString shown = g->formatTip();
    // The ramp value 0.5 appears as 500.00m because values below 1 are written with an SI prefix,
    // which is followed directly by the unit.
    EXPECT_NE(shown.Find("Graph values: 50.00Hz = 500.00m%"), wxNOT_FOUND) << shown;
    EXPECT_EQ(shown.Find("%%"), wxNOT_FOUND) << shown;
    // Into the left margin: no tip.
    sim.MouseMove(g->ClientToScreen(wxPoint(20, 200)));
    EXPECT_TRUE(waitFor([&] { return g_kwxTipWindow == nullptr; }));
}

TEST_F(GraphGui, AutoGraphReturnsAtOnceForOtherKeys)
{
    float values[3] = {1, 2, 3};
    bool ran = false;
    whenShown<kwxAutoGraph>([](kwxAutoGraph*) {}, &ran);
    AUTOGRAPH_INTERNAL(frame, values, 3, 0.0f, 1.0f, WXK_ESCAPE, nullptr, -1.0f, "V", "", "s", "not shown");
    // The queued call of whenShown is still pending, as no modal loop ran it. Settling runs it
    // while the local flag still exists, and it then finds no dialog.
    settle();
    EXPECT_FALSE(ran);
}

TEST_F(GraphGui, AutoGraphShowsBothAxesAndTheSecondCurveInItsColour)
{
    std::vector<float> a(200), b(200);
    for (int k = 0; k < 200; ++k) {
        a[static_cast<std::size_t>(k)] = -2.0f + 10.0f * static_cast<float>(k) / 199.0f; // -2 .. 8
        b[static_cast<std::size_t>(k)] = std::sin(static_cast<float>(k) * 0.05f);
    }
    bool ran = false;
    whenShown<kwxAutoGraph>(
        [](kwxAutoGraph* d) {
            kwxGraph* g = d->graph;
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(d->GetTitle(), "two curves");
            EXPECT_EQ(g->GetId(), KWX_AUTOGRAPH_GRAPH_ID);
            // The first array spans -2 to 8. A tenth of that span, 1, is added at both ends, which
            // gives -3 to 9.
            EXPECT_FLOAT_EQ(g->yMin[0], -3.0f);
            EXPECT_FLOAT_EQ(g->yMax[0], 9.0f);
            EXPECT_EQ(g->unitY[0], "V");
            EXPECT_EQ(g->unitY[1], "rad");
            EXPECT_EQ(g->unitX[0], "s");
            EXPECT_EQ(g->curveColour(0), (kwxGraphColour{0, 0, 0}));
            EXPECT_EQ(g->curveColour(1), (kwxGraphColour{160, 80, 80}));
            ASSERT_TRUE(g->composeNow());
            const kwxBitmap* face = g->getCanvas();
            const int w = face->GetWidth(), h = face->GetHeight();
            // An aid for looking at the result: if the variable is set, the composed face is
            // written to the file it names.
            if (const char* dump = std::getenv("KWX_GRAPH_DUMP"))
                const_cast<kwxBitmap*>(face)->cloneToImage().SaveFile(dump, wxBITMAP_TYPE_PNG);
            EXPECT_EQ(w, 512);
            EXPECT_EQ(h, 400);
            // The right axis's labels and unit in (160, 80, 80); none on the left.
            EXPECT_GT(countColour(face, wxRect(w - g->marginX[1] + 3, 0, g->marginX[1] - 3, h), 160, 80, 80), 10);
            EXPECT_EQ(countColour(face, wxRect(0, 0, g->marginX[0] - 1, h), 160, 80, 80), 0);
            // The second curve crosses the plot area in a reddish tone.
            int reddish = 0;
            for (int y = g->marginY[1]; y < h - g->marginY[1]; ++y)
                for (int x = g->marginX[1] + 2; x < w - g->marginX[1] - 2; ++x) {
                    const unsigned char* p = face->at(x, y);
                    // The curve is blended with what lies below it, so its exact colour cannot be
                    // looked for. At half opacity over a grey, the distance of 80 between red and
                    // green in (160, 80, 80) shrinks to 40, still above the limit of 30.
                    if (p[1] > p[2] + 30 && p[1] > p[3] + 30)
                        ++reddish;
                }
            EXPECT_GT(reddish, 200);
        },
        &ran);
    AUTOGRAPH_INTERNAL(frame, a.data(), 200, 0.0f, 1.0f, WXK_RETURN, b.data(), -1.0f, "V", "rad", "s", "two curves");
    EXPECT_TRUE(ran);

    // The double form without a second array: only curve 0, the right axis hidden.
    std::vector<double> d(a.begin(), a.end());
    // The first dialog left the flag true. Without the reset the last check would pass even if no
    // second window appeared.
    ran = false;
    whenShown<kwxAutoGraph>(
        [](kwxAutoGraph* dialog) {
            kwxGraph* g = dialog->graph;
            EXPECT_TRUE(g->unitY[1].empty());
            EXPECT_EQ(g->curves[1].data, nullptr);
            EXPECT_EQ(g->curves[0].count, 200);
            EXPECT_FLOAT_EQ(g->yMin[0], -3.0f);
            ASSERT_TRUE(g->composeNow());
            const kwxBitmap* face = g->getCanvas();
            // Covers the whole face, so neither labels, ticks nor axis line of the right side may
            // be left in that colour.
            EXPECT_EQ(countColour(face, wxRect(0, 0, face->GetWidth(), face->GetHeight()), 160, 80, 80), 0);
        },
        &ran);
    // The cast gives the null pointer the type double*, matching the first array.
    AUTOGRAPH_INTERNAL(frame, d.data(), 200, 0.0f, 1.0f, WXK_RETURN, static_cast<double*>(nullptr), -1.0f, "V", "",
                       "s", "one curve");
    EXPECT_TRUE(ran);
}

TEST_F(GraphGui, LoggerShowsEachProbeInABodeWindow)
{
    const int n = 4096;
    kwxBodeFlogger<double, 1> logger;
    logger.setupSweep(n);
    // Feedback factor of a one-pole low-pass with its corner at 1000 Hz: exp(-0.1425) is about
    // 0.867. The factor 1 - a on the input keeps the gain at 0 Hz at 1.
    const double a = std::exp(-2.0 * kPi * 1000.0 / 44100.0);
    double y1 = 0.0;
    for (int s = 0; s < 8192 + n; ++s) {
        double x = 0.0;
        // Nothing else feeds the filter, so this call has to put the sweep sample into x, which it
        // gets by reference.
        logger.probe_line(x, true, -1, nullptr);
        // y1 carries the filter state to the next sample. The probe below gets the separate
        // variable y, so it cannot disturb that state.
        double y = y1 = (1.0 - a) * x + a * y1;
        logger.probe_line(y, true, 100, const_cast<char*>("out"));
    }
    kwxBodeWindows windows(frame);
    bool ran = false;
    whenShown<kwxAutoGraph>(
        [&](kwxAutoGraph* d) {
            kwxGraph* g = d->graph;
            EXPECT_EQ(d->GetTitle(), "Bode (frequency response)");
            EXPECT_EQ(g->curves[0].count, n / 2);
            EXPECT_EQ(g->curves[1].count, n / 2);
            EXPECT_EQ(g->unitY[0], "dB");
            EXPECT_EQ(g->unitY[1], "Radians");
            EXPECT_EQ(g->unitX[0], "Hz");
            EXPECT_FLOAT_EQ(g->alinearityX[0], 8.0f);
            EXPECT_FLOAT_EQ(g->xMax[0], 22050.0f);
            // 1 kHz reads about -3 dB, as a one-pole low-pass at its corner.
            const int bin = static_cast<int>(1000.0 * n / 44100.0 + 0.5);
            // The bin is 1000 x 4096 / 44100 = 92.9, rounded to 93, which lies at about 1001 Hz.
            // The tolerance covers this offset and the error of the measurement.
            EXPECT_NEAR(g->curves[0].data[bin], -3.0, 0.3);
        },
        &ran);
    logger.displayPlot(&windows, 44100.0f, "Bode (frequency response)");
    EXPECT_TRUE(ran);
}

TEST_F(GraphGui, PresenterEnablesUpdateOnlyWithRecordsAndShowsEachMode)
{
    // The presenter starts from settings remembered in the process, so without the reset the
    // outcome would depend on which tests ran before.
    kwxBodeResetRememberedSettings();
    kwxMultipleBodePresenter presenter(frame, wxID_ANY);
    EXPECT_FALSE(presenter.updateButton->IsEnabled());
    EXPECT_FALSE(presenter.notebook->IsEnabled());
    EXPECT_EQ(presenter.graph->GetSize(), wxSize(800, 400));
    EXPECT_FLOAT_EQ(presenter.graph->alinearityX[0], 8.0f);
    const int n = 4096;
    std::vector<double> block(n);
    for (int k = 0; k < n; ++k)
        block[static_cast<std::size_t>(k)] = std::sin(0.3 * k) + 0.5 * std::sin(0.011 * k * k / n);
    presenter.add(block.data(), n, 44100.0f, "Reference", "Hz", 22050.0f);
    presenter.add(block.data(), n, 44100.0f, "Probe at line: 7", "Hz", 22050.0f);
    EXPECT_TRUE(presenter.updateButton->IsEnabled());
    EXPECT_EQ(presenter.referenceChoice->GetCount(), 2u);
    EXPECT_EQ(presenter.referenceChoice->GetSelection(), 0);
    EXPECT_EQ(presenter.overlayChoice->GetSelection(), wxNOT_FOUND);
    // Same probe and reference: 0 dB and 0 rad.
    presenter.testChoice->SetSelection(1);
    ASSERT_TRUE(presenter.updateBode());
    kwxGraph* g = presenter.graph;
    // Starts at bin 1, leaving out 0 Hz, and takes steps of 97 to sample the whole spectrum.
    for (int k = 1; k < n / 2; k += 97) {
        EXPECT_NEAR(g->curves[0].data[k], 0.0f, 1e-4f) << k;
        EXPECT_NEAR(g->curves[1].data[k], 0.0f, 1e-4f) << k;
    }
    // The radio box only enables the notebook; mode 1 covers at least +-1.5.
    presenter.modeBox->SetSelection(1);
    // SetSelection on a wx control sends no event, so the handler is called directly with an event
    // made up here, once for each mode.
    wxCommandEvent pick(wxEVT_RADIOBOX, 10011);
    presenter.OnRadioboxSelected(pick);
    EXPECT_EQ(g_iDisplayMode, 1);
    EXPECT_FALSE(presenter.notebook->IsEnabled());
    ASSERT_TRUE(presenter.updateBode());
    EXPECT_LE(g->yMin[0], -1.5f);
    EXPECT_GE(g->yMax[0], 1.5f);
    presenter.modeBox->SetSelection(2);
    presenter.OnRadioboxSelected(pick);
    presenter.typeChoices[0]->SetSelection(1); // stage 1 a low-pass
    EXPECT_TRUE(presenter.notebook->IsEnabled());
    ASSERT_TRUE(presenter.updateBode());
    EXPECT_NE(presenter.totalGain->GetLabel().Find("Total gain: "), wxNOT_FOUND);
    EXPECT_FALSE(presenter.oneShotText->GetValue().empty());
    presenter.deleteprobes();
    EXPECT_FALSE(presenter.updateButton->IsEnabled());
}

TEST_F(GraphGui, TheComparisonIsTheSkinnedPresenterAndNeedsAParent)
{
    kwxBodeResetRememberedSettings();
    const int n = 1024;
    std::vector<double> block(n, 0.0);
    // A single 1 has the same magnitude at every frequency, so the comparison never divides by an
    // empty bin.
    block[1] = 1.0;
    const std::vector<kwxBodeProbeBlock> blocks = {{block.data(), n, "Reference"}, {block.data(), n, "Probe at line: 3"}};
    // No parent: nothing is shown.
    bool ran = false;
    whenShown<kwxMultipleBodePresenter>([](kwxMultipleBodePresenter*) {}, &ran);
    kwxBodeWindows(nullptr).showComparison(blocks, {}, 44100.0f);
    kwxBodeWindows(nullptr).showBodeWindow(block.data(), block.data(), n / 2, 22050.0f, "none");
    settle();
    EXPECT_FALSE(ran);
    whenShown<kwxMultipleBodePresenter>(
        [&](kwxMultipleBodePresenter* d) {
            EXPECT_EQ(d->GetId(), 10000);
            EXPECT_EQ(d->GetTitle(), "kwxMultipleBodePresenter");
            EXPECT_EQ(d->referenceChoice->GetCount(), 2u);
            // The filter pages' sliders are the skinned ones, set as the table says.
            for (int k = 0; k < kwxBodeSliderCount; ++k) {
                // Finding the slider by the id from the table and comparing it with sliders[k]
                // proves that the table and the array are in the same order, which the next test
                // relies on.
                const kwxBodeSliderSpec& spec = kwxBodeSliders[k];
                auto* slider = dynamic_cast<kwxSlider*>(d->FindWindow(spec.id));
                ASSERT_NE(slider, nullptr) << spec.id;
                EXPECT_EQ(slider, d->sliders[k]);
                EXPECT_FALSE(slider->isVertical());
                EXPECT_EQ(slider->getLabel(), wxString::FromUTF8(spec.label));
                EXPECT_EQ(slider->getValuePrintf(), wxString::FromUTF8(spec.format));
                EXPECT_EQ(slider->getLog(), spec.taper);
                EXPECT_EQ(slider->getMin(), spec.minimum);
                EXPECT_EQ(slider->getMax(), spec.maximum);
                EXPECT_EQ(slider->getValue(), spec.initial);
                EXPECT_EQ(slider->GetSize().x, spec.width);
                EXPECT_EQ(slider->getType(), 1);
            }
        },
        &ran);
    kwxBodeWindows(frame).showComparison(blocks, {}, 44100.0f);
    EXPECT_TRUE(ran);
}

TEST_F(GraphGui, PresenterSlidersStartAtTheRememberedValuesExactly)
{
    kwxBodeResetRememberedSettings();
    {
        // The block ends the first presenter before the second is made, so values can pass between
        // them only through the remembered settings.
        kwxMultipleBodePresenter fresh(frame, wxID_ANY);
        const kwxBodeUpdateInputs in = fresh.readInputs();
        kwxBodeFilterControls c = in.filters;
        for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
            EXPECT_EQ(kwxBodeSliderField(c, spec), spec.initial) << spec.id;
        EXPECT_EQ(in.filters.type[0], 0);
        EXPECT_EQ(in.displayMode, 0);
        // A later dialog starts where an update left the controls.
        const int n = 1024;
        std::vector<double> block(n, 0.0);
        block[1] = 1.0;
        fresh.add(block.data(), n, 44100.0f, "Reference", "Hz", 22050.0f);
        fresh.typeChoices[1]->SetSelection(5);
        // Puts each slider a quarter of the way up its range. The check on the later presenter
        // repeats the same expression, so exact equality can be asked for instead of a tolerance.
        for (int k = 0; k < kwxBodeSliderCount; ++k)
            fresh.sliders[k]->setValue(kwxBodeSliders[k].minimum + 0.25f * (kwxBodeSliders[k].maximum -
                                                                             kwxBodeSliders[k].minimum));
        ASSERT_TRUE(fresh.updateBode());
    }
    kwxMultipleBodePresenter later(frame, wxID_ANY);
    kwxBodeFilterControls c = later.readInputs().filters;
    for (const kwxBodeSliderSpec& spec : kwxBodeSliders)
        EXPECT_EQ(kwxBodeSliderField(c, spec), spec.minimum + 0.25f * (spec.maximum - spec.minimum)) << spec.id;
    EXPECT_EQ(c.type[1], 5);
}
