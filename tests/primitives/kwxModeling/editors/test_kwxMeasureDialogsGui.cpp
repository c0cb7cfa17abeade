// The measurement dialogs in a real GUI application, on real product modules:
// the overview's table opens each one measured, a click on Refresh measures
// again, the alinearity slider's value carries over to the next dialog of
// either kind, and "Save!" writes the impulse response through the file
// selector, asking before it replaces another file and writing nothing when
// the module gives no response. Needs a display (run under xvfb-run); skipped
// without one.
#include "kwxBuildPath.h"
#include "TweakModuleFrequencyResponse.h"
#include "TweakModuleIR.h"
#include "TweakModuleOscilloscope.h"
#include "TweakModuleThdAnalysis.h"
#include "TweakModuleTransient.h"
#include "kwxControlTestSupport.h"
#include "kwxFileSelector.h"
#include "kwxGraph.h"
#include "kwxMeasureDialogKit.h"
#include "kwxMeasureFakeCore.h"
#include "kwxMeasurementEditors.h"
#include "kwxSlider.h"
#include "kwxTweakEditorTable.h"
#include "kwxWindowGrab.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kwxcontroltest;

namespace {

// Real dialogs are driven on a real display: the fixture starts the toolkit once, gives each test
// its own HOME and a parent frame, and resets the remembered choices. A modal dialog blocks the
// test body, so a ModalScript is filled first and its timer then runs the steps inside the
// dialog's own loop, while modeless dialogs are clicked directly from the test. BoxAnswer replies
// to message boxes in place of a user. Results are read from graphs, from the module's skip
// counters and lock, and from the files written. The flag below records whether the toolkit
// started, and without it each test is skipped.
bool g_guiUp = false;

template <typename T>
T* findModal()
{
    // Takes the first window that fits. With dialogs nested, a script should ask for the exact
    // class, since wxDialog matches the outer one as well as the inner one.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal() && d->IsShown())
            return d;
    return nullptr;
}

// A tool window as the player sees it: read from the X server with XGetImage
// on the window itself (it may lie over another window), at its size, not
// one colour, with a graph that shows more than its background. The picture
// goes to build/screenshots.
void expectShownWhole(wxWindow* w, const char* shot, const wxSize& atLeast)
{
    // The window has to be drawn and at rest before the grab, or the picture could show a
    // half-painted state.
    ASSERT_TRUE(kwxSettleWindow(w)) << shot;
    const kwxWindowGrab grab = kwxGrabWindow(w);
    ASSERT_TRUE(grab.ok()) << shot << ": " << grab.error;
    grab.writePng(kwxScreenshotPath(shot));
    EXPECT_EQ(wxSize(grab.width, grab.height), w->GetClientSize()) << shot;
    EXPECT_GE(grab.width, atLeast.x) << shot;
    EXPECT_GE(grab.height, atLeast.y) << shot;
    EXPECT_FALSE(grab.isOneColour()) << shot;
    // Windows without this id, such as the file selector, skip the graph checks.
    if (wxWindow* graph = w->FindWindow(10032)) {
        // The graph's position is relative to its parent, so it can be used as a place in the
        // grabbed picture when the graph is a direct child of w.
        const wxRect r(graph->GetPosition(), graph->GetSize());
        EXPECT_TRUE(wxRect(0, 0, grab.width, grab.height).Contains(r)) << shot;
        EXPECT_GT(grab.distinctColours(r.x, r.y, r.width, r.height), 8) << shot << ": the graph is blank";
    }
}

// Steps run one after the other, each once the modal dialog it waits for is
// shown (a step that clicks or grabs lets the window settle first); a timer
// polls, so the steps also run inside nested modal loops. A script that stalls
// for the shared limit ends every modal loop and fails instead of hanging the
// test.
class ModalScript : public wxTimer
{
public:
    using Step = std::function<bool()>; // answers true once it has acted
    ModalScript() { Start(20); }
    ~ModalScript() override { Stop(); }
    template <typename T>
    void on(std::function<void(T*)> body)
    {
        // The step answers false until its dialog is on screen, so it is tried again at each tick.
        // The body is copied into the step because it runs long after on() has returned.
        steps.push_back([this, body] {
            T* d = findModal<T>();
            if (d == nullptr || !d->IsShownOnScreen())
                return false;
            body(d);
            return true;
        });
    }
    void Notify() override
    {
        // A body may pump events while it waits, and the timer then fires again before the step
        // has been removed. Without this flag the same step would start a second time inside
        // itself.
        if (busy || steps.empty())
            return;
        busy = true;
        // A copy, so the function being run does not depend on its place in the queue.
        Step step = steps.front();
        if (step()) {
            steps.pop_front();
            // Restarting the clock gives each step the full limit for itself, not a share of one
            // limit for the script.
            stall.Start();
        } else if (stall.Time() > kwxWaitLimitMs()) {
            ADD_FAILURE() << "a modal dialog never came or never ended; " << steps.size() << " steps left";
            // The steps go first, so that none of them acts on a dialog that is being ended.
            // Ending the loops lets the blocked ShowModal calls return and the test finish as
            // failed.
            steps.clear();
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal())
                    d->EndModal(wxID_ABORT);
        }
        busy = false;
    }
    // True after a stall as well, since the queue is cleared then; the stall itself is reported as
    // a failure.
    bool done() const { return steps.empty(); }

private:
    std::deque<Step> steps;
    wxStopWatch stall;
    bool busy = false;
};

