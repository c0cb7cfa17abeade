// RC pair, presence/resonance, differentiator/integrator and signal split.
#include <gtest/gtest.h>

#include <cmath>

#include "filterTestUtil.h"
#include "kwxFilterMath.h"
#include "kwxcDiffint.h"
#include "kwxcPresence.h"
#include "kwxcRCFilterPair.h"
#include "kwxcSignalSplit.h"

namespace {
template <typename E>
class NetworkTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(NetworkTest, Engines);

// The corner a filter is designed at (its stored frequency is the one set).
template <typename F>
double designedHz(const F& f)
{
    // Recovers the corner from w0, which shows any capping, while freq keeps the requested value.
    // The divisor has to be 6.283f as in the filter: a full-precision 2 pi would shift 21609 Hz by
    // about 0.6 Hz, far beyond the 2e-3 tolerance.
    return double(f.w0) * double(f.sampleRate) / double(6.283f);
}
} // namespace

TYPED_TEST(NetworkTest, RCPairConfigurations)
{
    using T = typename TypeParam::T;
    using P = kwxcRCFilterPair<T, TypeParam::Q>;
    P pair;
    // A default record has no capacitors, so neither section runs and the input must come back bit
    // for bit.
    GENFILTER_RC_PAIR_SET zero;
    pair.set(T(44100), &zero);
    EXPECT_FALSE(pair.firstActive);
    EXPECT_FALSE(pair.secondActive);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pair.inline_process(T(i * 0.3), 0), T(i * 0.3));

    GENFILTER_RC_PAIR_SET r;
    P::getRCfromFreq(T(0), T(350), T(0.7), &r);
    EXPECT_EQ(float(r.c1), 0.0f);
    // The helper works with a resistance of 1 ohm, so the capacitor alone carries the corner: 1 /
    // (2 pi * 350) is about 4.55e-4 F. A frequency of 0 leaves the capacitor at 0, which switches
    // that section off.
    EXPECT_NEAR(float(r.c2), 1.0 / (6.283185 * 350), 1e-7 / (6.283185 * 350));
    pair.set(T(44100), &r);
    EXPECT_FALSE(pair.firstActive);
    EXPECT_TRUE(pair.secondActive);
    EXPECT_EQ(pair.second.type, 4);
    EXPECT_NEAR(double(pair.second.freq), 350.0, 1e-3);
    // The pair's gain sits on one section only. Here the low-pass is the only one running, so it
    // takes the 0.7.
    EXPECT_EQ(pair.second.gain, T(0.7f));

    P::getRCfromFreq(T(2300), T(2300), T(0.3), &r);
    pair.set(T(44100), &r);
    EXPECT_TRUE(pair.firstActive && pair.secondActive);
    // With both sections active the first carries the gain and the second stays at 1; otherwise
    // 0.3 would be applied twice and come out as 0.09.
    EXPECT_EQ(pair.first.gain, T(0.3f));
    EXPECT_EQ(pair.second.gain, T(1));
    EXPECT_NEAR(double(pair.first.freq), 2300.0, 1e-2);
    EXPECT_NEAR(double(pair.second.freq), 2300.0, 1e-2);

    P::getRCfromFreq(T(22000), T(0), T(1), &r);
    pair.set(T(44100), &r);
    // 22000 Hz lies above the limit of 0.49 times the sampling rate, so the design uses 0.49 *
    // 44100 = 21609 Hz.
    EXPECT_NEAR(designedHz(pair.first), 21609.0, 2e-3);

    GENFILTER_RC_PAIR_SET hp;
    hp.r1 = 220000.0f;
    hp.c1 = 4.7e-10f;
    hp.gain = 1.0f;
    // A q of zero or below is no usable value and is replaced by 0.707. The corner follows from
    // the parts: 1 / (2 pi * 220k * 470 pF) = 1539.2 Hz.
    for (float q : {0.0f, -1.0f}) {
        hp.q = q;
        pair.set(T(44100), &hp);
        EXPECT_NEAR(double(pair.first.freq), 1539.2, 0.1);
        EXPECT_EQ(pair.first.q, T(0.707f));
        EXPECT_EQ(pair.first.type, 5);
    }
    // A zero resistor with a capacitor: corner capped below Nyquist.
    hp.r1 = 0.0f;
    pair.set(T(44100), &hp);
    EXPECT_NEAR(designedHz(pair.first), double(T(0.49f) * T(44100)), 2e-3);

    GENFILTER_RC_PAIR_SET bp = hp;
    bp.c2 = 1e-8f;
    // With a band-pass frequency given, one type 7 section in the first slot replaces both RC
    // sections, although both capacitors are set. Its frequency is taken as it stands, not derived
    // from the parts.
    bp.bandPassFreq = 800.0f;
    bp.gain = 0.5f;
    pair.set(T(44100), &bp);
    EXPECT_TRUE(pair.firstActive);
    EXPECT_FALSE(pair.secondActive);
    EXPECT_EQ(pair.first.type, 7);
    EXPECT_EQ(pair.first.freq, T(800));

    // A shelf replacing the low-pass keeps the pair's gain once.
    GENFILTER_RC_PAIR_SET sh;
    sh.r2 = 1000.0f;
    sh.c2 = 1e-7f;
    sh.shelfFreq = 3000.0f;
    // The shelf occupies the second slot as type 9. No first capacitor is set, so this slot must
    // carry the gain.
    sh.shelfGainDb = 6.0f;
    sh.gain = 0.25f;
    pair.set(T(44100), &sh);
    EXPECT_TRUE(pair.secondActive);
    EXPECT_EQ(pair.second.type, 9);
    EXPECT_EQ(pair.second.gain, T(0.25f));
}

