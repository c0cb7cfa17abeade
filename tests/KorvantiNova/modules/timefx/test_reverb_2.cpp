/*
 * Checks the stereo reverb module in float and in double, from its 160-byte preset record through
 * to its audio. The tests build modules on a fake engine, set them up through a record or through
 * numbered parameters, prepare them and then run vectors through them. Processing overwrites those
 * vectors in place, so an input needed later is copied first. Several tests also read members such
 * as the predelay line, the gains and the damping frequency, and so depend on the module's inner
 * layout as well as on its output.
 */
#include "kwxAllocCounter.h"
#include "reverb_2.h"
#include "timefxTestSupport.h"

using namespace timefxtest;

namespace {
// Each test runs once per entry of Engines, so T is float in one pass and double in the other. The
// engine belongs to the fixture and therefore outlives the modules that a test body builds on it.
template <typename E>
class Reverb : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using M = reverb_2<T, E::kQ>;
    kwxFakeModuleEngine engine;

    // Fully wet, without modulation (the reverb is then time-invariant).
    std::unique_ptr<M> still(kwxFakeModuleEngine& e, float predelayMs)
    {
        auto m = make<M>(e);
        // The returned array belongs to the caller and is released with delete[]. Three fields are
        // overwritten and the others keep their defaults.
        char* r = m->OnGetPreset();
        putFloat(r, 4, 100.0f);
        putFloat(r, 8, predelayMs);
        putFloat(r, 120, 0.0f);
        m->OnSetPreset(r, 160);
        delete[] r;
        // One channel matches run(), which passes a count of 1 when it gets no right vector.
        m->setCurrentProcessingChannels(1);
        m->prepare();
        return m;
    }
};
TYPED_TEST_SUITE(Reverb, Engines);
} // namespace

TYPED_TEST(Reverb, RecordAndDefaults)
{
    auto m = make<typename TestFixture::M>(this->engine);
    EXPECT_STREQ(m->getName(), "reverb_2");
    EXPECT_EQ(m->getCategory(), 1);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 2);
    ASSERT_EQ(m->OnGetPresetSize(), 160);
    char* r = m->OnGetPreset();
    EXPECT_EQ(floatAt(r, 0), 600.0f);
    EXPECT_EQ(floatAt(r, 4), 5.0f);
    EXPECT_EQ(floatAt(r, 8), 70.0f);
    struct F { int off; float freq, gain, q; int type; };
    // The three filter records lie 36 bytes apart, at 12, 48 and 84, which puts the next plain
    // field at 120.
    const F sets[3] = {{12, 170, 7, 0.7f, 2}, {48, 350, 3, 0.5f, 1}, {84, 1500, 6, 0.5f, 1}};
    for (const F& f : sets) {
        EXPECT_EQ(floatAt(r, f.off), f.freq);
        EXPECT_EQ(floatAt(r, f.off + 4), f.gain);
        EXPECT_EQ(floatAt(r, f.off + 8), f.q);
        EXPECT_EQ(floatAt(r, f.off + 12), 0.0f);
        EXPECT_EQ(intAt(r, f.off + 16), f.type);
    }
    EXPECT_EQ(floatAt(r, 120), 2.0f);
    EXPECT_EQ(floatAt(r, 124), 5.0f);
    for (int off = 128; off < 160; ++off)
        EXPECT_EQ(r[off], 0);
    putFloat(r, 0, 10.0f);
    putFloat(r, 140, 3.0f);
    m->OnSetPreset(r, 160);
    // A null record of size 0 restores the defaults: the 10 just loaded at offset 0 reads 600
    // again, while the word at 140 survives.
    m->OnSetPreset(nullptr, 0);
    char* back = m->OnGetPreset();
    EXPECT_EQ(floatAt(back, 0), 600.0f);
    EXPECT_EQ(floatAt(back, 140), 3.0f); // reserved words stay
    delete[] back;
    delete[] r;
}

TYPED_TEST(Reverb, LengthLaw)
{
    using M = typename TestFixture::M;
    // The expected values follow 3.33 * ln(1 + length / 3) / ln(1001), with the length limited to
    // 0..3000. A length of 600 gives ln(201) / ln(1001) = 0.768 and so 2.556; -50 counts as 0 and
    // 1e9 as 3000.
    struct { float length; double expected; } cases[] = {
        {600, 3.33 * std::log(201.0) / std::log(1001.0)}, {0, 0.0}, {3000, 3.33}, {-50, 0.0}, {1.0e9f, 3.33}};
    for (auto c : cases)
        EXPECT_NEAR(static_cast<double>(M::lengthLaw(c.length)), c.expected, 1e-6) << c.length;
    EXPECT_NEAR(static_cast<double>(M::lengthLaw(600)), 2.556, 5e-4);
}

