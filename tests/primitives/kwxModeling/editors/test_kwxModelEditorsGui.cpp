// The model editors' windows in a real GUI application, on the build's skin:
// the overview driven by the pointer (hover, click on a component opens its
// editor, what follows each editor), the tube editor's "Apply" order and its
// plots, the filter-band editor's locks and marks and a slider drag that
// reaches the running filter, the signal-I/O editor's boxes, the internal
// page. Needs a display (run under xvfb-run); skipped without one.
#include "kwxBuildPath.h"
#include "kwxWindowGrab.h"
#include "II_kwxcTube.h"
#include "Tubeinternalproperties.h"
#include "TweakModuleGenfilter.h"
#include "TweakModuleSignalIO.h"
#include "TweakModuleTubeV2.h"
#include "kwxAutoGraph.h"
#include "kwxBodeFlogger.h"
#include "kwxDirectories.h"
#include "kwxFakeCoreAccess.h"
#include "kwxSlider.h"
#include "kwxSliderRowsCheck.h"
#include "kwxTweakEditorTable.h"
#include "kwxcSignalIO.h"
#include "kwxcTube3.h"
#include "tweakModuleDialog.h"
#include "../../kwxControl/kwxControlTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kwxcontroltest::waitFor;

// Set once per suite by SetUpTestSuite. SetUp skips each test while it is false, and
// TearDownTestSuite cleans wx up only when it is true, so a failed start is never followed by a
// cleanup.
bool g_guiUp = false;

// Runs body inside the next modal loop of a dialog of type T, once the dialog
// is on the screen (a pointer moved there before it is mapped hovers
// nothing); the body ends it.
template <typename T>
void whenModal(std::function<void(T*)> body, bool* ran)
{
    // CallAfter only queues the work, so whenModal has to be called before ShowModal or before a
    // handler that opens the dialog. The body is copied, but ran and whatever the body captures by
    // reference must outlive the modal loop.
    wxTheApp->CallAfter([body, ran] {
        T* dialog = nullptr;
        waitFor("the dialog's modal loop", [&] {
            // The scan does not stop at a match, so the last modal dialog of type T in the list is
            // the one taken.
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal())
                    dialog = d;
            return dialog != nullptr;
        });
        // Without a dialog the body is skipped and *ran stays false, which the callers' checks on
        // ran turn into a failure.
        if (dialog == nullptr)
            return;
        // A failed expectation here is recorded but does not stop the run: the body still has to
        // execute, because it is what ends the modal loop.
        EXPECT_TRUE(kwxSettleWindow(dialog)) << "the dialog never showed";
        kwxcontroltest::settle();
        body(dialog);
        *ran = true;
    });
}


// Steps driven by a timer in whatever modal loop runs: each step waits for
// its condition, then acts (a pointer move or click; it may let the window it
// clicks on settle first, while this script's timer sits the wait out).
class Script : public wxEvtHandler
{
public:
    // One unit of a script. An empty ready counts as fulfilled, so such a step acts at the next
    // tick.
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // The timer starts here, so a script is built before the modal loop it drives. It ticks every
    // 30 ms and each tick performs at most one step, so consecutive steps are separated by at
    // least one return to the event loop.
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps)), m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        m_timer.Start(30);
    }
    // Stopping the timer keeps a late tick from reaching steps whose captured locals are about to
    // go, also when the script ends with steps left over.
    ~Script() override { m_timer.Stop(); }
    // Turns true as soon as the last step begins, since the index moves on before the action runs.
    bool finished() const { return m_next >= m_steps.size(); }

private:
    void tick()
    {
        // While an action is still running, ticks from a nested loop are dropped. An action must
        // therefore return before the next step can run: a click that opens a dialog is posted to
        // the window system and handled later, rather than calling the handler directly.
        if (finished() || m_busy)
            return;
        // A condition that does not hold yet costs nothing: the index stays and the same step is
        // asked again at the next tick.
        if (m_steps[m_next].ready && !m_steps[m_next].ready())
            return;
        m_busy = true; // an action may open a modal loop that ticks on
        // The index advances before the action, so finished() is already true while the last step
        // ends the outer modal loop.
        const std::size_t step = m_next++;
        m_steps[step].act();
        m_busy = false;
        if (finished())
            m_timer.Stop();
    }
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_busy = false;
    wxTimer m_timer;
};

// The modal dialog of type T once the window manager has mapped it.
template <typename T>
T* modal()
{
    // Unlike whenModal this does not wait. It answers for the present moment and returns the first
    // match, so a script's ready conditions can poll it for both the opening and the closing of a
    // dialog.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal() && kwxIsViewable(d))
            return d;
    return nullptr;
}