TYPED_TEST(NetworkTest, RCPairSectionsAreOnePoleFilters)
{
    using T = typename TypeParam::T;
    using P = kwxcRCFilterPair<T, TypeParam::Q>;
    P pair;
    GENFILTER_RC_PAIR_SET r;
    P::getRCfromFreq(T(200), T(3000), T(0.5), &r);
    const double fs = 44100;
    pair.set(T(fs), &r);
    // Closed forms of the two first-order sections of the general filter.
    const double ph = std::exp(-double(6.283f) * 200 / fs), pl = std::exp(-double(6.283f) * 3000 / fs);
    for (double f : {50.0, 200.0, 1000.0, 3000.0, 10000.0}) {
        const double w = 2 * kPi * f / fs;
        // The high-pass has its zero at DC and a gain of 1 at Nyquist; the trailing 0.5 is the
        // gain of the pair.
        const auto hp = rational({0.5 * (1 + ph), -0.5 * (1 + ph)}, {1, -ph}, w) * 0.5;
        // Dividing by 1.12 makes b0 + b1 equal 1 - pl, so the low-pass has a gain of exactly 1 at
        // DC in spite of the extra zero at z = -0.12.
        const double b0 = (1 - pl) / (1 + double(0.12f));
        const auto lp = rational({b0, double(0.12f) * b0}, {1, -pl}, w);
        // Every tone starts from silence, so the tail of the previous one cannot leak into the
        // measurement.
        pair.clearState();
        const auto got = measureGain([&](double x) { return double(pair.inline_process(T(x), 1)); }, f, fs);
        EXPECT_NEAR(std::abs(got), std::abs(hp * lp), 2e-4) << f;
    }
}