TYPED_TEST(Reverb, PredelayDelaysTheReverbInputExactly)
{
    using T = typename TestFixture::T;
    using M = typename TestFixture::M;
    // Milliseconds times rate over 1000: 70 * 44.1 = 3087 samples.
    EXPECT_EQ(M::predelaySamples(70, 44100), 3087);
    EXPECT_EQ(M::predelaySamples(70, 176400), 12348);
    EXPECT_EQ(M::predelaySamples(1000, 44100), 4410); // at most 100 ms
    for (float rate : {44100.0f, 176400.0f}) {
        kwxFakeModuleEngine e(rate);
        const int n = M::predelaySamples(70, rate);
        auto late = this->still(e, 70.0f);
        auto early = this->still(e, 0.0f);
        ASSERT_EQ(late->predelayLine[0]->length, n);
        std::vector<T> a = impulse<T>(n + 3000), b = impulse<T>(n + 3000);
        run(*late, a);
        run(*early, b);
        // The late module must stay silent for n samples and then repeat the early one, so at 44.1
        // kHz a[3087] equals b[0]. Exact equality is possible because modulation is off and both
        // reverbs see the same values, just shifted in time.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(a[i], T(0)) << i;
        for (int i = n; i < n + 3000; ++i)
            ASSERT_EQ(a[i], b[i - n]) << i;
        // Without this check two silent modules would pass the comparison above.
        EXPECT_NE(*std::max_element(b.begin(), b.end()), T(0));
    }
}

TYPED_TEST(Reverb, WetZeroIsAnExactBypass)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(162, 0.0f);
    m->prepare();
    std::vector<T> l = noise<T>(20000), r = noise<T>(20000, 3);
    // run() works in place, so the dry signals are saved first. The channels use different seeds,
    // which makes a swap of left and right show up.
    const std::vector<T> dl = l, dr = r;
    run(*m, l, &r);
    EXPECT_EQ(l, dl);
    EXPECT_EQ(r, dr);
}

TYPED_TEST(Reverb, DampingFrequencies)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    EXPECT_EQ(static_cast<double>(m->damping.freq), 5250.0);
    // The frequency falls in a straight line, 10000 - 950 * value, so 5 gives 5250. A value of 40
    // is treated as 10 and ends at 500.
    for (auto c : {std::pair<float, double>{0, 10000}, {10, 500}, {5, 5250}, {40, 500}}) {
        m->paramToCore(168, c.first);
        EXPECT_EQ(static_cast<double>(m->damping.freq), c.second) << c.first;
    }
}

TYPED_TEST(Reverb, ParametersStoreRawAndReadSanitised)
{
    auto m = make<typename TestFixture::M>(this->engine);
    m->prepare();
    // The NaN stays in the record, but reading the parameter and deriving the gain both use 0.5 in
    // its place.
    m->paramToCore(24, std::numeric_limits<float>::quiet_NaN());
    float v = 0;
    EXPECT_TRUE(m->paramFromCore(24, v));
    EXPECT_EQ(v, 0.5f);
    char* r = m->OnGetPreset();
    EXPECT_TRUE(std::isnan(floatAt(r, 0)));
    delete[] r;
    // The law gives 0.074 for a length of 0.5, and 0.3 times that is 0.022, which is below the
    // floor of 0.05.
    EXPECT_NEAR(static_cast<double>(m->channel[0].gain), 0.05, 1e-6); // 0.3 x law(0.5), floored
    EXPECT_FALSE(m->paramToCore(25, 1.0f));
    EXPECT_FALSE(m->paramFromCore(163, v));
}

TYPED_TEST(Reverb, PredelayChangeClearsTheLineWithoutAllocating)
{
    using T = typename TestFixture::T;
    auto m = this->still(this->engine, 50.0f);
    std::vector<T> x = noise<T>(1000);
    std::vector<T> l = noise<T>(4096), r = noise<T>(4096, 2);
    // Counting starts only after the module and the vectors exist, so that their own allocations
    // are left out.
    kwxtest::AllocationCounter c;
    run(*m, x);
    m->paramToCore(140, 20.0f);
    // 20 ms at 44.1 kHz is 882 samples. The noise from the run before must be gone from this span,
    // or it would sound again as an echo.
    EXPECT_EQ(m->predelayLine[0]->length, TestFixture::M::predelaySamples(20, 44100));
    for (int i = 0; i < m->predelayLine[0]->length; ++i)
        ASSERT_EQ(m->predelayLine[0]->buffer[i], T(0));
    // A huge time is cut to 100 ms, the longest predelay, and even that length must need no new
    // memory.
    m->paramToCore(140, 1.0e30f);
    EXPECT_EQ(m->predelayLine[0]->length, 4410);
    for (int id : {24, 144, 162, 168})
        m->paramToCore(id, 3.0f);
    run(*m, l, &r);
    EXPECT_EQ(c.count(), 0u);
}

