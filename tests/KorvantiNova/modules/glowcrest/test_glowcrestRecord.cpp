// The shared record: factory values, the parameter mapping of each module and
// the preset operations.
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "KvnRegister_glowcrest.h"
#include "MODULE_CORE_INFO.h"
#include "glowcrestTestSupport.h"
#include "kwxFilterMath.h"

using namespace glowtest;

namespace {

// Compares the amp, pre and power modules with the record type they share. A test builds a Rig,
// changes its module through paramToCore, a preset block or a direct record write, then reads the
// outcome through paramFromCore, the record itself or a derived member such as outputGain. Float
// and bool parameters use separate overloads, which getF and getB select by the type of the
// variable they pass. After a direct record write the tests run prepare again before they look at
// derived values. Whole records and tube sets are compared byte by byte, so a stray change in an
// unrelated field also fails.
float getF(II_miscCoreAccess& m, int id, bool* handled = nullptr)
{
    // No expected value in these tests is -777, so a refused identifier, which must leave v
    // untouched, can be told apart from one that really returned 0.
    float v = -777.0f;
    const bool h = m.paramFromCore(id, v);
    if (handled != nullptr)
        *handled = h;
    return v;
}

bool getB(II_miscCoreAccess& m, int id)
{
    bool v = false;
    // Not fatal: an identifier that is not handled as a bool marks the test as failed, and the
    // remaining checks still run.
    EXPECT_TRUE(m.paramFromCore(id, v)) << id;
    return v;
}

// One table row: a parameter identifier and the exact value paramFromCore must give for it,
// compared without a tolerance.
struct FloatRead
{
    int id;
    float expected;
};

} // namespace

TEST(GlowcrestRecord, AmpReadsBackFactoryDefaults)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    EXPECT_TRUE(getB(m, 4));
    EXPECT_TRUE(getB(m, 19));
    EXPECT_FALSE(getB(m, 20));
    EXPECT_FALSE(getB(m, 21));
    // Identifier 4 reads true, so 106 and 244 to 246 show the clean channel here. Identifiers 1, 2
    // and 3 must give the same 8, 4 and 6 as 244, 245 and 246. Identifier 162 is in percent, while
    // the record keeps a tenth of it: 50 is stored as 5.
    const FloatRead reads[] = {{106, 2.0f}, {107, 5.0f}, {244, 8.0f}, {245, 4.0f}, {246, 6.0f}, {1, 8.0f},
                               {2, 4.0f},   {3, 6.0f},   {162, 50.0f}, {248, 0.0f}, {28, 0.0f}, {247, 10.0f},
                               {261, 10.0f}};
    for (const FloatRead& r : reads) {
        bool handled = false;
        EXPECT_EQ(getF(m, r.id, &handled), r.expected) << r.id;
        EXPECT_TRUE(handled) << r.id;
    }
    EXPECT_STREQ(m.getName(), "amp_tarvexGlowcrest");
    EXPECT_EQ(m.getCategory(), 4);
    EXPECT_EQ(m.getCurrentProcessingChannels(), 1);
    EXPECT_EQ(m.prefersDefaultCabinet(), "Tarvex Collection/Glowcrest 4x12/dx10 (b).ewav");
}

