/*
 * Checks the diode gate against its resistor network computed by hand and against the closed form
 * of its low-pass filters. A settings record goes through setup, which builds the rise and fall
 * smoothing filters and a table of 500 low-pass filters, called steps. process then rectifies and
 * scales the control signal, smooths it into an envelope for its channel, and uses the envelope as
 * the index of the step that filters the audio. setup replaces coefficients but keeps the running
 * state, so tests that need a fresh start call clearState.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcDiodeGate.h"

#include <cfloat>
#include <cmath>
#include <memory>

template <typename E>
class DiodeGateTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(DiodeGateTest, BothEngines);

// Closed form of the first-order low-pass the gate uses: pole exp(-w), zero at -0.12.
static void expectLowPass(double a1, double b0, double b1, double fs, double fc, double g, double tol)
{
    // The corner is limited to 0.49 of the sample rate. For 1000 Hz at 44100 Hz, w = 0.14247 and p
    // = 0.86721, so b0 = 0.13279 / 1.12 = 0.11856 and b1 is 0.12 times that. Dividing by 1.12
    // makes the gain at DC exactly g.
    const double w = 6.283 * std::min(fc, 0.49 * fs) / fs;
    const double p = std::exp(-w);
    EXPECT_NEAR(a1, p, tol * 10);
    EXPECT_NEAR(b0, g * (1 - p) / 1.12, tol);
    EXPECT_NEAR(b1, 0.12 * g * (1 - p) / 1.12, tol);
}

// The network by hand: taper, parallel resistors, interpolated diode, divider.
static void networkByHand(double pot, double loadDb, int n, double& fc, double& g)
{
    const double R = 1.68e6, P = 1e6, C = 1e-9;
    // The taper is exponential: position 10 gives the full 1 megohm, position 5 gives 0.05 of it
    // (50 kilohm) and position 0 gives 2.5 kilohm.
    const double Pe = P * std::pow(0.0025, 1 - std::clamp(0.1 * pot, 0.0, 1.0));
    const double Rp = 1 / (1 / R + 1 / Pe);
    const double v[6] = {0.04, 0.06, 0.10, 0.20, 0.30, 0.45};
    const double r[6] = {12e6, 8e6, 4.5e6, 1e6, 150e3, 10e3};
    const double Vd = 0.001 * n;
    // Below the first voltage and above the last the resistance is held at the end value. In
    // between it is linear: n = 150 gives 0.15 V, halfway from 0.10 to 0.20, so Rd = (4.5e6 + 1e6)
    // / 2 = 2.75e6.
    double Rd = Vd <= v[0] ? r[0] : r[5];
    for (int i = 1; i < 6 && Vd > v[0]; ++i)
        if (v[i] >= Vd) {
            const double t = (v[i] - Vd) / (v[i] - v[i - 1]);
            Rd = t * r[i - 1] + (1 - t) * r[i];
            break;
        }
    const double Rt = 1 / (1 / Rp + 1 / Rd);
    fc = 1 / (2 * M_PI * Rt * C);
    const double L = R * std::exp(loadDb / 8.656);
    g = L / (Rt + L);
}

TYPED_TEST(DiodeGateTest, TemplateRecord)
{
    using T = typename TypeParam::T;
    DIODEGATE_SET set;
    for (int i = 0; i < 4; ++i)
        set.reserved[i] = 7 + i;
    kwxcDiodeGate<T, TypeParam::Q>::loadTemplate(&set, -1);
    DIODEGATE_SET other;
    kwxcDiodeGate<T, TypeParam::Q>::loadTemplate(&other, 12);
    // The comparison stops after 32 bytes because loadTemplate leaves the reserved words alone,
    // and only the first record had them filled. Index -1 and index 12 load the same template.
    EXPECT_EQ(std::memcmp(&set, &other, 32), 0);
    EXPECT_EQ(set.resistor, 1.68e6f);
    EXPECT_EQ(set.potResistance, 1e6f);
    EXPECT_EQ(set.potPosition, 0.0f);
    EXPECT_EQ(set.capacitor, 1e-9f);
    EXPECT_EQ(set.riseHz, 1000.0f);
    EXPECT_EQ(set.fallHz, 10.0f);
    EXPECT_EQ(set.controlGainDb, 0.0f);
    EXPECT_EQ(set.loadGainDb, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.reserved[i].getNative(), 7 + i);
}

TYPED_TEST(DiodeGateTest, SmoothingSetsAt44100)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    gate->setup(44100.0f, &set);
    EXPECT_NEAR(gate->rise.a1, 0.86721, 5e-6);
    EXPECT_NEAR(gate->rise.b0, 0.11856, 5e-6);
    EXPECT_NEAR(gate->rise.b1, 0.014227, 5e-7);
    EXPECT_NEAR(gate->fall.a1, 0.998576, 1e-6);
    EXPECT_NEAR(gate->fall.b0, 0.0012712, 1e-7);
    EXPECT_NEAR(gate->fall.b1, 0.00015254, 1e-8);
    expectLowPass(gate->rise.a1, gate->rise.b0, gate->rise.b1, 44100, 1000, 1, 1e-6);
    expectLowPass(gate->fall.a1, gate->fall.b0, gate->fall.b1, 44100, 10, 1, 1e-7);
    // A control gain of 0 dB stands for a factor of 1000, so a control level of 0.2055 lands at
    // 205.5 on the step scale.
    EXPECT_EQ(gate->controlGain, 1000.0f);

    // A corner of 0 Hz makes the pole 1 and both input weights 0, so the rise filter just holds
    // the old envelope.
    set.riseHz = 0.0f; // the envelope never grows
    gate->setup(44100.0f, &set);
    EXPECT_EQ(gate->rise.a1, T(1));
    EXPECT_EQ(gate->rise.b0, T(0));
    EXPECT_EQ(gate->rise.b1, T(0));
}

TYPED_TEST(DiodeGateTest, StepTableMatchesNetwork)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    set.potPosition = 5.0f;
    set.loadGainDb = -3.5f;
    for (float fs : {44100.0f, 176400.0f}) {
        gate->setup(fs, &set);
        for (int n = 0; n < 500; ++n) {
            double fc, g;
            networkByHand(5, -3.5, n, fc, g);
            // Corner and gain follow from the network alone, so the same hand values must fit at
            // both sample rates. Only the coefficients in steps change with the rate.
            const auto d = gate->designStep(set, n);
            EXPECT_NEAR(d.cornerHz, fc, fc * 2e-5) << n;
            EXPECT_NEAR(d.dcGain, g, 1e-5) << n;
            const auto& s = gate->steps[n];
            expectLowPass(s.a1, s.b0, s.b1, fs, fc, g, 2e-6);
            EXPECT_NEAR((s.b0 + s.b1) / (1 - s.a1), g, 1e-4);
        }
    }
    // The worked example: step 0 and step 499 at 44.1 kHz.
    auto d0 = gate->designStep(set, 0);
    auto d499 = gate->designStep(set, 499);
    EXPECT_NEAR(d0.cornerHz, 3291, 1);
    EXPECT_NEAR(d0.dcGain, 0.959, 5e-4);
    EXPECT_NEAR(d499.cornerHz, 19190, 5);
    EXPECT_NEAR(d499.dcGain, 0.993, 5e-4);
}

TYPED_TEST(DiodeGateTest, EnvelopeSelectsSteps)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    gate->setup(44100.0f, &set);
    struct Case
    {
        double control;
        int step;
    };
    // The envelope is cut down to a whole step and limited to the last one: 205.5 gives 205, while
    // 500 and 3000 both give 499.
    const Case cases[] = {{0.2055, 205}, {0.5, 499}, {3.0, 499}, {0.0, 0}};
    for (const Case& c : cases) {
        gate->clearState();
        // Four seconds let the slow 10 Hz fall filter settle. The alternating sign shows that the
        // control is rectified; without that its mean would be zero.
        for (int k = 0; k < 44100 * 4; ++k)
            gate->process(T(0.1), static_cast<T>(k % 2 ? c.control : -c.control), 0);
        EXPECT_EQ(gate->currentStep(0), c.step) << c.control;
        EXPECT_EQ(gate->currentStep(1), 0); // channel 1 untouched
    }

    // Silence at the control: envelope decays to 0 and step 0 filters.
    gate->clearState();
    for (int k = 0; k < 1000; ++k)
        gate->process(T(0), T(1), 0);
    for (int k = 0; k < 44100; ++k)
        gate->process(T(0), T(0), 0);
    EXPECT_EQ(gate->currentStep(0), 0);
    // A second of silence multiplies the envelope by about exp(-62.8). After 15 seconds in all it
    // is below what even a double can hold, so it must be exactly 0.
    for (int k = 0; k < 44100 * 14; ++k) // doubles take longer to reach the flush
        gate->process(T(0), T(0), 0);
    EXPECT_EQ(gate->envelope[0], T(0));
    const auto& s0 = gate->steps[0];
    // The reference can start from zeros because the audio input was silent since clearState,
    // which leaves the channel's filter memory at 0.
    T yPrev = 0, xPrev = 0;
    for (int k = 0; k < 50; ++k) {
        const T x = static_cast<T>(std::sin(0.3 * k));
        const T y = gate->process(x, T(0), 0);
        const T ref = s0.b0 * x + s0.b1 * xPrev + s0.a1 * yPrev;
        EXPECT_EQ(y, ref);
        yPrev = ref;
        xPrev = x;
    }
}

TYPED_TEST(DiodeGateTest, EqualControlUsesFallSet)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    gate->setup(44100.0f, &set);
    // Only a level strictly above the envelope uses the rise filter. Here the fall filter gives
    // about 99.985, while the rise filter would give about 98.62. The previous level of 3 differs
    // from 100 so that the b1 term counts too.
    gate->envelope[0] = T(100);
    gate->prevRect[0] = T(3);
    gate->process(T(0), T(0.1), 0); // rectified 100 == envelope
    const auto& f = gate->fall;
    EXPECT_EQ(gate->envelope[0], kwxFlushDenormal(f.b0 * T(100) + f.b1 * T(3) + f.a1 * T(100)));
}

TYPED_TEST(DiodeGateTest, SilencingRecordsAndGuards)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);

    // The divider's load is derived from this resistor, so a value of 0 gives gain 0 in all steps.
    // A load gain of -FLT_MAX dB does the same through a factor of 0.
    set.resistor = 0.0f;
    gate->setup(44100.0f, &set);
    for (int n = 0; n < 500; ++n)
        EXPECT_EQ(gate->steps[n].b0, T(0));
    set.resistor = 1.68e6f;
    set.loadGainDb = -FLT_MAX;
    gate->setup(44100.0f, &set);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(gate->process(T(0.7), T(0.7), 0), T(0));

    set.loadGainDb = 0.0f;
    set.controlGainDb = -FLT_MAX;
    gate->setup(44100.0f, &set);
    EXPECT_EQ(gate->controlGain, 0.0f);
    // Without this the envelope left by the 0.7 control would fall only to about a quarter in 1000
    // samples and would still select a step far above 0.
    gate->clearState();
    for (int k = 0; k < 1000; ++k)
        gate->process(T(0.5), T(1), 0);
    EXPECT_EQ(gate->currentStep(0), 0);

    // A non-finite control never becomes a table index; the envelope restarts.
    set.controlGainDb = 0.0f;
    gate->setup(44100.0f, &set);
    gate->process(T(0.5), std::numeric_limits<T>::infinity(), 1);
    EXPECT_EQ(gate->envelope[1], T(0));
    gate->process(T(0.5), std::numeric_limits<T>::quiet_NaN(), 1);
    EXPECT_EQ(gate->envelope[1], T(0));
    // A finite result here shows that the NaN did not stay behind in the smoothing filter's memory
    // either.
    EXPECT_TRUE(std::isfinite(gate->process(T(0.5), T(0.2), 1)));
}

TYPED_TEST(DiodeGateTest, SecondSetupKeepsStateAndProcessDoesNotAllocate)
{
    using T = typename TypeParam::T;
    auto gate = std::make_unique<kwxcDiodeGate<T, TypeParam::Q>>();
    DIODEGATE_SET set;
    gate->loadTemplate(&set, -1);
    gate->setup(44100.0f, &set);
    {
        kwxtest::AllocationCounter counter;
        for (int k = 0; k < 1000; ++k)
            gate->process(static_cast<T>(std::sin(0.01 * k)), static_cast<T>(0.3 * std::sin(0.01 * k)), k & 1);
        EXPECT_EQ(counter.count(), 0u);
    }
    // Both channels were fed in turn above, so these values come from real signal. A change of
    // sample rate must carry them over unchanged.
    const T e0 = gate->envelope[0], e1 = gate->envelope[1], y0 = gate->prevOut[0], x1 = gate->prevIn[1];
    gate->setup(176400.0f, &set);
    EXPECT_EQ(gate->envelope[0], e0);
    EXPECT_EQ(gate->envelope[1], e1);
    EXPECT_EQ(gate->prevOut[0], y0);
    EXPECT_EQ(gate->prevIn[1], x1);
    EXPECT_EQ(gate->sampleRate, 176400.0f);
}
