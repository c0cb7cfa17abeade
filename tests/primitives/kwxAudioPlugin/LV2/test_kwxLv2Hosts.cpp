// Debian's LV2 command-line hosts run the build-tree bundle: lv2file with a
// preset, port values and a large block, and lv2apply, which offers the
// plug-in no features at all.
#include "kvnToolTestSupport.h"
#include "kwxBuildPath.h"
#include "kwxLv2Ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kvntest;

namespace {

const std::string kRender = KVN_RENDER_EXE;
const std::string kData = KVN_TEST_DATA_DIR;
// Two seconds at 48 kHz, 96000 frames. The tests also expect this length back from the hosts.
constexpr int kFrames = 2 * 48000;

// Energy per octave band (centres 63 Hz to 8 kHz) of one channel, in dB.
std::vector<double> octaveBands(const std::vector<float>& x, int rate)
{
    // Rounds the length up to a power of two for the spectrum: 96000 frames give 131072.
    std::size_t n = 1;
    while (n < x.size())
        n <<= 1;
    const std::vector<double> p = powerSpectrum(x, 0, n);
    std::vector<double> bands;
    // Eight bands, each reaching from centre / sqrt(2) to centre * sqrt(2), so neighbours meet
    // without a gap: the 1000 Hz band covers about 707 to 1414 Hz. The tiny addend keeps the
    // logarithm finite for a silent band.
    for (double centre = 62.5; centre <= 8000.0; centre *= 2.0)
        bands.push_back(dB(bandEnergy(p, rate, n, centre / std::sqrt(2.0), centre * std::sqrt(2.0)) + 1e-30));
    return bands;
}

// True for a wave without channels as well, so a channel or frame count has to be checked
// separately.
bool allFinite(const kwxWaveContent<float>& w)
{
    for (const auto& ch : w.channels)
        for (float v : ch)
            if (!std::isfinite(v))
                return false;
    return true;
}

// The largest absolute sample, 0 for an empty wave. A NaN loses the comparison in std::max and
// leaves m as it was, so this cannot stand in for allFinite.
double peak(const kwxWaveContent<float>& w)
{
    double m = 0.0;
    for (const auto& ch : w.channels)
        for (float v : ch)
            m = std::max(m, static_cast<double>(std::fabs(v)));
    return m;
}

// Prepares the environment and the input files that the host runs share. A skip or a fatal failure
// in SetUp keeps the test body from running.
class Lv2Hosts : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef KWX_SANITIZER_BUILD
        GTEST_SKIP() << "the hosts are not sanitizer builds and cannot load an instrumented plug-in";
#endif
        // Replaces the LV2 search path, so the hosts look for the bundle in the build tree and not
        // among installed plug-ins.
        setenv("LV2_PATH", KWX_TEST_LV2_PATH, 1);
        setenv("KORVANTI_DATA_DIR", kData.c_str(), 1);
        // The hosts run without a display: the plug-in never starts the toolkit.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Named after the running test, which keeps the tests' output files apart.
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Two seconds of the dry guitar take, as mono and as stereo files.
        const kwxWaveContent<float> dry = readWave(kData + "/samples/dry-guitar.wav");
        ASSERT_FALSE(dry.channels.empty());
        // Copies the start of the first channel, so the sample must hold at least kFrames frames.
        std::vector<float> take(dry.channels[0].begin(), dry.channels[0].begin() + kFrames);
        mono = folder + "/dry-mono.wav";
        stereo = folder + "/dry-stereo.wav";
        ASSERT_TRUE(writeWave(mono, {take}, 48000));
        // Both stereo channels carry the same take as the mono file.
        ASSERT_TRUE(writeWave(stereo, {take, take}, 48000));
    }

    // Puts the extra options between the file arguments and the plug-in's URI, which comes last.
    // The caller checks the exit code.
    RunResult lv2file(const std::vector<std::string>& options, const std::string& in, const std::string& out,
                      const char* plugin)
    {
        std::vector<std::string> args = {"-i", in, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(plugin);
        return run("lv2file", args);
    }

    std::string folder, mono, stereo;
};

} // namespace

