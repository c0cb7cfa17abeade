/*
 * Checks the log: what a disabled call costs, how records from a thread marked as realtime wait in
 * a queue, and which HTML row a record turns into. A ulxLogCapture turns logging on while it
 * lives, and its entries() hands back each record as fields plus its row, after writing what was
 * queued. A LogLockHolder kept by the test thread makes a call that wants the log lock hang, and
 * an AllocationCounter shows whether a call allocates. Thread slots and row shading carry over
 * from record to record, so tests that name slot numbers reset the table first and the shading
 * tests accept either starting shade.
 */
#include "ulxLog.h"
#include "ulxLogCapture.h"

#include "kwxAllocCounter.h"
#include "kwxLogLockHolder.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The row shading is the background of the message cell.
unsigned rowShade(const std::string& row)
{
    // The depth cell also has a bgcolor, but its tag starts with a width, so this key does not
    // match it. Six hex digits are read after the key: "#eeeeee" gives 0xEEEEEE, and a row without
    // the key gives 0.
    const std::string key = "<td bgcolor=\"#";
    const std::size_t at = row.rfind(key);
    return at == std::string::npos ? 0u : static_cast<unsigned>(std::stoul(row.substr(at + key.size(), 6), nullptr, 16));
}

// Width of the depth cell.
int depthCellWidth(const std::string& row)
{
    // The first three cells open with a width attribute, so the third match is the depth cell.
    // std::stoi stops at the closing quote: 21" gives 21.
    const std::string key = "<td width=\"";
    std::size_t at = row.find(key);                // time
    at = row.find(key, at + 1);                    // type word
    at = row.find(key, at + 1);                    // depth
    return at == std::string::npos ? -1 : std::stoi(row.substr(at + key.size()));
}

// Cuts out what stands between the end of the opening tag and the next </td>. Looking for '>'
// separately lets the tag carry a class attribute, as the rows with small white text do.
std::string timeCell(const std::string& row)
{
    const std::size_t open = row.find("<td width=\"160\"");
    const std::size_t start = row.find('>', open) + 1;
    return row.substr(start, row.find("</td>", start) - start);
}

} // namespace

// The task calls the macro, the function behind it and both ways of opening a scope while logging
// is off. Finishing at all proves that no lock was taken; the returned pair proves the rest.
TEST(UlxLog, DisabledCallsTakeNoLockFormatNothingAllocateNothing)
{
    // A capture left alive by an earlier test would turn logging on and make the whole test
    // meaningless.
    ASSERT_FALSE(IsUlxLoggingEnabled());
    // Another thread holds the log lock for the whole test: a disabled call
    // that tried to take it would never return.
    kwxtest::LogLockHolder holder;

    auto done = std::async(std::launch::async, [] {
        int evaluated = 0;
        // Counting starts inside the running task, so what std::async allocated to launch it comes
        // before the count.
        kwxtest::AllocationCounter allocations;
        for (int i = 0; i < 1000; ++i) {
            // The macro must skip its arguments, hence the ++evaluated. The direct call below is a
            // plain function whose arguments are evaluated anyway, so it is checked for locking
            // and allocation alone.
            KWX_LOG(ULX_LOG_ERROR, "value %d %s", ++evaluated, "text");
            ulxLogAllFields(__FILE__, __LINE__, ULX_LOG_BUG, "direct %d", i);
            KWX_SCOPE("audio block");
            quarkScopeLog unnamed(__FILE__, __LINE__, nullptr);
        }
        return std::make_pair(evaluated, allocations.count());
    });
    // The lock is released before the assertion on purpose. The future of std::async waits for its
    // task when destroyed, and it is destroyed before the holder, so returning early with the lock
    // still held would hang instead of failing.
    const bool finished = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    holder.release();
    ASSERT_TRUE(finished);
    const auto [evaluated, allocations] = done.get();
    EXPECT_EQ(evaluated, 0); // arguments are not even evaluated
    EXPECT_EQ(allocations, 0u);
}

