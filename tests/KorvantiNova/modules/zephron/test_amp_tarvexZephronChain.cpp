// The Zephron amplifier's preparation and signal chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "amp_tarvexZephron.h"
#include "kvnZephronTestKit.h"
#include "kwxAllocCounter.h"

namespace {

// Typed fixture: E supplies the sample type and kQ, and the rig pairs one module with its engine.
// GoogleTest builds a new fixture for every test, so no filter memory or record change carries
// over from one test to the next.
template <typename E>
class ZephronChain : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Module = amp_tarvexZephron<T, E::kQ>;
    std::unique_ptr<ModuleOnEngine<Module, E>> rig = std::make_unique<ModuleOnEngine<Module, E>>();
    // Goes through the pointer on every call, so after a test replaces rig this reaches the new
    // module, while a reference taken earlier dangles.
    Module& m() { return rig->module; }
    double rate() { return double(rig->engine.getInternalSampleRate()); }
    // Sizes both channels even when a test processes one. Processing works in place, so a test
    // that needs fresh input must refill the buffers before the next call.
    void buffers(int n)
    {
        buf[0].reset(n);
        buf[1].reset(n);
    }
    kwxSafeStorage<T> buf[2];
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;
// Each test body below is compiled and run twice, once with float samples and once with double.
TYPED_TEST_SUITE(ZephronChain, Engines);

// Snapshot of a filter's one-sample history on both channels. Values are copied, not referenced,
// so a snapshot can be compared with the same filter after more processing. Widening float to
// double is exact, so nothing is lost in the float run.
template <typename F>
struct FilterMemory
{
    explicit FilterMemory(const F& f)
    {
        for (int c = 0; c < 2; ++c) {
            x1[c] = f.x1[c];
            y1[c] = f.y1[c];
        }
    }
    // Exact comparison on purpose: a filter that did not run must hold the very same values, and a
    // tolerance would hide a slow drift. A NaN in the history compares unequal even to itself.
    bool operator==(const FilterMemory& o) const
    {
        return x1[0] == o.x1[0] && y1[0] == o.y1[0] && x1[1] == o.x1[1] && y1[1] == o.y1[1];
    }
    double x1[2], y1[2];
};

} // namespace

TYPED_TEST(ZephronChain, PrepareWritesSupplyAndFeedback)
{
    auto& m = this->m();
    // Nonzero values planted so that the zeros checked after prepare() prove that it clears the
    // feedback memory.
    m.feedbackSample[0] = 3;
    m.feedbackSample[1] = -2;
    m.prepare();
    // Pointers into the module's record, so the same array serves again after the later
    // unprepare() and prepare() rounds.
    const TUBE_SET* tubes[9] = {&m.record.tubeV1A, &m.record.tubeV1B, &m.record.tubeV2A,
                                &m.record.tubeV2B, &m.record.tubeV3A, &m.record.tubeV3B,
                                &m.record.tubeLtpPositive, &m.record.tubeLtpNegative, &m.record.tubeOutputStage};
    for (const TUBE_SET* t : tubes)
        EXPECT_FLOAT_EQ(t->sagSupplyRatio.getRaw(), 0.95f);
    EXPECT_EQ(m.feedbackSample[0], 0);
    EXPECT_EQ(m.feedbackSample[1], 0);
    EXPECT_GT(m.feedbackGain, 0);
    // The factory record comes up on crunch; InactivePathStaysFrozen relies on this for its first
    // block.
    EXPECT_TRUE(m.crunchActive);
    EXPECT_FALSE(m.cleanActive || m.ultraActive);

    struct Case
    {
        int type;
        bool enabled;
        float dip;
        float effect;
    };
    // The transformer's supply effect is the part missing from full supply, 1 - dip: a ratio of
    // 1.0 gives 0 and a ratio of 0.75 gives 0.25. A disabled rectifier gives 0.75 here although
    // its type is 4.
    for (const Case& c : {Case{0, true, 1.0f, 0.0f}, Case{4, false, 0.75f, 0.25f}}) {
        // The ratios are derived in prepare(), so a record edit shows up only after another round
        // of it.
        m.unprepare();
        m.record.rectifier.type = c.type;
        m.record.rectifier.enabled = c.enabled;
        m.prepare();
        // 1.0 and 0.75 have exact binary forms, so plain equality holds here, while the 0.95 above
        // needs a float tolerance.
        for (const TUBE_SET* t : tubes)
            EXPECT_EQ(t->sagSupplyRatio.getRaw(), c.dip);
        EXPECT_FLOAT_EQ(float(m.outputTransformer.supplyEffect), c.effect);
    }

    // No feedback amount, no feedback.
    m.unprepare();
    m.record.feedbackAmount = 0.0f;
    m.prepare();
    EXPECT_EQ(m.feedbackGain, 0);
    this->buffers(256);
    // A strong input makes the zero feedback sample meaningful: with silence it could stay zero
    // even if the gain were wrong.
    fillSquare(this->buf[0], 256, 100);
    m.processSamples(this->buf, 256, 1);
    EXPECT_EQ(m.feedbackSample[0], 0);
}