TEST(GlowcrestRecord, AmpFactoryRecordWords)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    const PRESET_TARVEXGLOWCREST& r = rig.module->record;
    // The record's fields are wrappers, not plain numbers, so each check converts to the type it
    // compares. getRaw, used further down, gives the stored value without replacing NaN.
    EXPECT_EQ(float(r.signalIO.inputLevel), 0.08f);
    EXPECT_EQ(float(r.feedbackTrim), 1.0f);
    EXPECT_EQ(int(r.tonestackClean.type), 18);
    EXPECT_EQ(int(r.tonestackLead.type), 19);
    EXPECT_EQ(float(r.tonestackLead.treble), 7.0f);
    EXPECT_EQ(int(r.tubeV1A.tubeType), 1);
    EXPECT_EQ(float(r.tubeV1A.couplingFrequency), 17.0f);
    EXPECT_EQ(float(r.tubeV1A.gridResistor), 50.0f);
    EXPECT_EQ(float(r.tubeV2B.vpp), 420.0f);
    EXPECT_EQ(float(r.tubeV3A.plateLoad), 220.0f);
    EXPECT_TRUE(bool(r.tubeV3B.normaliseGain));
    EXPECT_EQ(int(r.tubeOutputStage.tubeType), 10);
    EXPECT_EQ(int(r.tubeOutputStage.configuration), 2);
    EXPECT_EQ(float(r.tubeOutputStage.classAB), 0.25f);
    // V1B Cap is V1B No Cap with its cathode capacitor and bypass changed.
    TUBE_SET cap = r.tubeV1BCap;
    EXPECT_EQ(float(cap.cathodeCapacitor), 0.47f);
    EXPECT_FALSE(bool(cap.noCathodeCapacitor));
    EXPECT_TRUE(bool(r.tubeV1BNoCap.noCathodeCapacitor));
    // cap is a local copy, so the module's record stays as it was. Once the two capacitor fields
    // are set to the V1B No Cap values, equal bytes prove that no other field differs between the
    // two sets.
    cap.cathodeCapacitor = float(r.tubeV1BNoCap.cathodeCapacitor);
    cap.noCathodeCapacitor = true;
    EXPECT_EQ(std::memcmp(&cap, &r.tubeV1BNoCap, sizeof cap), 0);
    // Rectifier template 4 with the amplifier's words.
    EXPECT_EQ(int(r.rectifier.type), 4);
    EXPECT_EQ(float(r.rectifier.drain), 0.005f);
    EXPECT_EQ(float(r.rectifier.chargeSpeed), 0.0008f);
    EXPECT_EQ(float(r.rectifier.tapCapacitor), 15.0f);
    EXPECT_TRUE(bool(r.rectifier.enabled));
    EXPECT_EQ(float(r.rectifier.influence), 0.0f);
    EXPECT_EQ(int(r.transformer.matching), 5);
    EXPECT_EQ(float(r.transformer.secondaryLowPass), 10000.0f);
    EXPECT_EQ(float(r.transformer.matchingCoefficient), 0.31f);
    EXPECT_EQ(float(r.diodeGate.potPosition), 5.0f);
    EXPECT_EQ(float(r.diodeGate.loadGainDb), -3.5f);
    EXPECT_TRUE(bool(r.reverb.nameIsRelative));
    EXPECT_TRUE(bool(r.reverb.halfRate));

    // The block is a new array owned by the caller, hence the delete[] below. The fixed offsets
    // pin the byte layout: moving or resizing a field ahead of the reverb name would shift it away
    // from 2232 and break stored presets.
    char* block = rig.module->OnGetPreset();
    EXPECT_STREQ(block + 2232, "Amps/Glowcrest.ewav");
    // The last 128 bytes of the 2696 byte record must be zero in a factory preset.
    for (int i = 2568; i < 2696; ++i)
        EXPECT_EQ(block[i], 0) << i;
    delete[] block;
}

TEST(GlowcrestRecord, PreampAndPowerDefaults)
{
    Rig<pre_tarvexGlowcrest, float, 0> pre;
    auto& p = *pre.module;
    const FloatRead preReads[] = {{106, 10.0f}, {244, 6.0f}, {246, 10.0f}, {162, 0.0f}, {248, 0.0f}};
    for (const FloatRead& r : preReads)
        EXPECT_EQ(getF(p, r.id), r.expected) << r.id;
    // The preamp refuses these identifiers, although the amplifier answers 247 and 261. The value
    // must still be -777, so a refusal may not write to its output argument.
    for (int id : {247, 261, 23, 999}) {
        bool handled = true;
        EXPECT_EQ(getF(p, id, &handled), -777.0f);
        EXPECT_FALSE(handled) << id;
    }
    EXPECT_EQ(float(p.record.signalIO.inputLevel), 0.02f);
    EXPECT_EQ(float(p.record.tubeV1BCap.vpp), 340.0f);
    EXPECT_EQ(float(p.record.tubeV3A.plateLoad), 400.0f);
    EXPECT_EQ(float(p.record.rectifier.drain), 0.02f);
    EXPECT_EQ(float(p.record.rectifier.tapCapacitor), 5.0f);
    EXPECT_EQ(float(p.record.rectifier.influence), 0.1f);
    EXPECT_EQ(p.getCategory(), 0);
    EXPECT_EQ(p.prefersDefaultCabinet(), "");

    Rig<power_tarvexGlowcrest, float, 0> pow;
    auto& w = *pow.module;
    const FloatRead powReads[] = {{248, 0.0f}, {28, 0.0f}, {247, 5.0f}, {261, 5.0f}};
    for (const FloatRead& r : powReads)
        EXPECT_EQ(getF(w, r.id), r.expected) << r.id;
    // The power amp has no reverb, tone or gain parameter, so identifiers that the other two
    // modules answer are refused here.
    for (int id : {162, 244, 106}) {
        bool handled = true;
        getF(w, id, &handled);
        EXPECT_FALSE(handled) << id;
    }
    EXPECT_STREQ(w.getName(), "power_tarvexGlowcrest");
    EXPECT_EQ(w.getCategory(), 2);
    EXPECT_EQ(float(w.record.signalIO.inputLevel), 10.0f);
    // The power amp uses the same record type but leaves the preamp tube sets zeroed. V3A, which
    // it does run, carries real values, as the cathode capacitor below shows.
    const TUBE_SET zero{};
    EXPECT_EQ(std::memcmp(&w.record.tubeV1A, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&w.record.tubeV2B, &zero, sizeof zero), 0);
    EXPECT_EQ(float(w.record.transformer.fluxLeakage), 0.0003f);
    EXPECT_EQ(float(w.record.tubeV3A.cathodeCapacitor), 22.0f);
}