TEST(UlxLog, AudioThreadRecordsWaitWithoutLockOrAllocationInTheirOrder)
{
    // Logging has to be on here, otherwise the calls below would return early and prove nothing
    // about the queue.
    ulxLogCapture log;
    // The GUI holds the log lock for long: the audio thread must not wait.
    kwxtest::LogLockHolder holder;

    // Built outside the task, so its own allocation is not counted.
    const std::string longText(400, 'x');
    auto done = std::async(std::launch::async, [&longText] {
        // The id is taken on the logging thread itself; the rows are written later by the test
        // thread and must still show this one.
        const unsigned self = ulxLogCurrentThreadId();
        // While this object lives, the thread's records are queued and its scopes leave no rows.
        ulxLogRealtimeScope audio;
        kwxtest::AllocationCounter allocations;
        for (int i = 0; i < 100; ++i) {
            KWX_SCOPE("audio block");
            KWX_LOG(ULX_LOG_STATUS, "block %d", i);
        }
        KWX_LOG(ULX_LOG_VERBOSE, "%s", longText.c_str());
        return std::make_pair(self, allocations.count());
    });
    const bool finished = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Asked before the lock is released: the records are still waiting, so the task cannot have
    // finished by writing them itself.
    EXPECT_TRUE(ulxLogDeferredPending());
    holder.release();
    ASSERT_TRUE(finished);
    const auto [audioThread, allocations] = done.get();
    EXPECT_EQ(allocations, 0u);

    // The 100 block records and the long one make the 101 entries expected below.
    const auto entries = log.entries(); // writes what waited
    EXPECT_FALSE(ulxLogDeferredPending());
    ASSERT_EQ(entries.size(), 101u); // scopes on the audio thread write no rows
    char thread[32];
    std::snprintf(thread, sizeof thread, "Thrd: 0x%08x", audioThread);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(entries[i].message, "block " + std::to_string(i));
        EXPECT_EQ(entries[i].type, ULX_LOG_STATUS);
        EXPECT_EQ(entries[i].file, "test_ulxLog.cpp");
        EXPECT_NE(entries[i].row.find(thread), std::string::npos) << entries[i].row;
    }
    // A queued record keeps at most ULX_LOG_DEFERRED_TEXT - 1 characters. With 400 characters
    // logged, this shows a cut as long as the constant is not above 400.
    EXPECT_EQ(entries[100].message, longText.substr(0, ULX_LOG_DEFERRED_TEXT - 1));
}

TEST(UlxLog, AudioThreadRecordsBeyondTheQueueAreCountedAndReported)
{
    // Nothing reads the entries until the thread has joined, so the queue is not emptied while it
    // fills and exactly the extra records find no room.
    ulxLogCapture log;
    const int extra = 7;
    std::thread([] {
        ulxLogRealtimeScope audio;
        for (int i = 0; i < ULX_LOG_DEFERRED_RECORDS + extra; ++i)
            KWX_LOG(ULX_LOG_STATUS, "record %d", i);
    }).join();
    const auto entries = log.entries();
    // The queue keeps the oldest records and drops the newest: "record 0" up to the last one that
    // fitted, then one warning that carries the number of lost records. The 7 in its text is the
    // value of extra.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(ULX_LOG_DEFERRED_RECORDS + 1));
    EXPECT_EQ(entries.front().message, "record 0");
    EXPECT_EQ(entries[ULX_LOG_DEFERRED_RECORDS - 1].message,
              "record " + std::to_string(ULX_LOG_DEFERRED_RECORDS - 1));
    EXPECT_EQ(entries.back().type, ULX_LOG_WARNING);
    EXPECT_EQ(entries.back().message, "7 log records of the audio thread were lost: too many at once");

    // The queue has its room again.
    std::thread([] {
        // entries() above emptied the queue, so a new realtime thread can log again and its record
        // is not counted as lost.
        ulxLogRealtimeScope audio;
        KWX_LOG(ULX_LOG_STATUS, "after the flood");
    }).join();
    EXPECT_TRUE(log.contains("after the flood"));
}