TYPED_TEST(NetworkTest, PresenceWorkedValues)
{
    using T = typename TypeParam::T;
    kwxcPresence<T, TypeParam::Q> p;
    p.sampleRate = T(44100);
    p.R_A = T(1350);
    p.R_B = T(33000);
    p.R_P = T(10000);
    p.C_P = T(220e-9);
    p.R_R = T(1e6);
    p.C_R = T(10e-9);
    p.presence = T(10);
    p.resonance = T(0);
    p.applyParams();
    EXPECT_NEAR(double(p.presenceFilter.freq), 536, 1);
    // mixGain is the gain the shelf tends to away from its flat side: the presence shelf stays at
    // 1 at DC and falls towards 0.162 in the highs. Resonance works the other way round, with
    // mixGain at DC and 1 in the highs.
    EXPECT_NEAR(double(p.presenceFilter.mixGain), 0.162, 1e-3);
    EXPECT_EQ(p.presenceFilter.type, 10);
    EXPECT_EQ(p.resonanceFilter.type, 11);

    p.presence = T(0);
    p.applyParams();
    // At mixGain 1 the term (1 - m) * section vanishes, so the filter passes the signal unchanged
    // whatever its corner is.
    EXPECT_NEAR(double(p.presenceFilter.mixGain), 1.0, 1e-6);
    EXPECT_NEAR(double(p.resonanceFilter.freq), 6832, 2);
    EXPECT_NEAR(double(p.resonanceFilter.mixGain), 0.932, 1e-3);
    p.resonance = T(10);
    p.applyParams();
    EXPECT_NEAR(double(p.resonanceFilter.freq), 481, 1);
    EXPECT_NEAR(double(p.resonanceFilter.mixGain), 0.033, 1e-3);

    // Low shelf to ratio_R at DC, transparent presence: DC settles at ratio_R.
    p.clearState();
    double y = 0;
    for (int i = 0; i < 20000; ++i)
        y = double(p.processPresenceResonance(T(1), 0));
    EXPECT_NEAR(y, double(p.resonanceFilter.mixGain), 1e-4);
    // Against the closed form of the two shelves: m + (1 - m) * section.
    p.presence = T(10);
    p.resonance = T(3);
    p.applyParams();
    const double fs = 44100, k = double(0.12f);
    const double pp = std::exp(-double(6.283f) * double(p.presenceFilter.freq) / fs);
    const double pr = std::exp(-double(6.283f) * double(p.resonanceFilter.freq) / fs);
    const double mp = double(p.presenceFilter.mixGain), mr = double(p.resonanceFilter.mixGain);
    for (double f : {50.0, 500.0, 2000.0, 15000.0}) {
        const double w = 2 * kPi * f / fs;
        const double lb0 = (1 - pp) / (1 + k);
        const auto lp = rational({lb0, k * lb0}, {1, -pp}, w);
        const auto hp = rational({(1 + pr) / 2, -(1 + pr) / 2}, {1, -pr}, w);
        const auto H = (mp + (1 - mp) * lp) * (mr + (1 - mr) * hp);
        p.clearState();
        const auto g = measureGain([&](double x) { return double(p.processPresenceResonance(T(x), 1)); }, f, fs);
        EXPECT_NEAR(std::abs(g), std::abs(H), 2e-4) << f;
    }

    // Out-of-range knobs act as the ends of the pots.
    kwxcPresence<T, TypeParam::Q> q = p;
    p.presence = T(-5);
    p.resonance = T(15);
    p.applyParams();
    q.presence = T(0);
    q.resonance = T(10);
    q.applyParams();
    EXPECT_EQ(p.presenceFilter.mixGain, q.presenceFilter.mixGain);
    EXPECT_EQ(p.resonanceFilter.freq, q.resonanceFilter.freq);

    // R_A = 0: ratio 1 and the corner capped below Nyquist.
    p.R_A = T(0);
    p.presence = T(7);
    p.applyParams();
    EXPECT_NEAR(double(p.presenceFilter.mixGain), 1.0, 1e-6);
    EXPECT_NEAR(designedHz(p.presenceFilter), double(T(0.49f) * T(44100)), 2e-3);

    // A depth of -FLT_MAX dB (ratio 0) removes the band completely.
    p.presenceFilter.setupLPm(T(44100), T(500), T(-3.40282347e+38f), T(0.5f));
    EXPECT_EQ(p.presenceFilter.mixGain, T(0));
}

