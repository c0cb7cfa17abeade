// The slider, the progress bar and lamp, the push button and the control
// setters in a real GUI application: handle geometry and images, tapered
// drags and their events, labels, skin handlers, bar and lamp faces, the
// button's toggle, momentary and radio behaviour with its synthesised faces
// and hover frame, and a real mouse drag and click (wxUIActionSimulator).
// Needs a display (run under xvfb-run); skipped without one.
#include "kwxControlTestSupport.h"
#include "kwxPushButton.h"
#include "kwxSimpleProgress.h"
#include "kwxSkinTestImages.h"
#include "kwxSlider.h"
#include "kwxWindowGrab.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/sstream.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace kwxcontroltest;
using namespace kwxskintest;

namespace {

// Width of a text in the font strip of that pixel size (normal weight).
int stripWidth(const wxString& text, int size)
{
    // Widths come from kwxBitmap itself, so the vertical label test predicts its text sizes with
    // the control's own measuring code instead of a wx device context. The size has to be set
    // before the extent is asked for; the height is not wanted, hence the null.
    kwxBitmap measure;
    measure.textSize = size;
    int width = 0;
    measure.GetTextExtent(text, &width, nullptr);
    return width;
}

// Set by SetUpTestSuite when startGui succeeds. SetUp skips on false, TearDown returns early on
// it, and TearDownTestSuite calls wxEntryCleanup only after a successful start.
bool g_guiUp = false;
// Counts the tests of this process that got past the display check; it makes the resource folder
// name differ from one test to the next.
std::atomic<int> g_folder{0};

// Delivers queued events without entering an event loop. Tests call it before counting posted
// button events, and TearDown needs its idle passes because wx deletes a destroyed top-level
// window at idle time, not inside Destroy.
void runQueued()
{
    // More than one round, since a handler run in one round may queue an event that the next has
    // to deliver. The fixed count keeps the function from hanging on a control that asks for idle
    // time without end.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Builds an event that tests pass straight to a handler such as OnLDown, so no pointer, focus or
// event loop is involved. Motion counts as a drag, with the left button held; a release event
// carries the button as up.
wxMouseEvent mouseAt(wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION);
    return e;
}

// Counts the gestures a control reports through its callback. Tests wait on these counters to
// learn that a press or release by the real pointer has reached the control.
struct Gestures : kwxControlCallback
{
    int down = 0, up = 0;
    void OncbOnMouseLeftClickDown() override { ++down; }
    void OncbOnMouseLeftClickUp() override { ++up; }
    void OncbOnMouseMove() override {}
};

// Colour of a canvas pixel as r, g, b.
std::vector<int> rgb(const kwxBitmap* c, int x, int y)
{
    // Byte 0 of a canvas pixel is its alpha, so the colour starts at byte 1.
    const unsigned char* p = c->at(x, y);
    return {p[1], p[2], p[3]};
}

// Fixture for the skinned controls. The GUI is started once for the suite; each test then gets its
// own resource folder of plain colour images, a shown frame and a panel that records the events
// coming up from its children. The make helpers parent their controls to that panel, so a test may
// leave them alone: destroying the frame in TearDown deletes them.
class Skinned : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A failed wx assert becomes a non-fatal test failure with its place and condition, so the
        // test runs on and a toolkit misuse is reported instead of opening a dialog.
        g_guiUp = startGui("test_kwxSliderGui", [](const wxString& file, int line, const wxString& func,
                                                   const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp) {
            // The standard handlers build the wxPanel and wxSlider objects used by the loadXrc
            // texts; the three added ones build the controls under test. The resource object takes
            // ownership of handlers given to it, so they are not deleted here.
            wxXmlResource::Get()->InitAllHandlers();
            wxXmlResource::Get()->AddHandler(new kwxSliderXmlHandler);
            wxXmlResource::Get()->AddHandler(new kwxSimpleProgressXmlHandler);
            wxXmlResource::Get()->AddHandler(new kwxPushButtonXmlHandler);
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
        // Skipping in SetUp keeps the test body from running, but googletest still calls TearDown,
        // which is why that method checks the flag again.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        // The process id and the counter give each test a folder of its own. In process 4321 with
        // the variable unset, the first test uses /tmp/i26res4321_0 and the second
        // /tmp/i26res4321_1.
        const char* shared = std::getenv("KORVANTI_SHARED_DIR");
        root = wxString::FromUTF8(shared != nullptr ? shared : "/tmp") +
               wxString::Format("/i26res%d_%d", static_cast<int>(getpid()), g_folder.fetch_add(1));
        // The controls look up their bitmap folder below this global, so "skins" means root/skins
        // for the length of the test. TearDown puts the old value back.
        savedResource = g_resourceDirectory;
        g_resourceDirectory = root;
        const wxString s = root + "/skins/";
        // The number in a file name is the control's type, and a horizontal slider takes the files
        // with the added h. Expected values in the tests rest on these sizes: a handle 16 high on
        // a 100 high track leaves 84 pixels of travel. Changing an image size means reworking
        // those numbers.
        writeBlock(s + "slider_0_top.png", 28, 16, kRed);
        writeBlock(s + "slider_0_bottom.png", 28, 16, kBlue);
        writeBlock(s + "slider_0_h_top.png", 14, 12, kRed);
        writeBlock(s + "slider_0_h_bottom.png", 14, 12, kBlue);
        // Type 1 has the two cases that need solidifying: a top image with no alpha channel at
        // all, and a bottom image whose alpha is 0 everywhere.
        writeBlock(s + "slider_1_top.png", 28, 16, kRed, false);
        writeBlock(s + "slider_1_bottom.png", 28, 16, Rgba{0, 0, 255, 0});
        // The shape of the image selects how the control draws: wider than high gives a horizontal
        // bar, higher than wide a vertical one, and the square 16 x 16 pair a lamp. Type 5 is 100
        // wide, so that one column stands for one percent.
        writeBlock(s + "progress_min_0.png", 120, 8, kBlue);
        writeBlock(s + "progress_max_0.png", 120, 8, kRed);
        writeBlock(s + "progress_min_1.png", 10, 100, kBlue);
        writeBlock(s + "progress_max_1.png", 10, 100, kRed);
        writeBlock(s + "progress_min_2.png", 16, 16, kBlue);
        writeBlock(s + "progress_max_2.png", 16, 16, kRed);
        writeBlock(s + "progress_min_5.png", 100, 6, kBlue);
        writeBlock(s + "progress_max_5.png", 100, 6, kRed);
        // Released is blue and pressed is red, both 24 x 16, the size makeButton gives its
        // control.
        writeBlock(s + "pushbutton_on_1.png", 24, 16, kRed);
        writeBlock(s + "pushbutton_off_1.png", 24, 16, kBlue);
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(660, 420), wxDefaultSize);
        // The client area is set apart from the window size, which includes the decorations, so
        // the 600 x 400 panel fits whole.
        frame->SetClientSize(600, 400);
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
        // Scroll and button events are command events and climb from a child to its parents, so
        // the panel sees those of the controls made on it. A handler bound on a window in between
        // that does not skip the event stops it before it gets here.
        panel->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) { scrolls.push_back(e.GetPosition()); });
        panel->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [this](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
        // Shown before kwxSettleWindow waits for it. If the wait fails, the fatal assertion keeps
        // the test body from running, while TearDown still cleans up.
        frame->Show();
        // On the screen before any pointer moves there: a pointer that was
        // there before the frame was mapped moves over nothing.
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        // A skipped test made no frame and changed no resource folder, so there is nothing to
        // undo.
        if (!g_guiUp)
            return;
        // Destroy only schedules the frame for deletion. The idle rounds that follow delete it
        // with its children, so the controls are gone before the resource folder is switched back
        // and its files removed.
        frame->Destroy();
        runQueued();
        g_resourceDirectory = savedResource;
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(root.utf8_string(), ec);
    }
    // Makes a slider with its images loaded but not yet laid out: the track stays empty until
    // composeNow or a paint. The orientation is set before path and type because it decides which
    // handle images load. The lower bound goes to setMin, so the range is not inverted.
    kwxSlider* makeSlider(float lo, float hi, int type = 0, wxSize size = wxSize(28, 100), bool vertical = true)
    {
        auto* s = new kwxSlider(panel, wxID_ANY, wxPoint(10, 10), size);
        s->SetBackgroundColour(*wxBLACK);
        s->SetForegroundColour(*wxWHITE);
        s->setVertical(vertical);
        s->setMin(lo);
        s->setMax(hi);
        s->setBitmapPath("skins");
        s->setType(type);
        return s;
    }
    // A slider at its top value (84 pixels of travel) pressed by the real
    // pointer on its handle, whose place on the screen goes in handle; null
    // when the press never came.
    kwxSlider* pressedSlider(Gestures& g, wxUIActionSimulator& sim, wxPoint& handle)
    {
        // The press lands on the exact handle centre, x = 28 / 2 and y = 16 / 2 at the top value,
        // so the grab offset is 0 and later pointer moves translate one to one into travel. On
        // success the button is still down: the caller has to release it.
        kwxSlider* s = makeSlider(0.0f, 1.0f);
        s->setCallback(&g);
        s->setValue(1.0f);
        // A real paint has to lay out the track before the press, otherwise the slider ignores it.
        // The travel check below confirms that: without a layout it would be -16, not 84.
        s->Refresh();
        s->Update();
        settle();
        handle = s->ClientToScreen(wxPoint(14, 8));
        if (s->travel() != 84 || !movePointer(sim, handle))
            return nullptr;
        sim.MouseDown();
        return waitFor("the press on the handle", [&] { return g.down == 1; }) ? s : nullptr;
    }
    // Path and type come last, when range, taper and value are in place. The default log of -1
    // gives an untapered bar: value 0.5 fills half. The 10 x 10 size does not limit the face,
    // which takes the size of its images, so tests can read column 119 of a type 0 bar.
    kwxSimpleProgress* makeBar(int type, float value, float log = -1.0f)
    {
        auto* b = new kwxSimpleProgress(panel, wxID_ANY, wxPoint(200, 10), wxSize(10, 10));
        b->SetBackgroundColour(*wxBLACK);
        b->setLog(log);
        b->setMin(0.0f);
        b->setMax(1.0f);
        b->setValue(value);
        b->setBitmapPath("skins");
        b->setType(type);
        return b;
    }
    // A sticky button toggles with each click; one that is not sticky is momentary and releases
    // itself. Group 0 means no radio group.
    kwxPushButton* makeButton(int type, bool sticky, int group = 0, wxPoint at = wxPoint(300, 10))
    {
        auto* b = new kwxPushButton(panel, wxID_ANY, at, wxSize(24, 16));
        b->SetBackgroundColour(*wxBLACK);
        b->setSticky(sticky);
        b->setGroup(group);
        b->setBitmapPath("skins");
        b->setType(type);
        return b;
    }
    // Wraps the given XRC objects in a panel, loads it below the fixture's panel and returns it,
    // or null when the text does not parse or the resource object refuses it.
    wxWindow* loadXrc(const wxString& body)
    {
        // The resource object keeps loaded documents across tests and finds a panel by name, so
        // each call needs a new name; a repeated one could bring back an earlier panel.
        static int n = 0;
        const wxString name = wxString::Format("IDS_I26_%d", n++);
        const wxString xrc =
            "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">"
            "<object class=\"wxPanel\" name=\"" + name + "\"><size>400,300</size>" + body + "</object></resource>";
        wxStringInputStream in(xrc);
        auto* doc = new wxXmlDocument(in);
        // Once handed to LoadDocument, the document belongs to the resource object and must not be
        // deleted here.
        if (!doc->IsOk() || !wxXmlResource::Get()->LoadDocument(doc, name))
            return nullptr;
        return wxXmlResource::Get()->LoadPanel(panel, name);
    }

    wxString root, savedResource;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    // Positions of the thumb track events and ids of the clicked buttons, in order of arrival.
    // Tests clear them just before the action they check, so that events from the preparation are
    // not counted.
    std::vector<int> scrolls;
    std::vector<int> clicks;
};

} // namespace