// A real click in the middle of a window.
void click(wxWindow* w)
{
    EXPECT_TRUE(waitFor("the window shown", [w] { return w->IsShownOnScreen(); }));
    EXPECT_TRUE(kwxSettleWindow(w));
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, hence the screen rectangle and not the window's
    // own position.
    EXPECT_TRUE(movePointer(sim, w->GetScreenRect().GetPosition() + w->GetSize() / 2));
    // A native button keeps its clicks from the toolkit's event filters: the
    // callers wait for what the click does.
    sim.MouseClick();
}

// A real drag of the slider's handle to the far end of the track.
void dragSlider(kwxSlider* slider, bool toRight)
{
    EXPECT_TRUE(waitFor("the slider shown", [slider] { return slider->IsShownOnScreen(); }));
    EXPECT_TRUE(kwxSettleWindow(slider));
    wxUIActionSimulator sim;
    const wxRect handle = slider->getHandleRect();
    const wxPoint from = slider->ClientToScreen(handle.GetPosition() + handle.GetSize() / 2);
    // The target lies 40 pixels beyond the slider's edge, so the handle is sure to be pushed to
    // its limit wherever the track ends inside the window.
    const wxPoint to = slider->ClientToScreen(wxPoint(toRight ? slider->GetSize().x + 40 : -40, handle.y));
    EXPECT_TRUE(movePointer(sim, from));
    EXPECT_TRUE(realDown(sim));
    // The pointer travels in eight moves, so the slider sees a drag and not one jump; at i = 8 the
    // division is exact and the pointer stands on the target.
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(movePointer(sim, from + (to - from) * i / 8));
    EXPECT_TRUE(realUp(sim));
}