TYPED_TEST(NetworkTest, DiffintConstants)
{
    using T = typename TypeParam::T;
    kwxcDiffint<T, TypeParam::Q> d;
    d.reset(T(44100), T(10), T(20000));
    // Both gains are relative to 44100 Hz: differences between neighbouring samples shrink as the
    // rate rises, so 176400 Hz gives 4 for the differentiator and 1/4 for the integrator.
    EXPECT_EQ(d.diffGain, T(1));
    EXPECT_EQ(d.intGain, T(1));
    EXPECT_EQ(d.leak, T(0.9997));
    EXPECT_EQ(d.fastLeak, T(0.999));
    EXPECT_EQ(d.leak2, d.leak);
    EXPECT_EQ(d.highPass.type, 5);
    EXPECT_EQ(d.highPass.q, T(0.5f));
    EXPECT_EQ(d.lowPass.q, T(0.7f));

    d.reset(T(176400), T(10), T(20000));
    EXPECT_EQ(d.diffGain, T(4));
    EXPECT_EQ(d.intGain, T(0.25));
    // The leak keeps its time constant in seconds, so at four times the rate each sample loses a
    // quarter as much: the fourth root of 0.9997 is about 0.999925.
    EXPECT_NEAR(double(d.leak), 0.999925, 1e-6);

    d.reset(T(44100), T(10), T(30000));
    EXPECT_NEAR(designedHz(d.lowPass), 21609, 2e-3);

    d.reset(T(44100), T(220), T(8000));
    // At this rate the differentiator is the plain difference to the previous sample: 0.5 - 0,
    // then 0.75 - 0.5. Channel 1 has its own memory, so its first output is the full 2.
    EXPECT_EQ(d.differentiate(T(0.5), 0), T(0.5));
    EXPECT_EQ(d.differentiate(T(0.75), 0), T(0.25));
    EXPECT_EQ(d.differentiate(T(2), 1), T(2));

    // A constant settles at x r / (1 - r) times the integration gain.
    T y = 0;
    // The time constant is about 3333 samples, so 200000 steps are 60 of them and the sum has
    // settled. The leak also acts on the new sample, hence r / (1 - r) = 0.9997 / 0.0003 = 3332.3
    // rather than 1 / (1 - r).
    for (int i = 0; i < 200000; ++i)
        y = d.integrateLeaky(T(1), 0);
    const double r = double(d.leak);
    EXPECT_NEAR(double(y), r / (1 - r), 2e-3 * r / (1 - r));
    EXPECT_NEAR(double(y), 3332.3, 1.0);

    // Band-limited integrator: the high-pass removes the constant.
    for (int i = 0; i < 200000; ++i)
        y = d.integrate(T(1), 1);
    EXPECT_NEAR(double(y), 0.0, 1e-3);

    // The memories decay to exact zeros, never to denormals (the double
    // threshold is 2^-1021, which the 76 ms leak needs about 55 s to reach).
    const int seconds = sizeof(T) == 4 ? 10 : 60;
    for (int i = 0; i < 44100 * seconds; ++i)
        d.integrateLeaky(T(0), 0);
    EXPECT_EQ(d.integrator[0], T(0));
}

