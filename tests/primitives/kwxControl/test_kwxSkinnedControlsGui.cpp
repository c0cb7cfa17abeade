// The second share of skinned controls in a real GUI application: static
// picture and label, text display, value tip, panel handler, popup menu,
// perspective button and the two film strips, with images drawn here. The
// popup is driven with the real pointer (wxUIActionSimulator). Needs a
// display (run under xvfb-run); skipped without one.
#include "kwxControlTestSupport.h"
#include "kwxFilmStripControl.h"
#include "kwxMemoryDC.h"
#include "kwxPanelXmlHandler2.h"
#include "kwxPerspectiveButton.h"
#include "kwxPopupMenu.h"
#include "kwxPushButton.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTextDisplay.h"
#include "kwxTipWindow.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sstream.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace kwxcontroltest;

namespace {

// Set by the suite's start. Without a display it stays false, and both SetUp and TearDown leave
// early because no window was made.
bool g_guiUp = false;
// Numbers both the image folders and the resource documents, so that no name comes up twice within
// the process.
std::atomic<int> g_folder{0};

// Delivers queued events and lets objects scheduled for destruction go, without waiting for new
// input. It makes three rounds because a handler run in one round may queue something for the
// next.
void runQueued()
{
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// A solid image: colour (r, g, b), opaque.
wxImage solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    // SetAlpha without data allocates the channel but does not give it a defined content, so it is
    // filled with 255 on the next line.
    image.SetAlpha();
    std::fill(image.GetAlpha(), image.GetAlpha() + w * h, 255);
    return image;
}

// A strip of count square frames of side s; frame k is grey level 10 k.
wxImage strip(int w, int frameH, int count, int extraRows = 0)
{
    // The extra rows go below the last frame and are painted red. They make the height no whole
    // multiple of the frame height, and a frame read from there would stand out from the greys.
    wxImage image(w, frameH * count + extraRows);
    image.SetAlpha();
    for (int k = 0; k < count; ++k)
        image.SetRGB(wxRect(0, k * frameH, w, frameH), 10 * k, 10 * k, 10 * k);
    if (extraRows > 0)
        image.SetRGB(wxRect(0, frameH * count, w, extraRows), 255, 0, 0);
    std::fill(image.GetAlpha(), image.GetAlpha() + image.GetWidth() * image.GetHeight(), 255);
    return image;
}

class SkinnedGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A wx assertion raised while a test runs is reported as a failure of that test through
        // this callback.
        g_guiUp = startGui("test_kwxSkinnedControlsGui", [](const wxString& file, int line, const wxString& func,
                                                            const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp) {
            // Only our own handlers, and the panel handler first of all.
            wxXmlResource* r = wxXmlResource::Get();
            // The resource object takes over the handlers, so they are created with new and not
            // deleted here.
            r->AddHandler(new kwxStaticBitmapXmlHandler);
            r->AddHandler(new kwxStaticTextXmlHandler);
            r->AddHandler(new kwxTextDisplayXmlHandler);
            r->AddHandler(new kwxFilmStripControlXmlHandler);
            r->AddHandler(new kwxFilmStripControl2XmlHandler);
            r->AddHandler(new kwxPerspectiveButtonXmlHandler);
            // InsertHandler puts this one in front of those added before, while AddHandler
            // appends.
            r->InsertHandler(new wxPanelXmlHandler2);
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
               wxString::Format("/skinned%d", g_folder.fetch_add(1));
        // The full flag also creates the missing parent folder, since root itself does not exist
        // yet.
        wxFileName::Mkdir(root + "/skins", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        savedResource = g_resourceDirectory;
        g_resourceDirectory = root;
        frame = new wxFrame(nullptr, wxID_ANY, "skinned", wxPoint(700, 500), wxDefaultSize);
        frame->SetClientSize(750, 300);
        // The width of 750 is part of what is tested: perspective buttons and film strips shade
        // and shift by their place across the panel, and the expected numbers count 375 as the
        // middle.
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(750, 300));
        panel->SetBackgroundColour(wxColour(20, 40, 60));
        frame->Show();
        // The window has to be on the screen before a test sends the real pointer to it.
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        if (!g_guiUp)
            return;
        // A test that stopped early may leave its menu open. It is closed first, because it was
        // opened for a window that the next step destroys.
        if (kwxPopupMenu::current() != nullptr)
            kwxPopupMenu::current()->closeParentMenu();
        frame->Destroy();
        // The destruction of the frame is only scheduled by Destroy, so it is carried out here
        // before the images and their folder disappear.
        runQueued();
        g_resourceDirectory = savedResource;
        std::error_code ec;
        std::filesystem::remove_all(root.utf8_string(), ec);
    }
    // The assertion ends save alone; the test that called it continues without the picture.
    void save(const wxImage& image, const wxString& name) { ASSERT_TRUE(image.SaveFile(root + "/skins/" + name, wxBITMAP_TYPE_PNG)); }
    // Loads a resource text and answers the object named name, made by the handlers.
    wxObject* loadXrc(const wxString& body, const wxString& name, wxWindow* parent, wxObject* instance = nullptr)
    {
        const wxString text = "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" "
                              "version=\"2.5.3.0\">" + body + "</resource>";
        wxStringInputStream in(text);
        // LoadDocument takes ownership of the document, which is why it is on the heap and is not
        // deleted here.
        auto* doc = new wxXmlDocument(in);
        // A name of its own for each document keeps the resource object from treating two of them
        // as the same file.
        const wxString file = wxString::Format("mem%d", g_folder.fetch_add(1));
        if (!wxXmlResource::Get()->LoadDocument(doc, file))
            return nullptr;
        files.push_back(file);
        // The class of the first object is the one asked for.
        const int at = body.Find("class=\"") + 7;
        const wxString cls = body.Mid(at, body.Mid(at).Find('"'));
        // With an instance the handlers finish an object that exists already, and wx only reports
        // success or failure, so the instance itself is returned. Without one a handler creates
        // the object. Either way a failure comes back as null.
        if (instance != nullptr)
            return wxXmlResource::Get()->LoadObject(instance, parent, name, cls) ? instance : nullptr;
        return wxXmlResource::Get()->LoadObject(parent, name, cls);
    }

    wxString root, savedResource;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<wxString> files;
};

// The pixel of a raster as r, g, b.
wxColour px(const kwxBitmap* b, int x, int y)
{
    // Byte 0 is the opacity and is left out; red, green and blue follow it.
    const unsigned char* p = b->at(x, y);
    return wxColour(p[1], p[2], p[3]);
}

} // namespace

// ---- static bitmap ----------------------------------------------------------------

TEST_F(SkinnedGui, StaticBitmapLoadsOnceAndShowsMissingFilesAsOnePixel)
{
    save(solid(20, 10, 200, 0, 0), "red.png");
    save(solid(30, 12, 0, 0, 200), "blue.png");
    auto* b = new kwxStaticBitmap(panel, wxID_ANY, wxPoint(5, 5), wxSize(50, 50));
    // A file that cannot be read still leaves a picture of 1 x 1, so callers always find a bitmap
    // here. That placeholder has to be deleted before a real file is set.
    b->setBitmapFile("skins/missing.png");
    ASSERT_NE(b->getBitmap(), nullptr);
    EXPECT_EQ(b->getNaturalSize(), wxSize(1, 1));
    b->deleteBitmap();
    EXPECT_TRUE(b->setBitmapFile("skins/red.png"));
    EXPECT_EQ(b->getNaturalSize(), wxSize(20, 10));
    b->setBitmapFile("skins/blue.png");  // the first picture stays
    EXPECT_EQ(b->getNaturalSize(), wxSize(20, 10));
    ASSERT_TRUE(b->composeNow());
    EXPECT_EQ(px(b->getCanvas(), 3, 3), wxColour(200, 0, 0));
    // Deleting the picture is what makes room for another one; setting a file while one is held,
    // as two steps above, has no effect.
    b->deleteBitmap();
    b->setBitmapFile("skins/blue.png");
    EXPECT_EQ(b->getNaturalSize(), wxSize(30, 12));
    // The canvas still holds the composed red picture. The refresh asks for a new composition,
    // which then takes the size of the blue one.
    b->refreshControl(false);
    ASSERT_TRUE(b->composeNow());
    EXPECT_EQ(b->getCanvas()->GetSize(), wxSize(30, 12));
    EXPECT_EQ(px(b->getCanvas(), 3, 3), wxColour(0, 0, 200));
}