// Answers every message box with a chosen button and keeps its text; other
// modal dialogs show as usual.
class BoxAnswer : public wxModalDialogHook
{
public:
    // The hook works for as long as the object lives, so it has to be made before the box can
    // appear and should not outlast its test.
    explicit BoxAnswer(int answer) : m_answer(answer) { Register(); }
    ~BoxAnswer() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            // The question's main text and the extended one below it, as the box shows them.
            wxString shown = box->GetMessage();
            // The two texts are joined by a line break, which is why the overwrite test expects
            // "Overwrite file?", a new line and then the path.
            if (!box->GetExtendedMessage().empty())
                shown += "\n" + box->GetExtendedMessage();
            texts.push_back(shown.utf8_string());
            // Any answer other than wxID_NONE keeps the box from being shown and becomes the
            // result of its ShowModal.
            return m_answer;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// Fields of a RIFF WAVE file's fmt chunk and its data size.
struct WaveHeader
{
    int format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    // Stays -1 when no data chunk is found, which tells a missing chunk from an empty one.
    long dataBytes = -1;
};

WaveHeader readWave(const wxString& path)
{
    WaveHeader h;
    wxFFile f(path, "rb");
    // A file that cannot be opened yields the default header, so the caller's comparison with a
    // real format fails instead of the reader.
    if (!f.IsOpened())
        return h;
    std::vector<unsigned char> b(static_cast<std::size_t>(f.Length()));
    f.Read(b.data(), b.size());
    // Bytes are joined lowest first, as RIFF stores them, so the result does not depend on the
    // machine.
    auto u16 = [&](std::size_t at) { return static_cast<int>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return static_cast<long>(static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                                            (static_cast<std::uint32_t>(b[at + 3]) << 24)));
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return h;
    // Chunks are walked by their sizes because data need not follow fmt directly.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const long size = u32(at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // The fields start 8 bytes into the chunk, after its four-letter name and its size.
            h.format = u16(at + 8);
            h.channels = u16(at + 10);
            h.rate = static_cast<int>(u32(at + 12));
            h.byteRate = static_cast<int>(u32(at + 16));
            h.blockAlign = u16(at + 20);
            h.bits = u16(at + 22);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            h.dataBytes = size;
        }
        // Chunks are padded to an even length, and the padding is not part of the size: a chunk of
        // 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return h;
}

// A module that answers nothing at all.
class SilentCore : public kwxFakeCore
{
public:
    // Zero for each sample gives an impulse response with nothing in it, the case in which saving
    // has to be refused.
    float transfer(float, int) override { return 0.0f; }
};

class MeasureDialogsGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The handler turns toolkit assertions into test failures, so a misuse inside a dialog
        // does not pass unnoticed.
        g_guiUp = startGui("test_kwxMeasureDialogsGui", [](const wxString& file, int line, const wxString& func,
                                                           const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        // Fills the table that kwxOpenTweakEditor looks in; open() below depends on it.
        if (g_guiUp)
            kwxInstallTweakEditors();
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
        kwxMeasureUseDataTree(KVN_DATA_DIR);
        // The dialogs keep their choices in globals that outlive them, so each test has to start
        // from the defaults, such as the slider's 4.5.
        kwxMeasureResetChoices();
        // The counter gives each test a directory of its own, so a file saved by one cannot
        // trigger another's overwrite question.
        static int serial = 0;
        const char* shared = std::getenv("KORVANTI_SHARED_DIR");
        home = wxString::FromUTF8(shared != nullptr ? shared : "/tmp") + wxString::Format("/home%d", ++serial);
        wxFileName::Mkdir(home, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const char* oldHome = std::getenv("HOME");
        // Copied at once, because the pointer from getenv may no longer hold the old text after
        // setenv.
        savedHome = oldHome != nullptr ? oldHome : "";
        // The save tests type bare names and expect the files in this directory.
        setenv("HOME", home.utf8_str().data(), 1);
        frame = new wxFrame(nullptr, wxID_ANY, "overview", wxPoint(20, 20), wxSize(300, 200));
        frame->Show();
        ASSERT_TRUE(kwxSettleWindow(frame));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped, and then there is no frame to destroy.
        if (!g_guiUp)
            return;
        // Destroy only schedules a top-level window for deletion, so events are processed next to
        // let it happen before the directory goes.
        frame->Destroy();
        settle();
        setenv("HOME", savedHome.c_str(), 1);
        // With an error code the removal reports trouble there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(home.utf8_string(), ec);
    }
    // Opens type through the overview's table and runs script in its modal loop.
    bool open(int type, II_miscCoreAccess* module, ModalScript& script)
    {
        kwxTweakEditorContext context;
        context.parent = frame;
        context.module = module;
        // Blocks until the dialog is closed, so the script has to hold its steps before open() is
        // called.
        const bool opened = kwxOpenTweakEditor(type, context);
        EXPECT_TRUE(script.done()) << "the script of type " << type << " did not run to its end";
        return opened;
    }

    wxString home;
    std::string savedHome;
    wxFrame* frame = nullptr;
};

} // namespace

