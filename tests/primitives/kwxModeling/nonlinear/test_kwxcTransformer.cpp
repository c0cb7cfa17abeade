/*
 * Tests the transformer model, in which a signal passes a primary high-pass, a leaky integrator, a
 * saturating table and a differentiator with a direct path beside them, and then a secondary
 * low-pass. Setup derives the core size, leak, gains and filters from a record, and process
 * handles one sample of a channel while updating the caller's feedback value. Derived values are
 * checked first. The signal tests then compare two instances, a reference filter or the computed
 * linear response. Setup is also used to clear the state between runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "kwxAllocCounter.h"
#include "kwxTubeTestSupport.h"
#include "kwxcTransformer.h"

namespace {

template <typename P>
class TransformerTest : public ::testing::Test
{
public:
    using T = typename P::T;
    using Xfmr = kwxcTransformer<T, P::n>;
    static TRANSFORMER_SET rec(int matching)
    {
        TRANSFORMER_SET s;
        std::memset(&s, 0, sizeof s);
        Xfmr::loadTemplate(matching, s);
        return s;
    }
};
TYPED_TEST_SUITE(TransformerTest, BothEngines);

TYPED_TEST(TransformerTest, TemplateAndCoreSize)
{
    using T = typename TestFixture::T;
    TRANSFORMER_SET s;
    // A non-zero fill pattern reveals which words loadTemplate leaves alone; the reserved word
    // must still hold it afterwards.
    std::memset(&s, 0x33, sizeof s);
    TestFixture::Xfmr::loadTemplate(5, s);
    EXPECT_EQ(int(s.matching), 5);
    EXPECT_EQ(float(s.primaryHighPass), 10.0f);
    EXPECT_EQ(float(s.secondaryLowPass), 12000.0f);
    EXPECT_EQ(float(s.directContribution), 0.05f);
    EXPECT_EQ(float(s.matchingCoefficient), -1.0f);
    EXPECT_EQ(float(s.fluxLeakage), 0.0003f);
    EXPECT_EQ(int(s.reserved[0]), 0x33333333);

    typename TestFixture::Xfmr x;
    s = TestFixture::rec(5);
    x.setup(T(44100), &s, false, 0.0f);
    EXPECT_EQ(x.k, T(15000));
    // The table spans eight times the core size: 8 * 15000 = 120000. The third setup argument
    // raises the size twentyfold to 300000, and the range follows to 2400000.
    EXPECT_EQ(x.lut.getMax(), T(120000));
    EXPECT_FALSE(x.bypass);
    // The curve is k * atan(x / k), so at x = k it gives k * atan(1), about 11781.
    EXPECT_NEAR(double(x.lut.lookupUpValue(T(15000), 0)), 15000 * std::atan(1.0), 0.01);
    x.setup(T(44100), &s, true, 0.0f);
    EXPECT_EQ(x.k, T(300000));
    EXPECT_EQ(x.lut.getMax(), T(2400000));
    // Curve values above 190000 continue as a straight line.
    const T* t = x.lut.getTable(0);
    const double step = 2400000.0 / 2048;
    // First entry whose curve value exceeds 190000, found by inverting the arctangent: 300000 *
    // tan(190000 / 300000) is about 220270, and divided by the step of 1171.875 and rounded up
    // this is entry 188.
    const int first = int(std::ceil(300000 * std::tan(190000.0 / 300000) / step));
    EXPECT_LT(double(t[first - 1]), 190000.0);
    const double rise = double(t[first - 1] - t[first - 2]);
    for (int i = first; i < 2048; ++i)
        ASSERT_NEAR(double(t[i] - t[i - 1]), rise, 1e-6 * rise + 0.05) << i;

    // The newer coefficient: 9000 exp(6 (m - 0.5)), held to 0..2.
    const struct
    {
        float m;
        double k;
    } cases[] = {{0.5f, 9000}, {1.0f, 9000 * std::exp(3.0)}, {1e-6f, 9000 * std::exp(-3.0)}, {7.0f, 9000 * std::exp(9.0)}};
    // A positive coefficient sets the core size in place of the one tied to matching, which the
    // template's -1 selects. The last case, 7, is held to 2 and so gives the exponent 6 * 1.5 = 9.
    for (const auto& c : cases) {
        s.matchingCoefficient = c.m;
        x.setup(T(44100), &s, false, 0.0f);
        // Compared as a ratio because the sizes run from about 448 to about 73 million.
        EXPECT_NEAR(double(x.k) / c.k, 1.0, 1e-5) << c.m;
        EXPECT_EQ(x.kInv, T(1) / x.k);
    }
}

TYPED_TEST(TransformerTest, LeakageAndGains)
{
    using T = typename TestFixture::T;
    typename TestFixture::Xfmr x;
    TRANSFORMER_SET s = TestFixture::rec(3);
    // A leakage of 0 falls back to the default factor 0.9997, the same as 1 minus the template's
    // 0.0003.
    s.fluxLeakage = 0.0f;
    x.setup(T(44100), &s, false, 0.0f);
    EXPECT_NEAR(double(x.core.leak), 0.9997, 1e-7);
    EXPECT_EQ(x.core.intGain, T(1));
    x.setup(T(176400), &s, false, 0.0f);
    // The factor is raised to 44100 / 176400 = 0.25, so four samples at the higher rate leak as
    // much as one at 44100. The differentiator gain grows by the same ratio, 4.
    EXPECT_NEAR(double(x.core.leak), std::pow(0.9997, 0.25), 1e-7);
    EXPECT_EQ(x.core.diffGain, T(4));
    s.fluxLeakage = -0.5f; // would make the core grow without bound
    x.setup(T(44100), &s, false, 0.0f);
    EXPECT_NEAR(double(x.core.leak), 0.9997, 1e-7);
    std::uint32_t inf = 0x7F800000u;
    std::memcpy(&s.fluxLeakage, &inf, 4);
    x.setup(T(44100), &s, false, 0.0f);
    // An infinite leakage does not fall back to the default: the factor becomes 0.5.
    EXPECT_NEAR(double(x.core.leak), 0.5, 1e-7);
    // The secondary low-pass is capped below the Nyquist frequency.
    s.secondaryLowPass = 40000.0f;
    x.setup(T(44100), &s, false, 0.0f);
    // 40000 is replaced by 0.49 * 44100 = 21609, just under half the sample rate.
    EXPECT_EQ(x.secondaryLowPass.w0, T(0.49f) * T(44100) * T(6.283f) / T(44100));
}

TYPED_TEST(TransformerTest, BypassIsA20HzHighPass)
{
    using T = typename TestFixture::T;
    // Zero and negative matching both select the bypass, even with a positive coefficient in the
    // record.
    for (int matching : {0, -3}) {
        typename TestFixture::Xfmr x;
        TRANSFORMER_SET s = TestFixture::rec(matching);
        s.matchingCoefficient = 0.7f;
        x.setup(T(44100), &s, false, 0.25f);
        EXPECT_TRUE(x.bypass);
        kwxcGenfilter<T, TypeParam::n> ref;
        ref.setupHP(T(44100), T(20), T(0.5f));
        T feedback = T(123);
        for (int i = 0; i < 500; ++i) {
            const T in = T(std::sin(0.01 * i));
            // Exact equality holds only if the bypass runs the same filter steps as the reference.
            // Neither the supply value nor the sag effect may change the output, and the feedback
            // must stay at 123.
            ASSERT_EQ(x.process(in, 1, T(0.3), feedback), ref.inline_process_1st_denorm(in, 1));
        }
        EXPECT_EQ(feedback, T(123));
    }
}

TYPED_TEST(TransformerTest, SagLowersTheDrive)
{
    using T = typename TestFixture::T;
    typename TestFixture::Xfmr a, b;
    TRANSFORMER_SET s = TestFixture::rec(4);
    a.setup(T(44100), &s, false, 0.25f);
    b.setup(T(44100), &s, false, 0.0f);
    T fa = 0, fb = 0;
    for (int i = 0; i < 2000; ++i) {
        const T in = T(300 * std::sin(0.05 * i));
        // With an effect of 0.25 an empty supply scales the drive by 1 - 0.25 = 0.75. Instance b
        // has no effect, so its supply value of 0.3 must not matter. 0.75 is exact in binary,
        // which allows an exact comparison.
        ASSERT_EQ(a.process(in, 0, T(0), fa), b.process(T(0.75f) * in, 0, T(0.3), fb)) << i;
        ASSERT_EQ(fa, fb);
    }
    // A full supply leaves the drive alone whatever the effect.
    typename TestFixture::Xfmr c;
    c.setup(T(44100), &s, false, 0.25f);
    // b still holds the history of 2000 samples, so it is set up again to start level with the new
    // c. fa and fb carry over, but they ended the first loop equal.
    b.setup(T(44100), &s, false, 0.0f);
    for (int i = 0; i < 200; ++i) {
        const T in = T(300 * std::sin(0.05 * i));
        ASSERT_EQ(c.process(in, 0, T(1), fa), b.process(in, 0, T(1), fb));
    }
}

// Small signals stay on the linear part of the core: the model is then the
// primary high-pass, the leaky integrator and differentiator plus the direct
// path, and the secondary low-pass.
TYPED_TEST(TransformerTest, SmallSignalResponseMatchesTheLinearModel)
{
    using T = typename TestFixture::T;
    const double sr = 44100;
    typename TestFixture::Xfmr x;
    TRANSFORMER_SET s = TestFixture::rec(5);
    x.setup(T(sr), &s, false, 0.0f);
    for (double hz : {50.0, 1000.0, 8000.0}) {
        const double w = 2 * M_PI * hz / sr;
        // z1 is the response of a one-sample delay at this frequency and z2 that of two samples.
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
        const auto& hp = x.primaryHighPass;
        const auto& lp = x.secondaryLowPass;
        // The pole enters with a minus sign here, whereas the feedback terms of the low-pass below
        // enter with a plus, following how each filter stores its coefficients.
        const std::complex<double> H = (double(hp.b0_1st) + double(hp.b1_1st) * z1) / (1.0 - double(hp.pole1) * z1);
        const double r = double(x.core.leak);
        const std::complex<double> core =
            r * double(x.core.intGain) * double(x.core.diffGain) * (1.0 - z1) / (1.0 - r * z1) + double(x.direct);
        const std::complex<double> L = (double(lp.b0) + double(lp.b1) * z1 + double(lp.b2) * z2) /
                                       (1.0 + double(lp.a1) * z1 + double(lp.a2) * z2);
        const double expect = std::abs(H * core * L);

        // Clears the filter and core state left by the previous frequency.
        x.setup(T(sr), &s, false, 0.0f);
        // The first 20000 samples let the leaky core settle: 0.9997^20000 is about 0.0025. The
        // 44100 measured samples are one second, a whole number of cycles at each test frequency,
        // so the sine and cosine sums stay independent.
        const int settle = 20000, measure = 44100;
        double re = 0, im = 0;
        T fb = 0;
        for (int i = 0; i < settle + measure; ++i) {
            const T y = x.process(T(1e-2 * std::sin(w * i)), 0, T(1), fb);
            if (i >= settle) {
                re += double(y) * std::sin(w * i);
                im += double(y) * std::cos(w * i);
            }
        }
        // A sine of amplitude A sums to A * measure / 2 against its own phase, so twice the
        // magnitude over measure recovers A. Dividing by the input amplitude 1e-2 gives the gain.
        const double got = 2 * std::hypot(re, im) / measure / 1e-2;
        EXPECT_NEAR(got / expect, 1.0, 2e-3) << hz;
    }
}

TYPED_TEST(TransformerTest, DcDecaysAndNothingAllocates)
{
    using T = typename TestFixture::T;
    typename TestFixture::Xfmr x;
    TRANSFORMER_SET s = TestFixture::rec(2);
    x.setup(T(44100), &s, false, 0.1f);
    T fb = 0;
    T y = 0;
    kwxtest::AllocationCounter allocations;
    // Three seconds of constant input: the primary high-pass blocks it and the leak empties the
    // integrator, so the output, feedback and core state must all fade to 0.
    for (int i = 0; i < 44100 * 3; ++i)
        y = x.process(T(5), 0, T(0.9), fb);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_NEAR(double(y), 0.0, 1e-4);
    EXPECT_NEAR(double(fb), 0.0, 1e-4);
    EXPECT_NEAR(double(x.core.integrator[0]), 0.0, 1e-3);
    // z = 0 gives v = 0.
    EXPECT_EQ(x.lut.lookupUpValue(T(0), 0), T(0));
}

} // namespace