TEST_F(Lv2Hosts, LeadPresetMatchesTheRenderToolPerOctaveBand)
{
    const std::string viaPlugin = folder + "/lead-lv2.wav", viaRender = folder + "/lead-render.wav";
    // The same program is chosen in two ways: by its preset label here, by number 2 in the render
    // tool below.
    const RunResult a = lv2file({"-P", "Lead"}, stereo, viaPlugin, KWX_LV2_STEREO_URI);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    const RunResult b = run(kRender, {"--program", "2", stereo, viaRender});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const kwxWaveContent<float> x = readWave(viaPlugin), y = readWave(viaRender);
    ASSERT_EQ(x.channelCount(), 2);
    ASSERT_EQ(y.channelCount(), 2);
    // Equal lengths give both spectra the same size, without which the bands would not be
    // comparable.
    ASSERT_EQ(x.frames(), y.frames());
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> bx = octaveBands(x.channels[static_cast<std::size_t>(c)], 48000);
        const std::vector<double> by = octaveBands(y.channels[static_cast<std::size_t>(c)], 48000);
        // Compares band levels within 0.5 dB, not samples, so the two paths need not agree bit for
        // bit.
        for (std::size_t k = 0; k < bx.size(); ++k)
            EXPECT_NEAR(bx[k], by[k], 0.5) << "channel " << c << ", band " << k;
    }
    // The lead program is loud and not the dry take.
    EXPECT_GT(peak(x), 0.05);
}

TEST_F(Lv2Hosts, AnAmplifierDrivePortChangesTheOutput)
{
    // The crunch program's amplifier takes "Power amp drive" (its master).
    const std::string plain = folder + "/crunch.wav", driven = folder + "/crunch-driven.wav";
    const RunResult a = lv2file({"-P", "Crunch"}, mono, plain, KWX_LV2_MONO_URI);
    // Differs from the run above only in the port value, given as symbol:value, so a change in the
    // bands comes from that port.
    const RunResult b = lv2file({"-P", "Crunch", "-p", "power_amp_drive:9"}, mono, driven, KWX_LV2_MONO_URI);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::vector<double> x = octaveBands(readWave(plain).channels.at(0), 48000);
    const std::vector<double> y = octaveBands(readWave(driven).channels.at(0), 48000);
    double largest = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k)
        largest = std::max(largest, std::fabs(x[k] - y[k]));
    // One band moving by more than 1 dB is enough, which is twice the tolerance that the render
    // comparison allows.
    EXPECT_GT(largest, 1.0);
}

TEST_F(Lv2Hosts, LargeBlocksAndTheMonoPluginGiveFiniteOutput)
{
    // The first two cases ask for blocks of 8192 frames; the last leaves the block size to the
    // host.
    struct Case
    {
        const char* plugin;
        std::string in;
        std::vector<std::string> options;
        int channels;
    } cases[] = {{KWX_LV2_STEREO_URI, stereo, {"-P", "Lead", "-b", "8192"}, 2},
                 {KWX_LV2_MONO_URI, mono, {"-P", "High gain", "-b", "8192"}, 1},
                 {KWX_LV2_MONO_URI, mono, {"-P", "Every module"}, 1}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, finite-0.wav onwards, so a case cannot pass on
        // the output of the one before.
        const std::string out = folder + "/finite-" + std::to_string(n++) + ".wav";
        const RunResult r = lv2file(c.options, c.in, out, c.plugin);
        ASSERT_EQ(r.exitCode, 0) << c.plugin << ": " << r.err;
        const kwxWaveContent<float> w = readWave(out);
        ASSERT_EQ(w.channelCount(), c.channels);
        EXPECT_EQ(w.frames(), kFrames);
        EXPECT_TRUE(allFinite(w)) << c.plugin;
        // Silence is finite too, so the level is checked as well.
        EXPECT_GT(peak(w), 0.01) << c.plugin;
    }
}

TEST_F(Lv2Hosts, Lv2applyRunsWithoutFeaturesAndItsControlsAct)
{
    // The start-up program (the clean one) has an amplifier with a first gain stage.
    const std::string plain = folder + "/apply.wav", set = folder + "/apply-set.wav";
    const RunResult a = run("lv2apply", {"-i", mono, "-o", plain, KWX_LV2_MONO_URI});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // Here -c takes the symbol and the value as two arguments, unlike the symbol:value form of
    // lv2file's -p.
    const RunResult b = run("lv2apply", {"-i", mono, "-o", set, "-c", "gain_type_1", "9", KWX_LV2_MONO_URI});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const kwxWaveContent<float> x = readWave(plain), y = readWave(set);
    ASSERT_EQ(x.frames(), kFrames);
    EXPECT_TRUE(allFinite(x));
    EXPECT_TRUE(allFinite(y));
    // One differing sample makes the vectors unequal. A NaN would do so as well, since it never
    // equals itself, which is why both outputs are checked for finite samples first.
    EXPECT_NE(x.channels.at(0), y.channels.at(0));
}

