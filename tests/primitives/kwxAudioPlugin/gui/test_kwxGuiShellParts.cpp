// The shell's stand-alone windows under a virtual display: the splash window
// (text colour, wrapping, markers, line limit, its clock-driven life), the
// file selector in a temporary root, and the top-level window hooks.
#include "kwxGuiTestApp.h"

#include "kwxFileSelector.h"
#include "kwxGraph.h"
#include "kwxGuiWait.h"
#include "kwxPushButton.h"
#include "kwxSkinButtons.h"
#include "kwxSplash.h"
#include "kwxTopLevel.h"
#include "kwxWindowGrab.h"
#include "ulxLogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <wx/msgdlg.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/display.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

namespace fs = std::filesystem;

namespace {

// Brings the toolkit up once before the first test and takes it down after the last. Image
// handlers are added only when startApp really got a display; without one guiUp() stays false and
// the window tests skip, while tests without KWX_NEED_GUI still run.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        kwxguitest::startApp("test_kwxGuiShellParts");
        if (kwxguitest::guiUp())
            kwxEnsureImageHandlers();
    }
    void TearDown() override { kwxguitest::stopApp(); }
};
// Registered during static initialisation, so the environment is known before the tests are run.
// Googletest takes ownership of the object, so it must not be deleted here; the variable exists
// only to make the call happen.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using kwxguitest::pump;

// Empties and recreates the folder, so leftovers of an earlier run cannot change a listing or
// trigger an overwrite question. Two tests that use the same name would wipe each other's files,
// so each test passes its own.
fs::path scratch(const char* name)
{
    const char* root = std::getenv("KORVANTI_SHARED_DIR");
    fs::path p = fs::path(root != nullptr ? root : "/tmp") / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Writes a one-colour PNG and returns its path. Saving needs the PNG image handler, so call it
// only after the environment has come up with a display.
std::string picture(const fs::path& folder, const char* name, int w, int h, unsigned char r, unsigned char g,
                    unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    const fs::path path = folder / name;
    image.SaveFile(path.string(), wxBITMAP_TYPE_PNG);
    return path.string();
}

void touch(const fs::path& path)
{
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the caller goes on. An existing file is cut back to the single character.
    std::ofstream(path) << "x";
}

} // namespace

// ---- splash ----

