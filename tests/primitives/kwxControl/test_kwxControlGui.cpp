// The skinned control base and the knob in a real GUI application: the value
// model, the mouse protocol, the tip and the MIDI menu on a probe control; the
// knob's drag, inertia, integer steps and glide step by step; its images and
// face; its skin handler; and a real mouse drag (wxUIActionSimulator) that
// reaches the engine's edit gestures. Needs a display (run under xvfb-run);
// skipped without one.
#include "kwxControl.h"
#include "kwxControlPanel.h"
#include "kwxControlTestSupport.h"
#include "kwxKnob.h"
#include "kwxMemoryDC.h"
#include "kwxTestControlEngine.h"
#include "kwxTipWindow.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sstream.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <limits>
#include <vector>

using namespace kwxcontroltest;

namespace {

bool g_guiUp = false;
std::atomic<int> g_folder{0};

// A control with a face of 40 x 30 that draws nothing of its own.
class Probe : public kwxControl
{
public:
    Probe(wxWindow* parent, const wxPoint& pos) : kwxControl(parent, wxID_ANY, pos, wxSize(40, 30))
    {
        setBitmapPath("probe");
        setType(0);
    }
    bool OnLoadBitmaps() override
    {
        iBitmapWidth = 40;
        iBitmapHeight = 30;
        return true;
    }
    bool OnDoComposeBitmap() override
    {
        ++composed;
        return true;
    }
    int composed = 0;
};

wxMouseEvent mouseAt(wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    return e;
}

void runQueued()
{
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Runs the event loop (timers, input) for about ms milliseconds.
// Centroid of the near-white pixels (the synthetic pointer) of a canvas.
bool pointerCentroid(const kwxBitmap* canvas, double& cx, double& cy)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < canvas->GetHeight(); ++y)
        for (int x = 0; x < canvas->GetWidth(); ++x) {
            const unsigned char* p = canvas->at(x, y);
            if (p[1] > 200 && p[2] > 200 && p[3] > 200) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    if (n == 0)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

class ControlGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_guiUp = startGui("test_kwxControlGui", [](const wxString& file, int line, const wxString& func,
                                                    const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp) {
            wxXmlResource::Get()->InitAllHandlers();
            wxXmlResource::Get()->AddHandler(new kwxKnobXmlHandler);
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
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        const char* shared = std::getenv("KORVANTI_SHARED_DIR");
        root = wxString::FromUTF8(shared != nullptr ? shared : "/tmp") +
               wxString::Format("/res%d", g_folder.fetch_add(1));
        savedResource = g_resourceDirectory;
        g_resourceDirectory = root;
        writeKnob(root, 1, 64, KnobImages{});
        writeKnob(root, 3, 48, KnobImages{false, true, true, true, false});  // no back
        writeKnob(root, 4, 48, KnobImages{true, true, false, true, false});  // no overlay
        writeKnob(root, 5, 56, KnobImages{true, true, true, true, true});    // with handle
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxDefaultSize);
        frame->SetClientSize(750, 400);
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(750, 400));
        panel->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) { posted.push_back(e.GetPosition()); });
        // Shown, as the windows a user clicks are: the toolkit captures the
        // mouse only for shown windows.
        frame->Show();
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        if (!g_guiUp)
            return;
        frame->Destroy();
        runQueued();
        g_resourceDirectory = savedResource;
        std::error_code ec;
        std::filesystem::remove_all(root.utf8_string(), ec);
    }
    kwxKnob* makeKnob(int type, wxPoint pos = wxPoint(100, 100))
    {
        auto* k = new kwxKnob(panel, wxID_ANY, pos, wxSize(64, 64));
        k->SetBackgroundColour(*wxBLACK);
        k->setMin(0.0f);
        k->setMax(1.0f);
        k->setBitmapPath("skins/");
        k->setType(type);
        return k;
    }
    // One drag step with the pointer at screen height y.
    static void stepTo(kwxKnob* k, int y)
    {
        wxMouseEvent e = mouseAt(wxEVT_MOTION, 0, y);
        k->OnPseudoMouseMoveControl(e);
    }

    wxString root, savedResource;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<int> posted;
};

} // namespace

// ---- value model ---------------------------------------------------------------

TEST_F(ControlGui, ValueIsStoredUnclampedUntilBothLimitsAreSet)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    ASSERT_TRUE(p->composeNow());
    EXPECT_FALSE(p->isDirty());
    p->setValue(7.0f);
    EXPECT_EQ(p->getStoredValue(), 7.0f);
    EXPECT_FALSE(p->isDirty()); // no redraw before the range exists
    p->setMin(0.0f);
    p->setMax(1.0f);
    p->setValue(7.0f);
    EXPECT_EQ(p->getStoredValue(), 1.0f);
    EXPECT_EQ(p->getValue(), 1.0f);
}

TEST_F(ControlGui, UpsideDownRangeInvertsAndMirrors)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setMin(10.0f);
    p->setMax(0.0f);
    EXPECT_EQ(p->getMin(), 0.0f);
    EXPECT_EQ(p->getMax(), 10.0f);
    EXPECT_TRUE(p->isInverted());
    p->setValue(2.0f);
    EXPECT_EQ(p->getStoredValue(), 8.0f);
    EXPECT_EQ(p->getValue(), 2.0f);
    EXPECT_FLOAT_EQ(p->getValueCoeff(), 0.8f);
}

TEST_F(ControlGui, IntegerLockSpansBandsAndReadsBackWholeNumbers)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setIntegerLocked(true);
    p->setMin(0.0f);
    p->setMax(3.0f);
    struct Case
    {
        float in, stored, read;
    };
    const Case cases[] = {{2.7f, 2.7f, 2.0f}, {9.0f, 4.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, {3.5f, 3.5f, 3.0f}};
    for (const Case& c : cases) {
        p->setValue(c.in);
        EXPECT_EQ(p->getStoredValue(), c.stored) << c.in;
        EXPECT_EQ(p->getValue(), c.read) << c.in;
    }
}

