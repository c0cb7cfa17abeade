// The plug-in on the product engine: the latency it reports is the delay an
// impulse through the empty program really has, in each engine, and a
// running plug-in writes nothing to the log per block.
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLv2Parameters.h"
#include "kwxLv2Plugin.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool g_quality = false;

bool qualityReader(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? g_quality : defaultValue;
}

constexpr int kBlock = 256;
constexpr int kEmptyProgram = 5;
constexpr double kRate = 48000.0;

// A product engine of either kind with a plug-in on it, every port connected.
struct PluginOnEngine
{
    explicit PluginOnEngine(bool quality)
    {
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        g_quality = quality;
        kwxSetEngineOptionReader(&qualityReader);
        createOurNativePlug(&wrapper);
        kwxSetEngineOptionReader(nullptr);
        engine = wrapper.getCurrentEngine();
        if (engine == nullptr)
            return;
        // The factory bank's empty program: nothing but the engine's own path.
        engine->loadProgram(kEmptyProgram);
        plugin = std::make_unique<kwxLv2Plugin>(kwxLv2Stereo, kRate, nullptr, engine);
        const int n = engine->getAutomatableParameters();
        controls.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            controls[static_cast<std::size_t>(i)] = kwxLv2CurrentValue(*engine, i);
            plugin->connectPort(kwxLv2Stereo.firstControl() + static_cast<std::uint32_t>(i),
                                &controls[static_cast<std::size_t>(i)]);
        }
        for (int c = 0; c < 2; ++c) {
            plugin->connectPort(kwxLv2Stereo.audioIn(c), in[c].data());
            plugin->connectPort(kwxLv2Stereo.audioOut(c), out[c].data());
        }
        plugin->connectPort(kwxLv2Stereo.programOut(), &program);
        plugin->connectPort(kwxLv2Stereo.latencyOut(static_cast<std::uint32_t>(n)), &latency);
        plugin->activate();
    }
    ~PluginOnEngine()
    {
        if (plugin != nullptr)
            plugin->deactivate();
        plugin.reset();
        destroyOurNativePlug(&wrapper);
    }

    // One block of the given left input (the right one silent); the left output.
    std::vector<float> run(const std::vector<float>& left)
    {
        in[0] = left;
        std::fill(in[1].begin(), in[1].end(), 0.0f);
        plugin->run(kBlock);
        return out[0];
    }

    kwxFormatWrapperLive wrapper;
    II_miscNativeAccess* engine = nullptr;
    std::unique_ptr<kwxLv2Plugin> plugin;
    std::vector<float> controls;
    std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    float program = -2.0f, latency = -1.0f;
};

// The delay of an impulse through the plug-in, in host samples: its peak,
// placed between samples by the parabola through the neighbours.
double measuredImpulseDelay(PluginOnEngine& p)
{
    // Past the fade-in and the output ramp after construction.
    constexpr int kLeadBlocks = 200, kAt = 100;
    const std::vector<float> silence(kBlock, 0.0f);
    for (int b = 0; b < kLeadBlocks; ++b)
        p.run(silence);
    std::vector<float> impulse(kBlock, 0.0f);
    impulse[kAt] = 0.5f;
    std::vector<float> y = p.run(impulse);
    const std::vector<float> next = p.run(silence);
    y.insert(y.end(), next.begin(), next.end());
    std::size_t peak = 1;
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[peak]))
            peak = i;
    const double a = y[peak - 1], b = y[peak], c = y[peak + 1];
    const double bend = a - 2.0 * b + c;
    return double(peak) + (bend != 0.0 ? 0.5 * (a - c) / bend : 0.0) - kAt;
}

} // namespace

// Hosts compensate whole samples: the port holds the measured delay rounded.
TEST(Lv2Latency, ThePortHoldsTheMeasuredImpulseDelayInEachEngine)
{
    struct Case
    {
        bool quality;
        double lowest, highest; // where the measured delay lies
    };
    const Case cases[] = {{false, -0.01, 0.01}, {true, 6.0, 8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality ? "quality engine" : "real-time engine");
        PluginOnEngine p(c.quality);
        ASSERT_NE(p.engine, nullptr);
        ASSERT_EQ(p.engine->isRunningQualityMode(), c.quality);
        ASSERT_EQ(p.engine->getCurrentlySelectedPreset(), kEmptyProgram);
        const double delay = measuredImpulseDelay(p);
        EXPECT_GE(delay, c.lowest);
        EXPECT_LE(delay, c.highest);
        EXPECT_EQ(p.latency, float(std::lround(delay))) << "measured " << delay;
    }
}

// With logging on, a running plug-in adds no log line per block.
TEST(Lv2Latency, RunningBlocksWritesNothingToTheLog)
{
    PluginOnEngine p(false);
    ASSERT_NE(p.engine, nullptr);
    const std::vector<float> signal(kBlock, 0.1f);
    p.run(signal); // the first block may say which thread runs it
    ulxLogCapture log;
    constexpr int kBlocks = 188;
    for (int b = 0; b < kBlocks; ++b)
        p.run(signal);
    const auto entries = log.entries();
    EXPECT_EQ(entries.size(), 0u) << kBlocks << " blocks wrote " << entries.size() << " lines, the first: "
                                  << (entries.empty() ? std::string() : entries.front().message);
    EXPECT_EQ(p.program, float(p.engine->getCurrentlySelectedPreset()));
}
