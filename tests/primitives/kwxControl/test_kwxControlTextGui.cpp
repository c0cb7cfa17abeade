// The text of drop-downs and their lists, sliders, popup menus and graphs is
// drawn from the shared font strips: one strip per pixel size and weight in
// the process, whatever number of controls draws with it.
#include "kwxControlTestSupport.h"
#include "kwxDropDown.h"
#include "kwxFontStrip.h"
#include "kwxGraph.h"
#include "kwxPopupMenu.h"
#include "kwxSkinTestImages.h"
#include "kwxSlider.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <filesystem>
#include <set>
#include <unistd.h>
#include <utility>

using namespace kwxcontroltest;
using namespace kwxskintest;

namespace {

// Holds the result of startGui for the whole suite. While it is false SetUp skips the test and
// TearDown returns at once, so frame, panel and root are only touched once a display was found.
bool g_guiUp = false;

using Pair = std::pair<int, bool>;

// Lists size and weight of the strips from index from to the end. Being a multiset it keeps
// repeats, so two strips of 12 regular give a count of 2, which is the duplication the test looks
// for. Passing an earlier strip count as from leaves out the strips that existed then.
std::multiset<Pair> stripPairs(int from = 0)
{
    std::multiset<Pair> pairs;
    for (int i = from; i < getSharedFontBitmapCount(); ++i) {
        const SHARED_FONT_BITMAP* s = getSharedFontBitmapAt(i);
        pairs.insert({s->size, s->bold});
    }
    return pairs;
}

// Whether a region of the canvas has pixels within a quarter of the way to
// the colour (stems of small text are not fully covered).
bool inked(const kwxBitmap* c, wxRect r, const wxColour& colour)
{
    for (int y = r.y; y < r.GetBottom(); ++y)
        for (int x = r.x; x < r.GetRight(); ++x) {
            const unsigned char* p = c->at(x, y);
            // Byte 0 of a pixel is skipped and the three colour distances are summed, out of at
            // most 765. Against 220, 220, 220 a pixel of 160, 160, 160 is 180 away and counts as
            // ink, while the background of 20, 20, 20 is 600 away.
            if (std::abs(p[1] - colour.Red()) + std::abs(p[2] - colour.Green()) + std::abs(p[3] - colour.Blue()) < 190)
                return true;
        }
    return false;
}

class ControlText : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The callback turns a wx assertion into a failure of the test that is running, so a
        // control that only trips an assertion does not pass.
        g_guiUp = startGui("test_kwxControlTextGui", [](const wxString& file, int line, const wxString& func,
                                                        const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
    void SetUp() override
    {
        // A skip leaves SetUp here, but TearDown still runs, which is why it repeats this check
        // before using frame.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        const char* shared = std::getenv("KORVANTI_SHARED_DIR");
        // The process id in the folder name keeps test programs running at the same time from
        // deleting each other's images.
        root = wxString::FromUTF8(shared != nullptr ? shared : "/tmp") +
               wxString::Format("/kwxtext%d", static_cast<int>(getpid()));
        saved = g_resourceDirectory;
        g_resourceDirectory = root;
        // These four names are the ones the type 0 sliders in composeEveryKind look for, so they
        // have to be on disk before a test body starts.
        writeBlock(root + "/skins/slider_0_top.png", 28, 16, kRed);
        writeBlock(root + "/skins/slider_0_bottom.png", 28, 16, kBlue);
        writeBlock(root + "/skins/slider_0_h_top.png", 14, 12, kRed);
        writeBlock(root + "/skins/slider_0_h_bottom.png", 14, 12, kBlue);
        frame = new wxFrame(nullptr, wxID_ANY, "text", wxPoint(20, 20), wxDefaultSize);
        frame->SetClientSize(800, 500);
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(800, 500));
        frame->Show();
        settle();
    }
    void TearDown() override
    {
        if (!g_guiUp)
            return;
        frame->Destroy();
        // Destroy on a frame only schedules it. The queue is worked off here, while the resource
        // directory and its files are still in place.
        settle();
        g_resourceDirectory = saved;
        std::error_code ec;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // fail the test.
        std::filesystem::remove_all(root.utf8_string(), ec);
    }

    // One of each text-drawing control, composed; answers nothing, the strips
    // tell what was drawn.
    void composeEveryKind()
    {
        // The controls belong to the panel and go with the frame in TearDown. A second call adds
        // new ones at the same places, which does not matter because strips are counted, not
        // pixels on the screen.
        auto* d = new kwxDropDown(panel, wxID_ANY, wxPoint(10, 10), wxSize(256, 24));
        d->SetBackgroundColour(wxColour(20, 20, 20));
        d->SetForegroundColour(wxColour(220, 220, 220));
        d->setEditable(true);
        d->setDisplayExtra(true);
        d->setBitmapPath("skins");
        d->setType(1);
        for (int i = 0; i < 20; ++i)
            d->AppendRegular(wxString::Format("Program %d", i + 1), i + 1, i == 3);
        // A failed ASSERT leaves composeEveryKind only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(d->composeNow());
        // The selected item's text in the foreground colour, its number in the box.
        EXPECT_TRUE(inked(d->getCanvas(), wxRect(32, 4, 100, 16), wxColour(220, 220, 220)));
        EXPECT_TRUE(inked(d->getCanvas(), wxRect(2, 2, 20, 20), wxColour(220, 220, 220)));
        auto* list = new kwxDropDownExpanded2;
        list->Setup(d);
        ASSERT_NE(list->composeFrame(), nullptr);
        list->Destroy();

        for (bool vertical : {true, false}) {
            auto* s = new kwxSlider(panel, wxID_ANY, wxPoint(300, 10), vertical ? wxSize(28, 100) : wxSize(160, 40));
            s->SetBackgroundColour(*wxBLACK);
            s->SetForegroundColour(*wxWHITE);
            s->setVertical(vertical);
            s->setMin(0.0f);
            s->setMax(9.0f);
            s->setBitmapPath("skins");
            s->setType(0);
            s->setLabel("Il");
            s->setValuePrintf("%.0f");
            s->setValue(5.0f);
            ASSERT_TRUE(s->composeNow());
            EXPECT_EQ(s->getLabelTextSize(), 12);
            EXPECT_TRUE(inked(s->getCanvas(), wxRect(0, 0, 28, 12), *wxWHITE)) << vertical; // text above the track
        }

        auto* menu = new wxMenu;
        menu->Append(9001, "Midi learn...");
        menu->AppendCheckItem(9002, "Bypass")->Check(true);
        menu->AppendSeparator();
        auto* sub = new wxMenu;
        sub->Append(9003, "Chorus");
        menu->AppendSubMenu(sub, "Insert after");
        auto* popup = new kwxPopupMenu;
        popup->Setup(frame, frame, menu);
        ASSERT_NE(popup->normalFace(), nullptr);
        popup->closeParentMenu();

        auto* g = new kwxGraph(panel, wxID_ANY, wxPoint(10, 60), wxSize(400, 300));
        g->setUnitX("Hz", 0);
        g->setUnitY("dB", 0);
        g->annotate(100.0f, 0.0f, "Peak", false, 0);
        ASSERT_TRUE(g->composeNow());
        EXPECT_FALSE(g->drawnTexts().empty());
        // Lets the popup closed above finish going away before the caller counts strips.
        settle();
    }

    wxString root, saved;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

} // namespace

TEST_F(ControlText, OneStripPerSizeAndWeightForEveryControl)
{
    // The strips live as long as the process, so an earlier test may have made some. Counts are
    // therefore taken relative to this number.
    const int before = getSharedFontBitmapCount();
    composeEveryKind();
    // Drop-down 12 and its 14 bold number, list rows 12 and their bold
    // numbers, sliders 12, popup menus 14, graph scales 12 and notes 11.
    const std::set<Pair> expected = {{12, false}, {14, true}, {12, true}, {14, false}, {11, false}};
    const std::multiset<Pair> made = stripPairs(before);
    // The check runs both ways: no strip made here has an unexpected size or weight, and each
    // expected pair exists exactly once in the process, whether it was made now or before.
    for (const Pair& p : made)
        EXPECT_EQ(expected.count(p), 1u) << p.first << (p.second ? " bold" : "");
    const std::multiset<Pair> all = stripPairs();
    for (const Pair& p : expected)
        EXPECT_EQ(all.count(p), 1u) << p.first << (p.second ? " bold" : "");
    // The exact total of 5 can only be demanded when no strip existed before; otherwise strips of
    // other sizes may be among them.
    if (before == 0) {
        EXPECT_EQ(getSharedFontBitmapCount(), static_cast<int>(expected.size()));
    }

    // More controls of every kind draw from the same strips.
    const int after = getSharedFontBitmapCount();
    composeEveryKind();
    composeEveryKind();
    // Two further rounds must add nothing. A strip per control would raise the count here.
    EXPECT_EQ(getSharedFontBitmapCount(), after);
}