TEST_F(SkinnedGui, StaticBitmapSkinRecoloursAfterTheFileAndMatchesItsClassExactly)
{
    // The picture is a red of hue 0, so a hue shift of 120 degrees has something to act on. A grey
    // would look the same before and after.
    save(solid(8, 8, 200, 40, 40), "pic.png");
    auto* plain = dynamic_cast<kwxStaticBitmap*>(loadXrc(
        "<object class=\"kwxStaticBitmap\" name=\"A\"><pos>1,1</pos><size>8,8</size>"
        "<BitmapFile>skins/pic.png</BitmapFile></object>",
        "A", panel));
    auto* tinted = dynamic_cast<kwxStaticBitmap*>(loadXrc(
        "<object class=\"kwxStaticBitmap\" name=\"B\"><pos>20,1</pos><size>8,8</size>"
        "<BitmapFile>skins/pic.png</BitmapFile><HSL_MODIFIERS>120 0 0</HSL_MODIFIERS></object>",
        "B", panel));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tinted, nullptr);
    // The name given in the resource text is not taken over as the window's name.
    EXPECT_EQ(plain->GetName(), "control");
    EXPECT_NE(px(tinted->getBitmap(), 2, 2), px(plain->getBitmap(), 2, 2));
    // A separate resource object owns this handler, so the question can be put to it directly
    // without touching the shared one.
    wxXmlResource local(wxXRC_NO_SUBCLASSING);
    auto* handler = new kwxStaticBitmapXmlHandler;
    local.AddHandler(handler);
    wxXmlNode lower(wxXML_ELEMENT_NODE, "object");
    lower.AddAttribute("class", "kwxstaticbitmap");
    // The class name is compared with its case, so the lower-case spelling is not accepted.
    EXPECT_FALSE(handler->CanHandle(&lower));
    wxXmlNode exact(wxXML_ELEMENT_NODE, "object");
    exact.AddAttribute("class", "kwxStaticBitmap");
    EXPECT_TRUE(handler->CanHandle(&exact));
}

// ---- static text ------------------------------------------------------------------

TEST_F(SkinnedGui, StaticTextIdentifiersAndFontSizes)
{
    // The identifier starts at -1, a value of 0 is not accepted, and the first accepted value
    // stays: after 5 the 7 is ignored.
    kwxStaticText fresh;
    fresh.setAdditionalID_int(0);
    EXPECT_EQ(fresh.additionalId, -1);
    fresh.setAdditionalID_int(5);
    fresh.setAdditionalID_int(7);
    EXPECT_EQ(fresh.additionalId, 5);

    auto* named = dynamic_cast<kwxStaticText*>(
        loadXrc("<object class=\"kwxStaticText\" name=\"T\"><pos>1,1</pos><size>80,22</size><SETLABEL>GAIN</SETLABEL>"
                "<setAdditionalID>IDS_TEST_LABEL_CLICK</setAdditionalID><SetAdditionalID_int>9</SetAdditionalID_int>"
                "</object>",
                "T", panel));
    ASSERT_NE(named, nullptr);
    // The named identifier wins over the number 9 that the same skin gives.
    EXPECT_EQ(named->additionalId, XRCID("IDS_TEST_LABEL_CLICK"));
    EXPECT_EQ(named->getLabel(), "GAIN");

    // 22 high with a top offset of 4: 34 down to 26 when nothing fits.
    std::vector<int> tried;
    // Stands in for measuring the text and reports a width that never fits, so the search runs to
    // its end. The limit is twice the control's size, here 160 x 44. In the last case below, size
    // 42 measures 210 and 41 measures 205 against a limit of 200, so 40 is the first to fit.
    auto tooWide = [](int) { return wxSize(10000, 10); };
    EXPECT_EQ(kwxStaticText::chooseFontSize(80, 22, 4, true, tooWide, &tried), 26);
    EXPECT_EQ(tried, (std::vector<int>{34, 33, 32, 31, 30, 29, 28, 27, 26}));
    tried.clear();
    // When shrinking is not asked for, the starting size is used even though the text is too wide,
    // and only that one size is recorded. Without the top offset the start is 42 instead of 34.
    EXPECT_EQ(kwxStaticText::chooseFontSize(80, 22, 0, false, tooWide, &tried), 42);
    EXPECT_EQ(tried.size(), 1u);
    // The first size that fits inside 2W x 2H wins.
    EXPECT_EQ(kwxStaticText::chooseFontSize(100, 22, 0, true, [](int s) { return wxSize(s * 5, s); }), 40);
}

