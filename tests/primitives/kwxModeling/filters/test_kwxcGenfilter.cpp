/*
 * Tests a two-channel filter section in single and double precision, from coefficient design to
 * the sample steps. Designs are compared with a separate double-precision calculation, and the
 * gain at a centre frequency is measured by driving a running filter with a sine. Parameters enter
 * through a record, the setup functions or single setters; a corner above the band is limited in
 * the design but stored as given, so it survives a change of rate. Second- and first-order steps
 * share one set of state cells per channel, so tests clear the state or use separate channels or
 * objects where the two must not mix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "filterTestUtil.h"
#include "kwxAllocCounter.h"
#include "kwxFilterMath.h"
#include "kwxcGenfilter.h"

namespace {

// Independent double-precision design from the published formulas (Audio EQ
// Cookbook biquads, first-order sections from the pole and zero corners).
struct RefDesign
{
    // freq and q hold the limited values; slope is clamped for the shelf-like types and otherwise
    // stays as passed in.
    double freq, q, slope;
    // Normalised so that a0 is 1: y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2.
    double b0, b1, b2, a1, a2;
    // First order: y = fb0*x + fb1*x1 + p*y1, with the pole term added where a1 is subtracted. mix
    // stays 0 except for types 10 and 11.
    double p, fb0, fb1, mix;
};

// dB is the band gain and g the overall gain, already converted to a linear factor by the caller.
// Corner and q are limited first, then the two orders are designed from them independently of each
// other.
RefDesign referenceDesign(int type, double sr, double f, double dB, double q, double g)
{
    // The shortened constant has to match: true two pi differs by about 3e-5 in relative terms,
    // far more than the 1e-11 allowed in double precision. The limits below are widened from float
    // for the same reason.
    const double twoPi = double(6.283f);
    RefDesign r{};
    // 30000 Hz at a rate of 44100 becomes 21609 Hz, while at 176400 it passes unchanged.
    r.freq = std::min(f, double(0.49f) * sr);
    r.q = std::max(q, double(0.05f));
    r.slope = q;
    double wq = r.q;
    const bool shelfLike = type == 2 || type == 3 || (type >= 8 && type <= 11);
    // For the shelf-like types q 0.3 becomes 0.5 and q 3 becomes 1.9; the plain low-pass, type 4,
    // keeps both.
    auto clampS = [](double v) { return std::clamp(v, double(0.5f), double(1.9f)); };
    if (shelfLike) {
        wq = clampS(r.q);
        r.slope = clampS(q);
    }
    const double A = std::pow(10.0, dB / 40.0);
    const double w = r.freq * twoPi / sr, s = std::sin(w), c = std::cos(w);
    const double alpha = s / (2 * wq);
    // A large gain with a steep slope makes the radicand negative: A = 10 with slope 1.9 gives
    // 53.2 - 81. The floor at 0 keeps the root real.
    const double beta = std::sqrt(std::max(0.0, (A * A + 1) / r.slope - (A - 1) * (A - 1))) * s;
    double b[3], a[3];
    // Types 8 to 11 reuse the second-order formulas of 2 to 5, but 10 and 11 see a clamped q where
    // 4 and 5 do not. Type 7 takes the default branch, a band-pass with gain 1 at its centre.
    switch (type) {
    case 1: b[0] = 1 + alpha * A; b[1] = -2 * c; b[2] = 1 - alpha * A;
            a[0] = 1 + alpha / A; a[1] = -2 * c; a[2] = 1 - alpha / A; break;
    case 2: case 8:
        b[0] = A * ((A + 1) - (A - 1) * c + beta); b[1] = 2 * A * ((A - 1) - (A + 1) * c);
        b[2] = A * ((A + 1) - (A - 1) * c - beta); a[0] = (A + 1) + (A - 1) * c + beta;
        a[1] = -2 * ((A - 1) + (A + 1) * c); a[2] = (A + 1) + (A - 1) * c - beta; break;
    case 3: case 9:
        b[0] = A * ((A + 1) + (A - 1) * c + beta); b[1] = -2 * A * ((A - 1) + (A + 1) * c);
        b[2] = A * ((A + 1) + (A - 1) * c - beta); a[0] = (A + 1) - (A - 1) * c + beta;
        a[1] = 2 * ((A - 1) - (A + 1) * c); a[2] = (A + 1) - (A - 1) * c - beta; break;
    case 4: case 10: b[0] = (1 - c) / 2; b[1] = 1 - c; b[2] = (1 - c) / 2;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha; break;
    case 5: case 11: b[0] = (1 + c) / 2; b[1] = -(1 + c); b[2] = (1 + c) / 2;
            a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha; break;
    case 6: b[0] = 1; b[1] = -2 * c; b[2] = 1; a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha; break;
    default: b[0] = alpha; b[1] = 0; b[2] = -alpha; a[0] = 1 + alpha; a[1] = -2 * c; a[2] = 1 - alpha; break;
    }
    // The overall gain scales the numerator only, so the poles stay where they are.
    r.b0 = g * b[0] / a[0]; r.b1 = g * b[1] / a[0]; r.b2 = g * b[2] / a[0];
    r.a1 = a[1] / a[0]; r.a2 = a[2] / a[0];

    auto E = [&](double x) { return std::exp(-x * twoPi / sr); };
    // This is the law of kwxDbToGain, so first-order shelves follow exp(dB / 8.656) while the
    // second order uses A = 10^(dB / 40).
    auto G = [](double d) { return std::exp(d / 8.656); };
    const double fr = r.freq;
    // Pass-through, which types 1, 6 and 7 keep; the overall gain is not applied to it.
    r.p = 0; r.fb0 = 1; r.fb1 = 0; r.mix = 0;
    // Puts the pole at fp and the zero at fz. The gain at DC is fb0 * (1 - z) / (1 - p), so this
    // choice of fb0 makes it gdc.
    auto shelf = [&](double fp, double fz, double gdc) {
        r.p = E(fp);
        const double z = E(fz);
        r.fb0 = gdc * (1 - r.p) / std::fabs(1 - z);
        r.fb1 = -z * r.fb0;
    };
    switch (type) {
    // The delayed input adds 0.12 of fb0 to the DC sum, hence the division by 1.12 to land on g.
    case 4: case 10: r.p = E(fr); r.fb0 = g * (1 - r.p) / (1 + double(0.12f)); r.fb1 = double(0.12f) * r.fb0; break;
    // The two weights cancel at DC and add up at half the sample rate, where the gain is 2 * fb0 /
    // (1 + p) = g.
    case 5: case 11: r.p = E(fr); r.fb0 = g * (1 + r.p) / 2; r.fb1 = -r.fb0; break;
    // The lower of the two corners sits at fr for boost and cut alike. With 9 dB K is 0.354, so
    // the pole is at fr, the zero at 2.83 * fr and the DC gain 2.83 * g. At 0 dB pole and zero
    // coincide.
    case 2: { const double K = G(-dB); if (dB < 0) shelf(fr * K, fr, g / K); else shelf(fr, fr / K, g / K); break; }
    // Here the upper corner sits at fr and the DC gain stays g: 9 dB puts the pole at fr and the
    // zero at 0.354 * fr.
    case 3: { const double H = G(dB); if (dB < 0) shelf(fr * H, fr, g); else shelf(fr, fr / H, g); break; }
    // Types 8 and 9 move pole and zero by half the gain each in opposite directions, so fr is
    // their geometric mean.
    case 8: { const double s2 = G(-dB / 2); shelf(fr * s2, fr / s2, g / (s2 * s2)); break; }
    case 9: { const double s2 = G(dB / 2); shelf(fr * s2, fr / s2, g); break; }
    default: break;
    }
    if (type == 10 || type == 11)
        r.mix = G(dB) * g;
    return r;
}

template <typename E>
class GenfilterTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(GenfilterTest, Engines);

// The bound is nearly absolute close to zero and relative for large values, so a reference of 0
// can still be compared.
bool close(double got, double ref, double tol) { return std::fabs(got - ref) <= tol * (1.0 + std::fabs(ref)); }

} // namespace

TYPED_TEST(GenfilterTest, CoefficientTableMatchesIndependentDesign)
{
    using T = typename TypeParam::T;
    const double tol = TypeParam::tol;
    // The decibel law runs in single precision in both engines.
    const double tolDb = std::max(tol, 2e-6);
    // Counts the passes so that a broken loop cannot succeed by testing nothing; the product at
    // the end is 1584.
    int checked = 0;
    for (double sr : {44100.0, 48000.0, 176400.0})
        for (int type = 1; type <= 11; ++type)
            for (double f : {40.0, 1000.0, 12000.0, 30000.0})
                for (double dB : {9.0, -7.5})
                    for (double q : {0.3, 0.707, 3.0})
                        for (float gDb : {0.0f, -6.0f}) {
                            GENFILTER_SET rec;
                            rec.type = type;
                            rec.frequency = float(f);
                            rec.bandGainDb = float(dB);
                            rec.q = float(q);
                            rec.overallGainDb = gDb;
                            kwxcGenfilter<T, TypeParam::Q> flt(1, T(44100));
                            // set() designs for the rate already in the filter, so the rate has to
                            // be assigned first.
                            flt.sampleRate = T(sr);
                            flt.set(&rec);
                            // The record holds single-precision values.
                            const RefDesign r = referenceDesign(type, sr, double(float(f)), double(float(dB)),
                                                                double(float(q)), double(kwxDbToGain(gDb)));
                            SCOPED_TRACE(::testing::Message() << "sr " << sr << " type " << type << " f " << f
                                                              << " dB " << dB << " q " << q << " g " << gDb);
                            // Designed with the limited values, stored as set.
                            EXPECT_EQ(flt.freq, T(float(f)));
                            EXPECT_EQ(flt.q, T(float(q)));
                            EXPECT_EQ(flt.slope, T(float(q)));
                            EXPECT_TRUE(close(flt.w0, r.freq * double(6.283f) / sr, tol));
                            EXPECT_TRUE(close(flt.b0, r.b0, tol)) << flt.b0 << " vs " << r.b0;
                            EXPECT_TRUE(close(flt.b1, r.b1, tol)) << flt.b1 << " vs " << r.b1;
                            EXPECT_TRUE(close(flt.b2, r.b2, tol)) << flt.b2 << " vs " << r.b2;
                            EXPECT_TRUE(close(flt.a1, r.a1, tol)) << flt.a1 << " vs " << r.a1;
                            EXPECT_TRUE(close(flt.a2, r.a2, tol)) << flt.a2 << " vs " << r.a2;
                            // Shelf poles depend on the single-precision decibel law, so even the
                            // double engine gets the wider tolerance.
                            EXPECT_TRUE(close(flt.pole1, r.p, tolDb)) << flt.pole1 << " vs " << r.p;
                            // (1 - p) cancels: a single-precision pole near 1 costs digits.
                            const double tol1 = tolDb + (sizeof(T) == 4 ? 1.2e-7 / (1.0 - r.p) : 0.0);
                            // For a low-pass at 40 Hz and a rate of 176400, 1 - p is about 0.0014,
                            // which adds about 8.4e-5 to the single-precision tolerance.
                            EXPECT_TRUE(close(flt.b0_1st, r.fb0, tol1)) << flt.b0_1st << " vs " << r.fb0;
                            EXPECT_TRUE(close(flt.b1_1st, r.fb1, tol1)) << flt.b1_1st << " vs " << r.fb1;
                            if (type >= 10) {
                                EXPECT_TRUE(close(flt.mixGain, r.mix, tolDb));
                            }
                            // Holds for types 1 to 11; types 0 and 12 in the tests below leave it
                            // false.
                            EXPECT_TRUE(flt.updateComplete);
                            ++checked;
                        }
    EXPECT_EQ(checked, 3 * 11 * 4 * 2 * 3 * 2);
}

TYPED_TEST(GenfilterTest, ConstructorDefaults)
{
    using T = typename TypeParam::T;
    using F = kwxcGenfilter<T, TypeParam::Q>;
    // The type picks the starting corner: 600 Hz for the peak, 160 for the low shelves, 12000 for
    // the high shelves and 1000 for the other codes listed, valid or not.
    const struct { int type; double freq; } cases[] = {{1, 600}, {2, 160}, {8, 160}, {3, 12000}, {9, 12000},
                                                       {0, 1000}, {4, 1000}, {11, 1000}, {42, 1000}};
    for (const auto& c : cases) {
        F f(c.type, T(44100));
        EXPECT_EQ(f.freq, T(c.freq)) << c.type;
        EXPECT_EQ(f.q, T(1));
        EXPECT_EQ(f.gain, T(1));
        // Types 10 and 11 derive mixGain from the band and overall gain in their design, so 0 is
        // not expected there.
        if (c.type != 10 && c.type != 11) {
            EXPECT_EQ(f.mixGain, T(0));
        }
        EXPECT_EQ(f.y1[0], T(0));
        EXPECT_EQ(f.x2[1], T(0));
    }
    F eq(1, T(44100));
    EXPECT_TRUE(eq.configured);
    EXPECT_EQ(eq.pole1, T(0));
    EXPECT_EQ(eq.b0_1st, T(1));
    EXPECT_EQ(eq.b1_1st, T(0));
    // A peaking filter at 0 dB is flat.
    EXPECT_NEAR(double(eq.b0), 1.0, 1e-6);
    // A code outside 1..11 passes its input before it is configured.
    F odd(42, T(44100));
    EXPECT_FALSE(odd.configured);
    EXPECT_EQ(odd.inline_process_2nd_denorm(T(0.25), 0), T(0.25));
}

TYPED_TEST(GenfilterTest, ZeroRecordAndNeutralSettings)
{
    using T = typename TypeParam::T;
    GENFILTER_SET zero;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&zero);
    // A default record must be zero in each byte, padding included, so that it equals a
    // zero-filled block of memory.
    for (size_t i = 0; i < sizeof zero; ++i)
        ASSERT_EQ(bytes[i], 0);
    kwxcGenfilter<T, TypeParam::Q> f(1, T(96000));
    // A different design goes in first, so the values checked below must come from the record.
    f.setupLP(T(96000), T(300), T(0.7));
    f.set(&zero);
    // A zero type is read as 2 and a zero frequency as 1000 Hz. Zero decibels mean gain 1, so the
    // zero record is a flat low shelf and not silence.
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(f.freq, T(1000));
    EXPECT_EQ(f.sampleRate, T(96000)) << "the rate it runs at stays";
    EXPECT_EQ(f.gain, T(1));
    // Pole and zero cancel exactly; only the rounding of the sums remains.
    EXPECT_EQ(f.b0, T(1));
    EXPECT_EQ(f.b1, f.a1);
    EXPECT_EQ(f.b2, f.a2);
    EXPECT_EQ(f.b0_1st, T(1));
    EXPECT_EQ(f.b1_1st, -f.pole1);
    // The copy carries the same coefficients and gives each order its own state.
    kwxcGenfilter<T, TypeParam::Q> g = f;
    // At 96 kHz the shelf's poles sit nearer 1: single precision rounds more.
    const double tol = sizeof(T) == 4 ? 2e-5 : 1e-13;
    for (int n = 0; n < 200; ++n) {
        const T x = T(std::sin(0.37 * n) + 0.2 * std::cos(1.9 * n));
        EXPECT_NEAR(double(f.inline_process_2nd_denorm(x, 0)), double(x), tol) << n;
        EXPECT_NEAR(double(g.inline_process_1st_denorm(x, 1)), double(x), tol) << n;
    }
    kwxcGenfilter<T, TypeParam::Q> m(1, T(44100));
    // Muting must reach both orders, so a constant input of 1 has to give exact zeros from each.
    m.setupNONE(true);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(m.inline_process_2nd_denorm(T(1), 0), T(0));
        EXPECT_EQ(m.inline_process_1st_denorm(T(1), 1), T(0));
    }
}

TYPED_TEST(GenfilterTest, CapsFloorsAndLimits)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    f.setupLP(T(44100), T(30000), T(0.7));
    EXPECT_EQ(f.freq, T(30000)) << "the cap shapes the design only";
    // Compared for exact equality, so the factors are multiplied in this order; another grouping
    // could round differently.
    EXPECT_EQ(f.w0, T(0.49f) * T(44100) * T(6.283f) / T(44100));
    EXPECT_NEAR(double(f.w0) * 44100.0 / double(6.283f), 21609.0, 2e-3);

    f.setupAA(T(48000));
    EXPECT_EQ(f.type, 4);
    EXPECT_EQ(f.freq, T(18000));
    EXPECT_EQ(f.q, T(0.7f));
    EXPECT_EQ(f.slope, T(0.7f));

    f.setupLP(T(44100), T(1000), T(0));
    EXPECT_EQ(f.q, T(0));
    // q is stored as 0 while the design uses the floor of 0.05, which makes alpha sinW0 / 0.1.
    EXPECT_EQ(f.alpha, f.sinW0 / (T(2) * T(0.05f)));

    f.setupLS(T(44100), T(1000), T(3), T(3));
    EXPECT_EQ(f.q, T(3));
    EXPECT_EQ(f.slope, T(3));
    EXPECT_NEAR(double(f.alpha), double(f.sinW0) / (2 * double(T(1.9f))), 1e-6);

    // Type 4 uses q 0.3 directly. Switching to 10 or 11 brings in the shelf clamp, which raises it
    // to 0.5 and makes alpha equal to sinW0.
    for (int type : {10, 11}) {
        f.setupLPm(T(44100), T(1000), T(0), T(0.3));
        f.setType(type);
        EXPECT_NEAR(double(f.alpha), double(f.sinW0) / (2 * double(T(0.5f))), 1e-6);
    }

    // A band gain this large is stored as given but designed as 0 dB, hence A = 1 and a flat peak.
    for (double dB : {2000.0, -2000.0}) {
        f.setupEQ(T(44100), T(1000), T(dB), T(1));
        EXPECT_EQ(f.A, T(1));
        EXPECT_EQ(f.dbGain, T(dB));
        EXPECT_NEAR(double(f.b0), 1.0, 1e-6);
    }

    // Frequencies are floored at 0.5 Hz; NaN included.
    for (double bad : {0.0, -100.0, double(NAN), 0.1}) {
        f.setupLP(T(44100), T(bad), T(0.7));
        EXPECT_EQ(f.w0, T(0.5) * T(6.283f) / T(44100)) << bad;
    }
    // A broken sample rate designs at 44100 Hz instead of producing NaN.
    f.setupLP(T(0), T(1000), T(0.7));
    EXPECT_TRUE(std::isfinite(double(f.b0)) && std::isfinite(double(f.a1)));
}

TYPED_TEST(GenfilterTest, RecordRepairs)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    GENFILTER_SET rec;
    rec.type = 4;
    rec.q = 0.7f;
    rec.frequency = NAN;
    f.set(&rec);
    // Unlike the cap at the upper end, this repair replaces the stored frequency itself.
    EXPECT_EQ(f.freq, T(0.5f));

    rec.frequency = 1000.0f;
    // The lowest finite float stands for silence, so both orders of this low-pass get zero
    // numerators.
    rec.overallGainDb = -3.40282347e+38f;
    f.set(&rec);
    EXPECT_EQ(f.gain, T(0));
    EXPECT_EQ(f.b0, T(0));
    EXPECT_EQ(f.b0_1st, T(0));
    EXPECT_EQ(f.b1_1st, T(0));

    rec.overallGainDb = INFINITY;
    f.set(&rec);
    // The infinite gain is replaced by 0.5, read as 0.5 dB or a factor of about 1.06, just as the
    // NaN frequency became 0.5 Hz.
    EXPECT_EQ(f.gain, T(kwxDbToGain(0.5f)));

    // Absurd gains from a preset count as 0 dB instead of overflowing.
    rec.overallGainDb = 5000.0f;
    f.set(&rec);
    EXPECT_EQ(f.gain, T(1));
    rec.overallGainDb = 0.0f;
    rec.type = 2;
    rec.bandGainDb = 1500.0f;
    f.set(&rec);
    EXPECT_EQ(f.b0_1st, T(1));
    EXPECT_EQ(f.A, T(1));
    // Below the limit but beyond what the gain laws can represent: still finite.
    for (float dB : {900.0f, -900.0f, 780.0f}) {
        // These are the types whose design uses the band gain. exp(dB / 8.656) is about 1e45 at
        // 900 dB and 1e39 at 780 dB, both beyond the largest float of 3.4e38.
        for (int type : {1, 2, 3, 8, 9, 10, 11}) {
            rec.bandGainDb = dB;
            rec.type = type;
            f.set(&rec);
            for (T v : {f.b0, f.b1, f.b2, f.a1, f.a2, f.pole1, f.b0_1st, f.b1_1st, f.mixGain})
                EXPECT_TRUE(std::isfinite(double(v))) << dB << " type " << type;
        }
    }

    // Type 12: parameters stored, second order kept, first order pass-through.
    rec.type = 4;
    rec.bandGainDb = 0.0f;
    f.set(&rec);
    const T oldB0 = f.b0, oldA1 = f.a1;
    rec.type = 12;
    rec.frequency = 2500.0f;
    f.set(&rec);
    EXPECT_EQ(f.type, 12);
    EXPECT_EQ(f.freq, T(2500));
    EXPECT_EQ(f.b0, oldB0);
    EXPECT_EQ(f.a1, oldA1);
    EXPECT_EQ(f.pole1, T(0));
    EXPECT_EQ(f.b0_1st, T(1));
    EXPECT_FALSE(f.updateComplete);
}

TYPED_TEST(GenfilterTest, SettersRecomputeOnlyOnChange)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    f.setupLP(T(44100), T(1000), T(0.7));
    const T good = f.b0;
    // Plants a marker in b0, runs the setter and reports whether a new design overwrote it. A
    // low-pass at unity gain has b0 below 1, so 42 cannot be a real result. update() then restores
    // the coefficients for the next check.
    auto recomputed = [&](auto setter) {
        f.b0 = T(42);
        setter();
        const bool r = f.b0 != T(42);
        f.update();
        return r;
    };
    EXPECT_FALSE(recomputed([&] { f.setFreq(T(1000)); }));
    EXPECT_TRUE(recomputed([&] { f.setFreq(T(30000)); }));
    EXPECT_FALSE(recomputed([&] { f.setFreq(T(30000)); })); // stored as set, not as capped
    EXPECT_TRUE(recomputed([&] { f.setQ(T(0.01)); }));
    EXPECT_FALSE(recomputed([&] { f.setQ(T(0.01)); }));     // stored as set, not as floored
    // The floored design equals the one for 0.01, yet it is computed again: the setter compares
    // the values that were set, not the designs they lead to.
    EXPECT_TRUE(recomputed([&] { f.setQ(T(0.05f)); }));
    EXPECT_FALSE(recomputed([&] { f.setGain(T(1)); }));
    EXPECT_FALSE(recomputed([&] { f.setGain_in_DB(T(0)); }));
    EXPECT_FALSE(recomputed([&] { f.setDB(T(0)); }));
    EXPECT_FALSE(recomputed([&] { f.setType(4); }));
    EXPECT_FALSE(recomputed([&] { f.setSamplerate(T(44100)); }));
    EXPECT_TRUE(recomputed([&] { f.setSamplerate(T(48000)); }));
    f.setupLP(T(44100), T(1000), T(0.7));
    // Going back to the first settings gives exactly the first b0, whatever was set in between.
    EXPECT_EQ(f.b0, good);

    // Silence through the second order; types 1, 6, 7 keep a unity first order.
    for (int type : {1, 6, 7}) {
        f.setupEQ(T(44100), T(1000), T(6), T(1));
        f.setType(type);
        f.setGain_in_DB(T(-3.40282347e+38f));
        EXPECT_EQ(f.gain, T(0));
        EXPECT_EQ(f.inline_process_2nd_denorm(T(1), 0), T(0));
        EXPECT_EQ(f.b0_1st, T(1));
    }
    f.setGainDB(T(6));
    EXPECT_EQ(f.gain, T(kwxDbToGain(6.0f)));

    // setType(0): second order kept, first order reset, update left incomplete.
    f.setupLP(T(44100), T(1000), T(0.7));
    const typename kwxcGenfilter<T, TypeParam::Q>::Coefficients before = f.coefficients();
    f.setType(0);
    EXPECT_EQ(f.b0, before.b0);
    EXPECT_EQ(f.a2, before.a2);
    EXPECT_EQ(f.pole1, T(0));
    EXPECT_EQ(f.b0_1st, T(1));
    EXPECT_FALSE(f.updateComplete);
}

// Closed forms of the cookbook sections at their centre w0 = f * 6.283 / rate:
// a low-pass gives Q, a peak A^2 = 10^(dB/20), a shelf A = 10^(dB/40).
template <typename F>
double gainAtCentre(F& f, double designHz, double rate)
{
    // Starts from zero so that an earlier measurement cannot leak into this one.
    f.clearState();
    // measureGain() works with the full two pi and the design with 6.283, so a 1000 Hz design has
    // its centre at about 999.97 Hz.
    const double hz = designHz * double(6.283f) / (2 * kPi);
    return std::abs(measureGain([&](double x) { return double(f.inline_process_2nd_denorm(decltype(f.b0)(x), 0)); },
                                hz, rate, 0.2));
}

TYPED_TEST(GenfilterTest, DesignsForTheRateItRunsAtAfterANeutralRecord)
{
    using T = typename TypeParam::T;
    using F = kwxcGenfilter<T, TypeParam::Q>;
    struct Case
    {
        const char* what;
        void (*configure)(F&);
        double want; // gain at 1 kHz's centre
    };
    GENFILTER_SET neutral;
    // Static, because the lambdas in the table must stay free of captures to convert to plain
    // function pointers.
    static GENFILTER_SET lowPass;
    lowPass.type = 4;
    lowPass.frequency = 1000.0f;
    lowPass.q = 0.707f;
    // The last case relies on the neutral record having become type 2 at 1000 Hz: at its centre a
    // 12 dB shelf shows half the decibels, 10^0.3 = 1.995.
    const Case cases[] = {
        {"a low-pass record", [](F& f) { f.set(&lowPass); }, double(0.707f)},
        {"the editor's type and frequency",
         [](F& f) {
             f.setType(4);
             f.setFreq(T(1000));
             f.setQ(T(0.707f));
         },
         double(0.707f)},
        {"a band gain on the neutral shelf", [](F& f) { f.setDB(T(12)); }, std::pow(10.0, 12.0 / 40.0)},
    };
    for (double rate : {96000.0, 48000.0, 192000.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, " << c.what);
            F f(1, T(44100));
            f.sampleRate = T(rate);
            f.set(&neutral);
            // If the record put the rate back to 44100, a 1000 Hz corner run at 96000 would land
            // near 2177 Hz and the gain measured below would be wrong.
            EXPECT_EQ(f.sampleRate, T(rate));
            c.configure(f);
            EXPECT_NEAR(gainAtCentre(f, 1000.0, rate), c.want, 2e-3);
        }
}

TYPED_TEST(GenfilterTest, ALimitedBandComesBackWholeAtAHigherRate)
{
    using T = typename TypeParam::T;
    using F = kwxcGenfilter<T, TypeParam::Q>;
    // A 12 dB peak reaches A squared at its centre, about 3.98.
    const double peak = std::pow(10.0, 12.0 / 20.0);
    struct Case
    {
        int type;
        double want; // at the centre
    };
    for (const Case c : {Case{1, peak}, Case{4, double(0.707f)}}) {
        SCOPED_TRACE(c.type);
        F f(1, T(44100));
        if (c.type == 1)
            f.setupEQ(T(96000), T(15000), T(12), T(2));
        else
            f.setupLP(T(96000), T(15000), T(0.707f));
        ASSERT_NEAR(gainAtCentre(f, 15000.0, 96000.0), c.want, 2e-3);
        // At 22.05 kHz the band sits at the highest corner the rate allows.
        f.setSamplerate(T(22050));
        // The design is now capped at about 10804.5 Hz, but 15000 stays stored; that is what lets
        // the return to 96000 restore the band.
        EXPECT_EQ(f.freq, T(15000));
        EXPECT_NEAR(gainAtCentre(f, double(T(0.49f) * T(22050)), 22050.0), c.want, 2e-3);
        f.setSamplerate(T(96000));
        EXPECT_EQ(f.freq, T(15000));
        EXPECT_NEAR(gainAtCentre(f, 15000.0, 96000.0), c.want, 2e-3);
        // The same band set again at 96 kHz is the same design.
        F fresh(1, T(44100));
        if (c.type == 1)
            fresh.setupEQ(T(96000), T(15000), T(12), T(2));
        else
            fresh.setupLP(T(96000), T(15000), T(0.707f));
        // Exact equality, so the detour through the low rate may leave no trace in the
        // coefficients.
        EXPECT_EQ(f.b0, fresh.b0);
        EXPECT_EQ(f.a1, fresh.a1);
        EXPECT_EQ(f.a2, fresh.a2);
    }
}

TYPED_TEST(GenfilterTest, StepsMatchDifferenceEquations)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    f.setupEQ(T(44100), T(1200), T(5), T(0.9));
    f.setGain(T(0.8));
    EXPECT_EQ(f.inline_process_2nd_denorm(T(1), 0), f.b0); // impulse gives b0 first

    // Naive direct form I in double over a test signal.
    f.clearState();
    // Index 0 holds the previous sample and index 1 the one before it.
    double xh[3] = {}, yh[3] = {};
    for (int n = 0; n < 300; ++n) {
        const double x = std::sin(0.11 * n) * std::exp(-0.001 * n);
        // The reference uses the filter's own coefficients, so this checks the recursion alone and
        // not the design.
        const double ref = double(f.b0) * x + double(f.b1) * xh[0] + double(f.b2) * xh[1] -
                           double(f.a1) * yh[0] - double(f.a2) * yh[1];
        const T y = f.inline_process_2nd_denorm(T(x), 1);
        EXPECT_NEAR(double(y), ref, 1e-5);
        xh[1] = xh[0]; xh[0] = x; yh[1] = yh[0]; yh[0] = double(y);
    }
    EXPECT_EQ(f.y1[0], T(0)); // channel 0 untouched by channel 1
    EXPECT_EQ(f.x1[0], T(0));

    // DC through a low-pass settles at the overall gain, in both sections.
    f.setupLP(T(44100), T(500), T(0.7));
    f.setGain(T(0.5));
    f.clearState();
    T y2 = 0, y1 = 0;
    for (int n = 0; n < 20000; ++n) {
        // The two orders run on different channels because within one channel they would overwrite
        // each other's cells.
        y2 = f.inline_process_2nd_denorm(T(1), 0);
        y1 = f.inline_process_1st_denorm(T(1), 1);
    }
    EXPECT_NEAR(double(y2), 0.5, 1e-5);
    EXPECT_NEAR(double(y1), 0.5, 1e-5);

    // Shelves at 0 dB: the first order passes the input times the overall gain.
    for (int type : {2, 3}) {
        f.setupLS(T(44100), T(700), T(0), T(0.7));
        f.setType(type);
        f.setGain(T(0.25));
        // With pole and zero equal the section reduces to its overall gain of 0.25.
        EXPECT_EQ(f.pole1, -f.b1_1st / f.b0_1st);
        f.clearState();
        for (int n = 0; n < 50; ++n) {
            const T x = T(std::cos(0.3 * n));
            EXPECT_NEAR(double(f.inline_process_1st_denorm(x, 0)), 0.25 * double(x), 1e-6);
        }
    }

    // First order after second order continues from the shared cells.
    f.setupLP(T(44100), T(800), T(0.7));
    f.clearState();
    f.inline_process_2nd_denorm(T(1), 0);
    const T prevY = f.y1[0];
    // x1 holds 1 from the impulse and y1 the second-order output; pole1 enters with a plus sign.
    const T expect = f.b0_1st * T(0.5) + f.b1_1st * T(1) + f.pole1 * prevY;
    EXPECT_EQ(f.inline_process_1st_denorm(T(0.5), 0), kwxFlushDenormal(expect));
}

TYPED_TEST(GenfilterTest, DenormalFlush)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    // Weight 1 on the input and 0 on the memories makes both orders return their input, so only
    // the flush can alter a sample.
    typename kwxcGenfilter<T, TypeParam::Q>::Coefficients c{T(1), 0, 0, 0, 0, 0, T(1), 0, 0};
    f.setCoefficients(c);
    f.clearState();
    // In single precision 1e-40 is subnormal and 2e-38 just above the smallest normal number. In
    // double precision the limit is 2^-1021, about 4.45e-308, so 3e-308 is flushed although it is
    // still normal, and 5e-308 is kept.
    const double tiny = sizeof(T) == 4 ? 1e-40 : 3e-308;
    const double small = sizeof(T) == 4 ? 2e-38 : 5e-308;
    EXPECT_EQ(f.inline_process_2nd_denorm(T(tiny), 0), T(0));
    EXPECT_EQ(f.y1[0], T(0));
    // A flushed negative value comes out as +0 and not as -0.
    EXPECT_EQ(std::signbit(f.inline_process_2nd_denorm(T(-tiny), 0)), false);
    EXPECT_EQ(f.inline_process_2nd_denorm(T(small), 0), T(small));
    EXPECT_EQ(f.inline_process_1st_denorm(T(tiny), 1), T(0));
    EXPECT_EQ(f.inline_process_1st_denorm(T(small), 1), T(small));
    EXPECT_EQ(f.y1[1], T(small));
}

TYPED_TEST(GenfilterTest, ClearStateRecoversFromNaN)
{
    using T = typename TypeParam::T;
    kwxcGenfilter<T, TypeParam::Q> f(1, T(44100));
    f.setupHP(T(44100), T(100), T(0.7));
    // One NaN input stays in the recursion, so later good samples come out as NaN too until the
    // state is cleared.
    f.inline_process_2nd_denorm(T(NAN), 0);
    EXPECT_TRUE(std::isnan(double(f.inline_process_2nd_denorm(T(1), 0))));
    f.clearState();
    EXPECT_EQ(f.inline_process_2nd_denorm(T(0), 0), T(0));
    EXPECT_TRUE(std::isfinite(double(f.inline_process_2nd_denorm(T(1), 0))));
}

TYPED_TEST(GenfilterTest, CoefficientSwapAndNoAllocation)
{
    using T = typename TypeParam::T;
    // Both filters exist before the counter starts, so it covers the swap, the later setters and
    // the sample steps but not construction.
    kwxcGenfilter<T, TypeParam::Q> running(1, T(48000)), scratch(1, T(48000));
    scratch.setupHS(T(48000), T(3000), T(-4), T(0.8));
    kwxtest::AllocationCounter counter;
    // The design was done in the scratch filter; the running one only takes over the finished
    // coefficients.
    running.setCoefficients(scratch.coefficients());
    EXPECT_EQ(running.b1, scratch.b1);
    EXPECT_EQ(running.pole1, scratch.pole1);
    GENFILTER_SET rec;
    rec.type = 9;
    rec.frequency = 2000.0f;
    running.sampleRate = T(48000);
    running.set(&rec);
    running.setFreq(T(300));
    running.setupAA(T(48000));
    T acc = 0;
    for (int n = 0; n < 1000; ++n)
        acc += running.inline_process_2nd_denorm(T(n % 7), n & 1) + running.inline_process_1st_denorm(T(1), 0);
    EXPECT_TRUE(std::isfinite(double(acc)));
    EXPECT_EQ(counter.count(), 0u);
}

TYPED_TEST(GenfilterTest, TapersOfTheClass)
{
    using F = kwxcGenfilter<typename TypeParam::T, TypeParam::Q>;
    // The letters do not match the free tapers: linToLogTaperA gives 0.1 at the centre and
    // linToLogTaperB 0.3, while here A gives about 0.3 and B about 0.1. A also reaches 0 at
    // position 0, where linToLogTaperA stops at 0.01.
    EXPECT_NEAR(double(F::getLogA(0.5)), 0.3008, 1e-4);
    EXPECT_NEAR(double(F::getLogB(0.5)), 0.1002, 1e-4);
    EXPECT_NEAR(double(F::getLogA(0)), 0.0, 1e-7);
    EXPECT_NEAR(double(F::getLogB(1)), 1.0, 1e-7);
}

// The block step gives exactly the per-sample step's results and state, on
// each channel, flushing denormals the same way.
TEST(GenfilterBlock, EqualsSingleSteps)
{
    kwxcGenfilter<float, 0> a(1, 48000.0f), b(1, 48000.0f);
    a.setupLP(48000.0f, 3000.0f, 0.5f);
    b.setupLP(48000.0f, 3000.0f, 0.5f);
    // A sine, then ten samples of 1e-30, then silence, so the tail decays through the flush limit
    // within the run.
    std::vector<float> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = i < 1000 ? float(std::sin(0.1 * double(i))) : (i < 1010 ? 1e-30f : 0.0f);
    for (int c = 0; c < 2; ++c) {
        std::vector<float> y = x;
        // Block lengths grow 1, 2, 3 and so on, and would wrap to 1 after 97. The first 76 blocks
        // cover 2926 samples and min() cuts the next one from 77 to 74, so odd, even and shortened
        // blocks all occur.
        for (std::size_t at = 0, n = 1; at < y.size(); at += n, n = n % 97 + 1)
            a.process_2nd_denorm_block(y.data() + at, int(std::min(n, y.size() - at)), c);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], b.inline_process_2nd_denorm(x[i], c)) << c << " " << i;
    }
    // Equal outputs alone would not show that the memories were written back after the last block.
    EXPECT_EQ(a.y1[1], b.y1[1]);
    EXPECT_EQ(a.x2[0], b.x2[0]);
}
