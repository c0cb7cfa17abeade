/*
 * Checks the two splitter modules and the merge module that joins their paths. Typed tests run the
 * splitters in both precisions and cover their identity, the 80-byte preset record, the hand-over
 * of settings in prepare and the untouched audio path. A probe derived from the splitter records
 * the parameters it is sent. The merge test sends parameters straight to the core, then compares
 * the mixed output with hand-worked sums.
 */
#include "kwxFakeModuleEngine.h"
#include "utl_splitter_b.h"
#include "utl_splitter_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <wx/gdicmn.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// A module built on the splitter that handles the merge parameters, to see
// what the splitter hands over when it is prepared.
template <typename T, int Q>
class MergeProbe : public utl_splitter_a<T, Q>
{
public:
    using utl_splitter_a<T, Q>::utl_splitter_a;
    bool OnParamToCore(int id, float f, int, bool b) override
    {
        order.push_back(id);
        if (id == 19)
            invert = b;
        else
            floats[id] = f;
        return true;
    }
    std::vector<int> order;
    std::map<int, float> floats;
    // Starts true so that the first prepare has to change it to false for the test to pass.
    bool invert = true;
};

// Googletest needs the type parameter for typed tests, though the body does not use it. Each test
// gets its own engine.
template <typename P>
class Splitter : public ::testing::Test
{
protected:
    kwxFakeModuleEngine engine;
};
template <typename T, int Q>
struct Precision
{
    using A = utl_splitter_a<T, Q>;
    using B = utl_splitter_b<T, Q>;
    using Probe = MergeProbe<T, Q>;
    using Sample = T;
};
using Precisions = ::testing::Types<Precision<float, 0>, Precision<double, 1>>;
TYPED_TEST_SUITE(Splitter, Precisions);

const unsigned char kDefaultRecord[16] = {0, 0, 0x48, 0x42, 0, 0, 0x48, 0x42, 0, 0, 0x48, 0x42, 0, 0, 0, 0};

} // namespace

TYPED_TEST(Splitter, IdentityAndRoles)
{
    typename TypeParam::A a(&this->engine);
    typename TypeParam::B b(&this->engine);
    EXPECT_STREQ(a.getName(), "utl_splitter_a");
    EXPECT_STREQ(b.getName(), "utl_splitter_b");
    EXPECT_EQ(a.isSplitterModule(), 1);
    EXPECT_EQ(b.isSplitterModule(), 2);
    EXPECT_EQ(a.getCategory(), 6);
    EXPECT_EQ(b.getCategory(), 6);
    EXPECT_EQ(a.getPresetSize(10), 88);
    EXPECT_EQ(b.getPresetSize(11), 124);
    wxPoint at(0, 0);
    EXPECT_EQ(a.OnGetGUI(nullptr, at), nullptr) << "headless: no panel";
    EXPECT_EQ(b.OnGetGUI(nullptr, at), nullptr);
}

TYPED_TEST(Splitter, FreshRecordAndReset)
{
    typename TypeParam::B s(&this->engine);
    std::unique_ptr<char[]> data(s.OnGetPreset());
    EXPECT_EQ(std::memcmp(data.get(), kDefaultRecord, 16), 0);
    for (int k = 16; k < 80; ++k)
        EXPECT_EQ(data[k], 0) << k;

    // Reset restores the settings and keeps the reserved words.
    std::vector<char> other(80, 0x11);
    // The filler covers the settings as well as the reserved words, so the reset has something to
    // undo in the first 16 bytes.
    EXPECT_TRUE(s.OnSetPreset(other.data(), 80));
    EXPECT_TRUE(s.resetPreset());
    data.reset(s.OnGetPreset());
    EXPECT_EQ(std::memcmp(data.get(), kDefaultRecord, 16), 0);
    for (int k = 16; k < 80; ++k)
        EXPECT_EQ(data[k], 0x11) << k;
}

TYPED_TEST(Splitter, LongerDataFillsOnlyTheRecord)
{
    typename TypeParam::A s(&this->engine);
    // The data after the first 8 bytes is 40 bytes longer than the 80-byte record, and the surplus
    // has to be dropped.
    std::vector<char> block(8 + 120, 0x22);
    EXPECT_TRUE(s.setPreset(block.data(), static_cast<int>(block.size()), 10));
    std::unique_ptr<char[]> data(s.OnGetPreset());
    for (int k = 0; k < 80; ++k)
        ASSERT_EQ(data[k], 0x22);
    EXPECT_TRUE(s.OnSetPreset(block.data(), -5)) << "a negative size copies nothing";
}

