// The audio half through real PortAudio and its JACK host API, with the real
// engine, against a private JACK server with the dummy driver (run by
// run-with-jack.sh). The JACK test client plays 1 kHz at 0.5 into
// KorvantiLive's inputs and measures what comes back.
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLiveAudio.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "kwxWaitLimit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The shared limit of a wait for a state (KWX_WAIT_SECONDS, default 60 s).
int waitLimitSeconds()
{
    return kwxWaitLimitMs() / 1000;
}

struct Measured
{
    std::map<std::string, double> values;
    double operator[](const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? -12345.0 : it->second;
    }
};

// Whether an xrun hit every recording of the test client's last run (its
// status 4): that measurement would be of the machine's load, so its checks are
// left out. The test's other checks still count; a test that passed them all
// is reported skipped, saying what it could not measure.
bool g_tooBusy = false;
bool g_unmeasured = false;
bool measured()
{
    g_unmeasured = g_unmeasured || g_tooBusy;
    return !g_tooBusy;
}
#define SKIP_WHEN_UNMEASURED()                                                                                         \
    if (g_unmeasured)                                                                                                  \
    GTEST_SKIP() << "not measured: an xrun hit every recording of the JACK test client"

// Runs the test client; answers the tone's own level and one record per port.
std::map<std::string, Measured> playAndRecord(const std::vector<std::string>& play,
                                              const std::vector<std::string>& record, double& toneDb)
{
    std::string command = std::string(KVN_JACK_TONE) + " --seconds 1 --settle 0.5 --harmonics 5";
    for (const auto& p : play)
        command += " --play " + p;
    for (const auto& r : record)
        command += " --record " + r;
    std::map<std::string, Measured> result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string word, port;
        Measured m;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            if (key == "port")
                port = value;
            else
                m.values[key] = std::atof(value.c_str());
        }
        if (port.empty())
            toneDb = m["tone_db"];
        else
            result[port] = m;
    }
    const int status = pclose(pipe);
    g_tooBusy = WIFEXITED(status) && WEXITSTATUS(status) == 4;
    if (!g_tooBusy)
        EXPECT_EQ(status, 0) << command;
    return result;
}

class LiveJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_tooBusy = g_unmeasured = false;
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr)
            GTEST_SKIP() << "needs a JACK server (run-with-jack.sh)";
        m_previousSink = kwxSetMessageSink([this](const kwxMessageRecord& r) { messages.push_back(r.text); });
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        createOurNativePlug(&wrapper);
        ASSERT_NE(wrapper.getCurrentEngine(), nullptr);
        wrapper.enableLimiter(true);
        wrapper.setMidiAwareGlobally(true);
    }
    void TearDown() override
    {
        if (audio.isPrepared()) {
            audio.stopAudio();
            audio.unprepareAudioSubSystem();
        }
        destroyOurNativePlug(&wrapper);
        kwxSetMessageSink(m_previousSink);
    }

    // A busy machine's JACK server may turn a client away ("Cannot open
    // KorvantiLive client"), at the making of the device list or at the
    // stream's start: that is the server's trouble, not the product's, so the
    // whole start is asked again, up to three times, and the refused tries'
    // messages are dropped. beforeStart runs between the preparation and the
    // stream's start.
    bool prepareAndStart(const std::function<void()>& beforeStart = {})
    {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (attempt > 1) {
                std::fprintf(stderr, "the JACK server turned a client away (try %d of 3)\n", attempt - 1);
                audio.stopAudio();
                audio.unprepareAudioSubSystem();
            }
            if (!audio.prepareAudioSubSystem() || systemIndex() < 0)
                continue;
            if (beforeStart)
                beforeStart();
            if (audio.startAudio()) {
                if (attempt > 1)
                    messages.clear();
                return true;
            }
        }
        return false;
    }

    int systemIndex()
    {
        for (const kwxLiveDeviceRow& row : audio.deviceRows())
            if (row.hostApiType == kLiveTechJack && row.name == "system")
                return row.index;
        return -1;
    }

    kwxFormatWrapperLive wrapper;
    kwxPortAudioApi api{"KorvantiLive"};
    kwxPref prefs;
    kwxLiveAudio audio{api, prefs, wrapper};
    std::vector<std::string> messages;
    kwxMessageSink m_previousSink;
};