TEST_F(ControlGui, BadValuesAreSanitisedAndBoundVariablesFollow)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setMin(0.0f);
    p->setMax(10.0f);
    float f = -1;
    std::int32_t i = -1;
    float32le stored;
    stored = 7.75f;
    p->setFloatVariable(&f);
    p->setIntVariable(&i);
    p->setAutoVariable(&stored);
    EXPECT_EQ(p->getStoredValue(), 7.75f);
    EXPECT_EQ(f, 7.75f);
    EXPECT_EQ(i, 7);
    ulxLogCapture log;
    p->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p->getStoredValue(), 0.5f);
    EXPECT_EQ(static_cast<float>(stored), 0.5f);
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(log.contains("Number was not finite")); // NaN takes the not-finite case
}

TEST_F(ControlGui, UnchangedOrDisabledValuesDoNotRedrawOrMoveTheTip)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setMin(0.0f);
    p->setMax(10.0f);
    p->setValue(3.0f);
    p->setToolTip("%.1f", false);
    p->splashTip();
    ASSERT_NE(g_kwxTipWindow, nullptr);
    ASSERT_TRUE(p->composeNow());
    const kwxBitmap* picture = g_kwxTipWindow->getPicture();
    p->setValue(3.0f);
    EXPECT_FALSE(p->isDirty());
    EXPECT_EQ(g_kwxTipWindow->getPicture(), picture);
    p->setValue(4.0f);
    EXPECT_TRUE(p->isDirty());
    EXPECT_NE(g_kwxTipWindow->getPicture(), picture); // the tip follows the value
    p->Enable(false);
    p->composeNow();
    picture = g_kwxTipWindow->getPicture();
    p->setValue(6.0f);
    EXPECT_EQ(p->getStoredValue(), 6.0f);
    EXPECT_FALSE(p->isDirty());
    EXPECT_EQ(g_kwxTipWindow->getPicture(), picture);
    p->removeTip(false);
    EXPECT_EQ(g_kwxTipWindow, nullptr);
}

TEST_F(ControlGui, DefaultValueExistsOnlyOnceGiven)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setMin(0.0f);
    p->setMax(1.0f);
    EXPECT_FALSE(p->OnResetToDefaultValue());
    p->setInitialValue(0.3f);
    p->setValue(0.9f);
    EXPECT_TRUE(p->OnResetToDefaultValue());
    EXPECT_EQ(p->getStoredValue(), 0.3f);
}

TEST_F(ControlGui, TaperAndPointerAngle)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setLog(2.0f);
    const double pos = std::log(1.0 + 0.5 * (std::exp(2.0) - 1.0)) / 2.0;
    EXPECT_NEAR(p->getRadianFromCoeff(0.5f), 3.926875 - pos * 4.7122498, 1e-5);
    p->setLog(-1.0f);
    EXPECT_EQ(p->getRadianFromCoeff(0.0f), 3.926875f);
    EXPECT_FLOAT_EQ(p->getRadianFromCoeff(1.0f), 3.926875f - 4.7122498f);
    p->setLog(0.0f); // linear, no 0 / 0
    EXPECT_FLOAT_EQ(p->getRadianFromCoeff(0.5f), 3.926875f - 0.5f * 4.7122498f);
}

TEST_F(ControlGui, PositionShareIsLimitedToTheParent)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    ASSERT_EQ(panel->GetClientSize().x, 750);
    struct Case
    {
        int x;
        float percent;
    };
    const Case cases[] = {{-30, 0.0f}, {760, 100.0f}, {355, 50.0f}, {55, 10.0f}};
    for (const Case& c : cases) {
        wxMoveEvent e(wxPoint(c.x, 10));
        p->OnMoveControl(e);
        EXPECT_FLOAT_EQ(p->getPositionPercent(), c.percent) << c.x;
        EXPECT_TRUE(p->isDirty());
    }
}

// ---- tip, menu and text ---------------------------------------------------------

TEST_F(ControlGui, TipShowsTheFormattedValueRightOfThePointer)
{
    auto* a = new Probe(panel, wxPoint(10, 10));
    auto* b = new Probe(panel, wxPoint(100, 10));
    a->setMin(0.0f);
    a->setMax(10.0f);
    a->setValue(3.26f);
    a->setToolTip("%.1f dB", false);
    EXPECT_EQ(a->formatTip(), "3.3 dB");
    a->setMousePosition(wxPoint(5, 7));
    a->splashTip();
    ASSERT_NE(g_kwxTipWindow, nullptr);
    EXPECT_EQ(g_kwxTipWindow->getOwner(), a);
    EXPECT_EQ(g_kwxTipWindow->getScreenPosition(), a->ClientToScreen(wxPoint(5, 7)) + wxPoint(25, 0));
    int tw = 0, th = 0;
    kwxMeasureControlText("3.3 dB", *a->getFontBunch()->getFont(12, false), &tw, &th);
    EXPECT_EQ(g_kwxTipWindow->getPicture()->GetSize(), wxSize(tw + 8, th + 8));
    EXPECT_EQ(g_kwxTipWindow->GetSize(), wxSize(tw + 8, th + 8));
    // White inside a black frame, with dark text.
    const kwxBitmap* pic = g_kwxTipWindow->getPicture();
    EXPECT_EQ(pic->at(0, 0)[1], 0);
    EXPECT_EQ(pic->at(1, 1)[1], 255);
    int ink = 0;
    for (int y = 4; y < pic->GetHeight() - 4; ++y)
        for (int x = 4; x < pic->GetWidth() - 4; ++x)
            ink += pic->at(x, y)[1] < 128;
    EXPECT_GT(ink, 10);
    // A format that is not allowed is shown literally (and logged when set).
    {
        ulxLogCapture log;
        b->setToolTip("%d %n", false);
        EXPECT_EQ(b->formatTip(), "%d %n");
        EXPECT_TRUE(log.contains("is not one number"));
    }
    // Another control with an empty format removes the tip.
    b->setToolTip("", false);
    b->splashTip();
    EXPECT_EQ(g_kwxTipWindow, nullptr);
}

