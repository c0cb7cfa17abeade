// The session log start from the options. The log runs once per process, so
// these steps share one test binary and one test, in order.
#include "kwxTestControlEngine.h"
#include "ulxLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <wx/log.h>

using kwxtest::ControlEngine;
using kwxtest::ScopedResourceDir;

namespace {
using Engine = ControlEngine<float, 0>;

void writeText(const wxString& path, const char* text)
{
    std::ofstream f(static_cast<const char*>(path.utf8_str()), std::ios::binary);
    f << text;
}
} // namespace

TEST(EngineLogging, OptionsStartTheLogOncePerProcess)
{
    ScopedResourceDir dir("log-start");
    const wxString session = dir.path + "/Session.htm";

    // Neither key: no log file and the toolkit's logging off.
    {
        auto e = std::make_unique<Engine>();
        EXPECT_FALSE(wxFileName::FileExists(session));
        EXPECT_FALSE(wxLog::IsEnabled());
        EXPECT_FALSE(IsUlxLoggingEnabled());
        EXPECT_FALSE(wxFileName::FileExists(dir.options()));
    }

    // "log once" with "log" absent: the log is written and the key consumed.
    writeText(dir.options(), "[options]\nlog once = true\n");
    {
        auto e = std::make_unique<Engine>();
        EXPECT_TRUE(wxFileName::FileExists(session));
        EXPECT_TRUE(isPBLogRunning());
        EXPECT_TRUE(IsUlxLoggingEnabled());
        EXPECT_TRUE(wxLog::GetVerbose());
        EXPECT_FALSE(e->getPrefBool(wxString("log once"), true));
    }

    // A later engine finds the log running: it neither reopens it nor
    // consumes "log once".
    writeText(dir.options(), "[options]\nlog once = true\nlog = yes\n");
    {
        auto e = std::make_unique<Engine>();
        EXPECT_TRUE(e->getPrefBool(wxString("log once"), false));
        EXPECT_TRUE(IsUlxLoggingEnabled());
    }
    ulxLogStop();
    EXPECT_FALSE(IsUlxLoggingEnabled());
}
