/*
 * Checks a half-band filter built from two all-pass branches, the second delayed by one sample.
 * The stored coefficients are compared with an independent elliptic design rule, then fed into a
 * closed-form response that serves as the reference for gains, ripple and the measured impulse
 * response. The remaining tests drive the running filter for set selection, state clearing,
 * channel separation, allocation-free processing and the steps of a single all-pass cascade. A
 * filter needs reset before process, because its cascades are null until then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "filterTestUtil.h"
#include "kwxAllocCounter.h"
#include "kwxcAllPassCascade.h"
#include "kwxcHalfBandFilter.h"

namespace {

template <typename E>
class HalfBandTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(HalfBandTest, Engines);

// Branch coefficients as the engine really uses them: storedSet rounds each one to T and widens it
// again, so a float engine is compared with a closed form that carries the same rounding.
struct SetRef
{
    std::vector<double> a, b;
};

template <typename T, int Q>
SetRef storedSet(int order, bool steep)
{
    const double *pa, *pb;
    int n;
    kwxcHalfBandFilter<T, Q>::coefficientSet(order, steep, &pa, &pb, &n);
    SetRef s;
    for (int i = 0; i < n; ++i) {
        s.a.push_back(double(T(pa[i])));
        s.b.push_back(double(T(pb[i])));
    }
    return s;
}

// Closed form: H(w) = 0.5 (prod (a + z^-2)/(1 + a z^-2) + z^-1 prod ...).
std::complex<double> halfBandResponse(const SetRef& s, double w)
{
    // Both branches are functions of z^-2 only, so one value serves every section; the single z^-1
    // enters in the final sum.
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    std::complex<double> A = 1, B = 1;
    for (double c : s.a)
        A *= (c + z2) / (1.0 + c * z2);
    for (double c : s.b)
        B *= (c + z2) / (1.0 + c * z2);
    return 0.5 * (A + std::polar(1.0, -w) * B);
}

// The elliptic half-band design rule for n coefficients and transition band t.
std::vector<double> designRule(int n, double t)
{
    // k depends only on the transition band: t = 0.05 gives tan(40.5 degrees) squared, about 0.73.
    // A narrower band brings k closer to 1.
    const double k = std::pow(std::tan((1 - 2 * t) * kPi / 4), 2);
    const double kp = std::pow(1 - k * k, 0.25);
    const double e = 0.5 * (1 - kp) / (1 + kp);
    const double e4 = std::pow(e, 4);
    // Series for the elliptic nome, e + 2e^5 + 15e^9 + 150e^13, written in nested form.
    const double q = e * (1 + e4 * (2 + e4 * (15 + 150 * e4)));
    const int M = 2 * n + 1;
    std::vector<double> c;
    for (int i = 1; i <= n; ++i) {
        double num = 0, den = 0.5;
        // The loop has no upper bound and relies on q being below 1: the exponent m(m+1) grows
        // quadratically, so the terms soon drop under 1e-100.
        for (int m = 0;; ++m) {
            const double term = std::pow(-1.0, m) * std::pow(q, m * (m + 1)) * std::sin((2 * m + 1) * i * kPi / M);
            num += term;
            if (std::fabs(term) <= 1e-100)
                break;
        }
        num *= std::pow(q, 0.25);
        for (int m = 1;; ++m) {
            const double term = std::pow(-1.0, m) * std::pow(q, m * m) * std::cos(2 * m * i * kPi / M);
            den += term;
            if (std::fabs(term) <= 1e-100)
                break;
        }
        const double w = num / den;
        const double x = std::sqrt((1 - w * w * k) * (1 - w * w / k)) / (1 + w * w);
        c.push_back((1 - x) / (1 + x));
    }
    return c;
}

} // namespace

TEST(HalfBandDesign, StoredSetsFollowTheDesignRule)
{
    struct Case { int order; bool steep; double t; };
    const Case cases[] = {{12, false, 0.05}, {10, false, 0.05}, {8, false, 0.05}, {6, false, 0.05},
                          {4, false, 0.1},   {2, false, 0.1},   {12, true, 0.01}, {10, true, 0.01},
                          {8, true, 0.01},   {6, true, 0.01},   {4, true, 0.05},  {2, true, 0.1}};
    // The five values stored as they always were, by (order, steep, branch, index).
    auto isKept = [](int order, bool steep, char branch, int i) {
        // These entries must differ from the rule by more than 1e-11, so bringing one of them into
        // line with the rule fails the test just as moving another one away from it does.
        return (!steep && order == 12 && branch == 'B' && (i == 3 || i == 4)) ||
               (!steep && order == 10 && branch == 'B' && i == 4) ||
               (!steep && order == 4 && branch == 'A' && i == 1) || (steep && order == 12 && branch == 'A' && i == 2);
    };
    int kept = 0;
    for (const Case& c : cases) {
        const double *pa, *pb;
        int n;
        kwxcHalfBandFilter<double, 1>::coefficientSet(c.order, c.steep, &pa, &pb, &n);
        ASSERT_EQ(n, c.order / 2);
        const std::vector<double> rule = designRule(c.order, c.t);
        for (int i = 0; i < n; ++i) {
            for (char br : {'A', 'B'}) {
                const double stored = br == 'A' ? pa[i] : pb[i];
                // The rule yields one list for both branches, dealt out alternately: entries 0, 2,
                // 4 go to A and 1, 3, 5 to B. Order 4 thus gives two coefficients to each branch.
                const double expect = rule[size_t(2 * i + (br == 'A' ? 0 : 1))];
                if (isKept(c.order, c.steep, br, i)) {
                    EXPECT_GT(std::fabs(stored - expect), 1e-11);
                    ++kept;
                } else {
                    EXPECT_NEAR(stored, expect, 5e-12) << c.order << c.steep << br << i;
                }
            }
        }
    }
    EXPECT_EQ(kept, 5);
}

TYPED_TEST(HalfBandTest, ClosedFormGainsOfEverySet)
{
    using T = typename TypeParam::T;
    for (bool steep : {false, true})
        for (int order : {2, 4, 6, 8, 10, 12}) {
            const SetRef s = storedSet<T, TypeParam::Q>(order, steep);
            // At DC every section equals 1, so the branches add to 1. At a quarter of the sampling
            // rate each branch is +1 or -1 and the delay is -j, giving sqrt(0.5). At Nyquist the
            // delay is -1 and the branches cancel.
            EXPECT_NEAR(std::abs(halfBandResponse(s, 0.0)), 1.0, 1e-12);
            EXPECT_NEAR(std::abs(halfBandResponse(s, kPi / 2)), std::sqrt(0.5), 1e-12);
            EXPECT_NEAR(std::abs(halfBandResponse(s, kPi)), 0.0, 1e-12);
        }
}

TYPED_TEST(HalfBandTest, OrderFourRippleAndStopBand)
{
    using T = typename TypeParam::T;
    const SetRef s = storedSet<T, TypeParam::Q>(4, false);
    double ripple = 0, worstStop = 0;
    for (int i = 0; i <= 4000; ++i) {
        // The bands lie symmetrically around 0.25 fs, up to 0.2 and from 0.3. The squared gains at
        // w and pi - w add up to 1, so the two limits belong together: -68.9 dB is 3.59e-4, and
        // half its square is about 6.4e-8.
        const double pass = 2 * kPi * 0.2 * i / 4000;
        ripple = std::max(ripple, std::fabs(1.0 - std::abs(halfBandResponse(s, pass))));
        const double stop = 2 * kPi * (0.3 + 0.2 * i / 4000);
        worstStop = std::max(worstStop, std::abs(halfBandResponse(s, stop)));
    }
    EXPECT_LE(ripple, 6.4e-8);
    EXPECT_LE(dB20(worstStop), -68.9);
}

TYPED_TEST(HalfBandTest, ImpulseResponseMatchesClosedForm)
{
    using T = typename TypeParam::T;
    kwxcHalfBandFilter<T, TypeParam::Q> f;
    f.reset(4, false);
    const int n = 2048;
    std::vector<double> h(n);
    for (int i = 0; i < n; ++i)
        h[size_t(i)] = double(f.process(i == 0 ? T(1) : T(0), 0));
    const SetRef s = storedSet<T, TypeParam::Q>(4, false);
    const double tol = sizeof(T) == 4 ? 2e-6 : 1e-12;
    for (double fr : {0.0, 0.05, 0.2, 0.25, 0.3, 0.45, 0.5}) {
        const double w = 2 * kPi * fr;
        std::complex<double> H = 0;
        for (int i = 0; i < n; ++i)
            H += h[size_t(i)] * std::polar(1.0, -w * i);
        EXPECT_NEAR(std::abs(H - halfBandResponse(s, w)), 0.0, tol) << fr;
    }
}

TYPED_TEST(HalfBandTest, ResetChoosesSetsAndClearsState)
{
    using T = typename TypeParam::T;
    kwxcHalfBandFilter<T, TypeParam::Q> f;
    EXPECT_EQ(f.cascadeA, nullptr);
    EXPECT_EQ(f.cascadeB, nullptr);
    // Orders without a set of their own, odd, too large or negative, end up with one section per
    // branch, and the steep flag makes no difference to the values.
    for (auto [order, steep] : {std::pair{5, false}, std::pair{1, true}, std::pair{14, false}, std::pair{-3, true}}) {
        f.reset(order, steep); // each reset frees the previous branches
        ASSERT_EQ(f.cascadeA->count, 1);
        ASSERT_EQ(f.cascadeB->count, 1);
        EXPECT_EQ(f.cascadeA->sections[0]->a, T(0.2364710209968922));
        EXPECT_EQ(f.cascadeB->sections[0]->a, T(0.7145421497126001));
    }
    f.reset(4, false);
    EXPECT_EQ(f.cascadeA->count, 2);
    EXPECT_EQ(f.cascadeA->sections[1]->a, T(0.5453536510711322));
    EXPECT_EQ(f.cascadeB->sections[0]->a, T(0.2838293448741099));

    // First output: 0.5 x times the product of branch A's coefficients.
    const T x = T(0.8);
    // Branch B contributes nothing yet because of its one-sample delay, and each section of A
    // starts with a times its input: 0.4 * 0.0799 * 0.5454 is about 0.0174.
    const T first = f.process(x, 0);
    EXPECT_NEAR(double(first), 0.5 * 0.8 * double(T(0.0798664262363575)) * double(T(0.5453536510711322)), 1e-7);
    for (int i = 0; i < 50; ++i) {
        f.process(i == 3 ? T(1) : T(0), 0);
        EXPECT_EQ(f.process(T(0), 1), T(0));
    }
    EXPECT_EQ(f.delayedB[1], T(0));
    f.clearState();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.process(T(0), 0), T(0));
}

TYPED_TEST(HalfBandTest, DownAndUpSamplingOfAConstant)
{
    using T = typename TypeParam::T;
    kwxcHalfBandFilter<T, TypeParam::Q> down, up;
    down.reset(4, false);
    up.reset(4, false);
    const T v = T(0.37);
    T low = 0, high = 0;
    // Created after both resets, because reset allocates the cascades and only process has to be
    // free of allocations.
    kwxtest::AllocationCounter counter;
    for (int i = 0; i < 2000; ++i) {
        const T o1 = down.process(v, 0);
        const T o2 = down.process(v, 0);
        low = (o1 + o2) * T(0.5);
        high = up.process(v, 1);
        high = up.process(v, 1);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_NEAR(double(low), double(v), 1e-6);
    EXPECT_NEAR(double(high), double(v), 1e-6);
}

TYPED_TEST(HalfBandTest, AllPassCascadeSteps)
{
    using T = typename TypeParam::T;
    const T half[] = {T(0.5)};
    kwxcAllPassCascade<T, TypeParam::Q> one(half, 1);
    // With a = 0.5 the recursion is y[n] = a x[n] + x[n-2] - a y[n-2]: 0.5, then 1 - 0.25 = 0.75,
    // then -0.375. All are exact binary fractions, so equality holds in float too.
    const double expect[] = {0.5, 0, 0.75, 0, -0.375};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(double(one.process(i == 0 ? T(1) : T(0), 0)), expect[i]);
    // Channel 1 never touches channel 0.
    const T y0 = one.sections[0]->y0[0], x0 = one.sections[0]->x0[0];
    one.process(T(3), 1);
    EXPECT_EQ(one.sections[0]->y0[0], y0);
    EXPECT_EQ(one.sections[0]->x0[0], x0);
    // Decay by -a every two samples until exactly zero, never denormal.
    T y = 0;
    int zeroAt = -1;
    // 5000 samples allow 2500 halvings, well past the 1022 that exhaust the normal range of a
    // double.
    for (int i = 0; i < 5000; ++i) {
        y = one.process(T(0), 0);
        if (y != T(0)) {
            // A float denormal becomes a normal number when widened to double, so the float engine
            // needs the second check in its own precision.
            EXPECT_TRUE(std::isnormal(double(y)) && (sizeof(T) == 8 || std::isnormal(float(y))));
        }
        // Every other output is zero during the decay anyway, so a zero y proves nothing until the
        // older stored output is zero as well.
        if (zeroAt < 0 && i > 10 && y == T(0) && one.sections[0]->y1[0] == T(0))
            zeroAt = i;
    }
    EXPECT_GT(zeroAt, 0);

    const T coeffs[] = {T(0.3), T(0.6), T(0.9)};
    kwxcAllPassCascade<T, TypeParam::Q> three(coeffs, 3);
    EXPECT_NEAR(double(three.process(T(2), 1)), 2 * double(T(0.3)) * double(T(0.6)) * double(T(0.9)), 1e-7);
}