// A tip never outlives the moment a dialog opens over its control (the
// pointer's leave never reaches a control under a modal window), and a tip
// that shows takes no clicks: they reach the control under it.
TEST_F(ControlGui, ADialogHidesTheTipAndTheTipLetsClicksThrough)
{
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    auto* hovered = new Probe(panel, wxPoint(10, 10));
    hovered->setToolTip("%.1f", false);
    wxUIActionSimulator sim;
    sim.MouseMove(hovered->ClientToScreen(wxPoint(20, 15)));
    ASSERT_TRUE(waitFor([&] { return g_kwxTipWindow != nullptr; })) << "no tip while hovering";
    {
        const kwxTipWindow* during = g_kwxTipWindow;
        bool looked = false;
        wxDialog dialog(frame, wxID_ANY, "over the control", wxDefaultPosition, wxSize(200, 100));
        wxTheApp->CallAfter([&] {
            during = g_kwxTipWindow;
            looked = true;
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.ShowModal();
        EXPECT_TRUE(looked);
        EXPECT_EQ(during, nullptr) << "the tip stayed over the dialog";
        EXPECT_EQ(g_kwxTipWindow, nullptr);
    }

    // A tip shown over another control: a click on it goes to that control.
    int clicks = 0;
    class Counting : public Probe
    {
    public:
        Counting(wxWindow* parent, const wxPoint& pos, int* count) : Probe(parent, pos), m_count(count) {}
        void OnLDownControl(wxMouseEvent&) override { ++*m_count; }

    private:
        int* m_count;
    };
    auto* under = new Counting(panel, wxPoint(200, 100), &clicks);
    ASSERT_TRUE(movePointer(sim, panel->ClientToScreen(wxPoint(400, 300))));
    settle();
    hovered->setMousePosition(wxPoint(0, 0));
    hovered->splashTip();
    ASSERT_NE(g_kwxTipWindow, nullptr);
    auto* picture = new kwxBitmap(60, 30);
    picture->set(wxColour(255, 255, 255), 0, 0, 60, 30, 1.0f);
    g_kwxTipWindow->Move(picture, under->ClientToScreen(wxPoint(0, 0)), true, hovered);
    ASSERT_TRUE(waitFor([&] { return g_kwxTipWindow->paintedSerial() == g_kwxTipWindow->pictureSerial(); }));
    ASSERT_TRUE(kwxSettleWindow(g_kwxTipWindow));
    ASSERT_TRUE(movePointer(sim, under->ClientToScreen(wxPoint(10, 10))));
    sim.MouseClick();
    EXPECT_TRUE(waitFor([&] { return clicks == 1; })) << "the click stayed in the tip";
    hovered->removeTip(false);
    settle();
}

TEST_F(ControlGui, ReleaseOutsideTheFaceRemovesTheTip)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setToolTip("%.2f", false);
    struct Case
    {
        wxPoint at;
        bool kept;
    };
    const Case cases[] = {{{5, 5}, true}, {{40, 30}, true}, {{-3, 5}, false}, {{41, 5}, false}, {{5, 31}, false}};
    for (const Case& c : cases) {
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 5, 5);
        p->OnLDown(down);
        EXPECT_TRUE(p->isPressed());
        p->setMousePosition(wxPoint(5, 5));
        p->splashTip();
        ASSERT_NE(g_kwxTipWindow, nullptr);
        p->setMousePosition(c.at);
        wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, c.at.x, c.at.y);
        p->OnLUp(up);
        EXPECT_FALSE(p->isPressed());
        EXPECT_EQ(g_kwxTipWindow != nullptr, c.kept) << c.at.x << "," << c.at.y;
    }
    p->removeTip(false);
    // A release without a press only logs.
    ulxLogCapture log;
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 1, 1);
    p->OnLUp(up);
    EXPECT_TRUE(log.contains("Mouse was not clicked"));
}

TEST_F(ControlGui, RightClickOffersTheMidiMenuOrPassesToTheParent)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    int chosen = 0;
    wxPoint parentSaw(-1, -1);
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen = e.GetId(); });
    panel->Bind(wxEVT_RIGHT_DOWN, [&](wxMouseEvent& e) { parentSaw = e.GetPosition(); });
    int offered = 0;
    kwxPopupMenuChooser previous = kwxSetPopupMenuChooser([&](wxWindow*, wxMenu& menu) {
        offered = static_cast<int>(menu.GetMenuItemCount());
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "Midi learn...");
        EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabelText(), "Midi clear");
        return XRCID("IDS_KWX_CONTROL_MIDI_LEARN");
    });

    // Not MIDI-aware: the parent handles the click at its own coordinates.
    wxMouseEvent click = mouseAt(wxEVT_RIGHT_DOWN, 5, 6);
    p->OnRDown(click);
    runQueued();
    EXPECT_EQ(parentSaw, wxPoint(15, 16));
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(whichControlInvokedMidiLearnMenu(), nullptr);

    p->setMidiAwareGlobally(true);
    p->setMidiAware(true);
    parentSaw = wxPoint(-1, -1);
    wxMouseEvent click2 = mouseAt(wxEVT_RIGHT_DOWN, 5, 6);
    p->OnRDown(click2);
    EXPECT_EQ(chosen, 0); // the menu opens after the current event
    runQueued();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(chosen, XRCID("IDS_KWX_CONTROL_MIDI_LEARN"));
    EXPECT_EQ(parentSaw, wxPoint(-1, -1));
    EXPECT_EQ(whichControlInvokedMidiLearnMenu(), p);
    EXPECT_EQ(whichControlInvokedMidiLearnMenu(), nullptr);
    kwxSetPopupMenuChooser(std::move(previous));
}

