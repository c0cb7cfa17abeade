#include "chorus.h"
#include "delay2.h"
#include "fx_03.h"
#include "reverb_2.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
template <typename E>
class Tweaks : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    static constexpr int kFilterType = sizeof(T) == 4 ? 1 : 22;
    kwxFakeModuleEngine engine;
};
TYPED_TEST_SUITE(Tweaks, Engines);
} // namespace

TYPED_TEST(Tweaks, ChorusAndPhaserOfferTheirFilters)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto c = make<chorus<T, Q>>(this->engine);
    kwxTweakList list;
    c->describeTweaks(list);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[1].label, "Filter coloring 2");
    EXPECT_EQ(list.entries[1].record, &c->preset.colour[1]);
    EXPECT_EQ(list.entries[1].processor, &c->voice[0].filter2);
    EXPECT_EQ(list.entries[1].type, TestFixture::kFilterType);

    auto p = make<fx_03<T, Q>>(this->engine);
    kwxTweakList one;
    p->describeTweaks(one);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].label, "Color");
    EXPECT_EQ(one.entries[0].argument, 0x2000a);
}

TYPED_TEST(Tweaks, DelayGroupsTwoFiltersPerTap)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto d2 = make<delay2<T, Q>>(this->engine);
    kwxTweakList before;
    d2->describeTweaks(before);
    EXPECT_TRUE(before.entries.empty()); // no taps until prepared
    d2->prepare();
    kwxTweakList list;
    d2->describeTweaks(list);
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.entries[0].label, "Direct tap filter (1st)");
    EXPECT_EQ(list.entries[3].label, "Tap 1 filter (2nd)");
    EXPECT_EQ(list.entries[2].column, 1);
    EXPECT_EQ(list.tweakColumn, 2);
    auto d4 = make<delay<T, Q>>(this->engine);
    d4->prepare();
    kwxTweakList four;
    d4->describeTweaks(four);
    ASSERT_EQ(four.entries.size(), 8u);
    EXPECT_EQ(four.entries[7].label, "Tap 3 filter (2nd)");
    EXPECT_EQ(four.entries[7].processor, &d4->secondFilter[3]);
}

TYPED_TEST(Tweaks, ReverbColumnsAndCharacterButtons)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto r = make<reverb_2<T, Q>>(this->engine);
    kwxTweakList list;
    r->describeTweaks(list);
    ASSERT_EQ(list.entries.size(), 6u);
    const int columns[6] = {1, 1, 2, 3, 3, 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(list.entries[k].column, columns[k]);
    EXPECT_EQ(list.entries[1].label, "Comb taps");
    EXPECT_EQ(list.entries[2].picture, "tweak_arrow_right.png");
    EXPECT_EQ(list.entries[5].label, "Character 3 control");
    GENFILTER_SET* set = nullptr;
    kwxcGenfilter<T, Q>* filter = nullptr;
    EXPECT_TRUE(r->tweakableItem(1, set, filter));
    EXPECT_EQ(set, &r->preset.character2);
    EXPECT_EQ(filter, &r->character2);
    set = nullptr;
    EXPECT_FALSE(r->tweakableItem(3, set, filter));
    EXPECT_EQ(set, nullptr);
}