TEST(KwxSplash, TheTextColourFollowsThePicture)
{
    struct Case
    {
        unsigned char r, g, b;
        wxColour text;
    };
    // The text goes to the opposite side of the picture's brightness. Grey 128 already counts as
    // bright and gets black. Red has a mean of 85, so its text is lighter: each channel 128 higher
    // and capped at 255, which gives (255, 128, 128).
    const Case cases[] = {{255, 255, 255, wxColour(0, 0, 0)},
                          {0, 0, 0, wxColour(255, 255, 255)},
                          {128, 128, 128, wxColour(0, 0, 0)},
                          {255, 0, 0, wxColour(255, 128, 128)}};
    for (const Case& c : cases) {
        kwxBitmap bitmap(200, 100);
        bitmap.set(wxColour(c.r, c.g, c.b), 0, 0, 200, 100, 1.0f);
        EXPECT_EQ(kwxSplash::chooseTextColour(bitmap), c.text) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // No pixel data samples as magenta (255, 0, 255): mean 170, offset 42.
    kwxBitmap none;
    EXPECT_EQ(kwxSplash::chooseTextColour(none), wxColour(127, 0, 127));
}

TEST(KwxSplash, LinesWrapAtTheLastBlankWithinTheWidth)
{
    // 400 / 7.0 leaves room for 57 whole characters, ten more than the 47 expected. That matches
    // wrap(), which tolerates pieces up to nine characters over its limit. For a width of 10 the
    // same sum would be negative, so the result is held at 1.
    EXPECT_EQ(kwxSplash::maxChars(400, 7.0), 47);
    EXPECT_EQ(kwxSplash::maxChars(10, 7.0), 1); // narrow: still consumes the text
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk";
    // The words are 54 characters long (11 groups of 4 and 10 blanks), so Left(56) takes them all
    // and two z are added to reach 56. With a limit of 47, 56 is the longest text that stays whole
    // and 57 the shortest that is split.
    const wxString fiftySix = wxString(words).Left(56) + wxString(56 - words.size(), 'z');
    ASSERT_EQ(fiftySix.length(), 56u);
    EXPECT_EQ(kwxSplash::wrap(fiftySix, 47).size(), 1u);
    const wxString fiftySeven = fiftySix + "q";
    const std::vector<wxString> lines = kwxSplash::wrap(fiftySeven, 47);
    ASSERT_EQ(lines.size(), 2u);
    // The blanks near the limit are at index 44 and 49. 49 is past 47, so the cut is at 44.
    EXPECT_EQ(lines[0], "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii");
    // The blank at the cut stays at the head of the next line, so nothing is lost: 44 + 13 = 57
    // characters.
    EXPECT_EQ(lines[1], " jjjj kkkkzzq");
    // Pieces shorter than the limit plus ten stay whole: 20 single characters, then 10.
    EXPECT_EQ(kwxSplash::wrap(wxString(30, 'x'), 1).size(), 21u);

    // The starting values do not matter, because each call sets both outputs afresh from a base
    // size of 12 and not bold. (-1) gives 12 - 1 = 11, and (+1) with (+2) gives 12 + 1 + 2 = 15.
    // Had the second call carried on from 11, it would have ended at 14.
    int size = 0;
    bool bold = false;
    EXPECT_EQ(kwxSplash::parseMarkers("(BOLD)(-1)Ready", &size, &bold), "Ready");
    EXPECT_EQ(size, 11);
    EXPECT_TRUE(bold);
    EXPECT_EQ(kwxSplash::parseMarkers("a(+1)b(+2)", &size, &bold), "ab");
    EXPECT_EQ(size, 15);
    EXPECT_FALSE(bold);
}

TEST(KwxSplash, ItKeepsThirtyTwoLinesAndLivesByItsClock)
{
    // The skip returns from the test body, so it has to stand before the first window or image is
    // made.
    KWX_NEED_GUI();
    const fs::path folder = scratch("splash");
    const std::string path = picture(folder, "splash.png", 400, 200, 20, 30, 40);
    long now = 0;
    // The clock reads the local variable by reference, so time moves only when the test assigns
    // it. It must be taken out again before this function returns, or later splashes would read a
    // dead variable.
    kwxSplash::setClock([&now] { return now; });

    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    auto* splash = new kwxSplash(parent, path, 2000, 6000);
    EXPECT_EQ(g_pKwxSplash, splash);
    EXPECT_EQ(splash->GetClientSize(), wxSize(400, 200));
    splash->replaceSomething("first"); // no lines yet: just added
    ASSERT_EQ(splash->getLines().size(), 1u);
    // With "first" already there, 41 lines are offered and 32 are kept, the newest at the back.
    for (int i = 0; i < 40; ++i)
        splash->saySomething(wxString::Format("line %d", i));
    EXPECT_EQ(splash->getLines().size(), 32u);
    EXPECT_EQ(splash->getLines().back(), "line 39");
    // On a list that has lines, the last one is overwritten, so the count stays at 32.
    splash->replaceSomething("replaced");
    EXPECT_EQ(splash->getLines().back(), "replaced");
    EXPECT_EQ(splash->getLines().size(), 32u);

    struct Tick
    {
        long at;
        bool parentShown;
        bool open;
    };
    // Both limits are tested at their edges. The parent appears at exactly 2000, but the splash is
    // still open at exactly 6000 and goes only once its life has been exceeded.
    for (const Tick t : {Tick{1900, false, true}, Tick{2000, true, true}, Tick{6000, true, true},
                         Tick{6100, true, false}}) {
        now = t.at;
        splash->tick();
        EXPECT_EQ(parent->IsShown(), t.parentShown) << t.at;
        // Only the pointer's value is compared. After the last tick the splash has ended, so it
        // must not be dereferenced any more.
        EXPECT_EQ(g_pKwxSplash == splash, t.open) << t.at;
    }
    pump();

    // Clicked after 500 ms: gone at once, and the parent is shown.
    auto* parent2 = new wxFrame(nullptr, wxID_ANY, "parent2");
    now = 0;
    auto* clicked = new kwxSplash(parent2, path, 2000, 6000);
    // 500 is well before the 2000 at which a tick would show the parent, so it can only be the
    // click that shows it below.
    now = 500;
    clicked->tick();
    EXPECT_FALSE(parent2->IsShown());
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(clicked);
    // The event is handed straight to the window's handler, so no real pointer or window position
    // is involved.
    clicked->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(g_pKwxSplash, nullptr);
    pump();
    EXPECT_TRUE(parent2->IsShown());

    // -1 never shows the parent, not even when the splash goes.
    auto* parent3 = new wxFrame(nullptr, wxID_ANY, "parent3");
    now = 0;
    auto* never = new kwxSplash(parent3, path, -1, 100);
    // One past the life of 100, since a splash is still open when the clock equals its life.
    now = 101;
    never->tick();
    pump();
    EXPECT_FALSE(parent3->IsShown());

    // A picture that cannot be loaded ends the splash at once.
    auto* broken = new kwxSplash(nullptr, (folder / "missing.png").string(), -1, 100);
    (void)broken;
    EXPECT_EQ(g_pKwxSplash, nullptr);
    pump();

    // Removes the lambda while the variable it refers to is still alive.
    kwxSplash::setClock(nullptr);
    for (wxFrame* f : {parent, parent2, parent3})
        f->Destroy();
    // Destroy() only queues a top-level window for deletion; the idle processing in pump() carries
    // it out, so no frame is left over for the next test.
    pump();
}

namespace {

// Brightness of a pixel packed as 0xRRGGBB, with the top byte ignored. The weights add up to 1000,
// so the result stays within 0 to 255. The dark ground (25, 25, 26) gives 25, the plate (196, 160,
// 80) gives 161 and the tag line (150, 140, 110) gives 139.
int level(std::uint32_t p)
{
    return static_cast<int>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
}

} // namespace

// The start-up splash as a player sees it: its parent (the main window) is
// not placed yet, so the splash is centred on the screen; with the device
// lines added, the text column stops below the gold plate of the picture.
TEST(KwxSplash, ItOpensCentredOnTheScreenAndItsTextStaysBelowThePlate)
{
    KWX_NEED_GUI();
    const fs::path folder = scratch("splash-plate");
    // The shape of the product's picture: dark ground, a bright plate at
    // (30, 40) 540 x 160, a tag line at (30, 240) 250 x 12.
    wxImage image(600, 420);
    image.SetRGB(wxRect(0, 0, 600, 420), 25, 25, 26);
    image.SetRGB(wxRect(30, 40, 540, 160), 196, 160, 80);
    image.SetRGB(wxRect(30, 240, 250, 12), 150, 140, 110);
    const std::string path = (folder / "splash.png").string();
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    // The clock stands still at 0 while the window settles and is grabbed, so a slow machine
    // cannot end the splash in the middle of the test.
    long now = 0;
    kwxSplash::setClock([&now] { return now; });
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent"); // never shown, not placed
    auto* splash = new kwxSplash(parent, path, -1, 60000);
    ASSERT_EQ(g_pKwxSplash, splash);
    // Thirty lines stay under the limit of 32, so none is dropped for that reason. Short and long
    // lines alternate to fill both the height and the width of the text column.
    for (int i = 0; i < 30; ++i)
        splash->saySomething(i % 2 == 0 ? wxString::Format("Audio device %d: system (Ch 1 + 2), 48000 Hz", i)
                                        : wxString::Format("MIDI device %d: a long name of the kind some "
                                                           "interfaces give, port %d",
                                                           i, i));
    // The window system places and paints a window some time after it is made, so position and
    // pixels mean nothing before this wait.
    ASSERT_TRUE(kwxSettleWindow(splash));
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect at = splash->GetScreenRect();
    // The client area leaves out desktop bars. The tolerance of 2 absorbs the rounding when an odd
    // remainder is halved.
    EXPECT_NEAR(at.x, area.x + (area.width - at.width) / 2, 2) << "splash at " << at.x << ", " << at.y;
    EXPECT_NEAR(at.y, area.y + (area.height - at.height) / 2, 2) << "splash at " << at.x << ", " << at.y;
    const kwxWindowGrab shot = kwxGrabWindow(splash);
    ASSERT_TRUE(shot.ok()) << shot.error;
    // Written before the checks that follow, so a failed run still leaves a picture to look at.
    shot.writePng(kwxScreenshotPath("splash-device-lines"));
    // The loop below compares the shot with the picture at the same coordinates, so both must have
    // the same size.
    ASSERT_EQ(wxSize(shot.width, shot.height), wxSize(600, 420));
    // Text pixels differ from the picture; none on or above the plate, none
    // on or beside the tag line.
    int below = 0, onPlate = 0, highest = 420, onTagLine = 0;
    for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 600; ++x) {
            const int picture = level(0xFF000000u | (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) |
                                      image.GetBlue(x, y));
            // A difference under 60 counts as the picture itself, which also passes over the faint
            // edges of smoothed letters. On the ground of level 25 a pixel must reach 85 to count
            // as text; on the plate of level 161 it must be at most 101 or at least 221.
            if (std::abs(level(shot.at(x, y)) - picture) < 60)
                continue;
            // The tag line covers rows 240 to 251 and columns 30 to 279. The tested area adds two
            // rows above and below, seven columns on the right and everything to its left. Such a
            // pixel is also counted as below the plate.
            if (y >= 238 && y < 254 && x <= 286)
                ++onTagLine;
            // The plate ends at row 199, so this takes in three more rows under it as well as
            // everything above it.
            if (y <= 202) {
                ++onPlate;
                highest = std::min(highest, y);
            } else {
                ++below;
            }
        }
    // Without this, a splash that drew no text at all would satisfy the two zero counts below.
    EXPECT_GT(below, 500) << "no text below the plate";
    EXPECT_EQ(onPlate, 0) << "text reaches up to row " << highest;
    EXPECT_EQ(onTagLine, 0) << "text over the tag line";
    // The first moment past the life of 60000. The splash is ended while the test clock still
    // applies, and only then is the clock removed.
    now = 60001;
    splash->tick();
    pump();
    kwxSplash::setClock(nullptr);
    parent->Destroy();
    pump();
}

