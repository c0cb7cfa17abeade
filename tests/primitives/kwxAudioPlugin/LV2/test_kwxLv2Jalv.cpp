// The stereo plug-in in Debian's jalv over a private JACK dummy server
// (run-with-jack.sh), a 1 kHz tone played and recorded by our JACK test
// client: the program comes from a saved state loaded with `jalv -l DIR`.
#include "kwxBuildPath.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Port
{
    std::map<std::string, double> v;
    double operator[](const std::string& k) const
    {
        const auto it = v.find(k);
        return it == v.end() ? -12345.0 : it->second;
    }
};

// Set when an xrun hit every recording of the test client (its status 4): the
// measurement would be of the machine's load, so the test is skipped.
bool g_tooBusy = false;
#define SKIP_WHEN_TOO_BUSY()                                                                                           \
    if (g_tooBusy)                                                                                                     \
    GTEST_SKIP() << "an xrun hit every recording of the JACK test client: the machine is too busy"

// Runs the check script; answers the tone's level and one record per output.
std::map<std::string, Port> toneThrough(const char* preset, double& toneDb)
{
    const std::string command = std::string(KWX_JALV_TONE_CHECK) + " " + KWX_TEST_LV2_PATH + " "
                                + KWX_LV2_STATEDIR + " " + KVN_JACK_TONE + " " + preset;
    std::map<std::string, Port> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string word, port;
        Port p;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = word.substr(0, eq);
            if (key == "port")
                port = word.substr(eq + 1);
            else
                p.v[key] = std::atof(word.c_str() + eq + 1);
        }
        if (p.v.count("tone_db") != 0)
            toneDb = p["tone_db"];
        // The outputs by their own names, whatever the client is called.
        if (const auto colon = port.find(':'); colon != std::string::npos)
            out[port.substr(colon + 1)] = p;
    }
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        g_tooBusy = true;
    else
        EXPECT_EQ(status, 0) << command;
    return out;
}

class Lv2Jalv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr)
            GTEST_SKIP() << "needs a JACK server (run-with-jack.sh)";
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
    }
};

TEST_F(Lv2Jalv, ToneThroughTheEmptyProgramReturnsWithinATenthOfADecibel)
{
    double toneDb = 0.0;
    auto m = toneThrough("5", toneDb);
    SKIP_WHEN_TOO_BUSY();
    EXPECT_NEAR(toneDb, -9.031, 0.001);
    for (const char* port : {"out_l", "out_r"}) {
        EXPECT_EQ(m[port]["finite"], 1.0) << port;
        EXPECT_NEAR(m[port]["rms_db"], toneDb, 0.1) << port;
        EXPECT_NEAR(m[port]["h1_db"], toneDb, 0.1) << port;
    }
}

// The start-up program colours the tone: the restored states are seen to act.
TEST_F(Lv2Jalv, SavedStatesLoadedWithDashLAct)
{
    double toneDb = 0.0;
    auto startup = toneThrough("none", toneDb);
    auto lead = toneThrough("2", toneDb);
    SKIP_WHEN_TOO_BUSY();
    for (const char* port : {"out_l", "out_r"}) {
        EXPECT_GT(std::abs(startup[port]["rms_db"] - toneDb), 1.0) << port;
        const Port& r = lead[port];
        EXPECT_EQ(r["finite"], 1.0) << port;
        EXPECT_EQ(r["allzero"], 0.0) << port;
        EXPECT_GT(r["rms_db"], -40.0) << port;
        EXPECT_LT(r["peak"], 1.5) << port;
        // Harmonics of the lead program, far above the empty program's.
        EXPECT_GT(std::max(r["h2_db"], r["h3_db"]), -50.0) << port;
        EXPECT_GT(std::abs(r["rms_db"] - startup[port]["rms_db"]), 1.0) << port;
    }
}

} // namespace
