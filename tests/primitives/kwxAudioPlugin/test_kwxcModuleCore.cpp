/*
 * Exercises the behaviour common to modules through a test module and a fake engine: the enable
 * switch, parameter calls, preset blocks, guard words and the prepare protocol. The typed tests
 * run in a float and a double form. The fake engine holds the lock and counts skip requests, while
 * the module's hooks record how they were called, so a test can see both sides of a call. A module
 * needs postCtor() after construction, and its engine has to outlive it. Captures collect the log
 * lines and messages. A separate test runs the benchmark and reads its figures back from a file.
 */
#include "kwxCrackers.h"
#include "kwxFakeModuleEngine.h"
#include "kwxTestModule.h"
#include "kwxTextFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Looked up in the captured log by their wording, so a change of the text in the module has to be
// made here too.
const char* kSizeDiffers =
    "Module preset size differs from current version, probably an old version. Applying default values first.";
const char* kNoOlder = "Module does not accept older version presets";

using Modules = ::testing::Types<kwxTestModule<float, 0>, kwxTestModule<double, 1>>;

template <typename P>
class ModuleCore : public ::testing::Test
{
protected:
    using Module = P;
    // A member of the fixture, so it is still there when a test's local module is destroyed.
    kwxFakeModuleEngine engine;
    // guards says whether the module offers pointers to its guard words. postCtor() is a separate
    // step, taken once the object is complete.
    std::unique_ptr<Module> make(bool guards = true)
    {
        auto m = std::make_unique<Module>(&engine, guards);
        m->postCtor();
        return m;
    }
};
TYPED_TEST_SUITE(ModuleCore, Modules);