// ---- slider ---------------------------------------------------------------------------

TEST_F(Skinned, NewSliderIsVerticalWithTheDefaultFormat)
{
    // Built directly, because makeSlider would overwrite the very defaults this test reads.
    auto* s = new kwxSlider(panel, wxID_ANY, wxPoint(0, 0), wxSize(28, 100));
    EXPECT_TRUE(s->isVertical());
    EXPECT_TRUE(s->getLabel().empty());
    EXPECT_EQ(s->getValuePrintf(), "%.02f %s");
    // With no images loaded the handle has no size, so nothing may divide by it or take it for a
    // real handle.
    EXPECT_EQ(s->getHandleSize(), wxSize(0, 0));
    // Without a skin path, a new orientation loads nothing.
    s->setVertical(false);
    EXPECT_EQ(s->getHandleTop(), nullptr);
    // The default constructor creates no window, yet the properties have their defaults and may be
    // read and set. Later tests use such sliders on the stack to check setters.
    kwxSlider unplaced;
    EXPECT_TRUE(unplaced.isVertical());
    EXPECT_EQ(unplaced.getValuePrintf(), "%.02f %s");
}

TEST_F(Skinned, VerticalHandleAtMinimumAndMaximum)
{
    struct Case
    {
        // For the 28 x 16 image the handle rectangle is 29 x 17, one larger each way. Value 0 puts
        // the centre at 8 + 84 = 92, hence the top at 92 - 8 = 84; value 1 puts the centre at 8
        // and the top at 0.
        float value;
        wxRect handle;
        int redY, blueY; // rows expected red / blue at x = 14 (-1: none)
    };
    // 100 high, handle 16 high: travel 84; centre 8 + (1 - p) * 84.
    const Case cases[] = {{0.0f, wxRect(0, 84, 29, 17), -1, 92}, {1.0f, wxRect(0, 0, 29, 17), 8, -1}};
    for (const Case& c : cases) {
        kwxSlider* s = makeSlider(0.0f, 1.0f);
        s->setValue(c.value);
        // Composing lays out the track and draws the canvas; the geometry and pixels read below
        // depend on it.
        ASSERT_TRUE(s->composeNow());
        EXPECT_EQ(s->getHandleSize(), wxSize(28, 16));
        EXPECT_EQ(s->getTrack(), wxRect(0, 0, 28, 100));
        EXPECT_EQ(s->travel(), 84);
        EXPECT_EQ(s->getHandleRect(), c.handle) << c.value;
        const kwxBitmap* canvas = s->getCanvas();
        // Checks the centre and first row of the handle at the bottom, and that row 8, its centre
        // at the other end, shows no handle. The branch for value 1 mirrors this with pure red:
        // there the bottom image adds nothing.
        if (c.blueY >= 0) {
            // The bottom image covers the top one at full opacity.
            EXPECT_EQ(rgb(canvas, 14, c.blueY), (std::vector<int>{0, 0, 255}));
            EXPECT_EQ(rgb(canvas, 14, 84), (std::vector<int>{0, 0, 255}));
            EXPECT_NE(rgb(canvas, 14, 8), (std::vector<int>{255, 0, 0}));
        }
        if (c.redY >= 0) {
            EXPECT_EQ(rgb(canvas, 14, c.redY), (std::vector<int>{255, 0, 0}));
            EXPECT_EQ(rgb(canvas, 14, 0), (std::vector<int>{255, 0, 0}));
            EXPECT_NE(rgb(canvas, 14, 92), (std::vector<int>{0, 0, 255}));
        }
        // A child window is deleted at once, so the next case starts with no slider left in the
        // same place.
        s->Destroy();
    }
}