// ---- file selector ----

namespace {

// Answers modal dialogs in place of a user. The toolkit calls Enter before it shows a modal
// dialog, and any result other than wxID_NONE becomes the dialog's answer without it being shown.
// The base class unregisters the hook on destruction, so it applies until the end of the scope it
// is declared in.
class AnswerAll : public wxModalDialogHook
{
public:
    explicit AnswerAll(int answer) : m_answer(answer) { Register(); }
    int asked = 0;
    std::string lastQuestion; // a message box's text and the extended text below it

protected:
    int Enter(wxDialog* dialog) override
    {
        // Every modal dialog is counted and answered, but the question text is taken only from
        // message boxes; after another kind of dialog it keeps its previous value.
        ++asked;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            lastQuestion = (box->GetMessage() + "\n" + box->GetExtendedMessage()).utf8_string();
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// Holds a selector that most tests drive through its methods without showing it. The suffix hiding
// is set in the constructor, so it is in place before a test calls SetupLoad or SetupSave.
struct Selector
{
    explicit Selector(bool hide = false)
        : dialog(nullptr, 10000, "File Selector", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL)
    {
        dialog.m_hideSuffix = hide;
    }
    // Gives each row as its text, a # and its icon number, so one comparison checks order, names
    // and icons. In the expectations below 0 stands on folders, 1 on listed files and 2 on a file
    // matched by typed text.
    std::vector<std::string> rows()
    {
        std::vector<std::string> r;
        for (int i = 0; i < dialog.rowCount(); ++i)
            r.push_back(dialog.rowText(i).utf8_string() + "#" + std::to_string(dialog.rowIcon(i)));
        return r;
    }
    kwxFileSelector dialog;
};

} // namespace

// Escape from the real keyboard cancels the selector wherever its focus is:
// the Cancel button's id is the dialog's escape id.
TEST(KwxFileSelector, RealEscapeCancelsFromTheNameBoxAndTheList)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-escape");
    touch(root / "a.wav");
    for (const int focus : {kwxFileSelector::kNameBox, kwxFileSelector::kList}) {
        SCOPED_TRACE(focus);
        Selector s;
        s.dialog.SetupLoad(root.string(), wxString(), wxArrayString(), "Load");
        s.dialog.typeName("a.wav");
        // If the key never arrives, this ends the dialog with code 1 so that the test fails
        // instead of hanging. The expected code is 0, which keeps the two endings apart. EndModal
        // is valid only while the dialog is modal, hence the check.
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&s](wxTimerEvent&) {
            if (s.dialog.IsModal())
                s.dialog.EndModal(1);
        });
        watchdog.StartOnce(kwxWaitLimitMs());
        bool pressed = false;
        // ShowModal blocks, so the key press is queued beforehand and runs inside the modal loop.
        // A failed ASSERT here leaves only the lambda, and pressed tells the outer test whether
        // the key was sent at all.
        s.dialog.CallAfter([&] {
            ASSERT_TRUE(kwxSettleWindow(&s.dialog));
            wxWindow* target = s.dialog.FindWindow(focus);
            ASSERT_NE(target, nullptr);
            target->SetFocus();
            // The key goes to the focus once the toolkit has moved it there.
            ASSERT_TRUE(kwxWaitFor("the focus on the target", [&] {
                // A compound control may give the focus to an inner window, so a descendant of the
                // target counts too.
                wxWindow* now = wxWindow::FindFocus();
                return now != nullptr && (now == target || target->IsDescendant(now));
            }));
            pressed = true;
            wxUIActionSimulator sim;
            sim.Char(WXK_ESCAPE);
        });
        const int code = s.dialog.ShowModal();
        // Stopped as soon as the dialog has returned, since its handler refers to the selector of
        // this round.
        watchdog.Stop();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(s.dialog.isEnded()) << "Escape did not cancel";
        EXPECT_TRUE(s.dialog.GetResult().empty());
    }
}

