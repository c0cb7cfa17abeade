// Parameter-kind table, benchmark table, noise table and level conversions.
#include "kwxBenchmarkTable.h"
#include "kwxEngineDb.h"
#include "kwxParamKindTable.h"
#include "kwxcDenormalNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

TEST(ParamKindTable, DefaultsAndRangeChecks)
{
    auto table = std::make_unique<kwxParamKindTable>();
    const AUTO_PARAMETER_INFO* r5 = table->get(5);
    ASSERT_NE(r5, nullptr);
    EXPECT_EQ(r5->szName, nullptr);
    EXPECT_EQ(r5->fMin, -1.0f);
    EXPECT_EQ(r5->fMax, -1.0f);
    EXPECT_EQ(r5->iKind, 2);
    EXPECT_EQ(r5->iAutoParameterIndex, -1);
    // The starting cache value lies far outside any range used here; a described row that was made
    // automatable holds its minimum instead, as the next test shows.
    EXPECT_EQ(r5->fCachedValue, -2000000.0f);
    // Row 512 starts with index 0 rather than -1 although nothing was made automatable, so an
    // index of 0 alone does not prove a place in the list.
    const AUTO_PARAMETER_INFO* r512 = table->get(512);
    ASSERT_NE(r512, nullptr);
    EXPECT_EQ(r512->iKind, 0);
    EXPECT_EQ(r512->iAutoParameterIndex, 0);
    EXPECT_NE(table->get(999), nullptr);
    EXPECT_EQ(table->get(1000), nullptr);
    EXPECT_EQ(table->get(-1), nullptr);
    // An id outside the table reads as kind 0, the same answer as for the valid row 512.
    EXPECT_EQ(table->kind(5000), 0);
    EXPECT_FALSE(table->describe(1000, "x", nullptr, 0, 1, 2));
    EXPECT_FALSE(table->makeAutomatable(-3));
}

// Host indices follow the order of the makeAutomatable calls, not the ids: 28 comes first and gets
// 0, then 4 gets 1.
TEST(ParamKindTable, MakingAutomatableAppendsInOrder)
{
    auto table = std::make_unique<kwxParamKindTable>();
    table->describe(28, "Output level", "Out Vol", -32, 32, 2);
    table->describe(4, "Clean", "CleanDrt", 0, 1, 4);
    EXPECT_TRUE(table->makeAutomatable(28));
    EXPECT_TRUE(table->makeAutomatable(4));
    EXPECT_FALSE(table->makeAutomatable(28)); // a second time would break the numbering
    EXPECT_EQ(table->automatableCount(), 2);
    EXPECT_EQ(table->automatableId(0), 28);
    EXPECT_EQ(table->automatableId(1), 4);
    EXPECT_EQ(table->automatableId(2), -1);
    EXPECT_EQ(table->automatableInfo(-1), nullptr);
    EXPECT_EQ(table->automatableInfo(0)->fCachedValue, -32.0f);
    EXPECT_EQ(table->get(4)->iAutoParameterIndex, 1);
}

