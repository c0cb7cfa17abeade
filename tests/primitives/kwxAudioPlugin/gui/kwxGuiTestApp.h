#pragma once
// One wxApp per GUI test binary: started before the first test, an assert
// handler that fails the running test, and a pump that runs what the GUI
// thread has queued. Tests skip without a display.
#include "kwxGuiThreadPost.h"
#include "kwxModulePanel.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace kwxguitest {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

inline void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE() << "wx assert " << file.utf8_string() << ":" << line << " " << func.utf8_string() << " "
                  << cond.utf8_string() << " " << msg.utf8_string();
}

inline bool& guiUp()
{
    static bool up = false;
    return up;
}

inline void startApp(const char* name)
{
    // Sanitizer builds run the GUI too; the toolkit's own lasting allocations
    // are left out of the leak report (kwxLsanToolkit.h).
    if (guiUp() || (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr))
        return;
    wxApp::SetInstance(new TestApp);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    guiUp() = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    if (guiUp()) {
        wxSetAssertHandler(failOnAssert);
        kwxMarkGuiThread();
    }
}

inline void stopApp()
{
    if (guiUp())
        wxEntryCleanup();
    guiUp() = false;
}

// Runs what is queued for the GUI thread, as its event loop would, and shows
// pending panel reflections (the rack view's frame timer does that).
inline void pump()
{
    for (int round = 0; round < 4; ++round) {
        wxTheApp->ProcessPendingEvents();
        kwxRunPostedGuiWork();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

} // namespace kwxguitest

#define KWX_NEED_GUI()                                                                                                 \
    do {                                                                                                               \
        if (!kwxguitest::guiUp())                                                                                      \
            GTEST_SKIP() << "no display";                                                                              \
    } while (0)
