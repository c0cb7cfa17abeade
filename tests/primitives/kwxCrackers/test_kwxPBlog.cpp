/*
 * Runs complete log sessions against real files and reads the HTML back while the session is open
 * and after it has ended. A session begins with ulxLogStart, which replaces the file, installs a
 * kwxPBlog as the toolkit's active target and opens its log level. It ends through ulxLogStop,
 * another start or the deletion of the target, and each of these has to write the closing lines.
 * Records from a realtime scope are held back until another thread logs or the session ends.
 */
#include "kwxPBlog.h"
#include "ulxLog.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Falls back to /tmp when the variable is not set. Tests reuse file names in this folder, which
// works because a start discards the old content.
std::string sharedDir()
{
    const char* dir = std::getenv("KORVANTI_SHARED_DIR");
    return dir != nullptr ? dir : "/tmp";
}

// Opened separately from the logger, so it sees only what has reached the file. Checks during a
// session therefore also require that rows are not left in a buffer.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Moves on by one character after a hit, so overlapping matches would count as well.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const char* kClosing = "<br>The log file was closed properly because this very line was written in the destructor.<br><br>";

// The toolkit is initialised with the fixture and outlives TearDown, so a session that is still
// open is stopped while the toolkit exists. Stopping twice has to be harmless, because some tests
// have already ended their session.
class SessionLog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_wx.IsOk()); }
    void TearDown() override { ulxLogStop(); }
    wxInitializer m_wx;
};

} // namespace

