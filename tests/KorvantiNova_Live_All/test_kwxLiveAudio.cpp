// The audio half of the main window against a scripted PortAudio: preparing
// (digest, void rules, default technology), opening the stream by the JACK and
// ALSA rules, the callback's routing and CPU guard, stopping, the device
// handler, lost streams and a failed initialisation.
#include "kwxLiveAudio.h"
#include "kwxLiveFakes.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

namespace {

using livetest::FakeAudioApi;
using livetest::FakeWrapper;

// Gives each test a scripted PortAudio with three devices, a recording wrapper, empty preferences
// and a sink that collects the user messages. A test usually seeds the preferences, builds its own
// kwxLiveAudio on these members, prepares it and starts it. The members outlive that object,
// because it is a local of the test body.
class LiveAudio : public ::testing::Test
{
protected:
    LiveAudio()
    {
        // The order matters: the position is the device index used in the device words, so "hw:0"
        // is 0, "system" is 1 and "mic" is 2. The second value is the host API type, 8 for ALSA
        // and 12 for JACK.
        api.devices = {{"hw:0", 8, 2, 2, 44100.0}, {"system", 12, 4, 4, 48000.0}, {"mic", 8, 1, 0, 44100.0}};
        // The sink is global and captures this fixture, so the destructor has to put the old one
        // back before messages goes away.
        m_previousSink = kwxSetMessageSink([this](const kwxMessageRecord& r) { messages.push_back(r.text); });
    }
    ~LiveAudio() override { kwxSetMessageSink(m_previousSink); }

    // The adjacent literals join into one string: the version text, then the device names in index
    // order, without separators. It has to match FakeAudioApi::versionText and the table in the
    // constructor; if either changes alone, seeded choices count as void and the dialog opens.
    std::string digestNow() const { return kwxLiveDeviceListDigest("PortAudio V19.6.0-devel" "hw:0" "system" "mic"); }

    // Preferences as a run that chose these devices would have left them.
    void seed(int tech, int in, int out, int rate = 44100, int multiplier = 4)
    {
        // Writes into the shared prefs, so a second call within a test replaces the first choice.
        // It has to come before prepareAudioSubSystem, which the tests rely on to take the values
        // over.
        prefs.setInt(kLiveKeyTech, tech);
        prefs.setInt(kLiveKeyDeviceIn, in);
        prefs.setInt(kLiveKeyDeviceOut, out);
        prefs.setInt(kLiveKeySampleRate, rate);
        prefs.setInt(kLiveKeyBufferMultiplier, multiplier);
        // With the matching digest prepareAudioSubSystem keeps the seeded devices instead of
        // voiding them.
        prefs.setString(kLiveKeyConfigMd5, wxString::FromUTF8(digestNow().c_str()));
    }

    bool called(const char* what) const { return std::find(api.calls.begin(), api.calls.end(), what) != api.calls.end(); }