TEST_F(ControlGui, MultiLineTextGoesDownOneLineHeightPerLineFeed)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    kwxBitmap raster(60, 80);
    raster.set(wxColour(255, 255, 255), true);
    {
        kwxMemoryDC dc(&raster);
        ASSERT_TRUE(dc.IsOk());
        dc.SetFont(wxFont(wxFontInfo(wxSize(0, 12)).FaceName("DejaVu Sans")));
        dc.SetTextForeground(*wxBLACK);
        p->DrawMultiLineText(&dc, "a\nb\n", 5, 3, 20);
    }
    auto inkIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 60; ++x)
                n += raster.at(x, y)[1] < 128;
        return n;
    };
    EXPECT_GT(inkIn(3, 23), 0);  // a
    EXPECT_GT(inkIn(23, 43), 0); // b
    EXPECT_EQ(inkIn(0, 3), 0);
    EXPECT_EQ(inkIn(43, 80), 0); // the empty third line
}

TEST_F(ControlGui, LayeredBitmapsCrossFadeInsideAllThreeRasters)
{
    auto* p = new Probe(panel, wxPoint(10, 10));
    kwxBitmap background(6, 6), a(4, 4), b(4, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            background.setPixel(x, y, 40, 40, 40, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            a.setPixel(x, y, 200, 200, 200, 255);
            b.setPixel(x, y, 0, 0, 0, 0);
        }
    struct Case
    {
        int x, y, w, h;
        float opacity;
        int inside;                  // expected channel value where drawn
        int x0, x1, y0, y1;          // drawn region of the background
    };
    // alpha 0.5: 100 x 0.5 + 0.5 x 40 = 70; at opacity 0.5: 70 x 0.5 + 40 x 0.5 = 55
    const Case cases[] = {
        {1, 1, 2, 2, 1.0f, 70, 1, 3, 1, 3},
        {-2, -1, 10, 10, 1.0f, 70, 0, 2, 0, 3},  // clipped by the layers and the background
        {4, 4, 10, 10, 0.5f, 55, 4, 6, 4, 6},    // clipped by the background
        {7, 0, 3, 3, 1.0f, 0, 0, 0, 0, 0},       // wholly outside
    };
    for (const Case& c : cases) {
        kwxBitmap g(&background);
        p->drawLayeredBitmaps(&g, &a, &b, c.x, c.y, c.w, c.h, 0.5f, c.opacity);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool drawn = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(g.at(x, y)[1], drawn ? c.inside : 40) << c.x << "," << c.y << " at " << x << "," << y;
                EXPECT_EQ(g.at(x, y)[0], 255);
            }
    }
    ulxLogCapture log;
    p->drawLayeredBitmaps(&background, nullptr, &b, 0, 0, 2, 2, 0.5f, 1.0f);
    EXPECT_TRUE(log.contains("Could not access raw data of bitmap pA"));
}

TEST_F(ControlGui, FaceLiesOnThePanelPatchAndTakesItsTexture)
{
    // A checker background: 50 where x + y is even, 150 where odd.
    kwxBitmap background(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const unsigned char v = (x + y) % 2 == 0 ? 50 : 150;
            background.setPixel(x, y, v, v, v, 255);
        }
    kwxBitmap* pointer = &background;
    struct Case
    {
        bool transfer;
        int even, odd; // canvas values over even and odd background pixels
    };
    // The map is (P - 100) x 0.5 + 127 and adds (T - 127): 50 - 25, 150 + 25.
    for (const Case& c : {Case{false, 50, 150}, Case{true, 25, 175}}) {
        auto* p = new Probe(panel, wxPoint(11, 20));
        p->setUseTransferChar(c.transfer, 0.0f, 0.5f);
        p->setParentBitmap(&pointer);
        ASSERT_TRUE(p->composeNow());
        const kwxBitmap* canvas = p->getCanvas();
        for (int y = 0; y < 30; y += 7)
            for (int x = 0; x < 40; x += 3) {
                const bool even = (x + 11 + y + 20) % 2 == 0;
                EXPECT_EQ(canvas->at(x, y)[1], even ? c.even : c.odd) << c.transfer << " " << x << "," << y;
            }
        p->Destroy();
    }
    // Without a background the control's own colour lies under the face.
    auto* bare = new Probe(panel, wxPoint(11, 20));
    bare->SetBackgroundColour(wxColour(1, 2, 3));
    ASSERT_TRUE(bare->composeNow());
    EXPECT_EQ(bare->getCanvas()->at(5, 5)[1], 1);
    EXPECT_EQ(bare->getCanvas()->at(5, 5)[3], 3);
    EXPECT_EQ(bare->getCanvas()->at(5, 5)[0], 255);
}

TEST_F(ControlGui, ColourModifiersReachTheKnobImagesLoadedBefore)
{
    kwxKnob* plain = makeKnob(1);
    kwxKnob* dark = makeKnob(1, wxPoint(200, 100));
    dark->setHSLModifiers("0 0 -0.5"); // brightness factor 0.5 on the face
    plain->setValue(0.5f);
    dark->setValue(0.5f);
    ASSERT_TRUE(plain->composeNow());
    ASSERT_TRUE(dark->composeNow());
    // A point of the grey disc away from the pointer.
    const int a = plain->getCanvas()->at(44, 40)[1], b = dark->getCanvas()->at(44, 40)[1];
    EXPECT_NEAR(a, 90, 2);
    EXPECT_LT(b, a - 20);
}

