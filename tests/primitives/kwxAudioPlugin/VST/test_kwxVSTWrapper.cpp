// The VST effect linked in directly: what a host cannot see from outside (log
// lines, the engine's side of each call, the block size, the offsets) and the
// preset timer on an injected clock.
#include "kwxAllocCounter.h"
#include "kwxBuildPath.h"
#include "kwxFormatWrapperLive.h"
#include "kwxPresetTimer.h"
#include "kwxVSTWrapper.h"
#include "kwxEngineOptions.h"
#include "kwxcGenericNative.h"
#include "kwxVstEntry.h"
#include "kwxVstTestHost.h"
#include "ulxLogCapture.h"
#include "wxVstEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for the engine where a test watches what reaches it.
class RecordingEngine : public kwxFormatWrapperLive
{
public:
    // Equality is defaulted so that a whole vector of recorded messages can be compared with an
    // expected one in a single check, order included.
    struct Midi
    {
        unsigned char status, data1, data2;
        bool operator==(const Midi&) const = default;
    };
    // Records the message and returns true without calling the base class, so a program change
    // sent to the recorder loads nothing.
    bool processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) override
    {
        midi.push_back({status, data1, data2});
        return true;
    }
    // Keeps index and value in call order and does not forward them, so the tests see exactly what
    // the wrapper passed on, before an engine could convert it.
    bool setPluginAutomationFloat_0_1(int index, float value) override
    {
        set.push_back({index, value});
        return true;
    }
    std::vector<Midi> midi;
    std::vector<std::pair<int, float>> set;
};

class VstEffect : public ::testing::Test
{
protected:
    // A failed creation leaves effect null, which is what TearDown tests before it closes
    // anything. The host's call list is cleared last, so calls made while creating and opening the
    // effect do not count in the tests.
    void SetUp() override
    {
        // The factory bank comes from the build's data tree.
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        record = kwxVstCreateEffect(&kwxVstTestHost::callback);
        ASSERT_NE(record, nullptr);
        // The downcast relies on the factory making a kwxVSTWrapper; static_cast does not check
        // it.
        effect = static_cast<kwxVSTWrapper*>(kwxVstEffectBase::fromRecord(record));
        kwxVstDispatch(record, kwxVstEffOpen);
        // Kept so that TearDown can put this engine back after a test has swapped in the recorder.
        engine = effect->getCurrentEngine();
        host.calls.clear();
    }
    void TearDown() override
    {
        // Null means that creation failed or that the test closed the effect itself; a close here
        // would then use a missing or deleted object.
        if (effect != nullptr) {
            // The engine the factory made is the one it deletes.
            effect->m_pCurrentEngine = engine;
            kwxVstDispatch(record, kwxVstEffClose);
        }
    }
    // The recorder is a member of the fixture and not a heap object, so it must not still be the
    // current engine when the effect closes. TearDown swaps the real one back before that.
    void useRecorder() { effect->m_pCurrentEngine = &recorder; }

    kwxVstTestHost host;
    kwxVstEffectRecord* record = nullptr;
    kwxVSTWrapper* effect = nullptr;
    II_miscNativeAccess* engine = nullptr;
    RecordingEngine recorder;
};

// Counts entries whose whole message equals the text. The tests use it where a line must appear an
// exact number of times; log.contains also accepts a fragment and does not count.
int countLines(const ulxLogCapture& log, const std::string& text)
{
    int n = 0;
    for (const auto& e : log.entries())
        if (e.message == text)
            ++n;
    return n;
}

TEST_F(VstEffect, BlockSizeIsAlways1024)
{
    // The announced size is kept separately: after 64 is announced, getHostBlockSize gives 64
    // while getBlockSize still gives 1024.
    for (std::intptr_t announced : {64, 256, 1024, 4096}) {
        kwxVstDispatch(record, kwxVstEffSetBlockSize, 0, announced);
        EXPECT_EQ(effect->getBlockSize(), 1024);
        EXPECT_EQ(effect->getHostBlockSize(), announced);
    }
}

