// Host parameters and MIDI from a host thread while the audio thread
// processes blocks and the GUI thread edits MIDI assignments and reports
// changes. Run under ThreadSanitizer (-DKWX_TSAN=ON) it must report no race;
// every panel refresh is only posted, and program loads run on the GUI thread.
#include "kwxGuiThreadPost.h"
#include "kwxTestControlEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using kwxtest::ControlEngine;

namespace {

template <typename E>
class ControlStress : public ::testing::Test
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
TYPED_TEST_SUITE(ControlStress, Engines);

constexpr int kHostRounds = 2000;
constexpr int kBlock = 128;

} // namespace

TYPED_TEST(ControlStress, HostAndMidiWhileProcessing)
{
    kwxtest::ScopedPanelHooks hooks;
    kwxtest::RecordingWrapper wrapper;
    auto e = std::make_unique<typename TypeParam::Engine>(&wrapper);
    auto* a = e->addParamModule({kwxtest::kGain, kwxtest::kSwitch, kwxtest::kIntKnob});
    auto* b = e->addParamModule({kwxtest::kVolume, kwxtest::kSwitch});
    a->fakePanel();
    b->fakePanel();
    e->createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    e->createNewMidiMap(1, kwxtest::kSwitch, 0x90, -1);
    e->setMaximumBlockSize(kBlock);
    ASSERT_TRUE(e->prepareProcessing());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> in0(kBlock, 0.3f), in1(kBlock, -0.3f), out0(kBlock), out1(kBlock);
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[2] = {out0.data(), out1.data()};
        while (!stop.load()) {
            e->processReplacing32bit(ins, outs, kBlock);
            blocks.fetch_add(1);
        }
    });
    // A loaded machine may finish every round before it schedules the audio
    // thread: the others start once it has processed a block.
    while (blocks.load() == 0)
        std::this_thread::yield();
    std::thread host([&] {
        for (int round = 0; round < kHostRounds; ++round) {
            const float x = static_cast<float>(round % 100) / 99.0f;
            e->setPluginAutomationFloat_0_1(round % 4, x);
            e->setPluginAutomationFloat(2, -32.0f + 0.5f * static_cast<float>(round % 128));
            (void)e->getHostAutomationFloat_0_1_Now(round % 5);
            (void)e->getHostAutomationFloat_Now(round % 5);
            e->processMidiMessage(static_cast<unsigned char>(0xB0 | (round % 16)), 1,
                                  static_cast<unsigned char>(round % 128));
            e->processMidiMessage(0x90, 60, static_cast<unsigned char>(round % 2 == 0 ? 100 : 0));
            if (round % 500 == 0)
                e->processMidiMessage(0xC0, static_cast<unsigned char>(round / 500), 0);
        }
    });
    // The GUI thread: learns, clears, reports edits and refreshes options.
    for (int round = 0; round < kHostRounds / 10; ++round) {
        e->createNewMidiMap(0, kwxtest::kIntKnob, round % 2 == 0 ? 0xB0 : -1, round % 2 == 0 ? 2 : -1);
        e->beginEditGesture();
        e->automationToHost(kwxtest::kGain, static_cast<float>(round % 10));
        e->endEditGesture();
        int status = 0;
        int byte = 0;
        e->getAutoParamMidiMap(e->getAutoParamList()->begin(), status, byte);
        if (round % 50 == 0)
            e->applyAllOptions();
        kwxRunPostedGuiWork();
    }
    host.join();
    stop.store(true);
    audio.join();
    kwxRunPostedGuiWork();

    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(a->calls, 0);
    EXPECT_GT(kwxtest::PanelRefreshLog::instance().posted, 0);
    EXPECT_EQ(kwxtest::PanelRefreshLog::instance().drawnNow, 0);
    ASSERT_EQ(e->loads.size(), 4u);
    for (std::thread::id t : e->loadThreads)
        EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_EQ(e->getSkipCounter(), 0);
}
