/*
 * Checks the wah module, whose filter coefficients come from two tables of 1000 steps, one for the
 * main filter and one for its overtone. A position per channel picks the step, and a control mode
 * from 0 to 3 decides how that position moves: by tempo, by a pedal value or by the input level.
 * The tests compare the tables with directly designed filters, follow the position through each
 * kind of movement, and feed in extreme settings. Each mode keeps its own amount, so a test
 * selects the mode before it sets the amount.
 */
#include "kwxAllocCounter.h"
#include "timefxTestSupport.h"
#include "wah.h"

using namespace timefxtest;

namespace {
// Runs each test in float and in double. The engine is a member so that a test can change its rate
// while a module is using it.
template <typename E>
class Wah : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using M = wah<T, E::kQ>;
    kwxFakeModuleEngine engine;
};
TYPED_TEST_SUITE(Wah, Engines);

// Audio EQ Cookbook second-order low-pass with an output gain, |H(e^jw)|.
double lowPassMagnitude(double f0, double q, double gain, double fs, double f)
{
    // At f = 0 the numerator and the denominator both become 2 * (1 - c), so the result is exactly
    // the gain. At f = f0 it is q times the gain.
    const double w0 = 2 * M_PI * f0 / fs, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
    // z1 is a delay of one sample at frequency f, and z1 * z1 a delay of two.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs);
    const std::complex<double> num = (1 - c) / 2 * (1.0 + 2.0 * z1 + z1 * z1);
    const std::complex<double> den = (1 + alpha) - 2 * c * z1 + (1 - alpha) * z1 * z1;
    return gain * std::abs(num / den);
}
} // namespace

TYPED_TEST(Wah, RecordAndDefaults)
{
    auto m = make<typename TestFixture::M>(this->engine);
    EXPECT_STREQ(m->getName(), "wah");
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    ASSERT_EQ(m->OnGetPresetSize(), 112);
    char* r = m->OnGetPreset();
    EXPECT_EQ(floatAt(r, 0), 200.0f);
    EXPECT_EQ(floatAt(r, 4), 1.5f);
    EXPECT_EQ(floatAt(r, 8), 1500.0f);
    EXPECT_EQ(floatAt(r, 12), 1.6f);
    EXPECT_EQ(intAt(r, 16), 0);
    EXPECT_EQ(intAt(r, 20), 0);
    // One amount per control mode, in the order of the mode numbers, from offset 24.
    const float amounts[4] = {2, 0, 2, 7};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(floatAt(r, 24 + 4 * k), amounts[k]);
    EXPECT_EQ(floatAt(r, 40), 0.0f);
    EXPECT_EQ(floatAt(r, 44), 100.0f);
    for (int off = 48; off < 112; ++off)
        EXPECT_EQ(r[off], 0);
    putFloat(r, 0, 900.0f);
    putFloat(r, 60, 4.0f);
    m->OnSetPreset(r, 112);
    // As with a null record in general here, the defaults return (200 at offset 0) but the word at
    // offset 60 keeps its 4.
    m->OnSetPreset(nullptr, 0);
    char* back = m->OnGetPreset();
    EXPECT_EQ(floatAt(back, 0), 200.0f);
    EXPECT_EQ(floatAt(back, 60), 4.0f);
    delete[] back;
    delete[] r;
}

TYPED_TEST(Wah, TableEntryIsTheFilterDesignedAtItsStep)
{
    using T = typename TestFixture::T;
    constexpr int Q = TypeParam::kQ;
    auto m = make<typename TestFixture::M>(this->engine);
    for (int type : {0, 1, 2}) {
        // No prepare() follows, so setting the type must rebuild both tables by itself.
        m->paramToCore(14, type);
        for (int k : {0, 1, 437, 999}) {
            // The step is 1300 / 1000 = 1.3 Hz, so k = 437 gives 768.1 Hz and k = 999 gives 1498.7
            // Hz; the end value of 1500 is not reached. The order of the float operations matters,
            // because the coefficients are compared exactly.
            const float f = 200.0f + static_cast<float>(k) * (1300.0f / 1000.0f);
            // The resonance runs from 2.35 to 2.44 over the table. Type 1 uses a quarter of that,
            // 0.5875 to 0.61.
            float q0 = 1 + 0.9f * 1.5f, q1 = 1 + 0.9f * 1.6f;
            if (type == 1) {
                q0 *= 0.25f;
                q1 *= 0.25f;
            }
            GENFILTER_SET a;
            a.frequency = f;
            a.q = q0 + static_cast<float>(k) * ((q1 - q0) / 1000.0f);
            a.overallGainDb = type == 1 ? 0.0f : -3.0f;
            a.type = type == 0 ? 4 : (type == 1 ? 7 : 5);
            kwxcGenfilter<T, Q> g;
            // The rate has to be in place before set(), which derives the coefficients from it.
            g.sampleRate = T(44100);
            g.set(&a);
            EXPECT_EQ(m->sweep[k].b0, g.b0) << type << " " << k;
            EXPECT_EQ(m->sweep[k].b1, g.b1);
            EXPECT_EQ(m->sweep[k].b2, g.b2);
            EXPECT_EQ(m->sweep[k].a1, g.a1);
            EXPECT_EQ(m->sweep[k].a2, g.a2);
            // The overtone takes the main step's q at twice its frequency, but has type 7 and -3
            // dB whatever the main type is.
            GENFILTER_SET o = a;
            o.frequency = 2 * f;
            o.overallGainDb = -3.0f;
            o.type = 7;
            g.set(&o);
            EXPECT_EQ(m->overtone[k].b0, g.b0);
            EXPECT_EQ(m->overtone[k].a2, g.a2);
        }
    }
}

