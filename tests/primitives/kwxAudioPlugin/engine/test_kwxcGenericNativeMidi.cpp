// MIDI: learned assignments on every channel, float scaling, toggled
// switches, program change, the learn dialog taking messages, and entries
// that point outside the chain.
#include "kwxAllocCounter.h"
#include "kwxGuiThreadPost.h"
#include "kwxLogLockHolder.h"
#include "kwxTestControlEngine.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>
#include <wx/app.h>

using kwxtest::ControlEngine;
using kwxtest::ParamModule;

namespace {

template <typename E>
class EngineMidi : public ::testing::Test
{
};
struct RealTime
{
    using Engine = ControlEngine<float, 0>;
};
struct Quality
{
    using Engine = ControlEngine<double, 1>;
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(EngineMidi, Engines);

// A learn dialog whose modal run delivers messages to the engine meanwhile.
class FakeLearnDialog : public kwxMidiLearnDialog
{
public:
    int processMidiMessage(unsigned char status, unsigned char data1, unsigned char) override
    {
        ++received;
        learned = status << 8 | data1;
        return 1;
    }
    void showModal() override
    {
        engine->processMidiMessage(0xB0, 7, 100);
        engine->processMidiMessage(0x93, 60, 100);
    }

    static inline II_miscNativeAccess* engine = nullptr;
    static inline int received = 0;
    static inline int learned = 0;
    static inline int created = 0;
    static inline int module = 0;
    static inline int param = 0;
};

kwxMidiLearnDialog* makeFakeDialog(wxWindow*, II_miscNativeAccess* engine, int module, int param)
{
    FakeLearnDialog::engine = engine;
    FakeLearnDialog::module = module;
    FakeLearnDialog::param = param;
    ++FakeLearnDialog::created;
    return new FakeLearnDialog();
}

} // namespace

TYPED_TEST(EngineMidi, LearnedChannelIsDroppedAndFloatScales)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kVolume});
    e.createNewMidiMap(0, kwxtest::kVolume, 0xB4, 7);
    EXPECT_EQ(e.map().front().iMidiStatus, 0xB0);
    EXPECT_EQ(e.map().front().iMidiByteA, 7);
    struct Case
    {
        unsigned char status;
        unsigned char value;
        float expected;
    };
    for (const Case& c : {Case{0xB0, 0, -32.0f}, Case{0xBF, 127, 32.0f}, Case{0xB9, 64, 0.2519684f}}) {
        EXPECT_TRUE(e.processMidiMessage(c.status, 7, c.value));
        EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], c.expected) << int(c.value);
    }
    // -32 + 64 * (64 / 127) in single precision, exactly.
    EXPECT_EQ(m->floats[kwxtest::kVolume], -32.0f + 64.0f * (64.0f / 127.0f));
    // Another controller or another type does not match.
    e.processMidiMessage(0xB0, 8, 0);
    e.processMidiMessage(0x90, 7, 0x7F);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], 0.2519684f);
    EXPECT_EQ(m->midiSeen, 5);
}

TYPED_TEST(EngineMidi, SwitchesToggleAndVelocityZeroIsIgnored)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kSwitch, kwxtest::kGain});
    e.createNewMidiMap(0, kwxtest::kSwitch, 0xB0, 20);
    e.processMidiMessage(0xB0, 20, 127);
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    e.processMidiMessage(0xB0, 20, 127);
    EXPECT_FALSE(m->bools[kwxtest::kSwitch]);
    e.processMidiMessage(0xB0, 20, 0); // a controller value of 0 toggles too
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);

    e.createNewMidiMap(0, kwxtest::kSwitch, 0x90, 60);
    e.processMidiMessage(0x90, 60, 0); // note-on with velocity 0: no toggle
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_EQ(m->lastMidi, 0x903C00); // the module still saw it
    e.processMidiMessage(0x95, 60, 90);
    EXPECT_FALSE(m->bools[kwxtest::kSwitch]);

    // Any first data byte; two entries with one assignment both move.
    e.createNewMidiMap(0, kwxtest::kSwitch, 0xE0, -1);
    e.createNewMidiMap(0, kwxtest::kGain, 0xE0, -1);
    e.processMidiMessage(0xE0, 3, 127);
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kGain], 10.0f);
    // A pitch-bend assignment learned with first byte 3 answers only byte 3.
    e.createNewMidiMap(0, kwxtest::kGain, 0xE0, 3);
    e.processMidiMessage(0xE0, 4, 0);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kGain], 10.0f);
    e.processMidiMessage(0xE2, 3, 0);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kGain], 0.0f);
}

