// The generic power amplifier: record, laws, tweak list, preparation, chain.
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "kvnZephronTestKit.h"
#include "kwxAllocCounter.h"
#include "power_01.h"

namespace {

// Typed fixture that runs every test on a new power_01 with its engine, once in float and once in
// double. Tests change the record directly or through paramToCore(), prepare, and then process the
// two buffers in place.
template <typename E>
class Power01 : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Module = power_01<T, E::kQ>;
    std::unique_ptr<ModuleOnEngine<Module, E>> rig = std::make_unique<ModuleOnEngine<Module, E>>();
    Module& m() { return rig->module; }
    float readF(int id)
    {
        // An implausible start value, so a read that reports success without writing anything
        // cannot pass for a real setting.
        float v = -123.0f;
        EXPECT_TRUE(m().paramFromCore(id, v));
        return v;
    }
    void buffers(int n)
    {
        buf[0].reset(n);
        buf[1].reset(n);
    }
    kwxSafeStorage<T> buf[2];
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;
TYPED_TEST_SUITE(Power01, Engines);

// A byte offset into the record with its expected content. The integer table uses it too; its
// values are small enough for a float to hold exactly.
struct FieldCase
{
    int offset;
    float value;
};

} // namespace

TYPED_TEST(Power01, IdentityAndFactoryRecord)
{
    auto& m = this->m();
    EXPECT_STREQ(m.getName(), "power_01");
    EXPECT_EQ(m.getCategory(), 2);
    EXPECT_EQ(m.OnGetPresetSize(), 992);
    EXPECT_EQ(m.OnDefaultProcessingChannels(), 1);
    const void* r = &m.record;
    // Checks the memory layout along with the defaults, because saved presets are raw copies of
    // the record. Sums are section start plus field offset: 672 + 8 is byte 680. The three tube
    // sections start 180 bytes apart, at 88, 268 and 448.
    const FieldCase floats[] = {
        {0, 3.0f}, {4, 0.0f}, {8, 0.0f}, {12, 10.0f},
        // compressor
        {628, -48.0f}, {632, 15.0f}, {636, 250.0f},
        // rectifier template 1
        {672 + 8, 0.025f}, {672 + 12, 0.0002f}, {672 + 16, 15.0f}, {672 + 24, 0.1f},
        // transformer template 5
        {752 + 4, 10.0f}, {752 + 8, 12000.0f}, {752 + 12, 0.05f}, {752 + 16, -1.0f}, {752 + 20, 0.0003f},
        // character filters: after (828), before (864)
        {828, 330.0f}, {828 + 4, 3.0f}, {828 + 8, 0.5f}, {828 + 12, 0.0f},
        {864, 180.0f}, {864 + 4, 3.0f}, {864 + 8, 0.5f}, {864 + 12, 0.0f},
        // tube overrides: input (88), triode (268)
        {88 + 72, 3.0f}, {88 + 80, 1.0f}, {88 + 84, 0.0f}, {88 + 112, 220.0f}, {88 + 116, -15.0f},
        {268 + 72, 3.0f}, {268 + 80, 3.5f}, {268 + 84, 1.0f}, {268 + 112, 68.0f}, {268 + 116, -5.0f},
        {448 + 72, 1.0f}, {448 + 80, 1.0f}, {448 + 84, 1.0f}, {448 + 112, 2.0f}, {448 + 116, 0.0f},
    };
    for (const FieldCase& c : floats)
        EXPECT_EQ(rawFloat(r, c.offset), c.value) << "offset " << c.offset;
    const FieldCase ints[] = {{16, 0},         {20, 0},         {672, 1},      {672 + 4, 0},  {672 + 20, 2006},
                              {752, 5},        {828 + 16, 2},   {864 + 16, 2}, {88, 1},       {88 + 28, 5},
                              {268, 1},        {268 + 28, 4},   {448, 8},      {448 + 28, 5}, {448 + 60, 2},
                              {88 + 60, 0}};
    for (const FieldCase& c : ints)
        EXPECT_EQ(rawInt(r, c.offset), int(c.value)) << "offset " << c.offset;
    // Sixteen words from byte 24 to 87, ending where the first tube section starts at 88.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(rawInt(r, 24 + 4 * k), 0);
    // Twenty-three words from byte 900; the last starts at 988 and ends at 992, the preset size.
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(rawInt(r, 900 + 4 * k), 0);
}

