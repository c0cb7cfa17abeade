// The Zephron amplifier's record, parameters, preset exchange and tweak list.
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <wx/gdicmn.h>

#include "amp_tarvexZephron.h"
#include "kvnZephronTestKit.h"

namespace {

// Gives every test its own module on a fake engine of matching precision, along with helpers that
// read a parameter and fail the test if the module does not handle it.
template <typename E>
class Zephron : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Module = amp_tarvexZephron<T, E::kQ>;
    // The rig declares its engine before its module, so the engine exists when the module receives
    // its address and is destroyed after it.
    std::unique_ptr<ModuleOnEngine<Module, E>> rig = std::make_unique<ModuleOnEngine<Module, E>>();
    Module& m() { return rig->module; }
    // The start value of -123 makes a read that is reported as handled but writes nothing stand
    // out from a real setting.
    float readF(int id)
    {
        float v = -123.0f;
        EXPECT_TRUE(m().paramFromCore(id, v));
        return v;
    }
    bool readB(int id)
    {
        bool v = false;
        EXPECT_TRUE(m().paramFromCore(id, v));
        return v;
    }
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;
TYPED_TEST_SUITE(Zephron, Engines);

// A byte offset into the module's record and the float expected there.
struct FieldCase
{
    int offset;
    float value;
};

} // namespace

TYPED_TEST(Zephron, IdentityAndSizes)
{
    // The fixture is a template base class, so its members have to be reached through this.
    auto& m = this->m();
    EXPECT_STREQ(m.getName(), "amp_tarvexZephron");
    EXPECT_EQ(m.getCategory(), 4);
    EXPECT_EQ(m.OnGetPresetSize(), 2696);
    EXPECT_EQ(m.OnDefaultProcessingChannels(), 1);
    EXPECT_EQ(m.prefersDefaultCabinet(), wxString::FromUTF8("Tarvex Collection/Zephron 4x12/dx20 (a).ewav"));
    wxPoint where(0, 0);
    EXPECT_EQ(m.OnGetGUI(nullptr, where), nullptr);
}

TYPED_TEST(Zephron, FactoryRecordBytes)
{
    // The record is read as raw bytes because presets are copied to and from it that way: a field
    // that moved would change the meaning of stored presets even if its name and value stayed the
    // same.
    const void* r = &this->m().record;
    EXPECT_EQ(rawInt(r, 0), 2006);
    const FieldCase floats[] = {
        {2068, 10.0f}, {2072, 5.0f}, {2076, 10.0f}, {2080, 7.0f}, {2084, 9.0f}, {2088, 5.0f},
        {2092, 5.0f},  {2096, 5.0f}, {2180, 1.0f},  {2184, 0.0f}, {2324, 0.3f},
        // tone stacks: clean, crunch, lead
        {1624, 5.0f}, {1628, 5.0f}, {1632, 5.0f}, {1772, 5.0f}, {1776, 5.0f}, {1780, 5.0f},
        {1920, 5.5f}, {1924, 4.0f}, {1928, 7.0f},
        // rectifier template 4 with a 5 uF tap capacitor
        {2100 + 8, 0.02f}, {2100 + 12, 0.0008f}, {2100 + 16, 5.0f}, {2100 + 24, 0.1f},
        // transformer template 5
        {2188 + 4, 10.0f}, {2188 + 8, 12000.0f}, {2188 + 12, 0.05f}, {2188 + 16, -1.0f}, {2188 + 20, 0.0003f},
        // diode gate pot position
        {2276 + 8, 3.0f},
    };
    for (const FieldCase& c : floats)
        EXPECT_EQ(rawFloat(r, c.offset), c.value) << "offset " << c.offset;
    // The three tone stacks lie 148 bytes apart, at 1624, 1772 and 1920. The third ends at 1920 +
    // 148 = 2068, where the first of the single floats above is read.
    EXPECT_EQ(rawInt(r, 1624 + 16), 22);
    EXPECT_EQ(rawInt(r, 1772 + 16), 20);
    EXPECT_EQ(rawInt(r, 1920 + 16), 20);
    EXPECT_EQ(rawInt(r, 2100), 4);
    EXPECT_EQ(rawInt(r, 2100 + 4), 0);
    EXPECT_EQ(rawInt(r, 2100 + 20), 2006);
    EXPECT_EQ(rawInt(r, 2188), 5);
    EXPECT_EQ(rawInt(r, 2264), 0);
    EXPECT_EQ(rawInt(r, 2268), 2006);
    EXPECT_EQ(rawInt(r, 2272), 0);
    // These 32 integers close the record: the last one starts at 2568 + 4 * 31 = 2692 and ends at
    // 2696, the preset size.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(rawInt(r, 2568 + 4 * k), 0);
}

