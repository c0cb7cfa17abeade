// The block path of both engines: ramps, skip, fades, guards, levels,
// limiter, channel rules, and no allocation after preparation.
#include "kwxAllocCounter.h"
#include "kwxEngineDb.h"
#include "kwxTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cfloat>
#include <cmath>
#include <string>
#include <limits>
#include <memory>
#include <vector>

using kwxtest::RecordingModule;
using kwxtest::TestEngine;

namespace {

struct RealTime
{
    using T = float;
    static constexpr int Q = 0;
};
struct Quality
{
    using T = double;
    static constexpr int Q = 1;
};

// Runs `total` frames of a constant through the engine in blocks; returns
// channel 0 (and channel 1 into right when given).
template <typename E>
std::vector<float> run(E& engine, int total, int block, float left, float right, int channels,
                       std::vector<float>* rightOut = nullptr)
{
    std::vector<float> out0(static_cast<std::size_t>(total)), out1(static_cast<std::size_t>(total));
    std::vector<float> in0(static_cast<std::size_t>(block), left), in1(static_cast<std::size_t>(block), right);
    for (int done = 0; done < total; done += block) {
        const int n = std::min(block, total - done);
        float* ins[2] = {in0.data(), channels == 2 ? in1.data() : nullptr};
        float* outs[2] = {out0.data() + done, channels == 2 ? out1.data() + done : nullptr};
        engine.processReplacing32bit(ins, outs, n);
    }
    if (rightOut != nullptr)
        *rightOut = out1;
    return out0;
}

// The output ramp and the input fade as the block path steps them, in T.
template <typename T>
std::vector<double> expectedRamp(int total, T rampStart, T rampStep, bool withStartFade)
{
    std::vector<double> g(static_cast<std::size_t>(total));
    T ramp = rampStart;
    T fade = withStartFade ? T(0) : T(1);
    for (int i = 0; i < total; ++i) {
        T gain = fade;
        if (fade < 1) {
            fade += static_cast<T>(0.001);
            if (fade >= 1)
                fade = 1;
        }
        T r = T(1);
        if (ramp < 1) {
            r = ramp > 0 ? ramp : T(0);
            ramp += rampStep;
            if (ramp >= 1)
                ramp = 1;
        }
        g[static_cast<std::size_t>(i)] = static_cast<double>(gain) * static_cast<double>(r);
    }
    return g;
}

} // namespace

TEST(EngineProcess, NewRealTimeEngineIsSilentThenRises)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    const int total = 22000;
    const std::vector<float> out = run(*engine, total, 256, 0.5f, 0.0f, 1);
    // The noise table adds about 5e-18 before the ramp; the ramp itself is exact.
    const std::vector<double> g = expectedRamp<float>(total, -1.0f, 0.0001f, true);
    int silent = 0;
    while (silent < total && out[static_cast<std::size_t>(silent)] == 0.0f)
        ++silent;
    EXPECT_GE(silent, 9999);
    EXPECT_LE(silent, 10001);
    for (int i = 0; i < total; i += 37)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.5 * g[static_cast<std::size_t>(i)], 1e-6) << i;
    EXPECT_NEAR(out[15000], 0.25, 1e-3); // halfway up the rise
    EXPECT_EQ(out[20500], 0.5f);
    EXPECT_TRUE(engine->callerIsAudioThread());
    engine->OnStopStream();
    EXPECT_FALSE(engine->callerIsAudioThread());
}

TEST(EngineProcess, QualityEngineRampEndsAfter5000HostSamples)
{
    auto engine = std::make_unique<TestEngine<double, 1>>();
    const std::vector<float> out = run(*engine, 8000, 250, 0.5f, 0.0f, 1);
    // 10000 silent processing samples are 2500 host samples.
    for (int i = 0; i < 2490; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], 0.0, 1e-12) << i;
    EXPECT_LT(out[4000], 0.45f);
    // After 5000 host samples (and the filters' delay) the signal is through.
    for (int i = 5100; i < 8000; i += 50)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.5, 1e-6) << i;
}