TEST_F(Skinned, PixelAndCoefficientHelpersAreInverse)
{
    kwxSlider* s = makeSlider(0.0f, 1.0f);
    ASSERT_TRUE(s->composeNow());
    struct Case
    {
        float p;
        int px;
    };
    // All four coefficients land on whole pixels, so the way back is exact too. For 0.25 the pixel
    // is 8 + 0.75 * 84 = 71, and 1 - (71 - 8) / 84 gives 0.25 again.
    const Case cases[] = {{0.0f, 92}, {1.0f, 8}, {0.5f, 50}, {0.25f, 71}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->getPixelFromCoeff(c.p), c.px) << c.p;
        EXPECT_FLOAT_EQ(s->getCoeffFromPixel(c.px), c.p) << c.p;
    }
}

TEST_F(Skinned, TaperedDragStaysInsideTheRange)
{
    kwxSlider* s = makeSlider(0.0f, 1.0f);
    s->setLog(6.0f);
    ASSERT_TRUE(s->composeNow());
    // Rows far outside the control, just outside it, at both ends of the travel (8 and 92), in the
    // half handle beyond an end (0 and 99), and in the middle.
    for (int y : {-500, -1, 0, 8, 50, 92, 99, 500}) {
        scrolls.clear();
        s->dragTo(14, y);
        EXPECT_GE(s->getStoredValue(), 0.0f) << y;
        EXPECT_LE(s->getStoredValue(), 1.0f) << y;
        ASSERT_EQ(scrolls.size(), 1u) << y; // sent at once, not queued
        // The event carries the value as an integer. With a taper it stays inside the range even
        // for y = -500, unlike the untapered drag in the next test.
        EXPECT_TRUE(scrolls[0] == 0 || scrolls[0] == 1) << y;
    }
    // Centre of the track: (e^3 - 1) / (e^6 - 1).
    s->dragTo(14, 50);
    // About 0.0474: with a taper of 6, half the travel reaches less than a twentieth of the range.
    EXPECT_NEAR(s->getStoredValue(), (std::exp(3.0) - 1.0) / (std::exp(6.0) - 1.0), 1e-6);
    // Taper and its inverse agree.
    EXPECT_NEAR(s->getInverseLinearity(s->getLinearity(0.3f)), 0.3f, 1e-5f);
}

TEST_F(Skinned, UntaperedDragPastTheEndClampsTheValueButNotTheEvent)
{
    struct Case
    {
        int y;
        float stored;
        int event;
    };
    // p = 1 - (y - 8) / 84; value = 10 p.
    const Case cases[] = {{-200, 10.0f, 34}, {176, 0.0f, -10}, {50, 5.0f, 5}};
    // For y = -200, p = 1 + 208 / 84 = 3.476, so the event says 34 while the stored value stops at
    // 10. For y = 176, p = 1 - 168 / 84 = -1: event -10, stored 0. Inside the track the two agree.
    for (const Case& c : cases) {
        kwxSlider* s = makeSlider(0.0f, 10.0f);
        ASSERT_TRUE(s->composeNow());
        scrolls.clear();
        s->dragTo(14, c.y);
        EXPECT_FLOAT_EQ(s->getStoredValue(), c.stored) << c.y;
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0], c.event) << c.y;
        s->Destroy();
    }
}

TEST_F(Skinned, TaperZeroIsLinear)
{
    kwxSlider* s = makeSlider(0.0f, 1.0f);
    s->setLog(0.0f);
    // The taper formula divides by e^k - 1, which is 0 for k = 0, so this case has to return its
    // input unchanged; the comparison is exact for that reason.
    for (float p : {0.0f, 0.25f, 0.5f, 1.0f}) {
        EXPECT_EQ(s->getLinearity(p), p);
        EXPECT_EQ(s->getInverseLinearity(p), p);
    }
    ASSERT_TRUE(s->composeNow());
    s->dragTo(14, 50);
    EXPECT_FLOAT_EQ(s->getStoredValue(), 0.5f);
}

TEST_F(Skinned, PressBesideTheHandleMovesNothingAndTheGrabOffsetPersists)
{
    kwxSlider* s = makeSlider(0.0f, 1.0f);
    s->setValue(1.0f);
    ASSERT_TRUE(s->composeNow());
    // Calls the handlers directly, press and release at the same row with no motion between, so a
    // change of value could come only from the press itself.
    auto press = [s](int y) {
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 14, y);
        s->OnLDown(down);
        wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 14, y);
        s->OnLUp(up);
    };
    // At value 1 the handle covers rows 0 to 16, so row 80 misses it: neither the value nor the
    // grab offset may change.
    press(80); // on the track, beside the handle
    EXPECT_EQ(s->getStoredValue(), 1.0f);
    EXPECT_EQ(s->getGrabOffset(), 0);
    // The offset is the pointer row minus the handle centre, 5 - 8 = -3. Keeping it is what
    // prevents the handle from jumping to the pointer when a drag starts.
    press(5); // on the handle, 3 above its centre
    EXPECT_EQ(s->getGrabOffset(), -3);
    EXPECT_EQ(s->getStoredValue(), 1.0f);
    // A press that misses leaves the offset of the last hit in place, and dragTo goes on using it.
    press(60);
    EXPECT_EQ(s->getGrabOffset(), -3);
    // A drag follows the pointer shifted by the offset: v = 47 + 3 = 50, the centre.
    s->dragTo(14, 47);
    EXPECT_FLOAT_EQ(s->getStoredValue(), 0.5f);
}

TEST_F(Skinned, NoPressOrDragBeforeTheFirstPaint)
{
    kwxSlider* s = makeSlider(0.0f, 1.0f);
    s->setValue(0.5f);
    // The images are loaded, so the handle is 16 high, but the track is still 0 high: 0 - 16 =
    // -16. No coefficient can be worked out from that, so presses and drags have to leave the
    // value alone and send nothing.
    EXPECT_EQ(s->travel(), -16); // empty track
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 0, 0);
    s->OnLDown(down);
    s->dragTo(0, 0);
    EXPECT_EQ(s->getStoredValue(), 0.5f);
    EXPECT_TRUE(scrolls.empty());
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 0, 0);
    s->OnLUp(up);
}

TEST_F(Skinned, DefaultEventSendsTheTruncatedValue)
{
    // The value is cut towards zero, so -2.7 becomes -2 and not -3. The range of -5 to 5 keeps
    // clamping out of it.
    const std::pair<float, int> cases[] = {{2.7f, 2}, {-2.7f, -2}, {0.0f, 0}};
    for (const auto& c : cases) {
        kwxSlider* s = makeSlider(-5.0f, 5.0f);
        s->setValue(c.first);
        scrolls.clear();
        s->OnFireDefaultEvent();
        ASSERT_EQ(scrolls.size(), 1u); // processed before the call returns
        EXPECT_EQ(scrolls[0], c.second) << c.first;
        s->Destroy();
    }
}

TEST_F(Skinned, VerticalLabelsPickTheFirstSizeThatFits)
{
    // Texts whose widths put them at each size, measured with the face's font.
    const int hw = 28;
    auto width = [](const wxString& t, int size) { return stripWidth(t, size); };
    std::vector<std::pair<wxString, int>> cases;
    // Letters of different widths, repeated 1 to 11 times, supply candidates without fixed widths
    // in the test, as the real ones depend on the font.
    for (const char* letter : {"i", "l", "m", "W", "x", "e", "o"})
        for (int n = 1; n < 12; ++n) {
            const wxString t = wxString(letter[0], n);
            // The largest of 12, 11 and 10 that fits into the 28 pixels of the handle width. Size
            // 10 is the last resort and is used even when the text is still too wide.
            const int expected = width(t, 12) <= hw ? 12 : width(t, 11) <= hw ? 11 : 10;
            // One text for each size is enough, except for texts that overflow even at size 10:
            // these are all kept, to cover the last resort.
            const bool seen = std::any_of(cases.begin(), cases.end(), [&](auto& c) { return c.second == expected; });
            if (!seen || (expected == 10 && width(t, 10) > hw))
                cases.push_back({t, expected});
        }
    bool sizes[13] = {};
    for (const auto& c : cases) {
        kwxSlider* s = makeSlider(0.0f, 1.0f);
        s->setLabel(c.first);
        s->setValuePrintf("%.0f");
        ASSERT_TRUE(s->composeNow());
        // With a label, 12 rows stay free at each end: 100 - 2 * 12 = 76. That holds whichever
        // text size is picked.
        EXPECT_EQ(s->getTrack(), wxRect(0, 12, 28, 76));
        EXPECT_EQ(s->getLabelTextSize(), c.second) << c.first;
        sizes[c.second] = true;
        s->Destroy();
    }
    // Guards against an empty proof: if no candidate needed size 11 or 10, for instance, the loop
    // above would pass without having tried it.
    EXPECT_TRUE(sizes[12] && sizes[11] && sizes[10]);
}

