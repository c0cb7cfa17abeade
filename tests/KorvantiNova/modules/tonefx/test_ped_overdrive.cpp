/*
 * Checks an overdrive pedal module: drive, diode clipping, tone controls, mix and output gain. A
 * block is multiplied by the drive gain, high-passed, clipped through a lookup table and added to
 * the undriven input, then low-passed and passed through two shelves and a peak. Tests compare
 * derived gains, table values and whole blocks with formulas written out here. The derived gains
 * and the table exist only after prepare, which also writes cleaned values back into the record,
 * whereas paramToCore stores what it is given and limits only the working value.
 */
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "ped_overdrive.h"
#include "tonefxTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using tonefxtest::Engine;

// Runs for float at quality 0 and double at quality 1. The engine is declared before the module
// that keeps to it, and so outlives it.
template <typename E>
class Overdrive : public ::testing::Test
{
protected:
    using Module = typename E::Module;
    Overdrive() : engine(44100.0f, E::quality), m(&engine) { m.postCtor(); }
    double rate() { return engine.getInternalSampleRate(); }
    kwxFakeModuleEngine engine;
    Module m;
};
using Engines = ::testing::Types<Engine<ped_overdrive, float, 0>, Engine<ped_overdrive, double, 1>>;
TYPED_TEST_SUITE(Overdrive, Engines);

// Returns the marker when the read fails, so the comparison that follows fails as well and shows
// which identifier was refused.
double readF(II_miscCoreAccess& m, int id)
{
    float f = -12345.0f;
    EXPECT_TRUE(m.paramFromCore(id, f)) << id;
    return f;
}

bool readB(II_miscCoreAccess& m, int id)
{
    bool b = false;
    EXPECT_TRUE(m.paramFromCore(id, b)) << id;
    return b;
}

// The diode curve before smoothing.
double diodeCurve(double x, double threshold, double k)
{
    // Above the threshold the logarithm continues with equal value and a slope of 1, then
    // flattens. With threshold 0.07 and k 25 an input of 0.3 gives 0.07 + ln(6.75) / 25, about
    // 0.146.
    return x <= threshold ? x : threshold + std::log(1.0 + (x - threshold) * k) / k;
}

} // namespace