TEST_F(ControlGui, GesturesReachTheCallbackAndLostReleasesAreCompleted)
{
    struct Counter : kwxControlCallback
    {
        int down = 0, up = 0, move = 0;
        void OncbOnMouseLeftClickDown() override { ++down; }
        void OncbOnMouseLeftClickUp() override { ++up; }
        void OncbOnMouseMove() override { ++move; }
    } cb;
    auto* p = new Probe(panel, wxPoint(10, 10));
    p->setCallback(&cb);
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 5, 5);
    p->OnLDown(down);
    wxMouseEvent drag = mouseAt(wxEVT_MOTION, 6, 6);
    drag.SetLeftDown(true);
    p->OnMouseMove(drag);
    EXPECT_EQ(p->getMousePosition(), wxPoint(6, 6));
    // The release simulated by the timer.
    p->simulateButtonUp(5);
    EXPECT_TRUE(waitFor("the timer's release", [&] { return !p->isPressed(); }));
    EXPECT_EQ(cb.down, 1);
    EXPECT_EQ(cb.move, 1);
    EXPECT_EQ(cb.up, 1);
    // A move that finds the button up completes the lost release first.
    p->OnLDown(down);
    ulxLogCapture log;
    wxMouseEvent hover = mouseAt(wxEVT_MOTION, 7, 7);
    p->OnMouseMove(hover);
    EXPECT_TRUE(log.contains("Missing a mouse up event. Forcing..."));
    EXPECT_FALSE(p->isPressed());
    EXPECT_EQ(cb.up, 2);
    EXPECT_EQ(cb.move, 2);
}

// Every capture a press takes is given back by its release, and only that
// one. A press on a control the toolkit cannot grab with yet (its frame never
// shown) takes none: wx would keep the control on its capture stack after the
// failed grab, and a later release elsewhere would hand the capture back to
// the dead control. A capture the toolkit takes away is forgotten, so the
// release that follows releases nothing.
TEST_F(ControlGui, PressesTakeAndGiveBackTheMouseCaptureInPairs)
{
    {
        auto* hidden = new wxFrame(nullptr, wxID_ANY, "never shown");
        auto* unseen = new Probe(hidden, wxPoint(0, 0));
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 5, 5), up = mouseAt(wxEVT_LEFT_UP, 5, 5);
        unseen->OnLDown(down);
        EXPECT_TRUE(unseen->isPressed());
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
        unseen->OnLUp(up);
        hidden->Destroy();
        runQueued();
    }
    ASSERT_TRUE(placeOnTop(frame, wxPoint(700, 560)));
    auto* p = new Probe(panel, wxPoint(10, 10));
    auto* other = new Probe(panel, wxPoint(100, 10));
    settle();
    wxUIActionSimulator sim;
    for (Probe* probe : {p, other}) {
        ASSERT_TRUE(movePointer(sim, probe->ClientToScreen(wxPoint(20, 15))));
        sim.MouseDown();
        ASSERT_TRUE(waitFor([&] { return probe->isPressed(); }));
        EXPECT_EQ(wxWindow::GetCapture(), probe);
        sim.MouseUp();
        ASSERT_TRUE(waitFor([&] { return !probe->isPressed(); }));
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    }
    // The toolkit breaks the grab mid-press (another program's grab, a
    // modal window): the release after it has nothing to give back.
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 5, 5), up = mouseAt(wxEVT_LEFT_UP, 5, 5);
    p->OnLDown(down);
    ASSERT_EQ(wxWindow::GetCapture(), p);
    p->GTKReleaseMouseAndNotify();
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    p->OnLUp(up);
    EXPECT_FALSE(p->isPressed());
    // A control destroyed mid-press gives its capture back.
    other->OnLDown(down);
    ASSERT_EQ(wxWindow::GetCapture(), other);
    other->Destroy();
    runQueued();
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    p->OnLDown(down);
    EXPECT_EQ(wxWindow::GetCapture(), p);
    p->OnLUp(up);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

// ---- knob: drag, inertia, steps and glide ------------------------------------------

TEST_F(ControlGui, KnobFollowsThePointerWithGainAndPostsEveryTick)
{
    kwxKnob* k = makeKnob(1);
    k->setValue(0.5f);
    k->setPressedForTest(true, 100);
    stepTo(k, 90);
    EXPECT_NEAR(k->getValue(), 0.61f, 1e-6f);
    stepTo(k, 90); // held still: the same value again
    EXPECT_NEAR(k->getValue(), 0.61f, 1e-6f);
    runQueued();
    EXPECT_EQ(posted, (std::vector<int>{0, 0}));
    // Not pressed: pointer movement does nothing.
    k->setPressedForTest(false, 90);
    stepTo(k, 40);
    EXPECT_NEAR(k->getValue(), 0.61f, 1e-6f);
}

TEST_F(ControlGui, KnobCoastsAfterTheReleaseAndStops)
{
    kwxKnob* k = makeKnob(1);
    k->setValue(0.5f);
    k->setMovementWeight(0.5f);
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 10, 10);
    k->OnLDownControl(down);
    EXPECT_TRUE(k->isTimerRunning());
    k->setPressedForTest(true, 100);
    stepTo(k, 90);
    EXPECT_NEAR(k->getVelocity(), 0.06f, 1e-7f); // (1.1 - 0.5) x 0.1
    k->setPressedForTest(false, 90);
    wxTimerEvent tick;
    float before = k->getVelocity();
    int ticks = 0;
    while (k->isTimerRunning() && ticks < 50) {
        const float value = k->getValue();
        k->OnTimerUpdate(tick);
        ++ticks;
        if (k->isTimerRunning()) {
            EXPECT_NEAR(k->getVelocity() / before, 0.2025f, 1e-5f);
            EXPECT_GE(std::fabs(k->getVelocity()), 0.001f);
            before = k->getVelocity();
        } else {
            EXPECT_LT(std::fabs(before * 0.2025f), 0.001f);
            EXPECT_EQ(k->getVelocity(), 0.0f);
        }
        EXPECT_GT(k->getValue(), value);
    }
    EXPECT_EQ(ticks, 3); // 0.01215, 0.00246, then 0.000498 stops
    EXPECT_NEAR(k->getValue(), 0.56f + 0.01215f + 0.0024604f + 0.00049823f, 1e-6f);
}

