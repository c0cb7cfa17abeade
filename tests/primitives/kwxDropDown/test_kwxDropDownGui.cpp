// The drop-down in a real GUI application: numbering and the select rules,
// the arrow buttons and their release delays, text fitting, directory lists
// through a file chooser the tests put in, the list window's geometry,
// scrolling, sorting, choice and closing rules (timers checked and fired
// here rather than waited for), and the editor answered through a
// modal-dialog hook. Needs a display (run under xvfb-run); skipped without one.
#include "kwxControlTestSupport.h"
#include "kwxWindowGrab.h"
#include "kwxDropDown.h"
#include "kwxFileSelector.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/sstream.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kwxcontroltest;

namespace {

// Width of a text in the font strip of that pixel size (normal weight).
int stripWidth(const wxString& text, int size)
{
    // Measures with the same strip that the control's text is compared against; kwxBitmap takes
    // the size from textSize, which must be set before the call.
    kwxBitmap measure;
    measure.textSize = size;
    int width = 0;
    measure.GetTextExtent(text, &width, nullptr);
    return width;
}

// Set once for the suite. Each test looks at it in SetUp and is skipped when no GUI could be
// started.
bool g_guiUp = false;

void runQueued()
{
    // One round can leave work for the next, for example when a handler posts another event, so
    // the queue is run several times.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

wxMouseEvent mouseAt(wxEventType type, int x, int y)
{
    // The button counts as held only in a press event. A motion event made here says that the
    // button is up, so a drag has to live on the list's own state.
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetLeftDown(type == wxEVT_LEFT_DOWN);
    return e;
}

// Answers the editor: runs the action once the dialog's modal loop runs.
class EditorHook : public wxModalDialogHook
{
public:
    // Has to close the dialog by some route, otherwise the modal loop keeps running.
    std::function<void(kwxDropDownEditable*)> action;
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // Any other dialog is cancelled before it shows, so an unexpected message box cannot block
        // the run.
        auto* editor = dynamic_cast<kwxDropDownEditable*>(dialog);
        if (editor == nullptr)
            return wxID_CANCEL;
        ++shown;
        // The call is queued and runs after Enter has returned, once the dialog handles events. It
        // works on a copy, so it does not depend on the hook's member by then. wxID_NONE lets the
        // dialog show as usual.
        auto act = action;
        editor->CallAfter([editor, act] { act(editor); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Drives the real file selector once its modal loop runs; cancels it when
// the script left it open.
class SelectorHook : public wxModalDialogHook
{
public:
    // Registers for its whole lifetime, while an EditorHook is registered by hand around one call.
    SelectorHook() { Register(); }
    ~SelectorHook() override { Unregister(); }
    std::function<void(kwxFileSelector*)> action;
    int shown = 0;
    // Counts dialogs that were not the file selector; they are cancelled unseen, and a test can
    // assert that there were none.
    int others = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* selector = dynamic_cast<kwxFileSelector*>(dialog);
        if (selector == nullptr) {
            ++others;
            return wxID_CANCEL;
        }
        ++shown;
        auto act = action;
        selector->CallAfter([selector, act] {
            act(selector);
            // An action that neither picks nor cancels would leave the modal loop waiting for
            // ever.
            if (!selector->isEnded())
                selector->pressCancel();
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Calls the handler directly, so the result does not depend on which window has the keyboard
// focus.
void sendKey(kwxDropDownEditable* editor, int code)
{
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = code;
    editor->textCtrl()->OnChar(key);
}

void pressEnter(kwxDropDownEditable* editor)
{
    // Sent through the text control like a real Enter. It is a command event, so it can travel up
    // to the dialog when the control does not handle it.
    wxCommandEvent enter(wxEVT_COMMAND_TEXT_ENTER, editor->textCtrl()->GetId());
    enter.SetEventObject(editor->textCtrl());
    editor->textCtrl()->ProcessWindowEvent(enter);
}

// Starts the application once for the suite and gives each test a new frame and panel. The helpers
// call the control's handlers directly instead of moving the pointer; events the control posts
// reach the panel, which notes their ids in selected and edited. Posted events arrive only when
// the queue runs, so tests call runQueued before they look at the two lists.
class DropDownGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A wx assertion anywhere in the suite becomes a test failure instead of a dialog.
        g_guiUp = startGui("test_kwxDropDownGui", [](const wxString& file, int line, const wxString& func,
                                                     const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp) {
            wxXmlResource::Get()->InitAllHandlers();
            // The resource system takes over the handler and deletes it itself.
            wxXmlResource::Get()->AddHandler(new kwxDropDownXmlHandler);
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
        // GoogleTest calls TearDown even after a skip in SetUp, which is why TearDown asks for the
        // same flag before it touches the frame.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        // The resource directory is a global of the program; it is kept here so that TearDown can
        // put it back for the next test.
        savedResource = g_resourceDirectory;
        g_resourceDirectory = "/nonexistent-i26";
        frame = new wxFrame(nullptr, wxID_ANY, "drop-down", wxPoint(20, 500), wxDefaultSize);
        frame->SetClientSize(600, 500);
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 500));
        // Both are command events and travel from the drop-down up to its parent, so one handler
        // on the panel hears every drop-down of a test.
        panel->Bind(wxEVT_COMMAND_COMBOBOX_SELECTED, [this](wxCommandEvent& e) { selected.push_back(e.GetId()); });
        panel->Bind(wxEVT_COMMAND_TEXT_UPDATED, [this](wxCommandEvent& e) { edited.push_back(e.GetId()); });
        frame->Show();
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        if (!g_guiUp)
            return;
        // The choosers set by the tests hold references to their local variables and must not
        // outlive them.
        kwxSetDropDownFileChooser({});
        frame->Destroy();
        // Destroy only schedules the deletion of a frame; running the queue lets it happen before
        // the next test begins.
        runQueued();
        g_resourceDirectory = savedResource;
    }
    // The size of 256 by 24 matters: the click positions in the tests, 232 for the list button,
    // 248 for the arrows and 100 for the text, are measured against it. Item i has the text "Item
    // i" and the extra value i, and none is selected.
    kwxDropDown* make(int items = 0, bool editable = false)
    {
        auto* d = new kwxDropDown(panel, wxID_ANY, wxPoint(10, 10), wxSize(256, 24));
        d->SetBackgroundColour(wxColour(20, 20, 20));
        d->SetForegroundColour(wxColour(220, 220, 220));
        d->setEditable(editable);
        d->setBitmapPath("skins");
        d->setType(1);
        for (int i = 0; i < items; ++i)
            d->AppendRegular(wxString::Format("Item %d", i), i, false);
        return d;
    }
    // Positions are relative to the drop-down. Tests compose the face with composeNow before they
    // press.
    void press(kwxDropDown* d, int x, int y)
    {
        wxMouseEvent down = mouseAt(wxEVT_LEFT_DOWN, x, y);
        d->OnLDown(down);
    }
    void release(kwxDropDown* d)
    {
        wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 0, 0);
        d->OnLUp(up);
    }
    // Presses and releases the list button. The result is null when no list opened, so callers
    // check it first.
    kwxDropDownExpanded2* openList(kwxDropDown* d)
    {
        press(d, 232, 12);
        release(d);
        return d->getExpanded();
    }

    wxString savedResource;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    // One entry for each event that arrived, so the size tells how many were posted.
    std::vector<int> selected, edited;
};

} // namespace

// ---- items and selection -----------------------------------------------------------------

TEST_F(DropDownGui, NumberingSurvivesClear)
{
    // Item numbers are not positions: they go on counting after Clear. A and B get 0 and 1, C gets
    // 2 although it is alone in the list, and number 0 no longer finds anything.
    kwxDropDown* d = make();
    EXPECT_EQ(d->AppendRegular("A", 7, false), 0);
    EXPECT_EQ(d->getSelected(), -1);
    EXPECT_EQ(d->AppendRegular("B", 9, true), 1);
    EXPECT_EQ(d->getSelected(), 1);
    EXPECT_EQ(d->GetSelectionByExtra(), 9);
    EXPECT_EQ(d->GetSelectionByString(), "B");
    EXPECT_TRUE(d->Clear());
    EXPECT_EQ(d->getSelected(), -1);
    EXPECT_EQ(d->AppendRegular("C", 1, false), 2);
    EXPECT_FALSE(d->SelectByIndex(0));
    EXPECT_TRUE(d->SelectByIndex(2));
    // An event posted by mistake would still be waiting in the queue; without this the check below
    // could not see it.
    runQueued();
    EXPECT_TRUE(selected.empty()); // the program's changes post nothing
}

TEST_F(DropDownGui, SelectRules)
{
    kwxDropDown* d = make();
    // Paths match whatever their case and kind of slash, so this one is found as "AMP\\small
    // room.wav". Item texts must match exactly: "hall" does not find "HALL".
    d->AppendWithPath("Room", "amp/Small Room.WAV", 1, false);
    d->AppendWithPath("HALL", "amp\\hall.wav", 2, false);
    struct Case
    {
        std::function<bool()> select;
        bool found;
        int index;
    };
    // The cases run in order on one control. A search that finds nothing also drops the selection
    // made by the case before it, hence the -1.
    const Case cases[] = {
        {[d] { return d->SelectByPath("AMP\\small room.wav"); }, true, 0},
        {[d] { return d->SelectByPath("amp/HALL.wav"); }, true, 1},
        {[d] { return d->SelectByPath("amp/other.wav"); }, false, -1},
        {[d] { return d->SelectByString("hall"); }, false, -1},
        {[d] { return d->SelectByString("HALL"); }, true, 1},
        {[d] { return d->SelectByExtra(1); }, true, 0},
        {[d] { return d->SelectByExtra(5); }, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.select(), c.found);
        EXPECT_EQ(d->getSelected(), c.index);
    }
    // Nothing selected: "-" in the half-tone; an unselect text in the foreground colour.
    d->SelectByExtra(5);
    EXPECT_EQ(d->faceTextColour(), kwxBitmap::getBlendedColor(d->GetForegroundColour(), d->GetBackgroundColour(), 0.5f));
    EXPECT_EQ(d->GetSelectionByString(), "");
    // 0 is also a valid extra value, so this answer alone does not tell that nothing is selected;
    // getSelected does, with -1.
    EXPECT_EQ(d->GetSelectionByExtra(), 0);
    // The text stands on the face without being an item, so the selection stays empty while
    // getCurrentText returns it.
    EXPECT_TRUE(d->UnselectWithString("Modified"));
    EXPECT_EQ(d->faceTextColour(), d->GetForegroundColour());
    EXPECT_EQ(d->getCurrentText(), "Modified");
    EXPECT_TRUE(d->composeNow());
}

TEST_F(DropDownGui, TipsAreShownLiterally)
{
    kwxDropDown* d = make();
    EXPECT_EQ(d->getToolTipFormat(), "");
    // The percent signs would be taken as conversions if the item text were used as a format
    // string; the tip must show them unchanged.
    d->AppendRegular("50% Drive %f", 1, true);
    EXPECT_EQ(d->formatTip(), "50% Drive %f");
    // A search without a match leaves the tip; no selection among items names them.
    d->SelectByExtra(3);
    EXPECT_EQ(d->formatTip(), "50% Drive %f");
    // Clearing the selection directly does change the tip, unlike the failed search above. With
    // items it reads "Available items", after Clear "No items".
    d->doSelectArrayIndex(-1, false);
    EXPECT_EQ(d->formatTip(), "Available items");
    d->Clear();
    EXPECT_EQ(d->formatTip(), "No items");
}

TEST_F(DropDownGui, EndArrowsPostNothingAndReleaseAfter25ms)
{
    struct Case
    {
        int select; // item number to select, -1 none
        int y;      // 6 previous, 18 next
        int after;
        bool posted;
        int releaseMs;
    };
    // With three items, next on the last and previous on the first stay put, post nothing and let
    // go after 25 ms. A step that moves posts one event and holds for 250 ms. With nothing
    // selected, next goes to item 0 and previous does nothing.
    const Case cases[] = {{2, 18, 2, false, 25}, {0, 6, 0, false, 25}, {1, 18, 2, true, 250},
                          {1, 6, 0, true, 250},  {-1, 18, 0, true, 250}, {-1, 6, -1, false, 25}};
    for (const Case& c : cases) {
        kwxDropDown* d = make(3);
        if (c.select >= 0)
            d->SelectByIndex(c.select);
        ASSERT_TRUE(d->composeNow());
        selected.clear();
        press(d, 248, c.y);
        // The button looks pressed only when the step moved the selection.
        EXPECT_EQ(d->isNextPressed() || d->isPreviousPressed(), c.posted);
        EXPECT_EQ(d->pendingReleaseMs(), c.releaseMs);
        EXPECT_EQ(d->getSelected(), c.after);
        runQueued();
        EXPECT_EQ(selected.size(), c.posted ? 1u : 0u) << c.select << " " << c.y;
        // The timer is never started; it only serves to build an event, so the release handler
        // runs at once instead of after the delay.
        wxTimer timer;
        wxTimerEvent tick(timer);
        d->OnTimerLButUp(tick);
        EXPECT_FALSE(d->isNextPressed() || d->isPreviousPressed());
        // The next case puts its control at the same position on the same panel.
        d->Destroy();
    }
    // No items: the list button opens nothing, also for a directory list.
    kwxDropDown* empty = make();
    empty->dropdownCorrespondsToDirectory("/x/impulses");
    int asked = 0;
    // Counts how often the chooser is asked. An empty directory list must give up before that
    // point.
    kwxSetDropDownFileChooser([&asked](wxWindow*, const wxString&, wxString&) { ++asked; return wxString(); });
    ASSERT_TRUE(empty->composeNow());
    press(empty, 232, 12);
    EXPECT_EQ(empty->pendingReleaseMs(), 25);
    release(empty);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(empty->getExpanded(), nullptr);
}

TEST_F(DropDownGui, LongTextsAreShortenedBothWays)
{
    const wxString text = "A very long program name that cannot fit into the text zone of this control";
    for (bool editable : {false, true}) {
        kwxDropDown* d = make(0, editable);
        d->AppendRegular(text, 1, true);
        ASSERT_TRUE(d->composeNow());
        const wxString fitted = d->fitText(text);
        EXPECT_LE(stripWidth(fitted, 12), d->getTextWidth());
        // The number of characters left once the three dots are taken off.
        const int kept = static_cast<int>(fitted.length()) - 3;
        ASSERT_GT(kept, 0);
        // The same text with one more character. It must be too wide, which proves that the
        // shortening kept as much as fits and not just something that fits.
        const wxString longer = editable ? text.Left(kept + 1) + "..." : "..." + text.Right(kept + 1);
        EXPECT_GT(stripWidth(longer, 12), d->getTextWidth());
        if (editable)
            EXPECT_EQ(fitted, text.Left(kept) + "...");
        else
            EXPECT_EQ(fitted, "..." + text.Right(kept));
        EXPECT_EQ(d->fitText("Short"), "Short");
        // The arrows take 48 of the 256 pixels, which leaves 208. An editable control gives up
        // another 24 on the left for the extra box, which leaves 184.
        EXPECT_EQ(d->getTextWidth(), editable ? 256 - 24 - 48 : 256 - 48);
        d->Destroy();
    }
}

TEST_F(DropDownGui, FolderListsPickWithTheSelectorConfinedToTheFolder)
{
    namespace fs = std::filesystem;
    // The environment variable can move the folder; without it the system's temporary directory is
    // used.
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    const fs::path root = fs::path(shared != nullptr ? shared : fs::temp_directory_path().string()) / "dd-impulses";
    // Clears what an interrupted run may have left, since a stray file would change the rows
    // compared below.
    fs::remove_all(root);
    fs::create_directories(root / "amp");
    // The extensions are in mixed case to show that the filter ignores case, and the text file is
    // there to be filtered out.
    for (const char* f : {"amp/a.wav", "amp/B.EWAV", "amp/c.txt", "d.Wav"})
        std::ofstream(root / f) << "x";
    // A real file next to the folder, so that the typed way out is refused for its place and not
    // because the file is missing.
    std::ofstream(root.parent_path() / "outside.wav") << "x";
    const wxString folder = wxString::FromUTF8(root.string()) + "/";

    kwxDropDown* d = make();
    d->dropdownCorrespondsToDirectory(wxString::FromUTF8(root.string()));
    d->AppendWithPath("a", "amp/a.wav", 0, false);
    d->AppendWithPath("b", "amp/B.EWAV", 0, false);
    ASSERT_TRUE(d->composeNow());

    // Turns each row into its name, "#" and the icon number, 0 for a folder and 1 for a file:
    // "amp#0", "d.Wav#1".
    auto rows = [](kwxFileSelector* s) {
        std::vector<std::string> r;
        for (int i = 0; i < s->rowCount(); ++i)
            r.push_back(s->rowText(i).utf8_string() + "#" + std::to_string(s->rowIcon(i)));
        return r;
    };
    SelectorHook hook;
    // Runs inside the selector's modal loop. References to the test's variables are fine, because
    // the loop ends before the test goes on.
    hook.action = [&](kwxFileSelector* s) {
        EXPECT_EQ(s->GetId(), 10000);
        EXPECT_EQ(s->GetTitle(), "Please pick Impulse Response");
        EXPECT_EQ(s->m_rootDirectory, folder);
        EXPECT_EQ(s->getFilterText(), "Displaying files of type: *.wav, *.ewav");
        EXPECT_EQ(rows(s), (std::vector<std::string>{"amp#0", "d.Wav#1"}));
        // Up from the folder stays in it; a typed way out is refused.
        s->goUp();
        EXPECT_EQ(s->m_currentDirectory, folder);
        // The name leads out of the folder by "..". OK must leave the selector open and the folder
        // unchanged.
        s->typeName("../outside.wav");
        s->pressOk();
        EXPECT_FALSE(s->isEnded());
        s->activateRow(0); // amp
        // The text file is hidden, and upper case sorts before lower case, so row 0 is B.EWAV and
        // the next step picks it.
        EXPECT_EQ(rows(s), (std::vector<std::string>{"B.EWAV#1", "a.wav#1"}));
        s->activateRow(0); // B.EWAV
        EXPECT_TRUE(s->isEnded());
    };
    press(d, 232, 12);
    release(d);
    runQueued();
    EXPECT_EQ(hook.shown, 1);
    EXPECT_EQ(hook.others, 0);
    // The picked file is found again among the items by its path relative to the folder, which
    // gives item 1.
    EXPECT_EQ(d->getSelected(), 1);
    EXPECT_EQ(d->GetFilePickedFromPath(true), "amp/B.EWAV");
    EXPECT_EQ(d->getLastDirectory(), folder + "amp");
    EXPECT_EQ(selected.size(), 1u);

    // Cancelled: nothing changes but the folder shown last.
    selected.clear();
    // Goes back to the root and leaves the selector open; the hook then cancels it. The folder
    // shown last is remembered all the same, so the next check expects the root and not "amp".
    hook.action = [](kwxFileSelector* s) { s->goRoot(); };
    press(d, 232, 12);
    release(d);
    runQueued();
    EXPECT_EQ(hook.shown, 2);
    EXPECT_EQ(d->getSelected(), 1);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(d->getLastDirectory(), folder);
    fs::remove_all(root);
    fs::remove(root.parent_path() / "outside.wav");
}

TEST_F(DropDownGui, DirectoryListsUseTheFileChooser)
{
    kwxDropDown* d = make();
    d->dropdownCorrespondsToDirectory("/x/impulses");
    // A missing slash at the end is added and an existing one is not doubled, so both calls give
    // the same directory.
    EXPECT_EQ(d->getDirectory(), "/x/impulses/");
    d->dropdownCorrespondsToDirectory("/x/impulses/");
    EXPECT_EQ(d->getDirectory(), "/x/impulses/");
    d->AppendWithPath("a", "amp/a.wav", 0, false);
    d->AppendWithPath("b", "amp/b.wav", 0, false);
    ASSERT_TRUE(d->composeNow());
    struct Case
    {
        wxString answer;
        int selected;
        size_t events;
    };
    // An empty answer means cancelled and posts nothing. A file that is listed selects its item. A
    // file that is not listed selects nothing but still posts an event, since the program can ask
    // for its path.
    const Case cases[] = {{"", -1, 0}, {"/x/impulses/amp/b.wav", 1, 1}, {"/x/impulses/amp/zz.wav", -1, 1}};
    for (const Case& c : cases) {
        wxString root;
        // The chooser gets the root of the list and writes the folder it showed last through its
        // third argument, whatever it returns.
        kwxSetDropDownFileChooser([&](wxWindow*, const wxString& r, wxString& last) {
            root = r;
            last = "/x/impulses/amp";
            return c.answer;
        });
        selected.clear();
        // Drops the selection of the previous case, so that an old result cannot pass for a new
        // one.
        d->UnselectWithString("x");
        press(d, 232, 12);
        release(d);
        runQueued();
        EXPECT_EQ(root, "/x/impulses/");
        EXPECT_EQ(d->getLastDirectory(), "/x/impulses/amp");
        EXPECT_EQ(d->getSelected(), c.selected) << c.answer;
        EXPECT_EQ(selected.size(), c.events) << c.answer;
        EXPECT_EQ(d->getExpanded(), nullptr);
    }
    // The path of the last pick is kept although no item matches it: relative to the directory
    // with true, in full with false.
    EXPECT_EQ(d->GetFilePickedFromPath(true), "amp/zz.wav");
    EXPECT_EQ(d->GetFilePickedFromPath(false), "/x/impulses/amp/zz.wav");
    // Picked beside the folder, under a name whose tail looks like a listed one.
    kwxSetDropDownFileChooser([](wxWindow*, const wxString&, wxString&) { return wxString("/x/impulsesXamp/b.wav"); });
    // This path has the same length as "/x/impulses/amp/b.wav". Cutting off the directory by
    // length alone would leave "amp/b.wav" and select item 1; the separator has to match too, and
    // then the path stays whole.
    d->UnselectWithString("x");
    press(d, 232, 12);
    release(d);
    runQueued();
    EXPECT_EQ(d->getSelected(), -1);
    EXPECT_EQ(d->GetFilePickedFromPath(true), "/x/impulsesXamp/b.wav");
    // An empty directory keeps an ordinary list.
    kwxDropDown* plain = make(2);
    plain->dropdownCorrespondsToDirectory("");
    EXPECT_EQ(plain->getDirectory(), "");
    ASSERT_TRUE(plain->composeNow());
    kwxDropDownExpanded2* list = openList(plain);
    EXPECT_NE(list, nullptr);
}

// ---- list window -------------------------------------------------------------------------------

TEST_F(DropDownGui, ListGeometry)
{
    struct Case
    {
        int items;
        int select;
        int rows, height, top;
        bool bar;
    };
    // A row is 16 high, with 4 above and 4 below: 15 rows give 15 * 16 + 8 = 248, 3 rows give 56.
    // More than 15 items bring the scroll bar. The selected row is put on top unless that would
    // leave empty rows: with 40 items and row 32 selected the top is 40 - 15 = 25.
    const Case cases[] = {{15, 0, 15, 248, 0, false}, {16, 10, 15, 248, 1, true}, {3, 2, 3, 56, 0, false},
                          {40, 32, 15, 248, 25, true}, {40, 0, 15, 248, 0, true}};
    for (const Case& c : cases) {
        kwxDropDown* d = make(c.items);
        d->SelectByIndex(c.select);
        ASSERT_TRUE(d->composeNow());
        kwxDropDownExpanded2* list = openList(d);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getRows(), c.rows);
        // The width of 300 does not follow the control, which is 256 wide.
        EXPECT_EQ(list->GetSize(), wxSize(300, c.height)) << c.items;
        EXPECT_EQ(list->getTopRow(), c.top) << c.items;
        EXPECT_EQ(list->hasScrollBar(), c.bar);
        EXPECT_EQ(list->getSelectedRow(), c.select);
        // The list lies over the control, with its corner on the control's own corner at (10, 10)
        // of the panel.
        EXPECT_EQ(list->GetPosition(), panel->ClientToScreen(wxPoint(10, 10)));
        std::unique_ptr<kwxBitmap> frameImage = list->composeFrame();
        ASSERT_NE(frameImage, nullptr);
        if (c.items == 40 && c.top == 25) {
            // The track is 240 high and starts at 4. Row 25 of 40 puts the thumb at 4 + 25 * 240 /
            // 40 = 154; 15 visible rows take 15 * 240 / 40 = 90, and the rectangle is one higher.
            EXPECT_EQ(list->getThumb(), wxRect(288, 154, 12, 91));
        }
        if (c.items == 40 && c.top == 0) {
            EXPECT_EQ(list->getThumb().y, 4);
        }
        // Rows are striped by item index, whatever the top row.
        const auto& rows = list->rows();
        // The row at the top starts at y 4 whatever its index, and the rows give up 12 pixels of
        // width to a scroll bar.
        for (int r = c.top; r < c.top + c.rows; ++r)
            EXPECT_EQ(rows[r].rRow, wxRect(0, 4 + 16 * (r - c.top), 300 - (c.bar ? 12 : 0), 16));
        // The old control and its list must be gone before the next case opens one in the same
        // place.
        d->Destroy();
        runQueued();
    }
}

TEST_F(DropDownGui, WheelMovesOneRowPerNotch)
{
    kwxDropDown* d = make(40);
    d->SelectByIndex(0);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    struct Case
    {
        int rotation, delta, top;
    };
    // The top row carries over from case to case. A notch of 120 moves one row, so -360 goes from
    // 1 to 4 and 240 back to 2. A delta of 0 is ignored rather than divided by, and 480 from row 2
    // stops at 0.
    const Case cases[] = {{-120, 120, 1}, {-120, 120, 2}, {120, 120, 1}, {-360, 120, 4}, {-120, 0, 4},
                          {240, 120, 2},  {480, 120, 0}};
    for (const Case& c : cases) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = c.rotation;
        wheel.m_wheelDelta = c.delta;
        list->OnMouseWheel(wheel);
        EXPECT_EQ(list->getTopRow(), c.top) << c.rotation << "/" << c.delta;
    }
    // At the last page a notch down changes nothing.
    for (int i = 0; i < 30; ++i) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        list->OnMouseWheel(wheel);
    }
    // 30 notches are more than enough: the last page of 40 items starts at 40 - 15 = 25.
    EXPECT_EQ(list->getTopRow(), 25);
}

TEST_F(DropDownGui, ExtrasAreSortedStablyAndChoicesReportTheArrayIndex)
{
    kwxDropDown* d = make();
    d->setDisplayExtra(true);
    // Sorted by extra value the rows are P3, P1, P0, P2. P0 and P2 share the value 5 and keep the
    // order in which they were appended.
    const int extras[] = {5, 3, 5, 1};
    for (int i = 0; i < 4; ++i)
        d->AppendRegular(wxString::Format("P%d", i), extras[i], false);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    std::vector<int> order, index;
    for (const auto& r : list->rows()) {
        order.push_back(r.iExtra);
        index.push_back(r.iIndex);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 5}));
    EXPECT_EQ(index, (std::vector<int>{3, 1, 0, 2}));
    list->composeFrame();
    // Hover the third row (item 0) and press it.
    wxMouseEvent move = mouseAt(wxEVT_MOTION, 50, 4 + 2 * 16 + 5);
    // y is 4 + 32 + 5 = 41, inside the third row, which covers 36 to 51.
    list->OnMouseMove(move);
    EXPECT_EQ(list->getHoverRow(), 2);
    wxMouseEvent click = mouseAt(wxEVT_LEFT_DOWN, 50, 4 + 2 * 16 + 5);
    list->OnMouseClick(click);
    // The list reports the item's place in the drop-down's array, 0, and not the sorted row 2 that
    // was pressed.
    EXPECT_EQ(d->getChosenIndex(), 0);
}