TEST_F(VstEffect, OpenTakesTheHostsRateWithoutTellingTheEngine)
{
    host.sampleRate = 96000;
    // Read before the second open, because the test compares the engine's rate with itself and
    // does not assume a certain starting value.
    const float engineRate = engine->getExternalSampleRate();
    // SetUp has already opened the effect once. This second open makes it ask again, now that the
    // host answers 96000.
    kwxVstDispatch(record, kwxVstEffOpen);
    EXPECT_EQ(effect->getSampleRate(), 96000.0f);
    EXPECT_EQ(engine->getExternalSampleRate(), engineRate);
    // An explicit rate call, unlike the open above, must reach both the wrapper and the engine.
    kwxVstDispatch(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
    EXPECT_EQ(engine->getExternalSampleRate(), 44100.0f);
}

TEST_F(VstEffect, ARateNoAudioRunsAtIsRefused)
{
    // Sets a known good rate first, so that a refused one has 48000 to fall back to.
    kwxVstDispatch(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    const struct
    {
        float rate;
        // The rate expected after the call. The two accepted rates stand last because each
        // replaces the 48000 that the refused rows before them expect to find.
        float kept;
    } cases[] = {
        {0.0f, 48000.0f},      {-44100.0f, 48000.0f},     {std::nanf(""), 48000.0f}, {INFINITY, 48000.0f},
        {999.0f, 48000.0f},    {2.0e6f, 48000.0f},        {8000.0f, 8000.0f},        {192000.0f, 192000.0f},
    };
    for (const auto& c : cases) {
        ulxLogCapture log;
        kwxVstDispatch(record, kwxVstEffSetSampleRate, 0, 0, nullptr, c.rate);
        EXPECT_EQ(effect->getSampleRate(), c.kept) << c.rate;
        EXPECT_EQ(engine->getExternalSampleRate(), c.kept) << c.rate;
        // A row counts as refused when kept differs from rate. This works for NaN too, since NaN
        // compares unequal to everything and the row then expects the error line.
        EXPECT_EQ(log.contains("refused", ULX_LOG_ERROR), c.kept != c.rate) << c.rate;
    }
}

TEST_F(VstEffect, VendorRequestsSetTheOffsets)
{
    // The rows run on one effect and build on each other, so their order matters. Fractions are
    // cut toward zero: 12.7 gives 12, -3.9 gives -3 and -0.5 gives 0. Value 0 sets x and value 1
    // sets y; another index, or value 7, leaves both as they were.
    const struct
    {
        std::int32_t index;
        std::intptr_t value;
        float opt;
        int x, y;
    } cases[] = {
        {0x19742009, 0, 12.7f, 12, 0},  {0x19742009, 1, -3.9f, 12, -3}, {0x19742008, 0, 40.0f, 12, -3},
        {0x19742009, 7, 40.0f, 12, -3}, {0x19742009, 0, -0.5f, 0, -3},  {0, 1, 40.0f, 0, -3},
    };
    for (const auto& c : cases) {
        // The answer is 0 for handled and ignored requests alike, so the offsets have to show
        // which it was.
        EXPECT_EQ(kwxVstDispatch(record, kwxVstEffVendorSpecific, c.index, c.value, nullptr, c.opt), 0);
        EXPECT_EQ(effect->getGuiOffsetX(), c.x) << c.index << " " << c.value << " " << c.opt;
        EXPECT_EQ(effect->getGuiOffsetY(), c.y) << c.index << " " << c.value << " " << c.opt;
    }
}

TEST_F(VstEffect, VendorRequestsLogAndKeepTheOverrideText)
{
    ulxLogCapture log;
    // Writable arrays, because the dispatcher takes a non-const pointer and a string literal would
    // not convert to it.
    char overrides[] = "bStandard bStayOnTop";
    char above[] = "hello";
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 0, nullptr, 12.7f);
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 3, above);
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 4, overrides);
    EXPECT_EQ(effect->getGUIoverrides(), "bStandard bStayOnTop");
    EXPECT_EQ(countLines(log, "vendorSpecific: set gui offset x"), 1);
    EXPECT_EQ(countLines(log, "GUI offset x: 12"), 1);
    EXPECT_TRUE(log.contains("Log from above: hello", ULX_LOG_TEXTDUMP));
    EXPECT_TRUE(log.contains("Requesting the use of GUI overrides: bStandard bStayOnTop", ULX_LOG_TEXTDUMP));
    // A null pointer is a valid way to clear the overrides: the text stored by the call before
    // must be gone.
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 4, nullptr);
    EXPECT_EQ(effect->getGUIoverrides(), "");
}

TEST_F(VstEffect, EventsReachTheEngineInOrderWithoutALogLine)
{
    // With the recorder in place the events have no effect on a real engine, so an empty log
    // speaks for the wrapper's own event path.
    useRecorder();
    kwxVstTestEvents events;
    events.addMidi(0x90, 60, 100);
    // An event of another type between the two MIDI events must be skipped without ending the
    // loop: the third event still has to arrive.
    events.addOther(kwxVstEventSysex);
    events.addMidi(0xB0, 7, 64);
    ulxLogCapture log;
    EXPECT_EQ(effect->processEvents(events.get()), 1);
    EXPECT_TRUE(log.entries().empty());
    // The idle call is where postponed log lines come out. Checking again after it shows that
    // nothing was held back for later.
    kwxVstDispatch(record, kwxVstEffEditIdle);
    EXPECT_TRUE(log.entries().empty());
    const std::vector<RecordingEngine::Midi> expected = {{0x90, 60, 100}, {0xB0, 7, 64}};
    EXPECT_EQ(recorder.midi, expected);
}

