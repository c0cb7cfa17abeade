/*
 * Checks a level module through its parameters, preset record and meters, once with float and once
 * with double. Each test builds the module on its own fake engine, calls prepare before any audio
 * and ends, in most tests, with unprepare. Decibels and gain are tied by gain = exp(dB / 8.656),
 * so the expected values use the natural logarithm and exponential.
 */
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "utl_levels.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// E is only a tag: the tests take the sample type T and the template argument Q from it.
template <typename E>
class LevelsTest : public ::testing::Test
{
};
struct F32
{
    using T = float;
    static constexpr int Q = 0;
};
struct F64
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<F32, F64>;
TYPED_TEST_SUITE(LevelsTest, Engines);

// The allocator's result is cast down to the concrete type so tests can reach gain, meter and
// preset directly. The returned pointer owns the module; prepare is left to the caller, since some
// checks need the state before it.
template <typename T, int Q>
std::unique_ptr<utl_levels<T, Q>> makeLevels(kwxFakeModuleEngine& engine)
{
    auto m = std::unique_ptr<utl_levels<T, Q>>(static_cast<utl_levels<T, Q>*>(utl_levels<T, Q>::allocator(&engine)));
    m->postCtor();
    return m;
}

float read(II_miscCoreAccess& m, int id)
{
    float f = 0;
    EXPECT_TRUE(m.paramFromCore(id, f));
    return f;
}

} // namespace

TYPED_TEST(LevelsTest, RecordAndGains)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine;
    auto m = makeLevels<T, TypeParam::Q>(engine);
    EXPECT_STREQ(m->getName(), "utl_levels");
    EXPECT_EQ(m->getCategory(), 6);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 2);
    // An assertion, because the memcmp below reads 68 bytes from the returned block.
    ASSERT_EQ(m->OnGetPresetSize(), 68);
    std::unique_ptr<char[]> p(m->OnGetPreset());
    char zero[68] = {};
    EXPECT_EQ(std::memcmp(p.get(), zero, 68), 0);
    m->prepare();
    EXPECT_EQ(m->gain, T(1));
    struct Case
    {
        float db;
        T gain;
    };
    // 8.656 dB gives exp(1), and -FLT_MAX underflows to exactly 0. NaN works as 0.5 dB and must
    // stay last, because the checks after the loop rely on it.
    const Case cases[] = {{0.0f, T(1)}, {8.656f, T(std::exp(1.0f))}, {-FLT_MAX, T(0)},
                          {std::numeric_limits<float>::quiet_NaN(), T(std::exp(0.5f / 8.656f))}};
    for (const Case& c : cases) {
        EXPECT_TRUE(m->paramToCore(KVN_LEVELS_LEVEL, c.db));
        EXPECT_EQ(m->gain, c.gain) << c.db;
    }
    EXPECT_NEAR(double(m->gain), std::exp(0.5 / 8.656), 1e-6);
    EXPECT_EQ(read(*m, KVN_LEVELS_LEVEL), 0.5f); // read back sanitised
    EXPECT_TRUE(std::isnan(m->preset.levelDb.getRaw()));
    // Prepare writes the sanitised value back.
    m->unprepare();
    m->prepare();
    EXPECT_EQ(m->preset.levelDb.getRaw(), 0.5f);
    // A new record takes effect at the next prepare.
    char block[68] = {};
    const float six = 6.0f;
    std::memcpy(block, &six, 4);
    EXPECT_TRUE(m->OnSetPreset(block, 68));
    // Still the gain of 0.5 dB, although the record already holds 6.
    EXPECT_NEAR(double(m->gain), std::exp(0.5 / 8.656), 1e-6);
    m->unprepare();
    m->prepare();
    EXPECT_EQ(m->gain, T(std::exp(6.0f / 8.656f)));
    m->unprepare();
}