TEST(GlowcrestRecord, ChannelDependentFields)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    // With the clean channel selected, 244 must write the clean bass and leave the lead bass at
    // its factory 6.
    ASSERT_TRUE(m.paramToCore(244, 3.0f));
    EXPECT_EQ(float(m.record.tonestackClean.bass), 3.0f);
    EXPECT_EQ(float(m.record.tonestackLead.bass), 6.0f);
    // Identifier 4 set to false selects the lead channel. The same identifiers now read other
    // fields: 106 goes from the clean gain 2 to the lead gain 5, and 244 from the 3 just written
    // to 6.
    ASSERT_TRUE(m.paramToCore(4, false));
    EXPECT_FALSE(m.cleanSelected);
    EXPECT_EQ(getF(m, 106), 5.0f);
    EXPECT_EQ(getF(m, 244), 6.0f);
    EXPECT_EQ(getF(m, 245), 4.0f);
    EXPECT_EQ(getF(m, 246), 7.0f);
    // The write follows the selected channel too, so the clean gain keeps its 2 while the lead
    // gain becomes 7.5.
    ASSERT_TRUE(m.paramToCore(106, 7.5f));
    EXPECT_EQ(float(m.record.leadGain), 7.5f);
    EXPECT_EQ(float(m.record.cleanGain), 2.0f);
    EXPECT_EQ(float(m.record.tonestackLead.bass), 6.0f);
}

TEST(GlowcrestRecord, ApplyParamsLaws)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    // Prepared first, so that the later paramToCore calls have to update the derived factors at
    // once, without another prepare.
    m.prepare();
    // Clean gain 2: the 0.15 taper at 0.2.
    EXPECT_NEAR(m.cleanGainFactor, std::pow(0.15, 2.0 * 0.8), 1e-6);
    m.paramToCore(4, false);
    m.paramToCore(106, 4.0f);
    // Lead gain 4 is position 0.4 on a 0.3 taper: 0.3 to the power 2 * (1 - 0.4) = 1.2 gives about
    // 0.236.
    EXPECT_NEAR(m.leadGainFactor, std::pow(0.3, 2.0 * 0.6), 1e-6);
    struct Case
    {
        float second;
        bool boost;
    };
    // Recomputes the second volume as a loaded divider, over both ends of the knob and both boost
    // states. At 5 without boost, t is 0.15, so the lower part is 150k parallel to 150k = 75k and
    // the upper part 850k parallel to 3.9M, about 698k: the ratio is about 0.097. With boost the
    // lower part stays near 150k and the ratio rises to about 0.177.
    for (const Case& c : {Case{5.0f, false}, Case{5.0f, true}, Case{10.0f, false}, Case{0.0f, true}}) {
        m.paramToCore(20, c.boost);
        m.paramToCore(107, c.second);
        const double t = std::pow(0.15, 2.0 * (1.0 - c.second / 10.0));
        const double shunt = c.boost ? 1e8 : 150000.0;
        const double a = t * 1e6, b = (1.0 - t) * 1e6;
        const double lower = a > 0 ? 1.0 / (1.0 / a + 1.0 / shunt) : 1.0;
        // At knob 10, t is 1 and b is 0. The upper part then counts as 1 ohm, which avoids the
        // division by zero and keeps the ratio just below 1. The lower part has the same guard for
        // a = 0.
        const double upper = b > 0 ? 1.0 / (1.0 / b + 1.0 / 3.9e6) : 1.0;
        EXPECT_NEAR(m.leadVolumeRatio, lower / (upper + lower), 1e-5) << c.second << c.boost;
        // The tone stack is loaded by the whole divider, so its load resistance must follow the
        // knob and the boost switch as well. The tolerance is relative because the sum varies with
        // both.
        EXPECT_NEAR(m.leadTonestack.loadResistance, upper + lower, (upper + lower) * 1e-5);
    }
}

