/*
 * Checks a compressor module from its stored record through its numbered parameters to the samples
 * it puts out. The fixture builds a module on a fake engine, once with float samples at quality 0
 * and once with double at quality 1. Tests change it through paramToCore or by writing the record
 * directly, and prepare builds the curve table that processing and the make-up gain rely on.
 * Expected values come from a closed form of the curve, evaluated here apart from that table. At
 * an output level of 0 dB the make-up gain is chosen so that a steady 0.125 comes out as 0.125.
 */
#include "compressor_simple.h"
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "tonefxTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using tonefxtest::Engine;

// E supplies the module type and the engine quality. The member order matters: engine stands
// before m, so it exists when m takes its address and is destroyed after m. A second module made
// inside a test has to call postCtor itself.
template <typename E>
class Compressor : public ::testing::Test
{
protected:
    using Module = typename E::Module;
    Compressor() : engine(44100.0f, E::quality), m(&engine) { m.postCtor(); }
    // Asked of the engine instead of assuming the 44100 passed in, because the expected filter
    // poles depend on the rate the module runs at.
    double rate() { return engine.getInternalSampleRate(); }
    // Feeds a constant for two seconds and answers the last output.
    double settle(double input)
    {
        // Two seconds is ample for the detector: at the default 100 ms it is a 10 Hz first-order
        // filter with a time constant near 16 ms. Its gain for a constant is 1, so the level ends
        // at the absolute input.
        std::vector<double> v(static_cast<std::size_t>(rate() * 2), input);
        tonefxtest::run(m, v);
        return v.back();
    }
    kwxFakeModuleEngine engine;
    Module m;
};
using Engines = ::testing::Types<Engine<compressor_simple, float, 0>, Engine<compressor_simple, double, 1>>;
TYPED_TEST_SUITE(Compressor, Engines);

// The static curve of the defaults or of any threshold and factor.
double curve(double x, double thresholdDb, double k)
{
    // The threshold becomes a linear level: -48 gives about 0.0039. Above h the logarithm starts
    // with the same value and a slope of 1, so the knee has no step. With k 500 an input of 0.125
    // gives 0.0039 + ln(61.5) / 500, about 0.0121.
    const double h = std::exp(thresholdDb / 8.656);
    return x <= h ? x : h + std::log(1.0 + k * (x - h)) / k;
}

// The odd start value makes a call that writes nothing stand out in the comparison. The result is
// widened to double so that it compares directly with double expectations.
double readF(II_miscCoreAccess& m, int id)
{
    float f = -12345.0f;
    EXPECT_TRUE(m.paramFromCore(id, f)) << id;
    return f;
}

} // namespace

TYPED_TEST(Compressor, IdentityAndRecord)
{
    auto& m = this->m;
    EXPECT_STREQ(m.getName(), "compressor_simple");
    EXPECT_EQ(m.getCategory(), 5);
    EXPECT_EQ(m.getCurrentProcessingChannels(), 1);
    EXPECT_EQ(m.OnGetPresetSize(), 80);
    wxPoint at(0, 0);
    EXPECT_EQ(m.OnGetGUI(nullptr, at), nullptr);
    // The caller owns the returned array, hence the array form of unique_ptr.
    std::unique_ptr<char[]> p(m.OnGetPreset());
    // -48, 500, 100, eight zero words, 0, eight zero words.
    unsigned char want[80] = {};
    // Little-endian floats: 0xC2400000 is -48, 0x43FA0000 is 500 and 0x42C80000 is 100.
    const unsigned char head[12] = {0, 0, 0x40, 0xC2, 0, 0, 0xFA, 0x43, 0, 0, 0xC8, 0x42};
    std::memcpy(want, head, 12);
    EXPECT_EQ(std::memcmp(p.get(), want, 80), 0);
    // Parameter 110 shows the stored factor divided by 100, so 500 reads as 5.
    EXPECT_EQ(readF(m, 110), 5.0);
    EXPECT_EQ(readF(m, 111), -48.0);
    EXPECT_EQ(readF(m, 262), 100.0);
    EXPECT_EQ(readF(m, 113), 0.0);
    EXPECT_EQ(readF(m, 120), 0.0) << "no reading before the first prepare";
    // Unprepared there is no table: a block passes unchanged.
    std::vector<double> v = {0.25, -1.0, 0.0};
    tonefxtest::run(m, v);
    EXPECT_EQ(v, (std::vector<double>{0.25, -1.0, 0.0}));
    // Without a table the make-up gain is the output level alone.
    EXPECT_TRUE(m.paramToCore(113, 8.656f));
    EXPECT_NEAR(static_cast<double>(m.makeupGain), std::exp(1.0), 1e-6);
}