std::int32_t word(const char* p)
{
    // Copied rather than read through a cast, since the bytes at p need not be aligned for a
    // 32-bit read.
    std::int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

TYPED_TEST(ModuleCore, EnableSwitchIsParameter114)
{
    auto m = this->make();
    // isEnabled() needs both the switch and a prepared module. The switch starts on, so parameter
    // 114 reads true while isEnabled() is still false.
    EXPECT_FALSE(m->isEnabled()) << "not prepared yet";
    bool on = false;
    EXPECT_TRUE(m->paramFromCore(114, on));
    EXPECT_TRUE(on);
    m->prepare();
    EXPECT_TRUE(m->isEnabled());

    const int hooksBefore = m->paramHookCalls;
    const int skipsBefore = this->engine.skipCalls;
    // Parameter 114 is handled without the module's hook. It asks the engine for a fast skip and
    // releases it again, so skipCalls grows by one while skipCounter returns to 0.
    EXPECT_TRUE(m->paramToCore(114, false));
    EXPECT_FALSE(m->isEnabled());
    EXPECT_TRUE(m->isPrepared()) << "a switched-off module stays prepared";
    EXPECT_EQ(m->paramHookCalls, hooksBefore) << "the module never sees 114";
    EXPECT_EQ(this->engine.skipCalls, skipsBefore + 1);
    EXPECT_TRUE(this->engine.lastFast);
    EXPECT_FALSE(this->engine.lastFromZero);
    EXPECT_EQ(this->engine.skipCounter, 0) << "raised and lowered at once";
    EXPECT_TRUE(m->paramFromCore(114, on));
    EXPECT_FALSE(on);

    m->enable(true);
    EXPECT_TRUE(m->isEnabled());
    EXPECT_EQ(this->engine.skipCalls, skipsBefore + 1) << "enable() does not touch the engine";
}

TYPED_TEST(ModuleCore, ParametersGoToHooksUnderTheLock)
{
    auto m = this->make();
    // The hook itself records whether the lock is marked as held, as this can no longer be seen
    // once the call has returned.
    EXPECT_TRUE(m->paramToCore(7, 0.25f));
    EXPECT_TRUE(m->lockMarkedInHook);
    EXPECT_EQ(m->floatParam, 0.25f);
    EXPECT_TRUE(m->paramToCore(8, 42));
    EXPECT_EQ(m->intParam, 42);
    EXPECT_EQ(m->floatParam, 0.25f) << "the int form passes 0.0 as float, the hook ignores it";

    float f = -1.0f;
    int i = -1;
    EXPECT_TRUE(m->paramFromCore(7, f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(m->paramFromCore(8, i));
    EXPECT_EQ(i, 42);

    // Unknown identifiers and the unsupported forms answer false and change nothing.
    m->lockMarkedInHook = false;
    EXPECT_FALSE(m->paramToCore(7777, 1.0f));
    EXPECT_FALSE(m->paramToCore(7777, true));
    // 7 is known as a float parameter, yet its string form is refused for writing and for reading.
    EXPECT_FALSE(m->paramToCore(7, wxString("x")));
    wxString s;
    EXPECT_FALSE(m->paramFromCore(7, s));
    EXPECT_EQ(m->floatParam, 0.25f);
    const float values[3] = {1, 2, 3};
    const int hooks = m->paramHookCalls;
    // Array forms are turned down before the hook is asked, for known identifiers and 114 alike.
    for (int id : {7, 8, 114, 7777})
        EXPECT_FALSE(m->paramToCore(id, values, 3));
    EXPECT_EQ(m->paramHookCalls, hooks);
    float out[3] = {0, 0, 0};
    EXPECT_FALSE(m->paramFromCore(7, out, 3));
    EXPECT_EQ(t_kwxEngineLockDepth, 0) << "every lock is released";
}

TYPED_TEST(ModuleCore, ParameterCallsReallyHoldTheEngineLock)
{
    auto m = this->make();
    // Held by this thread, so the writer's call has to wait until Leave() below. Leaving before
    // join() matters: joining first would wait forever.
    this->engine.lock.Enter();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        m->paramToCore(7, 0.5f);
        done = true;
    });
    // Time for the writer to get past the lock if it did not wait: the check
    // is that nothing happens within it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "the writer waits for the lock";
    this->engine.lock.Leave();
    writer.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(m->floatParam, 0.5f);
}

TYPED_TEST(ModuleCore, PresetBlockLayoutsAndSizes)
{
    auto m = this->make();
    // The record is 100 bytes. Type 10 puts 8 bytes in front of it and type 11 puts 44. An unknown
    // type gives size 0 and a null block.
    EXPECT_EQ(m->getPresetSize(10), 108);
    EXPECT_EQ(m->getPresetSize(11), 144);
    EXPECT_EQ(m->getPresetSize(12), 0);
    EXPECT_EQ(m->getPreset(12), nullptr);

    // Off and mono here, on and stereo for the second block, so both head words are seen in both
    // states. The first is 2006 for on, the second is 2006 for mono, and otherwise they are 0.
    m->paramToCore(114, false);
    m->setCurrentProcessingChannels(1);
    std::unique_ptr<char[]> b10(m->getPreset(10));
    ASSERT_NE(b10, nullptr);
    EXPECT_EQ(word(b10.get()), 0);
    EXPECT_EQ(word(b10.get() + 4), 2006);
    EXPECT_EQ(std::memcmp(b10.get() + 8, m->record.bytes, 100), 0);

    m->paramToCore(114, true);
    m->setCurrentProcessingChannels(2);
    std::unique_ptr<char[]> b11(m->getPreset(11));
    ASSERT_NE(b11, nullptr);
    EXPECT_EQ(word(b11.get()), 2006);
    EXPECT_EQ(word(b11.get() + 4), 0);
    for (int k = 8; k < 44; ++k)
        EXPECT_EQ(b11[k], 0) << "reserved byte " << k;
    EXPECT_EQ(std::memcmp(b11.get() + 44, m->record.bytes, 100), 0);
}

TYPED_TEST(ModuleCore, AcceptsPresetWithSize)
{
    auto m = this->make();
    struct Case
    {
        int size;
        int type;
        bool accepted;
    };
    // Blocks up to the current size are accepted and larger ones are not: for type 10, 104 and 108
    // pass and 112 fails. Type 12, which has no layout, passes even with 5000.
    for (const Case& c : {Case{108, 10, true}, Case{104, 10, true}, Case{112, 10, false}, Case{44, 11, true},
                          Case{144, 11, true}, Case{148, 11, false}, Case{5000, 12, true}})
        EXPECT_EQ(m->acceptsPresetWithSize(c.size, c.type), c.accepted) << c.size << " type " << c.type;
}

TYPED_TEST(ModuleCore, SetPresetRoundTripAndFlags)
{
    auto src = this->make();
    // Runs from 200 down to 101. The defaults seen in these tests equal their index, so no byte
    // here can pass for one.
    for (int k = 0; k < 100; ++k)
        src->record.bytes[k] = static_cast<std::uint8_t>(200 - k);
    src->setCurrentProcessingChannels(1);
    std::unique_ptr<char[]> block(src->getPreset(10));

    auto dst = this->make();
    kwxLogAndMessageCapture capture;
    EXPECT_TRUE(dst->setPreset(block.get(), 108, 10));
    EXPECT_EQ(std::memcmp(dst->record.bytes, src->record.bytes, 100), 0);
    EXPECT_EQ(dst->getCurrentProcessingChannels(), 1);
    EXPECT_EQ(dst->defaultCalls, 0);
    // The hook gets the data without its head, 108 - 8 bytes. Type 11 arrives at the same 100 from
    // 144 - 44.
    EXPECT_EQ(dst->lastSetSize, 100);
    EXPECT_TRUE(capture.lines.empty()) << "a block of the current size logs nothing";

    // Only the word 2006 switches on: 1 switches the module off.
    const std::int32_t one = 1;
    // A 1 in both words means neither on nor mono, so the module ends up off with 2 channels.
    std::memcpy(block.get(), &one, 4);
    std::memcpy(block.get() + 4, &one, 4);
    EXPECT_TRUE(dst->setPreset(block.get(), 108, 10));
    bool on = true;
    dst->paramFromCore(114, on);
    EXPECT_FALSE(on);
    EXPECT_EQ(dst->getCurrentProcessingChannels(), 2);

    // The hook's answer passes through; type 11 reads data at 44.
    std::unique_ptr<char[]> b11(src->getPreset(11));
    // The answer is false although the data has arrived, as byte 0 shows with its 200.
    dst->setPresetAnswer = false;
    EXPECT_FALSE(dst->setPreset(b11.get(), 144, 11));
    EXPECT_EQ(dst->lastSetSize, 100);
    EXPECT_EQ(dst->record.bytes[0], 200);
    EXPECT_FALSE(dst->setPreset(b11.get(), 144, 12)) << "unknown type";
}

TYPED_TEST(ModuleCore, ShorterBlockLeavesDefaultsAndFlags)
{
    auto m = this->make();
    // 4 bytes short of 108. The head is complete, so its flags are applied, while the 96 data
    // bytes are dropped and the defaults stand.
    std::vector<char> block(104, 0);
    const std::int32_t on = 2006;
    std::memcpy(block.data() + 4, &on, 4); // off, mono
    for (int k = 8; k < 104; ++k)
        block[k] = 'z';
    kwxLogAndMessageCapture capture;
    EXPECT_TRUE(m->setPreset(block.data(), 104, 10));
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, kSizeDiffers), 1);
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, kNoOlder), 1);
    EXPECT_EQ(m->defaultCalls, 1);
    EXPECT_EQ(m->setPresetCalls, 1) << "the short data is not applied";
    EXPECT_EQ(m->record.bytes[50], 50) << "defaults stay";
    bool enabled = true;
    m->paramFromCore(114, enabled);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    EXPECT_TRUE(capture.messages.empty());
}