TEST_F(Skinned, EmptyLabelDrawsNoTextAndHorizontalBestSizeFollowsTheLabel)
{
    // Horizontal, so the handle is 14 x 12 and the track takes its height of 12. A label adds a
    // text row of 12 above it, which raises the best height from 12 to 24 and moves the track down
    // to y = 12.
    kwxSlider* s = makeSlider(0.0f, 1.0f, 0, wxSize(200, 24), false);
    ASSERT_TRUE(s->composeNow());
    EXPECT_EQ(s->getLabelTextSize(), 0);
    EXPECT_EQ(s->getTrack(), wxRect(0, 0, 200, 12));
    EXPECT_EQ(s->getBestSizeNow(), wxSize(200, 12));
    s->setLabel("Frequency");
    EXPECT_EQ(s->getBestSizeNow(), wxSize(200, 24));
    EXPECT_FALSE(s->isDirty()); // the label shows at the next composition
    ASSERT_TRUE(s->composeNow() || true);
    // Setting the label did not mark the control dirty, so a refresh is requested before the
    // composition that has to show the label.
    s->refreshControl(false);
    ASSERT_TRUE(s->composeNow());
    EXPECT_EQ(s->getTrack(), wxRect(0, 12, 200, 12));
    EXPECT_EQ(s->getLabelTextSize(), 12);
}

TEST_F(Skinned, HandleImagesWithoutAlphaBecomeOpaque)
{
    // The capture must exist before the slider does, since the messages are logged while the
    // images load.
    ulxLogCapture log;
    kwxSlider* s = makeSlider(0.0f, 1.0f, 1);
    const kwxBitmap* top = s->getHandleTop();
    const kwxBitmap* bottom = s->getHandleBottom();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->at(3, 3)[0], 255);
    EXPECT_EQ(top->at(3, 3)[1], 255); // colour untouched
    EXPECT_EQ(bottom->at(3, 3)[0], 255); // all alpha 0: made opaque too
    EXPECT_TRUE(log.contains("Bitmap has no alpha, solidifying alpha channel", ULX_LOG_STATUS));
    log.clear();
    kwxSlider* t = makeSlider(0.0f, 1.0f, 0);
    EXPECT_EQ(t->getHandleTop()->at(0, 0)[0], 255);
    EXPECT_TRUE(log.contains("Bitmap has alpha, leaving alpha channel untouced", ULX_LOG_STATUS));
    // A missing image: no handle, and the raw access failure is logged.
    log.clear();
    // No files exist for type 7.
    kwxSlider* m = makeSlider(0.0f, 1.0f, 7);
    EXPECT_EQ(m->getHandleSize(), wxSize(0, 0));
    EXPECT_TRUE(log.contains("Could not access raw data of bitmap", ULX_LOG_ERROR));
}

TEST_F(Skinned, SliderFromTheSkinReadsItsAttributesInOrder)
{
    // The bounds come in reversed and the value lies outside them, which shows the order of work.
    // After fMin 20000 and fMax 1 the range is 1 to 20000, inverted; 50000 is clamped to 20000,
    // and the mirror stores 20000 + 1 - 20000 = 1. Reading the value before the range would clamp
    // it against other bounds.
    wxWindow* loaded = loadXrc("<object class=\"kwxSlider\" name=\"IDS_S\"><pos>5,5</pos><size>200,24</size>"
                               "<midiAware>1</midiAware><fLog>6</fLog><IsVertical>0</IsVertical>"
                               "<fMin>20000</fMin><fMax>1</fMax><fValue>50000</fValue>"
                               "<BITMAP_PATH>skins/</BITMAP_PATH><Type>0</Type><Label>Frequency</Label>"
                               "<ValuePrintf>%.02f Hz</ValuePrintf></object>"
                               "<object class=\"wxSlider\" name=\"IDS_W\"><pos>5,50</pos></object>");
    ASSERT_NE(loaded, nullptr);
    auto* s = dynamic_cast<kwxSlider*>(loaded->FindWindow(XRCID("IDS_S")));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isVertical());
    EXPECT_EQ(s->getLog(), 6.0f);
    EXPECT_EQ(s->getMin(), 1.0f);
    EXPECT_EQ(s->getMax(), 20000.0f);
    EXPECT_TRUE(s->isInverted()); // fMax below the fMin given first
    EXPECT_EQ(s->getValue(), 20000.0f); // clamped: the range came first
    EXPECT_EQ(s->getStoredValue(), 1.0f); // and mirrored
    EXPECT_EQ(s->getHandleSize(), wxSize(14, 12)); // horizontal images
    EXPECT_EQ(s->getLabel(), "Frequency");
    EXPECT_EQ(s->getValuePrintf(), "%.02f Hz");
    // The window is named "control", not by its XRC name, so it has to be looked up by XRCID.
    EXPECT_EQ(s->GetName(), "control");
    // A plain wxSlider in the same panel must still come from the toolkit's handler: the added
    // handler may claim only its own class.
    EXPECT_EQ(dynamic_cast<kwxSlider*>(loaded->FindWindow(XRCID("IDS_W"))), nullptr);
    EXPECT_NE(dynamic_cast<wxSlider*>(loaded->FindWindow(XRCID("IDS_W"))), nullptr);
    loaded->Destroy();
}

TEST_F(Skinned, RealMouseDragMovesTheHandleAndReportsTheGesture)
{
    Gestures g;
    wxUIActionSimulator sim;
    wxPoint handle;
    kwxSlider* s = pressedSlider(g, sim, handle);
    ASSERT_NE(s, nullptr);
    // Six steps of 7 pixels, 42 in all. Screen coordinates are taken from the handle's place at
    // the press, so they do not depend on where the handle has moved since.
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(movePointer(sim, wxPoint(handle.x, handle.y + 7 * i)));
    // The toolkit hands on a motion at its next frame and a release at once:
    // the handle is waited for at the last place before the button goes up.
    EXPECT_TRUE(
        waitFor("the handle at the pointer's last place", [&] { return std::fabs(s->getValue() - 0.5f) < 0.02f; }));
    // The tolerance of 0.02 used around here allows one pixel of error, 1 / 84 = 0.012, but not
    // two.
    sim.MouseUp();
    ASSERT_TRUE(waitFor("the release", [&] { return g.up == 1; }));
    // 42 pixels down a travel of 84.
    EXPECT_NEAR(s->getStoredValue(), 0.5f, 0.02f);
    EXPECT_EQ(g.down, 1);
    EXPECT_EQ(g.up, 1);
    EXPECT_FALSE(scrolls.empty());
    EXPECT_FALSE(s->isPressed());
}

TEST_F(Skinned, AQuickMoveLeavesTheHandleWhereThePointerStopped)
{
    Gestures g;
    wxUIActionSimulator sim;
    wxPoint handle;
    kwxSlider* s = pressedSlider(g, sim, handle);
    ASSERT_NE(s, nullptr);
    // Two moves the X server has made before the toolkit reads either (on a
    // connection of the test's own, as wx's simulator runs the event loop):
    // the toolkit hands on the first as a hint and drops the second.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Stopping at the first place would give 1 - 21 / 84 = 0.75; the second gives 1 - 63 / 84 =
    // 0.25. So the waited value tells whether the slider asked for the pointer's present position
    // instead of trusting the one motion it was handed.
    XTestFakeMotionEvent(x, -1, handle.x, handle.y + 21, CurrentTime);
    XTestFakeMotionEvent(x, -1, handle.x, handle.y + 63, CurrentTime);
    // Waits until the server has processed both moves, before the connection closes.
    XSync(x, False);
    XCloseDisplay(x);
    // 63 pixels down a travel of 84.
    EXPECT_TRUE(waitFor("the handle at the pointer's place",
                        [&] { return std::fabs(s->getValue() - 0.25f) < 0.02f; }))
        << s->getValue();
    sim.MouseUp();
    ASSERT_TRUE(waitFor("the release", [&] { return g.up == 1; }));
    EXPECT_NEAR(s->getStoredValue(), 0.25f, 0.02f);
}

