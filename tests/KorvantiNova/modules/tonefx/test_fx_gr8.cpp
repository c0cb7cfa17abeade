/*
 * Checks an eight-band equaliser module whose gain controls are scaled before they reach the
 * filters, with separate factors for boost and cut. One table of band settings drives the tests:
 * it supplies parameter identifiers, stored defaults and the figures for the expected responses.
 * Control values enter through paramToCore or the record, prepare sets up the filters from the
 * record, and the measured response is compared with a filter design computed here independently.
 * Further tests bind the bands to an editor and follow the filter histories through mono use and
 * rate changes.
 */
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include "TweakModuleGenfilterCore.h"
#include "fx_gr8.h"
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "tonefxTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using tonefxtest::Engine;

// The same fixture runs with float samples at quality 0 and double samples at quality 1. Since m
// is built from the engine's address, engine has to be declared first.
template <typename E>
class Gr8 : public ::testing::Test
{
protected:
    using Module = typename E::Module;
    Gr8() : engine(44100.0f, E::quality), m(&engine) { m.postCtor(); }
    double rate() { return engine.getInternalSampleRate(); }
    kwxFakeModuleEngine engine;
    Module m;
};
using Engines = ::testing::Types<Engine<fx_gr8, float, 0>, Engine<fx_gr8, double, 1>>;
TYPED_TEST_SUITE(Gr8, Engines);

// One band as a new module holds it. A positive control value is multiplied by boost and a
// negative one by cut to give the filter's gain in dB.
struct BandRow
{
    int frequencyId;
    int gainId;
    float frequency;
    int type;
    float q;
    float boost;
    float cut;
};
// For the sixth row a control value of +10 gives 10 * 0.3 = 3 dB and -10 gives -10 * 1.5 = -15 dB.
// Rows stand in the order of the record's bands, so the index here is also the index into
// preset.band and filter.
const BandRow kBands[8] = {
    {11, 12, 115, 2, 0.5f, 1.0f, 1.0f},    {15, 16, 250, 1, 0.5f, 0.5f, 0.5f},
    {64, 65, 500, 1, 0.7f, 0.5f, 1.0f},    {77, 78, 700, 1, 1.0f, 0.5f, 1.0f},
    {83, 84, 1000, 1, 0.5f, 0.3f, 1.0f},   {89, 90, 1400, 1, 1.4f, 0.3f, 1.5f},
    {95, 96, 2800, 1, 0.33f, 0.5f, 0.5f},  {101, 102, 6200, 3, 0.5f, 1.0f, 1.0f},
};

// Magnitude in dB (20 log10) of a cookbook section designed at rate fs, at
// frequency f. The system's filters take 6.283 for 2 pi in their design.
double designDb(int type, double f0, double dB, double qOrSlope, double fs, double f)
{
    // A is the square root of the linear gain, hence 40 instead of 20: 10 dB gives A = 1.778, and
    // a peak reaches A * A = 3.162 at its centre.
    const double A = std::pow(10.0, dB / 40.0);
    const double w0 = 6.283 * f0 / fs;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    double b[3], a[3];
    // Type 1 is a peak, where the fifth value is the filter's Q. Type 2 is a low shelf and any
    // other value a high shelf; for those it is the shelf slope. At 0 dB A is 1 and numerator and
    // denominator become equal, so the section is flat.
    if (type == 1) {
        const double alpha = s / (2.0 * qOrSlope);
        b[0] = 1 + alpha * A;
        b[1] = -2 * c;
        b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A;
        a[1] = -2 * c;
        a[2] = 1 - alpha / A;
    } else {
        // This folds the cookbook's 2 * sqrt(A) * alpha into one root. At slope 1 it reduces to s
        // * sqrt(2 * A).
        const double beta = s * std::sqrt((A * A + 1) / qOrSlope - (A - 1) * (A - 1));
        if (type == 2) {
            b[0] = A * ((A + 1) - (A - 1) * c + beta);
            b[1] = 2 * A * ((A - 1) - (A + 1) * c);
            b[2] = A * ((A + 1) - (A - 1) * c - beta);
            a[0] = (A + 1) + (A - 1) * c + beta;
            a[1] = -2 * ((A - 1) + (A + 1) * c);
            a[2] = (A + 1) + (A - 1) * c - beta;
        } else {
            b[0] = A * ((A + 1) + (A - 1) * c + beta);
            b[1] = -2 * A * ((A - 1) + (A + 1) * c);
            b[2] = A * ((A + 1) + (A - 1) * c - beta);
            a[0] = (A + 1) - (A - 1) * c + beta;
            a[1] = 2 * ((A - 1) - (A + 1) * c);
            a[2] = (A + 1) - (A - 1) * c - beta;
        }
    }
    // The response is read on the unit circle at the probe frequency. Here the exact pi is right,
    // because f describes the test tone and not the filter's design.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2);
    return 20.0 * std::log10(std::abs(h));
}

