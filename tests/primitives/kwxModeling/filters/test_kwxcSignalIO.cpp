/*
 * Tests an input/output stage that applies a level and three switchable filters on the way in and
 * three more on the way out. A SIGNALIO_SET record holds the settings; loadTemplate fills it and
 * refresh carries it over into the running object, so a change to the record has no effect until
 * refresh is called. The tests fix the byte layout of the record, compare an enabled filter with a
 * stand-alone one, and check how unusable levels are replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "filterTestUtil.h"
#include "kwxAllocCounter.h"
#include "kwxFilterMath.h"
#include "kwxcSignalIO.h"

namespace {
template <typename E>
class SignalIOTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(SignalIOTest, Engines);

// Copies the four bytes straight into a record field, past its assignment operator, so that NaN or
// an odd flag word reaches refresh as it is.
void setRawWord(void* p, std::int32_t v) { std::memcpy(p, &v, 4); }
void setRawFloat(void* p, float v) { std::memcpy(p, &v, 4); }
} // namespace

TEST(SignalIORecord, LayoutAndTemplate)
{
    SIGNALIO_SET s;
    EXPECT_EQ(offsetof(SIGNALIO_SET, inputFilter), 4u);
    // Three filter records of 36 bytes follow the first four bytes (4 + 108 = 112), then three
    // more (220), then two groups of three 4-byte flags. Stored records depend on these offsets.
    EXPECT_EQ(offsetof(SIGNALIO_SET, outputFilter), 112u);
    EXPECT_EQ(offsetof(SIGNALIO_SET, inputEnabled), 220u);
    EXPECT_EQ(offsetof(SIGNALIO_SET, outputEnabled), 232u);
    EXPECT_EQ((kwxcSignalIO<float, 0>::loadTemplate(&s)), 0);
    EXPECT_EQ(s.inputLevel.getRaw(), 0.09920807f);
    const struct { int type; float f; float q; } e[6] = {{2, 160, 0.5f}, {1, 550, 0.4f}, {3, 4250, 0.5f},
                                                         {2, 50, 0.5f},  {1, 750, 0.4f}, {3, 4250, 0.5f}};
    for (int k = 0; k < 6; ++k) {
        const GENFILTER_SET& g = k < 3 ? s.inputFilter[k] : s.outputFilter[k - 3];
        EXPECT_EQ(int(g.type), e[k].type);
        EXPECT_EQ(float(g.frequency), e[k].f);
        EXPECT_EQ(float(g.q), e[k].q);
        EXPECT_EQ(float(g.bandGainDb), 0.0f);
        EXPECT_EQ(float(g.overallGainDb), 0.0f);
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&s);
    // Bytes 220 to 243 are the six enable flags, so the template leaves every filter switched off.
    for (int i = 220; i < 244; ++i)
        EXPECT_EQ(b[i], 0);
}

TYPED_TEST(SignalIOTest, TemplatePassesTheLevelOnly)
{
    using T = typename TypeParam::T;
    kwxcSignalIO<T, TypeParam::Q> io;
    SIGNALIO_SET s;
    io.loadTemplate(&s);
    // The rate has to be set before refresh, which hands it on to the filters.
    io.sampleRate = T(48000);
    io.refresh(&s);
    EXPECT_EQ(io.inputFilter[0].sampleRate, T(48000));
    for (int i = 0; i < 100; ++i) {
        const T x = T(std::sin(i * 0.41));
        EXPECT_EQ(io.process_input(x, i & 1), x * T(0.09920807f));
        EXPECT_EQ(io.process_output(x, i & 1), x);
    }
}

TYPED_TEST(SignalIOTest, EnableFlagsAndState)
{
    using T = typename TypeParam::T;
    kwxcSignalIO<T, TypeParam::Q> io;
    SIGNALIO_SET s;
    io.loadTemplate(&s);
    s.outputFilter[2].bandGainDb = 6.0f;
    setRawWord(&s.outputEnabled[0], 1); // only 2006 enables
    s.outputEnabled[2] = true;
    io.refresh(&s);
    EXPECT_FALSE(io.outputEnabled[0]);
    EXPECT_TRUE(io.outputEnabled[2]);

    // Exactly one filter runs: the result matches that filter on its own.
    kwxcGenfilter<T, TypeParam::Q> ref(1, T(44100));
    ref.set(&s.outputFilter[2]);
    kwxtest::AllocationCounter counter;
    for (int i = 0; i < 200; ++i) {
        const T x = T(std::cos(i * 0.2));
        EXPECT_EQ(io.process_output(x, 0), ref.inline_process_2nd_denorm(x, 0));
    }
    EXPECT_EQ(counter.count(), 0u);
    // Channel 1 never changes channel 0; a disabled filter's state is frozen.
    const T y1 = io.outputFilter[2].y1[0];
    io.process_output(T(1), 1);
    EXPECT_EQ(io.outputFilter[2].y1[0], y1);
    s.outputEnabled[2] = false;
    io.refresh(&s);
    const T frozen = io.outputFilter[2].y1[1];
    io.process_output(T(1), 1);
    EXPECT_EQ(io.outputFilter[2].y1[1], frozen);
    // clearState also reaches filters that are switched off, whose frozen history would otherwise
    // sound again when they are enabled.
    io.clearState();
    EXPECT_EQ(io.outputFilter[2].y1[1], T(0));
}

TYPED_TEST(SignalIOTest, InputLevelRepairs)
{
    using T = typename TypeParam::T;
    kwxcSignalIO<T, TypeParam::Q> io;
    SIGNALIO_SET s;
    io.loadTemplate(&s);
    // NaN and the infinities are no level: the fallback (the template's -20 dB).
    setRawFloat(&s.inputLevel, NAN);
    io.refresh(&s);
    EXPECT_EQ(io.inputLevel, T(kwxDbToGain(-20.0f)));
    setRawFloat(&s.inputLevel, INFINITY);
    io.refresh(&s);
    EXPECT_EQ(io.inputLevel, T(kwxDbToGain(-20.0f)));
    // Above the editor's 10 V: the module's own default where it set one.
    io.fallbackLevel = 0.3f;
    s.inputLevel = 6.8e36f;
    io.refresh(&s);
    EXPECT_EQ(io.inputLevel, T(0.3f));
    s.inputLevel = 10.0f;
    io.refresh(&s);
    // The upper limit itself is still a valid level; only values above it fall back.
    EXPECT_EQ(io.inputLevel, T(10.0f));
    // A denormal level is taken as zero, so the input goes fully silent.
    setRawFloat(&s.inputLevel, 1e-40f);
    io.refresh(&s);
    EXPECT_EQ(io.inputLevel, T(0));
    EXPECT_EQ(io.process_input(T(3), 0), T(0));
}