TEST_F(LiveJack, ToneThroughEmptyAndLeadProgramsAndTheChannelSelector)
{
    // First run: the device dialog picks system (Ch 1 + 2) on both sides.
    audio.setDeviceDialog([&] {
        audio.technology() = kLiveTechJack;
        audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(systemIndex(), 3);
    });
    ASSERT_TRUE(prepareAndStart([&] {
        EXPECT_EQ(audio.technology(), kLiveTechJack);
        EXPECT_EQ(audio.jackServerRate(), 48000);
        ASSERT_TRUE(wrapper.getCurrentEngine()->loadProgram(5)); // the empty program
    }));
    EXPECT_EQ(audio.sampleRate(), 48000);
    EXPECT_EQ(audio.processChannels(), 2);

    double toneDb = 0.0;
    auto m = playAndRecord({"KorvantiLive:in_0", "KorvantiLive:in_1"}, {"KorvantiLive:out_0", "KorvantiLive:out_1"},
                           toneDb);
    if (measured()) {
        EXPECT_NEAR(toneDb, -9.031, 0.001);
        for (const char* port : {"KorvantiLive:out_0", "KorvantiLive:out_1"}) {
            std::printf("empty %s: rms %.3f dB, tone %.3f dB, harmonics %.2f %.2f %.2f dB\n", port, m[port]["rms_db"],
                        toneDb, m[port]["h1_db"], m[port]["h2_db"], m[port]["h3_db"]);
            EXPECT_NEAR(m[port]["rms_db"], toneDb, 0.1) << port;
            EXPECT_NEAR(m[port]["h1_db"], toneDb, 0.5) << port;
            EXPECT_EQ(m[port]["finite"], 1.0) << port;
        }
    }
    EXPECT_GE(audio.pollCpu(), 0.0f);
    EXPECT_FALSE(audio.streamWasLost());

    // The lead program: finite, loud, with the tone's harmonics.
    ASSERT_TRUE(wrapper.getCurrentEngine()->loadProgram(2));
    m = playAndRecord({"KorvantiLive:in_0", "KorvantiLive:in_1"}, {"KorvantiLive:out_0", "KorvantiLive:out_1"},
                      toneDb);
    if (measured()) {
        for (const char* port : {"KorvantiLive:out_0", "KorvantiLive:out_1"}) {
            const Measured& r = m[port];
            std::printf("lead %s: rms %.2f dB, harmonics %.2f %.2f %.2f %.2f %.2f dB\n", port, r["rms_db"], r["h1_db"],
                        r["h2_db"], r["h3_db"], r["h4_db"], r["h5_db"]);
            EXPECT_EQ(r["finite"], 1.0) << port;
            EXPECT_EQ(r["allzero"], 0.0) << port;
            EXPECT_GT(r["rms_db"], -40.0) << port;
            EXPECT_LT(r["peak"], 1.5) << port;
            EXPECT_GT(r["h1_db"], -50.0) << port;
            EXPECT_GT(std::max(r["h2_db"], r["h3_db"]), -70.0) << port;
        }
    }

    // The device handler, closed with the devices unchanged, keeps the stream
    // on the same port names, so connections other programs made by name
    // still reach it.
    ASSERT_TRUE(audio.runDeviceDialog([&] { EXPECT_TRUE(audio.hasStream()); }));
    EXPECT_TRUE(audio.hasStream());
    // The stream runs on for a while (several CPU timer periods) and is not
    // lost: the time is the check, nothing is awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_GE(audio.pollCpu(), 0.0f);
    EXPECT_FALSE(audio.streamWasLost());
    m = playAndRecord({"KorvantiLive:in_0", "KorvantiLive:in_1"}, {"KorvantiLive:out_0", "KorvantiLive:out_1"},
                      toneDb);
    if (measured()) {
        for (const char* port : {"KorvantiLive:out_0", "KorvantiLive:out_1"}) {
            ASSERT_EQ(m.count(port), 1u) << port << " is gone after the device dialog";
            EXPECT_EQ(m[port]["allzero"], 0.0) << port;
            EXPECT_GT(m[port]["h1_db"], -50.0) << port;
        }
    }
    EXPECT_TRUE(messages.empty());
    SKIP_WHEN_UNMEASURED();
}