TEST_F(DropDownGui, ChoiceArrivesAfterTheListClosed)
{
    kwxDropDown* d = make(5);
    d->SelectByIndex(1);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    list->composeFrame();
    // A press before any row was hovered does nothing.
    wxMouseEvent early = mouseAt(wxEVT_LEFT_DOWN, 50, 4 + 3 * 16 + 5);
    // The position would be right for row 3, which covers 52 to 67, but a press counts for the
    // hovered row and there is none yet. The same event works further down, after a motion has set
    // the hover.
    list->OnMouseClick(early);
    EXPECT_EQ(d->getExpanded(), list);
    wxMouseEvent move = mouseAt(wxEVT_MOTION, 50, 4 + 3 * 16 + 5);
    list->OnMouseMove(move);
    selected.clear();
    list->OnMouseClick(early);
    runQueued();
    // Closed, and the selection is still the old one: the timer applies it.
    EXPECT_EQ(d->getExpanded(), nullptr);
    EXPECT_EQ(d->getSelected(), 1);
    EXPECT_TRUE(selected.empty());
    ASSERT_TRUE(d->getSelectTimer().IsRunning());
    EXPECT_EQ(d->getSelectTimer().GetInterval(), 100);
    EXPECT_TRUE(d->getSelectTimer().IsOneShot());
    // The event is built from the real timer, which is then stopped so that it cannot fire a
    // second time on its own.
    wxTimerEvent fire(d->getSelectTimer());
    d->getSelectTimer().Stop();
    d->OnTimerSelectedItem(fire);
    runQueued();
    EXPECT_EQ(d->getSelected(), 3);
    EXPECT_EQ(selected.size(), 1u);
    // A choice whose item is gone by then is ignored.
    d->setChosenIndex(3);
    // Item 3 is chosen but the list now holds a single item, so the index lies outside the array.
    // The handler must notice that and neither select nor post.
    d->Clear();
    d->AppendRegular("only", 0, false);
    selected.clear();
    d->OnTimerSelectedItem(fire);
    runQueued();
    EXPECT_EQ(d->getSelected(), -1);
    EXPECT_TRUE(selected.empty());
}