TEST(GlowcrestRecord, ReverbMapping)
{
    // The law is 0.3 to the power 2 * (1 - percent / 100). Percent 50 gives 0.3 and percent 0
    // gives 0.09, so the gain alone never mutes the reverb.
    EXPECT_NEAR(glowcrestReverbWetGain(0.3f), 0.0907, 5e-5);
    EXPECT_NEAR(glowcrestReverbWetGain(0.0f), 0.09, 1e-6);
    EXPECT_NEAR(glowcrestReverbWetGain(50.0f), 0.3, 1e-6);
    // The position is limited to 1. Unlimited, 150 percent would give 0.3 to the power -1, about
    // 3.3.
    EXPECT_EQ(glowcrestReverbWetGain(150.0f), 1.0f);
    // NaN becomes 0.5 on the record's 0 to 10 scale, which is position 0.05 and so the exponent 2
    // * 0.95.
    EXPECT_NEAR(glowcrestReverbWetGain(std::numeric_limits<float>::quiet_NaN()), std::pow(0.3, 2 * 0.95), 1e-6);

    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    // Before the first prepare only the record changes.
    ASSERT_TRUE(m.paramToCore(162, 150.0f));
    // The record takes 150 percent as 15 without limiting it, so the value reads back as it was
    // given. The limit applies to the gain derived from it.
    EXPECT_EQ(float(m.record.reverb.wet), 15.0f);
    EXPECT_EQ(getF(m, 162), 150.0f);
    EXPECT_EQ(m.reverbConvolver, nullptr);
    ASSERT_TRUE(m.paramToCore(162, 0.2f));
    EXPECT_FLOAT_EQ(float(m.record.reverb.wet), 0.02f);
}

TEST(GlowcrestRecord, OutputGainPerModule)
{
    // The level law is exp((value - offset) / 8.656), with offset 16 for the amplifier and the
    // power amp and 5 for the preamp. At the factory value 0 that gives about 0.1575 and 0.5612.
    const double amp0 = std::exp(-16.0 / 8.656), pre0 = std::exp(-5.0 / 8.656);
    Rig<amp_tarvexGlowcrest, float, 0> a;
    Rig<pre_tarvexGlowcrest, double, 1> p;
    Rig<power_tarvexGlowcrest, float, 0> w;
    a.module->prepare();
    p.module->prepare();
    w.module->prepare();
    EXPECT_NEAR(a.module->outputGain, 0.1575, 5e-5);
    EXPECT_NEAR(a.module->outputGain, amp0, 1e-7);
    EXPECT_NEAR(w.module->outputGain, amp0, 1e-7);
    EXPECT_NEAR(p.module->outputGain, 0.5612, 5e-5);
    EXPECT_NEAR(p.module->outputGain, pre0, 1e-7);
    // A value equal to the module's offset makes the exponent 0, so the gain is exactly 1 and
    // needs no tolerance. The power amp is set through 28, which acts on the same gain as 248.
    a.module->paramToCore(248, 16.0f);
    w.module->paramToCore(28, 16.0f);
    p.module->paramToCore(248, 5.0f);
    EXPECT_EQ(a.module->outputGain, 1.0f);
    EXPECT_EQ(w.module->outputGain, 1.0f);
    EXPECT_EQ(p.module->outputGain, 1.0);
    // The most negative float drives the exponential down to exactly 0, not to NaN or a denormal.
    a.module->paramToCore(248, -FLT_MAX);
    EXPECT_EQ(a.module->outputGain, 0.0f);
    // NaN is stored as given and used as 0.5.
    a.module->paramToCore(248, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(a.module->record.outputAdjust.getRaw()));
    EXPECT_NEAR(a.module->outputGain, std::exp((0.5 - 16.0) / 8.656), 1e-7);
    EXPECT_EQ(getF(*a.module, 248), 0.5f);
}