TYPED_TEST(Compressor, DefaultsMakeupAndSteadyLevels)
{
    auto& m = this->m;
    m.prepare();
    // The gain at the reference level 0.125 is about 0.01214 / 0.125 = 0.0972. The make-up gain is
    // its inverse, about 10.28.
    const double g0 = curve(0.125, -48, 500) / 0.125;
    EXPECT_NEAR(g0, 0.0972, 1e-4);
    // The table interpolates the curve: within 0.1 % of its closed form.
    EXPECT_NEAR(static_cast<double>(m.makeupGain), 1.0 / g0, 1e-3 / g0);
    EXPECT_NEAR(static_cast<double>(m.makeupGain), 10.28, 0.01);
    EXPECT_EQ(readF(m, 120), 0.0) << "at rest right after prepare";

    EXPECT_NEAR(this->settle(0.125), 0.125, 1e-4);

    const double g1 = curve(1.0, -48, 500);
    // At an input of 1 the curve gives about 0.0163. Times the make-up gain that is 0.168, while
    // the reading on 120 shows the curve gain alone, without make-up: about -35.6 dB.
    EXPECT_NEAR(this->settle(1.0), g1 / g0, 1e-3);
    EXPECT_NEAR(g1 / g0, 0.168, 1e-3);
    EXPECT_NEAR(readF(m, 120), tonefxtest::toDb(g1), 0.01);
    EXPECT_NEAR(readF(m, 120), -35.6, 0.05);

    // Output level 8.656 dB brings the reference level to 0.125 e.
    EXPECT_TRUE(m.paramToCore(113, 8.656f));
    EXPECT_NEAR(this->settle(0.125), 0.125 * std::exp(1.0), 1e-4);
}

TYPED_TEST(Compressor, CompressionStoredAndFloored)
{
    auto& m = this->m;
    struct Case
    {
        float value;
        float stored;
        double readBack;
    };
    // The control value times 100 is stored, but never less than 1: 2.5 becomes 250, while 0 and
    // -3 both become 1 and therefore read back as 0.01.
    const Case cases[] = {{0.0f, 1.0f, 0.01}, {10.0f, 1000.0f, 10.0}, {-3.0f, 1.0f, 0.01}, {2.5f, 250.0f, 2.5}};
    for (const Case& c : cases) {
        EXPECT_TRUE(m.paramToCore(110, c.value));
        EXPECT_EQ(m.preset.set.curveFactor.getRaw(), c.stored);
        EXPECT_NEAR(readF(m, 110), c.readBack, 1e-6);
    }
    EXPECT_TRUE(m.paramToCore(110, std::nanf("")));
    EXPECT_EQ(m.preset.set.curveFactor.getRaw(), 1.0f);
    // A record holding 0 keeps it; the compressors work with 1.
    m.preset.set.curveFactor = 0.0f;
    m.prepare();
    EXPECT_EQ(m.preset.set.curveFactor.getRaw(), 0.0f);
    // The floor of 1 is applied again where the factor is used, because a record written directly
    // has not passed through paramToCore.
    EXPECT_EQ(static_cast<double>(m.comp[0].k1), 1.0);
    EXPECT_EQ(static_cast<double>(m.comp[1].k1), 1.0);
}

TYPED_TEST(Compressor, ThresholdAndSpeed)
{
    auto& m = this->m;
    m.prepare();
    // Threshold 0 dB: no compression up to level 1; the make-up is the level.
    EXPECT_TRUE(m.paramToCore(111, 0.0f));
    EXPECT_NEAR(static_cast<double>(m.makeupGain), 1.0, 1e-6);
    // Above 25.93 dB every table entry is 1.
    m.paramToCore(111, 26.0f);
    m.paramToCore(113, 4.0f);
    EXPECT_NEAR(static_cast<double>(m.makeupGain), std::exp(4.0 / 8.656), 1e-6);
    // 26 dB is a linear level just above 20, where the detector's input is capped, so the steady
    // 15 stays below the knee and only the output level acts on it.
    EXPECT_NEAR(this->settle(15.0), 15.0 * std::exp(4.0 / 8.656), 1e-3);
    // 1 ms: 1000 Hz detector; 0 or less: 10 ms.
    const double fs = this->rate();
    EXPECT_TRUE(m.paramToCore(262, 1.0f));
    // The detector frequency is 1000 divided by the milliseconds. At 0 or below that division is
    // not used and 100 Hz, that is 10 ms, takes its place, while the record keeps the value given.
    EXPECT_NEAR(static_cast<double>(m.comp[1].smoothing.pole1), std::exp(-6.283 * 1000 / fs), 1e-6);
    m.paramToCore(262, 0.0f);
    EXPECT_EQ(static_cast<double>(m.comp[0].smoothing.freq), 100.0);
    EXPECT_EQ(m.preset.set.speedMs.getRaw(), 0.0f);
    m.paramToCore(262, -5.0f);
    EXPECT_EQ(static_cast<double>(m.comp[0].smoothing.freq), 100.0);
    EXPECT_NEAR(static_cast<double>(m.comp[0].smoothing.b1_1st),
                0.12 * (1 - std::exp(-6.283 * 100 / fs)) / 1.12, 1e-6);
}