TYPED_TEST(ZephronChain, PrepareKeepsFirstChannelFlag)
{
    auto& m = this->m();
    struct Case
    {
        bool ultra, crunch, clean;
        bool expUltra, expCrunch, expClean;
    };
    // When several flags are set, clean wins over crunch and crunch over ultra. The first row sets
    // all three and keeps clean; the second sets ultra and crunch and keeps crunch. With no flag
    // set, prepare() picks no default and every mode stays off.
    const Case cases[] = {
        {true, true, true, false, false, true},
        {true, true, false, false, true, false},
        {true, false, false, true, false, false},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        m.unprepare();
        m.record.ultraChannel = c.ultra;
        m.record.crunchChannel = c.crunch;
        m.record.cleanChannel = c.clean;
        // Clears what the previous case left, so a mode found active afterwards was switched on by
        // this prepare().
        m.cleanActive = m.crunchActive = m.ultraActive = false;
        m.prepare();
        // The losing flags must be cleared in the record itself, not just ignored, so that record
        // and active mode agree.
        EXPECT_EQ(bool(m.record.ultraChannel), c.expUltra);
        EXPECT_EQ(bool(m.record.crunchChannel), c.expCrunch);
        EXPECT_EQ(bool(m.record.cleanChannel), c.expClean);
        EXPECT_EQ(m.ultraActive, c.expUltra);
        EXPECT_EQ(m.crunchActive, c.expCrunch);
        EXPECT_EQ(m.cleanActive, c.expClean);
    }
}

// The fixed input low-pass runs its first-order section: the pole and zeros
// follow from the corner and the output gain in closed form.
TYPED_TEST(ZephronChain, InputLowPassCoefficients)
{
    auto& m = this->m();
    m.prepare();
    const double rate = this->rate();
    // The corner is capped just below half the rate: at 96 kHz the limit is 47040 Hz and applies,
    // at 192 kHz it is 94080 Hz and 70000 stays.
    const double hz = std::min(70000.0, 0.49 * rate);
    // The constant 6.283 has to match the module's. With the corner at the cap, a full-precision 2
    // pi would move the pole by about 4e-6, far beyond the tolerance.
    const double a1 = std::exp(-6.283 * hz / rate);
    // A level of -0.4 with the divisor 8.656 gives about 0.95484. The exact 20 / ln 10, about
    // 8.686, would give 0.95499 and fail the check.
    const double gain = std::exp(-0.4 / 8.656);
    const double tol = 1e-7; // the corner and gain pass through single precision
    EXPECT_NEAR(double(m.inputLowPass.pole1), a1, tol);
    // The two zeros' weights 1 and 0.12 are divided by their sum, so b0 + b1 equals gain * (1 -
    // a1) and the section passes DC with exactly that gain.
    EXPECT_NEAR(double(m.inputLowPass.b0_1st), gain * (1 - a1) / 1.12, tol);
    EXPECT_NEAR(double(m.inputLowPass.b1_1st), 0.12 * gain * (1 - a1) / 1.12, tol);
}

TYPED_TEST(ZephronChain, EveryChannelGivesFiniteOutput)
{
    auto& m = this->m();
    m.prepare();
    const int n = 2048;
    this->buffers(n);
    // Parameter 182 selects clean, 181 crunch and 180 ultra. The same module is switched while
    // running, so the later channels start with whatever the shared stages already hold.
    for (int channel : {182, 181, 180}) {
        EXPECT_TRUE(m.paramToCore(channel, true));
        for (int block = 0; block < 4; ++block) {
            // The last argument is the first frame's position in the stream, which keeps the
            // sine's phase continuous from block to block.
            fillSine(this->buf[0], n, 220.0, this->rate(), 1.0, block * n);
            fillSine(this->buf[1], n, 330.0, this->rate(), 0.5, block * n);
            m.processSamples(this->buf, n, 2);
            ASSERT_TRUE(allFinite(this->buf[0], n)) << channel;
            ASSERT_TRUE(allFinite(this->buf[1], n)) << channel;
        }
        // The buffer holds only the last block by now, so this proves that the left channel still
        // passes signal after settling; finite but silent output would get through the checks
        // above.
        double energy = 0;
        for (int i = 0; i < n; ++i)
            energy += double(this->buf[0].data[i]) * double(this->buf[0].data[i]);
        EXPECT_GT(energy, 0.0) << channel;
    }
}