TYPED_TEST(Overdrive, IdentityAndRecord)
{
    auto& m = this->m;
    EXPECT_STREQ(m.getName(), "ped_overdrive");
    EXPECT_EQ(m.getCategory(), 5);
    EXPECT_EQ(m.getCurrentProcessingChannels(), 1);
    EXPECT_EQ(m.OnGetPresetSize(), 92);
    wxPoint at(0, 0);
    EXPECT_EQ(m.OnGetGUI(nullptr, at), nullptr);
    std::unique_ptr<char[]> p(m.OnGetPreset());
    unsigned char want[92] = {};
    // Seven little-endian words: 2.0 for drive, 5.0 for tone, two zero words, 100.0 for mix and
    // two more zero words. The other 64 bytes are zero in a new module.
    const unsigned char head[28] = {0, 0, 0, 0x40, 0, 0, 0xA0, 0x40, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0xC8, 0x42, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(want, head, 28);
    EXPECT_EQ(std::memcmp(p.get(), want, 92), 0);
    // Before the first prepare the gains are zero and there is no table.
    EXPECT_EQ(static_cast<double>(m.driveGain), 0.0);
    EXPECT_EQ(static_cast<double>(m.outputGain), 0.0);
    EXPECT_EQ(m.diode.lut.getTable(0), nullptr);
    std::vector<double> v = {0.25, -1.0, 0.0};
    tonefxtest::run(m, v);
    EXPECT_EQ(v, (std::vector<double>{0.25, -1.0, 0.0})) << "unprepared, a block passes unchanged";
}

// The read-back table: every identifier and its alias, as a new module holds them.
TYPED_TEST(Overdrive, ReadBackTable)
{
    auto& m = this->m;
    struct Row
    {
        int id;
        double value;
    };
    // Drive, tone, volume and mix each have two identifiers that read the same number. Bass and
    // mid differ: 12 and 16 read the stored decibels, while 237 and 238 read a knob position, so 0
    // dB appears as 5.
    const Row rows[] = {{234, 2}, {51, 2}, {240, 5}, {52, 5}, {236, 0}, {109, 0}, {241, 100},
                        {141, 100}, {12, 0}, {237, 5}, {16, 0}, {238, 5}};
    for (const Row& r : rows)
        EXPECT_EQ(readF(m, r.id), r.value) << r.id;
    EXPECT_FALSE(readB(m, 60));
    // Only the word 2006 is true.
    m.preset.germanium = true;
    EXPECT_TRUE(readB(m, 60));
    // The bytes are copied in because an assignment of true would store 2006. A word of 1 must
    // still read as false.
    const unsigned char one[4] = {1, 0, 0, 0};
    std::memcpy(&m.preset.germanium, one, 4);
    EXPECT_FALSE(readB(m, 60));
    // Aliases set the same fields.
    m.paramToCore(51, 4.0f);
    EXPECT_EQ(readF(m, 234), 4.0);
    m.paramToCore(52, 6.0f);
    EXPECT_EQ(readF(m, 240), 6.0);
    m.paramToCore(109, -3.0f);
    EXPECT_EQ(readF(m, 236), -3.0);
    m.paramToCore(141, 40.0f);
    EXPECT_EQ(readF(m, 241), 40.0);
    // Bass -8 dB: knob 0.
    m.paramToCore(12, -8.0f);
    // The knob position is (dB + 8) / 1.6, so -8 dB is 0, 0 dB is 5 and +8 dB is 10.
    EXPECT_EQ(readF(m, 237), 0.0);
    EXPECT_EQ(readF(m, 12), -8.0);
    // 235, 239 and other ids: not handled, nothing written.
    for (int id : {235, 239, 11, 999}) {
        EXPECT_FALSE(m.paramToCore(id, 1.0f)) << id;
        float f = 77.0f;
        EXPECT_FALSE(m.paramFromCore(id, f)) << id;
        EXPECT_EQ(f, 77.0f);
    }
}

TYPED_TEST(Overdrive, DriveAndOutputGain)
{
    auto& m = this->m;
    m.prepare();
    // The drive gain is 10 + 10 * drive, which is 30 at the default drive of 2. The output gain
    // takes back a quarter of a decibel per unit of drive: 0 - 16 - 0.5 = -16.5 dB.
    EXPECT_EQ(static_cast<double>(m.driveGain), 30.0);
    EXPECT_NEAR(static_cast<double>(m.outputGain), std::exp(-16.5 / 8.656), 1e-7);
    EXPECT_NEAR(static_cast<double>(m.outputGain), 0.14865, 1e-5);
    struct Case
    {
        float drive;
        double driveGain;
        double outputGain;
    };
    // Output gain exp((volume - 16 - drive / 4) / 8.656): 0.1180 at drive 10.
    const Case cases[] = {{10, 110, 0.1180}, {0, 10, std::exp(-16.0 / 8.656)}, {5, 60, std::exp(-17.25 / 8.656)}};
    for (const Case& c : cases) {
        EXPECT_TRUE(m.paramToCore(234, c.drive));
        EXPECT_EQ(static_cast<double>(m.driveGain), c.driveGain);
        EXPECT_NEAR(static_cast<double>(m.outputGain), c.outputGain, 1e-4);
    }
    m.paramToCore(234, 10.0f);
    EXPECT_NEAR(static_cast<double>(m.outputGain), std::exp(-18.5 / 8.656), 1e-7);
    // NaN drive: stored as NaN, read as 0.5, drive gain 15.
    m.paramToCore(234, std::nanf(""));
    EXPECT_TRUE(std::isnan(m.preset.drive.getRaw()));
    // The record keeps the NaN, while readers and the gain calculation both work with 0.5: 10 + 10
    // * 0.5 = 15.
    EXPECT_EQ(readF(m, 234), 0.5);
    EXPECT_EQ(static_cast<double>(m.driveGain), 15.0);
    // The lowest float as volume silences the pedal.
    m.paramToCore(234, 10.0f);
    m.paramToCore(236, -FLT_MAX);
    // The exponent is so far below zero that the exponential underflows to exactly 0, which is why
    // the samples can be compared with 0 without a tolerance.
    EXPECT_EQ(static_cast<double>(m.outputGain), 0.0);
    std::vector<double> v = tonefxtest::sine(500, this->rate(), 0.5, 300);
    tonefxtest::run(m, v);
    for (double y : v)
        EXPECT_EQ(y, 0.0);
}

TYPED_TEST(Overdrive, ToneTaper)
{
    auto& m = this->m;
    m.prepare();
    struct Case
    {
        float tone;
        double freq;
        double dB;
        double tol;
    };
    // The control is symmetric about 5: equal distances on either side give the same frequency and
    // opposite gains. The middle position is flat.
    const Case cases[] = {{5, 36, 0, 1e-4},     {0, 3200, -14, 1e-3}, {10, 3200, 14, 1e-3},
                          {2.5f, 699.4, -5.0, 0.05}, {7.5f, 699.4, 5.0, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tone);
        EXPECT_TRUE(m.paramToCore(240, c.tone));
        // The tolerance is relative for the frequency and absolute for the gain. The 0.05 of the
        // in-between positions allows about 35 Hz at 699.4; the exact values there are checked
        // after the loop.
        EXPECT_NEAR(static_cast<double>(m.toneShelf.freq), c.freq, c.freq * c.tol + 0.05);
        EXPECT_NEAR(static_cast<double>(m.toneShelf.dbGain), c.dB, c.tol + 0.005);
        EXPECT_EQ(m.toneShelf.type, 3);
    }
    // The taper at 2.5, half way down from the middle: ln(501) / ln(1001) is about 0.8998, which
    // leaves h = 0.5 - 0.4499 = 0.0501.
    const double h = 0.5 - 0.5 * std::log(1.0 + 1000 * 0.5) / std::log(1001.0);
    EXPECT_NEAR(TypeParam::Module::toneTaper(2.5f), h, 1e-6);
    EXPECT_NEAR(h, 0.0501, 1e-4);
    // Near h = 0.05 frequency and gain follow straight lines that start at 700 Hz and -5 dB, with
    // the frequency falling by 313 Hz and the gain rising by 2 dB for every 0.05 of h. At h =
    // 0.0501 this gives about 699.4 Hz.
    EXPECT_NEAR(TypeParam::Module::toneFreq(static_cast<float>(h)), 700 - 313 * (h - 0.05) / 0.05, 1e-3);
    EXPECT_NEAR(TypeParam::Module::toneDb(static_cast<float>(h)), -5 + 2 * (h - 0.05) / 0.05, 1e-5);
}

TYPED_TEST(Overdrive, BassAndMidKnobs)
{
    auto& m = this->m;
    m.prepare();
    EXPECT_TRUE(m.paramToCore(237, 10.0f));
    // Knob 10 is stored as decibels, 10 * 1.6 - 8 = 8, so both identifiers work on the one field.
    EXPECT_EQ(m.preset.bass.getRaw(), 8.0f);
    EXPECT_EQ(readF(m, 237), 10.0);
    EXPECT_EQ(readF(m, 12), 8.0);
    EXPECT_EQ(static_cast<double>(m.bassShelf.dbGain), 8.0);
    EXPECT_TRUE(m.paramToCore(12, 30.0f));
    // The read-back is not limited to the knob's range: (30 + 8) / 1.6 = 23.75.
    EXPECT_EQ(readF(m, 237), 23.75);
    EXPECT_TRUE(m.paramToCore(238, 0.0f));
    EXPECT_EQ(m.preset.mid.getRaw(), -8.0f);
    EXPECT_EQ(static_cast<double>(m.midPeak.dbGain), -8.0);
    EXPECT_TRUE(m.paramToCore(16, 3.0f));
    EXPECT_EQ(readF(m, 238), 6.875);
    EXPECT_EQ(static_cast<double>(m.midPeak.dbGain), 3.0);
}

TYPED_TEST(Overdrive, DiodeTables)
{
    auto& m = this->m;
    m.prepare();
    // A reference, so the lookups further down see the table that the germanium switch has
    // rebuilt.
    const auto& lut = m.diode.lut;
    EXPECT_EQ(static_cast<double>(lut.lookupUpValue(0, 0)), 0.0);
    EXPECT_NEAR(static_cast<double>(lut.lookupUpValue(0.3, 0)), 0.3, 1e-5) << "silicon: linear at 0.3";
    // Silicon uses a threshold of 0.48: 0.48 + ln(739) / 25 is about 0.744.
    EXPECT_NEAR(static_cast<double>(lut.lookupUpValue(30, 0)), diodeCurve(30, 0.48, 25), 1e-3);
    EXPECT_NEAR(diodeCurve(30, 0.48, 25), 0.744, 1e-3);
    // Germanium rebuilds at once.
    EXPECT_TRUE(m.paramToCore(60, true));
    EXPECT_EQ(static_cast<int>(reinterpret_cast<const std::int32_t&>(m.preset.germanium)), 2006);
    EXPECT_NEAR(diodeCurve(0.3, 0.07, 25), 0.146, 1e-3);
    // The tolerance is wider here than at 30, because 0.3 lies much nearer to the knee, where the
    // curve bends and the table departs more from the closed form.
    EXPECT_NEAR(static_cast<double>(lut.lookupUpValue(0.3, 0)), diodeCurve(0.3, 0.07, 25), 2e-3);
    EXPECT_NEAR(static_cast<double>(lut.lookupUpValue(30, 0)), 0.335, 1e-3);
    // Beyond 30 the last segment continues without a step.
    const double a = static_cast<double>(lut.lookupUpValue(30, 0));
    const double b = static_cast<double>(lut.lookupUpValue(30.0001, 0));
    // The curve's slope at 30 is about 0.0014, so a move of 0.0001 changes the value by far less
    // than the tolerance. A step at the table's end would be caught.
    EXPECT_NEAR(b, a, 1e-6);
    EXPECT_GT(static_cast<double>(lut.lookupUpValue(60, 0)), a);
    EXPECT_TRUE(m.paramToCore(60, false));
    EXPECT_NEAR(static_cast<double>(lut.lookupUpValue(0.3, 0)), 0.3, 1e-5);
}

TYPED_TEST(Overdrive, MixZeroIsTenfoldDry)
{
    auto& m = this->m;
    m.prepare();
    m.paramToCore(241, 0.0f);
    EXPECT_EQ(static_cast<double>(m.wetGain), 0.0);
    EXPECT_EQ(static_cast<double>(m.dryGain), 1.0);
    const std::vector<double> x = tonefxtest::sine(330, this->rate(), 0.4, 1000);
    std::vector<double> y = x;
    tonefxtest::run(m, y);
    // The dry path has a fixed factor of 10 before the output gain, whatever the drive. At drive 2
    // that gives 10 * 0.14865 = 1.4865.
    const double og = static_cast<double>(m.outputGain);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(y[n], 10.0 * x[n] * og, 1e-6) << n;
    EXPECT_NEAR(10.0 * og, 1.4865, 1e-4);
    // Silence in, silence out.
    typename TestFixture::Module fresh(&this->engine);
    // A new module is needed, because the filters of m still hold the sine's history and would
    // ring on into the silence.
    fresh.postCtor();
    fresh.prepare();
    std::vector<double> z(2000, 0.0);
    tonefxtest::run(fresh, z);
    for (double v : z)
        EXPECT_EQ(v, 0.0);
}

// Below the knee the clipper is linear and the shelves and peak are flat at
// 0 dB, so the wet path is the low-pass of (input + high-pass of the driven
// input): checked against both first-order sections written from their formulas.
TYPED_TEST(Overdrive, SmallSignalMatchesFirstOrderSections)
{
    auto& m = this->m;
    m.prepare();
    const double fs = this->rate();
    const int n = static_cast<int>(fs * 0.05);
    // The two tones add up to at most 0.012, which the drive gain of 30 turns into 0.36, below the
    // silicon knee of 0.48. One tone lies above both filter corners near 720 Hz and one below.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = 0.008 * std::sin(2 * 3.14159265358979 * 1000 * i / fs) + 0.004 * std::sin(2 * 3.14159265358979 * 90 * i / fs);
    std::vector<double> y = x;
    tonefxtest::run(m, y);
    const double ph = std::exp(-6.283 * 720.484 / fs);
    const double pl = std::exp(-6.283 * 723.431 / fs);
    // The high-pass is scaled to a gain of 1 at half the sample rate. The low-pass coefficients lb
    // and 0.12 * lb add up to 1 - pl, which gives a gain of 1 for a constant.
    const double hb = (1 + ph) / 2;
    const double lb = (1 - pl) / 1.12;
    const double og = std::exp(-16.5 / 8.656);
    // Each section needs its previous input and output: hu and hy for the high-pass, lu and ly for
    // the low-pass. They start at 0 like the histories of a new module.
    double hu = 0, hy = 0, lu = 0, ly = 0, worst = 0, peak = 0;
    for (int i = 0; i < n; ++i) {
        const double u = 30 * x[i];
        const double h = hb * u - hb * hu + ph * hy;
        hu = u;
        hy = h;
        // The undriven input joins after the clipping stage, so the low tones that the high-pass
        // removes still reach the output.
        const double g = x[i] + h;
        const double w = lb * g + 0.12 * lb * lu + pl * ly;
        lu = g;
        ly = w;
        worst = std::max(worst, std::fabs(y[i] - w * og));
        peak = std::max(peak, std::fabs(w * og));
    }
    // Shows that the reference carries a real signal before the error is judged against it; the
    // limit is one ten-thousandth of the peak.
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(worst, peak * 1e-4);
}

TYPED_TEST(Overdrive, ChannelsKeepSeparateStates)
{
    auto& m = this->m;
    m.setCurrentProcessingChannels(2);
    m.prepare();
    // Tone and bass are moved off their flat positions, so that the shelves really shape the
    // signal and a mix-up of their histories would be heard in one channel.
    m.paramToCore(240, 7.0f);
    m.paramToCore(237, 8.0f);
    std::vector<double> l = tonefxtest::sine(220, this->rate(), 0.3, 800), r = l;
    tonefxtest::run(m, l, &r);
    EXPECT_EQ(l, r);
    typename TestFixture::Module mono(&this->engine);
    mono.postCtor();
    mono.prepare();
    std::vector<double> v = tonefxtest::sine(220, this->rate(), 0.3, 800);
    tonefxtest::run(mono, v);
    EXPECT_EQ(mono.inputHighPass.y1[1], 0);
    EXPECT_EQ(mono.postLowPass.x1[1], 0);
    EXPECT_EQ(mono.midPeak.y1[1], 0);
    // The peak filter runs even at 0 dB, so a non-zero history in channel 0 proves that the zeros
    // in channel 1 come from mono operation and not from an idle filter.
    EXPECT_NE(mono.midPeak.y1[0], 0);
}

TYPED_TEST(Overdrive, PresetAndPrepare)
{
    auto& m = this->m;
    m.preset.reserved[5] = 555;
    m.preset.drive = std::nanf("");
    m.preset.tone = INFINITY;
    m.preset.bass = 1e-40f;
    m.prepare();
    // Prepare re-applies the record sanitised and stores it back.
    EXPECT_EQ(m.preset.drive.getRaw(), 0.5f);
    EXPECT_EQ(m.preset.tone.getRaw(), 0.5f);
    EXPECT_EQ(m.preset.bass.getRaw(), 0.0f);
    EXPECT_EQ(static_cast<double>(m.driveGain), 15.0);
    std::unique_ptr<char[]> copy(m.OnGetPreset());
    typename TestFixture::Module other(&this->engine);
    EXPECT_TRUE(other.OnSetPreset(copy.get(), 92));
    EXPECT_EQ(std::memcmp(&other.preset, &m.preset, 92), 0);
    EXPECT_TRUE(m.OnSetPreset(nullptr, 0));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[5]), 555);
    // The record is back at the default of 2, but the gain derived from it stays at 15 until the
    // next prepare or parameter change.
    EXPECT_EQ(m.preset.drive.getRaw(), 2.0f);
    EXPECT_EQ(static_cast<double>(m.driveGain), 15.0) << "null only writes the record";
    std::vector<char> big(300, 0x33);
    EXPECT_TRUE(m.OnSetPreset(big.data(), 300));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[15]), 0x33333333);
    // guard3 lies at a higher address than the record, so a copy running past the end could
    // overwrite it.
    EXPECT_EQ(m.guard3, KWX_GUARD_BYTES) << "a long block stops at the record";
}

