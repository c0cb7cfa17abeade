// The three modules on a 1 kHz sine in both engines: finite output, harmonics
// growing with drive, independent channels, silence decaying, no
// allocation after prepare, and hostile record values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "glowcrestTestSupport.h"
#include "kwxAllocCounter.h"

using namespace glowtest;

namespace {

template <template <typename, int> class M, typename TT, int QQ>
struct Cfg
{
    template <typename A, int B>
    using Mod = M<A, B>;
    using T = TT;
    static constexpr int Q = QQ;
    using R = Rig<M, TT, QQ>;
};

template <typename C>
class GlowcrestSignal : public ::testing::Test
{
protected:
    void SetUp() override { useSharedDir(); }
};

using Configs = ::testing::Types<Cfg<amp_tarvexGlowcrest, float, 0>, Cfg<amp_tarvexGlowcrest, double, 1>,
                                 Cfg<pre_tarvexGlowcrest, float, 0>, Cfg<pre_tarvexGlowcrest, double, 1>,
                                 Cfg<power_tarvexGlowcrest, float, 0>, Cfg<power_tarvexGlowcrest, double, 1>>;
TYPED_TEST_SUITE(GlowcrestSignal, Configs);

// Drives a module harder: the gain knob on the lead channel for the amplifier
// and the preamp; the input level for the power amp, which has no gain knob.
template <typename M>
void setDrive(M& m, bool high)
{
    if (m.accepts(106)) {
        m.paramToCore(4, false);
        m.paramToCore(106, high ? 10.0f : 0.0f);
    } else {
        m.record.signalIO.inputLevel = high ? 20.0f : 0.2f;
        m.unprepare();
        m.prepare();
    }
}

} // namespace

TYPED_TEST(GlowcrestSignal, SineIsFiniteAndHarmonicsGrowWithDrive)
{
    using T = typename TypeParam::T;
    double ratio[2] = {0, 0};
    for (int high = 0; high < 2; ++high) {
        typename TypeParam::R rig;
        auto& m = *rig.module;
        m.paramToCore(162, 0.0f);
        m.prepare();
        setDrive(m, high != 0);
        const int n = int(rig.rate() * 0.25f);
        std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.01, n)};
        rig.run(ch);
        ASSERT_TRUE(allFinite(ch[0]));
        EXPECT_GT(toneAmplitude(ch[0], n / 2, 1000.0, rig.rate()), 1e-6);
        ratio[high] = harmonicRatio(ch[0], n / 2, 1000.0, rig.rate());
    }
    EXPECT_GT(ratio[1], ratio[0] * 5.0) << ratio[0] << " " << ratio[1];
}

TYPED_TEST(GlowcrestSignal, ChannelsAreIndependent)
{
    using T = typename TypeParam::T;
    typename TypeParam::R stereo, left, right;
    for (auto* r : {&stereo, &left, &right}) {
        r->module->paramToCore(162, 0.0f); // the convolver streams differently for one or two channels
        r->module->setCurrentProcessingChannels(2);
        r->module->prepare();
    }
    const int n = int(stereo.rate() * 0.05f);
    std::vector<std::vector<T>> both{sine<T>(1000.0, stereo.rate(), 0.5, n), sine<T>(1000.0, stereo.rate(), 0.05, n)};
    std::vector<std::vector<T>> a{both[0]}, b{both[1]};
    stereo.run(both);
    left.run(a);
    right.run(b);
    ASSERT_TRUE(allFinite(both[0]) && allFinite(both[1]));
    // Channel 1 of a stereo run is what channel 0 of a mono run gives.
    EXPECT_EQ(std::memcmp(both[0].data(), a[0].data(), sizeof(T) * std::size_t(n)), 0);
    EXPECT_EQ(std::memcmp(both[1].data(), b[0].data(), sizeof(T) * std::size_t(n)), 0);
    EXPECT_NE(std::memcmp(both[0].data(), both[1].data(), sizeof(T) * std::size_t(n)), 0);
}

// The host's block size changes nothing: one frame per call runs every step
// strictly in order, long blocks run parts of the chain ahead (the amplifier's
// front end, the preamp's pipeline); both give the same bits, on both preamp
// channels.
TYPED_TEST(GlowcrestSignal, OutputDoesNotDependOnTheBlockSize)
{
    using T = typename TypeParam::T;
    for (int lead = 0; lead < 2; ++lead) {
        SCOPED_TRACE(lead != 0 ? "lead" : "clean");
        typename TypeParam::R blocks, frames;
        for (auto* r : {&blocks, &frames}) {
            r->module->paramToCore(162, 0.0f); // reverb off: its convolver streams in blocks of its own
            r->module->prepare();
            setDrive(*r->module, true);
            if (r->module->accepts(4))
                r->module->paramToCore(4, lead == 0);
        }
        const int n = 1500;
        std::vector<std::vector<T>> whole{sine<T>(440.0, blocks.rate(), 0.3, n)};
        std::vector<T> single = whole[0];
        blocks.run(whole);
        for (int i = 0; i < n; ++i) {
            T* ptr[1] = {&single[std::size_t(i)]};
            if constexpr (TypeParam::Q == 0)
                frames.module->processSamples32bit(ptr, 1, 1);
            else
                frames.module->processSamples64bit(ptr, 1, 1);
        }
        ASSERT_TRUE(allFinite(whole[0]));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(&whole[0][std::size_t(i)], &single[std::size_t(i)], sizeof(T)), 0)
                << "frame " << i << ": " << whole[0][std::size_t(i)] << " vs " << single[std::size_t(i)];
    }
}

