// A measurement of a real module core (the framework's test module on a
// stand-in engine): the engine's skip counter and lock, and long signals
// handed to the module in pieces it was prepared for.
#include "kwxFakeModuleEngine.h"
#include "kwxMeasure.h"
#include "kwxMeasureFakeCore.h"
#include "kwxTestModule.h"
#include "kwxcTube3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Records every piece the module base hands to the module, and whether the
// engine was skipping and locked meanwhile.
class kwxRecordingModule : public kwxTestModule<float, 0>
{
public:
    // The engine is kept a second time under its own type, because processSamples reads the fake's
    // skipCounter directly.
    kwxRecordingModule(kwxFakeModuleEngine* engine) : kwxTestModule<float, 0>(engine), fake(engine) {}
    void processSamples(kwxSafeStorage<float>* channels, int frames, int channelCount) override
    {
        // The size is logged before the call is forwarded, so a piece counts even if the base
        // class fails on it.
        pieces.push_back(frames);
        // Both conditions must hold during the call itself; a check after the run would see the
        // counter and the depth back at zero either way. Breaches are counted here and asserted by
        // the tests at the end.
        if (fake->skipCounter <= 0 || t_kwxEngineLockDepth <= 0)
            ++unprotected;
        // The base class still does the real processing, so the measured output remains that of
        // the test module.
        kwxTestModule<float, 0>::processSamples(channels, frames, channelCount);
    }
    kwxFakeModuleEngine* fake;
    std::vector<int> pieces;
    int unprotected = 0;
};

} // namespace

TEST(MeasureModule, AFiveSecondTransientInQualityModeReachesTheModuleInPreparedPieces)
{
    kwxFakeModuleEngine engine(44100.0f, true); // 176400 Hz inside
    // The block limit is set before the module is prepared, since the buffer size noted below has
    // to result from it.
    engine.maxBlock = 4096;
    auto module = std::make_unique<kwxRecordingModule>(&engine);
    module->postCtor();
    module->prepare();
    const int prepared = module->storage(0).size;
    // The choices are frequency, level, transient length and analysis length. The count is length
    // times rate over 2000: 5000 * 176400 / 2000 = 441000 frames, far more than one block of 4096.
    const kwxMeasurement m = kwxMeasureTransient(module.get(), nullptr, kwxTransientChoices{300, 0, 100, 5000});
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.count, 441000);
    EXPECT_EQ(*std::max_element(module->pieces.begin(), module->pieces.end()), 4096);
    // The extra 2 * 1024 frames are the zero blocks sent before and after the signal. The start
    // value 0L makes the sum run in long.
    EXPECT_EQ(std::accumulate(module->pieces.begin(), module->pieces.end(), 0L), 441000L + 2 * 1024);
    EXPECT_EQ(module->storage(0).size, prepared) << "the module's buffers did not grow";
    EXPECT_EQ(module->unprotected, 0);
    EXPECT_EQ(engine.skipCounter, 0);
    EXPECT_EQ(t_kwxEngineLockDepth, 0);
    // The test module doubles a mono signal.
    for (int i = 0; i < m.count; ++i)
        ASSERT_EQ(m.plot.curves[0].points[i], 2.0f * m.plot.curves[1].points[i]) << i;
    // The axis end is count * 2000 / rate, here 441000 * 2000 / 176400 = 5000 ms, so the higher
    // inside rate cancels out.
    EXPECT_EQ(m.plot.xMax, 5000.0f);
}