TEST_F(SkinnedGui, StaticTextClickQueuesItsIdentifierToTheParent)
{
    auto* t = new kwxStaticText(panel, wxID_ANY, wxPoint(300, 100), wxSize(100, 22));
    t->setLabel("CLICK ME");
    t->setAdditionalID_int(4321);
    std::vector<int> clicks;
    // The click is sent to the parent as a button command that carries the additional identifier,
    // so the test listens on the panel and compares the identifier, not the window.
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
    // The simulator moves the real pointer, so the frame must be in front or another window would
    // get the click.
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    wxUIActionSimulator sim;
    ASSERT_TRUE(movePointer(sim, t->ClientToScreen(wxPoint(50, 11))));
    ASSERT_TRUE(realClick(sim));
    // The identifier is queued to the parent.
    EXPECT_TRUE(waitFor("the queued click", [&] { return !clicks.empty(); }));
    // Gives a second command time to arrive; the comparison below demands exactly one.
    settle();
    EXPECT_EQ(clicks, std::vector<int>{4321});
    // 0 or below sends nothing.
    auto* quiet = new kwxStaticText(panel, wxID_ANY, wxPoint(300, 150), wxSize(100, 22));
    quiet->setLabel("QUIET");
    // The handler is called directly, since only the missing identifier matters. It is still at
    // its initial -1, so the count must stay at 1.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    quiet->OnLDownControl(down);
    runQueued();
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(SkinnedGui, StaticTextHoverFrameSkipsOnceAfterFocusLossAndNotWhenDisabled)
{
    auto* t = new kwxStaticText(panel, wxID_ANY, wxPoint(10, 10), wxSize(120, 22));
    t->setLabel("LEFT");
    t->alignLeft = true;
    t->highlightOnHover = true;
    // The composition measures the text. textWidth, and with it the hover frame of a left-aligned
    // label, depends on it.
    ASSERT_TRUE(t->composeNow());
    EXPECT_GT(t->textWidth, 0);
    // A left-aligned label is framed over its text plus 8 pixels; otherwise the frame covers the
    // full 120 pixels, as checked further down.
    EXPECT_EQ(t->hoverFrameRect(), wxRect(0, 0, t->textWidth + 8, 22));
    kwxBitmap scratch(120, 22);
    kwxMemoryDC dc(&scratch);
    EXPECT_TRUE(t->drawHoverFrame(&dc, wxPoint(5, 5)));
    EXPECT_FALSE(t->drawHoverFrame(&dc, wxPoint(130, 5)));
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    // Losing the focus holds back the next drawing only. The first call after it returns false and
    // uses the mark up, the second draws again at the same pointer position.
    t->OnLostFocusControl(lost);
    EXPECT_FALSE(t->drawHoverFrame(&dc, wxPoint(5, 5)));
    EXPECT_TRUE(t->drawHoverFrame(&dc, wxPoint(5, 5)));
    t->alignLeft = false;
    EXPECT_EQ(t->hoverFrameRect(), wxRect(0, 0, 120, 22));
    t->Enable(false);
    EXPECT_FALSE(t->drawHoverFrame(&dc, wxPoint(5, 5)));
}

// ---- text display -------------------------------------------------------------------

namespace {
// What a display of that background shows with these rows.
std::unique_ptr<kwxBitmap> expectedDisplay(const wxImage& back, const std::vector<wxString>& rows)
{
    // Draws on a copy of the background with the 11 pixel font, each row starting 11 pixels below
    // the one before: rows 0, 1 and 2 are at 5, 16 and 27.
    auto b = std::make_unique<kwxBitmap>(back);
    kwxMemoryDC dc(b.get());
    kwxFontBunch fonts{wxString()};
    dc.SetFont(*fonts.getFont(11, false));
    for (std::size_t i = 0; i < rows.size(); ++i)
        dc.DrawText(rows[i], 5, 5 + 11 * static_cast<int>(i));
    // The device context lets go of the raster before it is handed to the caller.
    dc.DeselectRaster();
    return b;
}

bool same(const kwxBitmap* a, const kwxBitmap* b)
{
    if (a->GetSize() != b->GetSize())
        return false;
    // Compares row by row, 4 bytes a pixel including the opacity. Each row is addressed on its
    // own, so nothing is assumed about how rows follow each other in memory.
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->at(0, y), b->at(0, y), 4 * a->GetWidth()) != 0)
            return false;
    return true;
}
} // namespace

TEST_F(SkinnedGui, TextDisplayRowsAtFiveAndElevenPixelSteps)
{
    const wxImage back = solid(220, 100, 30, 60, 30);
    save(back, "textdisplay_background_1.png");
    auto* fresh = dynamic_cast<kwxTextDisplay*>(loadXrc(
        "<object class=\"kwxTextDisplay\" name=\"D\"><pos>1,1</pos><size>220,100</size>"
        "<BITMAP_PATH>skins/</BITMAP_PATH><TYPE>1</TYPE></object>",
        "D", panel));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetBestSize(), wxSize(220, 100));
    fresh->doComposeBitmap();
    // A display that was given no text shows its greeting in the first row. The path is written
    // with a slash at the end here and without one below; both find the same background.
    EXPECT_TRUE(same(fresh->getComposed(), expectedDisplay(back, {"Welcome..."}).get()));

    auto* three = dynamic_cast<kwxTextDisplay*>(loadXrc(
        "<object class=\"kwxTextDisplay\" name=\"E\"><pos>1,110</pos><size>220,100</size>"
        "<BITMAP_PATH>skins</BITMAP_PATH><TYPE>1</TYPE><ROWS>3</ROWS></object>",
        "E", panel));
    ASSERT_NE(three, nullptr);
    three->setText("one", 0);
    three->setText("two", 1);
    three->setText("three", 2);
    // Index 4 is a possible row but lies beyond the three that are shown, so it does not appear.
    // Indices 8 and -1 are outside the 8 rows there are and must change nothing.
    three->setText("not drawn", 4);
    three->setText("ignored", 8);
    three->setText("ignored", -1);
    three->doComposeBitmap();
    EXPECT_TRUE(same(three->getComposed(), expectedDisplay(back, {"one", "two", "three"}).get()));

    auto* many = dynamic_cast<kwxTextDisplay*>(loadXrc(
        "<object class=\"kwxTextDisplay\" name=\"F\"><pos>230,1</pos><size>220,100</size>"
        "<BITMAP_PATH>skins</BITMAP_PATH><TYPE>1</TYPE><ROWS>12</ROWS></object>",
        "F", panel));
    ASSERT_NE(many, nullptr);
    // The row count is held between 0 and 8: the 12 of the skin becomes 8, and -3 further down
    // becomes 0.
    EXPECT_EQ(many->getRowCount(), 8);
    std::vector<wxString> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(wxString::Format("row %d", i));
        many->setText(rows.back(), i);
    }
    many->doComposeBitmap();
    EXPECT_TRUE(same(many->getComposed(), expectedDisplay(back, rows).get()));
    many->setRowCount(-3);
    EXPECT_EQ(many->getRowCount(), 0);

    // Without a background: the window's size and colour.
    auto* bare = new kwxTextDisplay(panel, wxID_ANY, wxPoint(400, 200), wxSize(60, 30));
    bare->SetBackgroundColour(wxColour(1, 2, 3));
    // With no rows the greeting is not drawn either, so the pixel in the middle shows the plain
    // colour.
    bare->setRowCount(0);
    bare->doComposeBitmap();
    EXPECT_EQ(bare->getComposed()->GetSize(), wxSize(60, 30));
    EXPECT_EQ(px(bare->getComposed(), 30, 15), wxColour(1, 2, 3));
}

// ---- tip ----------------------------------------------------------------------------

namespace {
// A picture that reports its own destruction through a flag, so a test can tell when the tip frees
// it. The flag is not owned and must outlive the picture.
struct Tracked : kwxBitmap
{
    Tracked(int w, int h, bool* gone) : kwxBitmap(w, h), flag(gone) { set(*wxWHITE, true); }
    ~Tracked() override { *flag = true; }
    bool* flag;
};
} // namespace

TEST_F(SkinnedGui, TipTakesEachPictureFreesTheOldAndRepaintsOnlyWhenAsked)
{
    bool firstGone = false, secondGone = false, thirdGone = false;
    // The tip takes over the picture; it is not deleted here. postCtor follows as a second step
    // after construction.
    auto* tip = new kwxTipWindow(panel, new Tracked(40, 20, &firstGone), wxPoint(100, 120), nullptr);
    tip->postCtor();
    // Each new picture moves pictureSerial on, and painting brings paintedSerial up to it. Equal
    // numbers mean the current picture has been painted.
    EXPECT_TRUE(waitFor("the tip to be painted", [&] { return tip->paintedSerial() == tip->pictureSerial(); }));
    EXPECT_EQ(tip->GetSize(), wxSize(40, 20));
    EXPECT_EQ(tip->GetScreenPosition(), wxPoint(100, 120));
    EXPECT_EQ(tip->paintedSerial(), tip->pictureSerial());
    tip->Move(new Tracked(70, 25, &secondGone), wxPoint(130, 140), true, nullptr);
    // The old picture is freed inside Move itself, without waiting for the event queue.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(tip->GetSize(), wxSize(70, 25));
    EXPECT_EQ(tip->GetScreenPosition(), wxPoint(130, 140));
    EXPECT_TRUE(waitFor("the new picture painted", [&] { return tip->paintedSerial() == tip->pictureSerial(); }));
    // Same size, no refresh: the window is not painted again.
    tip->Move(new Tracked(70, 25, &thirdGone), wxPoint(130, 140), false, nullptr);
    EXPECT_TRUE(secondGone);
    settle(); // everything queued has run: still no paint
    // The third picture has been taken, so its serial is one ahead of the last painted one. A
    // repaint in spite of the false argument would make them equal.
    EXPECT_EQ(tip->paintedSerial() + 1, tip->pictureSerial());
    tip->Close();
    // Closing the tip leaves its destruction to the queue, and the last picture is freed together
    // with it.
    runQueued();
    EXPECT_TRUE(thirdGone);
}