TEST(EngineProcess, FastRampAfterSkipIsTwentyAndTwenty)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    run(*engine, 22000, 512, 0.5f, 0.0f, 1);
    engine->doSkipProcessing(true, false);
    // While skipping: exact zeros.
    const std::vector<float> during = run(*engine, 300, 100, 0.5f, 0.0f, 1);
    for (float v : during)
        ASSERT_EQ(v, 0.0f);
    engine->dontSkipProcessing();
    const std::vector<float> out = run(*engine, 1200, 64, 0.5f, 0.0f, 1);
    const std::vector<double> g = expectedRamp<float>(1200, -1.0f, 0.05f, true);
    int silent = 0;
    while (out[static_cast<std::size_t>(silent)] == 0.0f)
        ++silent;
    EXPECT_GE(silent, 20);
    EXPECT_LE(silent, 21);
    for (int i = 0; i < 1200; ++i)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.5 * g[static_cast<std::size_t>(i)], 1e-6) << i;
    // A skip raised and lowered between two blocks restarts the ramps too.
    engine->doSkipProcessing(true, true);
    engine->dontSkipProcessing();
    const std::vector<float> again = run(*engine, 64, 64, 0.5f, 0.0f, 1);
    EXPECT_EQ(again[0], 0.0f);
    EXPECT_GT(again[30], 0.0f);
    EXPECT_LT(again[30], 0.5f * 0.04f);
}

template <typename E>
class EngineBoth : public ::testing::Test
{
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(EngineBoth, Engines);

TYPED_TEST(EngineBoth, NewEngineDefaults)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    EXPECT_EQ(engine->getChainHeaderLevelDb(true), 0.0);
    EXPECT_EQ(engine->getChainHeaderLevelDb(false), 0.0);
    EXPECT_EQ(engine->getExternalSampleRate(), 44100.0f);
    EXPECT_EQ(engine->getInternalSampleRate(), TypeParam::Q == 1 ? 176400.0f : 44100.0f);
    EXPECT_EQ(engine->isRunningQualityMode(), TypeParam::Q == 1);
    EXPECT_EQ(engine->getChannelCount(), -1);
    EXPECT_FALSE(engine->isLimiterEnabled());
    EXPECT_TRUE(engine->isMidiAwareGlobally());
    EXPECT_EQ(engine->getCurrentlySelectedBank(), -1);
    EXPECT_EQ(engine->getCurrentlySelectedPreset(), -1);
    EXPECT_TRUE(engine->getAutoParamList()->empty());
    EXPECT_EQ(engine->getGUI(), nullptr);
    EXPECT_EQ(engine->OnGetMaximumChannels(), 2);
    EXPECT_EQ(engine->getCurrentLimiting(), 0.0f);
    EXPECT_EQ(engine->getCurrentOutputLevelDb(), kwxMinusInfinityDb);
}

TYPED_TEST(EngineBoth, EngineLevelsAreParameters202And28)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    EXPECT_TRUE(engine->paramToCoreDefault(202, -6.0f));
    float v = 0;
    EXPECT_TRUE(engine->paramFromCoreDefault(202, v));
    EXPECT_EQ(v, -6.0f);
    EXPECT_TRUE(engine->paramToCoreDefault(28, kwxMinusInfinityDb));
    EXPECT_TRUE(engine->paramToCoreDefault(28, 5));
    EXPECT_EQ(engine->getChainHeaderLevelDb(false), 0.0);
    int i = 7;
    bool b = true;
    EXPECT_TRUE(engine->paramFromCoreDefault(202, i));
    EXPECT_TRUE(engine->paramFromCoreDefault(28, b));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(b);
    EXPECT_FALSE(engine->paramToCoreDefault(29, 1.0f));
    EXPECT_FALSE(engine->paramToCoreDefault(29, true));
    EXPECT_FALSE(engine->paramFromCoreDefault(29, v));
    engine->setChainHeaderLevelDb(-6.1, false, false);
    EXPECT_EQ(engine->getChainHeaderLevelDb(false), static_cast<double>(static_cast<T>(-6.1)));
}