TEST_F(SessionLog, WritesHeadRowsAndClosingLines)
{
    const std::string path = sharedDir() + "/Session.htm";
    {
        std::ofstream old(path);
        old << "an older session";
    }
    ASSERT_TRUE(ulxLogStart("Mirelog", path.c_str()));
    EXPECT_TRUE(IsUlxLoggingEnabled());
    EXPECT_TRUE(isPBLogRunning());
    // The level type is unsigned, so -1 is its largest value and lets all levels through.
    EXPECT_EQ(wxLog::GetLogLevel(), static_cast<wxLogLevel>(-1));
    EXPECT_TRUE(wxLog::GetVerbose());

    std::string text = readFile(path);
    EXPECT_EQ(text.find("an older session"), std::string::npos);
    // A backward search limited to position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("<html>\n<head>\n<title>Mirelog session log</title>\n<style type=\"text/css\">td {", 0), 0u);
    EXPECT_NE(text.find("</style>\n</head>\n<body>\nSizeof wxLongLong = 8<br>Sizeof wxLongLong_t = 8<br>"), std::string::npos);
    EXPECT_NE(text.find("Architecture is Little Endian.<br>Os is: "), std::string::npos);
    EXPECT_NE(text.find("<br>Processor: x86_"), std::string::npos);
    EXPECT_NE(text.find("wxWidgets 3.2"), std::string::npos);
    // The next row is opened in advance, which is why the closing lines later have to begin by
    // ending a cell and a row.
    EXPECT_EQ(text.substr(text.size() - 8), "<tr><td>");

    KWX_LOG(ULX_LOG_STATUS, "Loaded bank %d", 3);
    ulxLogAllFields("a/b/file.cpp", 12, ULX_LOG_INFO, "who am I: THIS_OF_PBLOG");
    ulxLogAllFields("a/b/file.cpp", 13, ULX_LOG_NOSOUND, "never written");
    wxLogMessage("toolkit says %s", "hello");
    // Joined before the file is read. A thread outside a realtime scope writes its record itself,
    // without waiting for the main thread.
    std::thread([] { KWX_LOG(ULX_LOG_ERROR, "from another thread"); }).join();

    text = readFile(path);
    EXPECT_NE(text.find(">Loaded bank 3</a>"), std::string::npos);
    EXPECT_NE(text.find(">Status</td>"), std::string::npos);
    EXPECT_EQ(text.find("never written"), std::string::npos);
    EXPECT_NE(text.find("Unknown (Line 0)"), std::string::npos);
    EXPECT_NE(text.find(">toolkit says hello</a>"), std::string::npos);
    EXPECT_NE(text.find(">wxMessage</td>"), std::string::npos);
    EXPECT_NE(text.find(">from another thread</a>"), std::string::npos);
    EXPECT_EQ(text.find("THIS_OF_PBLOG"), std::string::npos);
    EXPECT_EQ(count(text, "PBLog this: 0x"), 5u); // four rows' tooltips and the message
    EXPECT_NE(text.find("who am I: PBLog this: 0x"), std::string::npos);
    EXPECT_EQ(text.find(kClosing), std::string::npos);

    // The level the toolkit starts with; stopping has to bring it back from the value set by the
    // session.
    const wxLogLevel before = wxLOG_Max;
    ulxLogStop();
    EXPECT_FALSE(IsUlxLoggingEnabled());
    EXPECT_EQ(wxLog::GetLogLevel(), before);
    KWX_LOG(ULX_LOG_STATUS, "after the end");
    text = readFile(path);
    EXPECT_EQ(text.find("after the end"), std::string::npos);
    const std::string tail = std::string("</td></tr></table>") + kClosing + "</body>\n</html>\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(SessionLog, AudioThreadLinesAreWrittenByOthersOrAtTheEnd)
{
    const std::string path = sharedDir() + "/Session3.htm";
    ASSERT_TRUE(ulxLogStart("Test", path.c_str()));
    // Inside the scope the record is only queued, so that the audio thread does not touch the
    // file.
    std::thread([] {
        ulxLogRealtimeScope audio;
        KWX_LOG(ULX_LOG_STATUS, "Chunk size is now %d samples", 128);
    }).join();
    EXPECT_EQ(readFile(path).find("Chunk size"), std::string::npos); // waits for another thread
    KWX_LOG(ULX_LOG_INFO, "a GUI line");
    std::string text = readFile(path);
    const std::size_t audio = text.find(">Chunk size is now 128 samples</a>");
    ASSERT_NE(audio, std::string::npos);
    // The waiting record is written before the one that triggers it, which keeps the rows in the
    // order they were logged.
    EXPECT_LT(audio, text.find(">a GUI line</a>"));

    // No other thread logs after this one, so the stop itself has to write the record, and has to
    // do so before the closing line.
    std::thread([] {
        ulxLogRealtimeScope audio;
        KWX_LOG(ULX_LOG_STATUS, "Our critical thread id is %d", 1);
    }).join();
    ulxLogStop();
    text = readFile(path);
    const std::size_t last = text.find(">Our critical thread id is 1</a>");
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(last, text.find(kClosing));
}

TEST_F(SessionLog, UncreatableFileLeavesLoggingOff)
{
    const std::string path = sharedDir() + "/no/such/folder/Session.htm";
    EXPECT_FALSE(ulxLogStart("Mirelog", path.c_str()));
    EXPECT_FALSE(IsUlxLoggingEnabled());
    // A failed start must leave the toolkit's level alone, since there is no session that could
    // restore it later.
    EXPECT_NE(wxLog::GetLogLevel(), static_cast<wxLogLevel>(-1));
}

TEST_F(SessionLog, DisableStopsRecordsAtOnce)
{
    const std::string path = sharedDir() + "/Session2.htm";
    ASSERT_TRUE(ulxLogStart("Test", path.c_str()));
    KWX_LOG(ULX_LOG_INFO, "before");
    ulxLogDisable();
    EXPECT_FALSE(IsUlxLoggingEnabled());
    KWX_LOG(ULX_LOG_INFO, "while disabled");
    // Switching the toolkit back on comes first, and the sync then brings the logger's own state
    // in line. The record logged in between is lost, not written later.
    wxLog::EnableLogging(true);
    ulxLogSyncEnabled();
    EXPECT_TRUE(IsUlxLoggingEnabled());
    KWX_LOG(ULX_LOG_INFO, "again");
    const std::string text = readFile(path);
    EXPECT_NE(text.find(">before</a>"), std::string::npos);
    EXPECT_EQ(text.find("while disabled"), std::string::npos);
    EXPECT_NE(text.find(">again</a>"), std::string::npos);
}

TEST_F(SessionLog, PathIsMadeAbsolute)
{
    const std::string dir = sharedDir();
    const std::string path = dir + "/sub/../Session3.htm";
    std::string cmd = dir + "/sub";
    // An existing folder is accepted so that the test can run again in the same place.
    ASSERT_EQ(::mkdir(cmd.c_str(), 0700) == 0 || errno == EEXIST, true);
    ASSERT_TRUE(ulxLogStart("Test", path.c_str()));
    auto* target = dynamic_cast<kwxPBlog*>(wxLog::GetActiveTarget());
    ASSERT_NE(target, nullptr);
    // The part "sub/.." has to be resolved away. The expected path repeats dir as given, so the
    // shared folder must itself be absolute and free of such parts.
    EXPECT_EQ(target->getPath().utf8_string(), dir + "/Session3.htm");
}

TEST_F(SessionLog, RestartClosesTheOldFileAndToolkitCleanupEndsTheSession)
{
    const std::string first = sharedDir() + "/first.htm";
    const std::string second = sharedDir() + "/second.htm";
    const wxLogLevel before = wxLog::GetLogLevel();
    ASSERT_TRUE(ulxLogStart("One", first.c_str()));
    // Starting again ends the first session. The level restored at the end has to be the one from
    // before both starts, not the raised level the second start found.
    ASSERT_TRUE(ulxLogStart("Two", second.c_str()));
    EXPECT_TRUE(IsUlxLoggingEnabled());
    KWX_LOG(ULX_LOG_INFO, "into the second");
    EXPECT_NE(readFile(first).find(kClosing), std::string::npos);
    EXPECT_EQ(readFile(first).find("into the second"), std::string::npos);
    EXPECT_NE(readFile(second).find(">into the second</a>"), std::string::npos);

    // The toolkit destroys the active target at exit.
    delete wxLog::SetActiveTarget(nullptr);
    EXPECT_FALSE(IsUlxLoggingEnabled());
    EXPECT_EQ(wxLog::GetLogLevel(), before);
    EXPECT_NE(readFile(second).find(kClosing), std::string::npos);
    ulxLogStop(); // nothing left to stop
}