// A click on a client point of a window once its top level has settled (the
// window manager may move it onto the screen): a click before that would land
// on whatever lies below. What the click starts runs after the step.
void pressAt(wxWindow* window, wxPoint client)
{
    EXPECT_TRUE(kwxSettleWindow(window)) << "the window never settled";
    wxUIActionSimulator sim;
    // The conversion to screen coordinates comes after the settling, because a move by the window
    // manager would make an earlier result stale.
    sim.MouseMove(window->ClientToScreen(client));
    sim.MouseClick();
}

// Clicks the middle of a control through pressAt; a control of 80 x 30 is hit at (40, 15).
void press(wxWindow* control)
{
    const wxSize s = control->GetSize();
    pressAt(control, wxPoint(s.x / 2, s.y / 2));
}

// Moves the pointer to a client point of a window and clicks there.
void clickAt(wxWindow* window, wxPoint client)
{
    // The counterpart of pressAt for bodes run by whenModal, where the dialog has already settled.
    // The move and the click are each checked, so input that did not arrive is reported here and
    // not only by a later timeout.
    wxUIActionSimulator sim;
    EXPECT_TRUE(kwxcontroltest::movePointer(sim, window->ClientToScreen(client)));
    EXPECT_TRUE(kwxcontroltest::realClick(sim));
}

// Same midpoint as press, but through the checked move and click of clickAt.
void clickOn(wxWindow* control)
{
    const wxSize s = control->GetSize();
    clickAt(control, wxPoint(s.x / 2, s.y / 2));
}

// Other GUI tests may open frames at the top left of the shared display
// while this one runs: the windows driven by the pointer go to the bottom right.
void toBottomRight(wxWindow* window)
{
    // On a screen of 1280 x 1024 a window of 780 x 500 goes to (500, 524). A window larger than
    // the screen is held at 0 so that its top left corner stays reachable. The size is read at the
    // call, so the content should be laid out first.
    const wxSize screen = wxGetDisplaySize();
    const wxSize size = window->GetSize();
    window->Move(std::max(0, screen.x - size.x), std::max(0, screen.y - size.y));
}

// What a registered opener saw when it was called. The entry points into the overview's own list
// and is valid as long as that overview; the calls are a copy, because the module's list is
// cleared and grows afterwards.
struct Opened
{
    int type = 0;
    TWEAK_PARAM* entry = nullptr;
    II_miscCoreAccess* module = nullptr;
    std::vector<std::string> callsBefore; // the module's calls when the editor ran
};

// Gives each test a fresh frame, a tube record with a stage set up from it, a filter record with a
// running filter set from it, and a fake module that lists both as components. Editors change the
// records, and the tests then look at whether and how the change reached the running objects and
// which calls the module received.
class ModelEditorsGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A wx assertion becomes a test failure with its place and message instead of a dialog
        // that would block the run.
        g_guiUp = kwxcontroltest::startGui("test_kwxModelEditorsGui", [](const wxString& file, int line,
                                                                           const wxString& func, const wxString& cond,
                                                                           const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (g_guiUp)
            g_resourceDirectory = KVN_TEST_DATA_DIR;
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
    void SetUp() override
    {
        // The skip leaves SetUp here, before a frame exists. TearDown still runs after a skip,
        // which is why it tests the frame for null.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        frame = new wxFrame(nullptr, wxID_ANY, "editors", wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        tube.tubeType = 1;
        kwxcTube3<float, 0>::loadTemplate(1, tube);
        // Set after the template, so the tests start from configuration 0 whatever the template
        // wrote.
        tube.configuration = 0;
        // The stage is set up from the record as it stands now. Tests that later change the tube
        // rely on the stage keeping this state until something sets it up again.
        stage.setup(48000.0f, &tube);
        filter.type = 1;
        filter.frequency = 1000.0f;
        filter.q = 0.7f;
        running.setSamplerate(48000.0f);
        running.set(&filter);
        // The closure captures the fixture, so the list gets pointers to its members. Note the
        // different argument order of the two addTweak forms: the tube's caption comes second, the
        // filter's comes fourth.
        module.entries = [this](kwxTweakList& list) {
            list.addTweak(&tube, "Triode (V1A)", &stage, 0, 0);
            ++list.tweakColumn;
            list.addTweak(&filter, &running, 1, "Bright filter", 0);
        };
    }
    void TearDown() override
    {
        // Destroy defers the deletion of a top-level window; the settling that follows gives the
        // event loop the chance to carry it out before the next test.
        if (frame != nullptr)
            frame->Destroy();
        kwxcontroltest::settle();
        // Registrations outlive a test, and an opener may hold references to that test's locals.
        // Clearing both keeps the next test from calling into a dead stack frame.
        kwxRegisterTweakEditor(kwxTweakList::kTube, nullptr);
        kwxRegisterTweakEditor(kwxTweakList::kFilterFloat, nullptr);
    }
    // Looks a component up by type because the list also holds the board's own entries, so its
    // position is not simply the order of the addTweak calls. Returns the first match, or -1.
    static int indexOf(tweakModuleDialog& overview, int type)
    {
        const auto& entries = overview.tweaks().entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].type == type)
                return static_cast<int>(i);
        return -1;
    }
    // An entry's place is given on the board; adding the board's offset gives the dialog's client
    // point that a click needs. The index must not be -1, since it is cast to an unsigned type,
    // and the places must have been laid out by then.
    static wxPoint centreOf(tweakModuleDialog& overview, int index)
    {
        const TWEAK_PARAM& e = overview.tweaks().entries[static_cast<std::size_t>(index)];
        return wxPoint(e.x + kwxBoardOffset, e.y + kwxBoardOffset);
    }

    wxFrame* frame = nullptr;
    TUBE_SET tube{};
    kwxcTube3<float, 0> stage;
    GENFILTER_SET filter{};
    kwxcGenfilter<float, 0> running;
    kwxFakeCoreAccess module;
};