TYPED_TEST(EngineBoth, MonoAndStereoRules)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    engine->insertModuleLast(kwxtest::kS); // mono module
    engine->insertModuleLast(kwxtest::kX); // stereo module
    engine->prepareProcessing();
    RecordingModule<T, TypeParam::Q>* mono = engine->module(0);
    RecordingModule<T, TypeParam::Q>* stereo = engine->module(1);

    // Stereo block: mixed to mono before the mono module, copied back to two
    // channels for the stereo module.
    std::vector<float> right;
    run(*engine, 25000, 500, 0.6f, 0.2f, 2, &right);
    EXPECT_EQ(mono->lastChannels, 1);
    EXPECT_EQ(stereo->lastChannels, 2);
    EXPECT_EQ(stereo->first0, stereo->first1);
    EXPECT_NEAR(stereo->first0, 0.4, 1e-4);

    // Without a stereo module after it, the mono result feeds both outputs.
    engine->deleteModule(stereo);
    const std::vector<float> left = run(*engine, 25000, 500, 0.6f, 0.2f, 2, &right);
    EXPECT_NEAR(left.back(), 0.4f, 1e-4);
    EXPECT_EQ(left.back(), right.back());

    // Mono host block: every module gets one channel.
    engine->insertModuleLast(kwxtest::kX);
    RecordingModule<T, TypeParam::Q>* stereoAgain = engine->module(1);
    run(*engine, 1000, 500, 0.6f, 0.0f, 1);
    EXPECT_EQ(stereoAgain->lastChannels, 1);
    EXPECT_EQ(engine->getChannelCount(), 1);

    // Mono processing: one channel throughout, both outputs equal.
    engine->setMonoProcessing(true);
    const std::vector<float> l2 = run(*engine, 25000, 500, 0.6f, 0.2f, 2, &right);
    EXPECT_EQ(stereoAgain->lastChannels, 1);
    EXPECT_EQ(l2.back(), right.back());
}

TYPED_TEST(EngineBoth, NullChannelsAndInterleavedBlocks)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    run(*engine, 25000, 500, 0.5f, 0.5f, 2);
    // in[0] null, in[1] set: two channels, channel 0 silent; a null output is skipped.
    std::vector<float> in1(256, 0.5f), out0(256, 9.0f), out1(256, 9.0f);
    float* ins[2] = {nullptr, in1.data()};
    float* outs[2] = {out0.data(), out1.data()};
    engine->processReplacing32bit(ins, outs, 256);
    EXPECT_EQ(engine->getChannelCount(), 2);
    EXPECT_NEAR(out0[200], 0.0, 1e-6);
    EXPECT_NEAR(out1[200], 0.5, 1e-5);
    float* outsSkip[2] = {nullptr, out1.data()};
    engine->processReplacing32bit(ins, outsSkip, 256);
    // No input channel at all: the outputs are silence, not what they held.
    std::fill(out0.begin(), out0.end(), 9.0f);
    std::fill(out1.begin(), out1.end(), 9.0f);
    float* noInput[2] = {nullptr, nullptr};
    engine->processReplacing32bit(noInput, outs, 256);
    EXPECT_EQ(out0[0], 0.0f);
    EXPECT_EQ(out1[255], 0.0f);
    // Interleaved stereo in place.
    std::vector<float> inter(2 * 256);
    for (int i = 0; i < 256; ++i) {
        inter[2 * i] = 0.25f;
        inter[2 * i + 1] = -0.25f;
    }
    engine->processReplacing32bit(inter.data(), 256, 2);
    EXPECT_NEAR(inter[2 * 200], 0.25, 1e-5);
    EXPECT_NEAR(inter[2 * 200 + 1], -0.25, 1e-5);
}

