// The MIDI half of the main window against a scripted PortMidi source.
#include "kwxLiveFakes.h"
#include "kwxLiveMidi.h"
#include "kwxLiveSettings.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using livetest::FakeMidiApi;
using livetest::FakeWrapper;

// Each test gets its own scripted device API, wrapper and preferences, and builds a kwxLiveMidi
// from them. The tests then drive it in the order the object expects: prepare picks a device,
// start opens it, poll hands waiting messages to the wrapper, stop closes it and unprepare ends
// the session. Whatever would be told to the player lands in messages, so an empty list proves
// that a step stayed quiet.
class LiveMidi : public ::testing::Test
{
protected:
    LiveMidi()
    {
        m_previousSink = kwxSetMessageSink([this](const kwxMessageRecord& r) { messages.push_back(r.text); });
    }
    // The sink's lambda holds this, so the earlier sink goes back here, while messages still
    // exists; left installed, it would write into a destroyed fixture.
    ~LiveMidi() override { kwxSetMessageSink(m_previousSink); }

    FakeMidiApi api;
    FakeWrapper wrapper;
    kwxPref prefs;
    std::vector<std::string> messages;
    kwxMessageSink m_previousSink;
};

TEST_F(LiveMidi, NoInputDeviceMeansMidiOffSilently)
{
    const std::vector<std::vector<kwxLiveMidiDevice>> tables = {
        {},                                                   // no ALSA sequencer
        {{"ALSA", "Midi Through Port-0", false, true}},       // outputs only
    };
    for (const auto& table : tables) {
        api.devices = table;
        // The fake is shared by both rounds, so without this the second round would still see the
        // first one's "initialize" in the list compared below.
        api.calls.clear();
        kwxLiveMidi midi(api, prefs, wrapper);
        ulxLogCapture log;
        EXPECT_TRUE(midi.prepareMidiSubSystem());
        EXPECT_EQ(midi.device(), -1);
        EXPECT_TRUE(log.contains("No midi input devices, disabling midi...", ULX_LOG_STATUS));
        EXPECT_FALSE(midi.startMidi());
        EXPECT_TRUE(log.contains("No midi device selected. Will not use midi.", ULX_LOG_STATUS));
        EXPECT_EQ(midi.pollMidi(), 0);
        EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize"})); // initialised explicitly, nothing opened
    }
    // Having no input is reported in the status log only; the player gets no message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveMidi, ThreeMessagesInOneTickReachTheWrapperInOrder)
{
    api.devices = {{"ALSA", "Through", false, true}, {"ALSA", "Keys", true, false}};
    api.defaultId = 1;
    kwxLiveMidi midi(api, prefs, wrapper);
    ASSERT_TRUE(midi.prepareMidiSubSystem());
    EXPECT_EQ(midi.device(), 1);
    ASSERT_TRUE(midi.startMidi());
    // The clock is started before the device is opened, and the device opened is the default input
    // 1, since entry 0 only has an output.
    EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize", "clock", "open 1 100"}));
    EXPECT_TRUE(midi.startMidi()); // already open: nothing changes
    EXPECT_EQ(api.calls.size(), 3u);

    // The top byte of a word is not part of the message; timestamps are not passed.
    api.waiting = {{static_cast<std::int32_t>(0xFF407F90u), 10},
                   {static_cast<std::int32_t>(0x12000AB0u), 11},
                   {static_cast<std::int32_t>(0x000005C0u), 12}};
    EXPECT_EQ(midi.pollMidi(), 3);
    // The status is the lowest byte of the word, then come the two data bytes: 0xFF407F90 gives
    // 0x90, 0x7F, 0x40, and the 0xFF is dropped.
    EXPECT_EQ(wrapper.midi, (std::vector<FakeWrapper::Midi>{{0x90, 0x7F, 0x40}, {0xB0, 0x0A, 0x00}, {0xC0, 0x05, 0x00}}));
    EXPECT_EQ(midi.pollMidi(), 0);

    EXPECT_TRUE(midi.stopMidi());
    // The first stop closed the stream, so a second one has nothing to close and returns false.
    EXPECT_FALSE(midi.stopMidi());
    EXPECT_TRUE(midi.unprepareMidiSubSystem());
    EXPECT_EQ(api.calls.back(), "terminate");
    EXPECT_TRUE(messages.empty());
}

TEST_F(LiveMidi, StoredDeviceWinsOverTheDefault)
{
    api.devices = {{"ALSA", "A", true, false}, {"ALSA", "B", true, false}};
    api.defaultId = 0;
    prefs.setInt(kLiveKeyMidiIn, 1);
    kwxLiveMidi midi(api, prefs, wrapper);
    midi.prepareMidiSubSystem();
    EXPECT_EQ(midi.device(), 1);
    // The list pairs each device's index with its bare name, without the "ALSA" prefix.
    EXPECT_EQ(midi.inputDevices(), (std::vector<std::pair<int, std::string>>{{0, "A"}, {1, "B"}}));
}

TEST_F(LiveMidi, OpenErrorIsSaid)
{
    api.devices = {{"ALSA", "Keys", true, false}};
    api.openError = -9993;
    kwxLiveMidi midi(api, prefs, wrapper);
    midi.prepareMidiSubSystem();
    EXPECT_FALSE(midi.startMidi());
    EXPECT_EQ(messages, (std::vector<std::string>{"Could not open MIDI device Keys.\nError code -9993"}));

    messages.clear();
    // device() returns a reference, so the assignment changes the selection itself; the failed
    // start left nothing open, so the next start tries again.
    midi.device() = 7; // no such device: the name is empty
    EXPECT_FALSE(midi.startMidi());
    EXPECT_EQ(messages, (std::vector<std::string>{"Could not open MIDI device .\nError code -9993"}));
}

} // namespace

namespace {

// The real PortMidi: without an ALSA sequencer it has no devices and MIDI
// stays off silently; with one, the chosen input opens and closes again.
TEST(LivePortMidi, RealLibraryStartsOrStaysSilent)
{
#ifdef KWX_SANITIZER_BUILD
    GTEST_SKIP() << "PortMidi's own start-up keeps memory it never frees";
#endif
    std::vector<std::string> messages;
    // There is no fixture here, so the sink is swapped by hand. It refers to the local messages
    // and must be put back before that goes out of scope.
    const kwxMessageSink previous =
        kwxSetMessageSink([&](const kwxMessageRecord& r) { messages.push_back(r.text); });
    kwxPortMidiApi api;
    FakeWrapper wrapper;
    kwxPref prefs;
    {
        // The inner scope destroys midi while the collecting sink is still installed, so a message
        // from its destructor would be caught too.
        kwxLiveMidi midi(api, prefs, wrapper);
        EXPECT_TRUE(midi.prepareMidiSubSystem());
        if (midi.inputDevices().empty()) {
            EXPECT_EQ(midi.device(), -1);
            EXPECT_FALSE(midi.startMidi());
        } else if (midi.device() >= 0 && midi.startMidi()) {
            // A real device may or may not have sent something by now, so only a negative count
            // would be wrong.
            EXPECT_GE(midi.pollMidi(), 0);
            EXPECT_TRUE(midi.stopMidi());
        }
        EXPECT_TRUE(midi.unprepareMidiSubSystem());
    }
    kwxSetMessageSink(previous);
    EXPECT_TRUE(messages.empty());
}

} // namespace
