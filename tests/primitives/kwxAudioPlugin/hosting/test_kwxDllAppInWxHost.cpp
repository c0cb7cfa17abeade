// A host that runs the same toolkit itself: the plug-in's windows use the
// host's application object, which the plug-in neither replaces nor ends. The
// floating window's group and stay-on-top are checked in a real host process by
// test_kwxHostingX11; here the host is this test program. Needs a display.
// GoogleTest first: the X11 headers define names such as None and Bool.
#include <gtest/gtest.h>

#include "kwxDllApp.h"
#include "kwxHostingContent.h"
#include "kwxMacTlwHook.h"
#include "kwxX11Host.h"
#include "../../../support/kwxWaitLimit.h"

#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class HostApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

TEST(DllAppInWxHost, UsesTheHostsApplicationAndLeavesItRunning)
{
#ifdef KWX_SANITIZER_BUILD
    GTEST_SKIP() << "the toolkit's own allocations count as leaks";
#else
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    auto* hostApp = new HostApp;
    wxApp::SetInstance(hostApp);
    static int argc = 1;
    static char name[] = "test_kwxDllAppInWxHost";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
    auto* hostFrame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(30, 30), wxSize(300, 200));
    hostFrame->Show();

    kwxDllAppAddInstance();
    ASSERT_TRUE(kwxDllAppStart());
    EXPECT_TRUE(kwxDllAppIsBorrowed());
    EXPECT_EQ(wxTheApp, hostApp);
    EXPECT_EQ(g_pApp, nullptr);

    auto* editor = new kwxMacTlwHook(kwxX11WindowOf(hostFrame), wxSize(320, 180), false, false);
    kwxFillHostingWindow(editor, [](wxWindow* parent) { return new wxPanel(parent); });
    // A window manager answers the resize request a little later: the host
    // pumps as it does when idle until the toolkit and the X server both have
    // its window at the GUI size.
    const ::Window hostWindow = kwxX11WindowOf(hostFrame);
    auto sized = [&] {
        kwxHostRect r;
        bool viewable = false;
        return editor->GetClientSize() == wxSize(320, 180) && hostFrame->GetClientSize() == wxSize(320, 180) &&
               kwxX11RootRect(kwxX11Display(), hostWindow, r, viewable) && r.width() == 320 && r.height() == 180;
    };
    wxStopWatch waited;
    while (!sized() && waited.Time() < kwxWaitLimitMs()) {
        kwxDllAppPump(kwxPumpPerIdle);
        wxMilliSleep(2); // how often to look
    }
    EXPECT_TRUE(sized()) << "gave up waiting for the host's window at the GUI size";
    // The editor takes the GUI size, and the host's own top level follows,
    // under any window manager (metacity keeps a managed window's size against
    // a bare X request: the request goes through the toolkit).
    EXPECT_EQ(editor->GetClientSize(), wxSize(320, 180));
    EXPECT_EQ(hostFrame->GetClientSize(), wxSize(320, 180));
    closeKwxTlwHook(editor);

    kwxDllAppRemoveInstance();
    EXPECT_FALSE(kwxDllAppIsRunning());
    EXPECT_EQ(wxTheApp, hostApp);  // the host's application lives on
    hostFrame->Destroy();
    wxEntryCleanup();
#endif
}

}  // namespace