TYPED_TEST(EngineBoth, GuardsSilenceOverloadAndGarbage)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    engine->insertModuleLast(kwxtest::kX);
    engine->prepareProcessing();
    run(*engine, 25000, 500, 0.5f, 0.0f, 1);
    RecordingModule<T, TypeParam::Q>* module = engine->module(0);
    const int calls = module->calls;
    // A runaway input never reaches the modules and leaves as silence.
    const std::vector<float> loud = run(*engine, 1000, 500, 150.0f, 0.0f, 1);
    EXPECT_EQ(module->calls, calls);
    // The quality engine's down-sampling filter still rings out the earlier signal.
    for (int i = TypeParam::Q == 1 ? 100 : 0; i < 1000; i += 10)
        EXPECT_NEAR(loud[static_cast<std::size_t>(i)], 0.0, 1e-3) << i;
    // A module that outputs NaN: the block is zeroed and the limiter starts afresh.
    engine->enableLimiter(true);
    module->writeMarks = true;
    module->mark0 = std::numeric_limits<T>::quiet_NaN();
    const std::vector<float> bad = run(*engine, 256, 256, 0.5f, 0.0f, 1);
    EXPECT_EQ(engine->getLimiterGain(), T(1));
    if (TypeParam::Q == 0) {
        for (float v : bad)
            EXPECT_EQ(v, 0.0f);
    } else {
        for (float v : bad)
            EXPECT_TRUE(std::isfinite(v));
    }
}

// Whatever puts a value that is not finite into the block (the host's input,
// a module's output), the host's buffer gets only finite samples, and once the
// source is clean the sound is back: no filter of the engine keeps the NaN.
TYPED_TEST(EngineBoth, NothingNonFiniteReachesTheHostAndTheSoundComesBack)
{
    using T = typename TypeParam::T;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float input;  // the host's input in the bad block
        T moduleMark; // the module's output in the bad block (0: passes its input)
    } cases[] = {
        {"NaN input", nan, T(0)},
        {"infinite input", inf, T(0)},
        {"negative infinite input", -inf, T(0)},
        {"module outputs NaN", 0.5f, std::numeric_limits<T>::quiet_NaN()},
        {"module outputs infinity", 0.5f, std::numeric_limits<T>::infinity()},
        {"module outputs -infinity", 0.5f, -std::numeric_limits<T>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
        engine->insertModuleLast(kwxtest::kX);
        engine->prepareProcessing();
        engine->enableLimiter(true);
        const float before = run(*engine, 25000, 500, 0.5f, 0.5f, 2).back();
        ASSERT_GT(before, 0.1f);
        RecordingModule<T, TypeParam::Q>* module = engine->module(0);
        module->writeMarks = c.moduleMark != T(0);
        module->mark0 = module->mark1 = c.moduleMark;
        std::vector<float> right;
        const std::vector<float> bad = run(*engine, 500, 500, c.input, c.input, 2, &right);
        for (std::size_t i = 0; i < bad.size(); ++i) {
            ASSERT_TRUE(std::isfinite(bad[i])) << i;
            ASSERT_TRUE(std::isfinite(right[i])) << i;
        }
        module->writeMarks = false;
        const std::vector<float> after = run(*engine, 5000, 500, 0.5f, 0.5f, 2, &right);
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE(std::isfinite(after[i]) && std::isfinite(right[i])) << i;
        EXPECT_NEAR(after.back(), before, 1e-3);
        EXPECT_NEAR(right.back(), before, 1e-3);
    }
}

TEST(EngineProcess, LimiterMeetsAPeakOfOnePointFive)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    run(*engine, 25000, 500, 0.1f, 0.0f, 1);
    engine->enableLimiter(true);
    std::vector<float> in(128, 0.1f), out(128);
    in[40] = 1.5f;
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {out.data(), nullptr};
    engine->processReplacing32bit(ins, outs, 128);
    EXPECT_NEAR(out[40], 0.75f, 1e-6);
    EXPECT_NEAR(engine->getLimiterGain(), 0.5f, 1e-7);
    EXPECT_NEAR(out[100], 0.05f, 1e-6);
    EXPECT_EQ(engine->getCurrentLimiting(), 1.0f);
    EXPECT_EQ(engine->getMeterDecay(), static_cast<float>(std::pow(0.99, 3)));
}