// Returns the record without the 8 bytes that getPreset(10) puts before it: 424 bytes in total,
// 416 of them record. The array is owned here and freed once the copy is made.
std::vector<unsigned char> bytesOf(II_miscCoreAccess& m)
{
    std::unique_ptr<char[]> p(m.getPreset(10));
    const int n = m.getPresetSize(10);
    return std::vector<unsigned char>(p.get() + 8, p.get() + n);
}

} // namespace

TYPED_TEST(Gr8, IdentityAndBandTable)
{
    auto& m = this->m;
    EXPECT_STREQ(m.getName(), "fx_gr8");
    EXPECT_EQ(m.getCategory(), 1);
    EXPECT_EQ(m.OnGetPresetSize(), 416);
    EXPECT_EQ(m.getPresetSize(10), 424);
    EXPECT_EQ(m.getCurrentProcessingChannels(), 2);
    wxPoint at(0, 0);
    EXPECT_EQ(m.OnGetGUI(nullptr, at), nullptr);
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b + 1);
        const GENFILTER_SET& s = m.preset.band[b];
        EXPECT_EQ(s.frequency.getRaw(), kBands[b].frequency);
        EXPECT_EQ(static_cast<int>(s.type), kBands[b].type);
        EXPECT_EQ(s.q.getRaw(), kBands[b].q);
        EXPECT_EQ(s.bandGainDb.getRaw(), 0.0f);
        EXPECT_EQ(s.overallGainDb.getRaw(), 0.0f);
        EXPECT_EQ(m.preset.boost[b].getRaw(), kBands[b].boost);
        EXPECT_EQ(m.preset.cut[b].getRaw(), kBands[b].cut);
        float f = -1;
        EXPECT_TRUE(m.paramFromCore(kBands[b].frequencyId, f));
        EXPECT_EQ(f, kBands[b].frequency);
        EXPECT_TRUE(m.paramFromCore(kBands[b].gainId, f));
        EXPECT_EQ(f, 0.0f);
    }
    // Bytes of band 1 and the first scales: 115 Hz, 0, 0.5, 0, type 2.
    const std::vector<unsigned char> d = bytesOf(m);
    // Little-endian words: 0x42E60000 is 115 and 0x3F000000 is 0.5. The two zero words are the
    // band and overall gains, and the type follows as an integer.
    const unsigned char band1[20] = {0, 0, 0xE6, 0x42, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(d.data(), band1, 20), 0);
    const unsigned char boost1[4] = {0, 0, 0x80, 0x3F};
    // The boost scales begin at byte 288, after the eight bands. Boost and cut take 32 bytes each,
    // which leaves 352 to 415 for the sixteen reserved words, all zero in a new module.
    EXPECT_EQ(std::memcmp(d.data() + 288, boost1, 4), 0);
    for (int i = 352; i < 416; ++i)
        EXPECT_EQ(d[i], 0) << i;
}