TYPED_TEST(Power01, ResetKeepsReservedWords)
{
    auto& m = this->m();
    // With the same byte everywhere, a reserved word reads 0x5A5A5A5A in any byte order.
    std::vector<char> block(992, 0x5A);
    EXPECT_TRUE(m.OnSetPreset(block.data(), 992));
    // A null preset means reset to factory: known fields such as the 10.0 at offset 12 come back,
    // while reserved words keep what the previous preset put there.
    EXPECT_TRUE(m.OnSetPreset(nullptr, 0));
    EXPECT_EQ(rawInt(&m.record, 20), 0x5A5A5A5A);
    EXPECT_EQ(rawInt(&m.record, 24), 0x5A5A5A5A);
    EXPECT_EQ(rawInt(&m.record, 988), 0x5A5A5A5A);
    EXPECT_EQ(rawInt(&m.record, 672 + 28), 0x5A5A5A5A); // rectifier trailing word
    EXPECT_EQ(rawFloat(&m.record, 12), 10.0f);
    // A block longer than the record is accepted, and its first 992 bytes fill the record to the
    // last word.
    std::vector<char> big(2000, 0x33);
    EXPECT_TRUE(m.OnSetPreset(big.data(), 2000));
    EXPECT_EQ(rawInt(&m.record, 988), 0x33333333);
    // The caller owns the returned copy and frees it with delete[], hence the array form of
    // unique_ptr.
    std::unique_ptr<char[]> copy(m.OnGetPreset());
    EXPECT_EQ(std::memcmp(copy.get(), &m.record, 992), 0);
}

TYPED_TEST(Power01, DriveAndOutputLaws)
{
    auto& m = this->m();
    struct Case
    {
        float drive;
        double gain;
    };
    // The gain is 1 - ln(1 + 5 * (1 - drive / 10)) / ln 6. Drive 5 gives 1 - ln 3.5 / ln 6, about
    // 0.3008. The table has four decimals, hence its wider tolerance.
    for (const Case& c : {Case{0, 0.0}, Case{3, 0.1606}, Case{5, 0.3008}, Case{7, 0.4886}, Case{10, 1.0}}) {
        EXPECT_TRUE(m.paramToCore(23, c.drive));
        EXPECT_NEAR(double(m.interstageGain), c.gain, 5e-5) << c.drive;
        EXPECT_NEAR(double(m.interstageGain), 1 - std::log(1 + 5 * (1 - 0.1 * c.drive)) / std::log(6.0), 1e-6);
    }
    // The ends of the law must be exact, not merely close: drive 10 passes the signal unchanged,
    // and DriveZeroSilencesTheDriver depends on a true zero.
    EXPECT_EQ(double(m.interstageGain), 1.0);
    EXPECT_TRUE(m.paramToCore(23, 0.0f));
    EXPECT_EQ(double(m.interstageGain), 0.0);

    m.OnSetPreset(nullptr, 0);
    m.prepare();
    // The exponent is (adjust - 32 - drive) / 8.656. The factory adjust of 0 and drive of 3 make
    // it -35 / 8.656, a gain of about 0.0175.
    EXPECT_NEAR(double(m.outputGain), std::exp(-35.0 / 8.656), 1e-6);
    EXPECT_NEAR(double(m.outputGain), 0.0175, 5e-5);
    const double at3 = double(m.outputGain);
    EXPECT_TRUE(m.paramToCore(23, 5.0f));
    // More drive lowers the output gain: going from 3 to 5 takes 2 off the numerator.
    EXPECT_NEAR(double(m.outputGain) / at3, std::exp(-2.0 / 8.656), 1e-5);
    // Ids 28 and 248 reach the same output adjustment, so a value written through one is read back
    // through both.
    EXPECT_TRUE(m.paramToCore(28, 10.0f));
    EXPECT_EQ(this->readF(248), 10.0f);
    EXPECT_EQ(this->readF(28), 10.0f);
    EXPECT_NEAR(double(m.outputGain), std::exp((10.0 - 32 - 5) / 8.656), 1e-6);

    // NaN is stored raw, used and read back as 0.5.
    EXPECT_TRUE(m.paramToCore(23, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(m.record.drive.getRaw()));
    EXPECT_EQ(this->readF(23), 0.5f);
    // The substitute drive of 0.5 turns 1 - 0.1 * 0.5 into the 0.95 used here.
    EXPECT_NEAR(double(m.interstageGain), 1 - std::log(1 + 5 * 0.95) / std::log(6.0), 1e-6);

    // Beyond 10 the stored value stays, the working drive is 10.
    EXPECT_TRUE(m.paramToCore(23, 15.0f));
    EXPECT_EQ(this->readF(23), 15.0f);
    EXPECT_EQ(double(m.interstageGain), 1.0);
    // The output law uses the limited drive as well: 10 - 32 - 10 gives -32, where the stored 15
    // would give -37.
    EXPECT_NEAR(double(m.outputGain), std::exp((10.0 - 32 - 10) / 8.656), 1e-6);
    EXPECT_TRUE(m.paramToCore(23, -4.0f));
    EXPECT_EQ(double(m.interstageGain), 0.0);

    float f = 7.0f;
    int i = 0;
    bool b = false;
    // An id this module does not handle is refused in both directions, and the caller's 7.0 must
    // survive the failed read.
    EXPECT_FALSE(m.OnParamToCore(106, 1.0f, 0, false));
    EXPECT_FALSE(m.OnParamFromCore(106, f, i, b));
    EXPECT_EQ(f, 7.0f);
}

TYPED_TEST(Power01, TweakList)
{
    auto& m = this->m();
    EXPECT_EQ(m.setupTweakableList(nullptr), 1);
    const auto& e = m.tweakList.entries;
    // Stops the test on a wrong size, since the loop below indexes eight entries.
    ASSERT_EQ(e.size(), 8u);
    const char* labels[8] = {"Input stage", "", "Triode", "Output stage", "Character", "Character",
                             "Power supply", "Output transformer"};
    // Filter sections carry the engine's precision: 1 single, 22 double.
    const int filter = sizeof(typename TestFixture::T) == sizeof(float) ? 1 : 22;
    const int types[8] = {15, 11, 15, 15, filter, filter, 14, 18};
    // Six entries take columns 0 to 5 and the last two take none, so the column counter checked
    // after the loop ends at 6.
    const int columns[8] = {0, 1, 2, 3, 4, 5, -1, -1};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e[k].label, labels[k]);
        EXPECT_EQ(e[k].type, types[k]);
        EXPECT_EQ(e[k].column, columns[k]);
    }
    EXPECT_EQ(m.tweakList.tweakColumn, 6);
    EXPECT_EQ(e[1].picture, "tweak_gain.png");
    // The entries point into the module's own record, so editing through the list changes the live
    // settings and the list must not outlive the module.
    EXPECT_EQ(e[4].record, &m.record.characterBeforeSet);
    EXPECT_EQ(e[4].instances, 1);
    EXPECT_EQ(e[5].record, &m.record.characterAfterSet);
    EXPECT_EQ(e[3].picture, "tweak_pentode.png");
}