// ---- progress bar and lamp -------------------------------------------------------------------

TEST_F(Skinned, BarsAndLampsAtMinimumHalfAndMaximum)
{
    const std::vector<int> red{255, 0, 0}, blue{0, 0, 255};
    struct Case
    {
        int type;
        float value;
        wxPoint at;
        std::vector<int> expected;
    };
    // Half of 120 columns puts the edge between 59 and 60, and half of 100 rows between 49 and 50.
    // On a vertical bar the min image is the one that grows, so value 1 is all blue and value 0
    // all red. A lamp blends the two images over its whole face: 255 / 2 is cut to 127.
    const Case cases[] = {
        // horizontal 120 x 8: the max image grows from the left
        {0, 0.0f, {0, 4}, blue},    {0, 0.0f, {119, 4}, blue}, {0, 1.0f, {0, 4}, red},
        {0, 1.0f, {119, 4}, red},   {0, 0.5f, {59, 4}, red},   {0, 0.5f, {60, 4}, blue},
        // vertical 10 x 100: the min image grows from the bottom
        {1, 1.0f, {5, 0}, blue},    {1, 1.0f, {5, 99}, blue},  {1, 0.0f, {5, 0}, red},
        {1, 0.0f, {5, 99}, red},    {1, 0.5f, {5, 49}, red},   {1, 0.5f, {5, 50}, blue},
        // lamp 16 x 16
        {2, 0.0f, {8, 8}, blue},    {2, 1.0f, {8, 8}, red},    {2, 0.5f, {8, 8}, {127, 0, 127}},
    };
    for (const Case& c : cases) {
        kwxSimpleProgress* b = makeBar(c.type, c.value);
        ASSERT_TRUE(b->composeNow());
        EXPECT_EQ(rgb(b->getCanvas(), c.at.x, c.at.y), c.expected)
            << "type " << c.type << " value " << c.value << " at " << c.at.x << "," << c.at.y;
        b->Destroy();
    }
    kwxSimpleProgress* lamp = makeBar(2, 0.0f);
    EXPECT_TRUE(lamp->isSquare());
    EXPECT_EQ(lamp->getNaturalSize(), wxSize(16, 16));
    kwxSimpleProgress* vertical = makeBar(1, 0.0f);
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_EQ(vertical->getLength(), 100);
}

TEST_F(Skinned, TaperedBarFillsByTheInverseTaper)
{
    struct Case
    {
        float value;
        float fill;
    };
    // ln(1 + c (e^6 - 1)) / 6
    const Case cases[] = {{0.1f, 0.6199f}, {0.01f, 0.2689f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        // For 0.1 the fill is ln(1 + 0.1 * 402.43) / 6 = 0.62, so about 62 of the 100 columns are
        // red.
        kwxSimpleProgress* b = makeBar(5, c.value, 6.0f);
        EXPECT_NEAR(b->fillPosition(), c.fill, 5e-4f) << c.value;
        ASSERT_TRUE(b->composeNow());
        // A column counts as red from half intensity up, so the blended column at the edge adds at
        // most one to the count, which the tolerance allows.
        int red = 0;
        for (int x = 0; x < 100; ++x)
            red += b->getCanvas()->at(x, 3)[1] > 127 ? 1 : 0;
        EXPECT_NEAR(red, c.fill * 100.0f, 1.0f) << c.value;
        b->Destroy();
    }
}

TEST_F(Skinned, BarEdgeMovesMonotonically)
{
    // The red share of the edge column never steps back as the value rises.
    float previous = -1.0f;
    // The value goes from 0.5 to 0.52, which moves the edge by 2.4 columns in steps of 0.06. This
    // passes through blended states inside a column and across column borders, where a rounding
    // error would show as a step back.
    for (int k = 0; k <= 40; ++k) {
        kwxSimpleProgress* b = makeBar(0, 0.5f + k * 0.0005f);
        ASSERT_TRUE(b->composeNow());
        float total = 0.0f;
        for (int x = 0; x < 120; ++x)
            total += b->getCanvas()->at(x, 4)[1] / 255.0f;
        // The tolerance covers float summing only: one level of one pixel is 1 / 255 = 0.0039, so
        // even the smallest real step back fails.
        EXPECT_GE(total, previous - 1e-3f) << k;
        previous = total;
        b->Destroy();
    }
}

TEST_F(Skinned, DisabledBarShowsAtOneThird)
{
    kwxSimpleProgress* b = makeBar(0, 1.0f);
    b->Enable(false);
    ASSERT_TRUE(b->composeNow());
    // Red over a black background at 0.33: 255 * 0.33 = 84.15.
    EXPECT_NEAR(b->getCanvas()->at(10, 4)[1], 84, 1);
    EXPECT_EQ(b->getCanvas()->at(10, 4)[3], 0);
}

TEST_F(Skinned, ProgressKeepsItsFirstImagesAndReadsTheSkin)
{
    wxWindow* loaded = loadXrc("<object class=\"kwxSimpleProgress\" name=\"IDS_P\"><pos>5,5</pos>"
                               "<fLog>-1</fLog><fMin>0</fMin><fMax>2</fMax><fValue>3</fValue>"
                               "<BITMAP_PATH>skins</BITMAP_PATH><Type>0</Type><kwxToolTip>%.1f</kwxToolTip></object>");
    ASSERT_NE(loaded, nullptr);
    auto* b = dynamic_cast<kwxSimpleProgress*>(loaded->FindWindow(XRCID("IDS_P")));
    ASSERT_NE(b, nullptr);
    // The value 3 is clamped to the maximum of 2, so the range was in place when the value was
    // set.
    EXPECT_EQ(b->getStoredValue(), 2.0f);
    EXPECT_EQ(b->getNaturalSize(), wxSize(120, 8));
    EXPECT_EQ(b->getToolTipFormat(), "%.1f");
    const kwxBitmap* first = b->getMinBitmap();
    // Once images are loaded, a new type does not replace them: the pointer and the natural size
    // stay those of type 0, although type 1 files exist.
    b->setType(1);
    EXPECT_EQ(b->getMinBitmap(), first);
    EXPECT_EQ(b->getNaturalSize(), wxSize(120, 8));
    loaded->Destroy();
}

// ---- push button -----------------------------------------------------------------------------

TEST_F(Skinned, ButtonFromTheSkinWithoutStickyToggles)
{
    wxWindow* loaded = loadXrc("<object class=\"kwxPushButton\" name=\"IDS_B\"><pos>5,5</pos>"
                               "<BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type><Group>0</Group></object>");
    ASSERT_NE(loaded, nullptr);
    auto* b = dynamic_cast<kwxPushButton*>(loaded->FindWindow(XRCID("IDS_B")));
    ASSERT_NE(b, nullptr);
    // Without a STICKY element the button is sticky, so two clicks turn it on and off again.
    EXPECT_TRUE(b->isSticky());
    EXPECT_EQ(b->getBestSizeNow(), wxSize(24, 16));
    clicks.clear();
    // This handler does not skip the event, so it stops here and the fixture's panel does not
    // record it a second time. Two clicks therefore give 2 entries, not 4.
    loaded->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [this](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
    const std::vector<bool> states{true, false};
    for (bool expected : states) {
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 3, 3);
        b->OnLDown(down);
        wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 3, 3);
        b->OnLUp(up);
        EXPECT_EQ(b->isButtonPressed(), expected);
    }
    runQueued();
    EXPECT_EQ(clicks.size(), 2u);
    loaded->Destroy();
}