TEST_F(ModelEditorsGui, AModuleWithoutComponentsShowsTheNoteOnTheBoard)
{
    kwxFakeCoreAccess empty;
    tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &empty);
    const auto& e = overview.tweaks().entries;
    // Even a module without components yields eight entries: the board's own pictures, with the
    // note at index 6 and the top row at indices 0 to 4.
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[6].picture, "tweak_none.png");
    EXPECT_EQ(e[6].label, "No editable components...");
    const kwxBitmap* board = overview.composeBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetWidth(), 750);
    EXPECT_EQ(board->GetHeight(), 402);
    // The layout fits the dialog to the board and the button row.
    EXPECT_GE(overview.GetClientSize().x, 760);
    for (const TWEAK_PARAM& t : e)
        EXPECT_GT(overview.pictureSize(t.picture).w, 0) << t.picture;
    // The top row stays within its 70 pixels.
    for (int i = 0; i < 5; ++i)
        EXPECT_LE(overview.pictureSize(e[std::size_t(i)].picture).h, 70);
    // Hit testing works on the same places the board was composed with: a point 5 pixels right of
    // and below the note's place must give the note's index.
    EXPECT_EQ(overview.mouseInsideWhichTweakRect(e[6].x + 5, e[6].y + 5), 6);
}

TEST_F(ModelEditorsGui, TheMouseHoversAndAClickOpensTheComponentsEditor)
{
    std::vector<Opened> opened;
    // Stands in for both editors: it notes what it was given and returns at once, so the overview
    // proceeds as if an editor had been closed immediately.
    auto opener = [&](kwxTweakEditorContext& c) {
        opened.push_back({c.entry->type, c.entry, c.module, module.calls});
    };
    kwxRegisterTweakEditor(kwxTweakList::kTube, opener);
    kwxRegisterTweakEditor(kwxTweakList::kFilterFloat, opener);

    tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &module);
    toBottomRight(&overview);
    const int tubeIndex = indexOf(overview, kwxTweakList::kTube);
    const int filterIndex = indexOf(overview, kwxTweakList::kFilterFloat);
    ASSERT_GE(tubeIndex, 0);
    ASSERT_GE(filterIndex, 0);
    bool ran = false;
    // Starts at -2 because -1 already means that nothing is hovered; a value never written can
    // then satisfy neither check.
    int hovered = -2, away = -2;
    std::vector<std::string> afterTube, afterFilter;
    whenModal<tweakModuleDialog>(
        [&](tweakModuleDialog* d) {
            wxUIActionSimulator sim;
            sim.MouseMove(d->ClientToScreen(centreOf(*d, tubeIndex)));
            EXPECT_TRUE(waitFor("the tube under the pointer", [&] { return d->hoverIndex() == tubeIndex; }));
            hovered = d->hoverIndex();
            sim.MouseMove(d->ClientToScreen(wxPoint(700, 300))); // bare board
            EXPECT_TRUE(waitFor("the bare board under the pointer", [&] { return d->hoverIndex() == -1; }));
            away = d->hoverIndex();

            // Cleared before each click, so the calls collected afterwards belong to that one
            // component.
            module.calls.clear();
            clickAt(d, centreOf(*d, tubeIndex));
            EXPECT_TRUE(waitFor("the tube's editor", [&] { return opened.size() == 1; }));
            afterTube = module.calls;
            module.calls.clear();
            clickAt(d, centreOf(*d, filterIndex));
            EXPECT_TRUE(waitFor("the filter's editor", [&] { return opened.size() == 2; }));
            afterFilter = module.calls;
            // A click on the bare board opens nothing.
            clickAt(d, wxPoint(700, 300));
            d->EndModal(0);
        },
        &ran);
    overview.ShowModal();
    ASSERT_TRUE(ran);
    EXPECT_EQ(hovered, tubeIndex);
    EXPECT_EQ(away, -1);
    // Still two after the third click, the one on the bare board.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].type, kwxTweakList::kTube);
    // The pointer itself is compared: the editor must receive the overview's own entry and not a
    // copy.
    EXPECT_EQ(opened[0].entry, &overview.tweaks().entries[std::size_t(tubeIndex)]);
    EXPECT_EQ(opened[0].entry->record, &tube);
    EXPECT_EQ(opened[0].module, &module);
    // Together with the next check this fixes the order: the module is left alone until the tube's
    // editor returns, and is then unprepared and prepared again.
    EXPECT_TRUE(opened[0].callsBefore.empty()); // nothing before the editor ran
    EXPECT_EQ(afterTube, (std::vector<std::string>{"unprepare", "prepare"}));
    EXPECT_EQ(opened[1].type, kwxTweakList::kFilterFloat);
    EXPECT_EQ(opened[1].entry->record, &filter);
    EXPECT_TRUE(afterFilter.empty());
}