// A program change in processEvents on the audio thread allocates nothing
// and posts nothing; the host's next call on its user-interface thread loads it.
TEST_F(VstEffect, AProgramChangeOnTheAudioThreadLoadsAtTheNextUserThreadCall)
{
    // Program 3 must exist and must differ from the current one, otherwise the final check could
    // pass without a load.
    ASSERT_GT(engine->getProgramsInBank(), 3);
    const int before = effect->getProgram();
    ASSERT_NE(before, 3);
    kwxVstTestEvents events;
    // Status 0xC0 is a program change on the first channel, and its first data byte, 3, is the
    // program.
    events.addMidi(0xC0, 3, 0);
    // Starts at a value other than 0, so the test fails if the thread does not get as far as
    // storing its count.
    std::size_t allocations = 99;
    // The buffers are set up before the counter exists and the count is read before the lambda
    // returns, so starting and ending the thread stay outside the measured stretch. Input and
    // output share the same buffers, which makes this an in-place call.
    std::thread audio([&] {
        float left[64] = {}, right[64] = {};
        float* ins[2] = {left, right};
        float* outs[2] = {left, right};
        kwxtest::AllocationCounter counter;
        EXPECT_EQ(kwxVstDispatch(record, kwxVstEffProcessEvents, 0, 0, events.get()), 1);
        record->processReplacing(record, ins, outs, 64);
        allocations = counter.count();
    });
    // The join must come before allocations is read; it is what makes the other thread's write
    // visible here without a data race.
    audio.join();
    EXPECT_EQ(allocations, 0u);
    // The change is still pending at this point, although a full audio block has run since the
    // event.
    EXPECT_EQ(effect->getProgram(), before);
    kwxVstDispatch(record, kwxVstEffEditIdle);
    EXPECT_EQ(effect->getProgram(), 3);
}

TEST_F(VstEffect, AnEventOfAnotherSizeIsProcessedAndLoggedLater)
{
    useRecorder();
    // One size below the expected 32, one of zero and one above it. None of them may cause the
    // event to be dropped.
    for (std::int32_t size : {24, 0, 64}) {
        kwxVstTestEvents events;
        events.addMidi(0xC0, 3, 0, size);
        // The recorder outlives each round, so its list is emptied to let the size check below
        // count this round's event alone.
        recorder.midi.clear();
        ulxLogCapture log;
        EXPECT_EQ(kwxVstDispatch(record, kwxVstEffProcessEvents, 0, 0, events.get()), 1);
        ASSERT_EQ(recorder.midi.size(), 1u);
        EXPECT_EQ(recorder.midi[0].status, 0xC0);
        // Written from the next call on the user-interface thread, once.
        EXPECT_TRUE(log.entries().empty());
        // Two idle calls and one expected line: the first writes the report and must also clear
        // it, or the second would write it again.
        kwxVstDispatch(record, kwxVstEffEditIdle);
        kwxVstDispatch(record, kwxVstEffEditIdle);
        const std::string line =
            "Byte-size of midi event does not match: Expected = 32, Incoming = " + std::to_string(size);
        EXPECT_EQ(countLines(log, line), 1) << size;
        EXPECT_TRUE(log.contains("Byte-size of midi event", ULX_LOG_BUG));
    }
}

TEST_F(VstEffect, EngineAutomationReachesTheHostNormalised)
{
    useRecorder();
    // One row for each call below, in the same order; the results are matched by position. Whole
    // numbers get 0.1 added before scaling, so 0 of 0..3 becomes 0.1 / 3. Floats are scaled
    // plainly: (-6 + 12) / 24 = 0.25.
    struct Case
    {
        const char* form;
        int index;
        float expected;
    };
    const Case cases[] = {{"int 2 of 0..3", 4, 0.7f},  {"int 0 of 0..3", 5, 0.1f / 3.0f},
                          {"bool true", 6, 1.0f},      {"bool false", 7, 0.0f},
                          {"float min", 8, 0.0f},      {"float max", 9, 1.0f},
                          {"float -6 of -12..12", 10, 0.25f}};
    effect->OnSendAutomationToHost(4, 2, 0, 3);
    effect->OnSendAutomationToHost(5, 0, 0, 3);
    // The bool form has no range; its two states must arrive as exactly 1 and 0, without the 0.1
    // that whole numbers get.
    effect->OnSendAutomationToHost(6, true);
    effect->OnSendAutomationToHost(7, false);
    effect->OnSendAutomationToHost(8, 0.0f, 0.0f, 1.0f);
    effect->OnSendAutomationToHost(9, 1.0f, 0.0f, 1.0f);
    effect->OnSendAutomationToHost(10, -6.0f, -12.0f, 12.0f);
    const auto automate = host.callsOf(kwxVstHostAutomate);
    // The sizes are asserted before the loop, because it indexes both recorded lists by the row
    // number.
    ASSERT_EQ(automate.size(), std::size(cases));
    ASSERT_EQ(recorder.set.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].form);
        EXPECT_EQ(automate[i].index, cases[i].index);
        EXPECT_FLOAT_EQ(automate[i].opt, cases[i].expected);
        // The engine hears the same value first, through setParameter.
        EXPECT_EQ(recorder.set[i].first, cases[i].index);
        // Compared exactly, since engine and host must be given the identical float and not two
        // separate calculations of it.
        EXPECT_EQ(recorder.set[i].second, automate[i].opt);
    }
    // Exactly (2 + 0.1 - 0) / 3 in single precision.
    EXPECT_EQ(automate[0].opt, (2.0f + 0.1f) / 3.0f);
    EXPECT_EQ(automate[2].opt, 1.0f);
    EXPECT_EQ(automate[3].opt, 0.0f);
}

