// The modal path of the message box, in a real GUI application. The dialog
// is answered by a modal-dialog hook, so nothing waits for a person. Needs a
// display (run under xvfb-run); skipped without one and in sanitizer builds
// (the GUI toolkit's own allocations would count as leaks).
#include "kwxMessage.h"
#include "kwxMessageBox.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Answers every modal dialog with a chosen result and notes what it saw.
class AnswerHook : public wxModalDialogHook
{
public:
    explicit AnswerHook(int result) : m_result(result) { Register(); }
    int entered = 0;
    bool openWhileShown = false;
    std::string message;
    long style = 0;
    std::string title;
    bool hadParent = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++entered;
        openWhileShown = isAnyKwxMessageBoxOpened();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            message = box->GetMessage().utf8_string();
            style = box->GetMessageDialogStyle();
            title = box->GetTitle().utf8_string();
            hadParent = box->GetParent() != nullptr;
        }
        return m_result;
    }

private:
    int m_result;
};

bool g_guiUp = false;

class MessageGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
#ifndef KWX_TSAN_BUILD
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
            return;
        wxApp::SetInstance(new TestApp);
        static int argc = 1;
        static char name[] = "test_kwxMessageGui";
        static char* argv[] = {name, nullptr};
        g_guiUp = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (g_guiUp)
            kwxMessageInstallBox();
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
    // Shows what the GUI thread has queued, as its event loop would.
    static void runQueued()
    {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
};

} // namespace

TEST_F(MessageGui, ShowsTheBoxOnTheGuiThreadAndMapsTheAnswer)
{
    struct Case
    {
        int style;
        int dialogResult;
        int answer;
        const char* logged;
    };
    const Case cases[] = {
        {0x204, wxID_OK, 4, "(User clicks OK)"},
        {0xA, wxID_NO, 8, "(User clicks NO)"},
        {0xA, wxID_YES, 2, "(User clicks YES)"},
        {0x114, wxID_CANCEL, 16, "(User clicks CANCEL)"},
        {0x4, wxID_ABORT, 0, "(Return zero. Not possible)"},
    };
    ASSERT_TRUE(kwxMessageCanShowNow());
    for (const Case& c : cases) {
        int sunk = 0;
        kwxMessageSink previous = kwxSetMessageSink([&sunk](const kwxMessageRecord&) { ++sunk; });
        ulxLogCapture log;
        AnswerHook hook(c.dialogResult);
        EXPECT_EQ(kwxMessage(c.style, "Bank %d does not exist", 3), c.answer);
        EXPECT_EQ(hook.entered, 1);
        EXPECT_TRUE(hook.openWhileShown);
        EXPECT_FALSE(isAnyKwxMessageBoxOpened());
        EXPECT_EQ(hook.message, "Bank 3 does not exist");
        EXPECT_EQ(hook.title, "No Title");
        const long icon = (c.style & 0x700) != 0 ? (c.style & 0x700) : wxICON_INFORMATION;
        EXPECT_EQ(hook.style & (wxICON_MASK), icon) << std::hex << c.style;
        EXPECT_EQ(sunk, 0);
        EXPECT_TRUE(log.contains(c.logged, c.answer == 0 ? ULX_LOG_ERROR : ULX_LOG_STATUS)) << c.logged;
        kwxSetMessageSink(std::move(previous));
    }
}

TEST_F(MessageGui, AllergicWindowIsClosedOnceBeforeTheBox)
{
    auto* splash = new wxFrame(nullptr, wxID_ANY, "splash");
    splash->Show();
    kwxMessageBoxAllergy(splash);
    AnswerHook hook(wxID_OK);
    {
        ulxLogCapture log;
        kwxMessage(wxOK, "first");
        EXPECT_TRUE(log.contains("Found allergic window. Destroying it...", ULX_LOG_STATUS));
        EXPECT_FALSE(splash->IsShown());
    }
    runQueued(); // the frame is deleted now
    {
        ulxLogCapture log;
        kwxMessage(wxOK, "second");
        EXPECT_FALSE(log.contains("llergic window"));
    }

    // A registered window that has gone already is only logged and forgotten.
    auto* gone = new wxFrame(nullptr, wxID_ANY, "gone");
    kwxMessageBoxAllergy(gone);
    gone->Destroy();
    runQueued();
    {
        ulxLogCapture log;
        kwxMessage(wxOK, "third");
        EXPECT_TRUE(log.contains("Allergic window not found. Already removed?", ULX_LOG_STATUS));
    }
    kwxMessageBoxAllergy(nullptr);
}

TEST_F(MessageGui, InsideTheEngineLockTheBoxComesLater)
{
    AnswerHook hook(wxID_YES);
    ulxLogCapture log;
    {
        kwxEngineLockMark held;
        EXPECT_EQ(kwxMessage(0xA, "Replace current preset?"), wxNO);
        EXPECT_EQ(hook.entered, 0);
    }
    runQueued();
    EXPECT_EQ(hook.entered, 1);
    EXPECT_EQ(hook.message, "Replace current preset?");
    EXPECT_TRUE(log.contains("(User clicks YES)", ULX_LOG_STATUS));
}

TEST_F(MessageGui, OtherThreadsNeverWaitForTheGui)
{
    AnswerHook hook(wxID_OK);
    auto answer = std::async(std::launch::async, [] { return kwxMessage(0x204, "from the audio side"); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(answer.get(), wxOK);
    EXPECT_EQ(hook.entered, 0);
    runQueued();
    EXPECT_EQ(hook.entered, 1);
    EXPECT_EQ(hook.message, "from the audio side");
}

// The toolkit, left to choose, takes the application's top window or the
// focused window for the box's parent; right after another dialog that can be
// a window the box cannot stand on, and then no box shows at all.
TEST_F(MessageGui, TheBoxHasNoParentWhateverWindowIsOnScreen)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack");
    auto* child = new wxPanel(frame, wxID_ANY);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    child->SetFocus();
    runQueued();
    for (int style : {0x204, 0xA, 0x114}) {
        AnswerHook hook(wxID_OK);
        kwxMessage(style, "Bank %d does not exist", 3);
        EXPECT_EQ(hook.entered, 1);
        EXPECT_FALSE(hook.hadParent) << std::hex << style;
        // The style the box is given is still the caller's.
        const long icon = (style & 0x700) != 0 ? (style & 0x700) : wxICON_INFORMATION;
        EXPECT_EQ(hook.style, (style & ~0x700) | icon) << std::hex << style;
    }
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    runQueued();
}