TYPED_TEST(ModuleCore, LongerBlockGetsDefaultsThenItsData)
{
    auto m = this->make();
    // 12 bytes longer than needed. Defaults go in first, then the hook gets all 112 data bytes; it
    // must limit itself to the record's 100, the last of which is index 99.
    std::vector<char> block(120, 'q');
    kwxLogAndMessageCapture capture;
    EXPECT_TRUE(m->setPreset(block.data(), 120, 10));
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, kSizeDiffers), 1);
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, kNoOlder), 0);
    EXPECT_EQ(m->defaultCalls, 1);
    EXPECT_EQ(m->lastSetSize, 112);
    EXPECT_EQ(m->record.bytes[99], 'q');
}

TYPED_TEST(ModuleCore, BlockShorterThanItsHeadEndsAtDefaults)
{
    auto m = this->make();
    m->record.bytes[3] = 99;
    m->paramToCore(114, false);
    // Holds 6 bytes, yet 43 is passed as a size below. That works only as long as the size is
    // checked against the head, 8 or 44 bytes, before anything is read.
    char tiny[6] = {1, 2, 3, 4, 5, 6};
    for (int size : {0, 6, 43}) {
        const int type = size == 43 ? 11 : 10;
        EXPECT_FALSE(m->setPreset(size == 0 ? nullptr : tiny, size, type));
        EXPECT_EQ(m->record.bytes[3], 3);
        EXPECT_TRUE(m->isEnabled() || !m->isPrepared());
        bool on = false;
        m->paramFromCore(114, on);
        EXPECT_TRUE(on);
    }
}