TEST_F(MeasureDialogsGui, EachToolOpensItsDialogMeasuredOnARealModule)
{
    struct Case
    {
        int type;
        const char* module;
        const char* caption;
        // How many of the graph's curves, counted from the first, must hold points.
        int curves;
        const char* shot;
        wxSize atLeast; // the graph with its borders, or the size the overview asks for
    };
    const Case cases[] = {
        {3, "convolver", "Frequency response", 2, "tool-frequency-response", {510, 410}},
        {7, "amp_tarvexGlowcrest", "Harmonic Distortion Analysis", 1, "tool-thd", {10, 410}},
        {9, "ped_overdrive", "Oscilloscope", 2, "tool-oscilloscope", {400, 300}},
        {25, "compressor_simple", "Transient", 2, "tool-transient", {400, 300}},
        {17, "convolver", "Save as IR...", 2, "tool-save-ir", {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        kwxMeasureRealModule module(c.module);
        // Counted from here, so skips made while the module was set up do not matter.
        const int skipsBefore = module.engine.skipCalls;
        ModalScript script;
        script.on<wxDialog>([&](wxDialog* d) {
            EXPECT_EQ(d->GetTitle(), c.caption);
            EXPECT_EQ(d->GetName(), "dialog");
            auto* graph = dynamic_cast<kwxGraph*>(d->FindWindow(10032));
            ASSERT_NE(graph, nullptr);
            for (int k = 0; k < c.curves; ++k)
                EXPECT_GT(graph->curves[k].count, 0) << "curve " << k;
            EXPECT_EQ(module.engine.skipCalls - skipsBefore, 1) << "measured once before it showed";
            // Skips and their releases have to balance: a counter left above 0 would mean that the
            // module's processing is still held back.
            EXPECT_EQ(module.engine.skipCounter, 0);
            expectShownWhole(d, c.shot, c.atLeast);
            d->Close(); // the close box ends it like Done
        });
        EXPECT_TRUE(open(c.type, module.get(), script));
        EXPECT_EQ(module.engine.skipCounter, 0);
        // A successful try takes the lock, so it is released again at once.
        EXPECT_TRUE(module.engine.lock.TryEnter());
        module.engine.lock.Leave();
    }
}

TEST_F(MeasureDialogsGui, RefreshMeasuresAgainWithTheChoicesMadeSince)
{
    kwxMeasureRealModule amp("amp_tarvexGlowcrest");
    // Shown without a modal loop, so the test body keeps running and needs no script.
    TweakModuleThdAnalysis dialog(frame);
    dialog.set(amp.get());
    dialog.Show();
    ASSERT_TRUE(kwxSettleWindow(&dialog));
    settle();
    const int skips = amp.engine.skipCalls;
    const wxString firstLine = dialog.lastMeasurement().thd.lines.at(0).text;
    EXPECT_TRUE(firstLine.StartsWith("Fundamental (150 Hz) ")) << firstLine;

    // A choice only stores its value: nothing is measured yet.
    wxChoice* level = dialog.getLevelChoice();
    level->SetSelection(kwxThdLevelList().indexOf(16.0f));
    // SetSelection changes the control without sending an event, so the event a user's choice
    // would cause is built and sent by hand.
    wxCommandEvent chosen(wxEVT_CHOICE, TweakModuleThdAnalysis::kLevelId);
    chosen.SetEventObject(level);
    chosen.SetInt(level->GetSelection());
    level->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(g_thdDb, 16.0f);
    EXPECT_EQ(amp.engine.skipCalls, skips);

    click(dialog.FindWindow(TweakModuleThdAnalysis::kRefreshId));
    // The click is handled only when events are processed, so the count is waited for and not read
    // at once.
    ASSERT_TRUE(waitFor([&] { return amp.engine.skipCalls == skips + 1; }));
    EXPECT_EQ(amp.engine.skipCounter, 0);
    EXPECT_EQ(dialog.getGraph()->curves[0].count, 4096);
    dialog.Hide();

    // The scope and transient dialogs: a click on Refresh measures once more.
    kwxMeasureRealModule drive("ped_overdrive");
    TweakModuleOscilloscope scope(frame);
    scope.set(drive.get());
    scope.Show();
    ASSERT_TRUE(kwxSettleWindow(&scope));
    settle();
    // At 44100 Hz one period of 300 Hz takes 147 frames, so 588 frames are four periods.
    EXPECT_EQ(scope.lastMeasurement().count, 588);
    click(scope.FindWindow(TweakModuleOscilloscope::kRefreshId));
    // The module is new, so its count starts at 0: one measurement from opening the dialog and one
    // from the click make 2.
    ASSERT_TRUE(waitFor([&] { return drive.engine.skipCalls == 2; }));
    scope.Hide();

    kwxMeasureRealModule compressor("compressor_simple");
    TweakModuleTransient transient(frame);
    transient.set(compressor.get());
    transient.Show();
    ASSERT_TRUE(kwxSettleWindow(&transient));
    settle();
    EXPECT_EQ(transient.lastMeasurement().count, 22050);
    click(transient.FindWindow(TweakModuleTransient::kRefreshId));
    ASSERT_TRUE(waitFor([&] { return compressor.engine.skipCalls == 2; }));
    transient.Hide();
}

TEST_F(MeasureDialogsGui, TheAlinearitySliderCarriesOverToTheNextDialogOfEitherKind)
{
    kwxMeasureRealModule cabinet("convolver");
    kwxMeasureRealModule amp("amp_tarvexGlowcrest");
    {
        ModalScript script;
        script.on<TweakModuleFrequencyResponse>([&](TweakModuleFrequencyResponse* d) {
            EXPECT_FLOAT_EQ(d->getSlider()->getValue(), 4.5f);
            const int skips = cabinet.engine.skipCalls;
            dragSlider(d->getSlider(), true);
            // The drag ends at the slider's maximum of 12, and the dialog has to store it in the
            // global at once, without waiting to be closed.
            EXPECT_TRUE(waitFor([&] { return g_TweakFanalyzerAlinearity == 12.0f; }));
            EXPECT_FLOAT_EQ(d->getGraph()->alinearityX[0], 12.0f);
            EXPECT_FLOAT_EQ(d->getGraph()->alinearityX[1], 12.0f);
            EXPECT_EQ(cabinet.engine.skipCalls, skips) << "moving the slider measures nothing";
            d->Close();
        });
        open(3, cabinet.get(), script);
    }
    // Another module, and the other spectral dialog: both reopen at 12.
    for (int type : {3, 17}) {
        ModalScript script;
        script.on<wxDialog>([&](wxDialog* d) {
            auto* slider = dynamic_cast<kwxSlider*>(d->FindWindow(10000));
            ASSERT_NE(slider, nullptr);
            EXPECT_FLOAT_EQ(slider->getValue(), 12.0f) << type;
            EXPECT_FLOAT_EQ(dynamic_cast<kwxGraph*>(d->FindWindow(10032))->alinearityX[0], 12.0f) << type;
            if (type == 17)
                dragSlider(slider, false);
            d->Close();
        });
        open(type, amp.get(), script);
    }
    // The left end of the slider is 1, now set from the impulse response dialog.
    EXPECT_FLOAT_EQ(g_TweakFanalyzerAlinearity, 1.0f);
    ModalScript script;
    // The last leg runs the other way: a value left by type 17 has to appear in a type 3 dialog,
    // on the first module again.
    script.on<TweakModuleFrequencyResponse>([&](TweakModuleFrequencyResponse* d) {
        EXPECT_FLOAT_EQ(d->getSlider()->getValue(), 1.0f);
        d->Close();
    });
    open(3, cabinet.get(), script);
}

TEST_F(MeasureDialogsGui, TheChoicesOfTheOtherDialogsReopenAsLeft)
{
    kwxMeasureRealModule drive("ped_overdrive");
    // The globals are set before the dialogs are made, because each dialog picks its starting
    // selections from them in its constructor.
    g_thdFrequency = 1000.0f;
    g_thdHarmonics = 3;
    kwxScopeStatics::g_oscRevs = 10.0f;
    kwxTransientStatics::g_oscTotalLength = 10.0f;
    TweakModuleThdAnalysis thd(frame);
    EXPECT_EQ(thd.getFrequencyChoice()->GetStringSelection(), "1000 Hz");
    EXPECT_EQ(thd.getHarmonicsChoice()->GetStringSelection(), "3 harmonics");
    TweakModuleOscilloscope scope(frame);
    EXPECT_EQ(scope.getPeriodsChoice()->GetStringSelection(), "10 periods");
    EXPECT_EQ(scope.getFrequencyChoice()->GetStringSelection(), "300 Hz");
    TweakModuleTransient transient(frame);
    EXPECT_EQ(transient.getAnalysisChoice()->GetStringSelection(), "10 ms");
    EXPECT_EQ(transient.getLengthChoice()->GetStringSelection(), "100 ms");
    // The dialog is never shown here: set() alone has to measure.
    transient.set(drive.get());
    // At 44100 Hz, 10 ms are 441 frames; the plot has to hold half as many points, rounded down to
    // 220.
    EXPECT_EQ(transient.lastMeasurement().count, 220);
}

TEST_F(MeasureDialogsGui, SaveWritesTheResponseUnderTheWavNameAndClosesTheDialog)
{
    kwxMeasureRealModule cabinet("convolver");
    ModalScript script;
    script.on<TweakModuleIR>([&](TweakModuleIR* d) {
        EXPECT_EQ(d->getLabel()->GetLabel(), "44100 Hz, Stereo, 32 bit float.");
        // The step returns right after the click, which leaves the script free to serve the file
        // selector in its own nested loop.
        click(d->FindWindow(TweakModuleIR::kSaveId));
    });
    script.on<kwxFileSelector>([&](kwxFileSelector* s) {
        EXPECT_EQ(s->GetTitle(), "Save Impulse Response");
        expectShownWhole(s, "tool-save-ir-file-selector", wxSize(100, 100));
        // Another audio extension is typed on purpose: it has to be replaced by .wav, not kept and
        // not extended to amp.aif.wav.
        s->typeName("amp.aif");
        s->pressOk();
    });
    TweakModuleIR dialog(frame);
    dialog.set(cabinet.get());
    // The steps run inside this call; before it the dialog is not modal and findModal would not
    // see it.
    EXPECT_EQ(dialog.ShowModal(), 1) << "a successful save ends the dialog with 1";
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(wxFileExists(home + "/amp.aif"));
    ASSERT_TRUE(wxFileExists(home + "/amp.wav"));
    const WaveHeader h = readWave(home + "/amp.wav");
    // Format 3 is IEEE float in a WAVE file. Two channels of 4 bytes make blocks of 8 bytes, and
    // at 44100 Hz that is 352800 bytes a second.
    EXPECT_EQ(h.format, 3);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.rate, 44100);
    EXPECT_EQ(h.bits, 32);
    EXPECT_EQ(h.blockAlign, 8);
    EXPECT_EQ(h.byteRate, 8 * 44100);
    const kwxImpulseResponse ir = dialog.getIR();
    ASSERT_TRUE(ir.ok);
    EXPECT_GT(ir.frames, 100) << "a cabinet rings on";
    // Each frame takes 8 bytes, so the data size shows that the whole response was written.
    EXPECT_EQ(h.dataBytes, 8L * ir.frames);
    EXPECT_EQ(cabinet.engine.skipCounter, 0);
}

TEST_F(MeasureDialogsGui, SaveAsksBeforeReplacingTheWavFileTheNewNameNames)
{
    kwxMeasureRealModule cabinet("convolver");
    const wxString existing = home + "/amp.wav";
    {
        // The braces close the file before a dialog touches it. Its 4 bytes are the mark by which
        // the refusal case knows that the file was kept.
        wxFFile f(existing, "wb");
        f.Write("keep", 4);
    }
    for (int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_NO ? "No" : "Yes");
        // Made before the dialog opens, so the overwrite question is answered by the hook and
        // never blocks the script.
        BoxAnswer box(answer);
        ModalScript script;
        script.on<TweakModuleIR>([&](TweakModuleIR* d) { click(d->FindWindow(TweakModuleIR::kSaveId)); });
        script.on<kwxFileSelector>([&](kwxFileSelector* s) {
            s->typeName("amp.aif");
            s->pressOk();
            // Refused: the selector stays for another name; the player gives up.
            if (!s->isEnded())
                s->pressCancel();
        });
        // Added for the refusal alone: after Yes the dialog has ended, and a step waiting for it
        // would stall the script.
        if (answer == wxID_NO)
            script.on<TweakModuleIR>([&](TweakModuleIR* d) {
                // Still open after the refusal.
                if (waitFor("the question", [&] { return !box.texts.empty(); }))
                    d->Close();
            });
        TweakModuleIR dialog(frame);
        dialog.set(cabinet.get());
        const int code = dialog.ShowModal();
        EXPECT_TRUE(script.done());
        // One question exactly: none would mean a silent overwrite, two that the player was asked
        // again. The assert also guards the index below.
        ASSERT_EQ(box.texts.size(), 1u);
        // The question names the file that would be replaced.
        EXPECT_EQ(box.texts[0], "Overwrite file?\n" + existing.utf8_string());
        if (answer == wxID_NO) {
            EXPECT_NE(code, 1);
            EXPECT_EQ(wxFileName::GetSize(existing), 4u) << "the file is kept";
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(readWave(existing).format, 3) << "the file is replaced";
        }
    }
}