TEST(KwxFileSelector, ListsSortedFoldersThenAcceptedFiles)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-list");
    for (const char* f : {"b.ewav", "c.txt", "a.WAV", "Zed.wav"})
        touch(root / f);
    fs::create_directories(root / "beta");
    fs::create_directories(root / "alpha");
    Selector s;
    wxArrayString suffixes;
    suffixes.Add("wav");
    // A suffix may be given with or without its dot; both end up as *.ending in the filter text.
    suffixes.Add(".ewav");
    s.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
    EXPECT_EQ(s.dialog.getFilterText(), "Displaying files of type: *.wav, *.ewav");
    // Folders come first, then files. The order is by character code, so Zed.wav stands before
    // a.WAV, while suffixes match in any case. c.txt has no listed suffix and is left out.
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"alpha#0", "beta#0", "Zed.wav#1", "a.WAV#1", "b.ewav#1"}));

    // Typing filters the files (any case), never the folders.
    s.dialog.typeName("ZE");
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"alpha#0", "beta#0", "Zed.wav#2"}));
    // Selecting a file row fills the box without filtering again.
    s.dialog.typeName("");
    // Row 3 is a.WAV, after alpha, beta and Zed.wav. Had the filled box filtered the list, the
    // count would fall below five.
    s.dialog.selectRow(3);
    EXPECT_EQ(s.dialog.getNameText(), "a.WAV");
    EXPECT_EQ(s.dialog.rowCount(), 5);
    // A folder is not a file name, so selecting one clears the box.
    s.dialog.selectRow(0);
    EXPECT_EQ(s.dialog.getNameText(), "");

    Selector all;
    all.dialog.SetupSave(root.string(), wxString(), wxArrayString(), "Save");
    EXPECT_EQ(all.dialog.getFilterText(), "Displaying files of all types.");
    // Without suffixes every file is accepted: two folders and four files, c.txt among them.
    EXPECT_EQ(all.dialog.rowCount(), 6);
}