TYPED_TEST(Gr8, ScaledBandGains)
{
    auto& m = this->m;
    m.prepare();
    struct Case
    {
        int id;
        float value;
        int band;
        double filterDb;
    };
    // Each row gives the control value and the gain after scaling: 84 multiplies +10 by 0.3 but
    // -10 by 1.0, and 16 halves -10 to -5. The band column counts from 0.
    const Case cases[] = {
        {84, 10.0f, 4, 3.0}, {84, -10.0f, 4, -10.0}, {90, -10.0f, 5, -15.0}, {90, 10.0f, 5, 3.0},
        {12, 24.0f, 0, 24.0}, {12, -24.0f, 0, -24.0}, {102, -24.0f, 7, -24.0}, {16, -10.0f, 1, -5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(m.paramToCore(c.id, c.value));
        EXPECT_NEAR(static_cast<double>(m.filter[c.band].dbGain), c.filterDb, 1e-5);
        float f = 0;
        EXPECT_TRUE(m.paramFromCore(c.id, f));
        EXPECT_EQ(f, c.value) << "the control value reads back, not the scaled gain";
    }
    // The cases above leave several bands with gain. All are cleared first, so that the measured
    // peak belongs to one band alone.
    for (const BandRow& r : kBands)
        m.paramToCore(r.gainId, 0.0f);
    m.paramToCore(84, 10.0f);
    float f = 0;
    m.paramFromCore(84, f);
    EXPECT_EQ(f, 10.0f);
    // Measured peaks: +3 dB at 1000 Hz, -15 dB at 1400 Hz.
    EXPECT_NEAR(tonefxtest::measureDb(m, 1000, this->rate()), 3.0, 0.05);
    // Band 5 has to be flat again before band 6 is measured, since its skirt would add to the
    // level at 1400 Hz.
    m.paramToCore(84, 0.0f);
    m.paramToCore(90, -10.0f);
    EXPECT_NEAR(tonefxtest::measureDb(m, 1400, this->rate()), -15.0, 0.05);
}

TYPED_TEST(Gr8, OtherIdsAndForms)
{
    auto& m = this->m;
    m.prepare();
    EXPECT_FALSE(m.paramToCore(11, 3000.0f)) << "frequencies move only through the editor";
    float f = 0;
    m.paramFromCore(11, f);
    EXPECT_EQ(f, 115.0f);
    EXPECT_EQ(static_cast<double>(m.filter[0].freq), 115.0);
    // None of these belongs to a band's frequency or gain. The marker 77 shows that a refused read
    // leaves the caller's variable untouched.
    for (int id : {13, 14, 17, 18, 103, 104, 0, 999}) {
        EXPECT_FALSE(m.paramToCore(id, 1.0f)) << id;
        f = 77.0f;
        EXPECT_FALSE(m.paramFromCore(id, f)) << id;
        EXPECT_EQ(f, 77.0f);
    }
    // The int and bool forms reach the band with a float 0.
    m.paramToCore(65, 12.0f);
    // The float call before it puts the band at 12 * 0.5 = 6 dB, so the drop to 0 can be seen. The
    // integer 7 itself is not used as a gain, although the call reports success.
    EXPECT_TRUE(m.paramToCore(65, 7));
    EXPECT_EQ(static_cast<double>(m.filter[2].dbGain), 0.0);
    m.paramToCore(78, -12.0f);
    EXPECT_TRUE(m.paramToCore(78, true));
    EXPECT_EQ(static_cast<double>(m.filter[3].dbGain), 0.0);
}

TYPED_TEST(Gr8, FlatAtDefaults)
{
    auto& m = this->m;
    m.prepare();
    std::vector<double> l(256, 0.0), r(256, 0.0);
    // The impulses differ in place, sign and size between the channels, so a delay, a swap or a
    // leak from one side to the other would show.
    l[0] = 1.0;
    r[3] = -0.5;
    tonefxtest::run(m, l, &r);
    for (int n = 0; n < 256; ++n) {
        EXPECT_NEAR(l[n], n == 0 ? 1.0 : 0.0, 1e-5) << n;
        EXPECT_NEAR(r[n], n == 3 ? -0.5 : 0.0, 1e-5) << n;
    }
}

// Each band alone, boosted and cut by its scales, against its design.
TYPED_TEST(Gr8, BandResponsesMatchDesign)
{
    auto& m = this->m;
    m.prepare();
    const double fs = this->rate();
    const double probes[] = {40, 115, 250, 500, 700, 1000, 1400, 2800, 6200, 12000};
    // Setting all eight gains in every round also clears the band measured before, so each
    // response is that of a single section.
    for (int b = 0; b < 8; ++b) {
        for (float v : {10.0f, -10.0f}) {
            SCOPED_TRACE(b + 1);
            SCOPED_TRACE(v);
            for (int k = 0; k < 8; ++k)
                m.paramToCore(kBands[k].gainId, k == b ? v : 0.0f);
            const double dB = static_cast<double>(v * (v >= 0 ? kBands[b].boost : kBands[b].cut));
            for (double f : probes) {
                const double want = designDb(kBands[b].type, kBands[b].frequency, dB, kBands[b].q, fs, f);
                EXPECT_NEAR(tonefxtest::measureDb(m, f, fs), want, 0.1) << f << " Hz";
            }
        }
    }
}

TYPED_TEST(Gr8, StoredValuesAndPrepare)
{
    auto& m = this->m;
    // A NaN control value is stored back as 0.5 by the next prepare.
    m.preset.band[4].bandGainDb = std::nanf("");
    m.preset.reserved[3] = 1234;
    m.prepare();
    EXPECT_EQ(m.preset.band[4].bandGainDb.getRaw(), 0.5f);
    // The stored 0.5 counts as a boost of band 5, whose scale is 0.3: 0.5 * 0.3 = 0.15 dB.
    EXPECT_NEAR(static_cast<double>(m.filter[4].dbGain), 0.15, 1e-6);
    float f = 0;
    m.paramFromCore(84, f);
    EXPECT_EQ(f, 0.5f);
    // Null resets the listed fields only and leaves the filters alone.
    m.preset.band[0].frequency = 300.0f;
    m.paramToCore(12, 6.0f);
    EXPECT_TRUE(m.OnSetPreset(nullptr, 0));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[3]), 1234);
    EXPECT_EQ(m.preset.band[0].frequency.getRaw(), 115.0f);
    EXPECT_EQ(m.preset.band[0].bandGainDb.getRaw(), 0.0f);
    // The filter still has the 6 dB set before the reset. A new record takes effect in the filters
    // with the next prepare.
    EXPECT_EQ(static_cast<double>(m.filter[0].dbGain), 6.0);
    // A block longer than the record is cut at the record's end.
    std::vector<char> big(1000, 0x11);
    // Of the 1000 bytes only 416 fit. The last reserved word is read to show that the copy goes
    // right up to the end.
    EXPECT_TRUE(m.OnSetPreset(big.data(), static_cast<int>(big.size())));
    EXPECT_EQ(static_cast<int>(m.preset.reserved[15]), 0x11111111);
    // A round trip restores every byte.
    std::unique_ptr<char[]> copy(m.OnGetPreset());
    typename TestFixture::Module other(&this->engine);
    other.OnSetPreset(copy.get(), 416);
    // Compared as raw bytes, so fields filled with arbitrary bit patterns count as equal only when
    // they are truly identical.
    EXPECT_EQ(std::memcmp(&other.preset, &m.preset, 416), 0);
}

