// Host automation: kind mapping of normalised and unit values, the first module
// in chain order, the cache, range and value checks, and edit gestures.
#include "kwxAllocCounter.h"
#include "kwxTestControlEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using kwxtest::ControlEngine;
using kwxtest::ParamModule;
using kwxtest::RecordingWrapper;

namespace {

// Runs every test for the float and the double engine. The fixture holds no state; each test
// builds its own engine.
template <typename E>
class HostAutomation : public ::testing::Test
{
};
// Pairs each engine with the module type of the same sample type and Q, so the two cannot be
// mixed.
struct RealTime
{
    using Engine = ControlEngine<float, 0>;
    using Module = ParamModule<float, 0>;
};
struct Quality
{
    using Engine = ControlEngine<double, 1>;
    using Module = ParamModule<double, 1>;
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(HostAutomation, Engines);

// Positions in the host's parameter list, which the host calls take. They are distinct from the
// ids such as kwxtest::kVolume, which modules and automationToHost take.
constexpr int kIntIndex = 0;
constexpr int kSwitchIndex = 1;
constexpr int kVolumeIndex = 2;
constexpr int kGainIndex = 3;
constexpr int kOddIndex = 4;

} // namespace

TYPED_TEST(HostAutomation, NormalisedValuesFollowTheKind)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kIntKnob, kwxtest::kSwitch, kwxtest::kVolume});
    // Checked first because the setters also return true when automation is off, without touching
    // the module.
    ASSERT_TRUE(e.isAutomationOn());
    struct IntCase
    {
        float x;
        int expected;
    };
    // The range is 0 to 10 and the result is cut, not rounded: 0.55 gives 5.5 and so 5. A value
    // just short of a whole number may still reach it, as 0.099 (0.99) gives 1, but 0.09 (0.9)
    // stays 0 and 0.999 (9.99) stays 9.
    for (const IntCase& c : {IntCase{0.55f, 5}, IntCase{0.099f, 1}, IntCase{0.09f, 0}, IntCase{0.999f, 9},
                             IntCase{1.0f, 10}, IntCase{0.0f, 0}}) {
        EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kIntIndex, c.x));
        EXPECT_EQ(m->ints[kwxtest::kIntKnob], c.expected) << c.x;
    }
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(kIntIndex), 0.0f);
    e.setPluginAutomationFloat_0_1(kIntIndex, 0.55f);
    // The read comes from the module's whole number, 5 of 10, and not from the 0.55 the host sent.
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(kIntIndex), 0.5f);

    // The switch turns on strictly above 0.5, and the normalised read then gives 0 or 1 instead of
    // the value sent.
    EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kSwitchIndex, 0.5f));
    EXPECT_FALSE(m->bools[kwxtest::kSwitch]);
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(kSwitchIndex), 0.0f);
    EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kSwitchIndex, 0.5001f));
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(kSwitchIndex), 1.0f);

    EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kVolumeIndex, 0.75f));
    // The range -32 to 32 spans 64, so 0.75 becomes -32 + 48 = 16, and reading gives (16 + 32) /
    // 64 = 0.75 again.
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kVolume], 16.0f);
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(kVolumeIndex), 0.75f);
}