TEST(KwxFileSelector, AHiddenSuffixComesBackOnlyForListedNames)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-hidden");
    touch(root / "Clean.amp_01");
    wxArrayString suffixes;
    suffixes.Add("amp_01");
    Selector s(true);
    s.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
    EXPECT_EQ(s.dialog.getFilterText(), "Displaying files.");
    // The row shows two blanks where the hidden suffix stood; the full file name comes back in the
    // result.
    ASSERT_EQ(s.rows(), (std::vector<std::string>{"Clean  #1"}));
    // Stays registered to the end of the test, so its count runs on across the selectors: 1 after
    // the first save and 2 after the second.
    AnswerAll yes(wxID_YES); // overwrite asked for the existing file
    s.dialog.selectRow(0);
    s.dialog.pressOk();
    EXPECT_EQ(s.dialog.GetResult(), (root / "Clean.amp_01").string());
    EXPECT_EQ(yes.asked, 1);

    // A typed name gets the suffix the saved file has: the existing file is
    // asked about.
    Selector typed(true);
    typed.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
    typed.dialog.typeName("Clean");
    typed.dialog.pressOk();
    EXPECT_EQ(typed.dialog.GetResult(), (root / "Clean.amp_01").string());
    EXPECT_EQ(yes.asked, 2);

    Selector plain;
    plain.dialog.SetupSave(root.string(), wxString(), wxArrayString(), "Save");
    // A pair of blanks is taken out of a typed name even when nothing is hidden. With no suffixes
    // listed, none is added either.
    plain.dialog.typeName("a  b");
    plain.dialog.pressOk();
    EXPECT_EQ(plain.dialog.GetResult(), (root / "ab").string());
}

// The name a save ends with is the name of the file the caller writes (the
// selector's first suffix in place of any typed one), and an existing file
// of that name is asked about before the selector ends.
TEST(KwxFileSelector, TheOverwriteQuestionNamesTheFileThatIsWritten)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-overwrite");
    for (const char* f : {"first.chorus", "keep.bank", "mine.Kvgprogram"})
        touch(root / f);
    struct Case
    {
        const char* suffix;
        bool hidden;
        const char* typed;
        const char* result; // empty: the selector stays open
        int asked;
        int answer;
    };
    // Each row is run against the three files made above. For "first.txt" with the suffix chorus,
    // the typed ending is replaced, giving first.chorus; that file exists, so one question is
    // asked. "fresh" becomes fresh.chorus, which does not exist, so none is asked. Answering No
    // leaves the selector open with no result.
    const Case cases[] = {
        {"chorus", true, "first", "first.chorus", 1, wxID_YES},
        {"chorus", true, "first.txt", "first.chorus", 1, wxID_YES},
        {"chorus", true, "first", "", 1, wxID_NO},
        {"chorus", true, "fresh", "fresh.chorus", 0, wxID_YES},
        {"chorus", true, "first.", "first.chorus", 1, wxID_YES},
        {"bank", false, "keep", "keep.bank", 1, wxID_YES},
        {"bank", false, "keep.bank", "keep.bank", 1, wxID_YES},
        {"Kvgprogram", false, "mine.txt", "mine.Kvgprogram", 1, wxID_YES},
        // A name of dots only names no file of its own.
        {"chorus", true, ".", "", 0, wxID_YES},
        {"chorus", true, "..", "", 0, wxID_YES},
        {"bank", false, "...", "", 0, wxID_YES},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.typed) + " as ." + c.suffix;
        Selector s(c.hidden);
        wxArrayString suffixes;
        suffixes.Add(c.suffix);
        s.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
        // Made anew for each case, so its count starts at 0 and the hook is gone before the next
        // answer is needed.
        AnswerAll answer(c.answer);
        s.dialog.typeName(c.typed);
        s.dialog.pressOk();
        EXPECT_EQ(answer.asked, c.asked) << what;
        if (c.asked > 0) {
            // The question names the file it would replace.
            const std::string named = (root / (std::string(c.typed).find('.') == std::string::npos
                                                   ? std::string(c.typed) + "." + c.suffix
                                                   : std::string(c.typed).substr(0, std::string(c.typed).find('.')) +
                                                         "." + c.suffix))
                                          .string();
            // The expected name is the typed text cut at its first dot plus the suffix:
            // "first.txt" gives first.chorus. The line break is the one the hook puts between
            // message and extended text.
            EXPECT_EQ(answer.lastQuestion, "Overwrite file?\n" + named) << what;
        }
        if (*c.result == '\0') {
            EXPECT_FALSE(s.dialog.isEnded()) << what;
            EXPECT_EQ(s.dialog.GetResult(), "") << what;
        } else {
            EXPECT_TRUE(s.dialog.isEnded()) << what;
            EXPECT_EQ(s.dialog.GetResult(), (root / c.result).string()) << what;
        }
    }
}