TEST_F(DropDownGui, ListClosesAfterThePointerLeftAndStaysWhenItReturns)
{
    kwxDropDown* d = make(5);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    wxPoint pointer = list->ClientToScreen(wxPoint(400, 400));
    // The list asks this function where the pointer is. It returns the local variable by
    // reference, so moving the variable moves the pointer, whatever the real mouse does.
    list->pointerOnScreen = [&pointer] { return pointer; };
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    list->OnMouseLeaving(leave);
    ASSERT_TRUE(list->getCloseTimer().IsRunning());
    EXPECT_EQ(list->getCloseTimer().GetInterval(), 500);
    EXPECT_TRUE(list->getCloseTimer().IsOneShot());
    // Back inside before the check: stays open.
    pointer = list->ClientToScreen(wxPoint(20, 20));
    // Stands in for the close timer, whose interval and one-shot mode were checked above; the
    // handler is then called directly.
    wxTimer timer;
    wxTimerEvent tick(timer);
    list->OnTimer(tick);
    runQueued();
    EXPECT_EQ(d->getExpanded(), list);
    // Outside at the check: closed.
    list->OnMouseLeaving(leave);
    // Five pixels left of the window. The position at the moment of the check decides, not the
    // fact that the pointer once left.
    pointer = list->ClientToScreen(wxPoint(-5, 20));
    list->OnTimer(tick);
    runQueued();
    EXPECT_EQ(d->getExpanded(), nullptr);
    selected.clear();
    runQueued();
    EXPECT_TRUE(selected.empty());
}