TEST(GlowcrestRecord, UnknownIdentifierChangesNothing)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    PRESET_TARVEXGLOWCREST before = rig.module->record;
    // Each identifier is tried as a float and as a bool, because the two overloads look it up
    // separately.
    for (int id : {0, 5, 23, 114 + 1, 163, 249, 260, 9999}) {
        EXPECT_FALSE(rig.module->paramToCore(id, 3.0f)) << id;
        EXPECT_FALSE(rig.module->paramToCore(id, true)) << id;
    }
    EXPECT_EQ(std::memcmp(&before, &rig.module->record, sizeof before), 0);
    Rig<power_tarvexGlowcrest, float, 0> pw;
    before = pw.module->record;
    // These three identifiers are known to the amplifier. The power amp has to refuse them, even
    // though its record contains the fields they would set.
    EXPECT_FALSE(pw.module->paramToCore(244, 3.0f));
    EXPECT_FALSE(pw.module->paramToCore(4, false));
    EXPECT_FALSE(pw.module->paramToCore(162, 30.0f));
    EXPECT_EQ(std::memcmp(&before, &pw.module->record, sizeof before), 0);
}

TEST(GlowcrestRecord, PresetBlocks)
{
    Rig<amp_tarvexGlowcrest, float, 0> rig;
    auto& m = *rig.module;
    // An oversized block: exactly the record's bytes are taken.
    std::vector<char> big(3000);
    // The pattern runs through all 256 byte values and steps by 7, so data read from a wrong
    // offset shows: a shift of 8 bytes changes each byte by 56. Most of it makes no sense as
    // settings, which also shows that loading copies the bytes without correcting them.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + 3);
    EXPECT_TRUE(m.OnSetPreset(big.data(), int(big.size())));
    EXPECT_EQ(std::memcmp(&m.record, big.data(), 2696), 0);
    EXPECT_EQ(m.OnGetPresetSize(), 2696);

    // Through the base: 8 header bytes, then 3000 bytes of record data.
    Rig<pre_tarvexGlowcrest, float, 0> other;
    std::vector<char> framed(8 + 3000, 0);
    std::memcpy(framed.data() + 8, big.data(), big.size());
    // If the 8 header bytes were taken for record data, the comparison with the pattern would fail
    // from the first byte on.
    other.module->setPreset(framed.data(), int(framed.size()), 10);
    EXPECT_EQ(std::memcmp(&other.module->record, big.data(), 2696), 0);

    // get/set round trip, byte for byte, also after a prepare wrote the dip voltages.
    Rig<amp_tarvexGlowcrest, float, 0> src;
    // Moves the source away from the factory values. Otherwise a destination that ignored the
    // block would still match in these fields.
    src.module->paramToCore(4, false);
    src.module->paramToCore(106, 8.25f);
    src.module->prepare();
    const int size = src.module->getPresetSize(10);
    ASSERT_EQ(size, 2696 + 8);
    char* block = src.module->getPreset(10);
    // A float module writes the block and a double one reads it, so the format may not depend on
    // the engine's precision.
    Rig<amp_tarvexGlowcrest, double, 1> dst;
    dst.module->setPreset(block, size, 10);
    EXPECT_EQ(std::memcmp(&dst.module->record, &src.module->record, 2696), 0);
    char* again = dst.module->getPreset(10);
    // Compares the header too, since size includes its 8 bytes.
    EXPECT_EQ(std::memcmp(block, again, std::size_t(size)), 0);
    delete[] block;
    delete[] again;

    // Null data: the factory defaults again.
    m.OnSetPreset(nullptr, 0);
    EXPECT_EQ(float(m.record.cleanGain), 2.0f);
}