// The module's sample step against the curve evaluated directly.
TYPED_TEST(Compressor, MatchesDirectCurveAndDetector)
{
    auto& m = this->m;
    m.paramToCore(110, 0.03f); // a gentle knee: the table's interpolation stays small
    m.paramToCore(111, -30.0f);
    m.paramToCore(262, 20.0f);
    m.paramToCore(113, 3.0f);
    m.prepare();
    const double fs = this->rate();
    const int n = static_cast<int>(fs * 0.2);
    // A loud half followed by a quiet one takes the detector through both attack and release. The
    // quiet half averages about 0.032, close to the threshold level of 0.031, so the region around
    // the knee is covered too.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = (i < n / 2 ? 0.8 : 0.05) * std::sin(2 * 3.14159265358979 * 220 * i / fs);
    std::vector<double> y = x;
    tonefxtest::run(m, y);

    const double k = static_cast<double>(m.preset.set.curveFactor);
    EXPECT_NEAR(k, 3.0, 1e-5);
    const double a1 = std::exp(-6.283 * 50.0 / fs);
    // b0 + b1 equals 1 - a1, which gives the detector a gain of 1 for a constant level.
    const double b0 = (1 - a1) / 1.12, b1 = 0.12 * b0;
    const double makeup = std::exp(3.0 / 8.656) / (curve(0.125, -30, k) / 0.125);
    double x1 = 0, y1 = 0, worst = 0;
    for (int i = 0; i < n; ++i) {
        const double e = std::fabs(x[i]);
        const double d = b0 * e + b1 * x1 + a1 * y1;
        x1 = e;
        y1 = d;
        // The sine starts at 0, so the first detector value is 0 and the division would be 0 / 0.
        // A gain of 1 stands in for it.
        const double g = d > 0 ? curve(d, -30, k) / d : 1.0;
        worst = std::max(worst, std::fabs(y[i] - x[i] * g * makeup));
    }
    EXPECT_LT(worst, 1e-3) << "interpolation of the curve's table";
}

TYPED_TEST(Compressor, ChannelsAreNotLinked)
{
    auto& m = this->m;
    m.setCurrentProcessingChannels(2);
    m.prepare();
    const int n = static_cast<int>(this->rate());
    // Right sits at the reference level, where the output equals the input; a detector shared with
    // the loud left would pull it far below 0.125.
    std::vector<double> l(static_cast<std::size_t>(n), 1.0), r(static_cast<std::size_t>(n), 0.125);
    tonefxtest::run(m, l, &r);
    EXPECT_NEAR(r.back(), 0.125, 1e-4) << "a loud left does not turn the right down";
    EXPECT_LT(l.back(), 0.2);
    EXPECT_NEAR(readF(m, 120), -35.6, 0.05) << "the reading follows the left";
    // In mono only compressor 0 runs.
    typename TestFixture::Module mono(&this->engine);
    mono.postCtor();
    mono.prepare();
    std::vector<double> v(1000, 1.0);
    tonefxtest::run(mono, v);
    // A detector that never ran still holds its zeros, which shows that mono leaves the second
    // compressor alone.
    EXPECT_GT(static_cast<double>(mono.comp[0].level), 0.0);
    EXPECT_EQ(static_cast<double>(mono.comp[1].level), 0.0);
    EXPECT_EQ(static_cast<double>(mono.comp[1].smoothing.y1[0]), 0.0);
}

TYPED_TEST(Compressor, LoudAndNaNSamples)
{
    auto& m = this->m;
    m.prepare();
    // The NaN passes to the output, but must not enter the detector's history, where it would
    // spoil every later level. The second sample is 0, so the level left over comes from the
    // history alone.
    std::vector<double> v = {std::nan(""), 0.0};
    tonefxtest::run(m, v);
    EXPECT_TRUE(std::isnan(v[0]));
    const double b0 = static_cast<double>(m.comp[0].smoothing.b0_1st);
    const double b1 = static_cast<double>(m.comp[0].smoothing.b1_1st);
    const double a1 = static_cast<double>(m.comp[0].smoothing.pole1);
    // The NaN fed the detector 20; the next sample sees it through b1.
    EXPECT_NEAR(static_cast<double>(m.comp[0].level), b1 * 20 + a1 * b0 * 20, 1e-5);
    typename TestFixture::Module k(&this->engine);
    k.postCtor();
    k.prepare();
    std::vector<double> w = {1000.0};
    tonefxtest::run(k, w);
    EXPECT_NEAR(static_cast<double>(k.comp[0].level), b0 * 20, 1e-6) << "beyond 20 the detector sees 20";
}