TYPED_TEST(Zephron, FactoryTubeChanges)
{
    const void* r = &this->m().record;
    // Record offsets of V1A, V1B, V2A, V2B, V3A, V3B, LTP+, LTP-, output.
    const int base[9] = {4, 184, 364, 544, 724, 904, 1084, 1264, 1444};
    // All arrays here are indexed by tube in the order of base. The tube records are 180 bytes
    // apart, so the output tube, number 8, starts at 4 + 8 * 180 = 1444.
    const int tmpl[9] = {1, 1, 1, 1, 1, 1, 1, 1, 15};
    const float coupling[8] = {17, 15, 78, 10, 30, 5, 19.5f, 10.5f};
    const float vpp[9] = {340, 340, 340, 340, 340, 340, 380, 380, 480};
    const float rk[9] = {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.0f, 1.0f, 0.0f};
    const float rp[9] = {100, 150, 100, 150, 100, 100, 82, 100, 1.0f};
    const float ck[6] = {1.25f, 22, 22, 22, 0.022f, 22};
    const float rg[8] = {1, 1, 500, 1, 1, 1, 27, 27};
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rawInt(r, base[k]), tmpl[k]);
        // The coupling and rg arrays have no element for the output tube, and ck stops after the
        // six triodes, so these guards also keep the reads inside the arrays.
        if (k < 8) {
            EXPECT_EQ(rawFloat(r, base[k] + 24), coupling[k]);
            EXPECT_EQ(rawFloat(r, base[k] + 112), rg[k]);
        }
        EXPECT_EQ(rawFloat(r, base[k] + 40), vpp[k]);
        EXPECT_EQ(rawFloat(r, base[k] + 88), rk[k]);
        EXPECT_EQ(rawFloat(r, base[k] + 96), rp[k]);
        if (k < 6) {
            EXPECT_EQ(rawFloat(r, base[k] + 92), ck[k]);
        }
    }
    // From here on come fields checked for single tubes, addressed as the tube's base plus the
    // field's offset.
    EXPECT_EQ(rawFloat(r, 4 + 76), 1.4f);
    EXPECT_EQ(rawFloat(r, 1084 + 72), 0.0f);
    for (int k : {1084, 1264}) {
        EXPECT_EQ(rawFloat(r, k + 116), -6.0f);
        EXPECT_EQ(rawInt(r, k + 124), 2006);
    }
    EXPECT_EQ(rawFloat(r, 1444 + 56), 0.99f);
    EXPECT_EQ(rawInt(r, 1444 + 60), 2);
    EXPECT_EQ(rawFloat(r, 1444 + 92), 0.01f);
}

TYPED_TEST(Zephron, FreshReadBack)
{
    // 106 and 107 answer for the selected channel, which is crunch on a fresh module, as 181 shows
    // below. Hence 5 and 9, the crunch gain and volume; the ultra channel would give 10 and 7.
    EXPECT_EQ(this->readF(106), 5.0f);
    EXPECT_EQ(this->readF(107), 9.0f);
    EXPECT_EQ(this->readF(23), 5.0f);
    EXPECT_EQ(this->readF(248), 0.0f);
    EXPECT_EQ(this->readF(28), 0.0f);
    EXPECT_EQ(this->readF(244), 5.0f);
    EXPECT_EQ(this->readF(2), 5.0f);
    EXPECT_FALSE(this->readB(180));
    EXPECT_TRUE(this->readB(181));
    EXPECT_FALSE(this->readB(182));
}