TEST(MeasureModule, EverySpectralRunOfAModuleLeavesTheEngineAsItFoundIt)
{
    kwxFakeModuleEngine engine;
    auto module = std::make_unique<kwxRecordingModule>(&engine);
    module->postCtor();
    module->prepare();
    // The count is taken after prepare, so skips raised while the module is being set up do not
    // enter the difference checked below.
    const int skipsBefore = engine.skipCalls;
    EXPECT_TRUE(kwxMeasureFrequencyResponse(module.get(), 4.5f).ok);
    EXPECT_TRUE(kwxMeasureHarmonics(module.get(), kwxThdChoices{}).ok);
    EXPECT_TRUE(kwxMeasureImpulseDisplay(module.get(), 4.5f).ok);
    const kwxImpulseResponse ir = kwxCaptureImpulseResponse(module.get());
    EXPECT_TRUE(ir.ok);
    EXPECT_EQ(engine.skipCounter, 0);
    EXPECT_EQ(engine.skipCalls - skipsBefore, 4) << "one raise per run";
    EXPECT_EQ(t_kwxEngineLockDepth, 0);
    EXPECT_EQ(module->unprotected, 0);
    EXPECT_LE(*std::max_element(module->pieces.begin(), module->pieces.end()), engine.maxBlock);
    EXPECT_TRUE(engine.lock.TryEnter()) << "the engine lock is free again";
    // Gives back the lock that the probe in the line above has just taken.
    engine.lock.Leave();
}

TEST(MeasureModule, InQualityModeTheFrequencyAxisEndsAtTwiceTheHostRate)
{
    struct Case
    {
        bool quality;
        float xMax;
        int irRate;
    };
    // The inside rate is four times the host rate in quality mode, and the axis ends at half of
    // it: 176400 / 2 = 88200. The label carries the full inside rate.
    for (const Case& c : {Case{false, 22050.0f, 44100}, Case{true, 88200.0f, 176400}}) {
        kwxFakeModuleEngine engine(44100.0f, c.quality);
        auto module = std::make_unique<kwxRecordingModule>(&engine);
        module->postCtor();
        module->prepare();
        EXPECT_EQ(kwxMeasureFrequencyResponse(module.get(), 4.5f).plot.xMax, c.xMax);
        EXPECT_EQ(kwxMeasureHarmonics(module.get(), kwxThdChoices{}).plot.xMax, c.xMax);
        const kwxMeasurement ir = kwxMeasureImpulseDisplay(module.get(), 4.5f);
        EXPECT_EQ(ir.plot.xMax, c.xMax);
        EXPECT_EQ(ir.label, wxString::Format("%d Hz, Stereo, 32 bit float.", c.irRate));
    }
}

TEST(MeasureModule, ATubeStageIsSettledAndDrivenDirectly)
{
    // Two stages from one template: one through the dialogs' adapter, its
    // twin by hand with 44100 samples of silence and then the signal.
    for (bool transient : {false, true}) {
        // The set is declared before the two stages that get its address, so it is destroyed after
        // them.
        TUBE_SET set;
        kwxcTube3<float, 0>::loadTemplate(15, set);
        kwxcTube3<float, 0> stage;
        kwxcTube3<float, 0> twin;
        stage.setup(44100.0f, &set);
        twin.setup(44100.0f, &set);
        kwxMeasureStageOf<kwxcTube3<float, 0>> adapter(stage);
        kwxFakeCore core;
        const kwxMeasurement m = transient
                                     ? kwxMeasureTransient(&core, &adapter, kwxTransientChoices{300, 12, 10, 100})
                                     : kwxMeasureOscilloscope(&core, &adapter, kwxScopeChoices{300, 12, 4});
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(core.joined(), "rate");
        // This copy of the input curve is turned into the twin's output in place, leaving the
        // measured input untouched.
        std::vector<float> expected = m.plot.curves[1].points;
        // The null pointer stands for silent input. It has to run before the signal, or the twin
        // would start from a different state and the exact comparison would fail.
        twin.processSamples(nullptr, 44100);
        twin.processSamples(expected.data(), static_cast<int>(expected.size()));
        EXPECT_EQ(m.plot.curves[0].points, expected) << transient;
        // Guards against an empty success, where both stages agree only because both are silent.
        EXPECT_GT(kwxMeasurePeak(expected.data(), m.count), 0.0f);
    }
}