// Both kinds of slash separate, also mixed in one path, and the last one decides. A path that ends
// in a separator gives the empty string at its end.
TEST(UlxLog, FilePartOfSourcePaths)
{
    struct Case
    {
        const char* path;
        const char* part;
    };
    const Case cases[] = {
        {"dir/sub/name", "name"},
        {"name", "name"},
        {"/name", "/name"},      // a separator in the first position does not count
        {"\\name", "\\name"},
        {"C:\\src\\kwx\\file.cpp", "file.cpp"},
        {"mixed/dir\\file.h", "file.h"},
        {"dir/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ulxLogGetFilePart(c.path), c.part) << c.path;
    const char* p = "dir/sub/name";
    // "dir/" and "sub/" are four characters each, so the name starts at offset 8. The result is
    // not a copy and lives no longer than the path.
    EXPECT_EQ(ulxLogGetFilePart(p), p + 8); // a pointer into the path
}

TEST(UlxLog, RowMarkupIsExact)
{
    // After the reset this thread is the first to log and takes slot 0, which the expected row
    // prints.
    ulxLogResetScopeTableForTest();
    ulxLogCapture log;
    ulxLogAllFields("/src/dir/widget.cpp", 42, ULX_LOG_WARNING, "Level %d <b>bold</b>", 7);
    const auto e = log.entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].file, "widget.cpp");
    EXPECT_EQ(e[0].message, "Level 7 <b>bold</b>"); // no escaping
    EXPECT_EQ(e[0].slot, 0);
    EXPECT_EQ(e[0].depth, 0);
    // Time and shade depend on when the test runs and on the records before it, so both are read
    // back from the row; everything else must match to the byte.
    const unsigned shade = rowShade(e[0].row);
    char expected[2048];
    std::snprintf(expected, sizeof expected,
                  "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width = \"100%%\" bordercolor=\"#ffffff\" "
                  "bgcolor = \"#ffeeee\"><tr>\n<td width=\"160\" >%s</td><td width=\"70\" >Warning</td>"
                  "<td width=\"1\" bgcolor=\"#ffffffff\">0</td><td bgcolor=\"#%6x\"><a title=\"widget.cpp (Line 42) "
                  "{0} Thrd: 0x%08x THIS_OF_PBLOG\">Level 7 <b>bold</b></a></td>\n</tr></table>\n\n",
                  timeCell(e[0].row).c_str(), shade, ulxLogCurrentThreadId());
    EXPECT_EQ(e[0].row, expected);
    // The time text has a fixed length of 24 characters.
    EXPECT_EQ(timeCell(e[0].row).size(), 24u); // "Wed Dec 16 21:46:22 2026"
}

TEST(UlxLog, TypeTable)
{
    struct Case
    {
        unsigned type;
        const char* word;
        unsigned colour;
        bool smallWhite;
    };
    // The last two cases are types the table does not know; both get "Eh?" on white in normal
    // text.
    const Case cases[] = {
        {1, "wxError", 0xAA7777, true},           {2, "wxWarning", 0xAA7777, true},
        {3, "wxMessage", 0xAA7777, true},         {4, "wxStatus", 0xAA7777, true},
        {5, "wxInfo", 0xAA7777, true},            {6, "wxDebug", 0x555555, true},
        {7, "wxTrace", 0xAA7777, true},           {ULX_LOG_VERBOSE, "verbose", 0xFFFFFF, false},
        {ULX_LOG_INFO, "Info", 0xFAFFFA, false},  {ULX_LOG_STATUS, "Status", 0xEEEEFF, false},
        {ULX_LOG_WARNING, "Warning", 0xFFEEEE, false}, {ULX_LOG_ERROR, "Error", 0xFFAAAA, false},
        {ULX_LOG_BUG, "BUG", 0xAA1111, true},     {ULX_LOG_TEXTDUMP, "Text dump", 0x0055AA, true},
        {ULX_LOG_IMPLEMENT, "IMPLEMENT!", 0xAA1111, true}, {0x12345, "Eh?", 0xFFFFFF, false},
        {0, "Eh?", 0xFFFFFF, false},
    };
    wxLogNull quiet; // the toolkit levels would also reach its stderr target
    for (const Case& c : cases) {
        // A new capture for each case, so that exactly one entry is there to look at.
        ulxLogCapture log;
        ulxLogAllFields("f.cpp", 1, c.type, "m");
        const auto e = log.entries();
        ASSERT_EQ(e.size(), 1u);
        const std::string& row = e[0].row;
        char head[128];
        // The six digits are padded with zeros: 0x0055AA must appear as "#0055aa".
        std::snprintf(head, sizeof head, "bgcolor = \"#%06x\"><tr>", c.colour);
        EXPECT_NE(row.find(head), std::string::npos) << c.word;
        // The class text brings its own leading space after the one already in the tag, so small
        // white cells hold two spaces there and the others one.
        const std::string cls = c.smallWhite ? " class=\"small_white\"" : "";
        EXPECT_NE(row.find("<td width=\"70\" " + cls + ">" + c.word + "</td>"), std::string::npos) << row;
        EXPECT_NE(row.find("<td width=\"160\" " + cls + ">"), std::string::npos) << c.word;
    }
}