TEST_F(DropDownGui, ThumbDragScrollsByItsShareOfTheTrack)
{
    kwxDropDown* d = make(40);
    d->SelectByIndex(0);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    list->composeFrame();
    const wxRect thumb = list->getThumb();
    // At top row 0 the thumb starts at the upper end of the track; the point (292, 20) used below
    // lies on it.
    EXPECT_EQ(thumb, wxRect(288, 4, 12, 91));
    wxMouseEvent row = mouseAt(wxEVT_MOTION, 50, 10);
    // A row is hovered first, so the move to the thumb has to change the hot part.
    list->OnMouseMove(row);
    wxMouseEvent onThumb = mouseAt(wxEVT_MOTION, 292, 20);
    list->OnMouseMove(onThumb);
    EXPECT_TRUE(list->isOverThumb());
    EXPECT_FALSE(list->hasCanvas()); // the hot thumb is drawn anew
    wxMouseEvent grab = mouseAt(wxEVT_LEFT_DOWN, 292, 20);
    list->OnMouseClick(grab);
    EXPECT_TRUE(list->isDragging());
    struct Case
    {
        int y, top;
    };
    // top = trunc(40 / 240 * (y - 20) + 0), limited to 0..25.
    const Case cases[] = {{50, 5}, {80, 10}, {20, 0}, {500, 25}, {-100, 0}};
    for (const Case& c : cases) {
        wxMouseEvent drag = mouseAt(wxEVT_MOTION, 292, c.y);
        list->OnMouseMove(drag);
        EXPECT_EQ(list->getTopRow(), c.top) << c.y;
    }
    wxMouseEvent up = mouseAt(wxEVT_LEFT_UP, 292, 20);
    list->OnMouseUp(up);
    EXPECT_FALSE(list->isDragging());
}