TYPED_TEST(NetworkTest, SignalSplitBrightVolume)
{
    using T = typename TypeParam::T;
    kwxcSignalSplit<T, TypeParam::Q> s;
    s.setup(T(44100), T(1e6), T(270e-12), T(0.5), T(-1), false, 0);
    // The capacitor sees the two halves of the pot in parallel: 500k with 500k is 250k, which with
    // 270 pF gives 2358 Hz.
    EXPECT_NEAR(double(s.filter.freq), 1.0 / (double(6.283f) * 250000 * 2.7e-10), 0.05);
    EXPECT_NEAR(double(s.filter.freq), 2358, 1);
    EXPECT_NEAR(double(s.trebleGain), 0.5, 1e-6);
    EXPECT_EQ(s.filter.type, 5);

    s.setCoeff(T(1));
    EXPECT_EQ(s.trebleGain, T(1));
    for (int i = 0; i < 50; ++i) {
        const T x = T(std::sin(i * 0.3));
        EXPECT_NEAR(double(s.inline_process_treblegain(x, 0)), double(x), 1e-6);
    }
    // The corner above 0.45 fs lowers the filter gain in proportion.
    const double f = 1.0 / (double(6.283f) * double(T(270e-12)));
    EXPECT_NEAR(double(s.filter.gain), 0.45 * 44100 / f, 1e-6);

    s.setCoeff(T(0));
    EXPECT_EQ(s.trebleGain, T(0));
    EXPECT_TRUE(s.off);
    s.clearState();
    const T x = T(0.7);
    // With trebleGain at 0 only the high-pass path is left, and from cleared state its first
    // output is b0 times the input.
    const T expect = s.filter.b0_1st * x;
    EXPECT_EQ(s.inline_process_treblegain(x, 1), expect);

    // The threshold belongs to the off range: 0.001 still counts as off, and the next step above
    // it does not.
    s.setCoeff(T(0.001f));
    EXPECT_TRUE(s.off);
    s.setCoeff(T(0.0011f));
    EXPECT_FALSE(s.off);
    // Positions are clamped to the pot's travel; NaN counts as 0.
    s.setCoeff(T(1.7));
    EXPECT_EQ(s.trebleGain, T(1));
    s.setCoeff(T(NAN));
    EXPECT_EQ(s.trebleGain, T(0));
    EXPECT_TRUE(s.off);
}

TYPED_TEST(NetworkTest, SignalSplitOtherConfigurations)
{
    using T = typename TypeParam::T;
    kwxcSignalSplit<T, TypeParam::Q> s;
    // Log taper: 1 -> 1, 0 -> 0.01, 1.5 -> 1 (config 5 exposes a as 1 - gainB).
    s.setup(T(44100), T(100e3), T(10e-9), T(1), T(-1), true, 5);
    EXPECT_NEAR(double(s.gainB), 0.0, 1e-7);
    s.setCoeff(T(0));
    EXPECT_NEAR(double(s.gainB), 0.99, 1e-6);
    s.setCoeff(T(1.5));
    EXPECT_NEAR(double(s.gainB), 0.0, 1e-7);
    EXPECT_NEAR(double(s.filter.freq), 1.0 / (double(6.283f) * 100e3 * double(T(10e-9))), 1e-2);

    s.setup(T(44100), T(39e3), T(133e-9), T(0.25), T(4.7e3), false, 1);
    const double A = 0.25 * 39e3, B = 39e3 - A, L = 4.7e3;
    // With A = 9750, B = 29250 and L = 4700 the gains are 29250 / 33950 = 0.862 and 9750 / 43700 =
    // 0.223. The corner uses A in parallel with B + L, about 7575 ohms, which gives 158 Hz.
    EXPECT_NEAR(double(s.gainB), B / (B + L), 1e-6);
    EXPECT_NEAR(double(s.gainA), A / (A + B + L), 1e-6);
    EXPECT_NEAR(double(s.filter.freq), 1.0 / (1.0 / (1 / A + 1 / (B + L)) * double(6.283f) * double(T(133e-9))), 0.05);
    // No fixed resistor and the pot at its end: gain 0 instead of 0/0.
    s.setup(T(44100), T(39e3), T(133e-9), T(1), T(-1), false, 1);
    EXPECT_TRUE(std::isfinite(double(s.gainB)));
    s.setup(T(44100), T(0), T(133e-9), T(1), T(0), false, 1);
    EXPECT_EQ(s.gainB, T(0));
    EXPECT_EQ(s.gainA, T(0));

    s.setup(T(44100), T(50e3), T(1e-9), T(0.5), T(25e3), false, 4);
    // 12500 is 25k in parallel with 25k.
    EXPECT_NEAR(double(s.parallelResistance), 12500, 1e-2);

    // These two configurations take the position at setup only; a later setCoeff must leave
    // trebleGain alone.
    for (int cfg : {2, 3}) {
        s.setup(T(44100), T(50e3), T(1e-9), T(0.3), T(25e3), false, cfg);
        EXPECT_EQ(s.trebleGain, T(0.3));
        s.setCoeff(T(0.9));
        EXPECT_EQ(s.trebleGain, T(0.3));
    }
}