TEST_F(MeasureDialogsGui, AModuleWithoutResponseSavesNothingAndSaysSo)
{
    // A fake core, since this test needs a module that stays silent for any input.
    SilentCore silent;
    BoxAnswer box(wxID_OK);
    ModalScript script;
    script.on<TweakModuleIR>([&](TweakModuleIR* d) { click(d->FindWindow(TweakModuleIR::kSaveId)); });
    script.on<kwxFileSelector>([&](kwxFileSelector* s) {
        s->typeName("silence");
        s->pressOk();
    });
    // The impulse response dialog still counts as modal while the selector lies above it, so this
    // step could start early. Waiting for the message keeps it from closing the dialog before the
    // save was tried.
    script.on<TweakModuleIR>([&](TweakModuleIR* d) {
        if (waitFor("the message", [&] { return !box.texts.empty(); }))
            d->Close();
    });
    TweakModuleIR dialog(frame);
    dialog.set(&silent);
    EXPECT_NE(dialog.ShowModal(), 1) << "the dialog stays open";
    EXPECT_TRUE(script.done());
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], "The module gave no response; nothing was saved.");
    EXPECT_FALSE(wxFileExists(home + "/silence.wav"));
    EXPECT_FALSE(wxFileExists(home + "/silence"));
    wxArrayString left;
    // Searches subdirectories too, so a temporary file left anywhere under the test's home is
    // found.
    wxDir::GetAllFiles(home, &left);
    EXPECT_TRUE(left.empty()) << "no temporary file is left either";
    // Giving up the save must still release each skip and lock that the measurement took.
    EXPECT_EQ(silent.skipDepth, 0);
    EXPECT_EQ(silent.lockDepth, 0);
}