TEST(KwxFileSelector, NavigationStaysInsideTheRoot)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-nav");
    fs::create_directories(root / "a" / "b");
    touch(root / "a" / "b" / "x.bank");
    // This file really exists beside the root, so a refusal below is due to the root and not to a
    // missing file.
    touch(root.parent_path() / "outside.bank");
    wxArrayString suffixes;
    suffixes.Add("bank");
    Selector s;
    s.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
    // Up and Root are skinned toggles outside any radio group.
    for (int id : {kwxFileSelector::kUp, kwxFileSelector::kRoot}) {
        auto* button = dynamic_cast<kwxPushButton*>(s.dialog.FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isSticky()) << id;
        EXPECT_EQ(button->getGroup(), 0) << id;
    }
    // Already at the root, so going up changes nothing.
    s.dialog.goUp();
    EXPECT_EQ(s.dialog.m_currentDirectory, root.string());
    // Each folder holds just one subfolder at this level, so row 0 is the way down both times.
    s.dialog.activateRow(0); // a
    s.dialog.activateRow(0); // b
    EXPECT_EQ(s.dialog.m_currentDirectory, (root / "a" / "b").string());
    // Up goes to the folder above, without a trailing separator.
    s.dialog.goUp();
    EXPECT_EQ(s.dialog.m_currentDirectory, (root / "a").string());
    EXPECT_EQ(s.dialog.m_shownDirectory, (root / "a").string());
    s.dialog.goRoot();
    EXPECT_EQ(s.dialog.m_currentDirectory, root.string());

    // Typed names that leave the root are refused and clear the box.
    for (const char* name : {"../outside.bank", "a/../../outside.bank"}) {
        s.dialog.typeName(name);
        s.dialog.pressOk();
        EXPECT_FALSE(s.dialog.isEnded()) << name;
        EXPECT_EQ(s.dialog.GetResult(), "") << name;
        EXPECT_EQ(s.dialog.getNameText(), "") << name;
    }
    // A load of a missing file stays open; an empty save name answers the folder.
    s.dialog.typeName("missing.bank");
    s.dialog.pressOk();
    EXPECT_FALSE(s.dialog.isEnded());
    EXPECT_EQ(s.dialog.getNameText(), "");
    // The selector is back at the root after goRoot(), and a typed name is taken relative to the
    // current folder, so it may lead through subfolders.
    s.dialog.typeName("a/b/x.bank");
    s.dialog.pressOk();
    EXPECT_TRUE(s.dialog.isEnded());
    EXPECT_EQ(s.dialog.GetResult(), (root / "a/b/x.bank").string());

    Selector save;
    save.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
    save.dialog.pressOk();
    // The trailing slash marks the answer as a folder and not a file.
    EXPECT_EQ(save.dialog.GetResult(), root.string() + "/");

    // Cancel after navigating: no result, the last folder remembered.
    Selector cancel;
    cancel.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
    cancel.dialog.activateRow(0);
    cancel.dialog.pressCancel();
    EXPECT_EQ(cancel.dialog.GetResult(), "");
    // Cancelling drops the result but keeps the folder, so the caller can still read where the
    // user was.
    EXPECT_EQ(cancel.dialog.m_shownDirectory, (root / "a").string());
}

// A typed absolute path names that file, wherever the selector has browsed
// to; it is held to the root like any typed name.
TEST(KwxFileSelector, ATypedAbsolutePathStandsForItself)
{
    KWX_NEED_GUI();
    const fs::path root = scratch("selector-absolute");
    fs::create_directories(root / "a" / "b");
    touch(root / "a" / "b" / "x.bank");
    touch(root.parent_path() / "elsewhere.bank");
    wxArrayString suffixes;
    suffixes.Add("bank");
    // Loads and saves inside and outside the root. Saving "new" by its absolute path still gets
    // the suffix and becomes new.bank in the root, although the selector stands in folder a.
    const struct
    {
        bool load;
        std::string typed;
        std::string result; // empty: refused, the selector stays open
    } cases[] = {
        {true, (root / "a" / "b" / "x.bank").string(), (root / "a" / "b" / "x.bank").string()},
        {true, (root.parent_path() / "elsewhere.bank").string(), ""},
        {false, (root / "new").string(), (root / "new.bank").string()},
        {false, (root / "a" / "b" / "x.bank").string(), (root / "a" / "b" / "x.bank").string()},
        {false, (root.parent_path() / "elsewhere.bank").string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.load ? "load " : "save ") + c.typed);
        Selector s;
        if (c.load)
            s.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
        else
            s.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
        // Moves away from the root first, so a path wrongly joined to the current folder would
        // give a different result.
        s.dialog.activateRow(0); // into a
        ASSERT_EQ(s.dialog.m_currentDirectory, (root / "a").string());
        // Saving over x.bank asks the overwrite question, which this answers so that no message
        // box waits for a user.
        AnswerAll yes(wxID_YES);
        s.dialog.typeName(wxString::FromUTF8(c.typed));
        s.dialog.pressOk();
        EXPECT_EQ(s.dialog.isEnded(), !c.result.empty());
        EXPECT_EQ(s.dialog.GetResult().utf8_string(), c.result);
    }
}