TYPED_TEST(EngineMidi, ChainHeaderEntries)
{
    typename TypeParam::Engine e;
    e.getParamKindTable().describe(202, "Input level", "In", -32, 32, KWX_PARAM_KIND_FLOAT);
    e.createNewMidiMap(-2, 202, 0xB0, 11);
    e.processMidiMessage(0xB0, 11, 127);
    EXPECT_DOUBLE_EQ(e.getChainHeaderLevelDb(true), 32.0);
}

TYPED_TEST(EngineMidi, ProgramChangeWinsOverMappedEntries)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kGain});
    e.createNewMidiMap(0, kwxtest::kGain, 0xC0, -1);
    e.processMidiMessage(0xC3, 5, 0);
    EXPECT_EQ(e.loads, std::vector<int>{5});
    EXPECT_EQ(m->sets, 0);
    EXPECT_EQ(m->midiSeen, 1);

    // From another thread the load is posted and runs on the GUI thread.
    std::thread host([&] { e.processMidiMessage(0xC0, 9, 0); });
    host.join();
    EXPECT_EQ(e.loads.size(), 1u);
    EXPECT_EQ(kwxRunPostedGuiWork(), 1u);
    ASSERT_EQ(e.loads.size(), 2u);
    EXPECT_EQ(e.loads[1], 9);
    EXPECT_EQ(e.loadThreads[1], std::this_thread::get_id());
}

TYPED_TEST(EngineMidi, PostedProgramLoadOfAGoneEngineDoesNothing)
{
    auto e = std::make_unique<typename TypeParam::Engine>();
    std::thread host([&] { e->processMidiMessage(0xC0, 2, 0); });
    host.join();
    e.reset();
    // The engine withdrew its request: nothing is left to run.
    EXPECT_EQ(kwxRunPostedGuiWork(), 0u);
}

// A program change on the audio thread neither locks a queue nor allocates:
// it leaves the number for the GUI thread, which loads each in order, also
// while a toolkit application would take posted work.
TYPED_TEST(EngineMidi, ProgramChangeFromTheAudioThreadAllocatesNothingAndLoadsOnTheGuiThread)
{
    typename TypeParam::Engine e;
    wxAppConsole* app = new wxAppConsole; // the process's application, as in a host
    wxAppConsole::SetInstance(app);
    std::size_t allocations = 99;
    std::thread audio([&] {
        kwxtest::AllocationCounter counter;
        e.processMidiMessage(0xC0, 4, 0);
        e.processMidiMessage(0xC0, 6, 0);
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(e.loads.empty());
    EXPECT_FALSE(app->HasPendingEvents()); // nothing went through the application's queue
    EXPECT_EQ(kwxServiceGuiRequests(), 1u);
    EXPECT_EQ(e.loads, (std::vector<int>{4, 6}));
    EXPECT_EQ(e.loadThreads.back(), std::this_thread::get_id());
    EXPECT_EQ(kwxServiceGuiRequests(), 0u); // once per raising
    wxAppConsole::SetInstance(nullptr);
    delete app;
}

// With the session log on, the audio thread neither waits for the log (a GUI
// line being written holds its lock) nor allocates for it: its lines, the MIDI
// message's among them, wait until the GUI thread services its requests.
TYPED_TEST(EngineMidi, WithTheLogOnTheAudioThreadNeverWaitsForIt)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kVolume});
    e.createNewMidiMap(0, kwxtest::kVolume, 0xB0, 7);
    ulxLogCapture log;
    kwxtest::LogLockHolder holder;
    auto audio = std::async(std::launch::async, [&e] {
        constexpr int kFrames = 64;
        std::vector<float> in0(kFrames, 0.1f), in1(kFrames, 0.1f), out0(kFrames), out1(kFrames);
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[2] = {out0.data(), out1.data()};
        e.processReplacing32bit(ins, outs, kFrames); // the first block names the audio thread
        kwxtest::AllocationCounter allocations;
        e.processMidiMessage(0xB0, 7, 127);
        e.processReplacing32bit(ins, outs, kFrames);
        return allocations.count();
    });
    const bool finished = audio.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    holder.release();
    ASSERT_TRUE(finished) << "the audio thread waited for the log";
    EXPECT_EQ(audio.get(), 0u);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], 32.0f);

    EXPECT_TRUE(ulxLogDeferredPending());
    EXPECT_GE(kwxServiceGuiRequests(), 1u);
    EXPECT_FALSE(ulxLogDeferredPending());
    EXPECT_TRUE(log.contains("Our critical thread id is", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("Incoming Midi message: Status: 176, A: 7, B: 127", ULX_LOG_STATUS));
}