TYPED_TEST(Gr8, RateChangeKeepsHertzAndHistory)
{
    auto& m = this->m;
    m.prepare();
    // The run leaves non-zero histories behind; without it, a prepare that cleared them could not
    // be told from one that keeps them.
    std::vector<double> l = tonefxtest::sine(300, this->rate(), 0.5, 100);
    tonefxtest::run(m, l);
    const auto y1 = m.filter[7].y1[0];
    m.unprepare();
    this->engine.rate = 48000.0f;
    // The rate is changed between unprepare and prepare, since prepare is where the filters take
    // up the engine's rate. Their frequencies stay in hertz.
    m.prepare();
    EXPECT_EQ(static_cast<double>(m.filter[7].freq), 6200.0);
    EXPECT_EQ(static_cast<double>(m.filter[7].sampleRate), static_cast<double>(this->engine.getInternalSampleRate()));
    EXPECT_EQ(m.filter[7].y1[0], y1) << "prepare keeps the histories";
}

// A band stored with type 0 runs as the neutral shelf (1 kHz, slope 0.5); a
// host's gain on it is designed for the rate the module runs at.
TYPED_TEST(Gr8, ANeutralBandIsDesignedForTheRunningRate)
{
    auto& m = this->m;
    for (float rate : {96000.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        m.unprepare();
        this->engine.rate = rate;
        m.preset.band[0].type = 0;
        m.prepare();
        const double fs = this->rate();
        // The expected curve is designed for fs, so the comparison below means something only if
        // the filter runs at that same rate.
        ASSERT_EQ(static_cast<double>(m.filter[0].sampleRate), fs);
        for (int k = 0; k < 8; ++k)
            m.paramToCore(kBands[k].gainId, k == 0 ? 10.0f : 0.0f);
        // The probes lie below, at and above the shelf's 1 kHz. Band 1 has a boost scale of 1, so
        // the full 10 dB arrives, of which a shelf shows half at its own frequency.
        for (double f : {250.0, 1000.0, 2800.0})
            EXPECT_NEAR(tonefxtest::measureDb(m, f, fs), designDb(2, 1000, 10.0, 0.5, fs, f), 0.1) << f << " Hz";
    }
}

TYPED_TEST(Gr8, ChannelsKeepSeparateHistories)
{
    auto& m = this->m;
    m.prepare();
    m.paramToCore(12, 12.0f);
    m.paramToCore(84, -10.0f);
    std::vector<double> l = tonefxtest::sine(200, this->rate(), 0.3, 400);
    std::vector<double> r = l;
    std::vector<double> mono = l;
    tonefxtest::run(m, l, &r);
    // Equal inputs and separate histories do identical arithmetic, so exact equality is expected
    // here and against the mono run below. A shared history would make the right differ from the
    // left.
    EXPECT_EQ(l, r);
    typename TestFixture::Module single(&this->engine);
    single.postCtor();
    single.prepare();
    single.paramToCore(12, 12.0f);
    single.paramToCore(84, -10.0f);
    tonefxtest::run(single, mono);
    EXPECT_EQ(mono, l);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(single.filter[b].y1[1], 0) << "channel 1 untouched in mono";
}

TYPED_TEST(Gr8, TweakBinding)
{
    auto& m = this->m;
    // The list entry has to name the filter's sample type, because the entry holds the filter as a
    // bare address.
    const int filterType = TypeParam::quality ? kwxTweakList::kFilterDouble : kwxTweakList::kFilterFloat;
    ASSERT_EQ(m.tweakList.entries.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const TWEAK_PARAM& b = m.tweakList.entries[static_cast<std::size_t>(i)];
        ASSERT_EQ(m.bandTweak(i), &b);
        EXPECT_EQ(b.type, filterType);
        // The entries point into the module itself, so they are valid only for as long as the
        // module lives.
        EXPECT_EQ(b.record, &m.preset.band[i]);
        EXPECT_EQ(b.processor, &m.filter[i]);
        EXPECT_EQ(b.instances, 1);
        EXPECT_EQ(b.argument, 0x20002);
    }
    EXPECT_EQ(m.bandTweak(-1), nullptr);
    EXPECT_EQ(m.bandTweak(8), nullptr);
    // A null editor must be accepted without effect, even for a valid band index.
    m.setupTweakableItem(static_cast<TweakModuleGenfilter*>(nullptr), 3);
    EXPECT_EQ(m.setupTweakableList(nullptr), 0) << "no entries in the overview";
    EXPECT_EQ(m.tweakList.entries.size(), 8u) << "the list is made anew, not added to";
}

TYPED_TEST(Gr8, HostileRecordGivesFiniteOutput)
{
    auto& m = this->m;
    // Each band's five fields take different entries, shifted by one from field to field. Bands 7
    // and 8 start over at the first two entries.
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3.0e38f, -3.0e38f, 1e-40f};
    for (int b = 0; b < 8; ++b) {
        m.preset.band[b].frequency = bad[b % 6];
        m.preset.band[b].bandGainDb = bad[(b + 1) % 6];
        m.preset.band[b].q = bad[(b + 2) % 6];
        m.preset.band[b].overallGainDb = b == 3 ? 0.0f : 0.0f;
        // Apart from values no filter type uses, such as 99 and -4, the index itself supplies 0,
        // 1, 3, 4, 6 and 7.
        m.preset.band[b].type = b == 2 ? 99 : (b == 5 ? -4 : b);
        m.preset.boost[b] = bad[(b + 3) % 6];
        m.preset.cut[b] = bad[(b + 4) % 6];
    }
    m.prepare();
    // The list of identifiers does not depend on the sample type, so the float version serves both
    // runs. The huge gains come on top of the extreme scales stored above.
    for (int id : fx_gr8<float, 0>::kGainIds)
        m.paramToCore(id, 3.0e38f);
    std::vector<double> l = tonefxtest::sine(1000, this->rate(), 0.5, 2000);
    tonefxtest::run(m, l);
    for (double v : l)
        ASSERT_TRUE(std::isfinite(v));
}