TEST_F(DropDownGui, DisabledFaceFadesTowardsTheBackground)
{
    // Two controls alike in size, colours and selection. They differ only in being enabled, so any
    // difference between the images comes from the fade.
    kwxDropDown* on = make(3);
    on->SelectByIndex(1);
    ASSERT_TRUE(on->composeNow());
    kwxDropDown* off = make(3);
    off->SelectByIndex(1);
    off->Enable(false);
    ASSERT_TRUE(off->composeNow());
    // The background (20, 20, 20) at 0.67 over the finished face.
    const kwxBitmap* a = on->getCanvas();
    const kwxBitmap* b = off->getCanvas();
    // Samples three points of the face and compares channels 1 to 3. A value of 200 should become
    // 200 * 0.33 + 13.4 = 79.4; the tolerance of 2 leaves room for rounding.
    for (const wxPoint& p : {wxPoint(5, 5), wxPoint(100, 12), wxPoint(240, 6)})
        for (int ch = 1; ch < 4; ++ch)
            EXPECT_NEAR(b->at(p.x, p.y)[ch], a->at(p.x, p.y)[ch] * 0.33f + 20 * 0.67f, 2.0f) << p.x << "," << p.y;
}

TEST_F(DropDownGui, PressOutsideChecksAfter100ms)
{
    kwxDropDown* d = make(5);
    ASSERT_TRUE(d->composeNow());
    kwxDropDownExpanded2* list = openList(d);
    ASSERT_NE(list, nullptr);
    list->composeFrame();
    wxMouseEvent move = mouseAt(wxEVT_MOTION, 50, 10);
    list->OnMouseMove(move);
    // The five rows make the list 88 high, so y 400 is well below it.
    wxMouseEvent outside = mouseAt(wxEVT_LEFT_DOWN, 50, 400);
    list->OnMouseClick(outside);
    EXPECT_TRUE(list->getCloseTimer().IsRunning());
    EXPECT_EQ(list->getCloseTimer().GetInterval(), 100);
    // The press only starts the check, after 100 ms instead of the 500 used when the pointer
    // leaves; the list is still open here.
    EXPECT_EQ(d->getExpanded(), list);
}