TYPED_TEST(EngineMidi, LearnDialogTakesMessagesWhileShown)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kVolume});
    e.createNewMidiMap(0, kwxtest::kVolume, 0xB0, 7);
    EXPECT_FALSE(e.dialogMidiMap(nullptr, 0, kwxtest::kVolume)); // no dialog installed
    kwxSetMidiLearnDialogFactory(&makeFakeDialog);
    FakeLearnDialog::received = 0;
    EXPECT_TRUE(e.dialogMidiMap(nullptr, -1, -1));
    kwxSetMidiLearnDialogFactory(nullptr);
    EXPECT_EQ(FakeLearnDialog::module, -1);
    EXPECT_EQ(FakeLearnDialog::param, -1);
    EXPECT_EQ(FakeLearnDialog::received, 2);
    EXPECT_EQ(FakeLearnDialog::learned, 0x933C);
    EXPECT_EQ(m->midiSeen, 0);
    EXPECT_EQ(m->sets, 0);
    EXPECT_EQ(e.getMidiMapDialog(), nullptr);
    // Closed: messages reach the map again.
    e.processMidiMessage(0xB0, 7, 127);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], 32.0f);
}

TYPED_TEST(EngineMidi, ClearLeavesEntryAndUnmappableIdsChangeNothing)
{
    typename TypeParam::Engine e;
    e.addParamModule({kwxtest::kGain});
    e.createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    e.createNewMidiMap(0, kwxtest::kGain, -1, -1); // "Midi clear"
    e.createNewMidiMap(0, kwxtest::kVolume, -1, -1); // no entry yet: appended
    e.createNewMidiMap(0, -1, 0xB0, 1);
    e.createNewMidiMap(0, 1000, 0xB0, 1);
    ASSERT_EQ(e.map().size(), 2u);
    EXPECT_EQ(e.map().front().iMidiStatus, -1);
    EXPECT_EQ(e.map().back().iParamId, kwxtest::kVolume);
    EXPECT_EQ(e.map().back().iMidiStatus, -1);
    EXPECT_EQ(e.map().back().iMidiByteA, -1);
}

TYPED_TEST(EngineMidi, EntriesOutsideTheChainAreSkipped)
{
    kwxtest::ScopedPanelHooks hooks;
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kGain, kwxtest::kSwitch});
    m->fakePanel();
    e.map().push_back(AUTO_PARAMETER_MAP{5, kwxtest::kGain, 0xB0, 1});
    e.map().push_back(AUTO_PARAMETER_MAP{0, 4000, 0xB0, 1});
    e.map().push_back(AUTO_PARAMETER_MAP{0, -3, 0xB0, 1});
    e.map().push_back(AUTO_PARAMETER_MAP{-1, 999, 0xB0, 1});
    e.map().push_back(AUTO_PARAMETER_MAP{0, kwxtest::kSwitch, 0xB0, 1});
    e.rebuildMidiLookup(); // the list was edited in place
    e.processMidiMessage(0xB0, 1, 127);
    EXPECT_EQ(m->sets, 1); // only the switch entry
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_EQ(e.map().size(), 7u);
    EXPECT_EQ(kwxtest::PanelRefreshLog::instance().posted, 1);
    EXPECT_EQ(kwxtest::PanelRefreshLog::instance().drawnNow, 0);
}