TEST_F(ModelEditorsGui, TheRealEditorsOpenAndOnlyTheTubeEditorIsFollowedByARePrepare)
{
    // Puts the real editors in place of the recording ones. They open modal loops of their own
    // inside the overview's, so a timer-driven script is used here instead of a single whenModal
    // body.
    kwxRegisterModelEditors();
    tweakModuleDialog overview(frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &module);
    toBottomRight(&overview);
    const int tubeIndex = indexOf(overview, kwxTweakList::kTube);
    const int filterIndex = indexOf(overview, kwxTweakList::kFilterFloat);
    wxString tubeCaption, filterCaption;
    std::vector<std::string> afterTube, afterFilter;
    wxStopWatch settle;
    Script script({
        {[] { return modal<tweakModuleDialog>() != nullptr; },
         [&] {
             // The entries have their places once the board is painted.
             EXPECT_TRUE(kwxSettleWindow(&overview));
             // Drops whatever opening and painting the overview may have recorded, so that what
             // follows belongs to the tube editor.
             module.calls.clear();
             pressAt(&overview, centreOf(overview, tubeIndex));
         }},
        {[] { return modal<TweakModuleTubeV2>() != nullptr; },
         [&] {
             TweakModuleTubeV2* editor = modal<TweakModuleTubeV2>();
             tubeCaption = editor->GetTitle();
             press(editor->FindWindow(TweakModuleTubeV2Core::kDoneId));
         }},
        {[&] { return modal<TweakModuleTubeV2>() == nullptr && !module.calls.empty(); },
         [&] {
             afterTube = module.calls;
             module.calls.clear();
             pressAt(&overview, centreOf(overview, filterIndex));
         }},
        {[] { return modal<TweakModuleGenfilter>() != nullptr; },
         [&] {
             TweakModuleGenfilter* editor = modal<TweakModuleGenfilter>();
             filterCaption = editor->GetTitle();
             press(editor->FindWindow(TweakModuleGenfilterCore::kDoneId));
             // Started right after the click on "Done"; the next step needs 150 ms to pass as well
             // as the dialog to be gone, which leaves time for an unwanted re-prepare to show up.
             settle.Start();
         }},
        // Nothing more than the lock may follow the filter editor: the time is the check.
        {[&] { return modal<TweakModuleGenfilter>() == nullptr && settle.Time() > 150; },
         [&] {
             afterFilter = module.calls;
             overview.EndModal(0);
         }},
    });
    overview.ShowModal();
    // Guards against the overview ending early: unless all five steps began, the captions and call
    // lists below would be incomplete.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(tubeCaption, "Triode (V1A)");
    EXPECT_EQ(filterCaption, "Bright filter");
    EXPECT_EQ(afterTube, (std::vector<std::string>{"unprepare", "prepare"}));
    // The filter editor may take the engine's lock; it never re-prepares.
    for (const std::string& call : afterFilter)
        EXPECT_TRUE(call == "enter" || call == "leave") << call;
}

TEST_F(ModelEditorsGui, ApplySkipsEntersSetsUpStopsSkippingAndLeaves)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
    tube.cathodeResistor = 1.5f;
    editor.setStruct(&tube, &module, &stage, 1, 0);
    toBottomRight(&editor);
    // A change not yet applied reaches the stage only through "Apply".
    tube.cathodeCapacitor = 0.68f;
    editor.setStruct();
    bool ran = false;
    std::string captionAfter;
    whenModal<TweakModuleTubeV2>(
        [&](TweakModuleTubeV2* e) {
            // What setStruct recorded is dropped, so the comparison below covers the click on
            // "Apply" alone.
            module.calls.clear();
            clickOn(e->applyButton());
            EXPECT_TRUE(waitFor("the apply's calls", [&] { return module.calls.size() >= 4; }));
            captionAfter = e->bypassCaption()->GetLabel().utf8_string();
            e->EndModal(0);
        },
        &ran);
    editor.ShowModal();
    ASSERT_TRUE(ran);
    // The whole list is compared, so an extra call fails too. "unskip" stands before "leave":
    // skipping ends while the lock is still held, so processing resumes on a stage that is
    // completely set up.
    EXPECT_EQ(module.calls, (std::vector<std::string>{"skip", "enter", "unskip", "leave"}));
    // The expected text is built from the stage's own values after the apply, which ties the
    // caption to the running stage and not merely to the record.
    EXPECT_EQ(captionAfter, TweakModuleTubeV2Core::bypassCaption(true, stage.getBypassFrequency(), stage.getBypassDB()));
}