TEST(Lv2Library, ExportsOnlyThePluginAndUiDescriptors)
{
    const std::string library = std::string(KWX_TEST_LV2_PATH) + "/korvanti.lv2/" KWX_LV2_BINARY;
    const RunResult symbols = run("nm", {"-D", "--defined-only", library});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err;
    std::vector<std::string> exported;
    std::istringstream lines(symbols.out);
    for (std::string line; std::getline(lines, line);) {
        // A line of nm holds address, type and name. The capital letters accepted below are global
        // symbols in code, data, zeroed and read-only sections, and the two weak kinds.
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" || type == "V")
            exported.push_back(name);
    }
    std::sort(exported.begin(), exported.end());
    // The whole list is compared, so an additional export fails the test just as a missing
    // descriptor does. Sorting puts lv2_descriptor first, because the underscore comes before u.
    EXPECT_EQ(exported, (std::vector<std::string>{"lv2_descriptor", "lv2ui_descriptor"}));
}

// lv2ls lists both plug-ins; lv2info shows each with the one library as its
// binary and the X11 UI's binary.
TEST(Lv2Library, Lv2lsAndLv2infoSeeThePluginsAndTheUiInOneLibrary)
{
    // This test does not use the fixture, so it sets the search path itself.
    setenv("LV2_PATH", KWX_TEST_LV2_PATH, 1);
    const RunResult list = run("lv2ls", {});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // An exact match: the mono plug-in comes first, and a further plug-in in the path would fail
    // it.
    EXPECT_EQ(list.out, KWX_LV2_MONO_URI "\n" KWX_LV2_STEREO_URI "\n");
    const std::string binary = "file://" + std::string(KWX_TEST_LV2_PATH) + "/korvanti.lv2/" KWX_LV2_BINARY;
    for (const char* uri : {KWX_LV2_STEREO_URI, KWX_LV2_MONO_URI}) {
        SCOPED_TRACE(uri);
        const RunResult info = run("lv2info", {uri});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        const std::string& t = info.out;
        const auto plugin = t.find("Binary:            " + binary + "\n");
        // The searched text follows lv2info's layout to the tab and space, so a change in that
        // tool's formatting fails here too.
        const auto uis = t.find("UIs:\n\t\t" KWX_LV2_UI_URI "\n\t\t\tClass:  http://lv2plug.in/ns/extensions/ui#X11UI\n"
                                "\t\t\tBinary: " + binary + "\n");
        EXPECT_NE(plugin, std::string::npos) << t;
        EXPECT_NE(uis, std::string::npos) << t;
        // The latency output comes after the 33 controls, whose indices stay.
        const kwxLv2Layout layout = std::string(uri) == KWX_LV2_STEREO_URI ? kwxLv2Stereo : kwxLv2Mono;
        // The port number depends on the layout, since the stereo and mono plug-ins are looked up
        // separately, with 33 as the number of controls before it.
        const std::string port = std::to_string(layout.latencyOut(33));
        EXPECT_NE(t.find("Has latency:       yes, reported by port " + port + "\n"), std::string::npos) << t;
        EXPECT_NE(t.find("\tPort " + port + ":\n\t\tType:        http://lv2plug.in/ns/lv2core#ControlPort\n"
                         "\t\t             http://lv2plug.in/ns/lv2core#OutputPort\n\t\tSymbol:      latency\n"),
                  std::string::npos)
            << t;
        // Offset 32 is the last of the 33 controls, counted from 0. Finding its symbol at that
        // index shows that no control was added or removed ahead of it.
        EXPECT_NE(t.find("\tPort " + std::to_string(layout.firstControl() + 32) +
                         ":\n\t\tType:        http://lv2plug.in/ns/lv2core#ControlPort\n"
                         "\t\t             http://lv2plug.in/ns/lv2core#InputPort\n"
                         "\t\tSymbol:      power_amp_drive_2\n"),
                  std::string::npos)
            << t;
    }
}