TEST_F(MeasureDialogsGui, TheTubeEditorsButtonsMeasureTheStageWithoutTouchingTheModule)
{
    kwxMeasureRealModule amp("amp_tarvexGlowcrest");
    TUBE_SET set;
    kwxcTube3<float, 0>::loadTemplate(15, set);
    // This stage belongs to the test and is separate from the tubes inside amp, so driving it
    // needs no hold on the module.
    kwxcTube3<float, 0> stage;
    stage.setup(44100.0f, &set);
    for (bool transient : {false, true}) {
        SCOPED_TRACE(transient ? "transient" : "sine wave");
        // The count has to stay at this value both inside the dialog and after it has closed.
        const int skips = amp.engine.skipCalls;
        ModalScript script;
        script.on<wxDialog>([&](wxDialog* d) {
            EXPECT_EQ(d->GetTitle(), transient ? "Transient response" : "Sine wave response");
            auto* graph = dynamic_cast<kwxGraph*>(d->FindWindow(10032));
            ASSERT_NE(graph, nullptr);
            // The same point counts as the oscilloscope and transient dialogs give with their
            // defaults: 588 and 22050.
            EXPECT_EQ(graph->curves[0].count, transient ? 22050 : 588);
            expectShownWhole(d, transient ? "tool-transient-response" : "tool-sine-wave-response", wxSize(400, 300));
            // Refresh settles and drives the stage again, still not the module.
            click(d->FindWindow(10033));
            // Time for the refresh to reach the module if it did: the check
            // is that nothing happens within it.
            pump(200);
            EXPECT_EQ(amp.engine.skipCalls, skips) << "no skip, no lock: the stage is the caller's";
            d->Close();
        });
        if (transient)
            kwxShowTransientResponse(frame, amp.get(), &stage);
        else
            kwxShowSineWaveResponse(frame, amp.get(), &stage);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(amp.engine.skipCalls, skips);
    }
}