// The output does not depend on how the host cuts the stream: one frame per
// call runs every stage strictly one sample after the other, a long block runs
// them interleaved, and both give the same bits in every channel mode.
TYPED_TEST(ZephronChain, OutputDoesNotDependOnTheBlockSize)
{
    using T = typename TestFixture::T;
    using Module = typename TestFixture::Module;
    using E = TypeParam;
    // Blocks of many lengths: the pipeline fills and drains each time, and the
    // lengths around 10 and 19 frames are where the vector passes start to be used.
    const int lengths[] = {512, 9, 10, 11, 18, 19, 20, 2, 119};
    // Must equal the sum of the lengths above, 512 + 9 + 10 + 11 + 18 + 19 + 20 + 2 + 119 = 720;
    // the final assertion in the loop catches a list edited without it.
    const int n = 720;
    for (int channel : {182, 181, 180}) {
        SCOPED_TRACE(channel);
        // New modules for each channel mode, set up by the same calls, since a bitwise comparison
        // needs both to start from identical state.
        ModuleOnEngine<Module, E> a, b;
        for (Module* m : {&a.module, &b.module}) {
            m->prepare();
            m->paramToCore(channel, true);
        }
        kwxSafeStorage<T> whole[2], one[2];
        for (int c = 0; c < 2; ++c) {
            whole[c].reset(n);
            one[c].reset(1);
            fillSine(whole[c], n, c == 0 ? 196.0 : 247.0, this->rate(), c == 0 ? 1.0 : 0.3);
        }
        // Starts as a copy of the input and is turned into the reference output frame by frame,
        // which leaves whole untouched for the block run.
        std::vector<T> expected[2];
        for (int c = 0; c < 2; ++c)
            expected[c].assign(whole[c].data, whole[c].data + n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c)
                one[c].data[0] = expected[c][i];
            // Both channels go in together, one frame at a time, so this module never has a second
            // frame to interleave with.
            b.module.processSamples(one, 1, 2);
            for (int c = 0; c < 2; ++c)
                expected[c][i] = one[c].data[0];
        }
        int at = 0;
        for (int length : lengths) {
            kwxSafeStorage<T> block[2];
            for (int c = 0; c < 2; ++c) {
                // Storage is requested for just this length and filled from the untouched input,
                // so the module gets no later frames from the test.
                block[c].reset(length);
                std::memcpy(block[c].data, whole[c].data + at, sizeof(T) * std::size_t(length));
            }
            a.module.processSamples(block, length, 2);
            // Compares bits rather than values: 0 and -0 count as different. The message names
            // channel and frame, since the first mismatch ends the test.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ(std::memcmp(&block[c].data[i], &expected[c][at + i], sizeof(T)), 0)
                        << "channel " << c << ", frame " << at + i << ": " << block[c].data[i] << " vs "
                        << expected[c][at + i];
            at += length;
        }
        ASSERT_EQ(at, n);
    }
}

TYPED_TEST(ZephronChain, InactivePathStaysFrozen)
{
    auto& m = this->m();
    m.prepare();
    const int n = 1024;
    this->buffers(n);
    fillSine(this->buf[0], n, 440.0, this->rate(), 0.8);
    m.processSamples(this->buf, n, 1); // crunch: the drive path has memories now
    // The snapshots below are taken after the switch, so whatever the switch itself does to the
    // memories is not mistaken for processing.
    EXPECT_TRUE(m.paramToCore(182, true));
    const FilterMemory pre(m.preV2BFilter1), gate(m.postGateFilter), tone(m.postToneFilter);
    const FilterMemory drive(m.driveFilter1), shared(m.postV1AFilter1);
    const double gateEnvelope = double(m.gate.envelope[0]);
    // The sine continues from frame n, and the refill is needed because the first call overwrote
    // the input with its output.
    fillSine(this->buf[0], n, 440.0, this->rate(), 0.8, n);
    m.processSamples(this->buf, n, 1);
    EXPECT_TRUE(FilterMemory(m.preV2BFilter1) == pre);
    EXPECT_TRUE(FilterMemory(m.postGateFilter) == gate);
    EXPECT_TRUE(FilterMemory(m.postToneFilter) == tone);
    EXPECT_TRUE(FilterMemory(m.driveFilter1) == drive);
    EXPECT_EQ(double(m.gate.envelope[0]), gateEnvelope);
    // Without this check the equalities above would also pass if processSamples() did nothing.
    EXPECT_FALSE(FilterMemory(m.postV1AFilter1) == shared); // shared stages run on
    // Back on crunch the drive path resumes from where it stopped.
    EXPECT_TRUE(m.paramToCore(181, true));
    // The roles swap: now the clean filter must stand still and the drive path must move. The
    // buffer is not refilled, so the previous output serves as input.
    const FilterMemory clean(m.cleanFilter1);
    m.processSamples(this->buf, n, 1);
    EXPECT_TRUE(FilterMemory(m.cleanFilter1) == clean);
    EXPECT_FALSE(FilterMemory(m.preV2BFilter1) == pre);
}

