/*
 * Checks a converter that halves the sample rate of a block and doubles it again, in place.
 * sampleDown2 runs the half-band filter, averages pairs and returns how many half-rate samples it
 * wrote; sampleUp2 takes that count, low-passes, repeats each sample and filters again to fill the
 * full length. An unpaired input or an unused repeat is carried per channel to the next call, so a
 * channel needs its calls in strict down-then-up order. The expected streams come from the same
 * filter classes run sample by sample, and are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "kwxQuickDoubleHalf.h"
#include "convolverTestUtil.h"

namespace {

using SamplerF = kwxQuickDoubleHalf<float, 0>;
using SamplerD = kwxQuickDoubleHalf<double, 1>;

TEST(kwxQuickDoubleHalf, Coefficients)
{
    SamplerD d;
    ASSERT_EQ(d.downFilter.cascadeA->count, 2);
    ASSERT_EQ(d.upFilter.cascadeB->count, 2);
    // Within one unit in the last place: the filter library's table spells two
    // of them with one digit fewer.
    EXPECT_NEAR(d.downFilter.cascadeA->sections[0]->a, 0.07986642623635751, 3e-17);
    EXPECT_EQ(d.downFilter.cascadeA->sections[1]->a, 0.5453536510711322);
    EXPECT_NEAR(d.upFilter.cascadeB->sections[0]->a, 0.28382934487410993, 6e-17);
    EXPECT_EQ(d.upFilter.cascadeB->sections[1]->a, 0.8344118914807379);
    SamplerF f;
    EXPECT_EQ(f.downFilter.cascadeA->sections[0]->a, 0.079866424f);
    EXPECT_EQ(f.downFilter.cascadeB->sections[1]->a, 0.83441192f);
    for (const auto& lp : {std::make_pair(static_cast<double>(f.lowPass.b0), static_cast<double>(f.lowPass.a1)),
                           std::make_pair(d.lowPass.b0, d.lowPass.a1)}) {
        EXPECT_NEAR(lp.first, 0.95607, 5e-5);
        EXPECT_NEAR(lp.second, 1.91024, 5e-5);
    }
    // With a denominator of 1 + a1 + a2 the gain at DC is (0.95607 + 1.91214 + 0.95607) / (1 +
    // 1.91024 + 0.91403) = 3.82428 / 3.82427, so about 1; a1 and a2 are stored with that sign.
    EXPECT_NEAR(d.lowPass.b1, 1.91214, 5e-5);
    EXPECT_NEAR(d.lowPass.b2, 0.95607, 5e-5);
    EXPECT_NEAR(d.lowPass.a2, 0.91403, 5e-5);
}

TEST(kwxQuickDoubleHalf, PairingCountsAndCarry)
{
    {
        // A fresh sampler acts as if one zero were already held: the pairs are (0, 0.4) and (-0.2,
        // 0.1), and 0.8 is left waiting for a partner.
        SamplerD s;
        double buf[4] = {0.4, -0.2, 0.1, 0.8};
        kwxcHalfBandFilter<double, 1> h;
        h.reset(4, false);
        const double first = 0.5 * (h.process(0.0, 0) + h.process(0.4, 0));
        EXPECT_EQ(s.sampleDown2(buf, 4, 0), 2);
        // The mean leaves sampleDown2 without the low-pass, which runs in sampleUp2.
        EXPECT_EQ(buf[0], first);
        EXPECT_TRUE(s.inputPending[0]);
        // The raw sample is held, not its filtered value.
        EXPECT_EQ(s.heldInput[0], 0.8);
    }
    {
        SamplerD s;
        double buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Held plus new samples, halved and rounded down, give the count: 1 + 3 makes two pairs, 0
        // + 4 makes two, 0 + 5 makes two with one left over.
        EXPECT_EQ(s.sampleDown2(buf, 3, 0), 2);
        EXPECT_FALSE(s.inputPending[0]);
        EXPECT_EQ(s.sampleDown2(buf, 4, 0), 2);
        EXPECT_FALSE(s.inputPending[0]);
        EXPECT_EQ(s.sampleDown2(buf, 5, 0), 2);
        EXPECT_TRUE(s.inputPending[0]);
    }
    {
        SamplerD s;
        double buf[2] = {0.5, 0};
        EXPECT_EQ(s.sampleDown2(buf, 1, 1), 1);
        // One half-rate sample yields two outputs but only one is asked for, so the repeat stays
        // pending.
        s.sampleUp2(buf, 1, 1, 1);
        EXPECT_TRUE(s.outputPending[1]);
        buf[0] = 0.25;
        // The single input finds no partner and gives 0 half-rate samples; the pending repeat then
        // fills the one output slot.
        EXPECT_EQ(s.sampleDown2(buf, 1, 1), 0);
        s.sampleUp2(buf, 0, 1, 1);
        EXPECT_FALSE(s.outputPending[1]);
        EXPECT_EQ(s.sampleDown2(buf, 0, 1), 0); // nothing to do
    }
}

// The stream through down and up does not depend on how it is cut into calls,
// and equals the stages written out: pair means, low-pass, each sample twice,
// half-band.
TEST(kwxQuickDoubleHalf, AnySplitGivesTheStagedStream)
{
    // An odd length ends in mid-pair: with the leading zero there are 2002 filtered values, 1001
    // pairs and 2002 repeated samples, of which the last is cut off below.
    const int total = 2001;
    const auto xs = convtest::randomSignal(total, 9u);

    kwxcHalfBandFilter<double, 1> down, up;
    down.reset(4, false);
    up.reset(4, false);
    kwxcGenfilter<double, 1> lp(1, 44100.0);
    // The 0.7 is rounded to float before widening; a double 0.7 could shift the coefficients
    // enough to break the exact comparison.
    lp.setupLP(44100.0, 22050.0, static_cast<double>(0.7f));
    // Pairs: (0, x0), (x1, x2), ...
    std::vector<double> half;
    std::vector<double> h(static_cast<std::size_t>(total) + 1);
    h[0] = down.process(0.0, 0);
    for (int i = 0; i < total; ++i)
        h[i + 1] = down.process(xs[i], 0);
    for (int k = 0; 2 * k + 1 <= total; ++k)
        half.push_back(0.5 * (h[2 * k] + h[2 * k + 1]));
    std::vector<double> expected;
    for (double v : half) {
        const double w = lp.inline_process_2nd_denorm(v, 0);
        expected.push_back(w);
        expected.push_back(w);
    }
    expected.resize(total);
    for (auto& v : expected)
        v = up.process(v, 0);

    std::mt19937 rng(4);
    std::uniform_int_distribution<int> sizes(1, 9);
    SamplerD s;
    std::vector<double> got;
    for (int done = 0; done < total;) {
        const int n = std::min(sizes(rng), total - done);
        std::vector<double> buf(xs.begin() + done, xs.begin() + done + n);
        // r is 0 when a one-sample call only stores its input; sampleUp2 must still deliver n
        // samples.
        const int r = s.sampleDown2(buf.data(), n, 0);
        s.sampleUp2(buf.data(), r, n, 0);
        got.insert(got.end(), buf.begin(), buf.end());
        done += n;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(got[i], expected[i]) << i;
}

// |H| of the half-band low-pass from its transfer function 1/2 (A(z) + z^-1 B(z)).
double halfBandMagnitude(double f)
{
    const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * f);
    // Each section is an all-pass in z^-2. At f = 0.25, z^-2 is -1, each section gives -1 and both
    // products give 1, so the magnitude is |1 - i| / 2 = 0.7071, the -3.01 dB checked below.
    auto allpass = [&](double a) { return (a + 1.0 / (z * z)) / (1.0 + a / (z * z)); };
    const auto A = allpass(0.07986642623635751) * allpass(0.5453536510711322);
    const auto B = allpass(0.28382934487410993) * allpass(0.8344118914807379);
    return std::abs(0.5 * (A + B / z));
}

TEST(kwxQuickDoubleHalf, HalfBandResponseMatchesTransferFunction)
{
    for (double f : {0.05, 0.2, 0.25, 0.3, 0.35, 0.45}) {
        kwxcHalfBandFilter<double, 1> h;
        h.reset(4, false);
        // Amplitude by correlation over whole periods, after the filter settled.
        double s = 0.0, c = 0.0;
        for (int i = 0; i < 6000; ++i) {
            const double phase = 2.0 * std::numbers::pi * f * i;
            const double y = h.process(std::sin(phase), 0);
            if (i >= 4000) {
                s += y * std::sin(phase);
                c += y * std::cos(phase);
            }
        }
        // The window holds 2000 samples, a whole number of periods for each listed f (100 at
        // 0.05), so the squared sine sums to 1000. Using both sine and cosine makes the result
        // independent of the phase shift.
        const double amplitude = std::hypot(s, c) / 1000.0;
        EXPECT_NEAR(amplitude, halfBandMagnitude(f), 1e-6) << f;
        if (f >= 0.3) {
            EXPECT_LT(20.0 * std::log10(halfBandMagnitude(f)), -68.9);
        }
    }
    EXPECT_NEAR(20.0 * std::log10(halfBandMagnitude(0.25)), -3.0103, 1e-3);
}

TEST(kwxQuickDoubleHalf, DcPassesAndChannelsAreIndependent)
{
    SamplerF s;
    SamplerF other;
    std::vector<float> ones(64, 1.0f), noise(64);
    const auto r = convtest::randomSignal(64, 2u);
    float last = 0.0f;
    for (int block = 0; block < 40; ++block) {
        std::vector<float> a = ones;
        // The calls work in place, so the noise is written afresh for each block.
        for (int i = 0; i < 64; ++i)
            noise[i] = static_cast<float>(r[i]);
        const int h = s.sampleDown2(a.data(), 64, 0);
        s.sampleUp2(a.data(), h, 64, 0);
        const int h1 = s.sampleDown2(noise.data(), 64, 1);
        s.sampleUp2(noise.data(), h1, 64, 1);
        // The second sampler never sees channel 1, so state shared between the channels of s would
        // make a differ from b.
        std::vector<float> b = ones;
        const int h2 = other.sampleDown2(b.data(), 64, 0);
        other.sampleUp2(b.data(), h2, 64, 0);
        ASSERT_EQ(a, b) << "channel 1 leaked into channel 0";
        last = a.back();
    }
    EXPECT_NEAR(last, 1.0f, 1e-4f); // coefficients rounded to float
}

TEST(kwxQuickDoubleHalf, EnginesAgreeWithinSinglePrecision)
{
    SamplerF f;
    SamplerD d;
    const auto xs = convtest::randomSignal(512, 8u);
    std::vector<float> bf(xs.begin(), xs.end());
    std::vector<double> bd(xs.begin(), xs.end());
    const int hf = f.sampleDown2(bf.data(), 512, 0);
    const int hd = d.sampleDown2(bd.data(), 512, 0);
    // The count depends on the pairing alone, not on the sample type.
    ASSERT_EQ(hf, hd);
    f.sampleUp2(bf.data(), hf, 512, 0);
    d.sampleUp2(bd.data(), hd, 512, 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(bf[i], bd[i], 1e-5) << i;
}

} // namespace

namespace {

// Stream of one channel: noise, signed zeros, denormals, a loud burst and a
// silence in which the recursions decay through the flush range.
template <typename T>
std::vector<T> laneStream(int total, int channel)
{
    std::vector<T> x(static_cast<std::size_t>(total));
    std::mt19937 rng(11u + static_cast<unsigned>(channel));
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int i = 0; i < total; ++i) {
        // Indices from 430 on keep this zero, which makes up the long silence.
        T v = T(0);
        if (i < 400)
            v = T(d(rng));
        else if (i < 420)
            v = (i % 2 == 0) ? -T(0) : std::numeric_limits<T>::denorm_min() * T(channel + 3);
        else if (i < 430)
            v = T(channel == 0 ? 7.5 : -6.0);
        x[static_cast<std::size_t>(i)] = v;
    }
    return x;
}

// Both channels, calls of many lengths alternating between them, against the
// per-sample half-band steps and the pairing and repetition rules.
template <typename T, int Q>
void expectSamplerGivesThePerSampleStream()
{
    using F = kwxcHalfBandFilter<T, Q>;
    const int total = 40001;
    kwxQuickDoubleHalf<T, Q> s;
    std::vector<T> expected[2], got[2], xs[2];
    for (int c = 0; c < 2; ++c) {
        xs[c] = laneStream<T>(total, c);
        F down, up;
        down.reset(4, false);
        up.reset(4, false);
        kwxcGenfilter<T, Q> lp(1, T(44100));
        lp.setupLP(T(44100), T(22050), static_cast<T>(0.7f));
        std::vector<T> h(static_cast<std::size_t>(total) + 1);
        h[0] = down.process(T(0), c);
        for (int i = 0; i < total; ++i)
            h[static_cast<std::size_t>(i) + 1] = down.process(xs[c][static_cast<std::size_t>(i)], c);
        for (int k = 0; 2 * k + 1 <= total; ++k) {
            const T w = lp.inline_process_2nd_denorm(T(0.5) * (h[2 * k] + h[2 * k + 1]), c);
            expected[c].push_back(w);
            expected[c].push_back(w);
        }
        expected[c].resize(total);
        for (auto& v : expected[c])
            v = up.process(v, c);
    }
    int done[2] = {0, 0};
    for (int call = 0; done[0] < total || done[1] < total; ++call) {
        const int c = call % 2;
        // Lengths lie between 1 and 131: calls 0 to 3 ask for 6, 43, 80 and 117. A channel that
        // has finished gets 0 and is skipped while the other catches up.
        const int n = std::min((call * 37 + 5) % 131 + 1, total - done[c]);
        if (n <= 0)
            continue;
        std::vector<T> buf(xs[c].begin() + done[c], xs[c].begin() + done[c] + n);
        const int r = s.sampleDown2(buf.data(), n, c);
        s.sampleUp2(buf.data(), r, n, c);
        got[c].insert(got[c].end(), buf.begin(), buf.end());
        done[c] += n;
    }
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(got[c].size(), expected[c].size());
        // Bytes are compared because == treats +0 and -0 as equal.
        for (int i = 0; i < total; ++i)
            ASSERT_EQ(std::memcmp(&got[c][i], &expected[c][i], sizeof(T)), 0) << c << " " << i;
        // The silence at the end really went through the flush.
        EXPECT_EQ(got[c][total - 1], T(0));
    }
}

TEST(kwxQuickDoubleHalf, LanesGiveThePerSampleStreamOfBothChannels)
{
    expectSamplerGivesThePerSampleStream<float, 0>();
    expectSamplerGivesThePerSampleStream<double, 1>();
}

} // namespace