TEST(EngineProcess, WholeBlockFadeOutIsAppliedTwice)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    run(*engine, 25000, 500, 0.5f, 0.0f, 1);
    engine->scheduleFadeWholeChunk(false);
    const std::vector<float> out = run(*engine, 100, 100, 0.5f, 0.0f, 1);
    for (int i = 0; i < 100; i += 7) {
        const double f = 1.0 - i / 100.0;
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.5 * f * f, 1e-6) << i;
    }
    // The flag is consumed.
    const std::vector<float> next = run(*engine, 100, 100, 0.5f, 0.0f, 1);
    EXPECT_NEAR(next[50], 0.5, 1e-6);
}

TEST(EngineProcess, SilentInputRestsTheModules)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    engine->insertModuleLast(kwxtest::kX);
    engine->prepareProcessing();
    const int before = engine->module(0)->calls;
    run(*engine, 2000, 500, 0.0f, 0.0f, 1);
    EXPECT_EQ(engine->module(0)->calls, before);
    run(*engine, 2000, 500, 0.01f, 0.0f, 1);
    EXPECT_GT(engine->module(0)->calls, before);
}

TEST(EngineProcess, LongBlocksAreProcessedInPieces)
{
    auto a = std::make_unique<TestEngine<float, 0>>();
    auto b = std::make_unique<TestEngine<float, 0>>();
    b->setMaximumBlockSize(256);
    b->prepareProcessing();
    const std::vector<float> whole = run(*a, 30000, 1000, 0.5f, 0.0f, 1);
    const std::vector<float> pieces = run(*b, 30000, 1000, 0.5f, 0.0f, 1);
    for (int i = 0; i < 30000; i += 101)
        EXPECT_NEAR(whole[static_cast<std::size_t>(i)], pieces[static_cast<std::size_t>(i)], 1e-6) << i;
}

TYPED_TEST(EngineBoth, NoAllocationWhileProcessingAfterPrepare)
{
    using T = typename TypeParam::T;
    auto engine = std::make_unique<TestEngine<T, TypeParam::Q>>();
    engine->insertModuleLast(kwxtest::kX);
    engine->insertModuleLast(kwxtest::kS);
    engine->insertModuleLast(kwxtest::kM); // brings both splitter modules
    engine->insertModuleLast(kwxtest::kY);
    engine->setMaximumBlockSize(1024);
    engine->setExternalSampleRate(48000.0f);
    engine->prepareProcessing();
    engine->enableLimiter(true);
    engine->doNormalizeInput(true);
    engine->doNormalizeOutput(true);
    std::vector<float> in0(1024, 0.3f), in1(1024, -0.2f), out0(1024), out1(1024);
    std::vector<float> inter(2048, 0.1f);
    float* ins[2] = {in0.data(), in1.data()};
    float* outs[2] = {out0.data(), out1.data()};
    in0[10] = 2.0f; // the limiter has work to do
    kwxtest::AllocationCounter counter;
    for (int block : {1024, 32, 777, 1, 1024, 4096}) {
        const int n = std::min(block, 1024);
        engine->processReplacing32bit(ins, outs, n);
        engine->processReplacing32bit(inter.data(), n, 2);
        engine->processReplacing32bit(inter.data(), n, 1);
    }
    engine->doSkipProcessing(true, false);
    engine->processReplacing32bit(ins, outs, 512);
    engine->dontSkipProcessing();
    engine->scheduleFadeWholeChunk(true);
    engine->processReplacing32bit(ins, outs, 512);
    EXPECT_EQ(counter.count(), 0u);
}