// Every entry of both tables, after each knob of a sequence that moves one
// end of the sweep at a time, a rate change and hostile values, is bit for bit
// the general filter design of its step's records.
TYPED_TEST(Wah, EveryTableEntryEqualsTheGeneralDesignAfterEachChange)
{
    using T = typename TestFixture::T;
    constexpr int Q = TypeParam::kQ;
    auto m = make<typename TestFixture::M>(this->engine);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A row with a rate ignores id and value. The rows build on each other, so each one starts
    // from the settings left by those before it.
    struct Change
    {
        int id;
        float value;
        float rate; // 0 keeps the rate
    } changes[] = {
        {13, 0.0f, 0},   {17, 10.0f, 0},  {11, 430.0f, 0},  {14, 2, 0},     {15, 22000.0f, 0}, {13, 7.5f, 0},
        {14, 1, 0},      {17, 0.3f, 0},   {11, 10.0f, 0},   {0, 0, 96000},  {15, 9000.0f, 0},  {14, 0, 0},
        {13, nan, 0},    {11, 3.0e38f, 0}, {14, 7, 0},      {17, 2.0f, 0},  {14, 1, 0},        {0, 0, 44100},
        {15, -1.0e6f, 0}, {17, 1.0e9f, 0},
    };
    for (const Change& c : changes) {
        // Changing the engine's rate does not reach the module by itself; calculateCF() makes it
        // redo its tables.
        if (c.rate > 0) {
            this->engine.rate = c.rate;
            m->calculateCF();
        } else if (c.id == 14) {
            // The type is an integer parameter, and the cast selects the integer overload of
            // paramToCore().
            m->paramToCore(14, static_cast<int>(c.value));
        } else {
            m->paramToCore(c.id, c.value);
        }
        kwxcGenfilter<T, Q> g;
        for (int k = 0; k < 1000; ++k) {
            GENFILTER_SET a, o;
            // stepRecords() yields the main and the overtone settings for step k, which the
            // general design then turns into reference coefficients.
            m->stepRecords(k, a, o);
            g.sampleRate = static_cast<T>(this->engine.getInternalSampleRate());
            g.set(&a);
            const T mainDesign[5] = {g.b0, g.b1, g.b2, g.a1, g.a2};
            g.sampleRate = static_cast<T>(this->engine.getInternalSampleRate());
            g.set(&o);
            const T overtoneDesign[5] = {g.b0, g.b1, g.b2, g.a1, g.a2};
            const auto& s = m->sweep[k];
            const auto& v = m->overtone[k];
            const T mainTable[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
            const T overtoneTable[5] = {v.b0, v.b1, v.b2, v.a1, v.a2};
            // Comparing bytes is stricter than ==: 0.0 and -0.0 would differ here. It also lets
            // equal NaN patterns match, where == would report a difference.
            ASSERT_EQ(std::memcmp(mainTable, mainDesign, sizeof mainTable), 0)
                << "parameter " << c.id << " = " << c.value << ", step " << k;
            ASSERT_EQ(std::memcmp(overtoneTable, overtoneDesign, sizeof overtoneTable), 0)
                << "parameter " << c.id << " = " << c.value << ", step " << k;
        }
    }
}

// Pedal held at the start of the sweep: the response is the cookbook
// low-pass at 200 Hz with Q 1 + 0.9 x 1.5 and -3 dB.
TYPED_TEST(Wah, HeldPedalMatchesTheLowPassFormula)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    // The mode comes first because parameter 242 writes the amount of the mode that is active. An
    // amount of 0 in mode 1 holds the position at 0, the first table step.
    m->paramToCore(185, 1);
    m->paramToCore(242, 0.0f);
    m->prepare();
    // The filter's ringing falls by about 0.6 % per sample, so after 16384 samples nothing that
    // matters is cut off from the transform.
    std::vector<T> h = impulse<T>(16384);
    run(*m, h);
    // The divisor 8.656 gives 0.7071. The exact 20 / ln(10) = 8.686 would give 0.7079, which is
    // outside the tolerance used below.
    const double gain = std::exp(-3.0 / 8.656);
    for (double f : {50.0, 150.0, 200.0, 400.0, 2000.0}) {
        const double expected = lowPassMagnitude(200.0, 1 + 0.9 * 1.5, gain, 44100.0, f);
        EXPECT_NEAR(std::abs(dft(h, 2 * M_PI * f / 44100.0)), expected, 1e-4 * std::max(1.0, expected)) << f;
    }
}

