/*
 * Checks which editable filters and controls the chorus, phaser, delay and reverb modules offer to
 * the tweak windows. A module fills a kwxTweakList through describeTweaks(), and the tests compare
 * labels, columns and the pointers to records and processors inside that module. Two further tests
 * follow the lists into an open overview and bind a reverb filter to the filter editor, where a
 * slider move must reach both the preset and the running filter. The delay modules have to be
 * prepared before they are described.
 */
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include "TweakModuleGenfilterCore.h"
#include "chorus.h"
#include "delay2.h"
#include "fx_03.h"
#include "reverb_2.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
// The filter type expected in the entries depends on the sample format: 1 for float and 22 for
// double.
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
    // Entry 1 must point at the module's own second colour record and at the filter of its first
    // voice, not at copies. The list is therefore usable only while the module exists.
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
    // Two filters per tap, in tap order: entry 2 * tap + filter. Entry 3 is thus tap 1, second
    // filter, and entry 2 opens column 1.
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.entries[0].label, "Direct tap filter (1st)");
    EXPECT_EQ(list.entries[3].label, "Tap 1 filter (2nd)");
    EXPECT_EQ(list.entries[2].column, 1);
    EXPECT_EQ(list.tweakColumn, 2);
    auto d4 = make<delay<T, Q>>(this->engine);
    d4->prepare();
    kwxTweakList four;
    d4->describeTweaks(four);
    // Four taps give eight entries, and the last one belongs to secondFilter[3].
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
    // Column numbers start at 1 here, and the three character filters share column 3 as entries 3
    // to 5.
    const int columns[6] = {1, 1, 2, 3, 3, 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(list.entries[k].column, columns[k]);
    EXPECT_EQ(list.entries[1].label, "Comb taps");
    EXPECT_EQ(list.entries[2].picture, "tweak_arrow_right.png");
    EXPECT_EQ(list.entries[5].label, "Character 3 control");
    GENFILTER_SET* set = nullptr;
    kwxcGenfilter<T, Q>* filter = nullptr;
    // The index counts from 0, so 1 selects character2. Both results come back through the
    // reference arguments.
    EXPECT_TRUE(r->tweakableItem(1, set, filter));
    EXPECT_EQ(set, &r->preset.character2);
    EXPECT_EQ(filter, &r->character2);
    set = nullptr;
    // Only 0 to 2 can name a character filter; for 3 the call reports false and leaves the set
    // pointer as it was.
    EXPECT_FALSE(r->tweakableItem(3, set, filter));
    EXPECT_EQ(set, nullptr);
}

TYPED_TEST(Tweaks, TheOpenOverviewGetsTheDescribedEntries)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    // Only the address of this variable matters, as an identity for the test dialog.
    int token = 0;
    auto c = make<chorus<T, Q>>(this->engine);
    auto p = make<fx_03<T, Q>>(this->engine);
    auto d = make<delay<T, Q>>(this->engine);
    auto r = make<reverb_2<T, Q>>(this->engine);
    // Taps are described only after preparation, so without this call the delay could have nothing
    // to compare.
    d->prepare();
    kwxTweakList ownC, ownP, ownD, ownR;
    c->describeTweaks(ownC);
    p->describeTweaks(ownP);
    d->describeTweaks(ownD);
    r->describeTweaks(ownR);
    // The shared base pointer lets one loop drive four unrelated module types, each paired with
    // the list it described itself.
    const std::pair<II_miscCoreAccess*, const kwxTweakList*> modules[] = {
        {c.get(), &ownC}, {p.get(), &ownP}, {d.get(), &ownD}, {r.get(), &ownR}};
    for (const auto& [module, own] : modules) {
        kwxTweakList overview;
        EXPECT_EQ(kwxFillTweakOverview(overview, module, kwxTestDialog(&token)), 1);
        kwxExpectOverviewCarries(overview, *own);
        // With no dialog the module must report 0, even though it has just filled an overview.
        EXPECT_EQ(module->setupTweakableList(nullptr), 0) << "no overview open: nothing to add";
    }
}

TYPED_TEST(Tweaks, ReverbCharacterButtonsBindTheFilterEditor)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto r = make<reverb_2<T, Q>>(this->engine);
    r->prepare();
    int window = 0;
    // The address of a plain int serves as the editor's identity, and the binding below links it
    // to the core.
    auto* editor = static_cast<TweakModuleGenfilter*>(static_cast<void*>(&window));
    r->setupTweakableItem(editor, 1); // no editor core bound: nothing happens
    TweakModuleGenfilterCore core;
    kwxWindowBinding binding(editor, &core);
    // An index without a filter must leave the bound core untouched, so its record is still null.
    r->setupTweakableItem(editor, 7);
    EXPECT_EQ(core.record(), nullptr) << "no character filter 7";
    r->setupTweakableItem(editor, 1);
    ASSERT_EQ(core.record(), &r->preset.character2);
    EXPECT_EQ(core.tweakType(), TestFixture::kFilterType);
    for (int row = 0; row < TweakModuleGenfilterCore::kRowCount; ++row) {
        EXPECT_TRUE(core.enabled(TweakModuleGenfilterCore::Row(row))) << "flags 0: everything free";
        EXPECT_EQ(core.marker(TweakModuleGenfilterCore::Row(row)), " ");
    }
    // One slider move has to arrive twice: in the preset record, and in the running filter, which
    // shows that its design was renewed as well.
    core.onSlider(TweakModuleGenfilterCore::kFrequency, 1234.0f);
    EXPECT_FLOAT_EQ(r->preset.character2.frequency.getRaw(), 1234.0f);
    EXPECT_EQ(r->character2.freq, T(1234.0f));
}