// After a signal, silence at the input decays: what the supply's slow settling
// and the feedback loop keep is far below any converter (under -180 dB).
TYPED_TEST(GlowcrestSignal, SilenceDecaysAfterASignal)
{
    using T = typename TypeParam::T;
    writeImpulse(defaultImpulsePath()); // the amplifier's factory reverb runs
    for (int lead = 0; lead < 2; ++lead) {
        typename TypeParam::R rig;
        auto& m = *rig.module;
        m.prepare();
        if (lead != 0)
            m.paramToCore(4, false);
        const int n = int(rig.rate() * 0.1f);
        std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.8, n)};
        rig.run(ch);
        const int tail = int(rig.rate() * 6.0f); // the stages settle slowly after prepare
        std::vector<std::vector<T>> quiet{std::vector<T>(std::size_t(tail), T(0))};
        rig.run(quiet);
        ASSERT_TRUE(allFinite(quiet[0]));
        auto peakOf = [&](int from, int to) {
            double p = 0.0;
            for (int i = from; i < to; ++i)
                p = std::max(p, std::fabs(double(quiet[0][std::size_t(i)])));
            return p;
        };
        EXPECT_LT(peakOf(tail - 512, tail), 1e-9) << "lead " << lead;
    }
}

TYPED_TEST(GlowcrestSignal, NoAllocationAfterPrepare)
{
    using T = typename TypeParam::T;
    writeImpulse(defaultImpulsePath());
    typename TypeParam::R rig;
    auto& m = *rig.module;
    m.setCurrentProcessingChannels(2);
    m.prepare();
    m.paramToCore(162, 60.0f);
    std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.5, 4096), sine<T>(300.0, rig.rate(), 0.5, 4096)};
    kwxtest::AllocationCounter counter;
    rig.run(ch);
    m.paramToCore(4, false);
    m.paramToCore(20, true);
    m.paramToCore(106, 7.0f);
    m.paramToCore(162, 0.1f);
    m.paramToCore(248, 10.0f);
    m.paramToCore(247, 3.0f);
    rig.run(ch);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(allFinite(ch[0]) && allFinite(ch[1]));
}

TYPED_TEST(GlowcrestSignal, OutputLevelIsTheLastFactor)
{
    using T = typename TypeParam::T;
    typename TypeParam::R unity, quiet;
    const float unityAdjust = unity.module->accepts(107) && !unity.module->accepts(247) ? 5.0f : 16.0f;
    unity.module->prepare();
    quiet.module->prepare();
    unity.module->paramToCore(248, unityAdjust);
    quiet.module->paramToCore(248, 0.0f);
    const T g = T(std::exp(double(0.0f - unityAdjust) / 8.656));
    const int n = 2048;
    std::vector<std::vector<T>> a{sine<T>(1000.0, unity.rate(), 0.3, n)}, b{a[0]};
    unity.run(a);
    quiet.run(b);
    for (int i = 0; i < n; ++i) {
        const T expected = kwxFlushDenormal(T(a[0][std::size_t(i)] * T(g)));
        ASSERT_NEAR(b[0][std::size_t(i)], expected, std::fabs(expected) * 1e-6 + 1e-30) << i;
    }
}

TYPED_TEST(GlowcrestSignal, HostileRecordValuesGiveFiniteOutput)
{
    using T = typename TypeParam::T;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int variant = 0; variant < 3; ++variant) {
        typename TypeParam::R rig;
        auto& m = *rig.module;
        PRESET_TARVEXGLOWCREST& r = m.record;
        const float bad = variant == 0 ? nan : (variant == 1 ? inf : 1e30f);
        r.cleanGain = bad;
        r.leadGain = bad;
        r.secondGain = bad;
        r.tonestackClean.bass = bad;
        r.tonestackLead.treble = bad;
        r.tonestackClean.type = 999;
        r.tonestackLead.type = -5;
        r.presence = bad;
        r.resonance = bad;
        r.outputAdjust = variant == 2 ? 40.0f : bad;
        r.feedbackAmount = bad;
        r.feedbackTrim = bad;
        r.signalIO.inputLevel = variant == 2 ? 1.0f : bad;
        r.signalIO.inputFilter[0].type = 777;
        r.signalIO.inputEnabled[0] = true;
        r.signalIO.outputFilter[1].type = -3;
        r.signalIO.outputEnabled[1] = true;
        r.reverb.wet = bad;
        r.rectifier.type = 99;
        r.rectifier.influence = bad;
        r.tubeV2A.tubeType = 1234;
        r.tubeV3B.vpp = bad;
        r.transformer.matching = -7;
        std::memset(r.reverb.fileName, 'A', sizeof r.reverb.fileName); // no terminator
        m.prepare();
        EXPECT_EQ(r.reverb.fileName[255], '\0');
        for (int lead = 0; lead < 2; ++lead) {
            m.paramToCore(4, lead == 0);
            m.paramToCore(106, bad);
            m.paramToCore(244, bad);
            std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 1.0, 4096)};
            ch[0][100] = T(1e30);
            rig.run(ch);
            EXPECT_TRUE(allFinite(ch[0])) << "variant " << variant << " lead " << lead;
        }
    }
}