TYPED_TEST(ZephronChain, SagStaysInRangeAndChannelsStaySeparate)
{
    using E = TypeParam;
    // Two modules: the left channel loud in one, silent in the other.
    auto quiet = std::make_unique<ModuleOnEngine<typename TestFixture::Module, E>>();
    for (auto* m : {&this->m(), &quiet->module}) {
        // Set before prepare(), which reads it to fill the supply; the sag is then measured down
        // from 1 instead of during a slow charge.
        m->record.rectifier.reservedFlag = true; // start charged
        m->record.master = 10.0f;
        m->prepare();
        EXPECT_EQ(m->powerSupply.taps[0][0], 1);
        EXPECT_TRUE(m->paramToCore(180, true));
    }
    auto& m = this->m();
    const int n = 512;
    this->buffers(n);
    kwxSafeStorage<typename TestFixture::T> other[2];
    other[0].reset(n);
    other[1].reset(n);
    double lowest = 1;
    // The tube stages take their zero reference from the first sample they
    // see, on whichever channel: start both modules on silence.
    for (int block = 0; block < 40; ++block) {
        fillSquare(this->buf[0], n, 200, block * n);
        if (block == 0)
            this->buf[0].data[0] = 0;
        // Silence has to be written again for every block, since the previous call left its output
        // in these buffers.
        for (int i = 0; i < n; ++i)
            this->buf[1].data[i] = other[0].data[i] = other[1].data[i] = 0;
        m.processSamples(this->buf, n, 2);
        quiet->module.processSamples(other, n, 2);
        for (int c = 0; c < 2; ++c) {
            // The supply tap is a fraction of full charge, so anything outside 0 to 1 means the
            // sag model has run away.
            const double s = double(m.powerSupply.taps[0][c]);
            EXPECT_GE(s, 0.0);
            EXPECT_LE(s, 1.0);
        }
        lowest = std::min(lowest, double(m.powerSupply.taps[0][0]));
        ASSERT_TRUE(allFinite(this->buf[0], n));
        // The right channel's sag and output do not see the left channel.
        ASSERT_EQ(m.powerSupply.taps[0][1], quiet->module.powerSupply.taps[0][1]);
        ASSERT_EQ(m.feedbackSample[1], quiet->module.feedbackSample[1]);
    }
    // The quiet module's left supply serves as the reference, so the drop is due to the signal and
    // not to how the supply settles by itself.
    EXPECT_LT(lowest, double(quiet->module.powerSupply.taps[0][0]) - 0.01); // the loud channel sags
}

