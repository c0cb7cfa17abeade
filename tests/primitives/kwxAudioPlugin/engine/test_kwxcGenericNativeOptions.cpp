// The engine's options-file access (boolean, unsigned and text rules, the
// section it writes, failed writes) and the option refresh.
#include "kwxEngineOptions.h"
#include "kwxEngineScreen.h"
#include "kwxTestControlEngine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using kwxtest::ControlEngine;
using kwxtest::ScopedResourceDir;

namespace {

using Engine = ControlEngine<float, 0>;

// Opening the stream truncates, so each call replaces the whole file; the tables below count on
// that. No FF FE mark is written, so the engine is also given unmarked files to read.
void writeText(const wxString& path, const std::string& text)
{
    std::ofstream f(static_cast<const char*>(path.utf8_str()), std::ios::binary);
    f << text;
}

std::string readBytes(const wxString& path)
{
    std::ifstream f(static_cast<const char*>(path.utf8_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The file's text, decoded from UTF-16 little-endian when it starts FF FE.
std::string readText(const wxString& path)
{
    const std::string raw = readBytes(path);
    if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0xFF || static_cast<unsigned char>(raw[1]) != 0xFE)
        return raw;
    std::string text;
    // Starts behind the two mark bytes and keeps the low byte of each pair, so 5B 00 becomes "[".
    // Dropping the high byte makes this right for ASCII text only, and an odd last byte is left
    // out.
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
        text += raw[i];
    return text;
}

// Counts the opens of one file in a folder, whoever opens it (inotify).
class OpenCounter
{
public:
    OpenCounter(const wxString& folder, const char* name) : m_name(name)
    {
        // Non-blocking, so that the read loop in opens() ends when no event is queued instead of
        // hanging the test.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            // Closes are watched too: equal events in a row would be merged into one.
            m_watch = inotify_add_watch(m_fd, folder.utf8_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Check this before relying on a count: after a failed setup opens() returns 0, which looks
    // like a file nobody opened.
    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens since the last call.
    int opens()
    {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The folder is watched, so events for its other files arrive too, and an event on
                // the folder itself has len 0 and no name to compare.
                if ((event->mask & IN_OPEN) != 0 && event->len > 0 && m_name == event->name)
                    ++n;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return n;
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_watch = -1;
};

int screen1200() { return 1200; }
int screen1080() { return 1080; }
int screen327() { return 327; }

} // namespace

TEST(EngineOptions, BooleanRules)
{
    ScopedResourceDir dir("opt-bool");
    writeText(dir.options(), "[options]\na = TRUE\nb = Yes\nc = on\nd = 1\ne = off\nf = nan\ng = NaN\n");
    auto e = std::make_unique<Engine>();
    struct Case
    {
        const char* key;
        bool def;
        bool expected;
    };
    // TRUE, Yes and on count as true, but 1 does not. Exactly nan means the default, while NaN is
    // just another text that gives false. Keys with a fixed result are read with the opposite
    // default, so the default cannot pass for the file's value; f and missing are read with both.
    const Case cases[] = {
        {"a", false, true}, {"b", false, true},  {"c", false, true},  {"d", true, false},
        {"e", true, false}, {"f", true, true},   {"f", false, false}, {"g", true, false},
        {"missing", true, true}, {"missing", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e->getPrefBool(wxString(c.key), c.def), c.expected) << c.key << " default " << c.def;
}

TEST(EngineOptions, UnsignedAndTextRules)
{
    ScopedResourceDir dir("opt-unsigned");
    writeText(dir.options(), "u1 = 12abc\nu2 = abc\nu3 = -5\nu4 = nan\nu5 = 4294967295\nt = some text\n");
    auto e = std::make_unique<Engine>();
    kwxTextFile* file = e->openOptionsFile(false);
    // Leading digits are enough, so 12abc gives 12, while abc and -5 give 0 and not the default of
    // 7. Here nan and a missing key fall back to 7. u5 is the largest 32-bit unsigned value, which
    // a signed 32-bit parse could not hold.
    EXPECT_EQ(e->getPref(file, "u1", 7u), 12u);
    EXPECT_EQ(e->getPref(file, "u2", 7u), 0u);
    EXPECT_EQ(e->getPref(file, "u3", 7u), 0u);
    EXPECT_EQ(e->getPref(file, "u4", 7u), 7u);
    EXPECT_EQ(e->getPref(file, "u5", 7u), 4294967295u);
    EXPECT_EQ(e->getPref(file, "missing", 7u), 7u);
    EXPECT_EQ(e->getPref(file, "t", wxString("d")), "some text");
    EXPECT_EQ(e->getPref(file, "missing", wxString("d")), "d");
    e->closeOptionsFile(file);
    e->closeOptionsFile(nullptr);
}

TEST(EngineOptions, NewFileStartsWithMarkAndWritesSectionOptions)
{
    ScopedResourceDir dir("opt-new");
    auto e = std::make_unique<Engine>();
    // Reading never creates the file.
    EXPECT_TRUE(e->getPrefBool(wxString("auto select cabs"), true));
    EXPECT_FALSE(wxFileName::FileExists(dir.options()));

    EXPECT_TRUE(e->storePrefBool(wxString("qualitymode"), true));
    const std::string raw = readBytes(dir.options());
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0xFE);
    EXPECT_NE(readText(dir.options()).find("[options]"), std::string::npos);
    EXPECT_NE(readText(dir.options()).find("qualitymode = true"), std::string::npos);
    EXPECT_TRUE(e->getPrefBool(wxString("qualitymode"), false));

    kwxTextFile* file = e->openOptionsFile(true);
    e->setPref(file, "count", 7u);
    e->setPref(file, "name", wxString("Amp"));
    e->setPrefBool(file, "flag", false);
    e->closeOptionsFile(file);
    // The file is closed and opened again, so the values have to survive the close. count, stored
    // as a number, can also be read back as text.
    file = e->openOptionsFile(false);
    EXPECT_EQ(e->getPref(file, "count", 0u), 7u);
    EXPECT_EQ(e->getPref(file, "count", wxString()), "7");
    EXPECT_EQ(e->getPref(file, "name", wxString()), "Amp");
    EXPECT_FALSE(e->getPrefBool(file, "flag", true));
    e->closeOptionsFile(file);
}

TEST(EngineOptions, EarlierSectionWinsOnReadWriteGoesToOptions)
{
    ScopedResourceDir dir("opt-sections");
    writeText(dir.options(), "[other]\nk = early\n[options]\nk = late\n");
    auto e = std::make_unique<Engine>();
    kwxTextFile* file = e->openOptionsFile(true);
    // Reading and writing pick different lines: a read takes the first k in the file, a write
    // changes the one under [options]. So late becomes new, yet the next read still gives early,
    // and a store that succeeds does not mean the stored value is what a read returns.
    EXPECT_TRUE(e->storePref(file, "k", wxString("new")));
    e->closeOptionsFile(file);
    file = e->openOptionsFile(false);
    EXPECT_EQ(e->getPref(file, "k", wxString()), "early");
    e->closeOptionsFile(file);
    const std::string text = readText(dir.options());
    EXPECT_NE(text.find("k = early"), std::string::npos);
    EXPECT_NE(text.find("k = new"), std::string::npos);
    EXPECT_EQ(text.find("k = late"), std::string::npos);
}

TEST(EngineOptions, FailedWriteReportsFalse)
{
    ScopedResourceDir dir("opt-fail");
    auto e = std::make_unique<Engine>();
    // A folder whose parent is a plain file cannot hold the options file.
    writeText(dir.path + "/plain", "x");
    g_resourceDirectory = dir.path + "/plain/sub";
    EXPECT_FALSE(e->storePrefBool(wxString("qualitymode"), true));
    // The result of this open is not checked: whatever it is, the store has to report false and
    // the close has to accept it.
    kwxTextFile* file = e->openOptionsFile(true);
    EXPECT_FALSE(e->storePref(file, "k", wxString("v")));
    e->closeOptionsFile(file);
    EXPECT_FALSE(e->storePref(nullptr, "k", wxString("v")));
    // Nothing was half-written and a read still gives the default.
    EXPECT_FALSE(e->getPrefBool(wxString("qualitymode"), false));
}

TEST(EngineOptions, ApplyAllOptionsAutomationAndUnitHeight)
{
    ScopedResourceDir dir("opt-apply");
    auto e = std::make_unique<Engine>();
    struct Case
    {
        const char* file;
        bool automation;
        int units;
    };
    kwxSetScreenHeightSource(&screen1200);
    // Automation is on for 1, 1abc and a missing key but off for true, so it does not follow
    // getPrefBool, where 1 is false. Unit heights end up within 2 to 16: 40 and 99999999999 give
    // 16, and 1 gives 2. A missing or unreadable height gives 15, which comes from the screen
    // height of 1200.
    const Case cases[] = {
        {"", true, 15},
        {"enable automation = 1\nunit_height = 40\n", true, 16},
        {"enable automation = true\nunit_height = 1\n", false, 2},
        {"enable automation = 0\nunit_height = 7\n", false, 7},
        {"enable automation = 2\nunit_height = 99999999999\n", false, 16},
        {"enable automation = 1abc\nunit_height = abc\n", true, 15},
    };
    for (const Case& c : cases) {
        writeText(dir.options(), c.file);
        e->applyAllOptions();
        EXPECT_EQ(e->isAutomationOn(), c.automation) << c.file;
        EXPECT_EQ(e->getConfiguredUnitHeight(), c.units) << c.file;
    }
    writeText(dir.options(), "");
    kwxSetScreenHeightSource(&screen1080);
    e->applyAllOptions();
    EXPECT_EQ(e->getConfiguredUnitHeight(), 13);
    kwxSetScreenHeightSource(&screen327);
    e->applyAllOptions();
    EXPECT_EQ(e->getConfiguredUnitHeight(), 2);
    // The source is set outside the engine and outlives it, so the fake height has to be taken out
    // before other tests run.
    kwxSetScreenHeightSource(nullptr);

    // The process-wide flag clear keeps automation off whatever the file says.
    writeText(dir.options(), "enable automation = 1\nvst_host_old_style = on\n");
    Engine::setAutomationFeatureAvailable(false);
    e->applyAllOptions();
    EXPECT_FALSE(e->isAutomationOn());
    EXPECT_TRUE(g_bOldStyleVSThostMouseProcessing.load());
    // The flag is static, so leaving it clear would keep automation off in later tests as well.
    Engine::setAutomationFeatureAvailable(true);
    e->applyAllOptions();
    EXPECT_TRUE(e->isAutomationOn());
    // With the key gone the global returns to false, which also keeps this test from leaving it on
    // for others.
    writeText(dir.options(), "");
    e->applyAllOptions();
    EXPECT_FALSE(g_bOldStyleVSThostMouseProcessing.load());
}

// What a start reads from the options file: the engine's creation, the
// quality option, the two log options, the option refresh, and for each of
// eight modules the cabinet and debug-button options. The file, as it stands at a start, was written a while
// ago; it is opened once for all of these, not once for each.
TEST(EngineOptions, AStartsReadsOpenTheFileOnce)
{
    ScopedResourceDir dir("opt-opens");
    writeText(dir.options(), "[options]\nqualitymode = true\nlog = false\nlog once = false\nenable automation = 1\n"
                             "unit_height = 9\nauto select cabs = false\ndebugbuttons = on\n");
    // Access and modification time, both a minute back. The single open is expected of a file that
    // has been left alone, not of one written a moment ago.
    const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.options().utf8_str(), old, 0), 0);
    // Created after writeText, whose own open would count, and before the engine, whose creation
    // is part of the start being measured. The name has to be the last part of dir.options(), or
    // nothing is counted.
    OpenCounter counter(dir.path, "options.ini");
    ASSERT_TRUE(counter.watching());
    auto e = std::make_unique<Engine>();

    EXPECT_TRUE(kwxReadQualityModeOption());
    EXPECT_FALSE(e->getPrefBool(wxString("log"), true));
    EXPECT_FALSE(e->getPrefBool(wxString("log once"), true));
    e->applyAllOptions();
    EXPECT_EQ(e->getConfiguredUnitHeight(), 9);
    for (int module = 0; module < 8; ++module) {
        // Each default is the opposite of the file's value, so a read that never got the file's
        // contents would fail.
        EXPECT_FALSE(e->getPrefBool(wxString("auto select cabs"), true));
        EXPECT_TRUE(e->getPrefBool(wxString("debugbuttons"), false));
    }
    // Taken before the store below, so that only the start's reads are counted. The loop alone
    // makes 16 of them.
    EXPECT_EQ(counter.opens(), 1);

    // A write is seen by the next read.
    EXPECT_TRUE(e->storePrefBool(wxString("auto select cabs"), true));
    EXPECT_TRUE(e->getPrefBool(wxString("auto select cabs"), false));
}