TYPED_TEST(Gr8, ProcessingDoesNotAllocate)
{
    auto& m = this->m;
    m.prepare();
    std::vector<double> l = tonefxtest::sine(300, this->rate(), 0.5, 512), r = l;
    kwxtest::AllocationCounter c;
    for (int i = 0; i < 4; ++i)
        tonefxtest::run(m, l, &r);
    // A gain change redesigns a filter while audio may be running, so it is counted together with
    // the processing.
    m.paramToCore(84, 5.0f);
    EXPECT_EQ(c.count(), 0u);
}

TYPED_TEST(Gr8, TheOverviewShowsNoComponentAndTheBandButtonsBindTheEditor)
{
    auto& m = this->m;
    int token = 0;
    kwxTweakList overview;
    EXPECT_EQ(kwxFillTweakOverview(overview, &m, kwxTestDialog(&token)), 0);
    kwxExpectOverviewEmpty(overview);

    m.prepare();
    int window = 0;
    // No editor object exists behind this pointer; it is the address of an int and may serve only
    // as a key that the binding connects with core. Nothing may read through it.
    auto* editor = static_cast<TweakModuleGenfilter*>(static_cast<void*>(&window));
    TweakModuleGenfilterCore core;
    kwxWindowBinding binding(editor, &core);
    // Index 8 is one past the last band, so nothing is bound and the record stays null. The call
    // with 3 after it shows that the same editor can still be bound.
    m.setupTweakableItem(editor, 8);
    EXPECT_EQ(core.record(), nullptr);
    m.setupTweakableItem(editor, 3);
    ASSERT_EQ(core.record(), &m.preset.band[3]);
    EXPECT_FALSE(core.enabled(TweakModuleGenfilterCore::kBandGain)) << "the band slider owns the gain";
    EXPECT_EQ(core.marker(TweakModuleGenfilterCore::kBandGain), " *");
    EXPECT_EQ(core.notice(), "* Through controller");
    EXPECT_TRUE(core.enabled(TweakModuleGenfilterCore::kFrequency));
    // One slider move has to reach both places: the record, so that the value is saved, and the
    // running filter, so that it is heard.
    core.onSlider(TweakModuleGenfilterCore::kQ, 2.5f);
    EXPECT_FLOAT_EQ(m.preset.band[3].q.getRaw(), 2.5f);
    EXPECT_NEAR(double(m.filter[3].q), 2.5, 1e-6);
}