TEST_F(VstEffect, EngineAutomationStaysInsideTheHostsRange)
{
    useRecorder();
    struct Case
    {
        const char* form;
        float expected;
    };
    // A whole number at the top of its range, values past either end, and
    // ranges without width (an undescribed record has -1..-1).
    const Case cases[] = {{"int 3 of 0..3", 1.0f},       {"float 2 of 0..1", 1.0f},
                          {"float -1 of 0..1", 0.0f},    {"float -1 of -1..-1", 0.0f},
                          {"int 5 of 5..5", 0.0f},       {"float NaN of 0..1", 0.0f},
                          {"float 1 of 0..1e-45", 0.0f}};
    effect->OnSendAutomationToHost(0, 3, 0, 3);
    effect->OnSendAutomationToHost(1, 2.0f, 0.0f, 1.0f);
    effect->OnSendAutomationToHost(2, -1.0f, 0.0f, 1.0f);
    effect->OnSendAutomationToHost(3, -1.0f, -1.0f, -1.0f);
    effect->OnSendAutomationToHost(4, 5, 5, 5);
    effect->OnSendAutomationToHost(5, std::nanf(""), 0.0f, 1.0f);
    effect->OnSendAutomationToHost(6, 1.0f, 0.0f, 1e-45f);
    const auto automate = host.callsOf(kwxVstHostAutomate);
    ASSERT_EQ(automate.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].form);
        // Each call above uses its row number as the parameter index, so this also proves that no
        // automation was dropped or reordered.
        EXPECT_EQ(automate[i].index, static_cast<int>(i));
        EXPECT_EQ(automate[i].opt, cases[i].expected);
    }
}

TEST_F(VstEffect, GesturesBecomeBeginAndEndEdit)
{
    effect->OnSendAutomationToHostBegin(3);
    effect->OnSendAutomationToHostEnd(3);
    // Exactly two calls in total: a gesture without a value must not send an automation message of
    // its own.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].opcode, kwxVstHostBeginEdit);
    EXPECT_EQ(host.calls[0].index, 3);
    EXPECT_EQ(host.calls[1].opcode, kwxVstHostEndEdit);
    EXPECT_EQ(host.calls[1].index, 3);
}

// A host that passes no buffer, or odd numbers, to any opcode gets 0 or a
// plain answer, never a crash; the effect still works afterwards.
TEST_F(VstEffect, EveryOpcodeSurvivesNullsAndOddNumbers)
{
    const std::intptr_t values[] = {0, -1, 1 << 30};
    for (std::int32_t opcode = 0; opcode < 128; ++opcode) {
        // Closing deletes the effect, and every later dispatch would then run on freed memory.
        if (opcode == kwxVstEffClose)
            continue;
        for (std::intptr_t v : values)
            kwxVstDispatch(record, opcode, static_cast<std::int32_t>(v), v, nullptr, -1.0f);
    }
    EXPECT_EQ(kwxVstText(record, kwxVstEffGetEffectName), "Korvanti LXPR");
    // The sweep also sent program numbers -1 and 1 << 30. Still reading 0 shows that neither was
    // taken over.
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffGetProgram), 0);
    // Parameters outside the list read 0 and take nothing.
    for (std::int32_t index : {-1, 33, 1 << 30}) {
        record->setParameter(record, index, 0.5f);
        EXPECT_EQ(record->getParameter(record, index), 0.0f) << index;
    }
    // Numbers that are no value are refused; the parameter keeps a real one.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY, 7.0f, -3.0f}) {
        record->setParameter(record, 0, bad);
        const float v = record->getParameter(record, 0);
        // Accepts any finite value in 0..1, so it does not fix whether a bad number leaves the old
        // value or is brought into range.
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << bad << " -> " << v;
    }
}

TEST_F(VstEffect, AParameterSetByTheHostReadsBack)
{
    ulxLogCapture log;
    record->setParameter(record, 0, 0.25f);
    // Allows a small tolerance, because the value may be rounded on its way into the engine and
    // back.
    EXPECT_NEAR(record->getParameter(record, 0), 0.25f, 1e-6f);
    EXPECT_TRUE(log.contains("setParameter: 0 = 0.250000", ULX_LOG_TEXTDUMP));
}

// Hosts read every parameter from their UI timers, also those the program
// has no module for: reading logs nothing.
TEST_F(VstEffect, ReadingParametersLogsNothing)
{
    // The program is loaded before the capture starts, so lines written by the load itself are not
    // counted.
    ASSERT_TRUE(engine->loadProgram(0));
    ulxLogCapture log;
    for (int round = 0; round < 100; ++round)
        for (std::int32_t index = 0; index < record->numParams; ++index)
            record->getParameter(record, index);
    // Reports each stray line with its text, which shows at once which read wrote it.
    for (const auto& e : log.entries())
        ADD_FAILURE() << "logged: " << e.message;
}