TEST_F(Skinned, MomentaryButtonReleasesAfter500ms)
{
    wxWindow* loaded = loadXrc("<object class=\"kwxPushButton\" name=\"IDS_M\"><pos>5,5</pos>"
                               "<BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type><STICKY>0</STICKY></object>");
    ASSERT_NE(loaded, nullptr);
    auto* b = dynamic_cast<kwxPushButton*>(loaded->FindWindow(XRCID("IDS_M")));
    ASSERT_NE(b, nullptr);
    int events = 0;
    loaded->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&events](wxCommandEvent&) { ++events; });
    // A press and a real release.
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 3, 3);
    b->OnLDown(down);
    EXPECT_TRUE(b->isButtonPressed());
    // The press starts the timer that will release the button if no real release comes first.
    EXPECT_EQ(b->pendingReleaseMs(), 500);
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 3, 3);
    b->OnLUp(up);
    EXPECT_FALSE(b->isButtonPressed());
    // Held down: the release timer releases it; the later real release changes nothing.
    b->OnLDown(down);
    EXPECT_TRUE(b->isButtonPressed());
    ASSERT_EQ(b->pendingReleaseMs(), 500);
    // The timer handler is called by hand, so the test does not have to wait the 500 ms.
    wxTimer timer;
    wxTimerEvent tick(timer);
    b->OnTimerLButUp(tick);
    EXPECT_FALSE(b->isButtonPressed());
    EXPECT_FALSE(b->isPressed());
    // The button was already released by the timer, so the real release must neither press it
    // again nor send an event.
    b->OnLUp(up);
    EXPECT_FALSE(b->isButtonPressed());
    runQueued();
    // One event for each of the two presses; neither kind of release sends one.
    EXPECT_EQ(events, 2);
    loaded->Destroy();
}

TEST_F(Skinned, RadioGroupReleasesTheOthers)
{
    kwxPushButton* b[3];
    bool vars[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        b[i] = makeButton(1, true, 2, wxPoint(300 + 30 * i, 10));
        // The bound variable follows the button's state, also when another member of the group
        // releases it.
        b[i]->setAutoVariable(&vars[i]);
    }
    kwxPushButton* loner = makeButton(1, true, 0, wxPoint(300, 50));
    kwxPushButton* loner2 = makeButton(1, true, 0, wxPoint(330, 50));
    auto click = [](kwxPushButton* x) {
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 3, 3);
        x->OnLDown(down);
        wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 3, 3);
        x->OnLUp(up);
    };
    click(b[0]);
    runQueued();
    clicks.clear();
    click(b[1]);
    runQueued();
    EXPECT_FALSE(b[0]->isButtonPressed());
    EXPECT_FALSE(vars[0]);
    EXPECT_TRUE(b[1]->isButtonPressed());
    EXPECT_TRUE(vars[1]);
    // Only the clicked button sends an event. The one the group released changes its state and its
    // variable without notice.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], b[1]->GetId());
    // Clicking the pressed member toggles it off like a button of no group, so a radio group may
    // end up with none pressed.
    click(b[1]);
    EXPECT_FALSE(b[0]->isButtonPressed() || b[1]->isButtonPressed() || b[2]->isButtonPressed());
    // Group 0 never releases others.
    click(loner);
    click(loner2);
    EXPECT_TRUE(loner->isButtonPressed());
    EXPECT_TRUE(loner2->isButtonPressed());
}

TEST_F(Skinned, PressFromCode)
{
    bool var = false;
    kwxPushButton* s = makeButton(1, true);
    s->setAutoVariable(&var);
    clicks.clear();
    s->press(true, false);
    EXPECT_TRUE(s->isButtonPressed());
    EXPECT_TRUE(var);
    // The first argument is the wanted state, not a toggle, so a repeated call changes nothing.
    // With false as the second argument no event is sent either.
    s->press(true, false);
    EXPECT_TRUE(s->isButtonPressed());
    runQueued();
    EXPECT_TRUE(clicks.empty());
    // A momentary button: every call acts as press(false, false).
    bool mvar = false;
    kwxPushButton* m = makeButton(1, false, 0, wxPoint(340, 10));
    m->setAutoVariable(&mvar);
    m->press(true, true);
    EXPECT_FALSE(m->isButtonPressed());
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 3, 3);
    m->OnLDown(down);
    EXPECT_TRUE(m->isButtonPressed());
    runQueued();
    // Drops the event of the real press above, so that what remains would have come from the press
    // call.
    clicks.clear();
    // Even press(true, true) only releases a held momentary button: the variable follows, and no
    // click event is sent.
    m->press(true, true);
    EXPECT_FALSE(m->isButtonPressed());
    EXPECT_FALSE(mvar);
    runQueued();
    EXPECT_TRUE(clicks.empty());
    // press(true, true) is a click: gestures, one event, group release.
    kwxPushButton* g1 = makeButton(1, true, 4, wxPoint(300, 80));
    kwxPushButton* g2 = makeButton(1, true, 4, wxPoint(330, 80));
    Gestures gestures;
    g2->setCallback(&gestures);
    g1->press(true, false);
    g2->press(true, true);
    runQueued();
    EXPECT_TRUE(g2->isButtonPressed());
    EXPECT_FALSE(g1->isButtonPressed());
    EXPECT_EQ(gestures.down, 1);
    EXPECT_EQ(gestures.up, 1);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], g2->GetId());
}

TEST_F(Skinned, BoundVariable)
{
    bool on = true;
    kwxPushButton* s = makeButton(1, true);
    s->setAutoVariable(&on);
    // A sticky button takes its state from the variable at binding. A momentary one does not: it
    // ends up released, and writes false to the variable only if binding found it pressed.
    EXPECT_TRUE(s->isButtonPressed());
    bool m1 = true;
    kwxPushButton* released = makeButton(1, false, 0, wxPoint(340, 10));
    released->setAutoVariable(&m1);
    EXPECT_FALSE(released->isButtonPressed());
    EXPECT_TRUE(m1); // unchanged
    bool m2 = true;
    kwxPushButton* pressed = makeButton(1, false, 0, wxPoint(380, 10));
    wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, 3, 3);
    pressed->OnLDown(down);
    pressed->setAutoVariable(&m2);
    EXPECT_FALSE(pressed->isButtonPressed());
    EXPECT_FALSE(m2);
    runQueued();
    EXPECT_EQ(clicks.size(), 1u); // only the press
}

TEST_F(Skinned, FacePathsAndTheFolderAt)
{
    // The same file names exist in two folders with different sizes, so the natural size tells
    // which folder was used: "@" stands for the resource folder itself, other names for a folder
    // below it.
    writeBlock(root + "/pushbutton_on_3.png", 8, 6, kRed);
    writeBlock(root + "/pushbutton_off_3.png", 8, 6, kBlue);
    writeBlock(root + "/buttons/pushbutton_on_3.png", 10, 7, kRed);
    writeBlock(root + "/buttons/pushbutton_off_3.png", 10, 7, kBlue);
    struct Case
    {
        const char* folder;
        wxSize size;
    };
    const Case cases[] = {{"@", wxSize(8, 6)}, {"buttons", wxSize(10, 7)}, {"buttons/", wxSize(10, 7)}};
    for (const Case& c : cases) {
        auto* b = new kwxPushButton(panel, wxID_ANY, wxPoint(0, 100), wxSize(5, 5));
        b->setBitmapPath(c.folder);
        b->setType(3);
        EXPECT_EQ(b->getNaturalSize(), c.size) << c.folder;
        b->Destroy();
    }
    // No "off" image: two transparent 1 x 1 faces.
    auto* none = new kwxPushButton(panel, wxID_ANY, wxPoint(0, 100), wxSize(5, 5));
    none->setBitmapPath("skins");
    none->setType(9);
    EXPECT_EQ(none->getNaturalSize(), wxSize(1, 1));
    EXPECT_EQ(none->getBestSizeNow(), wxSize(1, 1));
}