TYPED_TEST(ZephronChain, HostileRecordGivesFiniteOutput)
{
    auto& m = this->m();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto& r = m.record;
    // Out-of-range, infinite and NaN settings go in before prepare(), so both the derivation of
    // coefficients and the later processing have to cope with them.
    r.master = 1e30f;
    r.feedbackAmount = 1e30f;
    r.outputAdjust = inf;
    r.crunchGain = nan;
    r.crunchVolume = -1e30f;
    r.tonestackCrunch.bass = 1e20f;
    r.tonestackCrunch.type = -5;
    r.tonestackLead.type = 999;
    r.tubeV2B.tubeType = 999;
    r.tubeV3A.configuration = 77;
    r.tubeV1A.toneCharacter = -3;
    r.rectifier.type = 42;
    r.transformer.matching = 2000000000;
    r.signalIO.inputLevel = nan;
    r.signalIO.outputFilter[0].type = 99;
    // Switches the output filter on so that its unknown type is not hidden by a disabled slot.
    r.signalIO.outputEnabled[0] = true;
    r.diodeGate.potPosition = inf;
    m.prepare();
    // Unknown tone-stack models run as the factory model; the record keeps its value.
    EXPECT_EQ(int(m.toneStackCrunch.record.type), 20);
    EXPECT_EQ(int(m.toneStackLead.record.type), 20);
    EXPECT_EQ(int(r.tonestackCrunch.type), -5);
    EXPECT_EQ(int(r.tonestackLead.type), 999);
    const int n = 1024;
    this->buffers(n);
    // Runs through every channel mode so that the bad values of the separate drive and tone
    // sections all get their turn.
    for (int channel : {181, 180, 182}) {
        EXPECT_TRUE(m.paramToCore(channel, true));
        for (int block = 0; block < 8; ++block) {
            fillSquare(this->buf[0], n, 64, block * n);
            m.processSamples(this->buf, n, 1);
            ASSERT_TRUE(allFinite(this->buf[0], n)) << channel << " block " << block;
        }
    }
    EXPECT_TRUE(std::isnan(r.crunchGain.getRaw())); // stored value kept as read
}

TYPED_TEST(ZephronChain, ProcessingDoesNotAllocate)
{
    auto& m = this->m();
    m.prepare();
    const int n = 256;
    this->buffers(n);
    fillSine(this->buf[0], n, 100.0, this->rate(), 1.0);
    fillSine(this->buf[1], n, 150.0, this->rate(), 1.0);
    // Created after preparation and buffer setup, whose allocations are permitted. Everything from
    // here on counts, parameter changes included.
    kwxtest::AllocationCounter counter;
    for (int channel : {182, 181, 180}) {
        m.paramToCore(channel, true);
        m.paramToCore(106, 6.0f);
        m.paramToCore(23, 7.0f);
        m.processSamples(this->buf, n, 2);
    }
    // The array has two entries, so a channel count of 3 must be limited before it is used as an
    // index.
    m.processSamples(this->buf, n, 3); // more channels than the primitives hold
    m.processSamples(this->buf, 0, 1);
    EXPECT_EQ(counter.count(), 0u);
}

// The signal bank's shaping filters act when switched on (the chain takes a
// shortcut only when they are all off): in the clean channel a 10 kHz
// high-pass on the input or a 30 Hz low-pass on the output leaves a 150 Hz
// tone far quieter.
TYPED_TEST(ZephronChain, SignalBankFiltersShapeTheSignal)
{
    using T = typename TestFixture::T;
    // Measures the output level for one switch setting. Each call builds a new rig, so filter and
    // supply state from one measurement cannot colour the next.
    auto rms = [this](bool inputOn, bool outputOn) {
        this->rig = std::make_unique<ModuleOnEngine<typename TestFixture::Module, TypeParam>>();
        auto& m = this->m();
        auto set = [](GENFILTER_SET& f, int type, float hz) {
            f.type = type;
            f.frequency = hz;
            f.bandGainDb = 0.0f;
            f.q = 0.7f;
            f.overallGainDb = 0.0f;
        };
        set(m.record.signalIO.inputFilter[0], kwxcGenfilter<T, TypeParam::kQ>::kHighPass, 10000.0f);
        set(m.record.signalIO.outputFilter[0], kwxcGenfilter<T, TypeParam::kQ>::kLowPass, 30.0f);
        m.record.signalIO.inputEnabled[0] = inputOn;
        m.record.signalIO.outputEnabled[0] = outputOn;
        m.prepare();
        EXPECT_TRUE(m.paramToCore(182, true));
        const int n = 256;
        this->buffers(n);
        // A quarter of a second to settle, then a quarter measured.
        const int half = int(this->rate() / 4) / n;
        double sum = 0;
        for (int block = 0; block < 2 * half; ++block) {
            fillSine(this->buf[0], n, 150.0, this->rate(), 0.5, block * n);
            m.processSamples(this->buf, n, 1);
            if (block >= half)
                for (int i = 0; i < n; ++i)
                    sum += double(this->buf[0].data[i]) * double(this->buf[0].data[i]);
        }
        return std::sqrt(sum / (double(half) * n));
    };
    const double open = rms(false, false);
    ASSERT_GT(open, 0.0);
    // A factor of 0.1 means at least 20 dB quieter than the run with both filters off.
    EXPECT_LT(rms(true, false), 0.1 * open);
    EXPECT_LT(rms(false, true), 0.1 * open);
}
