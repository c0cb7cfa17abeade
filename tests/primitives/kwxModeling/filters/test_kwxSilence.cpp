// After an impulse and a stretch of silence every recursive state cell must be
// exactly zero: the bit-test flushes keep denormals out, so the cost per
// sample does not rise in silence (see the silence benchmark).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "filterTestUtil.h"
#include "kwxcDiffint.h"
#include "kwxcHalfBandFilter.h"
#include "kwxcPresence.h"
#include "kwxcSignalIO.h"
#include "kwxcSignalSplit.h"
#include "kwxcTonestack.h"

namespace {

template <typename E>
class SilenceTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(SilenceTest, Engines);

// Borrows pointers into live filter objects, so an object must not be moved or reallocated once
// its cells are added. The test sets each object up before adding it, and the vectors that hold
// filters keep their size from then on.
template <typename T>
struct Cells
{
    std::vector<const T*> cells;
    template <int Q>
    void add(const kwxcGenfilter<T, Q>& f)
    {
        // Two channels with four memories each give eight cells per filter.
        for (int c = 0; c < 2; ++c)
            for (const T* p : {&f.x1[c], &f.x2[c], &f.y1[c], &f.y2[c]})
                cells.push_back(p);
    }
    template <int Q>
    void add(const kwxcAllPassCascade<T, Q>& a)
    {
        // Sections are walked up to the count at the time of the call, so the cascade must already
        // be built.
        for (int i = 0; i < a.count; ++i)
            for (int c = 0; c < 2; ++c) {
                const auto* s = a.sections[i];
                for (const T* p : {&s->x0[c], &s->x1[c], &s->x2[c], &s->y0[c], &s->y1[c], &s->y2[c]})
                    cells.push_back(p);
            }
    }
    void add(const T& v) { cells.push_back(&v); }
    // 0: all exactly zero; 1: none subnormal; -1: a subnormal cell.
    int verdict() const
    {
        // The comparison treats -0.0 as zero. A subnormal cell ends the scan at once and outranks
        // the other verdicts.
        bool allZero = true;
        for (const T* p : cells) {
            if (*p != T(0))
                allZero = false;
            if (std::fpclassify(*p) == FP_SUBNORMAL)
                return -1;
        }
        return allZero ? 0 : 1;
    }
};

} // namespace