// Opened, the editor shows the stage's corner frequencies at once, not "??"
// until the first Apply.
TEST_F(ModelEditorsGui, TheTubeEditorOpensWithItsFrequencies)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
    editor.setStruct(&tube, &module, &stage, 1, 0);
    toBottomRight(&editor);
    bool ran = false;
    std::string shown;
    whenModal<TweakModuleTubeV2>(
        [&](TweakModuleTubeV2* e) {
            shown = e->bypassCaption()->GetLabel().utf8_string();
            e->EndModal(0);
        },
        &ran);
    editor.ShowModal();
    ASSERT_TRUE(ran);
    EXPECT_EQ(shown.find("??"), std::string::npos) << shown;
}

TEST_F(ModelEditorsGui, TheTubeEditorShowsTheStageKindAndRescalesBetweenOutputConfigurations)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Output stage");
    // The record must hold the type, the configuration and the load before setStruct, since the
    // checks right after it expect the editor's boxes, label and slider range to follow from them.
    tube.tubeType = 15;
    tube.configuration = 3;
    tube.plateLoad = 4.0f;
    editor.setStruct(&tube, &module, &stage, 1, 0);
    toBottomRight(&editor);
    EXPECT_EQ(editor.templateChoice()->GetCount(), 8u);
    EXPECT_FALSE(editor.plateFollower()->IsEnabled());
    EXPECT_TRUE(editor.singleEnded()->GetValue());
    EXPECT_EQ(editor.slider(TweakModuleTubeV2Core::kPlateLoad)->getLabel(), "Transformer impedance (Z)");
    EXPECT_FLOAT_EQ(editor.slider(TweakModuleTubeV2Core::kPlateLoad)->getMax(), 10.0f);
    bool ran = false;
    float afterPush = 0.0f, afterSingle = 0.0f;
    whenModal<TweakModuleTubeV2>(
        [&](TweakModuleTubeV2* e) {
            clickOn(e->pushPull());
            // The record is the signal that the click was handled: configuration 2 is push-pull
            // and 3 is single ended.
            EXPECT_TRUE(waitFor("push-pull", [&] { return int(tube.configuration) == 2; }));
            afterPush = tube.plateLoad;
            clickOn(e->singleEnded());
            EXPECT_TRUE(waitFor("single ended", [&] { return int(tube.configuration) == 3; }));
            afterSingle = tube.plateLoad;
            e->EndModal(0);
        },
        &ran);
    editor.ShowModal();
    ASSERT_TRUE(ran);
    // The load is rescaled by four between the two: 4.0 single ended becomes 1.0 in push-pull, and
    // going back gives 4.0 again, so a round trip loses nothing.
    EXPECT_FLOAT_EQ(afterPush, 1.0f);
    EXPECT_FLOAT_EQ(afterSingle, 4.0f);
    // Argument 0: no feedback slider.
    EXPECT_EQ(editor.slider(TweakModuleTubeV2Core::kPlateGridFeedback), nullptr);
}

TEST_F(ModelEditorsGui, TheTransferPlotOfAPlateFollowerHasFourLinesAndTheWholeCurve)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
    editor.setStruct(&tube, &module, &stage, 1, 0);
    bool ran = false;
    int lines = 0, points = 0, plotTop = 0;
    wxString caption;
    std::vector<std::pair<wxString, wxRect>> legend;
    // Prepared before the click handler is called below. The handler returns once this body has
    // ended the graph's modal loop, so the locals are filled when the checks run.
    whenModal<kwxAutoGraph>(
        [&](kwxAutoGraph* g) {
            caption = g->GetTitle();
            ASSERT_TRUE(kwxSettleWindow(g));
            for (const VALUE_ANNOTATION& a : g->graph->annotations)
                lines += a.text.empty() ? 0 : 1;
            // The graph draws other texts as well; matching them against the non-empty annotations
            // keeps just the legend lines with the rectangles they were drawn in. This needs a
            // painted graph, hence the settling before it.
            for (const auto& drawn : g->graph->drawnTexts())
                for (const VALUE_ANNOTATION& a : g->graph->annotations)
                    if (!a.text.empty() && drawn.first == a.text)
                        legend.push_back(drawn);
            points = g->graph->curves[0].count;
            plotTop = g->graph->marginY[0];
            g->EndModal(0);
        },
        &ran);
    wxCommandEvent click;
    editor.OnButtonTransferClick(click);
    ASSERT_TRUE(ran);
    EXPECT_EQ(caption, "Tube transfer function");
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(points, 4096);
    // The legend at the top right stays above the plot's top grid line.
    ASSERT_EQ(legend.size(), 4u);
    // Screen rows count downwards, so a bottom smaller than the plot's top margin means that the
    // line lies above the plot.
    for (const auto& [text, rect] : legend)
        EXPECT_LT(rect.GetBottom(), plotTop) << text;
}