// ---- panel handler --------------------------------------------------------------------

namespace {
// A panel that names its own place. The constructor only stores the position and creates no
// window; that is left to the panel handler, which asks for the position through the second base
// class.
class PositionedPanel : public wxPanel, public kwxPositionedPanel
{
public:
    explicit PositionedPanel(wxPoint at) : m_at(at) {}
    wxPoint getConstructedPosition() const override { return m_at; }

private:
    wxPoint m_at;
};
} // namespace

TEST_F(SkinnedGui, PanelHandlerPlacesPositionedPanelsAtTheirOwnPosition)
{
    const wxString body = "<object class=\"wxPanel\" name=\"P\"><pos>10,10</pos><size>200,64</size>"
                          "<object class=\"wxPanel\" name=\"INNER\"><pos>10,10</pos><size>20,20</size>"
                          "<style>wxNO_3D</style></object></object>";
    auto* positioned = new PositionedPanel(wxPoint(0, 128));
    // The resource text asks for 10, 10. The panel's own 0, 128 wins because the instance carries
    // the positioned base class.
    ASSERT_NE(loadXrc(body, "P", panel, positioned), nullptr);
    EXPECT_EQ(positioned->GetPosition(), wxPoint(0, 128));
    // The outer panel has no style in the text and gets the default one, which includes tab
    // traversal. The inner panel's explicit style replaces that default, so the flag is missing
    // there.
    EXPECT_TRUE(positioned->HasFlag(wxTAB_TRAVERSAL));
    wxWindow* inner = positioned->FindWindow(XRCID("INNER"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetPosition(), wxPoint(10, 10));
    EXPECT_FALSE(inner->HasFlag(wxTAB_TRAVERSAL));

    // The same text without an instance makes an ordinary panel, and this one follows the position
    // written in it.
    auto* fresh = dynamic_cast<wxPanel*>(loadXrc(body, "P", panel));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPosition(), wxPoint(10, 10));

    wxXmlResource local(wxXRC_NO_SUBCLASSING);
    auto* handler = new wxPanelXmlHandler2;
    local.AddHandler(handler);
    // Only the exact class name is accepted: other case, a longer name and a shortened one are
    // each refused.
    for (const char* cls : {"wxpanel", "wxPanel2", "wxPane", "WXPANEL"}) {
        wxXmlNode node(wxXML_ELEMENT_NODE, "object");
        node.AddAttribute("class", cls);
        EXPECT_FALSE(handler->CanHandle(&node)) << cls;
    }
}

// ---- popup menu ---------------------------------------------------------------------

namespace {
// The tests address the rows by index: 0 is a plain item, 1 the separator, 2 the checked item, 3
// the disabled one and 4 the submenu. Inserting an entry shifts them all.
wxMenu* sampleMenu()
{
    auto* menu = new wxMenu;
    menu->Append(7001, "&Insert after");
    menu->AppendSeparator();
    menu->AppendCheckItem(7002, "Bypass");
    menu->Check(7002, true);
    menu->Append(7003, "Remove");
    menu->Enable(7003, false);
    auto* sub = new wxMenu;
    sub->Append(7101, "Chorus");
    sub->Append(7102, "Delay");
    menu->AppendSubMenu(sub, "Replace with");
    return menu;
}
} // namespace

TEST_F(SkinnedGui, PopupOpensAtThePointerChoosesOnReleaseAndCloses)
{
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    std::vector<int> chosen;
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen.push_back(e.GetId()); });
    wxUIActionSimulator sim;
    const wxPoint start = panel->ClientToScreen(wxPoint(100, 60));
    // The menu opens at the pointer, so the pointer has to be in place before the wrapper is
    // called.
    ASSERT_TRUE(movePointer(sim, start));
    PopupMenuWrapper(panel, sampleMenu());
    // The wrapper returns while the menu is still open; the open menu is then reached through
    // current.
    kwxPopupMenu* root = kwxPopupMenu::current();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(kwxSettleWindow(root));
    const std::vector<wxRect>& rects = root->itemRects();
    ASSERT_EQ(rects.size(), 5u);
    // Items are 26 pixels high and the separator 2, so the rows start at 0, 26, 28, 54 and 80 and
    // the whole menu is 106 high.
    EXPECT_EQ(rects[0], wxRect(0, 0, root->GetSize().x, 26));
    EXPECT_EQ(rects[1], wxRect(0, 26, root->GetSize().x, 2));
    EXPECT_EQ(rects[2].y, 28);
    EXPECT_EQ(root->GetSize().y, 26 * 4 + 2);
    // The arrow is measured with plain wx in a font of the same height and face, so the expected
    // width does not come from the menu's own drawing code.
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 14)).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans")));
    const int arrow = dc.GetTextExtent(">").x;
    EXPECT_EQ(root->GetSize().x, root->layout().labelWidth + arrow + 12);
    // The menu starts 2 pixels left of and 6 above the pointer, so the pointer is over the first
    // row from the beginning.
    EXPECT_EQ(root->GetScreenPosition(), start - wxPoint(2, 6));
    EXPECT_TRUE(root->isTimerRunning());

    // Hover the submenu row: the submenu opens 2 pixels inside the right edge.
    ASSERT_TRUE(movePointer(sim, root->ClientToScreen(wxPoint(20, rects[4].y + 13))));
    ASSERT_TRUE(waitFor("the submenu to open", [&] { return root->openChild() != nullptr; }));
    kwxPopupMenu* child = root->openChild();
    EXPECT_EQ(root->openItem(), 4);
    EXPECT_EQ(child->GetScreenPosition().x, root->GetScreenPosition().x + root->GetSize().x - 2);
    // The grey row neither highlights nor chooses.
    ASSERT_TRUE(movePointer(sim, root->ClientToScreen(wxPoint(20, rects[3].y + 13))));
    EXPECT_TRUE(waitFor("the submenu to close", [&] { return root->openChild() == nullptr; }));
    ASSERT_TRUE(realClick(sim));
    EXPECT_TRUE(chosen.empty());
    // A click on the disabled row leaves the menu open and sends nothing, so the same window can
    // be used for the next steps.
    ASSERT_EQ(kwxPopupMenu::current(), root);
    // Press on one row, release on another: nothing.
    ASSERT_TRUE(movePointer(sim, root->ClientToScreen(wxPoint(20, rects[0].y + 13))));
    // Only a press and a release on the same row choose it. Here the press is on row 0 and the
    // release on row 2.
    ASSERT_TRUE(realDown(sim));
    ASSERT_TRUE(movePointer(sim, root->ClientToScreen(wxPoint(20, rects[2].y + 13))));
    ASSERT_TRUE(realUp(sim));
    EXPECT_TRUE(chosen.empty());
    // A click on the check row chooses it and closes every level.
    sim.MouseClick();
    EXPECT_TRUE(waitFor("the choice", [&] { return !chosen.empty(); }));
    runQueued();
    EXPECT_EQ(chosen, std::vector<int>{7002});
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
}

