// The signal paths against a plain transcription of their steps, run on a twin
// stage: same record, same tables, every step written out in the order the
// model defines (both curves always evaluated and blended by the supply).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kwxFlushDenormal.h"
#include "kwxTubeTestSupport.h"
#include "kwxcTube3.h"

namespace {

// Works on a stage it only refers to, using that stage's filters, tables and stored state. Each
// call moves the stage on by one sample, so the stage must not run its own paths as well. Results
// are compared exactly, so the grouping and order of the arithmetic here must stay as they are.
template <typename T, int n>
struct Reference
{
    using Tube = kwxcTube3<T, n>;
    Tube& t;

    T look(T v, int c) const { return t.lut.lookupUpValue(v, c); }
    // The three filters run in series, each on the output of the one before, and each call
    // advances their state for this channel.
    T grid(T x, int ch)
    {
        const T a = t.inputToneFilter.inline_process_2nd_late(x, ch);
        const T b = t.cathodeBypassFilter.inline_process_1st_denorm(a, ch);
        return t.millerFilter.inline_process_1st_denorm(b, ch);
    }
    // Reads the cathode feedback left by the step before and changes no state; the caller updates
    // the feedback afterwards. Y is the plate value, D its scaled distance from a straight line.
    void curves(T s, T p, int ch, T& Y, T& D) const
    {
        T y[2], w[2], e[2];
        for (int c = 0; c < 2; ++c) {
            // The grid voltage in table units: bias and signal, then the feedback.
            const T inv = t.lut.getInvStep();
            // With minimum -5, inverse step 100, bias -1.5, signal 0.5 and feedback 0.1 this gives
            // 350 + 50 - 10 = 390, the position of -1.1 in the table.
            const T u = ((t.curveBias[c][ch] - t.lut.getMin()) * inv + s * inv) - t.cathodeFeedback[ch] * inv;
            y[c] = t.lut.lookupPosition(u, c);
            w[c] = u;
            // Only the part of the signal above the threshold counts: 2 against a threshold of 0.5
            // gives 1.5, and anything at or below it gives 0.
            e[c] = s > t.gridCurrentThreshold[c] ? s - t.gridCurrentThreshold[c] : T(0);
        }
        // At supply 0.85 the curves weigh 0.85 and 0.15. The supply is not clamped, so at 1.1 the
        // second weight becomes -0.1.
        Y = (y[0] - t.gridCurrentGain * e[0]) * p + (y[1] - t.gridCurrentGain * e[1]) * (T(1) - p);
        // The line is evaluated at the table position, so its slope is per table step, and it is
        // blended with the same weights as the curves.
        const T tangent = (t.linearSlope[0] * w[0] + t.linearOffset[0]) * p +
                          (t.linearSlope[1] * w[1] + t.linearOffset[1]) * (T(1) - p);
        D = (Y - tangent) * t.distortionGain;
    }
    T triode(T x, T p, int ch)
    {
        const T g = grid(kwxFlushDenormal(x), ch);
        T Y, D;
        curves(g, p, ch, Y, D);
        const T E = t.distortionFilter.inline_process_1st_denorm(D, ch);
        const T H = t.cathodeFilter.inline_process_1st_denorm(Y, ch);
        const T M = t.cathodeHighPass.inline_process_1st_denorm(H, ch);
        // Stored after the curves have been read, so this feedback first acts on the next sample.
        // That one-sample delay avoids solving a loop.
        t.cathodeFeedback[ch] = M - E;
        // Only the coupling path has the rest value taken off; the cathode filter above gets the
        // whole of Y.
        const T P = t.outputCouplingFilter.inline_process_1st_denorm(Y - t.idleOutput[ch], ch);
        return -t.outputToneFilter.inline_process_2nd_late(P, ch);
    }
    T triodeOs(T x, T p, int ch)
    {
        const T g = grid(kwxFlushDenormal(x), ch);
        // The midpoint comes before the new sample in time, so it is fed first: from 0.2 to 0.6
        // the two steps are 0.4 and 0.6.
        const T m = (t.previousInput[ch] + g) * T(0.5f);
        t.previousInput[ch] = g;
        const T s[2] = {t.upsamplingFilter.inline_process_2nd_late(m, ch),
                        t.upsamplingFilter.inline_process_2nd_late(g, ch)};
        T o[2];
        // Feedback is updated in each half step, so the second already sees the result of the
        // first. The filters in this loop are the oversampled set.
        for (int k = 0; k < 2; ++k) {
            T Y, D;
            curves(s[k], p, ch, Y, D);
            const T E = t.distortionFilterOs.inline_process_1st_denorm(D, ch);
            // Unlike the base-rate path, the cathode filter gets Y with the rest value taken off.
            const T H = t.cathodeFilterOs.inline_process_1st_denorm(Y - t.idleOutput[ch], ch);
            const T M = t.cathodeHighPassOs.inline_process_1st_denorm(H, ch);
            t.cathodeFeedback[ch] = M - E;
            // The sign is turned here, before downsampling, so the final return carries no minus.
            o[k] = -(Y - t.idleOutput[ch]);
        }
        // Both halves must pass the filter, in order, to keep its state right. Their mean then
        // becomes the one output sample.
        const T r1 = t.downsamplingFilter.inline_process_2nd_late(o[0], ch);
        const T r2 = t.downsamplingFilter.inline_process_2nd_late(o[1], ch);
        const T P = t.outputCouplingFilter.inline_process_1st_denorm((r1 + r2) * T(0.5f), ch);
        return t.outputToneFilter.inline_process_2nd_late(P, ch);
    }
    T difference(T a, T b, T p, int ch) const
    {
        // Both sides use the same bias, so equal inputs cancel exactly on each curve. Neither
        // cathode feedback nor grid current enters here.
        return (look(t.curveBias[0][ch] + a, 0) - look(t.curveBias[0][ch] + b, 0)) * p +
               (look(t.curveBias[1][ch] + a, 1) - look(t.curveBias[1][ch] + b, 1)) * (T(1) - p);
    }
    T pushPull(T x, T xo, T p, int ch)
    {
        const T a = t.inputToneFilter.inline_process_2nd_late(x, ch);
        // The second side has its own tone filter, since its history differs from the first
        // side's.
        const T b = t.inputToneFilterB.inline_process_2nd_late(xo, ch);
        const T U = t.outputCouplingFilter.inline_process_1st_denorm(difference(a, b, p, ch), ch);
        return -t.outputToneFilter.inline_process_2nd_late(U, ch);
    }
    T pushPullOs(T x, T xo, T p, int ch)
    {
        const T a = t.inputToneFilter.inline_process_2nd_late(x, ch);
        const T b = t.inputToneFilterB.inline_process_2nd_late(xo, ch);
        const T ma = (t.previousInputA[ch] + a) * T(0.5f);
        t.previousInputA[ch] = a;
        // Each side keeps its own previous input and upsampling filter; sharing them would mix the
        // two histories.
        const T sa[2] = {t.upsamplingFilter.inline_process_2nd_late(ma, ch),
                         t.upsamplingFilter.inline_process_2nd_late(a, ch)};
        const T mb = (t.previousInputB[ch] + b) * T(0.5f);
        t.previousInputB[ch] = b;
        const T sb[2] = {t.upsamplingFilterB.inline_process_2nd_late(mb, ch),
                         t.upsamplingFilterB.inline_process_2nd_late(b, ch)};
        const T r1 = t.downsamplingFilter.inline_process_2nd_late(difference(sa[0], sb[0], p, ch), ch);
        const T r2 = t.downsamplingFilter.inline_process_2nd_late(difference(sa[1], sb[1], p, ch), ch);
        const T U = t.outputCouplingFilter.inline_process_1st_denorm((r1 + r2) * T(0.5f), ch);
        return -t.outputToneFilter.inline_process_2nd_late(U, ch);
    }
};

// Carries only the engine type; each test builds its own stages.
template <typename P>
class TubeReference : public ::testing::Test
{
};
TYPED_TEST_SUITE(TubeReference, BothEngines);

TYPED_TEST(TubeReference, PathsMatchTheirStepsExactly)
{
    using T = typename TypeParam::T;
    using Tube = kwxcTube3<T, TypeParam::n>;
    struct Case
    {
        int type, path;
    };
    // 0 plate follower, 1 plate follower 2x, 2 push-pull, 3 push-pull 2x.
    const Case cases[] = {{16, 0}, {1, 0}, {1, 1}, {4, 1}, {15, 2}, {8, 2}, {15, 3}, {9, 3}};
    for (const Case& c : cases) {
        // Supply 1 (what preamp stages pass), a fixed sag, and a moving one that touches 1.
        for (int supplyMode = 0; supplyMode < 3; ++supplyMode) {
            for (double drive : {0.5, 40.0}) { // gentle, and far into grid current and cut-off
                SCOPED_TRACE(testing::Message() << "template " << c.type << " path " << c.path << " supply mode "
                                                << supplyMode << " drive " << drive);
                Tube fast, plain;
                TUBE_SET s;
                Tube::loadTemplate(c.type, s);
                fast.setup(44100.0f, &s);
                // The record is loaded afresh, so the second stage starts from the template even
                // if the first setup changed the record.
                Tube::loadTemplate(c.type, s);
                plain.setup(44100.0f, &s);
                Reference<T, TypeParam::n> ref{plain};
                for (int i = 0; i < 3000; ++i) {
                    // Channels alternate sample by sample, so state shared between them by mistake
                    // would break the match at once.
                    const int ch = i & 1;
                    const T x = T(drive * std::sin(0.023 * i) + 0.3 * drive * std::sin(0.31 * i));
                    // Not an exact mirror of x, so the two sides differ in size and a swapped or
                    // shared side would show.
                    const T xo = T(-0.9) * x;
                    // In mode 2 the first 8 of every 40 samples stay at 1, and the rest follow a
                    // slow sine between 0.5 and 1.1, so the run crosses in and out of full supply.
                    T p = T(1);
                    if (supplyMode == 1)
                        p = T(0.85);
                    else if (supplyMode == 2 && i % 40 >= 8)
                        p = T(0.8 + 0.3 * std::sin(0.004 * i));
                    T a = 0, b = 0;
                    switch (c.path) {
                    case 0: a = fast.process_triode(x, p, ch), b = ref.triode(x, p, ch); break;
                    case 1: a = fast.process_triode_os(x, p, ch), b = ref.triodeOs(x, p, ch); break;
                    case 2: a = fast.process_push_pull_sag(x, xo, p, ch), b = ref.pushPull(x, xo, p, ch); break;
                    default: a = fast.process_pentode_os(x, xo, p, ch), b = ref.pushPullOs(x, xo, p, ch); break;
                    }
                    ASSERT_EQ(a, b) << i;
                }
            }
        }
    }
}

} // namespace