TEST_F(MeasureDialogsGui, ARunWithoutMemoryTellsTheUserAndLeavesTheEngineAsItWas)
{
    kwxMeasureRealModule cabinet("convolver");
    TweakModuleFrequencyResponse dialog(frame);
    dialog.set(cabinet.get());
    dialog.Show();
    ASSERT_TRUE(kwxSettleWindow(&dialog));
    settle();
    // Made after the first measurement and before the failing one, so the box caught is the one
    // about memory.
    BoxAnswer box(wxID_OK);
    // The failure is armed only now, once the dialog holds a good plot that can be checked
    // afterwards.
    kwxMeasureFailAllocation(1);
    click(dialog.FindWindow(TweakModuleFrequencyResponse::kRefreshId));
    const bool told = waitFor([&] { return !box.texts.empty(); });
    // Put back before the assert below, which would leave the test on failure and let the next
    // tests run with failing allocations.
    kwxMeasureFailAllocation(-1);
    ASSERT_TRUE(told);
    EXPECT_EQ(box.texts[0], "Not enough memory to measure the module.");
    EXPECT_EQ(cabinet.engine.skipCounter, 0);
    // The early exit for lack of memory has to release the lock as a normal run does.
    EXPECT_TRUE(cabinet.engine.lock.TryEnter());
    cabinet.engine.lock.Leave();
    EXPECT_EQ(dialog.getGraph()->curves[0].count, 4096) << "the last good plot stays";
    dialog.Hide();
}