TEST_F(SkinnedGui, PopupLevelsGoOnlyAfterTheHandlerThatClosedThemReturned)
{
    PopupMenuWrapper(panel, sampleMenu());
    kwxPopupMenu* root = kwxPopupMenu::current();
    ASSERT_NE(root, nullptr);
    settle();
    // Opens the submenu by its row index, without any pointer movement.
    root->openPopup(4);
    kwxPopupMenu* child = root->openChild();
    ASSERT_NE(child, nullptr);
    // A weak reference turns null when its window is deleted, so it can be asked after the close,
    // when the plain pointers may no longer be used.
    wxWeakRef<kwxPopupMenu> rootRef(root), childRef(child);
    // As from inside one of the child's own handlers: both still exist.
    child->closeParentMenu();
    // current is cleared at once, although the windows themselves are still there. A new menu
    // could not be told from the old one otherwise.
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
    ASSERT_TRUE(rootRef);
    ASSERT_TRUE(childRef);
    // Closing from the child reaches every level: both windows are scheduled and the root is
    // hidden, but none is deleted until the queue runs. A handler of the child that called this
    // can therefore still return safely into its own object.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(root));
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(child));
    EXPECT_FALSE(root->IsShown());
    runQueued();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
}

TEST_F(SkinnedGui, PopupClosesOnAClickOutsideAndEmptyMenusOpenNothing)
{
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    wxUIActionSimulator sim;
    ASSERT_TRUE(movePointer(sim, panel->ClientToScreen(wxPoint(300, 60))));
    // A menu without entries makes no window, so current stays null and there is nothing to close.
    PopupMenuWrapper(panel, new wxMenu);
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
    std::vector<int> chosen;
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen.push_back(e.GetId()); });
    PopupMenuWrapper(panel, sampleMenu());
    ASSERT_NE(kwxPopupMenu::current(), nullptr);
    ASSERT_TRUE(kwxSettleWindow(kwxPopupMenu::current()));
    // This point is far to the right of and below the menu that opened near 300, 60.
    ASSERT_TRUE(movePointer(sim, panel->ClientToScreen(wxPoint(600, 250))));
    sim.MouseClick();
    EXPECT_TRUE(waitFor("the menu to close", [&] { return kwxPopupMenu::current() == nullptr; }));
    runQueued();
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
    // Closing from outside must not send the command of a row that was highlighted before.
    EXPECT_TRUE(chosen.empty());
}

// ---- perspective button ----------------------------------------------------------------

TEST_F(SkinnedGui, PerspectiveButtonShowsTheViewOfItsPlace)
{
    // Four views per state, 16 x 16: released frame k grey 10 k, pressed 10 (4 + k).
    save(strip(16, 16, 8), "filmstrip_100.png");
    // The cap picture is four times the size of the button, 64 for 16, and empty, so the housing
    // frames from the strip show through it.
    save(blank(64, 64), "perspectivebutton_on_1.png");
    auto* left = new kwxPerspectiveButton(panel, wxID_ANY, wxPoint(0, 10), wxSize(16, 16));
    // The shape number picks filmstrip_100.png as the housing, separately from the type, which
    // picks the cap images.
    left->shapeId = 100;
    left->setBitmapPath("skins");
    left->setType(1);
    EXPECT_EQ(left->getNaturalSize(), wxSize(16, 16));
    ASSERT_TRUE(left->composeNow());
    // At the left edge the first view is shown: frame 0 while released, and frame 4 with grey 40
    // once pressed.
    EXPECT_EQ(px(left->getCanvas(), 8, 8), wxColour(0, 0, 0));
    left->press(true, false);
    ASSERT_TRUE(left->composeNow());
    EXPECT_EQ(px(left->getCanvas(), 8, 8), wxColour(40, 40, 40));
    // At X = P / 2 = 375: frames 1 and 2 half and half.
    auto* middle = new kwxPerspectiveButton(panel, wxID_ANY, wxPoint(375, 10), wxSize(16, 16));
    middle->shapeId = 100;
    middle->setBitmapPath("skins");
    middle->setType(1);
    ASSERT_TRUE(middle->composeNow());
    // Half of the width times the three steps between four views is 1.5, so the greys 10 and 20
    // mix to 15. One level of rounding is allowed.
    EXPECT_NEAR(px(middle->getCanvas(), 8, 8).Red(), 15, 1);
    // No cap images: 1 x 1; no shape: no housing.
    auto* bare = new kwxPerspectiveButton(panel, wxID_ANY, wxPoint(100, 10), wxSize(16, 16));
    bare->setBitmapPath("skins");
    bare->setType(5);
    // There are no images for type 5, and the missing cap falls back to the smallest size.
    EXPECT_EQ(bare->getNaturalSize(), wxSize(1, 1));
}

TEST_F(SkinnedGui, PerspectiveButtonPressesAsThePushButtonDoes)
{
    save(blank(64, 64), "perspectivebutton_on_1.png");
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    auto make = [&](int x) {
        auto* b = new kwxPerspectiveButton(panel, wxID_ANY, wxPoint(x, 100), wxSize(16, 16));
        b->setBitmapPath("skins");
        b->setType(1);
        // The window takes the size the skin asks for, so that a click in its middle lands on the
        // button.
        b->SetSize(b->GetBestSize());
        return b;
    };
    // The state is recorded while the click is being handled. Read later it could already have
    // changed, because a momentary button lets itself go.
    struct Click
    {
        wxWindow* source;
        bool pressed;
    };
    std::vector<Click> clicks;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        auto* b = dynamic_cast<kwxPushButton*>(e.GetEventObject());
        clicks.push_back({b, b != nullptr && b->isButtonPressed()});
    });
    wxUIActionSimulator sim;
    auto click = [&](wxWindow* w) {
        // An assertion inside this lambda leaves only the lambda; the test continues with the
        // checks after the click.
        ASSERT_TRUE(movePointer(sim, w->ClientToScreen(wxPoint(w->GetSize().x / 2, w->GetSize().y / 2))));
        ASSERT_TRUE(realClick(sim));
        runQueued();
    };

    kwxPerspectiveButton* a = make(100);
    // Asks wx's own class information, which needs the right base class in the macros and not only
    // in the C++ declaration.
    EXPECT_TRUE(a->IsKindOf(wxCLASSINFO(kwxPushButton)));
    EXPECT_EQ(wxString(a->GetClassInfo()->GetBaseClassName1()), "kwxPushButton");
    // Two of one radio group release each other; the bound flag follows.
    kwxPerspectiveButton* b = make(140);
    a->setGroup(3);
    b->setGroup(3);
    bool flagA = false;
    // The bound flag follows the button in both directions: it is set by the click on a and
    // cleared when the click on b releases a through their group.
    a->setAutoVariable(&flagA);
    click(a);
    EXPECT_TRUE(a->isButtonPressed());
    EXPECT_TRUE(flagA);
    click(b);
    EXPECT_TRUE(b->isButtonPressed());
    EXPECT_FALSE(a->isButtonPressed());
    EXPECT_FALSE(flagA);

    // A momentary one posts its click on the press, with its state on, and
    // lets itself go half a second later.
    kwxPerspectiveButton* m = make(200);
    m->setSticky(false);
    // The clicks of the two grouped buttons are still in the list and would spoil the count.
    clicks.clear();
    ASSERT_TRUE(movePointer(sim, m->ClientToScreen(wxPoint(m->GetSize().x / 2, m->GetSize().y / 2))));
    ASSERT_TRUE(realDown(sim));
    runQueued();
    // The command is there although the pointer button is still down, so it was sent by the press
    // and not by the release.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].source, m);
    EXPECT_TRUE(clicks[0].pressed);
    EXPECT_TRUE(m->isButtonPressed());
    // Still held: it lets itself go after half a second.
    wxStopWatch held;
    EXPECT_TRUE(waitFor("the momentary button to let go", [&] { return !m->isButtonPressed(); }));
    // The watch starts only after the press has been handled, so it shows less than the button was
    // really down. The 120 milliseconds make up for that difference.
    EXPECT_GE(held.Time() + 120, 500);
    ASSERT_TRUE(realUp(sim));
    runQueued();
    EXPECT_FALSE(m->isButtonPressed());
    // Letting the pointer button go after the button released itself adds no second command.
    EXPECT_EQ(clicks.size(), 1u);
    // The MIDI learn path asks the default event: a click command at once.
    clicks.clear();
    // Called directly and checked without running the queue: the command has to arrive before the
    // call returns.
    m->OnFireDefaultEvent();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].source, m);
}