namespace {

// The stage's second-order steps group the sum so the input comes last. Against
// the direct form they differ by rounding only; a high-pass still settles to
// exact zeros on a constant input (its zeros' part cancels exactly).
TYPED_TEST(TubeReference, LateSecondOrderStepMatchesTheDirectForm)
{
    using T = typename TypeParam::T;
    using F = kwxcGenfilter<T, TypeParam::n>;
    const double eps = double(std::numeric_limits<T>::epsilon());
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        F late, direct;
        // Both filters get the same coefficients and a cleared state, so only the order of the sum
        // can set them apart.
        for (F* f : {&late, &direct}) {
            if (kind == 0)
                f->setupLP(T(88200), T(22050), T(0.7f));
            else if (kind == 1)
                f->setupHP(T(44100), T(300), T(0.5f));
            else
                f->setupEQ(T(44100), T(800), T(6), T(0.7f));
            f->clearState();
        }
        // Bound on the two roundings' difference: a few epsilons of the feed
        // sum (input peak 1.5 times the zeros' weights) per step, carried by
        // the poles, whose gain is the sum of |g| with g = 1 / A(z).
        double g1 = 1, g2 = 0, poleGain = 0;
        // Steps the response of the poles to a single 1. With a1 = -1.5 and a2 = 0.6 it runs 1,
        // 1.5, 1.65, and the sum of the absolute values bounds how far rounding errors can build
        // up.
        for (int k = 0; k < 200000; ++k) {
            poleGain += std::fabs(g1);
            const double g = -double(late.a1) * g1 - double(late.a2) * g2;
            g2 = g1;
            g1 = g;
        }
        const double feed = 1.5 * (std::fabs(double(late.b0)) + std::fabs(double(late.b1)) + std::fabs(double(late.b2)));
        // eps belongs to the engine's sample type, so the float engine gets a much wider tolerance
        // than the double one.
        const double tolerance = 8.0 * eps * feed * poleGain;
        for (int i = 0; i < 4000; ++i) {
            // Peaks at no more than 1.5, the figure used for the feed bound; a louder input would
            // need a larger bound.
            const T x = T(std::sin(0.05 * i) + 0.5 * std::sin(1.3 * i));
            const T a = late.inline_process_2nd_late(x, 1);
            const T b = direct.inline_process_2nd_denorm(x, 1);
            ASSERT_NEAR(double(a), double(b), tolerance) << i;
        }
    }
    F hp;
    hp.setupHP(T(44100), T(30), T(0.5f));
    hp.clearState();
    T y = 1;
    // Five seconds of constant input give the memory of the poles time to fade to nothing.
    for (int i = 0; i < 44100 * 5; ++i)
        y = hp.inline_process_2nd_late(T(0.37), 0);
    EXPECT_EQ(y, T(0));
}

} // namespace
