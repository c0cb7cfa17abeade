/*
 * Checks a printf-style message call that logs its text, hands a record to a replaceable sink and
 * returns a wx button flag. No GUI app runs here, so the answers come from the style and no dialog
 * opens. The sink is shared by the whole process, so a test that replaces it has to put the old
 * one back; SinkCapture does so by scope and must exist before the message is sent.
 */
#include "kwxMessage.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/init.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every message handed to the sink, and the thread it came from.
class SinkCapture
{
public:
    struct Got
    {
        kwxMessageRecord record;
        std::thread::id thread;
    };
    // The sink keeps a pointer to this object, so the object must stay in place while installed;
    // the mutex member already rules out copying and moving.
    SinkCapture()
    {
        m_previous = kwxSetMessageSink([this](const kwxMessageRecord& r) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_got.push_back({r, std::this_thread::get_id()});
        });
    }
    // Nested captures must end in reverse order of creation, otherwise an older sink would be put
    // back over a live one.
    ~SinkCapture() { kwxSetMessageSink(std::move(m_previous)); }
    // Returns a copy made under the lock, so the caller can examine it while other threads still
    // record.
    std::vector<Got> got() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_got;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Got> m_got;
    kwxMessageSink m_previous;
};

} // namespace

TEST(Message, TitleStartsAsNoTitle) { EXPECT_STREQ(g_kwxMessageTitle, "No Title"); }

TEST(Message, FormatsLogsAndAnswersWithoutADialog)
{
    SinkCapture sink;
    ulxLogCapture log;
    EXPECT_EQ(kwxMessage(0x204, "Bank %d does not exist", 3), 4);
    const auto got = sink.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.text, "Bank 3 does not exist");
    EXPECT_EQ(got[0].record.style, 0x204);
    EXPECT_EQ(got[0].record.answer, 4);
    EXPECT_TRUE(log.contains("Bank 3 does not exist", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("answered OK", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("-> Entering scope \"kwxMessage\"", ULX_LOG_VERBOSE));
    EXPECT_TRUE(log.contains("<- Leaving scope \"kwxMessage\"", ULX_LOG_VERBOSE));
    EXPECT_FALSE(isAnyKwxMessageBoxOpened());
}

// Each row holds the requested style, the style expected in the record and the answer. A style
// without an icon gains 0x800, so 0xA becomes 0x80A. The answer is the most cautious button
// present: Cancel (0x10) before No (0x8) before OK, so 0x41A, which has both Yes and No, still
// gives wxCANCEL.
TEST(Message, StylesGetTheInformationIconAndASafeAnswer)
{
    struct Case
    {
        int style;
        int shownStyle;
        int answer;
    };
    const Case cases[] = {
        {0x204, 0x204, wxOK},  // error, OK
        {0x4, 0x804, wxOK},    // OK: information icon added
        {0x804, 0x804, wxOK},  // information, OK
        {0x200, 0x200, wxOK},  // error icon, toolkit's default OK button
        {0x800, 0x800, wxOK},  // information, default button
        {0x20A, 0x20A, wxNO},  // error, Yes and No: the question is declined
        {0xA, 0x80A, wxNO},    // Yes and No, information icon added
        {0x114, 0x114, wxCANCEL}, // warning, OK and Cancel
        {0x41A, 0x41A, wxCANCEL}, // question, Yes, No and Cancel
    };
    for (const Case& c : cases) {
        // A fresh capture per row keeps the expected count at one.
        SinkCapture sink;
        EXPECT_EQ(kwxMessage(c.style, "question %x", c.style), c.answer) << std::hex << c.style;
        const auto got = sink.got();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].record.style, c.shownStyle) << std::hex << c.style;
        EXPECT_EQ(got[0].record.answer, c.answer);
        EXPECT_EQ(kwxMessageDefaultAnswer(c.shownStyle), c.answer);
    }
}

TEST(Message, DialogResultsMapToAnswerFlags)
{
    EXPECT_EQ(kwxMessageAnswerFromId(wxID_OK), 4);
    EXPECT_EQ(kwxMessageAnswerFromId(wxID_CANCEL), 16);
    EXPECT_EQ(kwxMessageAnswerFromId(wxID_YES), 2);
    EXPECT_EQ(kwxMessageAnswerFromId(wxID_NO), 8);
    // An id without a matching button flag gives 0, which is no answer at all.
    EXPECT_EQ(kwxMessageAnswerFromId(wxID_ABORT), 0);
    EXPECT_EQ(kwxMessageAnswerFromId(0), 0);
}