TYPED_TEST(Splitter, PrepareHandsTheSettingsOver)
{
    typename TypeParam::Probe probe(&this->engine);
    probe.preset.mix = 30.0f;
    probe.preset.panA = 10.0f;
    probe.preset.panB = std::numeric_limits<float>::quiet_NaN(); // read through the sanitiser
    // An integer 1 is copied in as raw bytes, since assigning true would store the field's own
    // true value. The field counts as set only for 2006, so 1 has to come out as false.
    std::int32_t one = 1;
    std::memcpy(&probe.preset.invert, &one, 4);
    probe.prepare();
    // The order is part of the contract: both pans, then the mix, then the invert flag. The NaN
    // set above must arrive as 0.5.
    EXPECT_EQ(probe.order, (std::vector<int>{230, 231, 141, 19}));
    EXPECT_EQ(probe.floats[230], 10.0f);
    EXPECT_EQ(probe.floats[231], 0.5f);
    EXPECT_EQ(probe.floats[141], 30.0f);
    EXPECT_FALSE(probe.invert) << "only 2006 is true";
    probe.unprepare();
    probe.preset.invert = true;
    probe.prepare();
    EXPECT_TRUE(probe.invert);

    // The plain splitter ignores its own settings' identifiers.
    typename TypeParam::A a(&this->engine);
    EXPECT_FALSE(a.paramToCore(141, 1.0f));
    EXPECT_FALSE(a.paramToCore(19, true));
}

TYPED_TEST(Splitter, BlocksPassUnchanged)
{
    using T = typename TypeParam::Sample;
    typename TypeParam::B s(&this->engine);
    s.postCtor();
    s.prepare();
    kwxSafeStorage<T> ch[2];
    ch[0].reset(256);
    ch[1].reset(256);
    for (int i = 0; i < 256; ++i) {
        ch[0].data[i] = T(std::sin(0.1 * i));
        ch[1].data[i] = T(i);
    }
    // Equality is exact because no arithmetic may touch the samples, in either precision.
    s.processSamples(ch, 256, 2);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(ch[0].data[i], T(std::sin(0.1 * i)));
        ASSERT_EQ(ch[1].data[i], T(i));
    }
}

TEST(SplitterFactory, AllocatorsMakeBothPrecisions)
{
    kwxFakeModuleEngine engine;
    std::unique_ptr<kwxcModuleCore<float, 0>> a(utl_splitter_a<float, 0>::allocator(&engine));
    std::unique_ptr<kwxcModuleCore<double, 1>> b(utl_splitter_b<double, 1>::allocator(&engine));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->isSplitterModule(), 1);
    EXPECT_EQ(b->isSplitterModule(), 2);
}

TEST(SplitterMerge, MixesThePathsByItsLaw)
{
    kwxFakeModuleEngine engine;
    utl_splitter_merge<double, 1> m(&engine);
    EXPECT_STREQ(m.getName(), "utl_splitter_merge");
    EXPECT_EQ(m.isSplitterModule(), 3);
    EXPECT_EQ(m.getCategory(), 6);

    kwxSafeStorage<double> a[2], b[2], out[2];
    for (int c = 0; c < 2; ++c) {
        a[c].reset(4);
        b[c].reset(4);
        out[c].reset(4);
        for (int i = 0; i < 4; ++i) {
            // A varies by frame and B by channel, so mixed-up indices change the result.
            a[c].data[i] = 1.0 + i;
            b[c].data[i] = 10.0 * (c + 1);
        }
    }
    struct Case
    {
        float mix, panA, panB;
        bool invert;
        int channels;
        double expect[2]; // output channel 0 and 1 at frame 0 (A = 1, B = 10 / 20)
    };
    const Case cases[] = {
        {50, 50, 50, false, 2, {0.5 * 1 + 0.5 * 10, 0.5 * 1 + 0.5 * 20}},
        {0, 50, 50, false, 2, {1, 1}},
        {100, 50, 50, true, 2, {-10, -20}},
        {25, 0, 100, false, 2, {0.75 * 1, 0.75 * 0 + 0.25 * 20}},
        {25, 75, 50, false, 2, {0.75 * 0.5 + 0.25 * 10, 0.75 * 1 + 0.25 * 20}},
        {50, 0, 0, false, 1, {0.5 * 1 + 0.5 * 10, 0}},
        {150, -20, 50, false, 2, {10, 20}}, // clamped
    };
    for (const Case& k : cases) {
        m.paramToCore(141, k.mix);
        m.paramToCore(230, k.panA);
        m.paramToCore(231, k.panB);
        m.paramToCore(19, k.invert);
        // Cleared so the mono case can show that channel 1 was not written, rather than find the
        // last result there.
        out[1].data[0] = 0;
        m.processSamplesFX(a, b, out, 4, k.channels);
        EXPECT_DOUBLE_EQ(out[0].data[0], k.expect[0]) << k.mix << " " << k.panA << " " << k.panB;
        EXPECT_DOUBLE_EQ(out[1].data[0], k.expect[1]) << k.mix << " " << k.panA << " " << k.panB;
    }
    float mix = 0;
    bool invert = true;
    EXPECT_TRUE(m.paramFromCore(141, mix));
    EXPECT_EQ(mix, 150.0f) << "stored as it came";
    EXPECT_TRUE(m.paramFromCore(19, invert));
    EXPECT_FALSE(invert);

    // A preset reset brings back the even mix.
    m.resetPreset();
    // Frame 3 has A = 4 and B = 10, so the even mix gives 7.
    m.processSamplesFX(a, b, out, 4, 2);
    EXPECT_DOUBLE_EQ(out[0].data[3], 0.5 * 4 + 0.5 * 10);
}