TEST_F(DropDownGui, RealClicksOpenTheListAndChoose)
{
    kwxDropDown* d = make(20);
    d->SelectByIndex(0);
    // Paints the control at once, so that its face exists when the real click arrives.
    d->Refresh();
    d->Update();
    frame->Raise();
    // A click before the frame is on the screen goes to whatever lies there.
    ASSERT_TRUE(kwxSettleWindow(frame));
    wxUIActionSimulator sim;
    const wxPoint arrow = d->ClientToScreen(wxPoint(232, 12));
    sim.MouseMove(arrow);
    // A simulated move takes effect later. Clicking before the pointer has arrived would hit
    // another place.
    ASSERT_TRUE(waitFor("the pointer on the arrow", [&] { return wxGetMousePosition() == arrow; }));
    sim.MouseClick();
    ASSERT_TRUE(waitFor("the list to open", [&] { return d->getExpanded() != nullptr && d->getExpanded()->IsShown(); }));
    kwxDropDownExpanded2* list = d->getExpanded();
    ASSERT_TRUE(kwxSettleWindow(list));
    // 4 + 64 + 8 = 76 is the middle of row 4, which is the item with the same number as the list
    // is not sorted here.
    sim.MouseMove(list->ClientToScreen(wxPoint(60, 4 + 16 * 4 + 8)));
    EXPECT_TRUE(waitFor("the pointer on the fifth row", [&] { return list->getHoverRow() == 4; }));
    selected.clear();
    // The choice is applied by the 100 ms timer after the list closed.
    wxStopWatch sw;
    sim.MouseClick();
    EXPECT_TRUE(waitFor("the list to close", [&] { return d->getExpanded() == nullptr; }));
    EXPECT_TRUE(waitFor("the chosen row", [&] { return !selected.empty(); }));
    // The watch started before the click. 40 ms is well under the timer's 100, so it leaves slack
    // but still fails if the choice is applied at once.
    EXPECT_GE(sw.Time(), 40);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(d->getSelected(), 4);
}