TYPED_TEST(Wah, BpmSweepRateAndReversal)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    EXPECT_NEAR(static_cast<double>(m->bpmRate), 0.000021, 1e-11);
    std::vector<T> x(10000, T(0));
    run(*m, x);
    // 10000 samples at 0.000021 each move the position to 0.21.
    EXPECT_NEAR(static_cast<double>(m->position[0]), 10000 * 0.000021, 1e-5);
    // Sample by sample: the position turns at exactly 1 and never leaves 0..1.
    T top = 0;
    int turn = -1;
    // Blocks of one sample make each position visible. With the first 10000 samples this covers
    // 110000, enough to go up, come back down and start up again, so both ends are tested.
    for (int n = 0; n < 100000; ++n) {
        std::vector<T> y(1, T(0));
        run(*m, y);
        if (m->position[0] > top)
            top = m->position[0];
        else if (turn < 0)
            turn = n;
        ASSERT_GE(m->position[0], T(0));
        ASSERT_LE(m->position[0], T(1));
    }
    EXPECT_EQ(top, T(1));
    // 1 / 0.000021 is about 47619 samples, of which 10000 passed before the loop began.
    EXPECT_NEAR(turn + 10000, 1.0 / 0.000021, 50.0); // half of the 2.16 s round trip
}

TYPED_TEST(Wah, ModeSwitchResetsThePosition)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    std::vector<T> x = noise<T>(5000);
    run(*m, x);
    EXPECT_GT(m->position[0], T(0));
    m->paramToCore(185, 2);
    EXPECT_EQ(m->position[0], T(0));
    float amount = 0;
    m->paramFromCore(242, amount);
    EXPECT_EQ(amount, 2.0f); // the Smart amount
    // Stores 6 for mode 2, then 4 for mode 1, to show further down that neither overwrites the
    // other.
    m->paramToCore(242, 6.0f);
    m->paramToCore(185, 1);
    m->paramToCore(242, 4.0f);
    m->paramToCore(185, 3);
    // Entering mode 1 puts the position straight at its target, 4 / 10 = 0.4, with no slide.
    // Channel 1 is checked although no audio has run through it.
    m->paramToCore(185, 1);
    EXPECT_NEAR(static_cast<double>(m->position[1]), 0.4, 1e-6);
    m->paramFromCore(242, amount);
    EXPECT_EQ(amount, 4.0f);
    m->paramToCore(185, 2);
    m->paramFromCore(242, amount);
    EXPECT_EQ(amount, 6.0f);
}

TYPED_TEST(Wah, MidiPositionSlewsToTheTarget)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    m->paramToCore(185, 1);
    // Mode 1 is already active, so this moves only the target to 1 and the position has to slide
    // there from 0.
    m->paramToCore(242, 10.0f);
    std::vector<T> x(1000, T(0));
    run(*m, x);
    // 0.5 after 1000 samples means 0.0005 per sample. The full way takes 2000, and the second run
    // brings the total to 2500.
    EXPECT_NEAR(static_cast<double>(m->position[0]), 0.5, 1e-5);
    x.assign(1500, T(0));
    run(*m, x);
    EXPECT_LE(m->position[0], T(1));
    // The position may stop short of the target, but by less than one step.
    EXPECT_GT(m->position[0], T(1) - T(0.0005));
}