TEST_F(VstEffect, ABankChunkIsForcedToAProgram)
{
    ulxLogCapture log;
    void* data = nullptr;
    // Index 0 asks for the whole bank and index 1 for the current program. The effect sets data to
    // its own buffer, so the test copies the bytes and does not free them.
    const std::intptr_t bank = kwxVstDispatch(record, kwxVstEffGetChunk, 0, 0, &data);
    ASSERT_GT(bank, 0);
    const std::vector<char> bankBytes(static_cast<char*>(data), static_cast<char*>(data) + bank);
    EXPECT_TRUE(log.contains("getChunk - is Preset? No", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("Forcing interpretation to be preset", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains(("getChunk: Ok, " + std::to_string(bank) + " bytes").c_str(), ULX_LOG_STATUS));
    char* program = nullptr;
    int programSize = 0;
    // Asks the engine directly for its current program. Equal bytes prove that the answer to the
    // bank request holds this program and nothing else.
    ASSERT_TRUE(engine->getPreset(&program, &programSize));
    EXPECT_EQ(std::vector<char>(program, program + programSize), bankBytes);
    // getPreset hands over an array that the caller owns, unlike the chunk pointer above.
    delete[] program;
}

// A host's empty or broken chunk is refused and the state the effect had is kept.
TEST_F(VstEffect, ABadChunkChangesNothing)
{
    void* data = nullptr;
    const std::intptr_t size = kwxVstDispatch(record, kwxVstEffGetChunk, 1, 0, &data);
    ASSERT_GT(size, 16);
    // Copied at once, because data is pointed at a fresh chunk in every round below.
    const std::vector<char> before(static_cast<char*>(data), static_cast<char*>(data) + size);
    std::vector<char> truncated(before.begin(), before.begin() + size / 2);
    // As long as the valid chunk, so it cannot be refused for its size; its content has to give it
    // away.
    std::vector<char> garbage(before.size(), '\x5A');
    const struct
    {
        const char* name;
        char* bytes;
        std::intptr_t size;
    } cases[] = {
        {"null", nullptr, 0},
        {"empty", garbage.data(), 0},
        {"negative size", garbage.data(), -5},
        {"truncated", truncated.data(), static_cast<std::intptr_t>(truncated.size())},
        {"garbage", garbage.data(), static_cast<std::intptr_t>(garbage.size())},
    };
    for (const auto& c : cases) {
        ulxLogCapture log;
        // The call gives 0 for a good chunk as well, so the log line and the state read back
        // afterwards carry the real result.
        EXPECT_EQ(kwxVstDispatch(record, kwxVstEffSetChunk, 1, c.size, c.bytes), 0) << c.name;
        EXPECT_TRUE(log.contains("setChunk: Error", ULX_LOG_STATUS)) << c.name;
        const std::intptr_t now = kwxVstDispatch(record, kwxVstEffGetChunk, 1, 0, &data);
        EXPECT_EQ(std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + now), before) << c.name;
    }
}

// At namespace scope because the timer takes a plain function pointer, which cannot carry any
// state of its own.
std::int64_t g_fakeNow = 0;
std::int64_t fakeClock() { return g_fakeNow; }

// Installs the fake clock for one scope. The destructor resets it even when an assertion leaves
// the test early, so later tests do not run on a frozen clock.
struct FakeClock
{
    FakeClock()
    {
        g_fakeNow = 1000000;
        kwxPresetTimer::setClock(&fakeClock);
    }
    ~FakeClock() { kwxPresetTimer::setClock(nullptr); }
};

TEST_F(VstEffect, AProgramChangeRightAfterAChunkIsRefused)
{
    FakeClock clock;
    // The steps below select program 5, so the bank must hold more than five programs.
    ASSERT_GT(engine->getProgramsInBank(), 5);
    void* data = nullptr;
    const std::intptr_t size = kwxVstDispatch(record, kwxVstEffGetChunk, 1, 0, &data);
    std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
    ulxLogCapture log;
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffSetChunk, 1, static_cast<std::intptr_t>(chunk.size()), chunk.data()), 0);
    EXPECT_TRUE(log.contains("Starting timer for setChunk / setProgram", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("setChunk: Ok", ULX_LOG_STATUS));
    // After a chunk no bank program counts as current. Hence a request for 5 is not a repeat until
    // one has been accepted.
    EXPECT_EQ(effect->getProgram(), -1);

    const struct
    {
        // Time since the chunk, not since the previous step. The limit is 1000: at 999 the change
        // is still cancelled, at 1000 it passes. The fourth step repeats the third at the same
        // time and is cancelled because 5 is already current.
        std::int64_t after;
        int program;
        const char* line;
    } steps[] = {
        {0, -1, "Preset timer too close. Canceling setProgram(int)"},
        {999, -1, "Preset timer too close. Canceling setProgram(int)"},
        {1000, 5, "Preset timer acceptable."},
        {1000, 5, "setProgram equals getProgram. Canceling setProgram(int)"},
    };
    for (const auto& s : steps) {
        // Each step looks for its line exactly once, so lines from the step before must be gone.
        log.clear();
        g_fakeNow = 1000000 + s.after;
        kwxVstDispatch(record, kwxVstEffSetProgram, 0, 5);
        EXPECT_EQ(effect->getProgram(), s.program) << s.after;
        EXPECT_EQ(countLines(log, s.line), 1) << s.after;
    }
}