// Escape from the real keyboard closes an open list and chooses nothing, as
// on every desktop; the list never takes the focus from the drop-down.
TEST_F(DropDownGui, RealEscapeClosesTheOpenListWithoutChoosing)
{
    kwxDropDown* d = make(20);
    // Item 3 is selected while the pointer will rest on row 6, so a choice made by mistake would
    // show.
    d->SelectByIndex(3);
    d->Refresh();
    d->Update();
    frame->Raise();
    // A click before the frame is on the screen goes to whatever lies there.
    ASSERT_TRUE(kwxSettleWindow(frame));
    wxUIActionSimulator sim;
    const wxPoint arrow = d->ClientToScreen(wxPoint(232, 12));
    sim.MouseMove(arrow);
    ASSERT_TRUE(waitFor("the pointer on the arrow", [&] { return wxGetMousePosition() == arrow; }));
    sim.MouseClick();
    ASSERT_TRUE(
        waitFor("the list to open", [&] { return d->getExpanded() != nullptr && d->getExpanded()->IsShown(); }));
    kwxDropDownExpanded2* list = d->getExpanded();
    ASSERT_TRUE(kwxSettleWindow(list));
    // The pointer rests on a row, so that only the key can close the list.
    sim.MouseMove(list->ClientToScreen(wxPoint(60, 4 + 16 * 6 + 8)));
    EXPECT_TRUE(waitFor("the pointer on the seventh row", [&] { return list->getHoverRow() == 6; }));
    selected.clear();
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(waitFor("the list to close", [&] { return d->getExpanded() == nullptr; }))
        << "the list stayed open after Escape";
    // Three times the choice timer's 100 ms: nothing may be chosen within it.
    pump(300);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(d->getSelected(), 3);
}