// A preset shown, or the host's automation, between the release (or while the
// knob coasts or glides) and the knob's next tick takes the knob: the tick
// neither moves it off that value nor posts a change the module and the host
// would take after the value they set. Without weight the knob stops on the
// first tick after the release, which posted the value once more.
TEST_F(ControlGui, AValueSetWhileTheKnobCoastsOrGlidesEndsTheMovement)
{
    struct Case
    {
        const char* name;
        float weight;
        bool glide;
    };
    const Case cases[] = {{"released without weight", 0.0f, false},
                          {"coasting", 0.5f, false},
                          {"gliding to the default", 0.0f, true}};
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool glide = c.glide;
        kwxKnob* k = makeKnob(1, wxPoint(x, 100));
        x += 100;
        k->setInitialValue(0.0f, 0.9f);
        k->setValue(0.5f);
        k->setMovementWeight(c.weight);
        if (glide) {
            wxMouseEvent dbl = mouseAt(wxEVT_LEFT_DCLICK, 10, 10);
            k->OnDoubleClickControl(dbl);
            stepTo(k, 50);
            ASSERT_TRUE(k->isAnimating());
        } else {
            wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 10, 10);
            k->OnLDownControl(down);
            k->setPressedForTest(true, 100);
            stepTo(k, 90);
            k->setPressedForTest(false, 90);
        }
        ASSERT_TRUE(k->isTimerRunning());
        runQueued();
        posted.clear();
        k->setValue(0.25f);
        wxTimerEvent tick;
        k->OnTimerUpdate(tick);
        runQueued();
        EXPECT_EQ(k->getValue(), 0.25f);
        EXPECT_TRUE(posted.empty()) << posted.size() << " changes posted";
        EXPECT_FALSE(k->isTimerRunning());
        EXPECT_FALSE(k->isAnimating());
        EXPECT_EQ(k->getVelocity(), 0.0f);
    }
}

TEST_F(ControlGui, IntegerKnobStepsEveryTwentyPixelsAndReportsChangesOnly)
{
    kwxKnob* k = makeKnob(1);
    k->setMax(3.0f);
    k->setIntegerLocked(true);
    k->setValue(0.25f);
    k->setPressedForTest(true, 100);
    struct Step
    {
        int y;
        float stored;
    };
    const Step steps[] = {{80, 1.25f}, {70, 1.75f}, {60, 2.25f}, {40, 3.25f}, {0, 4.0f}};
    for (const Step& s : steps) {
        stepTo(k, s.y);
        EXPECT_NEAR(k->getStoredValue(), s.stored, 1e-5f) << s.y;
        EXPECT_EQ(k->getVelocity(), 0.0f);
    }
    runQueued();
    EXPECT_EQ(posted, (std::vector<int>{1, 2, 3}));
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 0, 0);
    k->OnLUpControl(up);
    EXPECT_EQ(k->getStoredValue(), 3.5f);
    EXPECT_EQ(k->getValue(), 3.0f);
    // The face shows whole numbers at quarters of the travel.
    struct Face
    {
        float stored, coeff;
    };
    for (const Face& f : {Face{0.5f, 0.0f}, Face{1.5f, 0.25f}, Face{2.5f, 0.5f}, Face{3.5f, 0.75f}, Face{1.9f, 0.5f}}) {
        k->setValue(f.stored);
        EXPECT_EQ(k->faceCoeff(), f.coeff) << f.stored;
    }
    // Released before any tick: the integer it shows now, plus a half.
    kwxKnob* fresh = makeKnob(1, wxPoint(200, 100));
    fresh->setMax(3.0f);
    fresh->setIntegerLocked(true);
    fresh->setValue(2.2f);
    fresh->OnLUpControl(up);
    EXPECT_EQ(fresh->getStoredValue(), 2.5f);
}

TEST_F(ControlGui, DoubleClickGlidesToTheDefaultAndLandsOnIt)
{
    kwxKnob* k = makeKnob(1);
    k->setInitialValue(0.0f, 0.5f);
    wxMouseEvent dbl = mouseAt(wxEVT_LEFT_DCLICK, 10, 10);
    k->OnDoubleClickControl(dbl);
    EXPECT_TRUE(k->isAnimating());
    EXPECT_TRUE(k->isTimerRunning());
    const float expected[] = {0.2f, 0.32f, 0.392f};
    for (float e : expected) {
        stepTo(k, 50);
        EXPECT_NEAR(k->getValue(), e, 1e-6f);
    }
    int ticks = 3;
    while (k->isAnimating() && ticks < 100) {
        EXPECT_GE(0.5f - k->getValue(), 0.005f * 0.6f);
        stepTo(k, 50);
        ++ticks;
    }
    EXPECT_EQ(k->getValue(), 0.5f);
    EXPECT_EQ(ticks, 11); // the rest shrinks by 0.6 per tick from 0.5 until below 0.005
    wxTimerEvent tick;
    k->OnTimerUpdate(tick);
    EXPECT_FALSE(k->isTimerRunning());
    EXPECT_EQ(k->getValue(), 0.5f);

    // Without a default the double click does nothing.
    kwxKnob* none = makeKnob(1, wxPoint(200, 100));
    none->OnDoubleClickControl(dbl);
    EXPECT_FALSE(none->isAnimating());
    EXPECT_FALSE(none->isTimerRunning());
}