TEST(KwxFileSelector, LinksThatLeadOutOfTheRootAreRefused)
{
    KWX_NEED_GUI();
    const fs::path base = scratch("selector-links");
    const fs::path root = base / "root";
    const fs::path away = base / "away";
    fs::create_directories(root / "kept");
    fs::create_directories(away);
    touch(away / "secret.bank");
    touch(root / "kept" / "mine.bank");
    // Four links: a folder outside, a folder inside, a file outside, and a file outside that does
    // not exist yet. Names alone look the same for all of them, so only following the link tells
    // them apart.
    fs::create_directory_symlink(away, root / "out");
    fs::create_directory_symlink(root / "kept", root / "alias");
    fs::create_symlink(away / "secret.bank", root / "file.bank");
    fs::create_symlink(away / "new.bank", root / "dangling.bank");
    wxArrayString suffixes;
    suffixes.Add("bank");

    // Typed through a link to outside, or a linked file outside: refused.
    for (const char* name : {"out/secret.bank", "file.bank"}) {
        Selector s;
        s.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
        s.dialog.typeName(name);
        s.dialog.pressOk();
        EXPECT_FALSE(s.dialog.isEnded()) << name;
        EXPECT_EQ(s.dialog.GetResult(), "") << name;
    }
    // Browsing into the linked folder and choosing a file there: refused too.
    Selector browse;
    browse.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
    // The folders sort as alias, kept, out, so the outward link is row 2, listed like an ordinary
    // folder.
    ASSERT_EQ(browse.rows()[2], "out#0");
    browse.dialog.activateRow(2);
    // The linked folder can be opened and shows secret.bank; it is the choice of the file that is
    // refused.
    ASSERT_EQ(browse.dialog.rowCount(), 1);
    browse.dialog.activateRow(0);
    EXPECT_FALSE(browse.dialog.isEnded());
    EXPECT_EQ(browse.dialog.GetResult(), "");

    // A save may not write through a link that points nowhere yet.
    Selector save;
    save.dialog.SetupSave(root.string(), wxString(), suffixes, "Save");
    // An existence check follows links, so this name looks like a new file inside the root, yet
    // writing it would create new.bank in the outer folder.
    save.dialog.typeName("dangling.bank");
    save.dialog.pressOk();
    EXPECT_FALSE(save.dialog.isEnded());
    EXPECT_FALSE(fs::exists(away / "new.bank"));
    save.dialog.typeName("out/new.bank");
    save.dialog.pressOk();
    EXPECT_FALSE(save.dialog.isEnded());

    // A link that stays inside the root is fine.
    Selector inside;
    inside.dialog.SetupLoad(root.string(), wxString(), suffixes, "Load");
    inside.dialog.typeName("alias/mine.bank");
    inside.dialog.pressOk();
    EXPECT_TRUE(inside.dialog.isEnded());
    // The result keeps the path as typed, through the link, and not the folder it resolves to.
    EXPECT_EQ(inside.dialog.GetResult(), (root / "alias" / "mine.bank").string());
}

// ---- top-level hooks ----

TEST(KwxTopLevel, TheExtraStyleKeepsWindowsAboveWithoutChangingTheirStyle)
{
    KWX_NEED_GUI();
    kwxInstallTopLevelFilter();
    const long asked = wxCAPTION | wxTAB_TRAVERSAL;
    // The extra style is shared by the whole program, so the test starts from a known value and
    // sets it back to 0 at the end for the tests after it.
    kwxSetTlwAlwaysStyle(0);
    {
        wxDialog plain(nullptr, wxID_ANY, "plain", wxDefaultPosition, wxDefaultSize, asked);
        // A plain dialog has to have the style applied explicitly; the selector below does so
        // while it is constructed.
        kwxApplyTopLevelStyle(&plain);
        EXPECT_EQ(plain.GetWindowStyleFlag(), asked);
        EXPECT_FALSE(kwxIsKeptAbove(&plain));
        kwxFileSelector ours(nullptr, 10000, "File Selector", wxDefaultPosition, wxDefaultSize, asked);
        EXPECT_FALSE(kwxIsKeptAbove(&ours));
    }
    kwxSetTlwAlwaysStyle(wxSTAY_ON_TOP);
    {
        wxDialog floating(nullptr, wxID_ANY, "floating", wxDefaultPosition, wxDefaultSize, asked);
        kwxApplyTopLevelStyle(&floating);
        EXPECT_EQ(floating.GetWindowStyleFlag(), asked);
        EXPECT_TRUE(kwxIsKeptAbove(&floating));
        // Our own windows apply it as they are made.
        kwxFileSelector ours(nullptr, 10000, "File Selector", wxDefaultPosition, wxDefaultSize, asked);
        EXPECT_TRUE(kwxIsKeptAbove(&ours));
        // Being kept above is tracked apart from the window's style flags, which stay as the
        // caller asked.
        EXPECT_EQ(ours.GetWindowStyleFlag() & wxSTAY_ON_TOP, 0);
    }
    kwxSetTlwAlwaysStyle(0);
}