// A level beyond the control works as its top, +32 dB; stored as it came.
TYPED_TEST(LevelsTest, LevelWorksAtMostAtTheControlTop)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine;
    auto m = makeLevels<T, TypeParam::Q>(engine);
    m->prepare();
    for (float db : {32.0f, 33.0f, 1e30f, FLT_MAX}) {
        EXPECT_TRUE(m->paramToCore(KVN_LEVELS_LEVEL, db));
        EXPECT_EQ(m->preset.levelDb.getRaw(), db);
        EXPECT_NEAR(double(m->gain), std::exp(32.0 / 8.656), 1e-3) << db;
    }
}

TYPED_TEST(LevelsTest, MetersRiseAtOnceAndFallPerBlock)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine;
    auto m = makeLevels<T, TypeParam::Q>(engine);
    m->prepare();
    kwxSafeStorage<T> ch[2];
    ch[0].reset(64);
    ch[1].reset(64);
    auto block = [&](T amplitude, int channels) {
        // Alternating signs give every block the same peak in both directions.
        for (int i = 0; i < 64; ++i)
            ch[0].data[i] = ch[1].data[i] = (i % 2 ? -amplitude : amplitude);
        m->processSamples(ch, 64, channels);
    };
    block(T(0.2), 2);
    block(T(0.5), 2);
    EXPECT_EQ(m->meter[0], T(0.5));
    kwxtest::AllocationCounter counter;
    // A silent block lowers the meter by a tenth: 0.5 becomes 0.45, then 0.405, which reads as
    // about -7.8 dB.
    block(T(0), 2);
    EXPECT_NEAR(double(m->meter[0]), 0.45, 1e-7);
    block(T(0), 2);
    EXPECT_NEAR(double(m->meter[0]), 0.405, 1e-7);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_NEAR(read(*m, KVN_LEVELS_METER_1), 8.656 * std::log(0.405), 1e-4);
    // Mono: both meters alike.
    m->meter[1] = T(0.01);
    // The 0.01 planted in the second meter proves that a mono block overwrites it.
    block(T(0.7), 1);
    EXPECT_EQ(m->meter[1], m->meter[0]);
    EXPECT_EQ(read(*m, KVN_LEVELS_METER_2), read(*m, KVN_LEVELS_METER_1));
    m->unprepare();
}

TYPED_TEST(LevelsTest, PeakHoldTakesSignedInputBeforeTheGain)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine;
    auto m = makeLevels<T, TypeParam::Q>(engine);
    m->prepare();
    // 6 dB roughly doubles the signal, so a peak taken after the gain would read near -6 dB
    // instead of the -12 dB expected for 0.25.
    m->paramToCore(KVN_LEVELS_LEVEL, 6.0f);
    kwxSafeStorage<T> ch[2];
    ch[0].reset(8);
    ch[1].reset(8);
    for (int i = 0; i < 8; ++i)
        ch[0].data[i] = ch[1].data[i] = T(-0.9);
    m->processSamples(ch, 8, 2);
    EXPECT_EQ(read(*m, KVN_LEVELS_PEAK), -FLT_MAX); // negative excursions do not count
    // One positive sample in the second channel alone is enough to set the shared peak.
    ch[1].data[3] = T(0.25);
    m->processSamples(ch, 8, 2);
    EXPECT_NEAR(read(*m, KVN_LEVELS_PEAK), 8.656 * std::log(0.25), 1e-4);
    // Even false resets the peak, back to the -FLT_MAX that stands for no peak yet.
    EXPECT_TRUE(m->paramToCore(KVN_LEVELS_RESET_PEAK, false));
    EXPECT_EQ(read(*m, KVN_LEVELS_PEAK), -FLT_MAX);
    float f = 0;
    EXPECT_FALSE(m->paramFromCore(KVN_LEVELS_RESET_PEAK, f));
    EXPECT_FALSE(m->paramToCore(KVN_LEVELS_METER_1, 1.0f));
    m->unprepare();
}