    FakeAudioApi api;
    FakeWrapper wrapper;
    kwxPref prefs;
    std::vector<std::string> messages;
    kwxMessageSink m_previousSink;
};

// The preferences are empty, so no digest is stored yet. The dialog has to open, but without the
// notice about changed devices, since no earlier choice was lost.
TEST_F(LiveAudio, FirstRunOpensTheDialogWithoutNoticeAndStoresTheDigest)
{
    kwxLiveAudio audio(api, prefs, wrapper);
    int dialogs = 0;
    audio.setDeviceDialog([&] { ++dialogs; });
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(audio.deviceNotice(), "");
    EXPECT_EQ(audio.deviceListText(), "PortAudio V19.6.0-devel" "hw:0" "system" "mic");
    EXPECT_EQ(prefs.getString(kLiveKeyConfigMd5, "").utf8_string(), digestNow());
    // The dialog callback above only counts, so no device has been chosen.
    EXPECT_EQ(audio.deviceIn(), kLiveNoDevice);
    EXPECT_EQ(audio.technology(), kLiveTechJack); // a server answered
    // With nothing stored, the defaults are 44100 Hz and a multiplier of 4.
    EXPECT_EQ(audio.sampleRate(), 44100);
    EXPECT_EQ(audio.bufferMultiplier(), 4);
    EXPECT_TRUE(messages.empty());

    // Without devices no stream, no message.
    ulxLogCapture log;
    EXPECT_FALSE(audio.startAudio());
    EXPECT_TRUE(log.contains("No devices selected!", ULX_LOG_BUG));
    EXPECT_FALSE(called("open"));
    EXPECT_TRUE(messages.empty());
}

// Runs the program's start twice over one preferences file: the first run chooses in the dialog,
// the second has to find that choice and open no dialog. KORVANTI_SHARED_DIR has to name a
// directory for the file, or the test fails at once.
TEST_F(LiveAudio, SecondRunKeepsTheChoiceMadeAtTheFirst)
{
    const char* dir = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(dir, nullptr);
    const wxString path = wxString::FromUTF8(dir) + "/preferences.dat";
    // Device 1 with selector 6, the pair of channels 3 and 4.
    const int ch34 = kwxLiveDeviceWord(1, 6);
    {
        kwxPref store;
        store.associateWithFile(path);
        kwxLiveAudio audio(api, store, wrapper);
        // As the main window does: the dialog runs through the device handler.
        audio.setDeviceDialog([&] {
            audio.runDeviceDialog([&] {
                audio.technology() = kLiveTechJack;
                audio.deviceIn() = audio.deviceOut() = ch34;
            });
        });
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_TRUE(audio.hasStream()); // the handler started it
        // The stream already runs here; starting again has to report success.
        EXPECT_TRUE(audio.startAudio());
    } // the stream start and the store's end both wrote the file
    kwxPref store;
    store.associateWithFile(path);
    ASSERT_TRUE(store.loadFromFile());
    EXPECT_EQ(store.getInt(kLiveKeyDeviceIn, 0), ch34);
    // The default of 44100 was replaced by the JACK device's 48000 when the stream started, and
    // that rate was saved.
    EXPECT_EQ(store.getInt(kLiveKeySampleRate, 0), 48000);
    kwxLiveAudio audio(api, store, wrapper);
    int dialogs = 0;
    audio.setDeviceDialog([&] { ++dialogs; });
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(audio.startAudio());
    EXPECT_EQ(api.inParams.device, 1);
    // The stream has to be opened up to channel 4 to reach channels 3 and 4, while the wrapper
    // processes just those two.
    EXPECT_EQ(api.inParams.channelCount, 4);
    EXPECT_EQ(audio.processChannels(), 2);
    EXPECT_TRUE(messages.empty());
}

// The default follows the host APIs on offer: without type 12 in the list, ALSA is taken.
TEST_F(LiveAudio, DefaultTechnologyIsAlsaWithoutJack)
{
    api.hostApiTypes = {8};
    kwxLiveAudio audio(api, prefs, wrapper);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    EXPECT_EQ(audio.technology(), kLiveTechAlsa);
}

// A stored choice is void when the digest differs or when either side names a device outside the
// list. Both sides are then reset, even if only one was wrong, the dialog opens once with the
// notice, and the current digest is stored.
TEST_F(LiveAudio, VoidRulesAndNotice)
{
    struct Case
    {
        const char* name;
        bool changeDigest;
        int in, out;
        bool isVoid;
    };
    // Three devices are listed, so the valid indexes are 0 to 2. The third case has 3 on the input
    // side, the first index past the end, and a valid 1 on the output side; the fourth has a valid
    // input and 40 on the output side.
    const Case cases[] = {
        {"kept", false, kwxLiveDeviceWord(1, 5), kwxLiveDeviceWord(1, 5), false},
        {"changed set", true, 1, 1, true},
        {"index equal to count", false, 3, 1, true},
        {"index beyond count", false, 1, 40, true},
    };
    for (const Case& c : cases) {
        kwxPref store;
        store.setString(kLiveKeyConfigMd5, c.changeDigest ? wxString("0123") : wxString::FromUTF8(digestNow().c_str()));
        store.setInt(kLiveKeyDeviceIn, c.in);
        store.setInt(kLiveKeyDeviceOut, c.out);
        kwxLiveAudio audio(api, store, wrapper);
        int dialogs = 0;
        // The notice is gone again once prepareAudioSubSystem returns, so it has to be copied
        // while the dialog runs.
        std::string shownNotice;
        audio.setDeviceDialog([&] {
            ++dialogs;
            shownNotice = audio.deviceNotice();
        });
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_EQ(dialogs, c.isVoid ? 1 : 0) << c.name;
        EXPECT_EQ(audio.deviceIn(), c.isVoid ? kLiveNoDevice : c.in) << c.name;
        EXPECT_EQ(audio.deviceOut(), c.isVoid ? kLiveNoDevice : c.out) << c.name;
        // The start-up dialog tells it; every later device dialog starts plain.
        EXPECT_EQ(shownNotice, c.isVoid ? kLiveMsgDevicesChanged : "") << c.name;
        EXPECT_EQ(audio.deviceNotice(), "") << c.name;
        // Stored after a void choice too, so the next start does not report the same change again.
        EXPECT_EQ(store.getString(kLiveKeyConfigMd5, "").utf8_string(), digestNow()) << c.name;
    }
}

// After a failed initialisation, start, stop and unprepare all refuse and make no further
// PortAudio call. The user gets a short message, while the log carries PortAudio's own error text;
// paInternalError is -9986.
TEST_F(LiveAudio, FailedInitialisationLeavesAudioUnprepared)
{
    api.initError = paInternalError;
    kwxLiveAudio audio(api, prefs, wrapper);
    ulxLogCapture log;
    EXPECT_FALSE(audio.prepareAudioSubSystem());
    EXPECT_FALSE(audio.isPrepared());
    EXPECT_EQ(messages, (std::vector<std::string>{"Could not init audio!"}));
    EXPECT_TRUE(log.contains("Audio could not initialize! error -9986", ULX_LOG_ERROR));
    seed(kLiveTechAlsa, 0, 0);
    EXPECT_FALSE(audio.startAudio());
    EXPECT_FALSE(audio.stopAudio());
    EXPECT_FALSE(audio.unprepareAudioSubSystem());
    EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize"})); // never terminated, never opened
}

TEST_F(LiveAudio, JackChannelFourCarriesInputFourToOutputFourOnly)
{
    // Selector 5 stands for channel 4 alone, so the stream opens four channels but the wrapper is
    // set up for one.
    const int ch4 = kwxLiveDeviceWord(1, 5);
    seed(kLiveTechJack, ch4, ch4, 44100);
    kwxLiveAudio audio(api, prefs, wrapper);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.startAudio());
    EXPECT_EQ(api.inParams.device, 1);
    EXPECT_EQ(api.inParams.channelCount, 4);
    EXPECT_EQ(api.outParams.channelCount, 4);
    EXPECT_EQ(api.inParams.sampleFormat, paFloat32 | paNonInterleaved);
    EXPECT_EQ(api.openFrames, 0u);     // the server's period
    EXPECT_EQ(api.openRate, 48000.0);  // the server's rate replaces the stored one
    EXPECT_EQ(audio.sampleRate(), 48000);
    EXPECT_EQ(prefs.getInt(kLiveKeySampleRate, 0), 48000);
    EXPECT_EQ(wrapper.rate, 48000.0f);
    EXPECT_EQ(wrapper.channels, 1);
    EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"prepare"}));

    const std::vector<float> ramp = {0.0f, 0.25f, -0.5f, 1.0f};
    // The first three inputs hold values that would show if they were routed: 9 would come out as
    // 19. Outputs 1 to 3 have to be 0, not the 7.0 that runBlock fills in, so the callback clears
    // the channels it does not use.
    const auto out = api.runBlock({{9, 9, 9, 9}, {8, 8, 8, 8}, {7, 7, 7, 7}, ramp}, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out[static_cast<size_t>(c)], (std::vector<float>{0, 0, 0, 0})) << c;
    // The ramp through x 2 + 1: 0.25 gives 1.5, -0.5 gives 0 and 1 gives 3.
    EXPECT_EQ(out[3], (std::vector<float>{1.0f, 1.5f, 0.0f, 3.0f}));

    EXPECT_TRUE(audio.stopAudio());
    EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"prepare", "unprepare"}));
    EXPECT_TRUE(audio.unprepareAudioSubSystem());
    EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize", "open", "start", "stop", "close", "terminate"}));
}

