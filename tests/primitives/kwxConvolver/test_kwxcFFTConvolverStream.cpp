/*
 * Streams signals through the convolver and compares the wet output with references computed by
 * slower, simpler means. Two paths are covered: the block form of processWet works in place and is
 * N = 2 * H samples late, while the per-sample form fades its input in, applies the wet gain and
 * is 3N/2 late. Accuracy is checked against direct convolution within a tolerance, and the
 * grouping of pending steps against one composition per step, bit for bit. The remaining tests
 * cover the state kept between calls: queues, fades, pending steps and the channel count, whose
 * change clears part of that state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "convolverFixture.h"
#include "kwxAllocCounter.h"

namespace {

// Carries no state; it only lets the typed suite repeat each test for float and double and for
// block sizes from 128 to 1024. Lengths that must meet block edges are therefore written in terms
// of Conv::H.
template <typename Conv>
class StreamTest : public ::testing::Test
{
};
using Instances = ::testing::Types<kwxcFFTConvolver<float, 0, 9, 512>, kwxcFFTConvolver<double, 1, 9, 512>,
                                   kwxcFFTConvolver<float, 0, 7, 128>, kwxcFFTConvolver<double, 1, 10, 1024>>;
TYPED_TEST_SUITE(StreamTest, Instances);

// Takes the sample type from the convolver's own buffer. Dereferencing the pointer yields a
// reference, which has to be stripped before T can be used in a vector.
template <typename Conv>
using SampleT = std::remove_reference_t<decltype(*std::declval<Conv&>().sampleIn[0].data)>;

// The allowed error grows with the peak of the reference: a peak of 2 allows 4e-5 in float and
// 2e-11 in double. The floor of 1e-3 keeps a nearly silent reference from demanding an error of
// almost zero.
template <typename Conv>
double tolerance(const std::vector<double>& reference)
{
    const double scale = std::max(convtest::maxAbs(reference), 1e-3);
    return std::is_same_v<SampleT<Conv>, float> ? 2e-5 * scale : 1e-11 * scale;
}

// Stereo impulse of different channels; the block path must give the direct
// convolution delayed by exactly N, whatever the call sizes.
TYPED_TEST(StreamTest, BlockPathIsDelayedDirectConvolutionForAnySplit)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int N = Conv::H * 2;
    const int length = 1000;
    const auto hl = convtest::untrimmedImpulse(length, 11u);
    const auto hr = convtest::untrimmedImpulse(length, 12u);
    std::vector<double> inter(2 * length);
    for (int i = 0; i < length; ++i) {
        inter[2 * i] = hl[i];
        inter[2 * i + 1] = hr[i];
    }
    const int total = 5000;
    const auto x0 = convtest::randomSignal(total, 21u);
    const auto x1 = convtest::randomSignal(total, 22u);

    // The sizes fall below, on and above the half block; -1 selects random sizes up to 2N from a
    // fixed seed, so a failure can be repeated.
    for (int split : {1, 100, N / 2, 3 * N / 2, 1000, -1}) {
        Conv conv;
        // The references are built from the samples this call returns, not from hl and hr, so they
        // start from the same impulse data as the convolver.
        const auto stored = convtest::setupWithImpulse(conv, inter, 2, 44100, 44100.0f);
        std::vector<double> sl(length), sr(length);
        for (int i = 0; i < length; ++i) {
            sl[i] = stored[2 * i];
            sr[i] = stored[2 * i + 1];
        }
        const auto refL = convtest::directConvolution(x0, convtest::preparedImpulse(sl, 44100.0));
        const auto refR = convtest::directConvolution(x1, convtest::preparedImpulse(sr, 44100.0));
        std::vector<T> y0(x0.begin(), x0.end()), y1(x1.begin(), x1.end());
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> sizes(1, 2 * N);
        for (int done = 0; done < total;) {
            const int n = std::min(split > 0 ? split : sizes(rng), total - done);
            // Both channels get the same n before the position advances, so they stay in step. The
            // buffers are overwritten in place, which is why x0 and x1 are kept apart for the
            // reference.
            conv.processWet(y0.data() + done, n, 0, 2);
            conv.processWet(y1.data() + done, n, 1, 2);
            done += n;
        }
        const double tol = tolerance<Conv>(refL);
        for (int t = 0; t < total; ++t) {
            // With N = 512, output 512 is compared with reference sample 0, and the 512 outputs
            // before it have to be silent.
            const double eL = t < N ? 0.0 : refL[t - N];
            const double eR = t < N ? 0.0 : refR[t - N];
            ASSERT_NEAR(y0[t], eL, tol) << "split " << split << " t " << t;
            ASSERT_NEAR(y1[t], eR, tol) << "split " << split << " t " << t;
        }
    }
}

// The wet stream of composing every step at once, built from the public
// steps: file each half block, compose it, overlap-add it in step order.
// swapAt (a multiple of H) prepares the second impulse before that sample.
template <typename Conv, typename T>
std::vector<T> stepByStepReference(const std::vector<T>& x, const std::vector<double>& h1,
                                   const std::vector<double>& h2, int swapAt)
{
    constexpr int H = Conv::H;
    constexpr int N = 2 * H;
    Conv ref;
    convtest::setupWithImpulse(ref, h1, 1, 48000, 48000.0f, "exact-ref.wav");
    const int total = static_cast<int>(x.size());
    // A block reaches H samples past the half block it was filed with, so the sum needs room
    // beyond total.
    std::vector<T> acc(static_cast<std::size_t>(total + 2 * N), T(0));
    std::vector<T> block(N);
    // Only full half blocks are filed. A swapAt equal to total is never reached, since the last
    // step starts at total - H; callers use that to ask for no swap.
    for (int t = 0; (t + 1) * H <= total; ++t) {
        // The swap comes before this half block is filed: the steps already composed used h1, this
        // one and the later ones use h2.
        if (t * H == swapAt) {
            const std::vector<T> hs(h2.begin(), h2.end());
            int frames = static_cast<int>(hs.size());
            ref.prepare(hs.data(), frames, 1, 48000.0f, 48000.0f);
        }
        ref.addStreamChunk(x.data() + t * H, 0, H);
        // Each sample gets the second half of one block and then the first half of the next.
        // Floating-point sums depend on that order, so changing it would break the exact
        // comparison.
        ref.compose(block.data(), 0);
        for (int k = 0; k < N; ++k)
            acc[static_cast<std::size_t>(t * H + k)] += block[k];
    }
    // The block path plays that N samples late.
    std::vector<T> y(static_cast<std::size_t>(total), T(0));
    for (int i = N; i < total; ++i)
        y[i] = acc[i - N];
    return y;
}

// Pending steps are composed in one pass with later ones: the block path and
// the per-sample path stay bit-identical to one composition per step, for any
// call sizes, across partition boundaries and across an impulse swap (the
// pending steps keep the impulse they were filed under).
TYPED_TEST(StreamTest, GroupedCompositionIsBitIdenticalToStepByStep)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int H = Conv::H;
    constexpr int N = 2 * H;
    const auto h1 = convtest::untrimmedImpulse(5 * H + 37, 61u); // six partitions
    const auto h2 = convtest::untrimmedImpulse(2 * H + 5, 62u);
    const int total = 40 * H;
    const auto xd = convtest::randomSignal(total, 63u);
    const std::vector<T> x(xd.begin(), xd.end());
    // A multiple of H, as the reference needs, and far enough into the stream that all six
    // partitions of h1 already have input behind them.
    const int swapAt = 21 * H;
    const std::vector<T> hs2(h2.begin(), h2.end());

    const std::vector<T> plain = stepByStepReference<Conv>(x, h1, h2, total);
    const std::vector<T> swapped = stepByStepReference<Conv>(x, h1, h2, swapAt);
    // Step t has its input complete at (t + 1) * H but is first played at t * H + N, which leaves
    // H samples in which it may wait and be grouped with others. The splits vary how many steps
    // one call completes.
    for (int split : {1, 7, H / 2, H, H + 3, 3 * N / 2, -1}) {
        for (bool swap : {false, true}) {
            Conv conv;
            convtest::setupWithImpulse(conv, h1, 1, 48000, 48000.0f, "exact.wav");
            std::vector<T> y = x;
            std::mt19937 rng(9);
            std::uniform_int_distribution<int> sizes(1, 2 * N);
            bool swappedYet = !swap;
            for (int done = 0; done < total;) {
                int n = std::min(split > 0 ? split : sizes(rng), total - done);
                // Shortens the call that would cross the swap. With H = 256 and calls of 259,
                // twenty calls reach 5180, so the next one takes 196 samples and ends exactly at
                // 5376.
                if (!swappedYet)
                    n = std::min(n, swapAt - done);
                conv.processWet(y.data() + done, n, 0, 1);
                done += n;
                if (!swappedYet && done == swapAt) {
                    int frames = static_cast<int>(hs2.size());
                    ASSERT_TRUE(conv.prepare(hs2.data(), frames, 1, 48000.0f, 48000.0f));
                    swappedYet = true;
                }
            }
            const std::vector<T>& expected = swap ? swapped : plain;
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(y[i], expected[i]) << "split " << split << " swap " << swap << " i " << i;
        }
    }

    // The per-sample path: faded input, one more half block late, times the wet gain.
    Conv conv;
    convtest::setupWithImpulse(conv, h1, 1, 48000, 48000.0f, "exact.wav");
    conv.setWetLin10(7.0f);
    conv.enabled = true;
    std::vector<T> faded(static_cast<std::size_t>(total)), out(static_cast<std::size_t>(total));
    T g = 0;
    for (int i = 0; i < total; ++i) {
        // Repeats the fade in the same arithmetic, a double addition rounded to T, because the
        // comparison is exact. The first sample is already scaled by 0.001, and a last step may
        // land just above 1 before the gain settles at 1.
        g = g < T(1) ? static_cast<T>(static_cast<double>(g) + 0.001) : T(1);
        faded[i] = g * x[i];
        out[i] = conv.processWet(x[i], 0, 2); // the setup's channel count: no fade restart
    }
    const std::vector<T> ref = stepByStepReference<Conv>(faded, h1, h2, total);
    // Rounded to T before the multiplication, so that the product is rounded as in the sample
    // path.
    const T wet = static_cast<T>(conv.wetGain);
    for (int i = 0; i < total; ++i) {
        const T expected = i < H ? T(0) : ref[i - H] * wet;
        ASSERT_EQ(out[i], expected) << "per sample, i " << i;
    }
}

// A second setup after mono streaming starts the queues afresh: steps still
// pending then belong to the dropped output and must not reappear.
TYPED_TEST(StreamTest, SetupAfterMonoStreamingDropsPendingSteps)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int H = Conv::H;
    constexpr int N = 2 * H;
    Conv conv;
    const auto h = convtest::untrimmedImpulse(3 * H, 71u);
    convtest::setupWithImpulse(conv, h, 1, 48000, 48000.0f, "pending.wav");
    // The five extra samples leave a started half block in the input queue, next to the steps that
    // wait for composition.
    const auto xd = convtest::randomSignal(3 * H + 5, 72u);
    std::vector<T> x(xd.begin(), xd.end());
    for (int done = 0; done < static_cast<int>(x.size()); done += H / 2)
        conv.processWet(x.data() + done, std::min(H / 2, static_cast<int>(x.size()) - done), 0, 1);
    // Without a waiting step the checks below would pass without testing anything.
    ASSERT_GT(conv.pendingSteps[0], 0);
    convtest::setupWithImpulse(conv, h, 1, 48000, 48000.0f, "pending.wav");
    EXPECT_EQ(conv.pendingSteps[0], 0);
    // Leftover input could sound for at most about N + 3H = 5H samples, so 4N = 8H of silence
    // covers the whole tail.
    std::vector<T> silence(4 * N, T(0));
    for (int done = 0; done < 4 * N; done += H / 2)
        conv.processWet(silence.data() + done, H / 2, 0, 1);
    for (int i = 0; i < 4 * N; ++i)
        ASSERT_EQ(silence[i], T(0)) << i;
}

// Per-sample path: faded input, 3N/2 late, times the wet gain.
TYPED_TEST(StreamTest, PerSamplePathLatencyAndFade)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int N = Conv::H * 2;
    Conv conv;
    const auto h = convtest::setupWithImpulse(conv, convtest::untrimmedImpulse(700, 31u), 1, 48000, 48000.0f);
    conv.setWetLin10(7.0f);
    conv.enabled = true;
    const int total = 4000;
    const auto x = convtest::randomSignal(total, 32u);
    std::vector<double> faded(total), out(total);
    T g = 0;
    for (int t = 0; t < total; ++t) {
        g = g < T(1) ? static_cast<T>(static_cast<double>(g) + 0.001) : T(1);
        // The product is formed in T, like the convolver's input, and only then widened for the
        // direct convolution.
        faded[t] = static_cast<double>(g * static_cast<T>(x[t]));
        out[t] = conv.processWet(static_cast<T>(x[t]), 0, 2);
    }
    const auto ref = convtest::directConvolution(faded, convtest::preparedImpulse(h, 48000.0));
    const double wet = static_cast<double>(static_cast<T>(conv.wetGain));
    const double tol = tolerance<Conv>(ref);
    for (int t = 0; t < total; ++t) {
        // For N = 512 the first 768 outputs have to be exactly 0 in the reference, and output 768
        // matches its sample 0.
        const double e = t < 3 * N / 2 ? 0.0 : wet * ref[t - 3 * N / 2];
        ASSERT_NEAR(out[t], e, tol) << t;
    }
}

TYPED_TEST(StreamTest, ProcessMixesWetAndDry)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int N = Conv::H * 2;
    Conv conv;
    const auto h = convtest::setupWithImpulse(conv, convtest::untrimmedImpulse(300, 41u), 1, 44100, 44100.0f);
    conv.setWetLin10(3.0f);
    const int total = 3000;
    const auto x = convtest::randomSignal(total, 42u);
    // Both channels get the same signal and a mono impulse, so they must agree bit for bit, while
    // the comparison with the reference needs a tolerance.
    std::vector<T> a(x.begin(), x.end()), b(x.begin(), x.end());
    const auto ref = convtest::directConvolution(x, convtest::preparedImpulse(h, 44100.0));
    // One long call (longer than the dry copy) then short ones.
    T* chans[2] = {a.data(), b.data()};
    conv.process(chans, 2000, 2);
    T* rest[2] = {a.data() + 2000, b.data() + 2000};
    for (int done = 0; done < 1000; done += 10) {
        T* part[2] = {rest[0] + done, rest[1] + done};
        conv.process(part, 10, 2);
    }
    const double wet = static_cast<T>(conv.wetGain), dry = static_cast<T>(conv.dryGain);
    for (int t = 0; t < total; ++t) {
        const double e = (t < N ? 0.0 : ref[t - N]) * wet + x[t] * dry;
        ASSERT_NEAR(a[t], e, tolerance<Conv>(ref) + 1e-6) << t;
        ASSERT_EQ(a[t], b[t]) << t;
    }

    // Wet 0, dry 1: the input comes back unchanged.
    conv.setWetLin10(0.0f);
    std::vector<T> c(x.begin(), x.begin() + 100);
    T* one[1] = {c.data()};
    // This call also drops to one channel with wet output still queued; the zero gain has to keep
    // that output out of the result.
    conv.process(one, 100, 1);
    for (int t = 0; t < 100; ++t)
        ASSERT_EQ(c[t], static_cast<T>(x[t]));
}

TYPED_TEST(StreamTest, ChannelCountChangesAndSilence)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    constexpr int N = Conv::H * 2;
    Conv conv;
    convtest::setupWithImpulse(conv, convtest::untrimmedImpulse(400, 51u), 1, 44100, 44100.0f);
    std::vector<T> buf(N, T(0.25));
    // The buffer is processed in place: the first call replaces it with the N zeros of the
    // latency, so the second call feeds silence and returns the start of the real response.
    conv.processWet(buf.data(), N, 0, 2);
    conv.processWet(buf.data(), N, 0, 2);
    // 2 -> 1: the queued output stays, the spectra and fades are cleared.
    const int queued = conv.outQueue[0].getFilled();
    // Block calls leave no fade to observe, so a value is planted whose clearing can be seen.
    conv.fadeGain[0] = T(0.5);
    std::vector<T> one(1, T(0));
    conv.processWet(one.data(), 1, 0, 1);
    EXPECT_EQ(conv.streamChannels, 1);
    EXPECT_EQ(conv.fadeGain[0], T(0));
    // A call takes in as many samples as it gives out, so samples only change queues and the sum
    // stays the same.
    EXPECT_EQ(conv.outQueue[0].getFilled() + conv.inQueue[0].getFilled(), 3 * N / 2);
    EXPECT_NE(one[0], T(0)); // still playing the earlier output
    (void)queued;
    // 1 -> 2: queues reset, N zeros before the new result.
    std::vector<T> ones(N + 10, T(1));
    // Ten samples more than the latency, so the first new result at index N falls within this
    // call.
    conv.processWet(ones.data(), N + 10, 0, 2);
    for (int t = 0; t < N; ++t)
        ASSERT_EQ(ones[t], T(0)) << t;
    EXPECT_NE(ones[N], T(0));

    // Silence: no tail, and the per-sample path is silent for its latency.
    conv.enabled = true;
    for (int t = 0; t < 2 * N; ++t)
        conv.processWet(T(0.3), 0, 2);
    conv.silenceBuffers();
    EXPECT_EQ(conv.fadeGain[0], T(0));
    for (int t = 0; t < 3 * N / 2; ++t)
        ASSERT_NEAR(conv.processWet(T(0.3), 0, 2), T(0), 1e-9) << t; // FFT rounding only
    // Disabled: 0 and nothing moves.
    conv.enabled = false;
    // The position is compared around the call because a returned 0 alone would not show that the
    // stream stood still.
    const int pos = conv.samplePos[0];
    EXPECT_EQ(conv.processWet(T(0.3), 0, 2), T(0));
    EXPECT_EQ(conv.samplePos[0], pos);
}

TYPED_TEST(StreamTest, StreamingNeverAllocates)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    for (bool half : {false, true}) {
        Conv conv;
        std::vector<float> h(600);
        for (std::size_t i = 0; i < h.size(); ++i)
            h[i] = static_cast<float>(convtest::untrimmedImpulse(600, 61u)[i]);
        convtest::writeFloatWave(convtest::reverbDir() + "alloc.wav", h, 1, 44100);
        FFT_CONVOLVER_SET s = convtest::recordFor("alloc.wav", half);
        conv.setup(44100.0f, &s, wxString::FromUTF8(convtest::reverbDir()));
        ASSERT_TRUE(conv.isPrepared());
        conv.enabled = true;
        std::vector<T> buf(20000, T(0.1));
        T* chans[2] = {buf.data(), buf.data() + 10000};
        // Starts after the file, the setup and the buffers, which may allocate. From here to the
        // count, the code may only stream, change the gain or silence.
        kwxtest::AllocationCounter counter;
        for (int n : {1, 7, 100, 1000, 5000})
            for (int c = 0; c < 2; ++c)
                conv.processWet(buf.data(), n, c, 2);
        // Going from two channels to one and back runs the clearing and queue resets, which have
        // to manage without new memory as well.
        conv.processWet(buf.data(), 300, 0, 1);
        conv.processWet(buf.data(), 300, 0, 2);
        for (int t = 0; t < 3000; ++t)
            conv.processWet(T(0.2), t & 1, 2);
        conv.process(chans, 9000, 2);
        conv.setWetLin10(4.0f);
        conv.silenceBuffers();
        EXPECT_EQ(counter.count(), 0u) << "half rate " << half;
    }
}

// Half-rate mode runs the convolution between the sampler's two halves: the
// output of a split stream must not depend on the split.
TYPED_TEST(StreamTest, HalfRateStreamIsIndependentOfTheSplit)
{
    using Conv = TypeParam;
    using T = SampleT<Conv>;
    const auto x = convtest::randomSignal(6000, 71u);
    std::vector<std::vector<T>> outs;
    // One sample at a time is the baseline; 333 leaves a last call of 6 samples, and 4096 puts
    // most of the stream into one call.
    for (int split : {1, 333, 4096}) {
        Conv conv;
        convtest::setupWithImpulse(conv, convtest::untrimmedImpulse(900, 72u), 1, 44100, 44100.0f, "half.wav", true);
        std::vector<T> y(x.begin(), x.end());
        for (int done = 0; done < 6000; done += split)
            conv.processWet(y.data() + done, std::min(split, 6000 - done), 0, 2);
        outs.push_back(y);
    }
    // Three silent streams would agree as well, so the baseline must contain some output.
    EXPECT_GT(convtest::maxAbs(std::vector<double>(outs[0].begin(), outs[0].end())), 0.0);
    const double tol = std::is_same_v<T, float> ? 1e-6 : 1e-13;
    for (std::size_t i = 1; i < outs.size(); ++i)
        for (int t = 0; t < 6000; ++t)
            ASSERT_NEAR(outs[i][t], outs[0][t], tol) << t;
}

} // namespace