// A control mode outside 0..3 is stored and reads back as stored; the module
// then passes the signal untouched and the amount parameter is ignored.
TYPED_TEST(Wah, UnknownModePassesTheSignalUntouched)
{
    using T = typename TestFixture::T;
    // Includes the direct neighbours of the valid range, -1 and 4, and a number far too large to
    // be used as an index.
    for (const int unknown : {9, -1, 4, 1 << 30}) {
        SCOPED_TRACE(unknown);
        auto m = make<typename TestFixture::M>(this->engine);
        m->paramToCore(185, 2); // Smart, with its envelope running
        m->prepare();
        std::vector<T> warm = noise<T>(500);
        run(*m, warm);
        // Position and envelope are noted while Smart mode is running, to show later that an
        // unknown mode leaves both where they were.
        const T position = m->position[0];
        const T envelope = m->envelope.y1[0];
        m->paramToCore(185, unknown);
        int mode = -7;
        EXPECT_TRUE(m->paramFromCore(185, mode));
        EXPECT_EQ(mode, unknown);
        char* r = m->OnGetPreset();
        EXPECT_EQ(intAt(r, 16), unknown);
        const float amounts[4] = {floatAt(r, 24), floatAt(r, 28), floatAt(r, 32), floatAt(r, 36)};
        delete[] r;
        // The amount is neither stored nor read.
        EXPECT_TRUE(m->paramToCore(186, 9.5f));
        // The call reports true without writing, so the -3 put in beforehand must still be there.
        float amount = -3.0f;
        EXPECT_TRUE(m->paramFromCore(242, amount));
        EXPECT_EQ(amount, -3.0f);
        r = m->OnGetPreset();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(floatAt(r, 24 + 4 * k), amounts[k]) << k;
        delete[] r;
        std::vector<T> x = noise<T>(2000, 5);
        const std::vector<T> dry = x;
        run(*m, x);
        EXPECT_EQ(x, dry);
        EXPECT_EQ(m->position[0], position);
        EXPECT_EQ(m->envelope.y1[0], envelope);
        // A known mode works again.
        m->paramToCore(185, 0);
        run(*m, x);
        EXPECT_NE(x, dry);
    }
}

TYPED_TEST(Wah, MixAndOvertones)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(243, 0.0f);
    m->prepare();
    std::vector<T> x = noise<T>(3000);
    const std::vector<T> dry = x;
    run(*m, x);
    // A mix of 0 has to return the input bit for bit, not just closely.
    EXPECT_EQ(x, dry);

    // Overtones 0 leave the overtone path's state frozen.
    m->paramToCore(243, 100.0f);
    m->paramToCore(178, 5.0f);
    x = noise<T>(3000);
    run(*m, x);
    // A value other than 0 proves that the overtone filter really ran, otherwise the comparison at
    // the end would show nothing.
    const T frozen = m->overtoneFilter.y1[0];
    EXPECT_NE(frozen, T(0));
    m->paramToCore(178, 0.0f);
    // A new seed gives other input, so a filter that was still running would end in another state.
    x = noise<T>(3000, 11);
    run(*m, x);
    EXPECT_EQ(m->overtoneFilter.y1[0], frozen);
}

TYPED_TEST(Wah, AutoModeIndexStaysOnTheTable)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(185, 3);
    m->paramToCore(242, 10.0f);
    m->prepare();
    // A steady loud input with the largest amount drives the position above 1. Scaled to the table
    // that lies beyond step 999, so the lookup has to limit its index while the position itself
    // stays unlimited.
    std::vector<T> x(20000, T(0.9));
    run(*m, x);
    EXPECT_GT(m->position[0], T(1));
    EXPECT_TRUE(allFinite(x));
}

TYPED_TEST(Wah, HostileRecordsGiveFiniteOutput)
{
    using T = typename TestFixture::T;
    // Offsets 16 and 20 hold integers and are left out, so these records run in the default mode
    // only.
    const std::vector<int> offsets = {0, 4, 8, 12, 24, 28, 32, 36, 40, 44};
    for (float v : hostileFloats()) {
        EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, offsets, v))) << v;
        for (int off : offsets)
            EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, {off}, v))) << v << " at " << off;
    }
    // Repeats the test through the parameters for each control mode. Parameter 242 lands in the
    // amount of the mode set just before.
    for (int mode : {0, 1, 2, 3}) {
        auto m = make<typename TestFixture::M>(this->engine);
        m->paramToCore(185, mode);
        for (int id : {11, 13, 15, 17, 242, 178})
            m->paramToCore(id, 3.0e38f);
        m->prepare();
        std::vector<T> x = noise<T>(20000, 5, 0.9f);
        run(*m, x);
        EXPECT_TRUE(allFinite(x)) << mode;
    }
}

TYPED_TEST(Wah, ProcessingAndTableChangesDoNotAllocate)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->setCurrentProcessingChannels(2);
    m->prepare();
    std::vector<T> l = noise<T>(4096), r = noise<T>(4096, 9);
    // Module, channel buffers and noise exist before counting starts. From here on, rebuilding the
    // tables, changing the mode and processing must all manage without new memory.
    kwxtest::AllocationCounter c;
    run(*m, l, &r);
    for (int id : {11, 13, 15, 17, 242, 243, 178})
        m->paramToCore(id, 5.0f);
    m->paramToCore(14, 1);
    m->paramToCore(185, 2);
    run(*m, l, &r);
    EXPECT_EQ(c.count(), 0u);
}