TYPED_TEST(ModuleCore, ResetPresetSwitchesOnAndKeepsChannels)
{
    auto m = this->make();
    m->paramToCore(114, false);
    m->setCurrentProcessingChannels(1);
    m->record.bytes[0] = 77;
    // The reset restores the record and turns the switch back on, but the channel count is not
    // part of it, so mono stays.
    EXPECT_TRUE(m->resetPreset());
    bool on = false;
    m->paramFromCore(114, on);
    EXPECT_TRUE(on);
    EXPECT_EQ(m->record.bytes[0], 0);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
}

TYPED_TEST(ModuleCore, GuardWordsAreCheckedAfterEachAction)
{
    auto m = this->make();
    {
        // The words are intact here, so none of these actions may report anything. A later message
        // can then only come from the damage done below.
        kwxLogAndMessageCapture capture;
        EXPECT_TRUE(m->checkGuardBytes("testing"));
        m->prepare();
        m->unprepare();
        m->resetPreset();
        m->destroyGUI();
        EXPECT_EQ(capture.countType(ULX_LOG_BUG), 0);
        EXPECT_TRUE(capture.messages.empty());
    }

    m->guard1 = 0; // the second word overrun
    kwxLogAndMessageCapture capture;
    // One bad word gives one log line, with its index and content, and one message for the user
    // that names the action and the module.
    m->prepare();
    ASSERT_EQ(capture.countType(ULX_LOG_BUG), 1);
    EXPECT_EQ(capture.count(ULX_LOG_BUG, "Module test_module => pCheckGuardBytes01 != KWX_GUARD_BYTES => 0x00000000"), 1);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0].text,
              "Error - Please contact Tarvex\nthat the following error has occured:\nWhen preparing stream, "
              "\"test_module\" has corrupt guard bytes");
    // Masked, so that further style bits would not fail the test.
    EXPECT_EQ(capture.messages[0].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
    EXPECT_TRUE(m->isPrepared()) << "the action completes anyway";

    struct Action
    {
        const char* when;
        std::function<void()> run;
    };
    std::vector<char> shortBlock(104, 0);
    std::unique_ptr<char[]> full(m->getPreset(10));
    // unprepare() acts on the module prepared above; on an unprepared one it would return early.
    const std::vector<Action> actions = {
        {"unpreparing stream", [&] { m->unprepare(); }},
        {"resetting preset", [&] { m->resetPreset(); }},
        {"loading preset", [&] { m->setPreset(full.get(), 108, 10); }},
        {"closing GUI", [&] { m->destroyGUI(); }},
    };
    for (const Action& a : actions) {
        // The capture keeps earlier messages, so the count is taken anew for each action and
        // exactly one more is expected.
        const std::size_t before = capture.messages.size();
        a.run();
        ASSERT_EQ(capture.messages.size(), before + 1) << a.when;
        EXPECT_NE(capture.messages.back().text.find(std::string("When ") + a.when + ","), std::string::npos)
            << capture.messages.back().text;
    }
    // A short block runs the check after the defaults only.
    const std::size_t before = capture.messages.size();
    m->setPreset(shortBlock.data(), 104, 10);
    ASSERT_EQ(capture.messages.size(), before + 1);
    EXPECT_NE(capture.messages.back().text.find("When resetting preset due to bad preset,"), std::string::npos);

    // All four words are checked, one message per action.
    m->guard0 = m->guard2 = m->guard3 = 0xDEADBEEF;
    const int bugs = capture.countType(ULX_LOG_BUG);
    const std::size_t msgs = capture.messages.size();
    // guard1 is still 0 from before, so together with these three all four words are wrong: four
    // log lines, but a single message.
    EXPECT_FALSE(m->checkGuardBytes("testing"));
    EXPECT_EQ(capture.countType(ULX_LOG_BUG), bugs + 4);
    EXPECT_EQ(capture.count(ULX_LOG_BUG, "Module test_module => pCheckGuardBytes03 != KWX_GUARD_BYTES => 0xdeadbeef"), 1);
    EXPECT_EQ(capture.messages.size(), msgs + 1);
}