// ---- film strips ----------------------------------------------------------------------

TEST_F(SkinnedGui, FilmStripFramesBackgroundsAndLabels)
{
    save(strip(40, 40, 10, 30), "filmstrip_105.png");       // 40 x 430: 10 frames
    save(solid(40, 40, 0, 0, 0).Copy(), "unused.png");
    wxImage decade = solid(40, 40, 100, 100, 100);
    decade.SetAlpha();
    // The 1600 are the 40 x 40 pixels of the picture.
    std::fill(decade.GetAlpha(), decade.GetAlpha() + 1600, 0);  // transparent: frames show
    save(decade, "filmstrip_10x_b.png");
    auto* s = dynamic_cast<kwxFilmStripControl*>(loadXrc(
        "<object class=\"kwxFilmStripControl\" name=\"S\"><pos>10,10</pos><size>40,40</size>"
        "<fMin>0</fMin><fMax>9</fMax><fValue>0</fValue><BITMAP_PATH>skins</BITMAP_PATH><Type>105</Type>"
        "<LabelSize>200</LabelSize><MOVEMENT_WEIGHT>2</MOVEMENT_WEIGHT><ColorDepthEffect>2.5</ColorDepthEffect>"
        "</object>",
        "S", panel));
    ASSERT_NE(s, nullptr);
    // The strip is 430 high; 10 whole frames of 40 fit and the 30 rows left over are not counted
    // as a frame.
    EXPECT_EQ(s->images().frameCount, 10);
    EXPECT_EQ(s->getNaturalSize(), wxSize(40, 40));
    // There is no background named for type 105 alone, so the one for its group of ten, 10x, is
    // taken.
    EXPECT_TRUE(s->images().background);
    // The skin's values are limited: a movement weight of 2 becomes 1.05 and a depth effect of 2.5
    // becomes 1.
    EXPECT_FLOAT_EQ(s->getMovementWeight(), 1.05f);
    EXPECT_FLOAT_EQ(s->ColorDepthEffect, 1.0f);
    const struct
    {
        float value;
        int grey;
    } cases[] = {{0.0f, 0}, {9.0f, 90}, {3.5f, 35}};
    // The range 0 to 9 covers ten frames, so a value is also a frame position. At 3.5 frames 3 and
    // 4 are mixed in equal parts, giving (30 + 40) / 2 = 35.
    for (const auto& c : cases) {
        s->setValue(c.value);
        // A changed value shows only in a new composition, which is asked for here.
        s->refreshControl(false);
        ASSERT_TRUE(s->composeNow());
        EXPECT_NEAR(px(s->getCanvas(), 20, 20).Red(), c.grey, 1) << c.value;
    }

    // The second strip takes its face from the background: 60 x 90, 10 frames.
    save(strip(60, 90, 10), "filmstrip_7.png");
    wxImage tall = solid(60, 90, 0, 0, 0);
    // The background is fully transparent, so it gives the size of the face without hiding the
    // frames.
    std::fill(tall.GetAlpha(), tall.GetAlpha() + 60 * 90, 0);
    save(tall, "filmstrip_7_b.png");
    auto* two = new kwxFilmStripControl2(panel, wxID_ANY, wxPoint(100, 10), wxSize(60, 90));
    two->setBitmapPath("skins");
    two->setType(7);
    EXPECT_EQ(two->getNaturalSize(), wxSize(60, 90));
    // The strip is 900 high. Divided by the background's 90 it has 10 frames; taken as squares of
    // its width of 60 it would have 15.
    EXPECT_EQ(two->images().frameCount, 10);
    auto* square = new kwxFilmStripControl2(panel, wxID_ANY, wxPoint(200, 10), wxSize(60, 60));
    save(strip(60, 60, 15), "filmstrip_8.png");
    square->setBitmapPath("skins");
    square->setType(8);
    EXPECT_EQ(square->getNaturalSize(), wxSize(60, 60));
    // The same 60 x 900 strip size, now without a background: the frames are taken as square and
    // there are 15.
    EXPECT_EQ(square->images().frameCount, 15);
    // Only a bottom label, 5 pixels up.
    two->bottomLabelOffset = -5;
    two->setBottomLabelText("DRIVE");
    ASSERT_TRUE(two->composeNow());
    // A label without text has no bitmap at all. The other one is as wide as the control and 10
    // pixels high.
    EXPECT_FALSE(two->topLabelBitmap());
    ASSERT_TRUE(two->bottomLabelBitmap());
    EXPECT_EQ(two->bottomLabelBitmap()->GetSize(), wxSize(60, 10));
}

// ---- popup menu: the finer cases ------------------------------------------------------

namespace {
// A menu that raises a flag when it is deleted, which shows that the popup owns the wxMenu passed
// to it and frees it on closing. The flag must outlive the menu.
struct WatchedMenu : wxMenu
{
    explicit WatchedMenu(bool* gone) : flag(gone) {}
    ~WatchedMenu() override { *flag = true; }
    bool* flag;
};
} // namespace

TEST_F(SkinnedGui, PopupPressWithoutMotionRightButtonSubmenuPlaceAndTimer)
{
    frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(frame));
    std::vector<int> chosen;
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen.push_back(e.GetId()); });
    wxUIActionSimulator sim;
    const wxPoint start = panel->ClientToScreen(wxPoint(200, 40));
    ASSERT_TRUE(movePointer(sim, start));
    bool menuGone = false;
    auto* menu = new WatchedMenu(&menuGone);
    menu->Append(7201, "First");
    menu->AppendSeparator();
    auto* sub = new wxMenu;
    sub->Append(7301, "Inner");
    menu->AppendSubMenu(sub, "More");
    PopupMenuWrapper(panel, menu);
    kwxPopupMenu* root = kwxPopupMenu::current();
    ASSERT_NE(root, nullptr);
    // A press and release before any motion hits no row.
    EXPECT_EQ(root->mousePosition(), wxPoint(-1, -1));
    // Both events are at 0, 0, which lies inside the first row. No row is pressed all the same,
    // because the handlers go by the last motion position, still at -1, -1.
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    root->OnMouseClick(down);
    root->OnMouseUp(up);
    EXPECT_EQ(root->pressedItem(), -1);
    EXPECT_EQ(kwxPopupMenu::current(), root);
    // The separator is no row to highlight.
    EXPECT_EQ(root->itemAt(wxPoint(10, 27)), -1);
    ASSERT_TRUE(kwxSettleWindow(root));
    // The submenu opens 6 pixels above the pointer and stays on a second hover.
    const wxPoint onMore = root->ClientToScreen(wxPoint(20, root->itemRects()[2].y + 10));
    ASSERT_TRUE(movePointer(sim, onMore));
    ASSERT_TRUE(waitFor("the submenu to open", [&] { return root->openChild() != nullptr; }));
    kwxPopupMenu* child = root->openChild();
    EXPECT_EQ(child->GetScreenPosition().y, onMore.y - 6);
    // The pointer moves but stays on the same row. The identical child pointer shows that the
    // submenu was not closed and opened again.
    ASSERT_TRUE(movePointer(sim, onMore + wxPoint(4, 3)));
    settle();
    EXPECT_EQ(root->openChild(), child);
    // The right button chooses in the submenu.
    ASSERT_TRUE(kwxSettleWindow(child));
    // The 13 aims at the middle of the submenu's only row.
    ASSERT_TRUE(movePointer(sim, child->ClientToScreen(wxPoint(15, 13))));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(waitFor("the choice in the submenu", [&] { return !chosen.empty(); }));
    runQueued();
    EXPECT_EQ(chosen, std::vector<int>{7301});
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
    // The menu is deleted along with its windows after the choice, once the queue has run.
    EXPECT_TRUE(menuGone);

    // Leaving every level closes the menu at the next tick.
    ASSERT_TRUE(movePointer(sim, start));
    auto* again = new wxMenu;
    again->Append(7202, "Only");
    PopupMenuWrapper(panel, again);
    ASSERT_NE(kwxPopupMenu::current(), nullptr);
    // Twice the menu's tick while the pointer stays on it: still open.
    pump(200);
    // The timer has had time to look at the pointer; as long as it is over the menu, the menu has
    // to stay.
    EXPECT_NE(kwxPopupMenu::current(), nullptr);
    // The pointer is moved away without a click, so only the timer can close the menu here.
    ASSERT_TRUE(movePointer(sim, panel->ClientToScreen(wxPoint(600, 250))));
    EXPECT_TRUE(waitFor("the menu to close once left", [&] { return kwxPopupMenu::current() == nullptr; }));
    runQueued();
    EXPECT_EQ(kwxPopupMenu::current(), nullptr);
}