TYPED_TEST(HostAutomation, UnitValuesFollowTheKind)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kIntKnob, kwxtest::kSwitch, kwxtest::kVolume});
    EXPECT_TRUE(e.setPluginAutomationFloat(kIntIndex, 6.995f));
    EXPECT_EQ(m->ints[kwxtest::kIntKnob], 7); // 6.995 + 0.01 reaches 7
    // Just below the tolerance: 6.98 + 0.01 is 6.99, which is cut to 6.
    EXPECT_TRUE(e.setPluginAutomationFloat(kIntIndex, 6.98f));
    EXPECT_EQ(m->ints[kwxtest::kIntKnob], 6);
    EXPECT_EQ(e.getHostAutomationFloat_Now(kIntIndex), 6.0f);
    EXPECT_TRUE(e.setPluginAutomationFloat(kVolumeIndex, -12.5f));
    EXPECT_EQ(m->floats[kwxtest::kVolume], -12.5f);
    EXPECT_EQ(e.getHostAutomationFloat_Now(kVolumeIndex), -12.5f);

    // A switch the host set to 0.7 reads 0.7 while on, 0 once switched off.
    EXPECT_TRUE(e.setPluginAutomationFloat(kSwitchIndex, 0.7f));
    EXPECT_TRUE(m->bools[kwxtest::kSwitch]);
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_Now(kSwitchIndex), 0.7f);
    // Sets the module directly, past the engine. The 0.7 remembered from the host must then give
    // way to the module's actual state.
    m->paramToCore(kwxtest::kSwitch, false);
    EXPECT_EQ(e.getHostAutomationFloat_Now(kSwitchIndex), 0.0f);

    // A module value that is not a number reads back as 0.5.
    m->floats[kwxtest::kVolume] = std::numeric_limits<float>::quiet_NaN();
    // Both reads return 0.5 itself. It is not scaled to the range, where the middle of -32 to 32
    // would be 0.
    EXPECT_EQ(e.getHostAutomationFloat_Now(kVolumeIndex), 0.5f);
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(kVolumeIndex), 0.5f);
}

TYPED_TEST(HostAutomation, FirstModuleInChainOrderTakesAndAnswers)
{
    typename TypeParam::Engine e;
    auto* first = e.addParamModule({kwxtest::kGain});
    auto* second = e.addParamModule({kwxtest::kGain});
    // Gives the second module a different value, so the read below reveals which module answered.
    second->floats[kwxtest::kGain] = 9.0f;
    EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kGainIndex, 0.3f));
    EXPECT_FLOAT_EQ(first->floats[kwxtest::kGain], 3.0f);
    EXPECT_EQ(second->sets, 0);
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_Now(kGainIndex), 3.0f);
}

TYPED_TEST(HostAutomation, CacheRangeAndValueChecks)
{
    typename TypeParam::Engine e;
    e.addParamModule({kwxtest::kSwitch});
    // No module has the volume: cached, false, and reads answer the cache.
    EXPECT_FALSE(e.setPluginAutomationFloat(kVolumeIndex, -7.25f));
    // False from the setter means only that no module took the value; it is remembered all the
    // same.
    EXPECT_EQ(e.getHostAutomationFloat_Now(kVolumeIndex), -7.25f);
    EXPECT_FALSE(e.setPluginAutomationFloat_0_1(kGainIndex, 0.4f));
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(kGainIndex), 0.4f);
    // A parameter of no mappable kind is only cached.
    EXPECT_FALSE(e.setPluginAutomationFloat_0_1(kOddIndex, 0.25f));
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(kOddIndex), 0.25f);
    // A normalised read of a never-set parameter whose minimum is below 0 stays in 0..1.
    typename TypeParam::Engine fresh;
    EXPECT_EQ(fresh.getHostAutomationFloat_0_1_Now(kVolumeIndex), 0.0f);

    const int count = e.getAutomatableParameters();
    EXPECT_EQ(count, 5);
    // One below the range, the first index past its end, and one far outside. Each must be
    // refused, and reads must give 0, null or an empty name.
    for (int bad : {-1, count, 1000000}) {
        EXPECT_FALSE(e.setPluginAutomationFloat_0_1(bad, 0.5f));
        EXPECT_FALSE(e.setPluginAutomationFloat(bad, 0.5f));
        EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(bad), 0.0f);
        EXPECT_EQ(e.getHostAutomationFloat_Now(bad), 0.0f);
        EXPECT_EQ(e.getAutomatableParameterInfo(bad), nullptr);
        EXPECT_TRUE(e.getAutoParameterName(bad).empty());
    }
    EXPECT_EQ(e.getAutoParameterName(kVolumeIndex), "Volume");

    // Not a number: refused, nothing cached; a denormal counts as 0.
    const float before = e.getAutomatableParameterInfo(kVolumeIndex)->fCachedValue;
    EXPECT_FALSE(e.setPluginAutomationFloat_0_1(kVolumeIndex, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(e.setPluginAutomationFloat(kVolumeIndex, std::numeric_limits<float>::infinity()));
    // The volume was cached as -7.25 above, so a refused value that reset the cache to 0 or to the
    // minimum would show here.
    EXPECT_EQ(e.getAutomatableParameterInfo(kVolumeIndex)->fCachedValue, before);
    // Unlike the refused values, this one is accepted and overwrites the cache, with 0 instead of
    // the denormal.
    e.setPluginAutomationFloat(kVolumeIndex, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(e.getAutomatableParameterInfo(kVolumeIndex)->fCachedValue, 0.0f);
}

TYPED_TEST(HostAutomation, SwitchedOffByTheOption)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kGain});
    // The setting belongs to the class, not to this engine, and the engine picks it up in
    // applyAllOptions.
    TypeParam::Engine::setAutomationFeatureAvailable(false);
    e.applyAllOptions();
    // With automation off the setters report success but drop the value: the module sees no call
    // and the read gives 0.
    EXPECT_TRUE(e.setPluginAutomationFloat_0_1(kGainIndex, 0.9f));
    EXPECT_TRUE(e.setPluginAutomationFloat(kGainIndex, 9.0f));
    EXPECT_EQ(m->sets, 0);
    EXPECT_EQ(e.getHostAutomationFloat_Now(kGainIndex), 0.0f);
    // True even though this engine has no wrapper; with automation on, the same call without a
    // wrapper fails.
    EXPECT_TRUE(e.automationToHost(kwxtest::kGain, 1.0f));
    // Must be restored, or later engines of this type would start with automation off. The checks
    // above are EXPECT, which carry on after a failure, so this line is still reached.
    TypeParam::Engine::setAutomationFeatureAvailable(true);
    e.applyAllOptions();
}