TYPED_TEST(ModuleCore, ModuleWithoutGuardPointersNeverComplains)
{
    auto m = this->make(false);
    // Wrong in all four, but never complained about, since the module offers no pointers to them.
    m->guard0 = m->guard1 = m->guard2 = m->guard3 = 0;
    kwxLogAndMessageCapture capture;
    EXPECT_TRUE(m->checkGuardBytes("testing"));
    m->prepare();
    m->destroyGUI();
    EXPECT_TRUE(capture.messages.empty());
    EXPECT_EQ(capture.countType(ULX_LOG_BUG), 0);
}

TYPED_TEST(ModuleCore, PrepareAndUnprepareProtocol)
{
    auto m = this->make();
    kwxLogAndMessageCapture capture;
    // The skip counter is back at 0 once prepare() returns, and both input and output are then
    // fading.
    m->prepare();
    EXPECT_TRUE(m->isPrepared());
    EXPECT_EQ(m->prepareCalls, 1);
    EXPECT_TRUE(m->lockMarkedInHook);
    EXPECT_EQ(this->engine.skipCounter, 0);
    EXPECT_FALSE(this->engine.lastFast) << "the module's own skip asks for no fast ramp";
    EXPECT_TRUE(m->inputFading());
    EXPECT_TRUE(m->outputFading());
    EXPECT_GE(m->storage(0).size, this->engine.maxBlock) << "outside blocks are sized in prepare";
    EXPECT_GE(m->storage(1).size, this->engine.maxBlock);

    // A repeated call logs a line and returns before the hook, without asking for another skip.
    // The same holds for unprepare(), which is why skipCalls ends at 2 after four calls.
    m->prepare();
    EXPECT_EQ(m->prepareCalls, 1);
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, "Already prepared... Returning..."), 1);

    m->unprepare();
    EXPECT_FALSE(m->isPrepared());
    EXPECT_FALSE(m->isEnabled());
    EXPECT_EQ(m->unprepareCalls, 1);
    m->unprepare();
    EXPECT_EQ(m->unprepareCalls, 1);
    EXPECT_EQ(capture.count(ULX_LOG_STATUS, "Already unprepared... Returning..."), 1);
    EXPECT_EQ(this->engine.skipCounter, 0);
    EXPECT_EQ(this->engine.skipCalls, 2);
    EXPECT_EQ(t_kwxEngineLockDepth, 0);
}