TEST_F(VstEffect, AProgramOutsideTheBankIsRefused)
{
    const int inBank = engine->getProgramsInBank();
    // Guarantees that 127, the highest number a MIDI program change can carry, really lies outside
    // the bank.
    ASSERT_LT(inBank, 127);
    ASSERT_EQ(effect->getProgram(), 0);
    ulxLogCapture log;
    for (std::intptr_t p : {static_cast<std::intptr_t>(inBank), std::intptr_t{127}, std::intptr_t{128},
                            std::intptr_t{-1}}) {
        kwxVstDispatch(record, kwxVstEffSetProgram, 0, p);
        EXPECT_EQ(effect->getProgram(), 0) << p;
    }
    // The timer's approval line must be missing: these numbers are turned away before a change is
    // let through.
    EXPECT_FALSE(log.contains("Preset timer acceptable."));
}

TEST_F(VstEffect, ProgramNamesFitTheStandardRoom)
{
    // Runs two places past the end of the bank. Those indices must also return 1 and give the same
    // text as the engine, cut to 24 characters.
    for (int i = 0; i < engine->getProgramsInBank() + 2; ++i) {
        char text[64];
        // Fills the buffer with a marker. 24 characters and the terminator take up indices 0 to
        // 24, so from 25 on the marker must be untouched.
        std::memset(text, 0x7F, sizeof text);
        EXPECT_EQ(kwxVstDispatch(record, kwxVstEffGetProgramNameIndexed, i, 99, text), 1);
        EXPECT_LE(std::strlen(text), 24u);
        for (std::size_t k = 25; k < sizeof text; ++k)
            ASSERT_EQ(text[k], 0x7F);
        const std::string full = engine->getProgramNameIndexed(i);
        EXPECT_EQ(std::string(text), full.substr(0, 24));
    }
    char name[] = "A program name far longer than the standard room";
    kwxVstDispatch(record, kwxVstEffSetProgramName, 0, 0, name);
    char text[64];
    std::memset(text, 0x7F, sizeof text);
    kwxVstDispatch(record, kwxVstEffGetProgramName, 0, 0, text);
    EXPECT_LE(std::strlen(text), 24u);
    // Compares as many characters as came back, so an engine that keeps fewer than 24 still passes
    // as long as they are the start of the name.
    EXPECT_EQ(std::string(text), std::string(name).substr(0, std::strlen(text)));
}

TEST(VstText, CopiesCutToTheRoom)
{
    // Room counts bytes without the terminator. A two-byte character that does not fit is left out
    // whole: "ab" plus two bytes gives "ab" with room 3 and everything with room 4. The first such
    // literal is written in two pieces because a hex escape would otherwise swallow the letters b
    // and e.
    const struct
    {
        const char* text;
        std::size_t room;
        const char* expected;
    } cases[] = {
        {"Gain", 8, "Gain"},
        {"Output level", 8, "Output l"},
        {"exactly8", 8, "exactly8"},
        {nullptr, 8, ""},
        {"", 24, ""},
        // "Übersteuerung": the cut never splits the two bytes of the Ü.
        {"\xC3\x9C"
         "bersteuerung",
         1, ""},
        {"ab\xC3\x9C", 3, "ab"},
        {"ab\xC3\x9C", 4, "ab\xC3\x9C"},
    };
    for (const auto& c : cases) {
        char out[40];
        std::memset(out, 0x7F, sizeof out);
        kwxVstCopyText(out, c.text, c.room);
        EXPECT_STREQ(out, c.expected);
        // The terminator may land on out[room] at the latest, so a buffer needs room + 1 bytes and
        // the one after them must keep its marker.
        EXPECT_EQ(out[c.room + 1], 0x7F);
    }
}

TEST(VstEntry, IdAndHostCheck)
{
    EXPECT_EQ(getVSTId(), 0x3935356B);
    kwxVstTestHost host;
    // A host that reports version 0 is refused, and creation then returns null, which callers have
    // to test for.
    host.version = 0;
    EXPECT_FALSE(validateVSThost(&kwxVstTestHost::callback));
    EXPECT_EQ(kwxVstCreateEffect(&kwxVstTestHost::callback), nullptr);
    host.version = 2300;
    EXPECT_TRUE(validateVSThost(&kwxVstTestHost::callback));
    EXPECT_FALSE(validateVSThost(nullptr));
}

// ---- the editor without a window layer ----

TEST_F(VstEffect, TheRectangleIsTheGuiSizeBeforeOpening)
{
    // The effect fills in a pointer to a rectangle of its own; the caller reads it and does not
    // free it.
    kwxVstRect* rect = nullptr;
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const wxSize size = engine->getGUISize();
    EXPECT_GT(size.GetWidth(), 0);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, size.GetHeight());
    EXPECT_EQ(rect->right, size.GetWidth());
}

TEST_F(VstEffect, WithoutAWindowLayerOpenFailsCleanly)
{
    ulxLogCapture log;
    // The window handle is a made-up number. That is enough here because no factory is installed
    // to make use of it.
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 0);
    EXPECT_FALSE(effect->getVstEditor()->isOpen());
    // The skip counter went up and down again.
    EXPECT_TRUE(log.contains("doSkipProcessing = 1"));
    EXPECT_TRUE(log.contains("dontSkipProcessing = 0"));
    // Idle and a repeated close must do no harm after a failed open, since a host may send them
    // regardless of the answer it got.
    kwxVstDispatch(record, kwxVstEffEditIdle);
    kwxVstDispatch(record, kwxVstEffEditClose);
    kwxVstDispatch(record, kwxVstEffEditClose);
    EXPECT_FALSE(effect->getVstEditor()->isOpen());
}

