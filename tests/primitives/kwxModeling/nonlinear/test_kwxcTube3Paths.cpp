/*
 * Drives each signal path of the tube stage in the real-time and quality engines and checks
 * properties that must hold exactly: a zero rest output, independent channels, no allocation, and
 * grouped or laned runs equal to single ones. The method throughout is twins: stages set up alike
 * get the same input while one thing differs, so any mismatch comes from that thing. A stage must
 * be set up before it runs, and its filters and feedback carry over from sample to sample, so the
 * order of calls matters. The last part chains preamp, power stage, supply and transformer, and
 * checks channel independence and that distortion grows with drive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "kwxAllocCounter.h"
#include "kwxTubeTestSupport.h"
#include "kwxcPowerSupply.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"
#include "kwxcTubeLanes.h"

namespace {

// Typed on an engine that gives the sample type and the integer template argument. The helpers are
// static and hold no state, so each test owns its stages and can build as many twins as it needs.
template <typename P>
class TubePaths : public ::testing::Test
{
public:
    using Engine = P;
    using T = typename P::T;
    using Tube = kwxcTube3<T, P::n>;
    // Overrides go into the record before setup takes it. The default config of -1 keeps the
    // template's own configuration.
    static void setupStage(Tube& tube, int type, int config = -1, float rate = 44100.0f)
    {
        TUBE_SET s;
        Tube::loadTemplate(type, s);
        if (config >= 0)
            s.configuration = config;
        // Configuration 3 is the single-ended stage in these tests, and it runs with this resistor
        // in place of the template's value.
        if (config == 3)
            s.cathodeResistor = 0.13f;
        tube.setup(rate, &s);
    }
    // Every path as one call on (input, channel).
    static std::vector<std::function<T(Tube&, T, int)>> paths()
    {
        // The order is tied to kPathTemplate and kPathConfig, so a new path needs an entry in
        // both. Supply 0.9 keeps both curves in play, weighted 0.9 and 0.1. The last entry calls
        // the same method as the third, but with a silent second input, for the single-ended
        // configuration.
        return {
            [](Tube& t, T x, int ch) { return t.process_triode(x, T(0.9), ch); },
            [](Tube& t, T x, int ch) { return t.process_triode_os(x, T(0.9), ch); },
            [](Tube& t, T x, int ch) { return t.process_pentode_os(x, -x, T(0.9), ch); },
            [](Tube& t, T x, int ch) { return t.process_push_pull_sag(x, -x, T(0.9), ch); },
            [](Tube& t, T x, int ch) { return t.process_pentode_os(x, T(0), T(0.9), ch); },
        };
    }
    // Indexed like paths(): path 4, for example, is template 14 with configuration 3, while path 0
    // is template 16 unchanged.
    static constexpr int kPathTemplate[5] = {16, 1, 15, 8, 14};
    static constexpr int kPathConfig[5] = {-1, -1, -1, -1, 3};
};
TYPED_TEST_SUITE(TubePaths, BothEngines);

TYPED_TEST(TubePaths, RestOutputIsTheZeroReference)
{
    using T = typename TestFixture::T;
    // Each stage runs only one path, so the filter state read afterwards can come from no other
    // call.
    typename TestFixture::Tube tri, pp, ppos, se;
    TestFixture::setupStage(tri, 16);
    TestFixture::setupStage(pp, 15);
    TestFixture::setupStage(ppos, 15);
    TestFixture::setupStage(se, 15, 3);
    // The plate follower's reference is curve 0 at the bias, per channel, from setup.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(tri.idleOutput[ch], tri.lut.lookupUpValue(tri.curveBias[0][ch], 0));
    // Silence at full supply: what enters the coupling filter is exactly 0.
    tri.process_triode(T(0), T(1), 1);
    // x1 holds the filter's latest input, which shows what was fed in without the filter's own
    // response on top.
    EXPECT_EQ(tri.outputCouplingFilter.x1[1], T(0));
    // Supply 0.7 is enough here: push-pull subtracts two equal lookups on each curve, so the
    // weights do not matter. The triode above needs supply 1, because its reference is curve 0
    // alone.
    pp.process_push_pull_sag(T(0), T(0), T(0.7), 0);
    EXPECT_EQ(pp.outputCouplingFilter.x1[0], T(0));
    ppos.process_pentode_os(T(0), T(0), T(0.7), 0);
    EXPECT_EQ(ppos.outputCouplingFilter.x1[0], T(0));
    // A signal on the first sample is not taken as the reference.
    typename TestFixture::Tube loud;
    TestFixture::setupStage(loud, 16);
    // Read before any sample runs, so the checks below show that processing does not write the
    // reference.
    const T reference = loud.idleOutput[0];
    loud.process_triode(T(0.3), T(1), 0);
    EXPECT_NE(loud.outputCouplingFilter.x1[0], T(0));
    EXPECT_EQ(loud.idleOutput[0], reference);
    EXPECT_EQ(loud.idleOutput[1], reference);
    // The single-ended stage has no zero reference: the bias current enters whole.
    se.process_pentode_os(T(0), T(0), T(1), 0);
    // With supply 1 only curve 0 counts, so the value entering the filter is that curve at the
    // bias, with nothing subtracted.
    EXPECT_EQ(se.outputCouplingFilter.x1[0], se.lut.lookupUpValue(se.curveBias[0][0], 0));
    EXPECT_GT(se.outputCouplingFilter.x1[0], T(0));
}

TYPED_TEST(TubePaths, LoudChannelOneFromTheFirstSampleLeavesChannelZeroBitIdentical)
{
    using T = typename TestFixture::T;
    // Outputs are compared by bytes further down, since == would accept -0 for 0 and so miss a
    // difference in sign.
    const auto paths = TestFixture::paths();
    for (size_t p = 0; p < paths.size(); ++p) {
        // Both orders are needed: state set up on the first call would belong to whichever channel
        // came first, and one order alone could hide that.
        for (bool channelOneFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "path " << p << (channelOneFirst ? ", channel 1 first" : ""));
            typename TestFixture::Tube quiet, loud;
            TestFixture::setupStage(quiet, TestFixture::kPathTemplate[p], TestFixture::kPathConfig[p]);
            TestFixture::setupStage(loud, TestFixture::kPathTemplate[p], TestFixture::kPathConfig[p]);
            for (int i = 0; i < 2000; ++i) {
                const T x = T(0.2 * std::sin(2 * M_PI * 440 * i / 44100.0));
                // Swings from -5 to 55, so channel 1 carries both a large signal and a large
                // offset.
                const T other = T(30 * std::sin(2 * M_PI * 97 * i / 44100.0) + 25);
                T yQuiet, yLoud;
                if (channelOneFirst) {
                    // The quiet stage runs channel 1 too, on silence. Both stages then make the
                    // same calls in the same order, and only the data on channel 1 differs.
                    paths[p](quiet, T(0), 1);
                    paths[p](loud, other, 1);
                    yQuiet = paths[p](quiet, x, 0);
                    yLoud = paths[p](loud, x, 0);
                } else {
                    yQuiet = paths[p](quiet, x, 0);
                    yLoud = paths[p](loud, x, 0);
                    paths[p](quiet, T(0), 1);
                    paths[p](loud, other, 1);
                }
                ASSERT_EQ(std::memcmp(&yQuiet, &yLoud, sizeof(T)), 0) << i << ": " << yQuiet << " vs " << yLoud;
            }
        }
    }
}

// Stages stepped together give what each gives alone, bit for bit, at the
// base rate and oversampled, for two, three and four stages of different tubes, at
// full and at sagged supply, with inputs that drive them into grid current and
// past both ends of the tables.
TYPED_TEST(TubePaths, StagesSteppedTogetherMatchStagesAlone)
{
    using T = typename TestFixture::T;
    using Tube = typename TestFixture::Tube;
    const int types[3] = {1, 16, 4};
    for (bool oversampled : {false, true}) {
        for (T supply : {T(1), T(0.83)}) {
            SCOPED_TRACE(testing::Message() << (oversampled ? "2x" : "1x") << ", supply " << supply);
            // Picks the one-stage call that matches the grouped call below. Both use channel 1,
            // which leaves channel 0 free for the check at the end.
            auto single = [&](Tube& t, T x) {
                return oversampled ? t.process_plate_follower_sag_new2_os(x, supply, 1)
                                   : t.process_triode(x, supply, 1);
            };
            // The arrays are taken by reference, so their length stays part of the type and one
            // lambda serves both groups of three and groups of two.
            auto stepped = [&](const auto& s, const auto& x, auto& y) {
                if (oversampled)
                    Tube::process_plate_followers_os(s, x, y, supply, 1);
                else
                    Tube::process_triodes(s, x, y, supply, 1);
            };
            Tube alone[3], together[3];
            for (int k = 0; k < 3; ++k) {
                TestFixture::setupStage(alone[k], types[k]);
                TestFixture::setupStage(together[k], types[k]);
            }
            Tube* const three[3] = {&together[0], &together[1], &together[2]};
            for (int i = 0; i < 3000; ++i) {
                const double t = i / 44100.0;
                // One input per case: a gentle sine, a sine of peak 40, and a square wave that
                // jumps between 400 and -400 every 250 samples.
                const T x[3] = {T(0.3 * std::sin(2 * M_PI * 220 * t)), T(40 * std::sin(2 * M_PI * 97 * t)),
                                T(i % 500 < 250 ? 400.0 : -400.0)};
                T y[3];
                stepped(three, x, y);
                for (int k = 0; k < 3; ++k) {
                    const T expected = single(alone[k], x[k]);
                    ASSERT_EQ(std::memcmp(&expected, &y[k], sizeof(T)), 0)
                        << "stage " << k << ", sample " << i << ": " << y[k] << " vs " << expected;
                }
            }
            // Regroups stages that already ran 3000 samples, in swapped order and without the
            // middle one. A stage's result must not depend on its slot or on its neighbours, and
            // its state must carry over between groupings.
            Tube* const two[2] = {&together[2], &together[0]};
            for (int i = 0; i < 500; ++i) {
                const T x[2] = {T(2 * std::sin(0.01 * i)), T(-0.5)};
                T y[2];
                stepped(two, x, y);
                const T e0 = single(alone[2], x[0]);
                const T e1 = single(alone[0], x[1]);
                ASSERT_EQ(std::memcmp(&e0, &y[0], sizeof(T)), 0) << i;
                ASSERT_EQ(std::memcmp(&e1, &y[1], sizeof(T)), 0) << i;
            }
            if (!oversampled) {
                // Four stages, made at the base rate only.
                Tube alone4[4], together4[4];
                // The fourth stage wraps round to types[0], so two stages in the group share a
                // template but must keep separate state.
                for (int k = 0; k < 4; ++k) {
                    TestFixture::setupStage(alone4[k], types[k % 3]);
                    TestFixture::setupStage(together4[k], types[k % 3]);
                }
                Tube* const four[4] = {&together4[0], &together4[1], &together4[2], &together4[3]};
                for (int i = 0; i < 500; ++i) {
                    // The first input is a ramp that climbs to 49.9, the second is held at -30,
                    // and the other two are sines of different size.
                    const T x[4] = {T(0.1 * i), T(-30), T(std::sin(0.02 * i)), T(5 * std::cos(0.03 * i))};
                    T y[4];
                    Tube::process_triodes(four, x, y, supply, 1);
                    for (int k = 0; k < 4; ++k) {
                        const T expected = single(alone4[k], x[k]);
                        ASSERT_EQ(std::memcmp(&expected, &y[k], sizeof(T)), 0) << "stage " << k << ", sample " << i;
                    }
                }
            }
            // Channel 0 was never touched.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(together[k].cathodeFeedback[0], T(0));
        }
    }
}

// Stages in vector lanes give what each gives alone, bit for bit, at the base
// rate and oversampled, for one to four stages of different tubes, on inputs
// that drive them into grid current, past both table ends and through
// denormals. The phases run as a caller runs them (input side first, output
// side two calls later, drained at the end); the state handed back lets the
// stages' own paths go on exactly, and a second load picks up from there.
TYPED_TEST(TubePaths, StagesInLanesMatchStagesAlone)
{
    using T = typename TestFixture::T;
    using Tube = typename TestFixture::Tube;
    using Lanes = kwxcTubeLanes<T, TestFixture::Engine::n>;
    using V = typename Lanes::V;
    const int types[4] = {1, 16, 4, 9};
    // Lane k gets its own signal. The last one spends 100 of every 300 samples on values from 0 to
    // 6e-41, which are denormal in float but ordinary numbers in double.
    auto input = [](int k, int i) -> T {
        const double t = i / 44100.0;
        switch (k) {
        case 0:
            return T(0.3 * std::sin(2 * M_PI * 220 * t));
        case 1:
            return T(40 * std::sin(2 * M_PI * 97 * t));
        case 2:
            return T(i % 500 < 250 ? 400.0 : -400.0);
        default:
            return i % 300 < 100 ? T(1e-41) * T(i % 7) : T(3 * std::cos(0.03 * i));
        }
    };
    for (bool oversampled : {false, true}) {
        for (int count = 1; count <= 4; ++count) {
            SCOPED_TRACE(testing::Message() << (oversampled ? "2x" : "1x") << ", " << count << " lanes");
            Tube alone[4], laned[4];
            // Entries from count upwards stay unset, so count must go along with this array.
            Tube* stages[4];
            for (int k = 0; k < count; ++k) {
                TestFixture::setupStage(alone[k], types[k]);
                TestFixture::setupStage(laned[k], types[k]);
                stages[k] = &laned[k];
            }
            auto single = [&](Tube& t, T x) {
                return oversampled ? t.process_plate_follower_sag_new2_os(x, T(1), 1) : t.process_triode(x, T(1), 1);
            };
            Lanes lanes;
            using On = std::true_type;
            using Off = std::false_type;
            // The flags are passed as true_type or false_type objects because their type carries
            // the value. That lets a lambda parameter serve as a template argument, which a plain
            // bool parameter could not.
            auto step = [&](auto input, auto tube, auto output, V x) {
                return oversampled ? lanes.template stepOs<input, tube, output>(x)
                                   : lanes.template step<input, tube, output>(x);
            };
            // Holds the outputs of the stages run alone, by lane and sample. The lanes answer two
            // calls late, so a result has to wait here until its lane catches up.
            std::vector<T> expected[4];
            int i = 0;     // next sample into the lanes
            int done = 0;  // next sample out of them
            // Runs the lone stages on the same sample it hands to the lanes, so the expected value
            // exists before the lanes deliver theirs. Lanes from count upwards stay at zero.
            auto feed = [&] {
                V x{};
                for (int k = 0; k < count; ++k) {
                    x[k] = input(k, i);
                    expected[k].push_back(single(alone[k], x[k]));
                }
                ++i;
                return x;
            };
            // Compares against sample done, not the sample just fed: during the steady run the
            // result belongs to the input from two calls before.
            auto check = [&](V y) {
                for (int k = 0; k < count; ++k) {
                    const T want = expected[k][std::size_t(done)];
                    ASSERT_EQ(std::memcmp(&want, &y[k], sizeof(T)), 0)
                        << "stage " << k << ", sample " << done << ": " << y[k] << " vs " << want;
                }
                ++done;
            };
            for (int round = 0; round < 2; ++round) {
                // The second round loads stages that have since run on their own, so the lanes
                // must pick up that newer state and not what they stored earlier.
                ASSERT_TRUE(lanes.load(stages, count, 1));
                // Two calls fill the pipeline: the first runs the input side on sample 0, the
                // second adds the tube phase. Only the third call yields an output, and it belongs
                // to sample 0.
                step(On{}, Off{}, Off{}, feed());
                step(On{}, On{}, Off{}, feed());
                for (int n = 0; n < 1500; ++n)
                    check(step(On{}, On{}, On{}, feed()));
                // Drains the two samples still under way. In round one i is 1502 and done is 1500
                // here, and these two calls bring done up to i.
                check(step(Off{}, On{}, On{}, V{}));
                check(step(Off{}, Off{}, On{}, V{}));
                // Comes after the drain, since until then the input side is ahead of the output
                // side and the stored state would mix different samples.
                lanes.store();
                ASSERT_EQ(done, i);
                // The handed-back stages go on through their own path for 200 samples. done moves
                // along with i and the results are still pushed, so the indices into expected stay
                // right for the next round.
                for (const int end = i + 200; i < end; ++i, ++done)
                    for (int k = 0; k < count; ++k) {
                        const T want = single(alone[k], input(k, i));
                        const T got = single(laned[k], input(k, i));
                        ASSERT_EQ(std::memcmp(&want, &got, sizeof(T)), 0) << "stage " << k << ", sample " << i;
                        expected[k].push_back(want);
                    }
            }
            for (int k = 0; k < count; ++k)
                EXPECT_EQ(laned[k].cathodeFeedback[0], T(0)) << "channel 0 was never run";
        }
    }
    // A stage without a table cannot go into a lane.
    Tube bare;
    Tube* const one[1] = {&bare};
    Lanes lanes;
    EXPECT_FALSE(lanes.load(one, 1, 0));
    // A count of zero is refused as well.
    EXPECT_FALSE(lanes.load(one, 0, 0));
}

TYPED_TEST(TubePaths, FirstUpsamplingStartsFromZero)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube;
    TestFixture::setupStage(tube, 1);
    // The stored previous input starts at 0, so the first midpoint is half the first sample: a
    // grid value of 0.6 goes in as 0.3 and then 0.6.
    tube.process_triode_os(T(0.8), T(1), 1);
    const auto& up = tube.upsamplingFilter;
    EXPECT_EQ(tube.previousInput[1], up.x1[1]);
    // The midpoint is fed before the sample itself, so it is the older of the filter's two stored
    // inputs.
    EXPECT_EQ(up.x2[1], up.x1[1] * T(0.5f));
    EXPECT_NE(up.x1[1], T(0));
    EXPECT_EQ(tube.previousInput[0], T(0));
}

TYPED_TEST(TubePaths, SupplyWeightsTheTwoCurves)
{
    using T = typename TestFixture::T;
    // At supply 1 the second curve has weight 0, and at supply 0 the first has. Scaling the unused
    // one by 1.5 must therefore leave the output the same.
    for (T supply : {T(1), T(0)}) {
        typename TestFixture::Tube a, b;
        TestFixture::setupStage(a, 16);
        TestFixture::setupStage(b, 16);
        // Change the curve that must not count.
        b.lut.scaleLUT(supply == T(1) ? 1 : 0, T(1.5));
        for (int i = 0; i < 300; ++i) {
            const T x = T(0.5 * std::sin(0.07 * i));
            ASSERT_EQ(a.process_triode(x, supply, 0), b.process_triode(x, supply, 0)) << i;
            // Uses channel 1 so that its filter state stays apart from the triode run on channel 0
            // of the same stage.
            ASSERT_EQ(a.process_push_pull_sag(x, -x, supply, 1), b.process_push_pull_sag(x, -x, supply, 1));
        }
    }
}

TYPED_TEST(TubePaths, EqualPushPullInputsCancel)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube a, b;
    TestFixture::setupStage(a, 15);
    TestFixture::setupStage(b, 15);
    for (int i = 0; i < 1000; ++i) {
        const T x = T(20 * std::sin(0.05 * i));
        // Equal inputs give equal lookups on both sides, so the coupling filter sees only zeros
        // from the first sample. The comparison also accepts -0, which a final negation can
        // produce.
        ASSERT_EQ(a.process_push_pull_sag(x, x, T(0.8), 0), T(0)) << i;
        ASSERT_EQ(b.process_pentode_os(x, x, T(0.8), 0), T(0)) << i;
    }
}

TYPED_TEST(TubePaths, ChannelOneNeverDisturbsChannelZero)
{
    using T = typename TestFixture::T;
    const auto paths = TestFixture::paths();
    for (size_t p = 0; p < paths.size(); ++p) {
        SCOPED_TRACE(p);
        typename TestFixture::Tube alone, shared;
        TestFixture::setupStage(alone, TestFixture::kPathTemplate[p], TestFixture::kPathConfig[p]);
        TestFixture::setupStage(shared, TestFixture::kPathTemplate[p], TestFixture::kPathConfig[p]);
        // Created after the setup calls, so only allocations made while processing count against
        // the limit of zero.
        kwxtest::AllocationCounter allocations;
        for (int i = 0; i < 4000; ++i) {
            const T x = T(1.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
            const T y0 = paths[p](alone, x, 0);
            const T y1 = paths[p](shared, x, 0);
            // Unlike the first twin, which never runs channel 1, this stage gets a loud signal
            // there with an offset that steps from 0 to 6.
            paths[p](shared, T(40 * std::sin(0.3 * i)) + T(i % 7), 1);
            ASSERT_EQ(y0, y1) << i;
        }
        EXPECT_EQ(allocations.count(), 0u);
    }
}

TYPED_TEST(TubePaths, SilenceDecaysToExactZeros)
{
    using T = typename TestFixture::T;
    const auto paths = TestFixture::paths();
    for (size_t p = 0; p < 4; ++p) { // the single-ended path keeps its bias offset
        SCOPED_TRACE(p);
        typename TestFixture::Tube tube;
        TestFixture::setupStage(tube, TestFixture::kPathTemplate[p], TestFixture::kPathConfig[p]);
        // A tenth of a second of signal fills the filters, so there is something to decay.
        for (int i = 0; i < 4410; ++i)
            paths[p](tube, T(2 * std::sin(0.1 * i)), 0);
        T y = 1;
        // Allows up to 20 seconds of silence and stops at the first exact zero. A path that hovers
        // at some tiny value runs to the end and fails.
        for (int i = 0; i < 44100 * 20 && y != T(0); ++i)
            y = paths[p](tube, T(0), 0);
        EXPECT_EQ(y, T(0));
    }
}

TYPED_TEST(TubePaths, ProcessSamplesRunsTheConfiguredPath)
{
    using T = typename TestFixture::T;
    typename TestFixture::Tube tube, twin;
    TestFixture::setupStage(tube, 15);
    TestFixture::setupStage(twin, 15);
    // A call with no samples and no buffer must be accepted. The DC blocker's settings are read
    // after it.
    tube.processSamples(nullptr, 0);
    EXPECT_EQ(tube.dcBlocker.type, 5);
    EXPECT_EQ(tube.dcBlocker.freq, T(30));
    std::vector<float> buf(512);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = float(3 * std::sin(0.05 * double(i)));
    // Processing overwrites the buffer, so the twin needs this copy of the input.
    std::vector<float> in = buf;
    tube.processSamples(buf.data(), int(buf.size()));
    // The buffer call must equal the push-pull path on channel 0 at full supply, with the inverted
    // sample as the second input. Exact equality leaves no room for a further step on the samples.
    for (size_t i = 0; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], float(twin.process_push_pull_sag(T(in[i]), -T(in[i]), T(1), 0))) << i;
    // An unknown configuration passes the samples.
    tube.configuration = 1;
    buf = in;
    tube.processSamples(buf.data(), int(buf.size()));
    EXPECT_EQ(buf, in);
    // The single-ended path loses its bias offset in the DC blocker.
    typename TestFixture::Tube se;
    TestFixture::setupStage(se, 14, 3);
    // One second of samples at the setup rate goes first, so the zeros that follow are judged
    // after the start.
    se.processSamples(nullptr, 44100);
    std::vector<float> zeros(64, 0.0f);
    se.processSamples(zeros.data(), 64);
    // The offset fades but need not reach exact zero, hence a tolerance of 0.01 on the last
    // sample.
    EXPECT_NEAR(zeros[63], 0.0f, 1e-2f);
}

// Amplitude of harmonic h of f0 over a whole number of periods.
double harmonic(const std::vector<double>& y, double f0, int h, double sr)
{
    double re = 0, im = 0;
    const double w = 2 * M_PI * f0 * h / sr;
    for (size_t i = 0; i < y.size(); ++i) {
        re += y[i] * std::cos(w * double(i));
        im += y[i] * std::sin(w * double(i));
    }
    // A sine of amplitude A sums to A times half the sample count, so this factor gives A back.
    // Over whole periods the constant part and the other harmonics sum to about zero.
    return 2 * std::hypot(re, im) / double(y.size());
}

// Preamp triode, push-pull power stage with supply sag, output transformer,
// per sample in the order the amplifier models use.
template <typename T, int n>
struct Amp
{
    kwxcTube3<T, n> pre, power;
    kwxcPowerSupply<T, n> supply;
    kwxcTransformer<T, n> xfmr;
    // Kept per channel like the rest of the chain's state, and starts at zero.
    T feedback[2] = {};
    bool oversampled;

    // The supply must be set up first: its dip voltage goes into the power stage's record and its
    // getEffectivness() value into the transformer's setup.
    Amp(float sr, bool os) : oversampled(os)
    {
        RECTIFIER_SET r;
        std::memset(&r, 0, sizeof r);
        kwxcPowerSupply<T, n>::loadTemplate(1, r);
        supply.setup(T(sr), &r);
        TUBE_SET s;
        kwxcTube3<T, n>::loadTemplate(1, s);
        pre.setup(sr, &s);
        kwxcTube3<T, n>::loadTemplate(15, s);
        // Set after the template is loaded, so the load cannot overwrite it, and before setup
        // takes the record.
        s.sagSupplyRatio = supply.getDipVoltage();
        power.setup(sr, &s);
        TRANSFORMER_SET t;
        std::memset(&t, 0, sizeof t);
        kwxcTransformer<T, n>::loadTemplate(5, t);
        xfmr.setup(T(sr), &t, false, supply.getEffectivness());
    }
    T step(T x, int ch)
    {
        // Both taps are read before this sample drains the supply, so a sample sees the sag left
        // by earlier samples on its channel, not its own.
        const T p = oversampled ? pre.process_plate_follower_sag_new2_os(x, supply.getTap(1, ch), ch)
                                : pre.process_triode(x, supply.getTap(1, ch), ch);
        const T level = supply.getTap(0, ch);
        const T out = oversampled ? power.process_pentode_os(p, -p, level, ch)
                                  : power.process_push_pull_sag(p, -p, level, ch);
        // A quarter of the power stage's output is the load on the supply. The recharge follows,
        // ready for the next sample on this channel.
        supply.drain(out * T(0.25f), ch);
        supply.recharge(ch);
        return xfmr.process(out, ch, level, feedback[ch]);
    }
};

template <typename T, int n>
void runChain(float sr, bool oversampled)
{
    const double f0 = 1000;
    const int len = int(sr);
    // Starting at zero, the first drive only has to give positive figures; each later drive must
    // beat the one before.
    double lastFundamental = 0, lastHarmonics = 0, lastThd = 0;
    for (double drive : {0.02, 0.1, 0.5, 2.0}) {
        SCOPED_TRACE(drive);
        Amp<T, n> amp(sr, oversampled), twin(sr, oversampled);
        std::vector<double> y;
        // Room for all kept samples is made here, because growth inside the counted loop would
        // show up as an allocation.
        y.reserve(len);
        bool finite = true;
        kwxtest::AllocationCounter allocations;
        // The first second lets the chain settle and is dropped. The second one is kept and holds
        // exactly 1000 periods, as harmonic() needs.
        for (int i = 0; i < 2 * len; ++i) {
            const T x = T(drive * std::sin(2 * M_PI * f0 * i / sr));
            const T out = amp.step(x, 0);
            // At drive 2 this runs from -1 to 11, a large offset signal. The twin never runs
            // channel 1 at all.
            amp.step(T(3) * x * x - T(1), 1); // something else on channel 1
            const T alone = twin.step(x, 0);
            ASSERT_EQ(out, alone) << i;
            // A NaN already fails the comparison above, since it equals nothing. This flag also
            // catches equal infinities.
            finite = finite && std::isfinite(out);
            if (i >= len)
                y.push_back(double(out));
        }
        EXPECT_EQ(allocations.count(), 0u);
        ASSERT_TRUE(finite);
        const double fundamental = harmonic(y, f0, 1, sr);
        double harmonics = 0;
        // Root of the summed squares of harmonics 2 to 9. The ninth lies at 9 kHz, below half of
        // either sample rate in use.
        for (int h = 2; h <= 9; ++h)
            harmonics += harmonic(y, f0, h, sr) * harmonic(y, f0, h, sr);
        harmonics = std::sqrt(harmonics);
        const double thd = harmonics / fundamental;
        EXPECT_GT(fundamental, lastFundamental);
        EXPECT_GT(harmonics, lastHarmonics);
        EXPECT_GT(thd, lastThd);
        lastFundamental = fundamental;
        lastHarmonics = harmonics;
        lastThd = thd;
        std::printf("sr %g drive %g: fundamental %g, harmonics %g, THD %.3g %%\n", double(sr), drive, fundamental,
                    harmonics, 100 * thd);
    }
}

// The whole chain, with the loud channel 1 processed first from the very
// first sample: channel 0's output (and so its supply sag) stays bit-identical.
template <typename T, int n>
void loudOtherChannelFirst(float sr, bool oversampled)
{
    Amp<T, n> loud(sr, oversampled), quiet(sr, oversampled);
    for (int i = 0; i < 4000; ++i) {
        const T x = T(0.1 * std::sin(2 * M_PI * 440 * i / double(sr)));
        // Ranges from -1 to 7, so channel 1 loads its supply heavily before channel 0 has run
        // once.
        loud.step(T(4 * std::sin(2 * M_PI * 110 * i / double(sr)) + 3), 1);
        quiet.step(T(0), 1);
        const T a = loud.step(x, 0);
        const T b = quiet.step(x, 0);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof(T)), 0) << i;
        // Compares the supply voltage itself, so a disturbed sag shows up even where the output
        // would still round to the same value.
        ASSERT_EQ(loud.supply.getTap(0, 0), quiet.supply.getTap(0, 0)) << i;
    }
}

TEST(TubeChain, LoudChannelOneFirstLeavesChannelZeroAndItsSagAlone)
{
    loudOtherChannelFirst<float, 0>(44100.0f, false);
    loudOtherChannelFirst<float, 0>(44100.0f, true);
    loudOtherChannelFirst<double, 1>(176400.0f, true);
}

TEST(TubeChain, RealTimeEngineAt44100)
{
    runChain<float, 0>(44100.0f, false);
    runChain<float, 0>(44100.0f, true);
}

TEST(TubeChain, QualityEngineAt176400)
{
    runChain<double, 1>(176400.0f, true);
}

} // namespace