TEST_F(ControlGui, TaperedAndInvertedKnobs)
{
    kwxKnob* k = makeKnob(1);
    k->setMax(100.0f);
    k->setLog(3.0f);
    // The middle of the travel.
    k->setInitialValue(0.0f, k->getValueFromCoeff(k->taperCoeff(0.5f)));
    EXPECT_NEAR(k->getDefaultValue(), 100.0 * (std::exp(1.5) - 1.0) / (std::exp(3.0) - 1.0), 1e-4);
    EXPECT_NEAR(k->getDefaultValue(), 18.2f, 0.05f);

    // Upside down: dragging up turns the face clockwise and lowers the value.
    auto* inv = new kwxKnob(panel, wxID_ANY, wxPoint(200, 100), wxSize(64, 64));
    inv->setBitmapPath("skins");
    inv->setType(1);
    inv->setMin(10.0f);
    inv->setMax(0.0f);
    inv->setValue(5.0f);
    inv->setPressedForTest(true, 100);
    stepTo(inv, 90);
    EXPECT_NEAR(inv->getStoredValue(), 6.1f, 1e-5f);
    EXPECT_NEAR(inv->getValue(), 3.9f, 1e-5f);
    EXPECT_NEAR(inv->faceCoeff(), 0.61f, 1e-6f);
}

// ---- knob: images and face --------------------------------------------------------

TEST_F(ControlGui, KnobFaceTurnsClockwiseFromLowerLeft)
{
    kwxKnob* k = makeKnob(1);
    EXPECT_EQ(k->getNaturalSize(), wxSize(64, 64));
    EXPECT_EQ(k->GetBestSize(), wxSize(64, 64));
    struct Case
    {
        float value;
        int quadrantX, quadrantY; // -1 left/up, 0 centred, 1 right/down
    };
    const Case cases[] = {{0.0f, -1, 1}, {0.5f, 0, -1}, {1.0f, 1, 1}, {0.25f, -1, -1}, {0.75f, 1, -1}};
    for (const Case& c : cases) {
        k->setValue(c.value);
        ASSERT_TRUE(k->composeNow());
        double cx, cy;
        ASSERT_TRUE(pointerCentroid(k->getCanvas(), cx, cy)) << c.value;
        auto side = [](double v) { return v < 28 ? -1 : v > 36 ? 1 : 0; };
        EXPECT_EQ(side(cx), c.quadrantX) << c.value << " at " << cx << "," << cy;
        EXPECT_EQ(side(cy), c.quadrantY) << c.value << " at " << cx << "," << cy;
    }
    // The back ring shows while enabled, not while disabled; without a parent
    // bitmap the background colour lies under the face.
    k->SetBackgroundColour(wxColour(0, 0, 128));
    k->setValue(0.0f);
    k->refreshControl(false);
    k->composeNow();
    const unsigned char* ring = k->getCanvas()->at(32, 3);
    EXPECT_EQ(ring[1], 200);
    EXPECT_EQ(ring[2], 40);
    EXPECT_EQ(ring[3], 40);
    k->Enable(false);
    k->composeNow();
    ring = k->getCanvas()->at(32, 3);
    EXPECT_EQ(ring[1], 0);
    EXPECT_EQ(ring[2], 0);
    EXPECT_EQ(ring[3], 128);
}

TEST_F(ControlGui, HandleTravelsTheCircleAndCrossFades)
{
    kwxKnob* k = makeKnob(5);
    ASSERT_TRUE(k->hasHandle());
    struct Case
    {
        float value;
        int red; // min dot 60, max dot 255
    };
    for (const Case& c : {Case{0.0f, 60}, Case{1.0f, 255}}) {
        k->setValue(c.value);
        ASSERT_TRUE(k->composeNow());
        const float angle = k->getRadianFromCoeff(c.value);
        const double m = 56 * 0.5, r = 56 * 0.65 * 0.5;
        const int hx = static_cast<int>(m + r * std::cos(angle)), hy = static_cast<int>(m - r * std::sin(angle));
        const unsigned char* px = k->getCanvas()->at(hx, hy);
        EXPECT_NEAR(px[1], c.red, 2) << c.value;
    }
}

TEST_F(ControlGui, MissingImagesAreReportedOnceAndTheFaceStillTurns)
{
    AnswerHook hook;
    auto* k = new kwxKnob(panel, wxID_ANY, wxPoint(100, 100), wxSize(48, 48));
    k->setMin(0.0f);
    k->setMax(1.0f);
    k->SetBackgroundColour(*wxBLACK);
    k->setBitmapPath("skins");
    k->setType(3);
    EXPECT_EQ(hook.entered, 1);
    EXPECT_EQ(hook.message, "Missing knob bitmaps for id 3");
    EXPECT_EQ(hook.style & (wxOK | wxICON_ERROR), 516);
    double x0, y0, x1, y1;
    k->setValue(0.0f);
    ASSERT_TRUE(k->composeNow());
    ASSERT_TRUE(pointerCentroid(k->getCanvas(), x0, y0));
    k->setValue(1.0f);
    ASSERT_TRUE(k->composeNow());
    ASSERT_TRUE(pointerCentroid(k->getCanvas(), x1, y1));
    EXPECT_LT(x0, 20);
    EXPECT_GT(x1, 28);
    k->refreshControl(false);
    k->composeNow();
    EXPECT_EQ(hook.entered, 1); // painting again does not ask again

    // Without the overlay the same message, and no face at all.
    auto* bare = new kwxKnob(panel, wxID_ANY, wxPoint(200, 100), wxSize(48, 48));
    bare->setMin(0.0f);
    bare->setMax(1.0f);
    bare->SetBackgroundColour(*wxBLACK);
    bare->setBitmapPath("skins");
    bare->setType(4);
    EXPECT_EQ(hook.entered, 2);
    EXPECT_EQ(hook.message, "Missing knob bitmaps for id 4");
    ASSERT_TRUE(bare->composeNow());
    EXPECT_FALSE(pointerCentroid(bare->getCanvas(), x0, y0));

    // Nothing at all: one message, the window's size, nothing drawn.
    auto* none = new kwxKnob(panel, wxID_ANY, wxPoint(300, 100), wxSize(30, 20));
    none->setMin(0.0f);
    none->setMax(1.0f);
    none->setBitmapPath("skins");
    none->setType(9);
    EXPECT_EQ(hook.entered, 3);
    ASSERT_TRUE(none->composeNow());
    EXPECT_EQ(none->getCanvas()->GetSize(), wxSize(30, 20));
    none->refreshControl(false);
    none->composeNow();
    EXPECT_EQ(hook.entered, 3);
}