TYPED_TEST(Overdrive, FourGuardWords)
{
    auto& m = this->m;
    // Set up before the first check, so that every message from the guard checks below is counted.
    kwxLogAndMessageCapture capture;
    const std::uint32_t* words[4] = {&m.guard1, &m.guard2, &m.guard3, &m.guard4};
    for (const std::uint32_t* w : words)
        EXPECT_EQ(*w, KWX_GUARD_BYTES);
    // One guard word sits on each side of the record, to notice writes that run out of it in
    // either direction.
    EXPECT_LT(reinterpret_cast<const char*>(&m.guard2), reinterpret_cast<const char*>(&m.preset));
    EXPECT_GT(reinterpret_cast<const char*>(&m.guard3), reinterpret_cast<const char*>(&m.preset));
    EXPECT_TRUE(m.checkGuardBytes("testing"));
    // Each word is damaged alone and restored afterwards, so a failed check can be put down to
    // that word.
    for (int k = 0; k < 4; ++k) {
        std::uint32_t* w = const_cast<std::uint32_t*>(words[k]);
        *w = 0;
        EXPECT_FALSE(m.checkGuardBytes("testing")) << k;
        *w = KWX_GUARD_BYTES;
    }
    // Four damaged words give four log entries: one for each failed check, and none for the intact
    // check at the start.
    EXPECT_EQ(capture.countType(ULX_LOG_BUG), 4);
    EXPECT_TRUE(m.checkGuardBytes("testing"));
}