TEST(KwxTopLevel, MousePassThroughListCountsAndDeclinesEvents)
{
    KWX_NEED_GUI();
    kwxInstallTopLevelFilter();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
    auto* child = new wxWindow(frame, wxID_ANY);
    int clicks = 0;
    // The handler is on the child while the frame is the one put on the list, so the test also
    // shows that a listed window covers its children.
    child->Bind(wxEVT_LEFT_DOWN, [&clicks](wxMouseEvent&) { ++clicks; });
    // ProcessEvent consults the installed event filters before the window's own handlers, so a
    // sent click can be declined without a real pointer.
    auto send = [&] {
        wxMouseEvent e(wxEVT_LEFT_DOWN);
        e.SetEventObject(child);
        child->GetEventHandler()->ProcessEvent(e);
    };
    send();
    EXPECT_EQ(clicks, 1);
    // Entries are counted: after two begins, one end still leaves the frame ignored and the second
    // releases it.
    beginIgnoreMouseProcessing(frame);
    beginIgnoreMouseProcessing(frame);
    EXPECT_TRUE(shouldIgnoreMouseProcessing(frame));
    send();
    EXPECT_EQ(clicks, 1); // declined: the controls do not react
    endIgnoreMouseProcessing(frame);
    EXPECT_TRUE(shouldIgnoreMouseProcessing(frame));
    endIgnoreMouseProcessing(frame);
    EXPECT_FALSE(shouldIgnoreMouseProcessing(frame));
    endIgnoreMouseProcessing(frame); // absent: nothing changes
    EXPECT_FALSE(shouldIgnoreMouseProcessing(frame));
    // The surplus end above left nothing behind, so clicks reach the child again.
    send();
    EXPECT_EQ(clicks, 2);
    frame->Destroy();
    pump();
}

// ---- the skin's handler set ----

TEST(KwxSkinHandlers, APanelPlacingAGraphAChoiceAndACheckBoxShowsThemAll)
{
    KWX_NEED_GUI();
    const fs::path folder = scratch("skin-handlers");
    // The stream is a temporary that closes at the end of this statement, so the resource file is
    // complete before it is loaded.
    std::ofstream(folder / "panel.xrc")
        << "<?xml version=\"1.0\"?>\n<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
           "<object class=\"wxPanel\" name=\"IDS_HANDLER_PANEL\"><pos>0,0</pos><size>400,300</size>\n"
           " <object class=\"kwxGraph\" name=\"IDS_GRAPH\"><pos>10,10</pos><size>200,120</size></object>\n"
           " <object class=\"wxChoice\" name=\"IDS_CHOICE\"><pos>10,150</pos><size>150,-1</size>\n"
           "  <content><item>One</item><item>Two</item></content><selection>1</selection></object>\n"
           " <object class=\"wxCheckBox\" name=\"IDS_CHECK\"><pos>10,200</pos><label>Bright</label>"
           "<checked>1</checked></object>\n"
           "</object>\n</resource>\n";
    // The stock resource handlers do not know the class kwxGraph, so the skin's set must be added
    // before the panel is created.
    kwxAddSkinHandlers();
    const wxString file = wxString::FromUTF8((folder / "panel.xrc").string());
    ASSERT_TRUE(wxXmlResource::Get()->Load(file));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "handlers", wxPoint(40, 40), wxSize(420, 340));
    // Shown before the checks, because IsShownOnScreen is true only when the parents are visible
    // as well.
    frame->Show();
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(frame, "IDS_HANDLER_PANEL");
    ASSERT_NE(panel, nullptr);
    pump();
    // The cast returns null both when the control is missing and when another class was created
    // under that name.
    auto* graph = dynamic_cast<kwxGraph*>(panel->FindWindow(XRCID("IDS_GRAPH")));
    auto* choice = dynamic_cast<wxChoice*>(panel->FindWindow(XRCID("IDS_CHOICE")));
    auto* check = dynamic_cast<wxCheckBox*>(panel->FindWindow(XRCID("IDS_CHECK")));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(check, nullptr);
    for (wxWindow* w : {static_cast<wxWindow*>(graph), static_cast<wxWindow*>(choice), static_cast<wxWindow*>(check)})
        EXPECT_TRUE(w->IsShownOnScreen()) << w->GetName();
    EXPECT_EQ(graph->GetSize(), wxSize(200, 120));
    // The graph's handler adds no border style of its own.
    EXPECT_EQ(graph->GetWindowStyleFlag() & wxBORDER_NONE, 0);
    ASSERT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(1), "Two");
    // Selections count from 0, so 1 is "Two".
    EXPECT_EQ(choice->GetSelection(), 1);
    EXPECT_EQ(check->GetLabel(), "Bright");
    EXPECT_TRUE(check->GetValue());
    frame->Destroy();
    pump();
    // The resource object is shared by the program, so the file is taken out again once the panel
    // made from it is gone.
    wxXmlResource::Get()->Unload(file);
}