// ---- editor ---------------------------------------------------------------------------------------

TEST_F(DropDownGui, EditorEnterStoresEscapeDoesNot)
{
    // answer closes the editor in one of the possible ways; text is the item's name afterwards and
    // events the number of edit events posted.
    struct Case
    {
        std::function<void(kwxDropDownEditable*)> answer;
        const char* text;
        size_t events;
    };
    // Enter and the OK button store the text. Escape, on either of its two routes, and a press
    // outside the dialog drop it. Enter on an unchanged text stores nothing new and so posts
    // nothing.
    const Case cases[] = {
        {[](kwxDropDownEditable* e) { e->textCtrl()->SetValue("Renamed"); pressEnter(e); }, "Renamed", 1},
        {[](kwxDropDownEditable* e) { e->textCtrl()->SetValue("Renamed"); sendKey(e, WXK_ESCAPE); }, "Name", 0},
        {[](kwxDropDownEditable* e) { pressEnter(e); }, "Name", 0},
        {[](kwxDropDownEditable* e) {
             // Escape as the dialog's key hook sees it first.
             e->textCtrl()->SetValue("Renamed");
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             e->OnCharHook(key);
         },
         "Name", 0},
        {[](kwxDropDownEditable* e) {
             e->textCtrl()->SetValue("Renamed");
             wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_PRESS_OK"));
             e->ProcessWindowEvent(ok);
         },
         "Renamed", 1},
        {[](kwxDropDownEditable* e) {
             e->textCtrl()->SetValue("Renamed");
             // (-5, -5) is relative to the dialog and lies outside its upper left corner.
             wxMouseEvent outside = mouseAt(wxEVT_LEFT_DOWN, -5, -5);
             e->OnMouseClick(outside);
         },
         "Name", 0},
    };
    for (const Case& c : cases) {
        kwxDropDown* d = make(0, true);
        d->AppendRegular("Name", 4, true);
        ASSERT_TRUE(d->composeNow());
        EditorHook hook;
        hook.action = c.answer;
        // The press returns only after the editor has closed, so the hook needs to be registered
        // just around it.
        hook.Register();
        edited.clear();
        press(d, 100, 12); // the text zone right of the extra box
        hook.Unregister();
        runQueued();
        EXPECT_EQ(hook.shown, 1);
        EXPECT_EQ(d->GetSelectionByString(), c.text);
        EXPECT_EQ(edited.size(), c.events) << c.text;
        d->Destroy();
    }
}

TEST_F(DropDownGui, EditOfAnItemThatWentAwayIsDropped)
{
    kwxDropDown* d = make(0, true);
    d->AppendRegular("Name", 4, true);
    ASSERT_TRUE(d->composeNow());
    EditorHook hook;
    // While the editor is open the program replaces the item being edited by another, which is
    // selected. Enter must not put the typed name on the new item.
    hook.action = [d](kwxDropDownEditable* e) {
        d->Clear();
        d->AppendRegular("Other", 5, true);
        e->textCtrl()->SetValue("Renamed");
        pressEnter(e);
    };
    hook.Register();
    d->startUserEdit();
    hook.Unregister();
    runQueued();
    EXPECT_EQ(d->GetSelectionByString(), "Other");
    EXPECT_TRUE(edited.empty());
    // Not editable: no editor.
    kwxDropDown* fixed = make(3);
    fixed->SelectByIndex(0);
    EditorHook none;
    // Should an editor open here by mistake, this closes it, and the test fails on the count
    // instead of hanging.
    none.action = [](kwxDropDownEditable* e) { pressEnter(e); };
    none.Register();
    fixed->startUserEdit();
    none.Unregister();
    EXPECT_EQ(none.shown, 0);
}

TEST_F(DropDownGui, SkinHandlerReadsItsAttributes)
{
    const wxString xrc =
        "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">"
        "<object class=\"wxPanel\" name=\"IDS_DD_PANEL\"><size>400,100</size>"
        "<object class=\"kwxDropDown\" name=\"IDS_DD\"><pos>5,5</pos><size>256,24</size>"
        "<BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type><HSL_MODIFIERS>0 0 0</HSL_MODIFIERS>"
        "<kwxToolTip>Programs</kwxToolTip><Editable>1</Editable><Extra>1</Extra></object></object></resource>";
    wxStringInputStream in(xrc);
    // The resource system takes over the document and deletes it, so the test must not.
    auto* doc = new wxXmlDocument(in);
    ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(doc, "IDS_DD_DOC"));
    // Builds the panel through the handler that SetUpTestSuite registered; without that the
    // drop-down class would be unknown to the loader.
    wxPanel* loaded = wxXmlResource::Get()->LoadPanel(panel, "IDS_DD_PANEL");
    ASSERT_NE(loaded, nullptr);
    auto* d = dynamic_cast<kwxDropDown*>(loaded->FindWindow(XRCID("IDS_DD")));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isEditable());
    EXPECT_TRUE(d->displaysExtra());
    EXPECT_EQ(d->getToolTipFormat(), "Programs");
    // The skin text does not ask for this style, so it has to come from the handler or the
    // control.
    EXPECT_TRUE(d->HasFlag(wxWANTS_CHARS));
    loaded->Destroy();
}