TYPED_TEST(HostAutomation, RefreshesAreOnlyPosted)
{
    // Declared before the engine, so the hooks are still in place while the engine is destroyed.
    kwxtest::ScopedPanelHooks hooks;
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kGain});
    m->fakePanel();
    e.setPluginAutomationFloat_0_1(kGainIndex, 0.5f);
    e.setPluginAutomationFloat(kGainIndex, 2.0f);
    // One posted refresh for each of the two sets and none drawn inside the call, which may come
    // from a thread other than the GUI's.
    EXPECT_EQ(kwxtest::PanelRefreshLog::instance().posted, 2);
    EXPECT_EQ(kwxtest::PanelRefreshLog::instance().drawnNow, 0);
}

TYPED_TEST(HostAutomation, EditGesturesReachTheWrapper)
{
    // The engine holds a pointer to the wrapper, so the wrapper is declared first and destroyed
    // last.
    RecordingWrapper w;
    typename TypeParam::Engine e(&w);
    // Press, three changes, release on one knob.
    e.beginEditGesture();
    EXPECT_TRUE(e.automationToHost(kwxtest::kVolume, 1.0f));
    EXPECT_TRUE(e.automationToHost(kwxtest::kVolume, 2.0f));
    EXPECT_TRUE(e.automationToHost(kwxtest::kVolume, 3.0f));
    e.endEditGesture();
    // The gesture opens with the first value, since a press alone does not yet say which parameter
    // will move. Events carry the host index, 2 for the volume, then the value and its bounds.
    const std::vector<std::string> drag = {
        "begin 2",
        "value 2 1.000000 -32.000000 32.000000",
        "value 2 2.000000 -32.000000 32.000000",
        "value 2 3.000000 -32.000000 32.000000",
        "end 2",
    };
    EXPECT_EQ(w.events, drag);

    // A switch click: one bool value, no gesture; whole numbers carry truncated bounds.
    w.events.clear();
    // Without a press beforehand, a change goes out as a bare value with no begin or end around
    // it.
    EXPECT_TRUE(e.automationToHost(kwxtest::kSwitch, true));
    EXPECT_TRUE(e.automationToHost(kwxtest::kIntKnob, 4));
    e.endEditGesture(); // nothing open: nothing sent
    EXPECT_EQ(w.events, (std::vector<std::string>{"bool 1 1", "int 0 4 0 10"}));

    // Press twice without release: the second press forces a new gesture.
    w.events.clear();
    e.beginEditGesture();
    e.automationToHost(kwxtest::kGain, 1.0f);
    e.beginEditGesture();
    e.automationToHost(kwxtest::kVolume, 1.0f);
    e.endEditGesture();
    // The events are begin 3, its value, begin 2, its value and end 2. ASSERT stops here on a
    // wrong count, before the indexing below could run past the end.
    ASSERT_EQ(w.events.size(), 5u);
    EXPECT_EQ(w.events[0], "begin 3");
    EXPECT_EQ(w.events[2], "begin 2");
    EXPECT_EQ(w.events[4], "end 2");

    // Parameters that are not host-automatable are refused.
    EXPECT_FALSE(e.automationToHost(kwxtest::kHighId, 1.0f));
    // Here the bool and int overloads meet ids outside the table; the line above covers the float
    // overload.
    EXPECT_FALSE(e.automationToHost(-1, true));
    EXPECT_FALSE(e.automationToHost(5000, 1));

    // Without a wrapper the reports fail and gestures do nothing.
    typename TypeParam::Engine bare;
    EXPECT_FALSE(bare.automationToHost(kwxtest::kVolume, 1.0f));
    bare.beginEditGesture();
    bare.endEditGesture();
}