TYPED_TEST(ModuleCore, BaseDefaults)
{
    auto m = this->make();
    EXPECT_EQ(m->isSplitterModule(), 0);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 2);
    // Values up to 1 give 1 and larger ones give 2, so -3 ends as mono and 100 as stereo.
    for (int asked : {1, 2, 0, -3, 3, 100}) {
        m->setCurrentProcessingChannels(asked);
        EXPECT_EQ(m->getCurrentProcessingChannels(), asked <= 1 ? 1 : 2) << "clamped to the two buffers";
    }
    EXPECT_EQ(m->getPowerSupplyLevel(), 0.0f);
    EXPECT_TRUE(m->prefersDefaultCabinet().empty());
    EXPECT_FALSE(m->doesAcceptDefaultCabinets());
    EXPECT_EQ(m->setupTweakableList(nullptr), 0);
    EXPECT_EQ(m->getGUI(nullptr), nullptr) << "headless: no panel";
    m->refreshGUI();
    EXPECT_FALSE(m->debugSwitch);
    EXPECT_EQ(m->tweakAdjust, 1.0f);
    EXPECT_EQ(m->getSampleRate(), this->engine.getInternalSampleRate());
    // Two entries need two leaves before the depth is 0 again.
    m->enterGUISection();
    m->enterGUISection(); // re-entrant
    m->leaveGUISection();
    m->leaveGUISection();
    EXPECT_EQ(t_kwxEngineLockDepth, 0);
    // Unlike the brief skip around parameter 114, this one stays raised until it is released, so
    // the two calls have to come in pairs.
    m->doSkipProcessing();
    EXPECT_EQ(this->engine.skipCounter, 1);
    m->dontSkipProcessing();
    EXPECT_EQ(this->engine.skipCounter, 0);
}

TEST(ModuleBenchmark, WritesBothFiguresAndEndsInStereo)
{
    kwxFakeModuleEngine engine;
    kwxTestModule<float, 0> m(&engine);
    m.postCtor();
    // Starts in mono, so that stereo at the end is the benchmark's doing.
    m.setCurrentProcessingChannels(1);
    const wxString path = wxString::FromUTF8(std::getenv("KORVANTI_SHARED_DIR")) + "/performance.ini";
    kwxTextFile file;
    ASSERT_TRUE(file.Create(path));
    kwxLogAndMessageCapture capture;
    // The return value is the stereo figure, while the 200 process calls counted below are the
    // total for the whole benchmark.
    const double stereo = m.benchmark(&file);
    EXPECT_GE(stereo, 0.0);
    EXPECT_EQ(m.getCurrentProcessingChannels(), 2);
    EXPECT_EQ(m.processCalls, 200);
    EXPECT_EQ(m.lastFrames, 1024);
    EXPECT_EQ(capture.countType(ULX_LOG_TEXTDUMP), 2);

    // A second object opens the path anew, so the figures come from the file and not from the
    // first object's memory.
    kwxTextFile back;
    ASSERT_TRUE(back.Open(path));
    wxString mono, st;
    EXPECT_TRUE(back.readIniEntry("Processor", "test_module mono", mono, false));
    EXPECT_TRUE(back.readIniEntry("Processor", "test_module stereo", st, false));
    // The file holds four decimals, so the returned figure is formatted the same way before
    // comparing. The mono figure is not returned, so only its shape is checked.
    EXPECT_EQ(st, wxString::Format("%.04f", stereo));
    EXPECT_TRUE(mono.Matches("*.????")) << mono;

    // Without a file the figures are only logged.
    EXPECT_GE(m.benchmark(nullptr), 0.0);
    // Counted once, for this second run, because the first one was given a file.
    EXPECT_EQ(capture.count(ULX_LOG_ERROR, "Could not open or create performance file"), 1);
}