// ---- film strips: images, shading and the position --------------------------------------

TEST_F(SkinnedGui, FilmStripBackgroundNamesAndPreference)
{
    wxImage clear = solid(20, 20, 0, 0, 0);
    save(strip(20, 20, 4), "filmstrip_105.png");
    save(strip(20, 20, 4), "filmstrip_7.png");
    auto back = [&](unsigned char level, const wxString& name) { save(solid(20, 20, level, level, level), name); };
    // Each background has its own grey, so one pixel tells which file was chosen.
    back(100, "filmstrip_10x_b.png");
    back(60, "filmstrip_23x_b.png");
    back(30, "filmstrip_x_b.png");
    auto make = [&](int type, int alternative) {
        auto* s = new kwxFilmStripControl(panel, wxID_ANY, wxPoint(365, 100), wxSize(20, 20));
        s->AlternativeDecorationType = alternative;
        s->setBitmapPath("skins");
        s->setType(type);
        return s;
    };
    const struct
    {
        int type, alternative;
        unsigned char grey;
    } cases[] = {{105, -1, 100}, {105, 230, 60}, {7, -1, 30}};
    // The last digit of the type is replaced by an x: 105 leads to 10x and the alternative 230 to
    // 23x. A type below ten has nothing in front of the x. An alternative of -1 means that there
    // is none.
    for (const auto& c : cases) {
        kwxFilmStripControl* s = make(c.type, c.alternative);
        ASSERT_TRUE(s->images().background) << c.type;
        EXPECT_EQ(px(s->images().background.get(), 5, 5).Red(), c.grey) << c.type << " " << c.alternative;
    }
    // A background for the exact type goes before the others, even when an alternative is set.
    back(200, "filmstrip_105_b.png");
    EXPECT_EQ(px(make(105, -1)->images().background.get(), 5, 5).Red(), 200);
    EXPECT_EQ(px(make(105, 230)->images().background.get(), 5, 5).Red(), 200);
    // A .png strip wins over a .qgf one; a second type changes nothing.
    std::ofstream(root.utf8_string() + "/skins/filmstrip_105.qgf") << "not an image";
    // The .qgf file is no picture, so the four frames can only have come from the .png strip.
    kwxFilmStripControl* s = make(105, -1);
    EXPECT_EQ(s->images().frameCount, 4);
    // The first type that was loaded stays. Type 7 has a background of grey 30, yet the 200 of
    // type 105 remains.
    s->setType(7);
    EXPECT_EQ(s->images().frameCount, 4);
    EXPECT_EQ(px(s->images().background.get(), 5, 5).Red(), 200);
}

TEST_F(SkinnedGui, FilmStripShadesByPlacementAndPositionsIntegers)
{
    save(strip(20, 20, 11), "filmstrip_40.png");
    save(solid(20, 20, 200, 200, 200), "filmstrip_40_b.png");
    // With a width of 20 the middle of the control is at -10 + 10 = 0, exactly on the edge, where
    // shading is strongest.
    auto* s = new kwxFilmStripControl(panel, wxID_ANY, wxPoint(-10, 100), wxSize(20, 20));
    // A negative effect is raised to 0, the lower end of its range; the tests below then use the
    // full effect of 1.
    s->setColorDepthEffect(-1.0f);
    EXPECT_FLOAT_EQ(s->ColorDepthEffect, 0.0f);
    s->setColorDepthEffect(1.0f);
    s->setBitmapPath("skins");
    s->setType(40);
    s->setMin(0.0f);
    s->setMax(10.0f);
    s->setParentBitmap(nullptr);
    ASSERT_TRUE(s->composeNow());
    // Centre on the panel's left edge: a black background.
    EXPECT_EQ(px(s->images().background.get(), 5, 5), wxColour(0, 0, 0));
    // The middle is now at 365 + 10 = 375, half of the panel's 750, and the background has its own
    // grey of 200 again. Shading therefore has to start from the unshaded picture.
    s->Move(365, 100);  // the centre: unshaded
    s->refreshControl(false);
    ASSERT_TRUE(s->composeNow());
    EXPECT_EQ(px(s->images().background.get(), 5, 5), wxColour(200, 200, 200));
    s->Move(100, 100);
    s->refreshControl(false);
    ASSERT_TRUE(s->composeNow());
    // Kept to compare after a trip to the other side. If each composition darkened the last result
    // instead of the original, the second visit to 100 would be darker than the first.
    const wxColour once = px(s->images().background.get(), 5, 5);
    s->Move(600, 100);
    s->refreshControl(false);
    ASSERT_TRUE(s->composeNow());
    s->Move(100, 100);
    s->refreshControl(false);
    ASSERT_TRUE(s->composeNow());
    EXPECT_EQ(px(s->images().background.get(), 5, 5), once);

    // Integer-locked 0 ... 10 at 3.5: (3.5 / 11 + 2 * 0.3) / 3.
    s->setIntegerLocked(true);
    s->setValue(3.5f);
    // The 11 is the number of whole values from 0 to 10, and 0.3 stands for 3 of the 10 steps.
    // That is (0.318 + 0.6) / 3, or about 0.306.
    EXPECT_NEAR(s->stripPosition(), (3.5f / 11.0f + 0.6f) / 3.0f, 1e-6f);
    // Inverted: both terms from the stored value.
    auto* inverted = new kwxFilmStripControl(panel, wxID_ANY, wxPoint(200, 100), wxSize(20, 20));
    // A minimum above the maximum makes the control inverted.
    inverted->setMin(10.0f);
    inverted->setMax(0.0f);
    inverted->setIntegerLocked(true);
    inverted->setValue(2.0f);  // stored mirrored: 11 - 2 = 9
    EXPECT_FLOAT_EQ(inverted->getStoredValue(), 9.0f);
    // The 9 appears in both terms, as 9 / 11 and as 9 / 10, which gives (0.818 + 1.8) / 3, or
    // about 0.873. Using the shown value 2 in either term would miss it.
    EXPECT_NEAR(inverted->stripPosition(), (9.0f / 11.0f + 2.0f * 0.9f) / 3.0f, 1e-6f);
}