// A chain-header level is stored as it arrives, and processing uses it limited
// to the control's range (-32..32 dB): no stored value can make the output
// louder than the control itself, or not finite.
TEST(EngineProcess, StoredLevelsAreUsedInsideTheirRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float stored;
        double usedDb; // the level processing applies; -1e9: silence
    };
    const Case cases[] = {
        {600.0f, 32.0}, {5000.0f, 32.0}, {1e30f, 32.0},  {FLT_MAX, 32.0},  {32.0f, 32.0},    {-6.0f, -6.0},
        {-600.0f, -32.0}, {-1e30f, -32.0}, {nan, 0.5},  {inf, 0.5},  {-inf, 0.5}, {kwxMinusInfinityDb, -1e9},
    };
    auto engine = std::make_unique<TestEngine<float, 0>>();
    run(*engine, 100000, 500, 0.25f, 0.0f, 1); // past the start ramps
    for (const bool input : {true, false}) {
        for (const bool asParameter : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(c.stored) + (input ? " input" : " output") +
                             (asParameter ? " as parameter" : ""));
                if (asParameter)
                    engine->paramToCoreDefault(input ? 202 : 28, c.stored);
                else
                    engine->setChainHeaderLevelDb(c.stored, input, false);
                const double back = engine->getChainHeaderLevelDb(input);
                if (std::isnan(c.stored))
                    EXPECT_TRUE(std::isnan(back));
                else
                    EXPECT_EQ(back, static_cast<double>(c.stored)) << "stored as it arrived";
                const std::vector<float> out = run(*engine, 500, 500, 0.25f, 0.0f, 1);
                const double expected = c.usedDb < -1e8 ? 0.0 : 0.25 * std::exp(c.usedDb / 8.656);
                EXPECT_NEAR(out[100], expected, 1e-6 * std::max(1.0, expected));
                engine->setChainHeaderLevelDb(0.0, input, false);
            }
        }
    }
    // Normalising from a level that is not finite starts from 0.5 dB.
    engine->setChainHeaderLevelDb(nan, true, false);
    engine->resetNormalizeInput();
    engine->doNormalizeInput(true);
    const std::vector<float> out = run(*engine, 500, 500, 0.25f, 0.0f, 1);
    EXPECT_TRUE(std::isfinite(out[499]));
    EXPECT_NEAR(engine->getChainHeaderLevelDb(true), 0.1 * (-3.0 - 8.656 * std::log(0.25)) + 0.9 * 0.5, 1e-4);
}

TEST(EngineProcess, LevelsMetersAndNormalising)
{
    auto engine = std::make_unique<TestEngine<float, 0>>();
    run(*engine, 100000, 500, 0.5f, 0.0f, 1);
    // Meters settle at the block peak: 0.5 is 8.656 ln 0.5 = -6.0 dB.
    EXPECT_NEAR(engine->getCurrentInputLevelDb(), 8.656 * std::log(0.5), 1e-3);
    EXPECT_NEAR(engine->getCurrentDacLevelDb(), 8.656 * std::log(0.5), 1e-3);
    EXPECT_NEAR(engine->getCurrentOutputLevelDb(), 8.656 * std::log(0.5), 1e-3);
    // Input level -6 dB halves the signal; output level minus infinity silences it.
    engine->setChainHeaderLevelDb(-6.0, true, false);
    std::vector<float> out = run(*engine, 500, 500, 0.5f, 0.0f, 1);
    EXPECT_NEAR(out[100], 0.5 * std::exp(-6.0 / 8.656), 1e-6);
    engine->setChainHeaderLevelDb(kwxMinusInfinityDb, false, false);
    out = run(*engine, 500, 500, 0.5f, 0.0f, 1);
    EXPECT_EQ(out[100], 0.0f);
    // Normalising moves the input level a tenth of the way toward -3 dB peak.
    engine->setChainHeaderLevelDb(0.0, true, false);
    engine->setChainHeaderLevelDb(0.0, false, false);
    engine->resetNormalizeInput();
    engine->doNormalizeInput(true);
    run(*engine, 500, 500, 0.5f, 0.0f, 1);
    const double target = -3.0 - 8.656 * std::log(0.5);
    EXPECT_NEAR(engine->getChainHeaderLevelDb(true), 0.1 * target, 1e-4);
    run(*engine, 500, 500, 0.5f, 0.0f, 1);
    EXPECT_NEAR(engine->getChainHeaderLevelDb(true), 0.1 * target + 0.9 * 0.1 * target, 1e-4);
    // A quiet signal never gets more than +16 dB.
    engine->resetNormalizeInput();
    run(*engine, 200 * 500, 500, 0.001f, 0.0f, 1);
    EXPECT_LE(engine->getChainHeaderLevelDb(true), 16.0);
    EXPECT_GT(engine->getChainHeaderLevelDb(true), 15.9);
}