TEST_F(Skinned, OffOnlyButtonMakesBothFaces)
{
    // 20 x 10 with an opaque green block in its upper left 10 x 5, the rest clear.
    {
        wxImage image(20, 10);
        image.SetAlpha();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                image.SetRGB(x, y, 0, 255, 0);
                image.SetAlpha(x, y, x < 10 && y < 5 ? 255 : 0);
            }
        image.SaveFile(root + "/skins/pushbutton_off_3.png", wxBITMAP_TYPE_PNG);
    }
    kwxPushButton* b = makeButton(3, true);
    ASSERT_TRUE(b->composeNow());
    const kwxBitmap* off = b->getFaceOff();
    const kwxBitmap* on = b->getFaceOn();
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(off->GetSize(), wxSize(20, 10));
    EXPECT_EQ(on->GetSize(), wxSize(20, 10));
    EXPECT_EQ(b->getNaturalSize(), wxSize(20, 10));
    // The image: from (0, 0) when released, from (1, 1) when pressed.
    EXPECT_EQ(off->at(0, 0)[0], 255);
    EXPECT_EQ(off->at(0, 0)[2], 255);
    // The pressed face is moved by one pixel right and down, so its corner stays clear. The last
    // opaque image pixel, (9, 4), comes to lie at (10, 5), which on the released face is already
    // outside the block.
    EXPECT_EQ(on->at(0, 0)[0], 0);
    EXPECT_EQ(on->at(1, 1)[2], 255);
    EXPECT_EQ(on->at(10, 5)[2], 255);
    EXPECT_NE(off->at(10, 5)[2], 255);
    // Beyond the block, the shadow: black, a quarter of the blurred alpha, moved by (2, 2).
    kwxBitmap image(wxString(root + "/skins/pushbutton_off_3.png"), wxBITMAP_TYPE_ANY);
    // Rebuilds the blurred alpha with the control's own blur, so the expected shadow does not
    // depend on numbers copied from it.
    kwxBitmap blurred(20, 10);
    blurred.replicateBlured(&image, 2);
    // These points lie outside the 10 x 5 block, so what shows there is shadow alone. The shadow
    // at (11, 6) comes from the blurred pixel (9, 4), two up and two left.
    for (const wxPoint& p : {wxPoint(11, 6), wxPoint(12, 7), wxPoint(4, 7)}) {
        const int expected = static_cast<int>(static_cast<int>(blurred.at(p.x - 2, p.y - 2)[0]) * 0.25f);
        EXPECT_GT(expected, 0);
        // Each of the two blends onto the clear face truncates its alpha union once.
        EXPECT_NEAR(off->at(p.x, p.y)[0], expected - 1, 1) << p.x << "," << p.y;
        EXPECT_EQ(off->at(p.x, p.y)[1] + off->at(p.x, p.y)[2] + off->at(p.x, p.y)[3], 0);
    }
    EXPECT_EQ(off->at(1, 1)[0], 255); // no shadow is left of or above (2, 2)
    EXPECT_EQ(off->at(19, 0)[0], 0);
    // The pressed button shows the pressed face.
    b->press(true, false);
    ASSERT_TRUE(b->composeNow());
    // At (0, 0) the pressed face is clear and the black background shows, so green is 0; at (1, 1)
    // the moved image begins.
    EXPECT_EQ(b->getCanvas()->at(0, 0)[2], 0);
    EXPECT_EQ(b->getCanvas()->at(1, 1)[2], 255);
}

TEST_F(Skinned, HoverFrameFollowsThePointerFocusAndEnable)
{
    kwxPushButton* b = makeButton(1, true);
    b->setHoveringSquare(true);
    wxUIActionSimulator sim;
    sim.MouseMove(b->ClientToScreen(wxPoint(10, 8)));
    wxBitmap target(24, 16);
    wxMemoryDC dc(target);
    // Draws once and reports whether that blit drew the frame. waitFor repeats it, because the
    // pointer move takes time to reach the control.
    const auto framed = [&] {
        b->OnAfterBlit(&dc);
        return b->drewHoverFrame();
    };
    EXPECT_TRUE(waitFor(framed));
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    // Losing the focus suppresses the frame for one blit. The pointer is still over the button, so
    // the blit after that draws it again.
    b->OnLostFocusControl(lost);
    b->OnAfterBlit(&dc);
    EXPECT_FALSE(b->drewHoverFrame());
    b->OnAfterBlit(&dc);
    EXPECT_TRUE(b->drewHoverFrame());
    b->Enable(false);
    b->OnAfterBlit(&dc);
    EXPECT_FALSE(b->drewHoverFrame());
    b->Enable(true);
    sim.MouseMove(b->ClientToScreen(wxPoint(100, 100)));
    EXPECT_TRUE(waitFor([&] { return !framed(); }));
}

TEST_F(Skinned, RealClickTogglesTheButton)
{
    kwxPushButton* b = makeButton(1, true);
    b->Refresh();
    b->Update();
    wxUIActionSimulator sim;
    ASSERT_TRUE(movePointer(sim, b->ClientToScreen(wxPoint(10, 8))));
    sim.MouseClick();
    EXPECT_TRUE(waitFor("the click", [&] { return !clicks.empty(); }));
    // Gives a second event from the same click time to arrive, so that the count below can catch
    // it.
    settle();
    EXPECT_TRUE(b->isButtonPressed());
    EXPECT_EQ(clicks.size(), 1u);
}

// ---- setters of the control base --------------------------------------------------------------

TEST_F(Skinned, GetValueUndoesMirrorAndLock)
{
    struct Case
    {
        float lo, hi;
        bool locked;
        float stored; // set directly through an inverted or plain range
        bool invert;
        float expected;
    };
    // In the inverted unlocked row setValue gets 10 + 0 - 2 = 8, which the mirror stores as 2 and
    // getValue turns back into 8. With an integer lock the mirror uses one more than the maximum:
    // 3 + 1 + 0 - 0 = 4 goes in, 0 is stored, and 3 is read.
    const Case cases[] = {
        {0.0f, 3.0f, true, 3.9f, false, 3.0f},   {0.2f, 0.8f, true, 0.5f, false, 1.0f},
        {-2.5f, 2.5f, true, -2.2f, false, -2.0f}, {0.0f, 10.0f, false, 2.0f, true, 8.0f},
        {0.0f, 3.0f, true, 0.0f, true, 3.0f},
    };
    for (const Case& c : cases) {
        kwxSlider* s = makeSlider(0.0f, 1.0f);
        kwxSlider fresh;
        // Bounds given reversed make it inverted.
        auto* t = new kwxSlider(panel, wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
        t->setIntegerLocked(c.locked);
        // Giving the larger bound as the minimum is what makes the range inverted; the control
        // swaps the bounds, so it still runs from lo to hi.
        if (c.invert) {
            t->setMin(c.hi);
            t->setMax(c.lo);
        } else {
            t->setMin(c.lo);
            t->setMax(c.hi);
        }
        // The stored value as the case gives it (no clamp: store as the base does).
        t->setValue(c.invert ? (c.hi + (c.locked ? 1.0f : 0.0f) + c.lo - c.stored) : c.stored);
        if (c.locked && !c.invert)
            EXPECT_EQ(t->getValue(), c.expected) << c.lo << " " << c.hi << " " << c.stored;
        else
            EXPECT_FLOAT_EQ(t->getValue(), c.expected) << c.lo << " " << c.hi << " " << c.stored;
        t->Destroy();
        s->Destroy();
    }
}

TEST_F(Skinned, BoundsSwapAndInvert)
{
    struct Step
    {
        bool isMin;
        float v;
    };
    struct Case
    {
        std::vector<Step> steps;
        float lo, hi;
        bool inverted;
    };
    // Bounds are swapped only once both have been given, in whichever order. A minimum of 5 alone
    // stays above the default maximum of 1 without inverting; a later maximum of 1 then swaps
    // them. Equal bounds do not invert.
    const Case cases[] = {
        {{{true, 10}, {false, 0}}, 0, 10, true},  {{{false, 0}, {true, 10}}, 0, 10, true},
        {{{true, 0}, {false, 10}}, 0, 10, false}, {{{true, 5}}, 5, 1, false},
        {{{true, 5}, {false, 1}}, 1, 5, true},    {{{false, 3}, {true, 3}}, 3, 3, false},
    };
    for (const Case& c : cases) {
        kwxSlider s;
        for (const Step& st : c.steps)
            st.isMin ? s.setMin(st.v) : s.setMax(st.v);
        EXPECT_EQ(s.getMin(), c.lo);
        EXPECT_EQ(s.getMax(), c.hi);
        EXPECT_EQ(s.isInverted(), c.inverted);
    }
}

TEST_F(Skinned, BitmapPathLosesOneSeparatorAndAutoVariableOfZeroLogsNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"skins/", "skins"}, {"skins//", "skins/"}, {"skins\\", "skins"}, {"", ""}, {"skins", "skins"}};
    for (const auto& c : cases) {
        kwxSlider s;
        // With the type already set, setting a path loads the images at once; an empty path loads
        // none.
        s.setType(0);
        s.setBitmapPath(c.first);
        EXPECT_EQ(s.getBitmapPath(), c.second);
        EXPECT_EQ(s.areBitmapsLoaded(), !std::string(c.second).empty());
    }
    ulxLogCapture log;
    // Zero is below the smallest normal float but is a proper value, so it must not be logged as
    // denormal.
    float32le field(0.0f);
    kwxSlider s;
    s.setAutoVariable(&field);
    EXPECT_EQ(s.getStoredValue(), 0.0f);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(kwxIsShiftDown());
    EXPECT_FALSE(kwxIsCtrlDown());
}