// ---- skin handler ---------------------------------------------------------------------

TEST_F(ControlGui, SkinHandlerReadsTheAttributesInOrder)
{
    struct Case
    {
        const char* weight;
        float expected;
    };
    const Case cases[] = {{"1", 1.05f}, {"0.4167", 0.4167f * 1.2f}, {"0.5", 0.6f}, {"abc", 0.0f}, {"2", 1.05f}};
    int n = 0;
    for (const Case& c : cases) {
        const wxString name = wxString::Format("IDS_TEST_%d", n++);
        const wxString xrc = wxString::Format(
            "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">"
            "<object class=\"wxPanel\" name=\"%s\"><size>300,200</size>"
            "<object class=\"kwxKnob\" name=\"IDS_K\"><pos>10,20</pos><size>64,64</size>"
            "<fLog>-1</fLog><fMin>10</fMin><fMax>0</fMax><fValue>2.5</fValue>"
            "<BITMAP_PATH>skins/</BITMAP_PATH><Type>1</Type><ValuePrintf>%%.1f %%s</ValuePrintf>"
            "<Unit>dB</Unit><INTEGER_LOCKED>0</INTEGER_LOCKED><HSL_MODIFIERS>0 0 0</HSL_MODIFIERS>"
            "<kwxToolTip>%%.1f dB</kwxToolTip><midiAware>1</midiAware><MOVEMENT_WEIGHT>%s</MOVEMENT_WEIGHT>"
            "</object></object></resource>",
            name, c.weight);
        wxStringInputStream in(xrc);
        auto* doc = new wxXmlDocument(in);
        ASSERT_TRUE(doc->IsOk());
        ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(doc, name));
        wxPanel* loaded = wxXmlResource::Get()->LoadPanel(panel, name);
        ASSERT_NE(loaded, nullptr);
        auto* k = dynamic_cast<kwxKnob*>(loaded->FindWindow(XRCID("IDS_K")));
        ASSERT_NE(k, nullptr);
        EXPECT_FLOAT_EQ(k->getMovementWeight(), c.expected) << c.weight;
        EXPECT_EQ(k->GetPosition(), wxPoint(10, 20));
        EXPECT_TRUE(k->isInverted());
        EXPECT_EQ(k->getMin(), 0.0f);
        EXPECT_EQ(k->getMax(), 10.0f);
        EXPECT_EQ(k->getValue(), 2.5f);
        EXPECT_EQ(k->getDefaultValue(), 2.5f);
        EXPECT_EQ(k->getBitmapPath(), "skins");
        EXPECT_EQ(k->getType(), 1);
        EXPECT_TRUE(k->areBitmapsLoaded());
        EXPECT_EQ(k->getUnit(), "dB");
        EXPECT_EQ(k->getValuePrintf(), "%.1f %s");
        EXPECT_EQ(k->getToolTipFormat(), "%.1f dB");
        EXPECT_EQ(k->getNaturalSize(), wxSize(64, 64));
        loaded->Destroy();
        wxXmlResource::Get()->Unload(name);
    }
}

// ---- a real drag ------------------------------------------------------------------------

TEST_F(ControlGui, MouseDragRaisesTheKnobInsideOneEditGesture)
{
    kwxtest::RecordingWrapper host;
    kwxtest::ControlEngine<float, 0> engine(&host);
    kwxKnob* k = makeKnob(1);
    k->setValue(0.2f);
    k->setCallback(engine.getControlCallbacks());
    // The panel's handler sends the value to the engine, as module panels do.
    panel->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& e) {
        engine.automationToHost(kwxtest::kGain, 10.0f * k->getValue());
        e.Skip();
    });
    // Away from the corner where other programs' windows open, on top.
    ASSERT_TRUE(placeOnTop(frame, wxPoint(700, 560)));
    const wxPoint centre = k->ClientToScreen(wxPoint(32, 32));
    wxUIActionSimulator sim;
    ASSERT_TRUE(movePointer(sim, centre));
    sim.MouseDown();
    EXPECT_TRUE(waitFor("the press on the knob", [&] { return k->isPressed(); }));
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(movePointer(sim, wxPoint(centre.x, centre.y - 4 * i)));
    // The knob's ticks read the pointer: its last place is taken before the
    // release, as under a player's hand (40 pixels up with the gain of 1.1).
    EXPECT_TRUE(
        waitFor("the knob at the pointer's last place", [&] { return std::fabs(k->getValue() - 0.64f) < 0.02f; }));
    sim.MouseUp();
    EXPECT_TRUE(waitFor("the release of the knob", [&] { return !k->isPressed(); }));
    EXPECT_TRUE(waitFor("the knob's timer to stop", [&] { return !k->isTimerRunning(); }));
    EXPECT_FALSE(k->isPressed());
    EXPECT_FALSE(k->isTimerRunning());
    // 40 pixels up with the gain of 1.1: 0.44 of the travel.
    EXPECT_NEAR(k->getValue(), 0.64f, 0.02f);
    // The press opens the gesture, the drag's values lie inside it, the
    // release closes it. (The tick after the release reports the value once
    // more, which the engine treats as a change of its own.)
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(), "begin 3");
    const auto end = std::find(host.events.begin(), host.events.end(), "end 3");
    ASSERT_NE(end, host.events.end());
    ASSERT_GE(end - host.events.begin(), 2);
    for (auto it = host.events.begin() + 1; it != end; ++it)
        EXPECT_EQ(it->rfind("value 3 ", 0), 0u) << *it;
    EXPECT_NEAR(std::stod((end - 1)->substr(8)), 6.4, 0.2) << *(end - 1);
}