TYPED_TEST(Zephron, OutputAndMasterLaws)
{
    using T = typename TestFixture::T;
    auto& m = this->m();
    m.prepare();
    // The output gain is exp((level - 32) / 8.656). The factory level 0 gives exp(-3.697), about
    // 0.0248, and level 32 gives exactly 1.
    EXPECT_NEAR(double(m.outputGain), std::exp(-32.0 / 8.656), 1e-6);
    EXPECT_NEAR(double(m.outputGain), 0.0248, 5e-5);
    // The master gain is a tenth of the control: 5 gives 0.5 and the limit of 12 gives 1.2.
    EXPECT_NEAR(double(m.masterGain), 0.5, 1e-7);
    EXPECT_TRUE(m.paramToCore(248, 32.0f));
    EXPECT_EQ(m.outputGain, T(1));
    // Above the control's top the stored value stays, the gain stays at the top.
    EXPECT_TRUE(m.paramToCore(28, 40.0f));
    EXPECT_EQ(m.outputGain, T(1));
    // 40 was written through 28 and is read through 248, so both identifiers reach the same stored
    // level.
    EXPECT_EQ(this->readF(248), 40.0f);
    // The master law holds up to 12; a stored 1e30 works as 12.
    EXPECT_TRUE(m.paramToCore(23, 1e30f));
    EXPECT_NEAR(double(m.masterGain), 1.2, 1e-6);
    EXPECT_TRUE(m.paramToCore(23, 12.0f));
    EXPECT_NEAR(double(m.masterGain), 1.2, 1e-6);
    // A NaN arrives stored as it came and is used as 0.5.
    EXPECT_TRUE(m.paramToCore(23, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(m.record.master.getRaw()));
    EXPECT_NEAR(double(m.masterGain), 0.05, 1e-7);
    // Reading the parameter gives the value in use, while getRaw above shows the NaN that is
    // really stored.
    EXPECT_EQ(this->readF(23), 0.5f);
    // The output level stays finite whatever arrives.
    EXPECT_TRUE(m.paramToCore(248, 1e30f));
    EXPECT_TRUE(std::isfinite(m.outputGain));
    EXPECT_TRUE(m.paramToCore(248, -FLT_MAX));
    // The exponent is so far below zero that the exponential underflows to exactly 0, which is why
    // no tolerance is needed.
    EXPECT_EQ(m.outputGain, T(0));
}

TYPED_TEST(Zephron, GainLaws)
{
    auto& m = this->m();
    m.prepare();
    struct Case
    {
        int channel; // parameter selecting it
        int id;
        float value;
        bool first;
        double expected;
    };
    // The expected values follow base^((10 - v) / 5) with v held to 0...10. Crunch gain has base
    // 0.15: 5 gives 0.15, 15 counts as 10 and gives 1, and -3 counts as 0 and gives 0.15^2 =
    // 0.0225. Both ultra controls have base 0.3, so 0 gives 0.09 and 5 gives 0.3.
    const Case cases[] = {
        {181, 106, 5.0f, true, std::pow(0.15, 1.0)},  {181, 106, 15.0f, true, 1.0},
        {181, 106, -3.0f, true, 0.0225},              {181, 107, 10.0f, false, 1.0},
        {180, 106, 0.0f, true, 0.09},                 {180, 106, 10.0f, true, 1.0},
        {180, 107, 0.0f, false, 0.09},                {180, 107, 5.0f, false, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One module serves all the cases and 106 and 107 act on the selected channel, so the
        // channel has to be chosen before the value is sent.
        EXPECT_TRUE(m.paramToCore(c.channel, true));
        EXPECT_TRUE(m.paramToCore(c.id, c.value));
        const double got = c.first ? double(m.firstGainFactor) : double(m.secondGainFactor);
        EXPECT_NEAR(got, c.expected, 1e-6);
    }
}

TYPED_TEST(Zephron, ChannelFollowingParameters)
{
    auto& m = this->m();
    m.prepare();
    // Clean: 106 is the clean volume only.
    EXPECT_TRUE(m.paramToCore(182, true));
    // Selecting one channel must also drop the one that was active, here the factory's crunch.
    EXPECT_TRUE(m.cleanActive);
    EXPECT_FALSE(this->readB(181));
    EXPECT_TRUE(m.paramToCore(106, 7.0f));
    EXPECT_EQ(m.record.cleanVolume.getRaw(), 7.0f);
    EXPECT_EQ(m.record.crunchGain.getRaw(), 5.0f);
    EXPECT_EQ(m.record.ultraGain.getRaw(), 10.0f);
    // 107 on clean stores nothing and reads back what the caller passed.
    EXPECT_TRUE(m.paramToCore(107, 3.0f));
    EXPECT_EQ(m.record.crunchVolume.getRaw(), 9.0f);
    EXPECT_EQ(m.record.ultraVolume.getRaw(), 7.0f);
    float v = 42.0f;
    EXPECT_TRUE(m.paramFromCore(107, v));
    EXPECT_EQ(v, 42.0f);
    // Tone knobs go to the selected channel's stack.
    EXPECT_TRUE(m.paramToCore(246, 8.0f));
    EXPECT_EQ(m.record.tonestackClean.treble.getRaw(), 8.0f);
    EXPECT_EQ(m.record.tonestackCrunch.treble.getRaw(), 5.0f);
    // The tone stack that does the processing must show the same 8 as the preset record, otherwise
    // the knob would be stored but not heard.
    EXPECT_EQ(m.toneStackClean.record.treble.getRaw(), 8.0f);
    // Ultra: the lead stack and the ultra fields.
    EXPECT_TRUE(m.paramToCore(180, true));
    EXPECT_TRUE(m.ultraActive);
    EXPECT_FALSE(m.cleanActive);
    EXPECT_TRUE(m.paramToCore(3, 2.0f));
    EXPECT_EQ(m.record.tonestackLead.treble.getRaw(), 2.0f);
    // 3 and 246 address the same treble: the 2 written through 3 comes back through 246. Likewise
    // 107, silent on clean, now answers with the ultra volume of 7.
    EXPECT_EQ(this->readF(246), 2.0f);
    EXPECT_EQ(this->readF(107), 7.0f);
    // Selecting with false clears every flag: nothing is stored, all still handled.
    EXPECT_TRUE(m.paramToCore(182, false));
    EXPECT_FALSE(this->readB(180));
    EXPECT_FALSE(this->readB(181));
    EXPECT_FALSE(this->readB(182));
    EXPECT_FALSE(m.cleanActive || m.crunchActive || m.ultraActive);
    EXPECT_TRUE(m.paramToCore(244, 9.0f));
    EXPECT_TRUE(m.paramToCore(106, 1.0f));
    // 5.5 and 5 are still the factory values, so neither the 9 nor the 1 sent above was stored.
    EXPECT_EQ(m.record.tonestackLead.bass.getRaw(), 5.5f);
    EXPECT_EQ(m.record.crunchGain.getRaw(), 5.0f);
    v = 11.0f;
    EXPECT_TRUE(m.paramFromCore(244, v));
    EXPECT_EQ(v, 11.0f);
    // No channel: the drive path runs the crunch law.
    EXPECT_NEAR(double(m.firstGainFactor), 0.15, 1e-6);
}

TYPED_TEST(Zephron, UnhandledIdentifiers)
{
    auto& m = this->m();
    float f = 1.0f;
    int i = 0;
    bool b = false;
    // The hooks are called directly here, so the result is the module's own answer.
    for (int id : {4, 260, 19, 999}) {
        EXPECT_FALSE(m.OnParamToCore(id, 1.0f, 0, true)) << id;
        EXPECT_FALSE(m.OnParamFromCore(id, f, i, b)) << id;
    }
    EXPECT_FALSE(m.OnParamToCore(114, 0.0f, 0, false));
    // A refused read must leave the caller's variable as it was.
    EXPECT_EQ(f, 1.0f);
}

TYPED_TEST(Zephron, PresetExchange)
{
    auto& m = this->m();
    // The returned block belongs to the caller and is released as an array.
    std::unique_ptr<char[]> fresh(m.OnGetPreset());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::memcmp(fresh.get(), &m.record, 2696), 0);

    // A longer block contributes its first 2696 bytes.
    std::vector<char> big(3000, 0x11);
    EXPECT_TRUE(m.OnSetPreset(big.data(), 3000));
    // The last four bytes of the record carry the pattern, so the copy ran right up to 2696; the
    // other 304 bytes of the block are left out.
    EXPECT_EQ(rawInt(&m.record, 2692), 0x11111111);
    // A short block replaces its bytes and keeps the rest.
    EXPECT_TRUE(m.OnSetPreset(fresh.get(), 2696));
    std::vector<char> small(100, 0x22);
    EXPECT_TRUE(m.OnSetPreset(small.data(), 100));
    EXPECT_EQ(static_cast<unsigned char>(reinterpret_cast<char*>(&m.record)[99]), 0x22);
    // 100 + 2596 = 2696, so this compares everything behind the replaced bytes up to the end of
    // the record.
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&m.record) + 100, fresh.get() + 100, 2596), 0);
    // A negative size still counts as handled and is not reported as a failure.
    EXPECT_TRUE(m.OnSetPreset(small.data(), -5));

    // Through the base: a block of the current size round-trips.
    std::unique_ptr<char[]> block(m.getPreset(10));
    // The block was taken while the first 100 bytes of the record were still 0x22. The reset that
    // follows makes the final match depend on setPreset and not on leftover content.
    const int size = m.getPresetSize(10);
    EXPECT_TRUE(m.resetPreset());
    EXPECT_TRUE(m.setPreset(block.get(), size, 10));
    // The record is looked for in the last 2696 bytes of the block, behind whatever the base class
    // puts in front of it.
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&m.record), block.get() + (size - 2696), 100), 0);
}

