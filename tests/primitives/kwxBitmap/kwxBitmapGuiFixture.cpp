/*
 * Registers a test environment while static objects are built, so the toolkit starts before the
 * first test and is cleaned up after the last. Whether the start worked is kept in one flag, which
 * the exported function reports and which decides if teardown has anything to clean up.
 */
#include "kwxBitmapGuiFixture.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdlib>

namespace {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

bool g_guiUp = false;

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assert " << file.utf8_string() << ":" << line << " " << func.utf8_string() << " "
                  << cond.utf8_string() << " " << msg.utf8_string();
}

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
#ifndef KWX_TSAN_BUILD
        if (std::getenv("DISPLAY") == nullptr)
            return;
        wxApp::SetInstance(new TestApp);
        // Static, because the toolkit takes argc by reference and the app keeps using the argument
        // array.
        static int argc = 1;
        static char name[] = "test_kwxBitmapGui";
        static char* argv[] = {name, nullptr};
        g_guiUp = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (g_guiUp)
            wxSetAssertHandler(failOnAssert);
#endif
    }
    void TearDown() override
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

bool kwxBitmapGuiUp()
{
    return g_guiUp;
}