TYPED_TEST(Power01, PrepareWritesSupplyFactor)
{
    auto& m = this->m();
    struct Case
    {
        int type;
        bool enabled;
        float dip;
    };
    // A disabled rectifier gives 0.75 where the same type 1 gives 0.95 when enabled; type 0 leaves
    // the full supply of 1.0.
    for (const Case& c : {Case{1, true, 0.95f}, Case{1, false, 0.75f}, Case{0, true, 1.0f}}) {
        m.record.rectifierSet.type = c.type;
        m.record.rectifierSet.enabled = c.enabled;
        m.prepare();
        EXPECT_FLOAT_EQ(m.record.inputStageSet.sagSupplyRatio.getRaw(), c.dip);
        EXPECT_FLOAT_EQ(m.record.triodeStageSet.sagSupplyRatio.getRaw(), c.dip);
        EXPECT_FLOAT_EQ(m.record.outputStageSet.sagSupplyRatio.getRaw(), c.dip);
        // Closes the round so that the next case, or the reset after the loop, starts from an
        // unprepared module.
        m.unprepare();
    }
    // The factory supply starts empty; the start-charged word fills it.
    m.OnSetPreset(nullptr, 0);
    m.prepare();
    EXPECT_EQ(double(m.supply.taps[0][0]), 0.0);
    m.unprepare();
    m.record.rectifierSet.reservedFlag = true;
    m.prepare();
    EXPECT_EQ(double(m.supply.taps[0][0]), 1.0);
    EXPECT_EQ(double(m.supply.taps[0][1]), 1.0);
    // A single-ended output stage gives the transformer its larger core.
    const double pushPullK = double(m.transformer.k);
    m.unprepare();
    m.record.outputStageSet.configuration = 3;
    m.prepare();
    EXPECT_NEAR(double(m.transformer.k) / pushPullK, 20.0, 1e-4);
}