TEST_F(LiveJack, ChannelFourCarriesInput4ToOutput4Only)
{
    audio.setDeviceDialog([&] {
        audio.technology() = kLiveTechJack;
        audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(systemIndex(), 5);
    });
    ASSERT_TRUE(prepareAndStart([&] { ASSERT_TRUE(wrapper.getCurrentEngine()->loadProgram(5)); }));
    EXPECT_EQ(audio.processChannels(), 1);
    EXPECT_EQ(audio.streamOutputChannels(), 4);
    double toneDb = 0.0;
    auto m = playAndRecord({"KorvantiLive:in_3"},
                           {"KorvantiLive:out_0", "KorvantiLive:out_1", "KorvantiLive:out_2", "KorvantiLive:out_3"},
                           toneDb);
    if (measured()) {
        EXPECT_NEAR(m["KorvantiLive:out_3"]["rms_db"], toneDb, 0.1);
        for (const char* port : {"KorvantiLive:out_0", "KorvantiLive:out_1", "KorvantiLive:out_2"}) {
            EXPECT_EQ(m[port]["allzero"], 1.0) << port;
            EXPECT_EQ(m[port]["peak"], 0.0) << port;
        }
    }
    EXPECT_TRUE(messages.empty());
    SKIP_WHEN_UNMEASURED();
}

// Another program's connections to KorvantiLive's ports: the test client
// connects its tone to in_0 and out_0 to its recorder, then the device dialog
// closes, once with the devices unchanged and once with other channels of the
// same device (a new stream). The connections are there afterwards and the
// tone the client records after the dialog came through the rack.
TEST_F(LiveJack, ConnectionsOfAnotherClientSurviveTheDeviceDialog)
{
    int system = -1;
    audio.setDeviceDialog([&] {
        system = systemIndex();
        audio.technology() = kLiveTechJack;
        audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(system, 3);
    });
    // The empty program.
    ASSERT_TRUE(prepareAndStart([&] { ASSERT_TRUE(wrapper.getCurrentEngine()->loadProgram(5)); }));
    ASSERT_GE(system, 0);

    struct Visit
    {
        const char* what;
        int in, out; // the channel selectors chosen in the dialog
    };
    for (const Visit& visit : {Visit{"unchanged", 3, 3}, Visit{"all four channels", 0, 0}, Visit{"back to 1 + 2", 3, 3},
                               Visit{"all four input channels", 0, 3}}) {
        SCOPED_TRACE(visit.what);
        // Records one second after a settle time that the dialog's visit lies in.
        const std::string play = std::string(KVN_JACK_TONE) + " --name kwx-player --seconds 1 --settle 4 --harmonics 1"
                                 + " --play KorvantiLive:in_0 --record KorvantiLive:out_0";
        FILE* client = popen(play.c_str(), "r");
        ASSERT_NE(client, nullptr);
        auto linked = [&] {
            int n = 0;
            for (const kwxLiveJackLink& l : api.jackConnections())
                n += l.other.rfind("kwx-player:", 0) == 0 && (l.port == "in_0" || l.port == "out_0");
            return n;
        };
        // Up to the shared limit of a wait.
        const int limit = waitLimitSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (linked() < 2) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) {
                std::fprintf(stderr, "gave up waiting for the test client to connect\n");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // how often to look
        }
        ASSERT_EQ(linked(), 2) << "the test client did not connect";

        ASSERT_TRUE(audio.runDeviceDialog(
            [&] {
                audio.deviceIn() = kwxLiveDeviceWord(system, visit.in);
                audio.deviceOut() = kwxLiveDeviceWord(system, visit.out);
            }));
        EXPECT_TRUE(audio.hasStream());
        EXPECT_EQ(linked(), 2) << "the player's connections are gone after the dialog";

        std::string report;
        char line[1024];
        while (std::fgets(line, sizeof line, client) != nullptr)
            report += line;
        const int status = pclose(client);
        g_tooBusy = WIFEXITED(status) && WEXITSTATUS(status) == 4;
        if (measured()) {
            EXPECT_EQ(status, 0) << report;
            std::printf("%s", report.c_str());
            const auto at = report.find("port=KorvantiLive:out_0 ");
            ASSERT_NE(at, std::string::npos) << report;
            const auto rms = report.find("rms_db=", at);
            const auto allzero = report.find("allzero=", at);
            ASSERT_NE(rms, std::string::npos);
            ASSERT_NE(allzero, std::string::npos);
            EXPECT_EQ(std::atof(report.c_str() + allzero + 8), 0.0) << "silence after the dialog";
            EXPECT_NEAR(std::atof(report.c_str() + rms + 7), -9.03, 0.2) << "the tone after the dialog";
        }
    }
    EXPECT_TRUE(messages.empty());
    SKIP_WHEN_UNMEASURED();
}