// A window layer stand-in: records what it was asked.
struct FakeWindow : kwxVstHostingWindow
{
    static inline std::vector<std::string> events;
    static inline kwxVstWindowStyle style;
    static inline int width = 0, height = 0;
    void idle() override { events.push_back("idle"); }
    void refresh(int x, int y, int w, int h) override
    {
        events.push_back("refresh " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h));
    }
    // The window frees itself here, so the editor must drop its pointer after this call. The event
    // is stored first, in static memory that outlives the object.
    void close() override
    {
        events.push_back("close");
        delete this;
    }
    // Returns a new window that lives until its close() is called. Style and size are copied out
    // for the tests to inspect.
    static kwxVstHostingWindow* make(void*, int w, int h, const kwxVstWindowStyle& s, II_miscNativeAccess*)
    {
        events.push_back("open");
        style = s;
        width = w;
        height = h;
        return new FakeWindow;
    }
};

// Installs the fake window factory for one scope and takes it out again, so tests that expect no
// window layer do not depend on the running order. Old events are cleared because they are static
// and survive from test to test.
struct FakeWindowLayer
{
    FakeWindowLayer()
    {
        FakeWindow::events.clear();
        kwxVstSetHostingWindowFactory(&FakeWindow::make);
    }
    ~FakeWindowLayer() { kwxVstSetHostingWindowFactory(nullptr); }
};