// The tube editor's Transfer and Bode windows as the player sees them: read
// from the X server with XGetImage on each window, at its size, not blank.
TEST_F(ModelEditorsGui, TheTransferAndBodeWindowsShowWholeOnTheScreen)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
    editor.setStruct(&tube, &module, &stage, 1, 0);
    // Pairs a name, used for the failure trace and for the screenshot, with the handler that opens
    // the window.
    struct Case
    {
        const char* shot;
        std::function<void(wxCommandEvent&)> press;
    };
    const Case cases[] = {
        {"tool-transfer", [&](wxCommandEvent& e) { editor.OnButtonTransferClick(e); }},
        {"tool-bode", [&](wxCommandEvent& e) { editor.OnButton2Click(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        bool ran = false;
        whenModal<kwxAutoGraph>(
            [&](kwxAutoGraph* g) {
                ASSERT_TRUE(kwxSettleWindow(g));
                const kwxWindowGrab shot = kwxGrabWindow(g);
                ASSERT_TRUE(shot.ok()) << shot.error;
                // Saved before the checks on size and colours, so the picture is there to look at
                // when one of them fails.
                shot.writePng(kwxScreenshotPath(c.shot));
                EXPECT_EQ(wxSize(shot.width, shot.height), g->GetClientSize());
                // The graph of 512 x 400 with its border of 5.
                EXPECT_GE(shot.width, 522);
                EXPECT_GE(shot.height, 410);
                EXPECT_FALSE(shot.isOneColour());
                const wxRect r(g->graph->GetPosition(), g->graph->GetSize());
                // Counts colours within the graph's rectangle alone: buttons or a border around an
                // empty graph would already satisfy the check on the whole window.
                EXPECT_GT(shot.distinctColours(r.x, r.y, r.width, r.height), 8) << "the graph is blank";
                g->EndModal(0);
            },
            &ran);
        wxCommandEvent click;
        c.press(click);
        // An expectation rather than an assertion, so the Bode window is still examined when the
        // transfer window fails.
        EXPECT_TRUE(ran);
    }
}

// Takes the place of the plot window: it keeps the point count, the caption and the upper
// frequency of each plot and opens nothing, so the handler returns without a modal loop.
class RecordingBode : public kwxBodeDisplay
{
public:
    void showBodeWindow(const double*, const double*, int count, float xTo, const wxString& caption) override
    {
        counts.push_back(count);
        top = xTo;
        captions.push_back(caption);
    }
    void showComparison(const std::vector<kwxBodeProbeBlock>&, const std::vector<wxString>&, float) override {}
    std::vector<int> counts;
    std::vector<wxString> captions;
    float top = 0.0f;
};

TEST_F(ModelEditorsGui, BodeShowsOnePlotOf16384PointsAndSineWaveOpensNothingWithoutItsDialog)
{
    TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
    editor.setStruct(&tube, &module, &stage, 1, 0);
    RecordingBode display;
    kwxSetTubeBodeDisplay(&display);
    wxCommandEvent click;
    editor.OnButton2Click(click);
    // The display is a local object, so the global pointer to it is withdrawn as soon as the click
    // has been handled.
    kwxSetTubeBodeDisplay(nullptr);
    ASSERT_EQ(display.counts.size(), 1u);
    EXPECT_EQ(display.counts[0], 16384);
    EXPECT_EQ(display.captions[0], "Bode (frequency response)");
    EXPECT_FLOAT_EQ(display.top, 22050.0f);

    // "Sine wave..." and "Transient..." measure a private stage: whatever
    // dialog they open, the module is neither skipped nor prepared again and
    // the running stage keeps its setup.
    const float bypass = stage.getBypassFrequency();
    // Changed in the record without an apply. Had a measurement set the running stage up from this
    // record, its corner frequency would move away from the value noted above.
    tube.cathodeResistor = 3.0f;
    module.calls.clear();
    int closed = 0;
    // Closes up to two dialogs, one per step. That the script finishes is deliberately not
    // required, because the two handlers may also return without opening one.
    Script closer({
        {[] { return modal<wxDialog>() != nullptr; }, [&] { modal<wxDialog>()->EndModal(0); ++closed; }},
        {[] { return modal<wxDialog>() != nullptr; }, [&] { modal<wxDialog>()->EndModal(0); ++closed; }},
    });
    editor.OnButtonOscilloscopeClick(click);
    editor.OnButtonTransientClick(click);
    // Taking the lock is allowed; skipping or preparing the module is not.
    for (const std::string& call : module.calls)
        EXPECT_TRUE(call != "prepare" && call != "unprepare" && call != "skip") << call;
    EXPECT_FLOAT_EQ(stage.getBypassFrequency(), bypass);
}

TEST_F(ModelEditorsGui, TheFilterEditorLocksAndMarksAndADragReachesTheRunningFilter)
{
    {
        TweakModuleGenfilter editor(frame, wxID_ANY, "Band 1");
        // With these flags the band gain is locked and marked while the frequency stays free. The
        // same editor with flags 0, further down, has the band gain enabled, so the lock comes
        // from the flags and not from the filter type.
        editor.setStruct(&filter, &running, 1, 0x20002);
        EXPECT_FALSE(editor.slider(TweakModuleGenfilterCore::kBandGain)->IsEnabled());
        EXPECT_EQ(editor.marker(TweakModuleGenfilterCore::kBandGain)->GetLabel(), " *");
        EXPECT_EQ(editor.marker(TweakModuleGenfilterCore::kBandGain)->GetForegroundColour(), wxColour(150, 0, 0));
        EXPECT_EQ(editor.notice()->GetLabel(), "* Through controller");
        EXPECT_TRUE(editor.slider(TweakModuleGenfilterCore::kFrequency)->IsEnabled());
    }
    TweakModuleGenfilter editor(frame, wxID_ANY, "Band 1");
    editor.setStruct(&filter, &running, 1, 0);
    toBottomRight(&editor);
    EXPECT_TRUE(editor.slider(TweakModuleGenfilterCore::kBandGain)->IsEnabled());
    bool ran = false;
    float before = running.freq, after = 0.0f;
    bool gainAfterLowPass = true;
    whenModal<TweakModuleGenfilter>(
        [&](TweakModuleGenfilter* e) {
            kwxSlider* s = e->slider(TweakModuleGenfilterCore::kFrequency);
            // Read once, before the drag: the handle moves along with the pointer, so taking it
            // again at each step would add the offsets up.
            const wxRect handle = s->getHandleRect();
            wxUIActionSimulator sim;
            EXPECT_TRUE(kwxcontroltest::movePointer(
                sim, s->ClientToScreen(handle.GetPosition() + wxPoint(handle.width / 2, handle.height / 2))));
            EXPECT_TRUE(kwxcontroltest::realDown(sim));
            // Ten moves of 4 pixels, ending 40 to the right of the handle's middle, so the slider
            // sees a continuous drag and not one jump.
            for (int dx = 4; dx <= 40; dx += 4)
                EXPECT_TRUE(kwxcontroltest::movePointer(
                    sim, s->ClientToScreen(handle.GetPosition() + wxPoint(handle.width / 2 + dx, handle.height / 2))));
            sim.MouseUp();
            EXPECT_TRUE(waitFor("the dragged frequency", [&] { return float(filter.frequency) != 1000.0f; }));
            after = running.freq;
            // "Low pass" takes the band gain away.
            e->typeChoice()->SetSelection(3);
            // SetSelection sends no event in wx, so the choice event is built and processed by
            // hand to make the editor react as it would to the user.
            wxCommandEvent pick(wxEVT_CHOICE, TweakModuleGenfilterCore::kTypeChoiceId);
            pick.SetEventObject(e->typeChoice());
            pick.SetInt(3);
            e->GetEventHandler()->ProcessEvent(pick);
            gainAfterLowPass = e->slider(TweakModuleGenfilterCore::kBandGain)->IsEnabled();
            e->EndModal(0);
        },
        &ran);
    editor.ShowModal();
    ASSERT_TRUE(ran);
    EXPECT_GT(float(filter.frequency), 1000.0f);
    EXPECT_NE(after, before);
    // The record is read after the "Low pass" pick and the running filter before it, so this shows
    // both that the drag reached the filter and that changing the type left the frequency alone.
    EXPECT_FLOAT_EQ(after, float(filter.frequency));
    // The stored type counts from one: list position 3 becomes type 4.
    EXPECT_EQ(int(filter.type), 4);
    EXPECT_FALSE(gainAfterLowPass);
}

// A signal-I/O bank that processes nothing and counts how often the editor asks it to take over
// the settings.
class CountingIO : public II_kwxcSignalIO
{
public:
    void refresh(SIGNALIO_SET*) override { ++refreshes; }
    int refreshes = 0;
};

TEST_F(ModelEditorsGui, TheSignalIOEnableBoxTurnsItsBandOn)
{
    SIGNALIO_SET io{};
    kwxcSignalIO<float, 0>::loadTemplate(&io);
    CountingIO bank;
    TweakModuleSignalIO editor(frame, wxID_ANY, "Input & Output shaping");
    editor.setStruct(&io, &bank);
    toBottomRight(&editor);
    // setStruct itself refreshes the bank once; the check for 2 at the end therefore allows
    // exactly one more, for the click.
    EXPECT_EQ(bank.refreshes, 1);
    for (int b = 0; b < 6; ++b) {
        EXPECT_FALSE(editor.enableBox(b)->GetValue()) << b;
        EXPECT_FALSE(editor.choice(b)->IsEnabled()) << b;
    }
    bool ran = false;
    whenModal<TweakModuleSignalIO>(
        [&](TweakModuleSignalIO* e) {
            // The boxes run through the input bands first and then the output bands: box 4
            // switches outputEnabled[1], that is 4 - 3.
            clickOn(e->enableBox(4));
            EXPECT_TRUE(waitFor("the band on", [&] { return bool(io.outputEnabled[1]); }));
            e->EndModal(0);
        },
        &ran);
    editor.ShowModal();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(bool(io.outputEnabled[1]));
    EXPECT_TRUE(editor.choice(4)->IsEnabled());
    EXPECT_TRUE(editor.bandSlider(4, TweakModuleSignalIOCore::kFrequency)->IsEnabled());
    // A band that was not clicked stays locked, so the box frees its own controls and not the
    // whole page.
    EXPECT_FALSE(editor.choice(0)->IsEnabled());
    EXPECT_EQ(bank.refreshes, 2);
}

TEST_F(ModelEditorsGui, TheInternalPageWritesMuBackLimited)
{
    tube.mu = 160.0f;
    tube.gridPlateCapacitance = 20e-12f;
    Tubeinternalproperties page(frame, 10029, "Tube internal properties");
    page.setStruct(&tube);
    // Handing over the record is enough to limit it: 160 is written back as 150 without any slider
    // being touched.
    EXPECT_FLOAT_EQ(float(tube.mu), 150.0f);
    EXPECT_FLOAT_EQ(page.slider(TubeinternalpropertiesCore::kMu)->getValue(), 150.0f);
    // The capacitance is treated differently from mu: the slider stops at 10, but the record keeps
    // its 20e-12, so merely opening the page does not change it.
    EXPECT_FLOAT_EQ(page.slider(TubeinternalpropertiesCore::kGridPlate)->getValue(), 10.0f);
    EXPECT_FLOAT_EQ(float(tube.gridPlateCapacitance), 20e-12f);
}

TEST_F(ModelEditorsGui, EverySliderRowOfTheModelEditorsHoldsItsWholeHandle)
{
    {
        TweakModuleTubeV2 editor(frame, wxID_ANY, "Triode (V1A)");
        editor.setStruct(&tube, &module, &stage, 1, 1); // with the feedback row
        ASSERT_NE(editor.slider(TweakModuleTubeV2Core::kPlateGridFeedback), nullptr);
        kwxeditortest::expectWholeSliderRows(&editor, "tube, triode");
    }
    {
        // A record and a stage of its own, so the fixture's triode stays as it is for the internal
        // page below. The configuration is set after the template and before the setup, which
        // reads it.
        TUBE_SET pentode{};
        pentode.tubeType = 15;
        kwxcTube3<float, 0>::loadTemplate(15, pentode);
        pentode.configuration = 2;
        kwxcTube3<float, 0> output;
        output.setup(48000.0f, &pentode);
        TweakModuleTubeV2 editor(frame, wxID_ANY, "Output stage");
        editor.setStruct(&pentode, &module, &output, 1, 0);
        kwxeditortest::expectWholeSliderRows(&editor, "tube, pentode");
    }
    {
        Tubeinternalproperties page(frame, 10029, "Tube internal properties");
        page.setStruct(&tube);
        kwxeditortest::expectWholeSliderRows(&page, "internal page");
    }
    // Both states are measured because the locked one also shows a marker and a notice. In a
    // failure the flags appear in decimal, 0x20002 as 131074.
    for (int flags : {0, 0x20002}) {
        TweakModuleGenfilter editor(frame, wxID_ANY, "Band 1");
        editor.setStruct(&filter, &running, 1, flags);
        kwxeditortest::expectWholeSliderRows(&editor, "filter editor " + std::to_string(flags));
    }
    {
        SIGNALIO_SET io{};
        kwxcSignalIO<float, 0>::loadTemplate(&io);
        // Declared before the editor, so it is destroyed after it and the editor's pointer to it
        // stays valid for the editor's whole life.
        CountingIO bank;
        TweakModuleSignalIO editor(frame, wxID_ANY, "Input & Output shaping");
        editor.setStruct(&io, &bank);
        kwxeditortest::expectWholeSliderRows(&editor, "signal I/O");
    }
}

} // namespace