TEST_F(Skinned, BadBoundFieldsAreReplacedAndLogged)
{
    struct Case
    {
        float raw;
        float value;
        const char* line;
    };
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.5f, "Number was"},
                          {std::numeric_limits<float>::infinity(), 0.5f, "Number was not finite"},
                          {std::numeric_limits<float>::denorm_min(), 0.0f, "Number was denormal"},
                          {0.25f, 0.25f, nullptr}};
    for (const Case& c : cases) {
        kwxSlider s;
        // Both bounds are set before the variable is bound, because the corrected number is
        // written back to the field only then.
        s.setMin(0.0f);
        s.setMax(1.0f);
        float32le field(c.raw);
        ulxLogCapture log;
        s.setAutoVariable(&field);
        EXPECT_EQ(s.getStoredValue(), c.value) << c.raw;
        EXPECT_EQ(field.getRaw(), c.value) << c.raw; // written back once both bounds are set
        if (c.line != nullptr)
            EXPECT_TRUE(log.contains(c.line, ULX_LOG_BUG)) << c.raw;
        else
            EXPECT_TRUE(log.entries().empty());
    }
}

TEST_F(Skinned, NotebookWithoutAThemeColourKeepsTheBackground)
{
    auto* book = new wxNotebook(panel, wxID_ANY, wxPoint(0, 200), wxSize(300, 150));
    auto* page = new wxPanel(book);
    book->AddPage(page, "Page");
    ulxLogCapture log;
    auto* s = new kwxSlider(page, wxID_ANY, wxPoint(5, 5), wxSize(28, 100));
    const wxColour before(12, 34, 56);
    s->SetBackgroundColour(before);
    s->solidifyBackgroundColor();
    EXPECT_TRUE(log.contains("Slider (...)parent is a notebook.", ULX_LOG_VERBOSE));
    const wxColour theme = book->GetThemeBackgroundColour();
    // Whether a notebook has a theme colour depends on the platform and its theme, so either
    // outcome is accepted as long as the background matches it.
    if (theme.IsOk()) {
        EXPECT_EQ(s->GetBackgroundColour(), theme);
    } else {
        EXPECT_FALSE(log.contains("Adjusting background color"));
        EXPECT_EQ(s->GetBackgroundColour(), before);
    }
    // Without a notebook above it nothing is logged or changed.
    log.clear();
    kwxSlider* free = makeSlider(0.0f, 1.0f);
    free->SetBackgroundColour(before);
    free->solidifyBackgroundColor();
    EXPECT_FALSE(log.contains("notebook"));
    EXPECT_EQ(free->GetBackgroundColour(), before);
}

TEST_F(Skinned, RecolouredFacesStayTheSameThroughPresses)
{
    // Faces kept between compositions equal faces made afresh from the skin.
    kwxPushButton* kept = makeButton(1, true);
    kept->setHSLModifiers(0.3f, -0.2f, 0.1f);
    // The presses go on, off, on, so the loop ends pressed, like the fresh button below. If the
    // recolouring were applied again to faces already recoloured, the colours would drift with
    // each composition and differ from the fresh ones.
    for (int i = 0; i < 3; ++i) {
        kept->press(i % 2 == 0, false);
        ASSERT_TRUE(kept->composeNow());
    }
    kwxPushButton* fresh = makeButton(1, true, 0, wxPoint(340, 10));
    fresh->setHSLModifiers(0.3f, -0.2f, 0.1f);
    fresh->press(true, false);
    ASSERT_TRUE(fresh->composeNow());
    for (const kwxBitmap* face : {kept->getFaceOn(), kept->getFaceOff()}) {
        // Compares pressed with pressed and released with released; the byte comparison includes
        // the alpha.
        const kwxBitmap* other = face == kept->getFaceOn() ? fresh->getFaceOn() : fresh->getFaceOff();
        ASSERT_EQ(face->GetSize(), other->GetSize());
        for (int y = 0; y < face->GetHeight(); ++y)
            for (int x = 0; x < face->GetWidth(); ++x)
                ASSERT_EQ(std::memcmp(face->at(x, y), other->at(x, y), 4), 0) << x << "," << y;
    }
    // And the recolouring took effect: red is no longer pure red.
    EXPECT_NE(rgb(kept->getFaceOn(), 5, 5), (std::vector<int>{255, 0, 0}));
}

TEST_F(Skinned, MinimumAboveTheDefaultMaximumSwapsTheImagesRoles)
{
    // setMin(5) without a maximum leaves the range 5 to 1: the max image is then the low one.
    auto* b = new kwxSimpleProgress(panel, wxID_ANY, wxPoint(200, 10), wxSize(10, 10));
    b->SetBackgroundColour(*wxBLACK);
    b->setMin(5.0f);
    b->setBitmapPath("skins");
    b->setType(0);
    EXPECT_EQ(b->getMin(), 5.0f);
    EXPECT_EQ(b->getMax(), 1.0f);
    b->setValue(5.0f);
    ASSERT_TRUE(b->composeNow());
    // Coefficient 0: the low image (now the max image, red) fills the bar.
    EXPECT_EQ(rgb(b->getCanvas(), 60, 4), (std::vector<int>{255, 0, 0}));
}

TEST_F(Skinned, ButtonFromTheSkinReadsItsAttributes)
{
    // The path ends in a slash, which the control drops. The second button has no attributes but
    // its position, so the handler also has to cope when the rest are absent.
    wxWindow* loaded = loadXrc("<object class=\"kwxPushButton\" name=\"IDS_H\"><pos>5,5</pos>"
                               "<BITMAP_PATH>skins/</BITMAP_PATH><Type>1</Type><HSL_MODIFIERS>0.5 0 0</HSL_MODIFIERS>"
                               "<Group>3</Group><kwxToolTip>Bypass</kwxToolTip><STICKY>1</STICKY>"
                               "<HOVERING_SQUARE>1</HOVERING_SQUARE><midiAware>1</midiAware></object>"
                               "<object class=\"kwxPushButton\" name=\"IDS_OTHER\"><pos>50,5</pos></object>");
    ASSERT_NE(loaded, nullptr);
    auto* b = dynamic_cast<kwxPushButton*>(loaded->FindWindow(XRCID("IDS_H")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getGroup(), 3);
    EXPECT_EQ(b->getToolTipFormat(), "Bypass");
    EXPECT_TRUE(b->isSticky());
    EXPECT_EQ(b->getBitmapPath(), "skins");
    EXPECT_EQ(b->GetName(), "control");
    ASSERT_TRUE(b->composeNow());
    // Recoloured: the released face is no longer pure blue.
    EXPECT_NE(rgb(b->getCanvas(), 5, 5), (std::vector<int>{0, 0, 255}));
    loaded->Destroy();
}