// A figure of 0 is filled in from its partner, with stereo taken as twice mono: 3.5 gives 7.0, and
// 8.0 gives back 4.0. Missing or unreadable text becomes -1 and is not derived, so "c" keeps -1
// beside a stereo figure of 1.5.
TEST(BenchmarkTable, FiguresFromTheFile)
{
    const std::map<std::string, std::string> file = {
        {"a mono", "3.5"}, {"a stereo", "0"}, {"b mono", "0"}, {"b stereo", "8.0"},
        {"c mono", "abc"}, {"c stereo", "1.5"}, {"a mono2", "9"},
    };
    kwxBenchmarkTable t;
    t.load(
        [&](const std::string& key, std::string& value) {
            auto it = file.find(key);
            if (it == file.end())
                return false;
            value = it->second;
            return true;
        },
        {"a", "b", "c", "d", "a"});
    // The repeated "a" gets an entry of its own, so entries match the identifier list one to one.
    ASSERT_EQ(t.entries.size(), 5u);
    EXPECT_DOUBLE_EQ(t.entries[0].mono, 3.5);
    EXPECT_DOUBLE_EQ(t.entries[0].stereo, 7.0);
    EXPECT_DOUBLE_EQ(t.entries[1].mono, 4.0);
    EXPECT_DOUBLE_EQ(t.entries[1].stereo, 8.0);
    EXPECT_DOUBLE_EQ(t.entries[2].mono, -1.0);
    EXPECT_DOUBLE_EQ(t.entries[2].stereo, 1.5);
    EXPECT_DOUBLE_EQ(t.entries[3].mono, -1.0);
    EXPECT_DOUBLE_EQ(t.entries[3].stereo, -1.0);
    // An entry without a figure still scales its -1 to -4.41, while an unknown identifier gives
    // exactly -100, so the two cases stay distinguishable.
    EXPECT_NEAR(t.stereoLoadPercent("d"), -4.41f, 1e-5);
    EXPECT_EQ(t.stereoLoadPercent("zz"), -100.0f);
    EXPECT_EQ(t.find("a"), &t.entries[0]); // the first of a repeated identifier
}

template <typename E>
class NoiseTest : public ::testing::Test
{
};
// A typed test takes a single type, so the sample type and Q travel together in one struct.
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
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(NoiseTest, Engines);

TYPED_TEST(NoiseTest, ValuesFollowTheRule)
{
    using T = typename TypeParam::T;
    kwxcDenormalNoise<T, TypeParam::Q> noise(12345u);
    EXPECT_EQ(noise.size(), 1024);
    noise.reserve(4096);
    EXPECT_EQ(noise.size(), 4096);
    const T scale = static_cast<T>(1e-20f);
    int distinct = 0;
    for (int i = 0; i < noise.size(); ++i) {
        const T v = noise.values()[i];
        // Dividing by the step must give a whole number from -512 to 511; the tolerance absorbs
        // the rounding of the division.
        const double steps = static_cast<double>(v / scale);
        EXPECT_NEAR(steps, std::round(steps), 1e-3);
        EXPECT_GE(steps, -512.0 - 1e-3);
        EXPECT_LE(steps, 511.0 + 1e-3);
        // Counts changes between neighbours, not unique values, of which there can be at most
        // 1024. That is why the threshold of 3000 out of 4095 pairs is possible.
        if (i > 0 && v != noise.values()[i - 1])
            ++distinct;
    }
    EXPECT_GT(distinct, 3000);
    // Channel b starts at 0, so its sum equals the noise exactly and can be compared with
    // EXPECT_EQ. Being second in the list, it also shows that the noise starts again at value 0
    // for each channel. In a, additions of about 5e-18 at most vanish against 1, even in double.
    T a[4] = {1, 1, 1, 1};
    T b[4] = {0, 0, 0, 0};
    T* chans[2] = {a, b};
    noise.add(chans, 2, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[i], noise.values()[i]); // both channels get the same values
}

// Gain is exp(dB / 8.656), so -6 gives exp(-0.693), about 0.5. The minus-infinity constant must
// give exactly 0, not just a tiny gain.
TEST(EngineDb, LevelsAndGains)
{
    EXPECT_EQ(kwxEngineLevelGain(kwxMinusInfinityDb), 0.0f);
    EXPECT_NEAR(kwxEngineLevelGain(-6.0f), 0.5000, 1e-4);
    EXPECT_EQ(kwxEngineLevelGain(0.0f), 1.0f);
    // Zero and negative input have no usable logarithm, so both return the constant.
    EXPECT_EQ(kwxEngineLinearToDb(0.0), kwxMinusInfinityDb);
    EXPECT_EQ(kwxEngineLinearToDb(-1.0), kwxMinusInfinityDb);
    // The logarithm of e is 1, which leaves the conversion factor itself as the result.
    EXPECT_NEAR(kwxEngineLinearToDb(std::exp(1.0)), 8.656f, 1e-5);
    EXPECT_NEAR(std::exp(-80.0f / 8.656f), 9.687e-5, 1e-8);
}