TYPED_TEST(Compressor, HostileRecordGivesFiniteOutput)
{
    auto& m = this->m;
    // Eight values for each of three fields and three output levels give 1536 records. They are
    // written straight into the record, past any handling in paramToCore, so prepare has to cope
    // with them.
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3.0e38f, -3.0e38f, 1e-40f, -FLT_MAX, 0.0f};
    for (float threshold : bad)
        for (float k : bad)
            for (float speed : bad)
                for (float level : {std::nanf(""), 3.0e38f, 1e-40f}) {
                    m.unprepare();
                    m.preset.set.thresholdDb = threshold;
                    m.preset.set.curveFactor = k;
                    m.preset.set.speedMs = speed;
                    m.preset.outputLevelDb = level;
                    m.prepare();
                    // The block mixes signs, a zero, a tiny value and 25, which lies beyond the
                    // detector's cap of 20.
                    std::vector<double> v = {0.5, -3.0, 25.0, 0.0, 1e-3};
                    tonefxtest::run(m, v);
                    for (double y : v)
                        ASSERT_TRUE(std::isfinite(y)) << threshold << " " << k << " " << speed << " " << level;
                    ASSERT_TRUE(std::isfinite(readF(m, 120)));
                }
    // The lowest float as output level silences the module.
    m.unprepare();
    m.preset.outputLevelDb = -FLT_MAX;
    m.prepare();
    EXPECT_EQ(static_cast<double>(m.makeupGain), 0.0);
    EXPECT_EQ(this->settle(0.5), 0.0);
}

// An output level beyond the control works as its top, +16 dB; the stored
// value stays as it came.
TYPED_TEST(Compressor, OutputLevelWorksAtMostAtTheControlTop)
{
    auto& m = this->m;
    m.prepare();
    m.paramToCore(111, 26.0f); // no compression: the make-up is the level
    EXPECT_TRUE(m.paramToCore(113, 1e30f));
    EXPECT_EQ(m.preset.outputLevelDb.getRaw(), 1e30f);
    EXPECT_NEAR(static_cast<double>(m.makeupGain), std::exp(16.0 / 8.656), 1e-5);
    // The factor is stored as 1e32, still a finite float, and the make-up gain worked out with it
    // must stay finite as well.
    EXPECT_TRUE(m.paramToCore(110, 1e30f));
    EXPECT_TRUE(std::isfinite(static_cast<double>(m.makeupGain)));
    EXPECT_LT(this->settle(1.0), 100.0);
}

TYPED_TEST(Compressor, PresetHandling)
{
    auto& m = this->m;
    EXPECT_FALSE(m.paramToCore(120, 1.0f)) << "the reading is read-only";
    EXPECT_FALSE(m.paramToCore(999, 1.0f));
    float f = 7.0f;
    EXPECT_FALSE(m.paramFromCore(999, f));
    EXPECT_EQ(f, 7.0f);
    // A null preset restores the listed fields only, so marks in the reserved words must survive
    // it.
    m.preset.reserved[2] = 42;
    m.preset.set.reserved[7] = 43;
    m.paramToCore(111, -20.0f);
    EXPECT_TRUE(m.OnSetPreset(nullptr, 0));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[2]), 42);
    EXPECT_EQ(static_cast<int>(m.preset.set.reserved[7]), 43);
    EXPECT_EQ(m.preset.set.thresholdDb.getRaw(), -48.0f);
    // 500 bytes are offered to an 80-byte record. The last reserved word is checked to show that
    // the copy reaches the record's end.
    std::vector<char> big(500, 0x22);
    EXPECT_TRUE(m.OnSetPreset(big.data(), 500));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[7]), 0x22222222);
    // Stored NaN stays in the record; the read is sanitised.
    m.paramToCore(113, std::nanf(""));
    EXPECT_TRUE(std::isnan(m.preset.outputLevelDb.getRaw()));
    EXPECT_EQ(readF(m, 113), 0.5);
}

TYPED_TEST(Compressor, ProcessingDoesNotAllocate)
{
    auto& m = this->m;
    m.setCurrentProcessingChannels(2);
    m.prepare();
    // The buffers are allocated before the counter starts. Processing and the table rebuild after
    // a threshold change both fall inside the counted stretch.
    std::vector<double> l = tonefxtest::sine(300, this->rate(), 0.9, 512), r = l;
    kwxtest::AllocationCounter c;
    for (int i = 0; i < 4; ++i)
        tonefxtest::run(m, l, &r);
    m.paramToCore(113, 2.0f);
    m.paramToCore(262, 30.0f);
    m.paramToCore(111, -20.0f);
    EXPECT_EQ(c.count(), 0u);
}