TYPED_TEST(HostAutomation, ControlCallbackMakesTheGesture)
{
    // A knob press, two changes and the release, through the callback the
    // engine hands its panels' controls.
    RecordingWrapper w;
    typename TypeParam::Engine e(&w);
    kwxControlCallback* cb = e.getControlCallbacks();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb, e.getControlCallbacks()); // one per engine
    // Button down and up play the parts of beginEditGesture and endEditGesture; the moves in
    // between add no events of their own.
    cb->OncbOnMouseLeftClickDown();
    cb->OncbOnMouseMove();
    EXPECT_TRUE(e.automationToHost(kwxtest::kGain, 4.0f));
    cb->OncbOnMouseMove();
    EXPECT_TRUE(e.automationToHost(kwxtest::kGain, 5.0f));
    cb->OncbOnMouseLeftClickUp();
    const std::vector<std::string> expected = {
        "begin 3",
        "value 3 4.000000 0.000000 10.000000",
        "value 3 5.000000 0.000000 10.000000",
        "end 3",
    };
    EXPECT_EQ(w.events, expected);
    // A release without a change sends nothing.
    w.events.clear();
    // No value arrived, so no gesture was opened and the release has nothing to close.
    cb->OncbOnMouseLeftClickDown();
    cb->OncbOnMouseLeftClickUp();
    EXPECT_TRUE(w.events.empty());
}

TYPED_TEST(HostAutomation, ValuesAreAppliedInPlaceWithoutAllocating)
{
    typename TypeParam::Engine e;
    auto* m = e.addParamModule({kwxtest::kGain, kwxtest::kSwitch});
    e.createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    e.createNewMidiMap(0, kwxtest::kSwitch, 0x90, -1);
    // Starts counting after the engine, the module and the MIDI assignments exist, so their
    // allocations stay out of the result.
    kwxtest::AllocationCounter counter;
    e.setPluginAutomationFloat_0_1(kGainIndex, 0.25f);
    e.setPluginAutomationFloat(kSwitchIndex, 1.0f);
    (void)e.getHostAutomationFloat_0_1_Now(kGainIndex);
    (void)e.getHostAutomationFloat_Now(kSwitchIndex);
    // The low four bits are the channel and are ignored, so 0xB2 matches the entry for 0xB0 with
    // controller 1. Its top value 127 moves the gain to 10, replacing the 2.5 set by the host.
    e.processMidiMessage(0xB2, 1, 127);
    // The entry's -1 accepts any note, so note 40 matches. The switch, turned on by the host call
    // above, ends up off.
    e.processMidiMessage(0x90, 40, 64);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_FLOAT_EQ(m->floats[kwxtest::kGain], 10.0f);
    EXPECT_FALSE(m->bools[kwxtest::kSwitch]);
}