TYPED_TEST(Reverb, SilenceAfterAnImpulseDecaysWithoutSubnormals)
{
    using T = typename TestFixture::T;
    auto m = make<typename TestFixture::M>(this->engine);
    m->paramToCore(162, 100.0f);
    m->prepare();
    // Ten seconds give the feedback time to decay towards very small numbers, where subnormal
    // values would appear.
    std::vector<T> l = impulse<T>(10 * 44100), r = impulse<T>(10 * 44100);
    run(*m, l, &r);
    EXPECT_FALSE(anySubnormal(l));
    EXPECT_FALSE(anySubnormal(r));
    EXPECT_TRUE(allFinite(l));
}

TYPED_TEST(Reverb, HostileRecordsGiveFiniteOutput)
{
    using T = typename TestFixture::T;
    std::vector<int> offsets = {0, 4, 8, 120, 124};
    // Adds the four floats of each filter record, such as 12, 16, 20 and 24 for the first. The
    // integer type that follows at +16 is left out.
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 4; ++f)
            offsets.push_back(12 + 36 * k + 4 * f);
    for (float v : hostileFloats()) {
        // The value goes into all fields together and then into one field at a time, since one bad
        // field can hide the effect of another. The extra parentheses keep the macro from
        // splitting the template arguments at their comma.
        EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, offsets, v))) << v;
        for (int off : offsets)
            EXPECT_TRUE((finiteWithRecord<typename TestFixture::M, T>(this->engine, {off}, v))) << v << " at " << off;
    }
}

// The block path (pieces, stereo lanes, stretches) against the per-sample
// steps: predelay, reverb channel, three character filters, damping, mix, on
// a twin module, for stereo and mono, odd block lengths and a parameter change.
TYPED_TEST(Reverb, BlocksEqualThePerSampleSteps)
{
    using T = typename TestFixture::T;
    using M = typename TestFixture::M;
    for (int channels : {2, 1}) {
        kwxFakeModuleEngine e(48000.0f);
        auto blocks = make<M>(e);
        auto single = make<M>(e);
        for (M* m : {blocks.get(), single.get()}) {
            m->paramToCore(162, 40.0f);
            m->paramToCore(144, 7.0f);
            // 3 ms at 48 kHz is 144 samples, so the blocks below are both shorter and longer than
            // the predelay line.
            m->paramToCore(140, 3.0f);
            m->setCurrentProcessingChannels(channels);
            m->prepare();
        }
        std::vector<T> l = noise<T>(12000, 5), r = noise<T>(12000, 6);
        for (int i = 6000; i < 12000; ++i)
            l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] = T(0); // a tail into silence
        std::vector<T> bl = l, br = r;
        std::size_t at = 0;
        // Block lengths run 1, 8, 57, 100, 101, 108 and so on, and stay within 1..300.
        for (int n = 1; at < l.size(); n = n * 7 % 300 + 1) {
            const int len = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), l.size() - at));
            // The window spans 399 positions and a block has at most 300 samples, so at least one
            // block starts inside it. Both modules change before that block, hence at the same
            // sample; setting the same values again is harmless to the comparison.
            if (at > 4000 && at < 4400) {
                for (M* m : {blocks.get(), single.get()}) {
                    m->paramToCore(24, 2500.0f);
                    m->paramToCore(144, 3.0f);
                    m->paramToCore(168, 8.0f);
                }
            }
            T* ch[2] = {bl.data() + at, br.data() + at};
            if constexpr (sizeof(T) == 4)
                blocks->processSamples32bit(ch, len, channels);
            else
                blocks->processSamples64bit(ch, len, channels);
            for (int c = 0; c < channels; ++c) {
                T* x = (c == 0 ? l : r).data() + at;
                for (int i = 0; i < len; ++i) {
                    // The stages must run in the order of the block path, because each filter
                    // keeps state per channel and rounding depends on the order.
                    T y = single->channel[c].inline_process_modulation(single->predelayLine[c]->inline_process(x[i]));
                    y = single->character1.inline_process_2nd_denorm(y, c);
                    y = single->character2.inline_process_2nd_denorm(y, c);
                    y = single->character3.inline_process_2nd_denorm(y, c);
                    y = single->damping.inline_process_2nd_denorm(y, c);
                    // x[i] still holds the dry input on the right-hand side, as it is replaced
                    // only once y is complete.
                    x[i] = x[i] * single->dryGain + y * single->wetGain;
                }
            }
            at += static_cast<std::size_t>(len);
        }
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(bl[i], l[i]) << channels << " " << i;
            // In mono the right buffer is handed over but not counted as a channel, so it is not
            // compared.
            if (channels == 2) {
                ASSERT_EQ(br[i], r[i]) << i;
            }
        }
        EXPECT_NE(bl[11999], T(0)); // the tail still rings at the end
    }
}