TEST_F(VstEffect, OpenAsksTheHostAndDecidesTheStyle)
{
    FakeWindowLayer layer;
    host.product = "Trackhost 7";
    char overrides[] = "";
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 0, nullptr, 12.7f);
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 4, overrides);
    ulxLogCapture log;
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 1);
    EXPECT_TRUE(effect->getVstEditor()->isOpen());
    EXPECT_FALSE(FakeWindow::style.standard);
    EXPECT_TRUE(FakeWindow::style.emulateMovements);
    EXPECT_TRUE(FakeWindow::style.stayOnTop);
    // The offset was sent as 12.7 and had already been cut to 12 when it was stored, so the window
    // gets the whole number.
    EXPECT_EQ(FakeWindow::style.offsetX, 12.0f);
    EXPECT_EQ(FakeWindow::width, engine->getGUISize().GetWidth());
    EXPECT_TRUE(log.contains("VST host Product: \"Trackhost 7\"", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("VST host Vendor: \"Test vendor\"", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("VST host Product version: 7", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("VST host version, 2400", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("GUI offset (12, 0)", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("VST host Trackhost 7 identified as a Trackhost host.", ULX_LOG_STATUS));

    // Draw before the engine has a GUI does nothing; idle pumps the window.
    kwxVstRect area{1, 2, 11, 22};
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 2, &area);
    kwxVstDispatch(record, kwxVstEffEditIdle);
    kwxVstDispatch(record, kwxVstEffEditClose);
    kwxVstDispatch(record, kwxVstEffEditClose);
    // The draw request leaves no refresh entry and the second close adds no further one.
    const std::vector<std::string> expected = {"open", "idle", "close"};
    EXPECT_EQ(FakeWindow::events, expected);
    EXPECT_FALSE(effect->getVstEditor()->isOpen());
}

// A new rack height from the options (the rack follows it through the
// engine's GUI size) reaches the host at the next editor idle, once, as
// audioMasterSizeWindow with the rectangle's new size.
TEST_F(VstEffect, ANewRackHeightIsSentToTheHostAtTheNextIdle)
{
    FakeWindowLayer layer;
    kwxVstRect* rect = nullptr;
    kwxVstDispatch(record, kwxVstEffEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right;
    // The height must differ from the target of 320 beforehand, otherwise there would be no change
    // to report.
    ASSERT_NE(rect->bottom, 5 * 64);
    ASSERT_EQ(kwxVstDispatch(record, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 1);
    // Drops the calls made while opening, so that each size message found below comes from an idle
    // call.
    host.calls.clear();
    kwxVstDispatch(record, kwxVstEffEditIdle);
    EXPECT_TRUE(host.callsOf(kwxVstHostSizeWindow).empty());
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the engine looks at it.
    std::ofstream(std::string(shared) + "/options.ini") << "[options]\nunit_height = 5\n";
    // The result is dropped on purpose. The call is there to let the engine take up the new height
    // before the next idle compares sizes.
    engine->getGUISize();
    kwxVstDispatch(record, kwxVstEffEditIdle);
    kwxVstDispatch(record, kwxVstEffEditIdle);
    const auto sized = host.callsOf(kwxVstHostSizeWindow);
    // Two idle calls but one message: the new size must be remembered once it has been sent.
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].index, width);
    EXPECT_EQ(sized[0].value, 5 * 64);
    kwxVstDispatch(record, kwxVstEffEditGetRect, 0, 0, &rect);
    EXPECT_EQ(rect->bottom, 5 * 64);
    EXPECT_EQ(rect->right, width);
    kwxVstDispatch(record, kwxVstEffEditClose);
}

TEST_F(VstEffect, ClosingTheEffectWithItsEditorOpenClosesTheWindowFirst)
{
    FakeWindowLayer layer;
    EXPECT_EQ(kwxVstDispatch(record, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 1);
    kwxVstDispatch(record, kwxVstEffClose);
    // The effect is gone after the close, and the null pointer keeps TearDown from closing it a
    // second time.
    effect = nullptr;
    const std::vector<std::string> expected = {"open", "close"};
    EXPECT_EQ(FakeWindow::events, expected);
}

TEST_F(VstEffect, TheWrappedNoticeTurnsAutomationOffForTheProcess)
{
    ulxLogCapture log;
    kwxVstDispatch(record, kwxVstEffVendorSpecific, 0x19742009, 5);
    EXPECT_TRUE(log.contains(
        "It is indicated that this VST is wrapped under a foreign-format wrapper, hence we are wrapped",
        ULX_LOG_TEXTDUMP));
    // Automation off: the host reads 0 whatever it set.
    record->setParameter(record, 0, 0.75f);
    EXPECT_EQ(record->getParameter(record, 0), 0.0f);
    // The switch is static and outlives this effect, so it is turned on again for the tests that
    // follow in the same process.
    kwxcGenericNative<float, 0>::setAutomationFeatureAvailable(true);
}

TEST_F(VstEffect, HostTextsAreAskedOnce)
{
    // With no product name from the host the text falls back to "Unknown host". The second request
    // must come from the stored copy, which the call counts below confirm.
    host.product.clear();
    EXPECT_EQ(effect->getHostAndVendor(), "Unknown host Test vendor");
    EXPECT_EQ(effect->getHostAndVendor(), "Unknown host Test vendor");
    EXPECT_EQ(host.callsOf(kwxVstHostGetVendorString).size(), 1u);
    EXPECT_EQ(host.callsOf(kwxVstHostGetProductString).size(), 1u);
}

bool g_qualityWanted = false;

// Overrides one key and answers every other with its default, so the two runs differ in the engine
// mode alone.
bool qualityOption(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? g_qualityWanted : defaultValue;
}

// The host compensates initialDelay whole samples: the delay an impulse through
// the empty program really has, rounded, in each engine.
TEST(VstLatency, InitialDelayIsTheMeasuredImpulseDelayInEachEngine)
{
    setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "quality engine" : "real-time engine");
        kwxVstTestHost host;
        g_qualityWanted = quality;
        kwxSetEngineOptionReader(&qualityOption);
        kwxVstEffectRecord* record = kwxVstCreateEffect(&kwxVstTestHost::callback);
        // Removed straight after creation, before the first assertion can leave the test. The
        // engine choice has been made by then.
        kwxSetEngineOptionReader(nullptr);
        ASSERT_NE(record, nullptr);
        auto* effect = static_cast<kwxVSTWrapper*>(kwxVstEffectBase::fromRecord(record));
        kwxVstDispatch(record, kwxVstEffOpen);
        kwxVstDispatch(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
        kwxVstDispatch(record, kwxVstEffMainsChanged, 0, 1);
        II_miscNativeAccess* engine = effect->getCurrentEngine();
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->isRunningQualityMode(), quality);
        engine->loadProgram(5); // the factory bank's empty program
        constexpr int kBlock = 256, kAt = 100;
        // The right output is called orr because or is a reserved word in C++.
        std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock), y;
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {ol.data(), orr.data()};
        // The impulse goes in at sample 100 of block 200. Blocks 200 and 201 are collected, 512
        // samples in all, so a delay of up to about 400 samples can still be seen.
        for (int b = 0; b < 202; ++b) { // past the fade-in and the output ramp
            std::fill(l.begin(), l.end(), 0.0f);
            if (b == 200)
                l[kAt] = 0.5f;
            record->processReplacing(record, ins, outs, kBlock);
            if (b >= 200)
                y.insert(y.end(), ol.begin(), ol.end());
        }
        // Search and start value leave out both ends, so the neighbours at peak - 1 and peak + 1
        // exist. Magnitudes are compared, so an inverted impulse is found as well.
        std::size_t peak = 1;
        for (std::size_t i = 1; i + 1 < y.size(); ++i)
            if (std::fabs(y[i]) > std::fabs(y[peak]))
                peak = i;
        // Puts a parabola through the peak and its neighbours to find the top between samples.
        // With 0.2, 0.5 and 0.4 the bend is -0.4 and the shift 0.5 * -0.2 / -0.4 = 0.25; a peak at
        // 140 then means a delay of 40.25, rounded to 40. A bend of 0, as in silence, would divide
        // by zero and gets no shift.
        const double a = y[peak - 1], b = y[peak], c = y[peak + 1];
        const double bend = a - 2.0 * b + c;
        const double delay = double(peak) + (bend != 0.0 ? 0.5 * (a - c) / bend : 0.0) - kAt;
        EXPECT_EQ(record->initialDelay, std::lround(delay)) << "measured " << delay;
        // The real-time engine must report no delay at all and the quality engine a positive one.
        EXPECT_EQ(record->initialDelay > 0, quality);
        // Processing is switched off before the close, mirroring the start. Without a fixture the
        // test has to close the effect itself in each round.
        kwxVstDispatch(record, kwxVstEffMainsChanged, 0, 0);
        kwxVstDispatch(record, kwxVstEffClose);
    }
}

} // namespace