TYPED_TEST(Overdrive, HostileRecordGivesFiniteOutput)
{
    auto& m = this->m;
    // Seven values in pairs give 49 records. One value goes to drive, mix and mid and the other to
    // volume, tone and bass, so that drive and volume, which meet in the output gain, take every
    // combination.
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3.0e38f, -3.0e38f, 1e-40f, -FLT_MAX};
    for (float a : bad)
        for (float b : bad) {
            m.unprepare();
            m.preset.drive = a;
            m.preset.volume = b;
            m.preset.tone = b;
            m.preset.mix = a;
            m.preset.bass = b;
            m.preset.mid = a;
            m.prepare();
            std::vector<double> v = {0.5, -0.9, 1.0, 0.0, 1e-3, 0.3};
            tonefxtest::run(m, v);
            for (double y : v)
                ASSERT_TRUE(std::isfinite(y)) << a << " " << b;
        }
}

// Values beyond the controls are stored as they came but worked with at the
// controls' ends: drive 10, output +32 dB, mix 100 %, bass and mid +-24 dB.
TYPED_TEST(Overdrive, OutOfRangeValuesWorkAtTheControlEnds)
{
    auto& m = this->m;
    m.prepare();
    m.paramToCore(236, 0.0f);
    EXPECT_TRUE(m.paramToCore(51, -1e30f));
    EXPECT_EQ(m.preset.drive.getRaw(), -1e30f);
    // The negative drive is limited to 0 only when the gain is worked out, giving 10 + 0, while
    // the record keeps -1e30.
    EXPECT_EQ(static_cast<double>(m.driveGain), 10.0) << "drive 0";
    EXPECT_TRUE(m.paramToCore(234, 1e30f));
    EXPECT_EQ(static_cast<double>(m.driveGain), 110.0) << "drive 10";
    EXPECT_TRUE(m.paramToCore(109, 1e30f));
    EXPECT_EQ(m.preset.volume.getRaw(), 1e30f);
    // Drive still stands at its upper end from the step before, so its 10 / 4 = 2.5 dB is part of
    // the expected value: 32 - 16 - 2.5 = 13.5 dB.
    EXPECT_NEAR(static_cast<double>(m.outputGain), std::exp((32.0 - 16.0 - 2.5) / 8.656), 1e-4);
    EXPECT_TRUE(m.paramToCore(141, -1e30f));
    EXPECT_EQ(static_cast<double>(m.wetGain), 0.0);
    EXPECT_EQ(static_cast<double>(m.dryGain), 1.0);
    EXPECT_TRUE(m.paramToCore(241, 5000.0f));
    // Mix is a percentage: 5000 works as 100, which leaves no dry signal, and a negative value
    // works as 0.
    EXPECT_EQ(static_cast<double>(m.wetGain), 1.0);
    EXPECT_EQ(static_cast<double>(m.dryGain), 0.0);
    EXPECT_TRUE(m.paramToCore(12, 1e30f));
    EXPECT_EQ(static_cast<double>(m.bassShelf.dbGain), 24.0);
    EXPECT_TRUE(m.paramToCore(16, -1e30f));
    EXPECT_EQ(static_cast<double>(m.midPeak.dbGain), -24.0);
}

TYPED_TEST(Overdrive, ProcessingDoesNotAllocate)
{
    auto& m = this->m;
    m.setCurrentProcessingChannels(2);
    m.prepare();
    // Both buffers exist before counting begins. The drive, tone and mid changes after the blocks
    // are counted too, since they recompute gains and filters on a prepared module.
    std::vector<double> l = tonefxtest::sine(300, this->rate(), 0.9, 512), r = l;
    kwxtest::AllocationCounter c;
    for (int i = 0; i < 4; ++i)
        tonefxtest::run(m, l, &r);
    m.paramToCore(234, 7.0f);
    m.paramToCore(240, 3.0f);
    m.paramToCore(238, 6.0f);
    EXPECT_EQ(c.count(), 0u);
}
