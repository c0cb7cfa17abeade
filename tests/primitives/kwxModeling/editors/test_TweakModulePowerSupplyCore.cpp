// The power-supply editor's core: what opening corrects, the six templates as
// the sliders leave them, and the enabled state of the sliders.
#include "TweakModulePowerSupplyCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using Core = TweakModulePowerSupplyCore;

// The tests build a RECTIFIER_SET from a numbered template, spoil some fields, open a core on it,
// and read back both the record and the sliders. Opening corrects the record at once, and
// onTemplate and onSlider write straight into it, so no closing call is needed for an edit to
// land. The record is zeroed before the template is loaded, so that a word loadTemplate does not
// write has a known value.
RECTIFIER_SET record(int type)
{
    RECTIFIER_SET set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    kwxcPowerSupply<float, 0>::loadTemplate(type, set);
    return set;
}

std::int32_t word(const RECTIFIER_SET& set, int offset)
{
    // Copies four raw bytes at a byte offset, so a test sees the stored word itself, such as 2006
    // for an enable, and not its conversion to bool.
    std::int32_t w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&set) + offset, 4);
    return w;
}

TEST(TweakModulePowerSupplyCore, OpeningEnablesTheSupplyWithSagAQuarter)
{
    RECTIFIER_SET set = record(1);
    set.enabled = false;
    set.influence = 0.7f;
    Core core;
    core.setStruct(&set);
    EXPECT_EQ(word(set, 20), 2006);
    EXPECT_EQ(set.influence.getRaw(), 0.25f);
    EXPECT_EQ(core.slider(Core::kInfluence).getValue(), 0.25f);

    RECTIFIER_SET on = record(1);
    on.influence = 0.7f;
    Core other;
    other.setStruct(&on);
    EXPECT_EQ(on.influence.getRaw(), 0.7f); // an enabled supply keeps its sag
}

TEST(TweakModulePowerSupplyCore, OpeningCorrectsTheCapacitor)
{
    struct Case
    {
        // Zero, negative and NaN capacitors are replaced by 15, while one that is merely too large
        // is limited: 40 becomes 30. A small positive value such as 1 is kept.
        float stored, written;
    } cases[] = {
        {0.0f, 15.0f}, {-1.0f, 15.0f}, {std::numeric_limits<float>::quiet_NaN(), 15.0f},
        {40.0f, 30.0f}, {22.0f, 22.0f}, {1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        RECTIFIER_SET set = record(2);
        set.tapCapacitor = c.stored;
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(set.tapCapacitor.getRaw(), c.written) << c.stored;
    }
}

TEST(TweakModulePowerSupplyCore, TemplatesAsTheSlidersLeaveThem)
{
    struct Case
    {
        int n;
        float drain, charge;
        bool enabled;
    } cases[] = {
        {0, 0.005f, 0.0008f, false}, // 0.0 raised to the minimum, 1.0 lowered to the maximum
        {1, 0.025f, 0.0002f, true},  {2, 0.01f, 0.0002f, true},   {3, 0.04f, 0.0008f, true},
        {4, 0.02f, 0.0008f, true},   {5, 0.005f, 0.0008f, true},  // 0.001 raised to the minimum
    };
    for (const Case& c : cases) {
        RECTIFIER_SET set = record(3);
        // These values differ from what the template is expected to leave, so a field that
        // onTemplate failed to write would show.
        set.tapCapacitor = 27.0f;
        set.influence = 0.9f;
        set.reservedFlag = true;
        set.reserved[0] = 1234;
        Core core;
        core.setStruct(&set);
        core.onTemplate(c.n);
        EXPECT_EQ(int(set.type), c.n);
        EXPECT_EQ(word(set, 4), 0);
        EXPECT_EQ(set.drain.getRaw(), c.drain) << c.n;
        EXPECT_EQ(set.chargeSpeed.getRaw(), c.charge) << c.n;
        EXPECT_EQ(set.tapCapacitor.getRaw(), 15.0f);
        // This holds for template 0 too, whose sliders are disabled below: their state follows the
        // template number, not this word.
        EXPECT_EQ(word(set, 20), 2006);
        EXPECT_EQ(set.influence.getRaw(), 0.1f);
        EXPECT_EQ(int(set.reserved[0]), 1234); // words not listed are never touched
        EXPECT_EQ(core.templateSelection(), c.n);
        for (int i = 0; i < Core::kSliderCount; ++i)
            EXPECT_EQ(core.slider(i).enabled(), c.enabled) << c.n << " slider " << i;
        EXPECT_EQ(core.slider(Core::kDrain).getValue(), c.drain);
        EXPECT_EQ(core.slider(Core::kCharge).getValue(), c.charge);
    }
}

TEST(TweakModulePowerSupplyCore, ATemplateNumberOutsideTheListSelectsNothing)
{
    // The list ends at 5, so 6 is the first number past it.
    for (int n : {7, -1, 6}) {
        RECTIFIER_SET set = record(2);
        set.type = n;
        Core core;
        core.setStruct(&set);
        EXPECT_EQ(core.templateSelection(), -1) << n;
        EXPECT_TRUE(core.slidersEnabled()) << n;
        // Handlers take control ids, not slider indices: 10002 is the capacitor, 10000 the drain
        // and 10003 the influence.
        core.onSlider(10002, 20.0f);
        core.end(kwxEditorEnd::Done);
        // With no row selected, Done must not store the -1 as the type.
        EXPECT_EQ(int(set.type), n); // byte 0 kept
        EXPECT_EQ(set.tapCapacitor.getRaw(), 20.0f);
    }
}

TEST(TweakModulePowerSupplyCore, AnIdealSupplyOpensDisabledAndAnotherTemplateEnables)
{
    RECTIFIER_SET set = record(0);
    Core core;
    core.setStruct(&set);
    EXPECT_FALSE(core.slidersEnabled());
    EXPECT_EQ(core.templateSelection(), 0);
    core.onTemplate(4);
    EXPECT_TRUE(core.slidersEnabled());
    core.onSlider(10000, 0.3f);
    core.onSlider(10003, 0.6f);
    EXPECT_EQ(set.drain.getRaw(), 0.3f);
    EXPECT_EQ(set.influence.getRaw(), 0.6f);
    core.end(kwxEditorEnd::CloseBox); // keeps every edit
    EXPECT_EQ(set.drain.getRaw(), 0.3f);
}

} // namespace