// Each record flips the shade, also one that writes no row. A text dump is white and sets the
// state to white as well, so the next record is grey whichever shade the test began with; a dump
// that merely flipped would fail here when a is grey.
TEST(UlxLog, ShadingAlternatesAlsoOverNosoundAndTextDumpIsWhite)
{
    ulxLogCapture log;
    ulxLogAllFields("f", 1, ULX_LOG_INFO, "a");
    ulxLogAllFields("f", 2, ULX_LOG_INFO, "b");
    ulxLogAllFields("f", 3, ULX_LOG_NOSOUND, "silent");
    ulxLogAllFields("f", 4, ULX_LOG_INFO, "c");
    ulxLogAllFields("f", 5, ULX_LOG_TEXTDUMP, "dump");
    ulxLogAllFields("f", 6, ULX_LOG_INFO, "after dump");
    const auto e = log.entries();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_TRUE(e[2].row.empty()); // Nosound writes no row
    const unsigned a = rowShade(e[0].row);
    const unsigned b = rowShade(e[1].row);
    ASSERT_TRUE((a == 0xFFFFFF && b == 0xEEEEEE) || (a == 0xEEEEEE && b == 0xFFFFFF));
    // The Nosound record took a's shade, so c has b's.
    EXPECT_EQ(rowShade(e[3].row), b);
    EXPECT_EQ(rowShade(e[4].row), 0xFFFFFFu);
    EXPECT_EQ(rowShade(e[5].row), 0xEEEEEEu);
}

TEST(UlxLog, LongMessageIsCutTo4095Bytes)
{
    ulxLogCapture log;
    const std::string longText(5000, 'y');
    ulxLogAllFields("f", 1, ULX_LOG_INFO, "%s", longText.c_str());
    const auto e = log.entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].message, std::string(4095, 'y'));
    // The cut applies to the message alone: the closing tags still follow the 4095th byte, so the
    // table stays well formed.
    EXPECT_NE(e[0].row.find(std::string(4095, 'y') + "</a></td>"), std::string::npos);
}

TEST(UlxLog, FormattingFailureBecomesAnErrorRecord)
{
    ulxLogCapture log;
    // A wide character the C locale cannot convert makes the formatter fail.
    ulxLogAllFields("f", 1, ULX_LOG_INFO, "%ls", L"\u00e9\u4e2d");
    const auto e = log.entries();
    ASSERT_EQ(e.size(), 1u);
    // The type tells whether the formatter accepted the text. Where it did, there is no failure to
    // look at and the test is skipped.
    if (e[0].type == ULX_LOG_INFO)
        GTEST_SKIP() << "this C library formats the text: " << e[0].message;
    EXPECT_EQ(e[0].type, ULX_LOG_ERROR);
    EXPECT_EQ(e[0].message, "This is not a log message -- You see this message because 'wxVsnprintf' failed.");
}

// Entering and leaving rows of a scope show the same depth, counted with the scope itself. The
// cell width is 1 + 20 * depth, so depth 1 gives 21 and depth 2 gives 41.
TEST(UlxLog, NestedScopesShowTheirDepth)
{
    ulxLogCapture log;
    {
        KWX_SCOPE("outer");
        {
            quarkScopeLog inner(__FILE__, 77, nullptr);
        }
    }
    const auto e = log.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].message, "-> Entering scope \"outer\"");
    EXPECT_EQ(e[1].message, "-> Entering scope");
    EXPECT_EQ(e[2].message, "<- Leaving scope");
    EXPECT_EQ(e[3].message, "<- Leaving scope \"outer\"");
    const int depths[] = {1, 2, 2, 1};
    const int widths[] = {21, 41, 41, 21};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].type, ULX_LOG_VERBOSE);
        EXPECT_EQ(e[i].file, "test_ulxLog.cpp");
        EXPECT_EQ(e[i].depth, depths[i]);
        EXPECT_EQ(depthCellWidth(e[i].row), widths[i]) << e[i].row;
    }
    EXPECT_EQ(e[1].line, 77);
    EXPECT_EQ(ulxLogGetScopeLevel(e[0].slot, 0), 0); // back to the surface
}