// Every stored field that scales the signal is used inside its control's
// range: with each such field at an extreme of its type (or far outside the
// control) the output stays finite and no louder than with the fields at the
// ends of their controls.
TYPED_TEST(GlowcrestSignal, SignalScalingFieldsStayInsideTheirControlRanges)
{
    using T = typename TypeParam::T;
    struct Field
    {
        float lo, hi; // the control's range
        void (*set)(PRESET_TARVEXGLOWCREST&, float);
    };
    auto eachTube = [](PRESET_TARVEXGLOWCREST& r, auto f) {
        for (TUBE_SET* t : {&r.tubeV1A, &r.tubeV1BNoCap, &r.tubeV1BCap, &r.tubeV2A, &r.tubeV2B, &r.tubeV3A,
                            &r.tubeV3B, &r.tubeOutputStage})
            f(*t);
    };
    static decltype(eachTube) tubes = eachTube;
    const Field fields[] = {
        {-16.0f, 16.0f, [](PRESET_TARVEXGLOWCREST& r, float v) { tubes(r, [v](TUBE_SET& t) { t.extraHeadroom = v; }); }},
        {-48.0f, 0.0f, [](PRESET_TARVEXGLOWCREST& r, float v) { tubes(r, [v](TUBE_SET& t) { t.attenuationDB = v; }); }},
        {0.0f, 0.25f, [](PRESET_TARVEXGLOWCREST& r, float v) { r.transformer.directContribution = v; }},
    };
    auto peakWith = [](const Field& f, float v) {
        typename TypeParam::R rig;
        f.set(rig.module->record, v);
        rig.module->prepare();
        rig.module->paramToCore(4, false);
        std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.25, 8192)};
        rig.run(ch);
        double peak = 0.0;
        for (T x : ch[0]) {
            if (!std::isfinite(x))
                return std::numeric_limits<double>::infinity();
            peak = std::max(peak, std::fabs(double(x)));
        }
        return peak;
    };
    const float extremes[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e30f, -1e30f,
                              150.0f, -150.0f};
    int index = 0;
    for (const Field& f : fields) {
        SCOPED_TRACE("field " + std::to_string(index++));
        // The loudest the control itself reaches (its ends and its middle).
        const double reachable =
            std::max({peakWith(f, f.lo), peakWith(f, f.hi), peakWith(f, 0.5f * (f.lo + f.hi))});
        ASSERT_TRUE(std::isfinite(reachable));
        for (float v : extremes) {
            const double peak = peakWith(f, v);
            EXPECT_TRUE(std::isfinite(peak)) << v;
            EXPECT_LE(peak, reachable * (1.0 + 1e-6)) << v;
        }
    }
}

// The rectifier record's start-charged word: prepared with it, the supply's
// sag level starts at 1, so the first samples already see a charged supply;
// without it the supply starts empty and charges.
TYPED_TEST(GlowcrestSignal, StartChargedSupply)
{
    using T = typename TypeParam::T;
    struct Case
    {
        bool startCharged;
        T level;
    };
    const Case cases[] = {{true, T(1)}, {false, T(0)}};
    std::vector<T> firstOutputs[2];
    for (const Case& c : cases) {
        typename TypeParam::R rig;
        rig.module->record.rectifier.reservedFlag = c.startCharged;
        rig.module->prepare();
        EXPECT_EQ(rig.module->powerSupply.taps[0][0], c.level) << c.startCharged;
        EXPECT_EQ(rig.module->powerSupply.taps[0][1], c.level) << c.startCharged;
        std::vector<std::vector<T>> ch{sine<T>(1000.0, rig.rate(), 0.5, 512)};
        rig.run(ch);
        EXPECT_TRUE(allFinite(ch[0]));
        firstOutputs[c.startCharged ? 0 : 1] = ch[0];
    }
    // In the amplifier and the power amp the supply feeds the power section: a
    // charged start sounds different. The preamp never runs its supply.
    if constexpr (std::is_same_v<typename TypeParam::R::Module, pre_tarvexGlowcrest<T, TypeParam::Q>>)
        EXPECT_EQ(firstOutputs[0], firstOutputs[1]);
    else
        EXPECT_NE(firstOutputs[0], firstOutputs[1]);
}