TYPED_TEST(Zephron, TweakList)
{
    auto& m = this->m();
    EXPECT_EQ(m.setupTweakableList(nullptr), 1);
    const auto& e = m.tweakList.entries;
    ASSERT_EQ(e.size(), 31u);
    // Labels, columns and types are parallel arrays in list order, so a new entry has to be added
    // at the same position in all three. The entries without a label are all of type 11.
    const char* labels[31] = {"Triode (V1B)",
                              "Tonestack Clean",
                              "",
                              "Clean Gain",
                              "Crunch & Lead Gain",
                              "Triode (V1A)",
                              "",
                              "Triode (V2B)",
                              "",
                              "",
                              "",
                              "Triode (V2A)",
                              "",
                              "Tonestack Lead",
                              "",
                              "Tonestack Crunch",
                              "",
                              "Lead & Crunch Volume",
                              "",
                              "Triode (V3B)",
                              "Channel merge",
                              "",
                              "Triode (V3A)",
                              "Master Volume",
                              "LTP (Positive input)",
                              "LTP (Negative input)",
                              "Output stage",
                              "Power supply",
                              "Output transformer",
                              "Feedback loop (NFB)",
                              "Signal input / output"};
    // Entries that share a number stand in the same column, such as the clean tone stack and its
    // neighbour in column 1. The last four have -1 and take no column.
    const int columns[31] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8,
                             9, 9, 10, 10, 11, 12, 12, 13, 14, 14, 15, -1, -1, -1, -1};
    const int types[31] = {15, 16, 11, 11, 11, 15, 11, 15, 11, 11, 11, 15, 11, 16, 11, 16,
                           11, 11, 11, 15, 11, 11, 15, 11, 15, 15, 15, 14, 18, 19, 24};
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e[k].label, labels[k]);
        EXPECT_EQ(e[k].column, columns[k]);
        EXPECT_EQ(e[k].type, types[k]);
    }
    // Columns 0 to 15 are used, so the counter ends at the next free one.
    EXPECT_EQ(m.tweakList.tweakColumn, 16);
    EXPECT_EQ(e[0].picture, "tweak_tube_v2.png");
    EXPECT_EQ(e[26].picture, "tweak_pentode.png");
    EXPECT_EQ(e[20].picture, "tweak_add_2.png");
    EXPECT_EQ(e[2].picture, "tweak_arrow_right.png");
    // The entry points at the module's live record and not at a copy, so the module must outlive
    // the list's use.
    EXPECT_EQ(e[0].record, &m.record.tubeV1B);
    // The cast selects the interface part of the stage, whose address may differ from that of the
    // whole object.
    EXPECT_EQ(e[0].processor, static_cast<II_kwxcTube*>(&m.stageV1B));
    EXPECT_EQ(e[29].record, &m.record.feedbackAmount);
    EXPECT_EQ(e[30].processor, static_cast<II_kwxcSignalIO*>(&m.signalBank));
    // A second call rebuilds the list rather than growing it.
    m.setupTweakableList(nullptr);
    EXPECT_EQ(m.tweakList.entries.size(), 31u);
}

TYPED_TEST(Zephron, TheOpenOverviewGetsTheEntries)
{
    auto& m = this->m();
    int token = 0;
    kwxTweakList overview;
    // The address of token stands in for an open dialog. The call must return 1, as
    // setupTweakableList does, and fill the module's own list as well as the overview.
    EXPECT_EQ(kwxFillTweakOverview(overview, &m, kwxTestDialog(&token)), 1);
    EXPECT_EQ(m.tweakList.entries.size(), 31u);
    kwxExpectOverviewCarries(overview, m.tweakList);
}