TEST_F(SkinnedGui, FilmStripSkinAttributesAndTheSecondStripsLabels)
{
    save(strip(40, 40, 5), "filmstrip_41.png");
    auto* s = dynamic_cast<kwxFilmStripControl*>(loadXrc(
        "<object class=\"kwxFilmStripControl\" name=\"S41\"><pos>10,10</pos><size>40,40</size>"
        "<BITMAP_PATH>skins</BITMAP_PATH><Type>41</Type><MOVEMENT_WEIGHT>0.5</MOVEMENT_WEIGHT>"
        "<LabelAtTop>1</LabelAtTop><Label>TONE</Label><midiAware>yes</midiAware></object>",
        "S41", panel));
    ASSERT_NE(s, nullptr);
    // The 0.5 of the skin lies below the smallest allowed weight and is raised to 0.6; the upper
    // limit is 1.05.
    EXPECT_FLOAT_EQ(s->getMovementWeight(), 0.6f);
    // The skin says where the label goes in terms of the top, while the field keeps the opposite.
    EXPECT_FALSE(s->bLabelAtBottom);
    ASSERT_TRUE(s->composeNow());
    ASSERT_TRUE(s->labelBitmap());
    EXPECT_EQ(s->labelBitmap()->GetSize(), wxSize(40, 10));

    auto* two = dynamic_cast<kwxFilmStripControl2*>(loadXrc(
        "<object class=\"kwxFilmStripControl2\" name=\"T41\"><pos>100,10</pos><size>40,40</size>"
        "<BITMAP_PATH>skins</BITMAP_PATH><Type>41</Type><TopLabel>TOP</TopLabel><BottomLabel>LOW</BottomLabel>"
        "<LabelAtTop>1</LabelAtTop><toplabeloffsety>3</toplabeloffsety></object>",
        "T41", panel));
    ASSERT_NE(two, nullptr);
    // The element for this offset is written in lower case, unlike the label elements beside it.
    EXPECT_EQ(two->topLabelOffset, 3);
    ASSERT_TRUE(two->composeNow());
    ASSERT_TRUE(two->topLabelBitmap());
    ASSERT_TRUE(two->bottomLabelBitmap());
    // Holding the shared pointer keeps this bitmap alive through the next composition, so the old
    // and the new label can be compared.
    const std::shared_ptr<kwxBitmap> bottom = two->bottomLabelBitmap();
    // An empty text removes the top label and its bitmap, and must leave the pixels of the bottom
    // one as they were.
    two->setTopLabelText("");
    ASSERT_TRUE(two->composeNow());
    EXPECT_FALSE(two->topLabelBitmap());
    ASSERT_TRUE(two->bottomLabelBitmap());
    EXPECT_TRUE(same(two->bottomLabelBitmap().get(), bottom.get()));
}

TEST_F(SkinnedGui, PerspectiveCapShiftsWithParallaxAndNoShapeDrawsNoHousing)
{
    // A cap with a white bar at columns 32 ... 35 of 64: column 8 of the face.
    wxImage cap = blank(64, 64);
    // Only the bar is painted; the rest of the cap keeps an opacity of 0. Four cap pixels make one
    // face pixel, so the bar falls on exactly one column and a shift can be read from the opacity.
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 36; ++x)
            put(cap, x, y, 255, 255, 255, 255);
    save(cap, "perspectivebutton_on_2.png");
    save(cap, "perspectivebutton_off_2.png");
    auto make = [&](int x) {
        auto* b = new kwxPerspectiveButton(panel, wxID_ANY, wxPoint(x, 200), wxSize(16, 16));
        b->setBitmapPath("skins");
        b->setType(2);
        // Pressed, so that the composition shows the on picture of the cap.
        b->press(true, false);
        EXPECT_TRUE(b->composeNow());
        return b;
    };
    // Natural width 16: s = (0.5 - X / 750) * 9; at the left edge 4 (one face pixel).
    kwxPerspectiveButton* left = make(0);
    kwxPerspectiveButton* middle = make(375);
    ASSERT_TRUE(left->getOnFace());
    ASSERT_TRUE(middle->getOnFace());
    // At the left edge the shift is 4.5, cut to 4 cap pixels, which moves the bar from column 8 to
    // column 9 of the face. In the middle of the panel the shift is 0 and the bar stays on column
    // 8.
    EXPECT_EQ(left->getOnFace()->at(9, 8)[0], 255);
    EXPECT_EQ(left->getOnFace()->at(8, 8)[0], 0);
    EXPECT_EQ(middle->getOnFace()->at(8, 8)[0], 255);
    EXPECT_EQ(middle->getOffFace()->at(8, 8)[0], 255);
    // No shape: only the cap over the background colour.
    EXPECT_EQ(middle->getStrip(), nullptr);
    // This point is away from the bar and there is no housing, so the background colour shows
    // through.
    EXPECT_EQ(px(middle->getCanvas(), 2, 2), middle->GetBackgroundColour());
}

TEST_F(SkinnedGui, DisabledLabelShowsItsTextAtAThirdAndRecoloursOnlyAtTheNextComposition)
{
    kwxBitmap background(750, 300);
    // On a black background the text is the only thing with any brightness, so the brightest pixel
    // measures how strongly it was drawn.
    background.set(wxColour(0, 0, 0), true);
    kwxBitmap* backgroundPointer = &background;
    // Returns the largest green value on the canvas, 0 for an empty one. With white text the three
    // colours are alike, so one of them is enough.
    auto deviation = [](const kwxBitmap* canvas) {
        int most = 0;
        for (int y = 0; y < canvas->GetHeight(); ++y)
            for (int x = 0; x < canvas->GetWidth(); ++x)
                most = std::max(most, static_cast<int>(canvas->at(x, y)[2]));
        return most;
    };
    auto* on = new kwxStaticText(panel, wxID_ANY, wxPoint(10, 10), wxSize(120, 22));
    auto* off = new kwxStaticText(panel, wxID_ANY, wxPoint(10, 40), wxSize(120, 22));
    for (kwxStaticText* t : {on, off}) {
        t->SetForegroundColour(wxColour(255, 255, 255));
        // The label receives the address of the pointer, not the raster itself.
        t->setParentBitmap(&backgroundPointer);
        t->setLabel("MMMM");
    }
    // The state is changed before the first composition, so both labels are composed once and
    // differ in nothing else.
    off->Enable(false);
    ASSERT_TRUE(on->composeNow());
    ASSERT_TRUE(off->composeNow());
    const int full = deviation(on->getCanvas()), third = deviation(off->getCanvas());
    EXPECT_GT(full, 200);
    // For fully covered white pixels of 255 the disabled text comes to about 84. The tolerance of
    // 3 levels covers rounding in the blending.
    EXPECT_NEAR(third, 0.33 * full, 3.0);
    // Modifiers wait for the next composition.
    const wxColour before = px(on->getCanvas(), 60, 11);
    // Half the lightness would change the text visibly. The label does not mark itself for
    // redrawing, though, so the composed canvas keeps the old pixel.
    on->setHSLModifiers(0.0f, 0.0f, -0.5f);
    EXPECT_FALSE(on->isDirty());
    EXPECT_EQ(px(on->getCanvas(), 60, 11), before);
}