// Every stage is configured, its cells are registered and a step that drives it is queued. The
// steps do not feed each other: each gets the same input sample, first an impulse and then zeros,
// so a cell that fails to settle points at its own stage.
TYPED_TEST(SilenceTest, EveryStateCellReachesZero)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    const double fs = 44100;
    Cells<T> cells;
    std::vector<std::pair<std::string, std::function<void(T, int)>>> steps;

    // Both orders of a filter share the same state cells, so each order gets its own eleven
    // objects; otherwise one step would disturb the other's memory.
    std::vector<kwxcGenfilter<T, Q>> gen2(11, kwxcGenfilter<T, Q>(1, T(fs))), gen1(gen2);
    for (int type = 1; type <= 11; ++type) {
        GENFILTER_SET r;
        r.type = type;
        r.frequency = 1000.0f;
        r.bandGainDb = 6.0f;
        r.q = 0.7f;
        for (auto* f : {&gen2[size_t(type - 1)], &gen1[size_t(type - 1)]}) {
            f->sampleRate = T(fs);
            f->set(&r);
            cells.add(*f);
        }
        // The element's address is captured by value because the index changes with each pass; the
        // vector does not grow, so the address stays valid.
        steps.push_back({"genfilter 2nd " + std::to_string(type),
                         [f = &gen2[size_t(type - 1)]](T x, int c) { f->inline_process_2nd_denorm(x, c); }});
        steps.push_back({"genfilter 1st " + std::to_string(type),
                         [f = &gen1[size_t(type - 1)]](T x, int c) { f->inline_process_1st_denorm(x, c); }});
    }

    using TS = kwxcTonestack<T, Q>;
    std::vector<TS> stacks(TS::kModelCount);
    for (int i = 0; i < TS::kModelCount; ++i) {
        TONESTACK_SET r;
        r.type = TS::kModelTypes[i];
        r.bass = r.middle = r.treble = 5.0f;
        stacks[size_t(i)].setup(T(fs), &r);
        for (auto& s : stacks[size_t(i)].sections) {
            cells.add(s.first);
            cells.add(s.second);
        }
        steps.push_back({TS::kModelLabels[i], [s = &stacks[size_t(i)]](T x, int c) { s->inline_process(x, c); }});
    }

    kwxcPresence<T, Q> presence;
    presence.presence = T(6);
    presence.resonance = T(4);
    presence.applyParams();
    cells.add(presence.presenceFilter);
    cells.add(presence.resonanceFilter);
    steps.push_back({"presence", [&](T x, int c) { presence.processPresenceResonance(x, c); }});

    kwxcDiffint<T, Q> diffint;
    diffint.reset(T(fs), T(60), T(15000));
    for (int c = 0; c < 2; ++c) {
        cells.add(diffint.prevInput[c]);
        cells.add(diffint.integrator[c]);
    }
    cells.add(diffint.highPass);
    cells.add(diffint.lowPass);
    steps.push_back({"diffint", [&](T x, int c) {
                         diffint.integrate(diffint.differentiate(x, c), c);
                         diffint.lowPass.inline_process_2nd_denorm(x, c);
                     }});
    // A separate object keeps this step's integrator cells apart from those driven by the chain
    // above.
    kwxcDiffint<T, Q> leaky;
    leaky.reset(T(fs), T(10), T(20000));
    for (int c = 0; c < 2; ++c)
        cells.add(leaky.integrator[c]);
    steps.push_back({"leaky integrator", [&](T x, int c) { leaky.integrateLeaky(x, c); }});

    kwxcSignalSplit<T, Q> split;
    split.setup(T(fs), T(1e6), T(270e-12), T(0.4), T(-1), false, 0);
    cells.add(split.filter);
    steps.push_back({"signal split", [&](T x, int c) { split.inline_process_treblegain(x, c); }});

    kwxcSignalIO<T, Q> io;
    SIGNALIO_SET rec;
    io.loadTemplate(&rec);
    // All three bands on both sides are enabled with non-zero gains before refresh() takes the
    // record.
    for (int k = 0; k < 3; ++k) {
        rec.inputFilter[k].bandGainDb = 4.0f;
        rec.outputFilter[k].bandGainDb = -4.0f;
        rec.inputEnabled[k] = true;
        rec.outputEnabled[k] = true;
    }
    io.refresh(&rec);
    for (int k = 0; k < 3; ++k) {
        cells.add(io.inputFilter[k]);
        cells.add(io.outputFilter[k]);
    }
    steps.push_back({"signal io", [&](T x, int c) { io.process_output(io.process_input(x, c), c); }});

    kwxcHalfBandFilter<T, Q> half;
    half.reset(4, false);
    cells.add(*half.cascadeA);
    cells.add(*half.cascadeB);
    cells.add(half.delayedB[0]);
    cells.add(half.delayedB[1]);
    steps.push_back({"half band", [&](T x, int c) { half.process(x, c); }});

    for (auto& s : steps)
        for (int c = 0; c < 2; ++c)
            s.second(T(1), c);
    // Guards against an empty pass: if the impulse left all cells at zero, the checks for zero
    // below would prove nothing.
    ASSERT_EQ(cells.verdict(), 1);
    auto runSilence = [&](int seconds) {
        // Ten seconds are 441000 zero samples per channel and step.
        for (int n = 0; n < int(fs) * seconds; ++n)
            for (auto& s : steps)
                for (int c = 0; c < 2; ++c)
                    s.second(T(0), c);
    };
    runSilence(10);
    if constexpr (sizeof(T) == 4) {
        EXPECT_EQ(cells.verdict(), 0);
    } else {
        // Double precision flushes only below 2^-1021: the slowest memories
        // (7 Hz blocking filter, 76 ms integrator leak) are still tiny normal
        // numbers after 10 s, and zero well within a minute.
        EXPECT_GE(cells.verdict(), 0);
        // A 76 ms leak shrinks by e^-131, about 1e-57, in the first 10 s, which a double still
        // holds; after 60 s in all the factor is e^-789, about 1e-343, far below the flush limit.
        runSilence(50);
        EXPECT_EQ(cells.verdict(), 0);
    }
    // The index follows the order of the add() calls. The filters of the type loop come first with
    // 16 cells per type, second order before first, so cell 20 is x1 of channel 1 in the
    // second-order filter of type 2.
    for (size_t i = 0; i < cells.cells.size(); ++i)
        if (*cells.cells[i] != T(0))
            ADD_FAILURE() << "cell " << i << " = " << double(*cells.cells[i]);
}