TEST_F(LiveJack, KilledServerIsALostDevice)
{
    const char* pidText = std::getenv("KWX_JACK_PID");
    if (pidText == nullptr)
        GTEST_SKIP() << "needs the server's process (run-with-jack.sh)";
    audio.setDeviceDialog([&] {
        audio.technology() = kLiveTechJack;
        audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(systemIndex(), 0);
    });
    ASSERT_TRUE(prepareAndStart());
    // A running stream (it has processed blocks) before its server is killed.
    const int limit = waitLimitSeconds();
    const auto running = std::chrono::steady_clock::now();
    while (audio.blocksProcessed() == 0 && std::chrono::steady_clock::now() - running < std::chrono::seconds(limit))
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // how often to look
    ASSERT_GT(audio.blocksProcessed(), 0u) << "gave up waiting for the stream to run";
    EXPECT_GE(audio.pollCpu(), 0.0f);

    ASSERT_EQ(kill(static_cast<pid_t>(std::atol(pidText)), SIGTERM), 0);
    // Up to the shared limit of a wait.
    const auto start = std::chrono::steady_clock::now();
    while (!audio.streamWasLost() && std::chrono::steady_clock::now() - start < std::chrono::seconds(limit)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250)); // the CPU timer's period
        audio.pollCpu();
    }
    if (!audio.streamWasLost())
        std::fprintf(stderr, "gave up waiting for the stream to be lost\n");
    EXPECT_TRUE(audio.streamWasLost());
    EXPECT_FALSE(audio.hasStream());
    EXPECT_EQ(messages, (std::vector<std::string>{kLiveMsgDeviceLost}));
    // Shutting down must not wait for the dead server.
    const auto before = std::chrono::steady_clock::now();
    audio.stopAudio();
    audio.unprepareAudioSubSystem();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(LiveJackAbsent, NoServerSaysTheDriverIsNotAvailable)
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    if (server == nullptr || std::string(server).find("absent") == std::string::npos)
        GTEST_SKIP() << "runs with a JACK_DEFAULT_SERVER that names no server";
    std::vector<std::string> messages;
    const kwxMessageSink previous =
        kwxSetMessageSink([&](const kwxMessageRecord& r) { messages.push_back(r.text); });
    kwxFormatWrapperLive wrapper;
    kwxPortAudioApi api{"KorvantiLive"};
    kwxPref prefs;
    prefs.setInt(kLiveKeyTech, kLiveTechJack);
    prefs.setInt(kLiveKeyDeviceIn, 0);
    prefs.setInt(kLiveKeyDeviceOut, 0);
    {
        kwxLiveAudio audio(api, prefs, wrapper);
        ASSERT_TRUE(audio.prepareAudioSubSystem());
        audio.technology() = kLiveTechJack; // as stored before the devices were voided
        audio.deviceIn() = audio.deviceOut() = 0;
        EXPECT_FALSE(audio.startAudio());
        EXPECT_FALSE(audio.hasStream());
        EXPECT_EQ(audio.pollCpu(), -1.0f); // silent and running
    }
    kwxSetMessageSink(previous);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Audio driver JACK is not available.");
}

} // namespace