TEST(GlowcrestRecord, DipVoltageAndFeedbackGain)
{
    Rig<amp_tarvexGlowcrest, float, 0> amp;
    amp.module->prepare();
    const PRESET_TARVEXGLOWCREST& ra = amp.module->record;
    // These ratios are written into the record by prepare. The amplifier's rectifier influence is
    // 0, so the supply does not dip and each set gets 1.
    for (const TUBE_SET* s : {&ra.tubeV1A, &ra.tubeV1BCap, &ra.tubeV2B, &ra.tubeOutputStage})
        EXPECT_EQ(float(s->sagSupplyRatio), 1.0f); // enabled, sag amount 0

    Rig<pre_tarvexGlowcrest, float, 0> pre;
    pre.module->prepare();
    // The preamp's factory influence is 0.1 and its ratio comes out as 0.95.
    EXPECT_EQ(float(pre.module->record.tubeV1A.sagSupplyRatio), 0.95f);
    EXPECT_EQ(float(pre.module->record.tubeOutputStage.sagSupplyRatio), 0.95f);

    Rig<power_tarvexGlowcrest, double, 1> pw;
    auto& p = *pw.module;
    p.prepare();
    EXPECT_EQ(float(p.record.tubeV3A.sagSupplyRatio), 0.95f);
    EXPECT_EQ(float(p.record.tubeV1A.sagSupplyRatio), 0.0f); // the preamp sets stay untouched
    // The stage gains exist only after prepare, so the expected value is built here from the
    // module's own stages. The loop gain is divided by everything the signal passes through;
    // exp(6.5 / 8.656) * 2 adds a factor of about 4.24 to the three stage gains.
    const double g = double(p.stageOutput.getFinalStageGain()) * p.stageV3A.getFinalStageGain() *
                     p.stageV3B.getFinalStageGain() * std::exp(6.5 / 8.656) * 2.0;
    EXPECT_NEAR(p.feedbackGain, 8.0 / g, 1e-12 * 8.0 / g);

    // Direct record writes bypass paramToCore, so the module is unprepared and prepared again to
    // derive its values anew. A disabled rectifier gives the fixed ratio 0.75, and a feedback
    // amount of 0 opens the loop.
    p.record.rectifier.enabled = false;
    p.record.feedbackAmount = 0.0f;
    p.unprepare();
    p.prepare();
    EXPECT_EQ(float(p.record.tubeOutputStage.sagSupplyRatio), 0.75f);
    EXPECT_EQ(p.feedbackGain, 0.0);

    p.record.feedbackAmount = 0.5f;
    // With a trim of -1 the stage gains drop out of the result: amount 0.5 gives exactly 4,
    // whatever the tubes amplify.
    p.record.feedbackTrim = -1.0f;
    p.unprepare();
    p.prepare();
    EXPECT_EQ(p.feedbackGain, 4.0);

    // A bypassed transformer hands back nothing: the loop carries 0.
    p.record.feedbackTrim = 1.0f;
    p.record.transformer.matching = 0;
    p.unprepare();
    p.prepare();
    EXPECT_EQ(p.feedbackGain, 0.0);

    // NaN presence: stored, used as 0.5, and sanitised in the record by the next prepare.
    p.paramToCore(247, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(p.record.presence.getRaw()));
    EXPECT_EQ(p.presenceFilter.presence, 0.5);
    EXPECT_EQ(getF(p, 247), 0.5f);
    p.unprepare();
    p.prepare();
    EXPECT_EQ(p.record.presence.getRaw(), 0.5f);
}