TEST(Message, LongTextIsCutAt1023Characters)
{
    SinkCapture sink;
    ulxLogCapture log;
    const std::string longText(5000, 'x');
    // The formatted text would be 5001 characters, so the cut at 1023 also loses the final
    // exclamation mark.
    kwxMessage(wxOK, "%s!", longText.c_str());
    const auto got = sink.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.text, std::string(1023, 'x'));
    EXPECT_TRUE(log.contains(std::string(1023, 'x').c_str(), ULX_LOG_STATUS));
    // Together with the check above, this fixes the logged length at exactly 1023.
    EXPECT_FALSE(log.contains(std::string(1024, 'x').c_str()));
}

TEST(Message, SecondThreadDoesNotBlockAndReachesTheSink)
{
    SinkCapture sink;
    ulxLogCapture log;
    std::thread::id worker;
    // The async policy forces a real second thread. The worker id is written there and read only
    // after get(), which orders the two accesses.
    auto answer = std::async(std::launch::async, [&worker] {
        worker = std::this_thread::get_id();
        return kwxMessage(0x20A, "Replace %s?", "preset");
    });
    // A blocked call would never finish: nobody is there to press a button.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(answer.get(), wxNO);
    const auto got = sink.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.text, "Replace preset?");
    // The sink runs on the thread that sent the message, so a sink must cope with calls from
    // several threads.
    EXPECT_EQ(got[0].thread, worker);
    EXPECT_TRUE(log.contains("Replace preset?", ULX_LOG_STATUS));
}

TEST(Message, EngineLockMarkIsReentrantAndPerThread)
{
    EXPECT_FALSE(kwxIsEngineLockHeld());
    {
        kwxEngineLockMark outer;
        EXPECT_TRUE(kwxIsEngineLockHeld());
        {
            kwxEngineLockMark inner;
            EXPECT_TRUE(kwxIsEngineLockHeld());
        }
        // The end of the inner mark must not release the outer one; a plain flag cleared by each
        // destructor would fail here.
        EXPECT_TRUE(kwxIsEngineLockHeld());
        // Starts as true, so the check passes only if the other thread really stored false. The
        // join comes before the read.
        bool otherThreadSees = true;
        std::thread([&] { otherThreadSees = kwxIsEngineLockHeld(); }).join();
        EXPECT_FALSE(otherThreadSees);

        SinkCapture sink;
        EXPECT_FALSE(kwxMessageCanShowNow());
        // Holding the mark rules out the dialog only; the message is still answered and recorded.
        EXPECT_EQ(kwxMessage(wxOK, "inside the lock"), wxOK);
        EXPECT_EQ(sink.got().size(), 1u);
    }
    EXPECT_FALSE(kwxIsEngineLockHeld());
}

TEST(Message, NoGuiAppMeansNoDialog)
{
    EXPECT_FALSE(kwxMessageCanShowNow());
    // Keeps wx initialized until the end of the test, so the second check differs from the first
    // just in that.
    wxInitializer console; // a console app: still no dialog
    ASSERT_TRUE(console.IsOk());
    EXPECT_FALSE(kwxMessageCanShowNow());
    SinkCapture sink;
    EXPECT_EQ(kwxMessage(0xA, "Yes or no?"), wxNO);
    EXPECT_EQ(sink.got().size(), 1u);
}

TEST(Message, SinkReplacementAndDefault)
{
    int calls = 0;
    // The lambda refers to a local counter, so it must be uninstalled before the test returns.
    kwxMessageSink previous = kwxSetMessageSink([&calls](const kwxMessageRecord&) { ++calls; });
    EXPECT_TRUE(static_cast<bool>(previous)); // the default sink
    kwxMessage(wxOK, "one");
    EXPECT_EQ(calls, 1);
    kwxSetMessageSink({}); // back to the default: logs only, headless
    EXPECT_EQ(kwxMessage(wxOK, "two"), wxOK);
    // The count stays at 1, which proves that the empty sink replaced the lambda.
    EXPECT_EQ(calls, 1);
    // Puts back the sink found at the start, for the tests that follow.
    kwxSetMessageSink(std::move(previous));
}

TEST(Message, AllergyRegistrationWithoutWindows)
{
    // Registering a null window must leave nothing behind that the next message would try to close
    // or log.
    kwxMessageBoxAllergy(nullptr);
    SinkCapture sink;
    ulxLogCapture log;
    kwxMessage(wxOK, "no window to close");
    EXPECT_FALSE(log.contains("allergic"));
    EXPECT_FALSE(log.contains("Allergic"));
    EXPECT_FALSE(isAnyKwxMessageBoxOpened());
}