TYPED_TEST(Power01, SagStaysInRangeUnderFullScaleSquare)
{
    auto& m = this->m();
    m.paramToCore(23, 10.0f);
    m.prepare();
    const int n = 512;
    this->buffers(n);
    double lowest = 1, highest = 0;
    // About 0.6 s: five time constants of the supply's recovery.
    const int blocks = int(0.6 * double(this->rig->engine.getInternalSampleRate()) / n) + 1;
    for (int block = 0; block < blocks; ++block) {
        fillSquare(this->buf[0], n, 100, block * n);
        // The right channel is the undisturbed reference, and it needs new silence each time
        // because processing overwrites the buffer.
        for (int i = 0; i < n; ++i)
            this->buf[1].data[i] = 0;
        m.processSamples(this->buf, n, 2);
        ASSERT_TRUE(allFinite(this->buf[0], n));
        ASSERT_TRUE(allFinite(this->buf[1], n));
        for (int c = 0; c < 2; ++c) {
            const double s = double(m.supply.taps[0][c]);
            EXPECT_GE(s, 0.0);
            EXPECT_LE(s, 1.0);
        }
        // The factory supply starts empty, so early values are low on both channels whatever the
        // signal. Only the second half, after most of the charging, tells sag from start-up.
        if (block > blocks / 2) {
            lowest = std::min(lowest, double(m.supply.taps[0][0]));
            highest = std::max(highest, double(m.supply.taps[0][1]));
        }
    }
    // The silent channel charges undisturbed; the loud one sits lower.
    EXPECT_GT(highest, 0.9);
    EXPECT_LT(lowest, highest);
}

TYPED_TEST(Power01, ExtremeValuesGiveFiniteOutput)
{
    auto& m = this->m();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto& r = m.record;
    // Values beyond their range, NaN and unknown types are written straight into the record, past
    // paramToCore(), as a damaged preset would bring them.
    r.drive = 15.0f;
    r.outputAdjust = 1e30f;
    r.compressorSet.curveFactor = nan;
    r.compressorSet.speedMs = -1.0f;
    r.characterAfterSet.type = 99;
    r.characterBeforeSet.frequency = 1e30f;
    r.outputStageSet.tubeType = -7;
    r.triodeStageSet.configuration = 77;
    r.rectifierSet.type = 1234;
    r.transformerSet.matching = -3;
    m.prepare();
    // prepare() limits the working drive but leaves the stored 15 alone, so saving the preset
    // later does not change it.
    EXPECT_EQ(r.drive.getRaw(), 15.0f);
    EXPECT_EQ(double(m.interstageGain), 1.0);
    const int n = 1024;
    this->buffers(n);
    for (int block = 0; block < 8; ++block) {
        fillSquare(this->buf[0], n, 50, block * n);
        m.processSamples(this->buf, n, 1);
        ASSERT_TRUE(allFinite(this->buf[0], n)) << block;
    }
}

TYPED_TEST(Power01, DriveZeroSilencesTheDriver)
{
    auto& m = this->m();
    // Set before prepare(), which must derive the same zero gain from the record.
    m.paramToCore(23, 0.0f);
    m.prepare();
    const int n = 512;
    this->buffers(n);
    fillSquare(this->buf[0], n, 80);
    m.processSamples(this->buf, n, 1);
    // The driver stage has only ever seen exact zeros.
    EXPECT_EQ(double(m.triodeStage.inputToneFilter.x1[0]), 0.0);
    // Shows that signal did reach the input stage, so the zero above comes from the drive gain and
    // not from a dead input.
    EXPECT_NE(double(m.inputStage.inputToneFilter.x1[0]), 0.0);
}

TYPED_TEST(Power01, ProcessingDoesNotAllocate)
{
    auto& m = this->m();
    m.prepare();
    const int n = 256;
    this->buffers(n);
    fillSquare(this->buf[0], n, 64);
    fillSquare(this->buf[1], n, 32);
    // Counting starts once the module is prepared and the buffers are filled. The calls below also
    // cover more channels than the two in buf and a negative frame count, which must not allocate
    // either.
    kwxtest::AllocationCounter counter;
    m.paramToCore(23, 6.0f);
    m.paramToCore(248, 3.0f);
    m.processSamples(this->buf, n, 2);
    m.processSamples(this->buf, n, 5);
    m.processSamples(this->buf, -1, 1);
    EXPECT_EQ(counter.count(), 0u);
}

TYPED_TEST(Power01, TheOpenOverviewGetsTheEntries)
{
    auto& m = this->m();
    // Its address merely gives the test dialog a distinct non-null pointer.
    int token = 0;
    kwxTweakList overview;
    // The module's list is not set up beforehand, so this one call has to fill both the overview
    // and the module's own list before they are compared.
    EXPECT_EQ(kwxFillTweakOverview(overview, &m, kwxTestDialog(&token)), 1);
    EXPECT_EQ(m.tweakList.entries.size(), 8u) << "the module's own list is kept as well";
    kwxExpectOverviewCarries(overview, m.tweakList);
}