// Unlike JACK, ALSA gets a fixed block size and keeps the stored rate. With a multiplier of 20 the
// stream is opened with 20 x 64 = 1280 frames.
TEST_F(LiveAudio, AlsaOpensMultiplierTimes64FramesAtTheStoredRate)
{
    const struct
    {
        int multiplier;
        unsigned long frames;
    } cases[] = {{4, 256}, {1, 64}, {20, 1280}};
    for (const auto& c : cases) {
        // A new fake for each case keeps the recorded open apart from the last one. It gets the
        // same devices, so the digest that seed stores still fits, and it is declared before audio
        // so that it outlives it.
        FakeAudioApi fresh;
        fresh.devices = api.devices;
        seed(kLiveTechAlsa, 0, 0, 44100, c.multiplier);
        kwxLiveAudio audio(fresh, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        ASSERT_TRUE(audio.startAudio());
        EXPECT_EQ(fresh.openFrames, c.frames);
        EXPECT_EQ(fresh.openRate, 44100.0);
        EXPECT_EQ(fresh.inParams.channelCount, 2);
        // Both channels are processed: 1 and 2 become 3 and 5, 3 and 4 become 7 and 9.
        const auto out = fresh.runBlock({{1, 2}, {3, 4}}, 2);
        EXPECT_EQ(out[0], (std::vector<float>{3, 5}));
        EXPECT_EQ(out[1], (std::vector<float>{7, 9}));
    }
}

// Rate and multiplier are checked separately when preparing: a bad one falls back to 44100 or 4
// and leaves the other as stored. The multipliers 1 and 20 are the ends of the accepted range, as
// 0 and 21 are refused. Without the check, 1 << 28 times 64 frames would be 2 to the power of 34,
// too large for a 32-bit int.
TEST_F(LiveAudio, StoredValuesNoDialogCouldChooseFallBackToTheDefaults)
{
    const struct
    {
        int rate, multiplier;
        int wantRate, wantMultiplier;
    } cases[] = {{0, 4, 44100, 4},           {-48000, 4, 44100, 4},  {2000000000, 4, 44100, 4},
                 {48000, 0, 48000, 4},        {48000, -3, 48000, 4},  {48000, 21, 48000, 4},
                 {48000, 1 << 28, 48000, 4},  {8000, 20, 8000, 20},   {384000, 1, 384000, 1}};
    for (const auto& c : cases) {
        FakeAudioApi fresh;
        fresh.devices = api.devices;
        seed(kLiveTechAlsa, 0, 0, c.rate, c.multiplier);
        kwxLiveAudio audio(fresh, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_EQ(audio.sampleRate(), c.wantRate) << c.rate << " " << c.multiplier;
        EXPECT_EQ(audio.bufferMultiplier(), c.wantMultiplier) << c.rate << " " << c.multiplier;
        ASSERT_TRUE(audio.startAudio());
        EXPECT_EQ(fresh.openFrames, static_cast<unsigned long>(c.wantMultiplier) * 64u);
        EXPECT_EQ(fresh.openRate, static_cast<double>(c.wantRate));
    }
}

// These starts fail before PortAudio is asked to open anything. They leave a line in the log but
// no message for the user. In the first case the input word selects one channel and the output
// word two.
TEST_F(LiveAudio, StreamRefusals)
{
    struct Case
    {
        const char* name;
        int tech, in, out;
        const char* log;
    };
    const Case cases[] = {
        {"mono in, stereo out", kLiveTechAlsa, kwxLiveDeviceWord(0, 1), kwxLiveDeviceWord(0, 0),
         "Number of input and output channels do not match!"},
        {"technology without channels", kLiveTechOss, 0, 0, "No channels selected!"},
    };
    for (const Case& c : cases) {
        seed(c.tech, c.in, c.out);
        kwxLiveAudio audio(api, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        ulxLogCapture log;
        EXPECT_FALSE(audio.startAudio()) << c.name;
        EXPECT_TRUE(log.contains(c.log, ULX_LOG_BUG)) << c.name;
        EXPECT_FALSE(audio.hasStream());
    }
    EXPECT_FALSE(called("open"));
    EXPECT_TRUE(messages.empty());
}

// Three failures at different depths, each with its own message: the driver is not there and
// nothing is opened, the open is refused, and the start is refused after a successful open.
TEST_F(LiveAudio, MissingDriverAndDeviceErrorsAreSaid)
{
    // The digest covers the version text and the device names but not the host APIs, so the seeded
    // choice stays valid and startAudio is what notices the missing driver.
    api.hostApiTypes = {8}; // no JACK server
    seed(kLiveTechJack, 1, 1);
    {
        kwxLiveAudio audio(api, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_FALSE(audio.startAudio());
        EXPECT_FALSE(audio.hasStream());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Audio driver JACK is not available."}));
    EXPECT_FALSE(called("open"));

    messages.clear();
    api.hostApiTypes = {8, 12};
    api.openError = paInvalidSampleRate;
    seed(kLiveTechJack, 1, 1);
    {
        kwxLiveAudio audio(api, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_FALSE(audio.startAudio());
    }
    ASSERT_EQ(messages.size(), 1u);
    // The open error comes with the settings that led to it. A plain 1 means device 1 with its
    // first two channels, hence 2->2 although the device has four.
    EXPECT_EQ(messages[0], "error -9997\nInput device = system (1)\nOutput device = system (1)\nDriver mode = "
                           "JACK\nPortAudioChannels = 2->2\nProcessChannels = 2");

    messages.clear();
    api.openError = paNoError;
    api.startError = paDeviceUnavailable;
    {
        kwxLiveAudio audio(api, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_FALSE(audio.startAudio());
        EXPECT_FALSE(audio.hasStream());
        // The stream had been opened before the start failed, so startAudio has to close it again.
        EXPECT_FALSE(api.open);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Audio error: error -9985"}));
}

// The callback reads the CPU load for each block: up to and including 0.95 the block goes to the
// wrapper, above that the outputs are zeroed and the block is counted. The guard holds no state
// between blocks, so the next one under the limit is processed again.
TEST_F(LiveAudio, CpuGuardProcessesAt95AndZeroesAbove)
{
    seed(kLiveTechAlsa, 0, 0);
    kwxLiveAudio audio(api, prefs, wrapper);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.startAudio());
    struct Case
    {
        double load;
        std::vector<float> expected;
        unsigned zeroed;
    };
    const Case cases[] = {{0.95, {3, 5}, 0}, {0.951, {0, 0}, 1}, {1.0, {0, 0}, 1}, {0.5, {3, 5}, 0}};
    for (const Case& c : cases) {
        api.load = c.load;
        const auto out = api.runBlock({{1, 2}, {1, 2}}, 2);
        EXPECT_EQ(out[0], c.expected) << c.load;
        EXPECT_EQ(out[1], c.expected) << c.load;
        // Taking the count also resets it: the third case expects 1, not 2, although the case
        // before it was zeroed as well.
        EXPECT_EQ(audio.takeOverloadBlocks(), c.zeroed) << c.load;
    }
    // The CPU timer logs the zeroed blocks (the callback never logs).
    api.load = 0.99;
    api.runBlock({{1, 2}, {1, 2}}, 2);
    api.runBlock({{1, 2}, {1, 2}}, 2);
    api.load = 0.1234;
    ulxLogCapture log;
    // The load has dropped by now, yet the two blocks zeroed earlier are still reported. The
    // result is in percent, so 0.1234 becomes 12.34.
    EXPECT_FLOAT_EQ(audio.pollCpu(), 12.34f);
    EXPECT_TRUE(log.contains("Zeroed 2 blocks"));
    EXPECT_EQ(kwxLiveCpuTitle("Korvanti", audio.pollCpu()), "Korvanti - CPU: 12.3 %");
    audio.stopAudio();
    // -1 stands for no running stream.
    EXPECT_EQ(audio.pollCpu(), -1.0f);
}

// Changes technology, device and channels in the dialog while an ALSA stream runs. Afterwards the
// new choice has to be in the preferences and a new stream has to be running on it.
TEST_F(LiveAudio, DeviceHandlerStoresTheChoiceAndRestartsTheStream)
{
    seed(kLiveTechAlsa, 0, 0);
    kwxLiveAudio audio(api, prefs, wrapper);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.startAudio());
    audio.deviceNotice() = "something";
    EXPECT_TRUE(audio.runDeviceDialog([&] {
        EXPECT_TRUE(audio.hasStream()); // runs on while the dialog is open
        audio.technology() = kLiveTechJack;
        audio.deviceIn() = kwxLiveDeviceWord(1, 6);
        audio.deviceOut() = kwxLiveDeviceWord(1, 6);
    }));
    EXPECT_TRUE(audio.hasStream());
    EXPECT_EQ(audio.deviceNotice(), "");
    EXPECT_EQ(api.inParams.device, 1);
    EXPECT_EQ(api.inParams.channelCount, 4);
    EXPECT_EQ(prefs.getInt(kLiveKeyTech, 0), kLiveTechJack);
    EXPECT_EQ(prefs.getInt(kLiveKeyDeviceIn, 0), kwxLiveDeviceWord(1, 6));
    EXPECT_EQ(prefs.getInt(kLiveKeyDeviceOut, 0), kwxLiveDeviceWord(1, 6));
    // PortAudio starts afresh before the new stream, so its ports get the
    // first names again.
    EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize", "open", "start", "stop", "close", "terminate",
                                                   "initialize", "open", "start"}));
    // Selector 6 routes channels 3 and 4: 1 becomes 3 and 2 becomes 5, while the first two outputs
    // are cleared.
    const auto out = api.runBlock({{0}, {0}, {1}, {2}}, 1);
    EXPECT_EQ(out, (std::vector<std::vector<float>>{{0}, {0}, {3}, {5}}));
}

// Closing the dialog with the devices as they were keeps the running stream
// (and the connections other programs made to its ports). A change, or a
// stream that no longer runs, restarts it; a JACK stream's connections are
// read before the old stream goes and made again on the new one.
TEST_F(LiveAudio, DeviceHandlerKeepsAnUnchangedStreamAndCarriesJackConnectionsOver)
{
    const std::vector<kwxLiveJackLink> links = {{"in_0", "tone:out"}, {"out_0", "rec:in"}};
    const std::vector<std::string> restart = {"stop", "close", "terminate", "initialize", "open", "start"};
    struct Case
    {
        const char* what;
        int tech;
        std::function<void(kwxLiveAudio&)> change; // what the player does in the dialog
        int active;                                // isStreamActive as the dialog opens
        std::vector<std::string> calls;            // after the first start
    };
    // An empty call list means that PortAudio was left alone. Choosing the same word again counts
    // as no change. In the last case the stream is found dead as the dialog opens, so it is
    // restarted without reading or restoring connections.
    const std::vector<Case> cases = {
        {"JACK, nothing changed", kLiveTechJack, [](kwxLiveAudio&) {}, 1, {}},
        {"ALSA, nothing changed", kLiveTechAlsa, [](kwxLiveAudio&) {}, 1, {}},
        {"JACK, a device chosen again", kLiveTechJack,
         [](kwxLiveAudio& a) { a.deviceIn() = kwxLiveDeviceWord(1, 3); }, 1, {}},
        {"JACK, other channels", kLiveTechJack,
         [](kwxLiveAudio& a) { a.deviceIn() = a.deviceOut() = kwxLiveDeviceWord(1, 6); }, 1,
         {"connections", "stop", "close", "terminate", "initialize", "open", "start", "reconnect"}},
        {"ALSA, another rate", kLiveTechAlsa, [](kwxLiveAudio& a) { a.sampleRate() = 48000; }, 1, restart},
        {"JACK, stream no longer running", kLiveTechJack, [](kwxLiveAudio&) {}, 0,
         {"stop", "close", "terminate", "initialize", "open", "start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioApi fresh;
        fresh.devices = api.devices;
        fresh.links = links;
        if (c.tech == kLiveTechJack)
            seed(kLiveTechJack, kwxLiveDeviceWord(1, 3), kwxLiveDeviceWord(1, 3), 48000);
        else
            seed(kLiveTechAlsa, 0, 0);
        kwxLiveAudio audio(fresh, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        ASSERT_TRUE(audio.startAudio());
        // Drops the calls of the first start, so the list holds just what the dialog causes.
        fresh.calls.clear();
        fresh.active = c.active;
        audio.deviceNotice() = "something";
        bool ranWithStream = false;
        EXPECT_TRUE(audio.runDeviceDialog([&] {
            ranWithStream = audio.hasStream();
            // Set back to running inside the dialog, after the handler has looked at the old
            // stream, so that the restarted one does not count as dead too.
            fresh.active = 1;
            c.change(audio);
        }));
        EXPECT_EQ(fresh.calls, c.calls);
        EXPECT_EQ(ranWithStream, c.active == 1);
        EXPECT_TRUE(audio.hasStream());
        EXPECT_TRUE(fresh.started);
        EXPECT_EQ(audio.deviceNotice(), "");
        // The fallback of -1 would show a value that was never stored.
        EXPECT_EQ(prefs.getInt(kLiveKeyDeviceIn, -1), audio.deviceIn());
        EXPECT_EQ(prefs.getInt(kLiveKeySampleRate, -1), audio.sampleRate());
        const bool reconnected = !c.calls.empty() && c.calls.back() == "reconnect";
        // The links have to arrive unchanged after a restart that reconnects; in the other cases
        // nothing may be restored.
        EXPECT_EQ(fresh.restored, reconnected ? links : std::vector<kwxLiveJackLink>());
        audio.stopAudio();
        audio.unprepareAudioSubSystem();
    }
    EXPECT_TRUE(messages.empty());
}

// When PortAudio says that the stream is no longer active, pollCpu gives it up: it tells the user
// once, unprepares the wrapper and makes no further call on the stream.
TEST_F(LiveAudio, StoppedStreamIsLostAndAbandoned)
{
    seed(kLiveTechJack, 1, 1);
    // On the heap, so that the test can destroy it and then check which calls the destructor made.
    auto* audio = new kwxLiveAudio(api, prefs, wrapper);
    ASSERT_TRUE(audio->prepareAudioSubSystem());
    ASSERT_TRUE(audio->startAudio());
    api.runBlock({{1}, {1}}, 1);
    EXPECT_GE(audio->pollCpu(), 0.0f);
    api.active = 0; // the server went away
    EXPECT_EQ(audio->pollCpu(), -1.0f);
    EXPECT_FALSE(audio->hasStream());
    EXPECT_TRUE(audio->streamWasLost());
    EXPECT_EQ(messages, (std::vector<std::string>{kLiveMsgDeviceLost}));
    EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"prepare", "unprepare"}));
    // A late block of the abandoned stream stays away from the wrapper.
    const int before = wrapper.processed;
    // The output is 0 rather than 7.0, so the callback did run and silenced the block without
    // calling the wrapper.
    EXPECT_EQ(api.runBlock({{1}, {1}}, 1), (std::vector<std::vector<float>>{{0}, {0}}));
    EXPECT_EQ(wrapper.processed, before);
    delete audio; // no stop, close or terminate on a lost stream
    EXPECT_EQ(api.calls, (std::vector<std::string>{"initialize", "open", "start"}));
}

// A block that never comes back from the wrapper (its server died inside it):
// the wrapper is then left prepared instead of being released under it.
class BlockingWrapper : public FakeWrapper
{
public:
    // Atomic, since the audio thread sets it and the test thread waits on it; release goes the
    // other way.
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    void processReplacing32bit(float** in, float** out, int frames) override
    {
        inside = true;
        while (!release)
            std::this_thread::yield();
        FakeWrapper::processReplacing32bit(in, out, frames);
    }
};

// Here the stream is lost while a block is still inside the wrapper. The loss is noticed as usual,
// but "unprepare" must not be called, because that would release what the block is still using;
// wrapperHeldByLostStream reports this state.
TEST_F(LiveAudio, StreamLostInsideTheWrapperLeavesTheWrapperAlone)
{
    seed(kLiveTechJack, 1, 1);
    BlockingWrapper blocking;
    kwxLiveAudio audio(api, prefs, blocking);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.startAudio());
    std::thread block([&] { api.runBlock({{1}, {1}}, 1); });
    // Waits until the block is really inside, otherwise the poll could come first and find the
    // wrapper free.
    while (!blocking.inside)
        std::this_thread::yield();
    api.active = 0;
    EXPECT_EQ(audio.pollCpu(), -1.0f);
    EXPECT_TRUE(audio.streamWasLost());
    EXPECT_TRUE(audio.wrapperHeldByLostStream());
    EXPECT_EQ(blocking.calls, (std::vector<std::string>{"prepare"}));
    // Has to come before the join, which would otherwise wait forever.
    blocking.release = true;
    block.join();
}

// A stream that PortAudio still calls active also counts as lost when no block has arrived for
// more than a second. The clock is replaced, so the test sets the time itself and needs no
// waiting.
TEST_F(LiveAudio, SilentStreamIsLostAfterOneSecond)
{
    seed(kLiveTechJack, 1, 1);
    double now = 100.0;
    kwxLiveAudio audio(api, prefs, wrapper);
    audio.setClock([&] { return now; });
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.startAudio());
    // The time counts from the start at 100.0 and then from the last block. At 102.7 the block of
    // 101.8 is 0.9 s old and the stream is kept; at 102.9 it is 1.1 s old and the stream is lost.
    const struct
    {
        double at;
        bool block;
        bool lost;
    } steps[] = {{100.5, false, false}, {100.9, true, false}, {101.8, true, false}, {102.7, false, false},
                 {102.9, false, true}};
    for (const auto& s : steps) {
        now = s.at;
        if (s.block)
            api.runBlock({{1}, {1}}, 1);
        audio.pollCpu();
        EXPECT_EQ(audio.streamWasLost(), s.lost) << s.at;
    }
    EXPECT_EQ(messages, (std::vector<std::string>{kLiveMsgDeviceLost}));
    // Another device can be started afterwards; PortAudio is never terminated.
    audio.deviceIn() = audio.deviceOut() = 0;
    audio.technology() = kLiveTechAlsa;
    EXPECT_TRUE(audio.startAudio());
    EXPECT_TRUE(audio.stopAudio());
    EXPECT_TRUE(audio.unprepareAudioSubSystem());
    // Covers the unprepare above as well, which reports success without terminating.
    EXPECT_FALSE(called("terminate"));
}

// The device list is empty until audio is prepared; afterwards the rows keep PortAudio's order,
// with the host API given as a type instead of an index.
TEST_F(LiveAudio, DialogTablesComeFromTheDevices)
{
    kwxLiveAudio audio(api, prefs, wrapper);
    EXPECT_TRUE(audio.deviceRows().empty());
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    const auto rows = audio.deviceRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, "system");
    EXPECT_EQ(rows[1].hostApiType, kLiveTechJack);
    EXPECT_EQ(rows[1].maxInputChannels, 4);
    EXPECT_EQ(audio.availableTechnologies(), (std::vector<int>{kLiveTechAlsa, kLiveTechJack}));
    // Taken from the default rate of the JACK device, "system".
    EXPECT_EQ(audio.jackServerRate(), 48000);
    EXPECT_EQ(kwxLiveDeviceEntries(rows, kLiveTechJack, true, kLiveNoDevice).size(), 7u);
}

} // namespace