TEST(UlxLog, EightSlotsThenNone)
{
    // The test thread logs first after the reset and so holds slot 0, leaving 1 to 7 for the
    // workers.
    ulxLogResetScopeTableForTest();
    ulxLogCapture log;
    ulxLogAllFields("f", 1, ULX_LOG_INFO, "main");
    EXPECT_EQ(ulxLogGetThreadScopeLevelIndex(), 0);
    // Slot 0 has a fixed colour, and -1, the answer for a thread without a slot, has one of its
    // own with level 0.
    EXPECT_EQ(ulxLogGetScopeColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(ulxLogGetScopeColor(-1), 0xDEFFDEu);
    EXPECT_EQ(ulxLogGetScopeLevel(-1, 5), 0);

    // Seven more threads, all alive at once, take the other slots; a ninth gets none.
    std::mutex m;
    // logged and release are both guarded by m. Each worker logs first, then counts itself and
    // sleeps until release, which keeps all seven alive together.
    std::condition_variable cv;
    int logged = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 7; ++i)
        threads.emplace_back([&] {
            ulxLogAllFields("f", 2, ULX_LOG_INFO, "worker");
            std::unique_lock<std::mutex> lock(m);
            ++logged;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    {
        std::unique_lock<std::mutex> lock(m);
        // The ninth thread may start only once all seven workers have logged, or it could take one
        // of their slots.
        cv.wait(lock, [&] { return logged == 7; });
    }
    int ninthSlot = 99;
    std::string ninthRow;
    std::thread ninth([&] {
        ulxLogAllFields("f", 3, ULX_LOG_INFO, "ninth");
        ninthSlot = ulxLogGetThreadScopeLevelIndex();
        KWX_SCOPE("no slot, no depth");
    });
    ninth.join();
    {
        // Changing release under the mutex keeps a worker from missing the wake-up between testing
        // the condition and going to sleep.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(ninthSlot, -1);
    std::vector<int> slots;
    for (const auto& e : log.entries()) {
        if (e.message == "worker")
            slots.push_back(e.slot);
        // Matches the plain record and the two scope rows of the ninth thread. The cell prints the
        // slot, -1, and its width of 1 stands for depth 0 even inside the scope.
        if (e.message == "ninth" || e.message.find("no slot") != std::string::npos) {
            EXPECT_EQ(e.slot, -1);
            EXPECT_EQ(e.depth, 0);
            EXPECT_NE(e.row.find("<td width=\"1\" bgcolor=\"#deffde\">-1</td>"), std::string::npos);
        }
    }
    // Which worker gets which slot depends on scheduling; only the set of slots is fixed.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Light colours, the same every run.
    for (int s = 1; s < 8; ++s) {
        const unsigned c = ulxLogGetScopeColor(s);
        // Checks the three colour channels one by one, from the lowest byte up.
        for (int shift : {0, 8, 16}) {
            EXPECT_GE((c >> shift) & 0xFF, 150u);
            EXPECT_LE((c >> shift) & 0xFF, 249u);
        }
    }
    // All eight slots were handed out, so the table is emptied for the tests that follow.
    ulxLogResetScopeTableForTest();
}

// Captures nest: the inner one receives the record and the outer one does not see it. Logging
// stays on until the last capture is gone.
TEST(UlxLog, ObserverTurnsLoggingOnAndOff)
{
    ASSERT_FALSE(IsUlxLoggingEnabled());
    {
        ulxLogCapture log;
        EXPECT_TRUE(IsUlxLoggingEnabled());
        {
            ulxLogCapture inner;
            KWX_LOG(ULX_LOG_INFO, "seen by the inner one");
            EXPECT_TRUE(inner.contains("seen by the inner one", ULX_LOG_INFO));
        }
        EXPECT_TRUE(IsUlxLoggingEnabled());
        EXPECT_FALSE(log.contains("seen by the inner one"));
    }
    EXPECT_FALSE(IsUlxLoggingEnabled());
}

TEST(UlxLog, HelpersWriteBytesAndNameTheProcessor)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The result is the number of bytes written: three for "abc", none for an empty text, which
    // also leaves the file position at 3. A null stream gives 0.
    EXPECT_EQ(kwxFWrite(f, "abc"), 3u);
    EXPECT_EQ(kwxFWrite(f, ""), 0u);
    EXPECT_EQ(std::ftell(f), 3);
    std::fclose(f);
    EXPECT_EQ(kwxFWrite(nullptr, "x"), 0u);

    const std::string level = logProcessorLevel();
    const char* names[] = {"x86_sse3", "x86_sse2_mobile", "x86_sse2", "x86_sse", "x86_sse_no_os_xmm",
                           "x86_mmx_p6", "x86_mmx", "x86_p6", "x86_base", "generic"};
    EXPECT_NE(std::find(std::begin(names), std::end(names), level), std::end(names)) << level;
#if defined(__x86_64__)
    EXPECT_TRUE(level == "x86_sse3" || level == "x86_sse2") << level; // SSE2 is the x86-64 baseline
#endif
}