TEST(GlowcrestRecord, TweakLists)
{
    Rig<amp_tarvexGlowcrest, float, 0> amp;
    // Called without a dialog, the function still fills the module's own tweakList, which the
    // checks below read.
    EXPECT_EQ(amp.module->setupTweakableList(nullptr), 1);
    const auto& a = amp.module->tweakList.entries;
    ASSERT_EQ(a.size(), 22u);
    EXPECT_EQ(a[0].label, "Triode (V1A)");
    EXPECT_EQ(a[0].type, kwxTweakList::kTube);
    EXPECT_EQ(a[0].picture, "tweak_tube_v2.png");
    EXPECT_EQ(a[1].type, kwxTweakList::kTonestack);
    EXPECT_EQ(a[1].column, 1);
    EXPECT_EQ(a[3].label, "Clean Gain");
    EXPECT_EQ(a[3].column, 2);
    EXPECT_EQ(a[14].label, "Lead gain");
    EXPECT_EQ(a[14].column, 7);
    EXPECT_EQ(a[17].label, "Output stage");
    EXPECT_EQ(a[17].picture, "tweak_pentode.png");
    EXPECT_EQ(a[17].column, 10);
    EXPECT_EQ(a[18].label, "Power supply");
    EXPECT_EQ(a[18].column, -1);
    EXPECT_EQ(a[21].label, "Signal input / output");
    // The entry points into the live record, not at a copy, so it must not outlive the module.
    EXPECT_EQ(a[21].record, &amp.module->record.signalIO);

    Rig<power_tarvexGlowcrest, float, 0> pw;
    EXPECT_EQ(pw.module->setupTweakableList(nullptr), 1);
    const auto& p = pw.module->tweakList.entries;
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(pw.module->tweakList.tweakColumn, 4);
    const char* labels[] = {"Triode (V3A)", "Triode (V3B)", "Master Volume", "Output stage", "Power supply",
                            "Output transformer", "Feedback loop (NFB)", "Signal input / output"};
    // Stages in the signal path take columns 0 to 3, which leaves tweakColumn at 4, the next free
    // one. Entries with -1 take no column and do not advance it.
    const int columns[] = {0, 1, 2, 3, -1, -1, -1, -1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[std::size_t(i)].label, labels[i]);
        EXPECT_EQ(p[std::size_t(i)].column, columns[i]);
    }

    Rig<pre_tarvexGlowcrest, float, 0> pre;
    pre.module->setupTweakableList(nullptr);
    EXPECT_EQ(pre.module->tweakList.entries.size(), 24u);
    EXPECT_EQ(pre.module->tweakList.tweakColumn, 12);
}

TEST(GlowcrestRecord, RegisterFunctions)
{
    // Entries are appended in call order, so names and categories below must be listed in the same
    // order.
    kwxModuleCoreInfoList stock;
    kvnRegister_amp_tarvexGlowcrest(stock);
    kvnRegister_pre_tarvexGlowcrest(stock);
    kvnRegister_power_tarvexGlowcrest(stock);
    ASSERT_EQ(stock.size(), 3u);
    const char* names[] = {"amp_tarvexGlowcrest", "pre_tarvexGlowcrest", "power_tarvexGlowcrest"};
    const int categories[] = {4, 0, 2};
    // Declared outside the loop so that both engines outlive the modules created with them.
    kwxFakeModuleEngine ef(44100.0f, false), ed(44100.0f, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stock[std::size_t(i)].strName, names[i]);
        EXPECT_EQ(stock[std::size_t(i)].iCategory, categories[i]);
        EXPECT_TRUE(stock[std::size_t(i)].bAvailable);
        kwxcModuleCore<float, 0>* f = stock[std::size_t(i)].pfnCreateFloat(&ef);
        kwxcModuleCore<double, 1>* d = stock[std::size_t(i)].pfnCreateDouble(&ed);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(f->getName(), names[i]);
        EXPECT_STREQ(d->getName(), names[i]);
        // The creators hand over ownership, and the modules are deleted through the base class
        // pointer.
        delete f;
        delete d;
    }
}

TEST(GlowcrestRecord, TheOpenOverviewGetsTheEntries)
{
    // Its value is never used; the address alone serves to make the test dialog.
    int token = 0;
    Rig<amp_tarvexGlowcrest, float, 0> amp;
    Rig<power_tarvexGlowcrest, double, 1> pw;
    Rig<pre_tarvexGlowcrest, float, 0> pre;
    const std::pair<II_miscCoreAccess*, const kwxTweakList*> modules[] = {
        {amp.module.get(), &amp.module->tweakList},
        {pw.module.get(), &pw.module->tweakList},
        {pre.module.get(), &pre.module->tweakList},
    };
    for (const auto& [module, own] : modules) {
        kwxTweakList overview;
        // The modules' own lists have not been set up before this call, so it must fill both the
        // overview and the module's list.
        EXPECT_EQ(kwxFillTweakOverview(overview, module, kwxTestDialog(&token)), 1);
        EXPECT_FALSE(own->entries.empty());
        kwxExpectOverviewCarries(overview, *own);
    }
}
