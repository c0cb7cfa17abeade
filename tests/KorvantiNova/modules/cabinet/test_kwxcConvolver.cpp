/*
 * Tests a two-channel FIR convolver in float and double. set(), or the constructor that reads a
 * file, trims, converts and normalises an impulse; the tests then read the stored taps back with
 * impulseAt() and compute the expected output from those, so errors of the preparation and of the
 * convolution stay apart. Output comes sample by sample from inline_process() or in place from
 * processBlock(), and the two may be mixed because they share one history per channel.
 * partitionFrom has to be set before set(), which picks the direct or the FFT form; dot and dot8
 * are replaced after it.
 */
#include "cabinetTestKit.h"
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "kwxcConvolver.h"
#include "kwxcConvolverDot.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <wx/file.h>
#include <limits>

namespace {

// Has no state of its own; it carries the type parameter, from which the tests take their sample
// type T and the matching Q.
template <typename E>
class FirTest : public ::testing::Test
{
};
struct F32
{
    using T = float;
    static constexpr int Q = 0;
};
struct F64
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<F32, F64>;
TYPED_TEST_SUITE(FirTest, Engines);

// Trim threshold in dB for tests that need all taps: an impulse whose first and last samples are
// not 0 keeps its length.
constexpr float kNoTrim = -FLT_MAX;

template <typename T>
std::vector<T> cast(const std::vector<double>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// Naive convolution in double of x with h.
std::vector<double> naive(const std::vector<double>& h, const std::vector<double>& x)
{
    // Same length as x: samples before the start count as silence and the tail after the last
    // input is dropped. The condition k <= n also keeps the unsigned n - k from wrapping.
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
        for (std::size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += h[k] * x[n - k];
    return y;
}

} // namespace

TYPED_TEST(FirTest, NormalisesEachChannel)
{
    using T = typename TypeParam::T;
    struct Case
    {
        std::vector<double> in;
        std::vector<double> out;
    };
    const Case cases[] = {
        {{2, 0, 2}, {0.5, 0, 0.5}},
        {{0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
        {{1, -1}, {1, -1}},
        {{-3, 1}, {-1, 1.0 / 3}}, // g = (4 + 2) / 2
    };
    for (const Case& c : cases) {
        kwxcConvolver<T, TypeParam::Q> fir;
        const std::vector<T> s = cast<T>(c.in);
        ASSERT_TRUE(fir.set(s.data(), static_cast<int>(s.size()), 1, 44100.0f, 44100.0f, kNoTrim));
        ASSERT_EQ(fir.getLength(), static_cast<int>(c.out.size()));
        double absSum = 0, sum = 0;
        for (double v : c.in) {
            absSum += std::fabs(v);
            sum += v;
        }
        // Mean of the sum of magnitudes and the magnitude of the sum. {2, 0, 2} gives (4 + 4) / 2
        // = 4, hence 0.5; {1, -1} gives (2 + 0) / 2 = 1 and stays as it is.
        const double g = (absSum + std::fabs(sum)) / 2;
        for (std::size_t k = 0; k < c.out.size(); ++k) {
            // For float this is an exact comparison: both sides are floats widened to double, and
            // one float step is far more than the 4 double steps EXPECT_DOUBLE_EQ accepts. The
            // expected value therefore multiplies by 1 / g in double and rounds to T once, at the
            // end.
            EXPECT_DOUBLE_EQ(double(fir.impulseAt(0, int(k))), double(T(c.in[k] * (1.0 / g))));
            EXPECT_EQ(fir.impulseAt(1, int(k)), fir.impulseAt(0, int(k))); // mono: same impulse twice
        }
    }
}

TYPED_TEST(FirTest, ExampleValuesAreExact)
{
    using T = typename TypeParam::T;
    kwxcConvolver<T, TypeParam::Q> fir;
    const T s[] = {2, 0, 2};
    // The gain is 4 and the factor 0.25 a power of two, so nothing is rounded in either type. The
    // 0 in the middle is under the threshold but stays, since trimming works from the ends.
    ASSERT_TRUE(fir.set(s, 3, 1, 48000.0f, 48000.0f, -32.0f));
    EXPECT_EQ(fir.impulseAt(0, 0), T(0.5));
    EXPECT_EQ(fir.impulseAt(0, 1), T(0));
    EXPECT_EQ(fir.impulseAt(0, 2), T(0.5));
}

TYPED_TEST(FirTest, TrimsBothChannelsTogether)
{
    using T = typename TypeParam::T;
    // -32 dB is about 0.0248.
    struct Case
    {
        std::vector<double> stereo; // interleaved
        int length;
    };
    // Frames are kept from the first to the last one in which either channel is above the
    // threshold. In the second case channel 1 is loud in frame 1 and channel 0 in frame 2, so 2
    // frames remain. A single remaining frame counts as none. The last case shows that the level
    // is absolute and taken before normalising: 0.02 is the peak there and still too quiet.
    const Case cases[] = {
        {{0.01, 0.0, 0.5, 0.0, 0.2, 0.0, 0.3, 0.0, 0.001, 0.0}, 3},  // quiet ends cut
        {{0.0, 0.0, 0.0, 0.9, 0.5, 0.0, 0.0, 0.0}, 2},               // channel 1 starts earlier
        {{0.0, 0.0, 0.5, 0.0, 0.0, 0.0}, 0},                         // a single loud sample
        {{0.01, 0.01, 0.02, 0.0}, 0},                                // nothing above the threshold
    };
    for (const Case& c : cases) {
        kwxcConvolver<T, TypeParam::Q> fir;
        const std::vector<T> s = cast<T>(c.stereo);
        kwxLogAndMessageCapture log;
        // An impulse that trims to nothing is still accepted: true with length 0, and no trim line
        // in the log.
        EXPECT_TRUE(fir.set(s.data(), static_cast<int>(s.size()) / 2, 2, 44100.0f, 44100.0f, -32.0f));
        EXPECT_EQ(fir.getLength(), c.length);
        EXPECT_EQ(log.count(ULX_LOG_VERBOSE, "Triming impulse file to " + std::to_string(c.length) + " samples"),
                  c.length > 0 ? 1 : 0);
    }
    // Samples that are not finite (a damaged file) count as silence.
    {
        kwxcConvolver<T, TypeParam::Q> fir;
        // The NaN at the front is cut like a zero and the infinity inside becomes 0, so 0.5, 0,
        // 0.25 remain. Summed as they are, they would make the gain, and through it the taps, not
        // finite.
        const T s[] = {std::numeric_limits<T>::quiet_NaN(), T(0.5), std::numeric_limits<T>::infinity(), T(0.25)};
        ASSERT_TRUE(fir.set(s, 4, 1, 44100.0f, 44100.0f, -32.0f));
        ASSERT_EQ(fir.getLength(), 3);
        EXPECT_EQ(fir.impulseAt(0, 1), T(0));
        EXPECT_TRUE(std::isfinite(double(fir.impulseAt(0, 0))));
    }
    // The lowest float as threshold cuts only exact zeros.
    kwxcConvolver<T, TypeParam::Q> fir;
    const T s[] = {0, 1e-30f, 0.5, 1e-30f, 0};
    ASSERT_TRUE(fir.set(s, 5, 1, 44100.0f, 44100.0f, kNoTrim));
    EXPECT_EQ(fir.getLength(), 3);
}

TYPED_TEST(FirTest, ResampledLengthsAndLimits)
{
    using T = typename TypeParam::T;
    const std::vector<double> noise = kvnNoise(1000, 7);
    const std::vector<T> s = cast<T>(noise);
    struct Case
    {
        int frames;
        float fileRate, rate;
        bool accepted;
        int length;
    };
    // Lengths are frames * rate / fileRate rounded down: 1000 * 48000 / 44100 = 1088.4 gives 1088,
    // and 2 * 44100 / 96000 = 0.9 gives an accepted but empty impulse. NaN has a case of its own
    // because it compares false with both limits of a range.
    const Case cases[] = {
        {1000, 48000.0f, 48000.0f, true, 1000}, {1000, 44100.0f, 48000.0f, true, 1088},
        {2, 96000.0f, 44100.0f, true, 0},      {1000, 1.0f, 48000.0f, false, 0}, // 48 million frames
        {1000, 0.0f, 48000.0f, false, 0},      {1000, 2e6f, 48000.0f, false, 0},
        {1000, std::numeric_limits<float>::quiet_NaN(), 48000.0f, false, 0},
    };
    for (const Case& c : cases) {
        kwxcConvolver<T, TypeParam::Q> fir;
        EXPECT_EQ(fir.set(s.data(), c.frames, 1, c.fileRate, c.rate, kNoTrim), c.accepted) << c.fileRate;
        EXPECT_EQ(fir.getLength(), c.length) << c.fileRate;
    }
}

// Impulses that cannot describe a cabinet are refused as failed loads: rates
// below 8 kHz, and samples so large that the converted taps are not finite.
TYPED_TEST(FirTest, UnusableImpulsesAreRefused)
{
    using T = typename TypeParam::T;
    std::vector<float> huge(64), plain(23);
    // The largest float is about 3.4e38, so an overshoot to 1.39 * 3.0e38 = 4.2e38 no longer fits.
    for (int i = 0; i < 64; ++i)
        huge[i] = i % 3 == 1 ? 3.0e38f : -3.0e38f; // overshoots by 39 % between equal neighbours
    for (int i = 0; i < 23; ++i)
        plain[i] = static_cast<float>(std::exp(-i / 4.0) * std::cos(i * 0.7));
    // Converting the huge impulse overflows a float; a double holds it.
    const bool hugeFits = sizeof(T) == sizeof(double);
    struct Case
    {
        const char* what;
        const std::vector<float>* samples;
        int fileRate;
        bool accepted;
        int length;
    };
    // In the first case float refuses, while double accepts and gets 64 * 48000 / 44100 = 69.7, so
    // 69 taps. The second has the same samples but needs no conversion, so nothing overshoots and
    // both types accept it. 7999 and 8000 Hz pin the lower limit, which itself is allowed; 23
    // frames at 8000 Hz become 23 * 6 = 138.
    const Case cases[] = {
        {"huge samples, converted", &huge, 44100, hugeFits, hugeFits ? 69 : 0},
        {"huge samples, same rate", &huge, 48000, true, 64},
        {"1 Hz", &plain, 1, false, 0},
        {"8 Hz", &plain, 8, false, 0},
        {"7999 Hz", &plain, 7999, false, 0},
        {"8000 Hz", &plain, 8000, true, 138},
    };
    const wxString dir = kvnTestSharedDir();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<T> s(c.samples->begin(), c.samples->end());
        kwxcConvolver<T, TypeParam::Q> fir;
        EXPECT_EQ(fir.set(s.data(), static_cast<int>(s.size()), 1, float(c.fileRate), 48000.0f, kNoTrim), c.accepted);
        EXPECT_EQ(fir.getLength(), c.length);
        for (int k = 0; k < fir.getLength(); ++k)
            ASSERT_TRUE(std::isfinite(double(fir.impulseAt(0, k)))) << k;

        // The same impulse as a file: refused files are marked unusable.
        const wxString path = dir + wxString::Format("/refused-%d.wav", n++);
        ASSERT_TRUE(kvnWriteWave(path, *c.samples, 1, c.fileRate));
        kwxLogAndMessageCapture log;
        kwxcConvolver<T, TypeParam::Q> loaded(path, 48000.0f, kNoTrim);
        EXPECT_EQ(loaded.getLength(), c.length);
        EXPECT_EQ(loaded.unusableFile(), !c.accepted);
        EXPECT_EQ(log.count(ULX_LOG_ERROR, "Could not open file"), c.accepted ? 0 : 1);
    }
    kwxcConvolver<T, TypeParam::Q> missing(dir + "/no-such-impulse.wav", 48000.0f, kNoTrim);
    // A missing file also leaves an empty object, but it is not marked: the mark is for files that
    // were there and could not be used.
    EXPECT_FALSE(missing.unusableFile());
    // A file that is there but no RIFF file is refused and reported.
    {
        wxFile text(dir + "/not-riff.wav", wxFile::write);
        ASSERT_TRUE(text.IsOpened());
        text.Write(wxString("A shopping list, not an impulse response.\n"));
    }
    kwxLogAndMessageCapture log;
    kwxcConvolver<T, TypeParam::Q> notRiff(dir + "/not-riff.wav", 48000.0f, kNoTrim);
    EXPECT_TRUE(notRiff.unusableFile());
    EXPECT_EQ(notRiff.getLength(), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].text.find("Could not load file"), std::string::npos);
}

TYPED_TEST(FirTest, ConvolutionMatchesNaiveSum)
{
    using T = typename TypeParam::T;
    constexpr int L = 77;
    const std::vector<double> h0 = kvnNoise(L, 1), h1 = kvnNoise(L, 2);
    std::vector<T> stereo(2 * L);
    for (int i = 0; i < L; ++i) {
        stereo[2 * i] = T(h0[i]);
        stereo[2 * i + 1] = T(h1[i]);
    }
    kwxcConvolver<T, TypeParam::Q> fir;
    ASSERT_TRUE(fir.set(stereo.data(), L, 2, 44100.0f, 44100.0f, kNoTrim));
    ASSERT_EQ(fir.getLength(), L);
    std::vector<double> n0(L), n1(L);
    for (int k = 0; k < L; ++k) {
        n0[k] = double(fir.impulseAt(0, k));
        n1[k] = double(fir.impulseAt(1, k));
    }
    const std::vector<double> x0 = kvnNoise(400, 3), x1 = kvnNoise(400, 4);
    const std::vector<double> y0 = naive(n0, x0), y1 = naive(n1, x1);
    const double tol = sizeof(T) == 4 ? 2e-5 : 1e-12;
    for (int i = 0; i < 400; ++i) {
        // The channels take turns sample by sample with different input and taps, so a history
        // shared by mistake would show at once.
        EXPECT_NEAR(double(fir.inline_process(T(x0[i]), 0)), y0[i], tol) << i;
        EXPECT_NEAR(double(fir.inline_process(T(x1[i]), 1)), y1[i], tol) << i;
    }
}

TYPED_TEST(FirTest, UnitImpulseGivesTheImpulseAndDenormalsFlush)
{
    using T = typename TypeParam::T;
    // The gain is (0.9375 + 0.4375) / 2 = 0.6875, so tap 0 is 0.727. In the last check below, the
    // smallest normal number times this tap therefore falls under the normal range.
    const T s[] = {0.5, -0.25, 0.125, 0.0625};
    kwxcConvolver<T, TypeParam::Q> fir;
    ASSERT_TRUE(fir.set(s, 4, 1, 44100.0f, 44100.0f, kNoTrim));
    // With one nonzero sample in the history the sum has a single nonzero term, so the output
    // equals the tap exactly and no tolerance is needed.
    EXPECT_EQ(fir.inline_process(T(1), 0), fir.impulseAt(0, 0));
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(fir.inline_process(T(0), 0), fir.impulseAt(0, k));
    // A denormal input is stored as 0, so the output is exactly 0.
    const T tiny = std::numeric_limits<T>::denorm_min();
    // Uses channel 1, whose history is still all zero; 8 calls are twice the impulse length, so a
    // stored denormal would reach all four taps.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fir.inline_process(tiny, 1), T(0));
    // An output below the normal range is returned as 0.
    EXPECT_EQ(fir.inline_process(std::numeric_limits<T>::min(), 1), T(0));
}

TYPED_TEST(FirTest, ProcessingDoesNotAllocate)
{
    using T = typename TypeParam::T;
    const std::vector<T> s = cast<T>(kvnNoise(1024, 9));
    kwxcConvolver<T, TypeParam::Q> fir;
    ASSERT_TRUE(fir.set(s.data(), 1024, 1, 48000.0f, 48000.0f, kNoTrim));
    kwxtest::AllocationCounter counter;
    T acc = 0;
    for (int i = 0; i < 3000; ++i)
        acc += fir.inline_process(T(i % 7) * T(0.1), i & 1);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(double(acc)));
}

TYPED_TEST(FirTest, VectorSumsMatchTheScalarTwin)
{
    using T = typename TypeParam::T;
    const std::vector<T> a = cast<T>(kvnNoise(310, 11)), b = cast<T>(kvnNoise(310, 12));
    // Moves the start of the data by one element at a time, so the vector forms also get pointers
    // that are not aligned to a vector.
    for (int off = 0; off < 3; ++off) {
        for (int n : {0, 1, 3, 7, 8, 15, 16, 31, 32, 33, 63, 64, 65, 100, 255, 297}) {
            const double ref = double(kwxFirDotScalar<T>(a.data() + off, b.data() + off, n));
            double bound = 0;
            for (int i = 0; i < n; ++i)
                bound += std::fabs(double(a[off + i]) * double(b[off + i]));
            // Adding in another order changes the rounding in proportion to the sum of magnitudes,
            // not to the result, which can cancel to almost 0. The 1e-30 leaves room when bound is
            // 0, as with n = 0.
            const double tol = bound * (sizeof(T) == 4 ? 1e-6 : 1e-15) + 1e-30;
            EXPECT_NEAR(double(kwxFirDotPortable<T>(a.data() + off, b.data() + off, n)), ref, tol) << n;
            // Without this check the AVX2 instructions would end the test on a processor that
            // lacks them.
            if (kwxFirHasAvx2()) {
                EXPECT_NEAR(double(kwxFirDotAvx2<T>(a.data() + off, b.data() + off, n)), ref, tol) << n;
            }
        }
    }
}

TYPED_TEST(FirTest, BlocksMatchSingleSamples)
{
    using T = typename TypeParam::T;
    const double tol = sizeof(T) == 4 ? 1e-5 : 1e-12;
    for (int L : {2, 3, 4, 5, 8, 77, 300}) {
        const std::vector<T> h = cast<T>(kvnNoise(L, 20 + L));
        kwxcConvolver<T, TypeParam::Q> single, block;
        ASSERT_TRUE(single.set(h.data(), L, 1, 44100.0f, 44100.0f, kNoTrim));
        ASSERT_TRUE(block.set(h.data(), L, 1, 44100.0f, 44100.0f, kNoTrim));
        ASSERT_EQ(block.getLength(), L);
        block.dot = &kwxFirDotScalar<T>;
        single.dot = &kwxFirDotScalar<T>;
        const std::vector<double> x = kvnNoise(1000, 30 + L);
        std::vector<T> y(x.begin(), x.end());
        // Blocks of every size from 1 to 13 in turn, on channel 1.
        for (int at = 0, n = 1; at < 1000; at += n, n = n % 13 + 1) {
            // One round of sizes covers 91 samples. After ten rounds and the sizes 1 to 12, at is
            // 988, so the last block is cut from 13 to 12 samples.
            const int len = std::min(n, 1000 - at);
            block.processBlock(y.data() + at, len, 1);
        }
        for (int i = 0; i < 1000; ++i)
            EXPECT_NEAR(double(y[i]), double(single.inline_process(T(x[i]), 1)), tol) << L << " " << i;
    }
}

TYPED_TEST(FirTest, ReadsFilesAndRefusesBadOnes)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    // Mono file at the processing rate, encoded: read whole.
    std::vector<float> mono = {0.0f, 0.5f, 0.25f, -0.25f, 0.0f};
    ASSERT_TRUE(kvnWriteWave(dir + "/fir/mono.ewav", mono, 1, 48000, 7));
    {
        kwxLogAndMessageCapture log;
        kwxcConvolver<T, TypeParam::Q> fir(dir + "/fir/mono.ewav", 48000.0f, -32.0f);
        EXPECT_EQ(fir.getLength(), 3);
        EXPECT_EQ(log.count(ULX_LOG_VERBOSE, "Loading impulse file with 5 impulses."), 1);
        EXPECT_EQ(log.count(ULX_LOG_VERBOSE, "Triming impulse file to 3 samples"), 1);
        // The magnitudes sum to 1 and the values to 0.5, so the gain is 0.75.
        EXPECT_EQ(fir.impulseAt(0, 0), T(0.5) / T(0.75));
        EXPECT_TRUE(log.messages.empty());
    }
    // A long file is read up to frame 100,000.
    std::vector<float> longFile(150000, 0.25f);
    ASSERT_TRUE(kvnWriteWave(dir + "/fir/long.wav", longFile, 1, 44100));
    {
        kwxLogAndMessageCapture log;
        kwxcConvolver<T, TypeParam::Q> fir(dir + "/fir/long.wav", 44100.0f, -32.0f);
        // 0.25 is above the threshold throughout, so trimming removes nothing and the length shows
        // the read limit alone.
        EXPECT_EQ(fir.getLength(), 100000);
        EXPECT_EQ(log.count(ULX_LOG_VERBOSE, "Loading impulse file with 100000 impulses."), 1);
    }
    // Missing and non-RIFF files: empty object, an error line and a message.
    for (const char* bad : {"/fir/missing.wav", "/fir/text.wav"}) {
        if (wxString(bad) == "/fir/text.wav") {
            wxFile f(dir + bad, wxFile::write);
            f.Write("this is not a wave file at all");
        }
        kwxLogAndMessageCapture log;
        kwxcConvolver<T, TypeParam::Q> fir(dir + bad, 48000.0f, -32.0f);
        EXPECT_EQ(fir.getLength(), 0);
        EXPECT_EQ(log.count(ULX_LOG_ERROR, "Could not open file"), 1) << bad;
        EXPECT_EQ(log.messages.size(), 1u) << bad;
    }
}

TYPED_TEST(FirTest, EightOutputSumsMatchTheScalarTwin)
{
    using T = typename TypeParam::T;
    const double eps = std::numeric_limits<T>::epsilon();
    const std::vector<T> a = cast<T>(kvnNoise(340, 13)), b = cast<T>(kvnNoise(340, 14));
    // Starts at 3 because output m reads pa[i - m % 4], up to three elements before the pointer.
    for (int off = 3; off < 6; ++off) {
        for (int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 40, 100, 297}) {
            const T* pa = a.data() + off;
            const T* pb = b.data() + off;
            T ref[8], portable[8], avx[8];
            kwxFirDot8Scalar<T>(pa, pb, n, ref);
            kwxFirDot8Portable<T>(pa, pb, n, portable);
            if (kwxFirHasAvx2())
                kwxFirDot8Avx2<T>(pa, pb, n, avx);
            for (int m = 0; m < 8; ++m) {
                // Tap shift m % 4, history shift the rest, summed in double.
                const int sh = m % 4;
                double exact = 0, bound = 0;
                for (int i = 0; i < n; ++i) {
                    // For m = 6 the taps move back by 2 and the history forward by 4, a distance
                    // of 6 in all. So the eight sums need just four tap positions and two history
                    // positions, 0 and 4.
                    const double p = double(pa[i - sh]) * double(pb[i + m - sh]);
                    exact += p;
                    bound += std::fabs(p);
                }
                // Any order of n additions of rounded products stays within
                // (n + 1) eps of the sum of magnitudes.
                const double tol = (n + 1) * eps * bound + 1e-300;
                EXPECT_NEAR(double(ref[m]), exact, tol) << n << " " << m;
                // Twice tol, since both sums may be off from the exact one by tol, in opposite
                // directions.
                EXPECT_NEAR(double(portable[m]), double(ref[m]), 2 * tol) << n << " " << m;
                if (kwxFirHasAvx2()) {
                    EXPECT_NEAR(double(avx[m]), double(ref[m]), 2 * tol) << n << " " << m;
                }
            }
        }
    }
}

// Blocks of every size, single samples in between, both channels with their own
// impulses, lengths around the grouping of eight, each form of the grouped sum:
// the naive sum within the rounding bound of the summed magnitudes.
TYPED_TEST(FirTest, BlocksMatchNaiveConvolution)
{
    using T = typename TypeParam::T;
    const double eps = std::numeric_limits<T>::epsilon();
    constexpr int N = 3000;
    const kwxFirDot8Fn<T> forms[] = {&kwxFirDot8Scalar<T>, &kwxFirDot8Portable<T>, kwxFirBestDot8<T>()};
    for (int L : {2, 7, 8, 9, 16, 63, 1027}) {
        for (kwxFirDot8Fn<T> form : forms) {
            const std::vector<double> h0 = kvnNoise(L, 40 + L), h1 = kvnNoise(L, 41 + L);
            std::vector<T> stereo(2 * static_cast<std::size_t>(L));
            for (int i = 0; i < L; ++i) {
                stereo[2 * i] = T(h0[i]);
                stereo[2 * i + 1] = T(h1[i]);
            }
            kwxcConvolver<T, TypeParam::Q> fir;
            ASSERT_TRUE(fir.set(stereo.data(), L, 2, 48000.0f, 48000.0f, kNoTrim));
            ASSERT_EQ(fir.getLength(), L);
            fir.dot8 = form;
            std::vector<double> h[2] = {std::vector<double>(L), std::vector<double>(L)};
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < L; ++k)
                    h[c][k] = double(fir.impulseAt(c, k));
            std::vector<double> x[2] = {kvnNoise(N, 50 + L), kvnNoise(N, 51 + L)};
            std::vector<T> y[2];
            for (int c = 0; c < 2; ++c) {
                // Rounds the input to T first, so the reference sees the very values the convolver
                // gets and input rounding is not counted as error.
                for (double& v : x[c])
                    v = double(T(v));
                y[c].assign(x[c].begin(), x[c].end());
            }
            // Channel 0 in blocks of 1 .. 37 with a single sample after each
            // block; channel 1 in blocks of 256, as the cabinet module runs it.
            for (int at = 0, n = 1; at < N; n = n % 37 + 1) {
                const int len = std::min(n, N - at);
                fir.processBlock(y[0].data() + at, len, 0);
                at += len;
                if (at < N) {
                    // A single sample between blocks has to find the history the block left and
                    // leave it right for the next block.
                    y[0][at] = fir.inline_process(y[0][at], 0);
                    ++at;
                }
            }
            for (int at = 0; at < N; at += 256)
                fir.processBlock(y[1].data() + at, std::min(256, N - at), 1);
            for (int c = 0; c < 2; ++c) {
                const std::vector<double> ref = naive(h[c], x[c]);
                for (int i = 0; i < N; ++i) {
                    double bound = 0;
                    for (int k = 0; k < L && k <= i; ++k)
                        bound += std::fabs(h[c][k] * x[c][i - k]);
                    // The first part grows with the number of terms. The second covers results
                    // below the normal range, which come back as 0 while the reference keeps them.
                    const double tol = (L + 16) * eps * bound + 2 * double(std::numeric_limits<T>::min());
                    ASSERT_NEAR(double(y[c][i]), ref[i], tol) << L << " " << c << " " << i;
                }
            }
        }
    }
}

TYPED_TEST(FirTest, BlockProcessingDoesNotAllocate)
{
    using T = typename TypeParam::T;
    const std::vector<T> s = cast<T>(kvnNoise(1024, 9));
    kwxcConvolver<T, TypeParam::Q> fir;
    ASSERT_TRUE(fir.set(s.data(), 1024, 1, 48000.0f, 48000.0f, kNoTrim));
    std::vector<T> buffer(256, T(0.25));
    kwxtest::AllocationCounter counter;
    for (int k = 0; k < 20; ++k)
        fir.processBlock(buffer.data(), 250 - k, k & 1);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(double(buffer[0])));
}

// Long impulses run through FFT partitions behind a direct head: the naive sum
// within rounding of the peak it can reach, for lengths around the partition
// edges (64, 256, 1024 and beyond), blocks of every size with single samples
// in between, and both channels with their own impulses.
TYPED_TEST(FirTest, PartitionedMatchesNaiveConvolution)
{
    using T = typename TypeParam::T;
    const double eps = std::numeric_limits<T>::epsilon();
    constexpr int N = 9000;
    // 65 and 257 lie one past an edge, 256 and 1024 on it. N is larger than the longest length, so
    // the last tap also gets to act on the output.
    for (int L : {65, 100, 256, 257, 1024, 1100, 4500, 6600}) {
        const std::vector<double> h0 = kvnNoise(L, 60 + L), h1 = kvnNoise(L, 61 + L);
        std::vector<T> stereo(2 * static_cast<std::size_t>(L));
        for (int i = 0; i < L; ++i) {
            stereo[2 * i] = T(h0[i]);
            stereo[2 * i + 1] = T(h1[i]);
        }
        kwxcConvolver<T, TypeParam::Q> fir;
        // 0 makes set() use partitions for all the lengths here; set() goes by this value, so it
        // has to be stored first.
        fir.partitionFrom = 0;
        ASSERT_TRUE(fir.set(stereo.data(), L, 2, 48000.0f, 48000.0f, kNoTrim));
        ASSERT_EQ(fir.getLength(), L);
        ASSERT_TRUE(fir.isPartitioned());
        std::vector<double> h[2] = {std::vector<double>(L), std::vector<double>(L)};
        double peak[2] = {0, 0};
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < L; ++k) {
                h[c][k] = double(fir.impulseAt(c, k));
                peak[c] += std::fabs(h[c][k]);
            }
        std::vector<double> x[2] = {kvnNoise(N, 70 + L), kvnNoise(N, 71 + L)};
        std::vector<T> y[2];
        for (int c = 0; c < 2; ++c) {
            for (double& v : x[c])
                v = double(T(v));
            y[c].assign(x[c].begin(), x[c].end());
        }
        for (int at = 0, n = 1; at < N; n = n % 101 + 1) {
            const int len = std::min(n, N - at);
            fir.processBlock(y[0].data() + at, len, 0);
            at += len;
            if (at < N) {
                y[0][at] = fir.inline_process(y[0][at], 0);
                ++at;
            }
        }
        for (int at = 0; at < N; at += 1024)
            fir.processBlock(y[1].data() + at, std::min(1024, N - at), 1);
        for (int c = 0; c < 2; ++c) {
            const std::vector<double> ref = naive(h[c], x[c]);
            double xMax = 0;
            for (double v : x[c])
                xMax = std::max(xMax, std::fabs(v));
            // An FFT spreads its rounding error over a whole block, so a quiet output can carry
            // the error of a loud one. The bound therefore uses the largest output possible, peak
            // * xMax, and not the magnitudes summed for one sample as in the direct tests.
            const double tol = 64 * eps * peak[c] * xMax;
            double worst = 0;
            for (int i = 0; i < N; ++i)
                worst = std::max(worst, std::fabs(double(y[c][i]) - ref[i]));
            EXPECT_LE(worst, tol) << L << " " << c;
        }
    }
}

// No latency: a unit impulse comes back as the impulse from the first output on.
TYPED_TEST(FirTest, PartitionedUnitImpulseHasNoDelay)
{
    using T = typename TypeParam::T;
    constexpr int L = 3000;
    const std::vector<T> s = cast<T>(kvnNoise(L, 80));
    kwxcConvolver<T, TypeParam::Q> fir;
    fir.partitionFrom = 1000;
    ASSERT_TRUE(fir.set(s.data(), L, 1, 48000.0f, 48000.0f, kNoTrim));
    ASSERT_TRUE(fir.isPartitioned());
    std::vector<T> y(L + 500, T(0));
    y[0] = T(1);
    // 333 is no partition edge, so a partly filled partition has to carry over from this call to
    // the next.
    fir.processBlock(y.data(), 333, 1);
    fir.processBlock(y.data() + 333, L + 500 - 333, 1);
    const double tol = (sizeof(T) == 4 ? 1e-6 : 1e-14);
    for (int k = 0; k < L; ++k)
        ASSERT_NEAR(double(y[k]), double(fir.impulseAt(1, k)), tol) << k;
    // The response must end with its last tap; wrap-around of a circular convolution would leave
    // something here.
    for (int k = L; k < L + 500; ++k)
        ASSERT_NEAR(double(y[k]), 0.0, tol) << k;
}

TYPED_TEST(FirTest, PartitionedProcessingDoesNotAllocate)
{
    using T = typename TypeParam::T;
    const std::vector<T> s = cast<T>(kvnNoise(7000, 9));
    kwxcConvolver<T, TypeParam::Q> fir;
    fir.partitionFrom = 0;
    ASSERT_TRUE(fir.set(s.data(), 7000, 1, 48000.0f, 48000.0f, kNoTrim));
    ASSERT_TRUE(fir.isPartitioned());
    std::vector<T> buffer(1024, T(0.25));
    kwxtest::AllocationCounter counter;
    // Lengths 1024 down to 985 shift where the blocks fall against the partitions, so the FFT work
    // comes at different places within a call. The single samples afterwards take the other entry
    // to the same work.
    for (int k = 0; k < 40; ++k)
        fir.processBlock(buffer.data(), 1024 - k, k & 1);
    for (int k = 0; k < 3000; ++k)
        buffer[0] = fir.inline_process(buffer[0], 0);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(double(buffer[0])));
}

// The default length limit: long impulses of either precision take the
// partitions, short ones stay direct.
TYPED_TEST(FirTest, LengthChoosesTheForm)
{
    using T = typename TypeParam::T;
    using C = kwxcConvolver<T, TypeParam::Q>;
    // The limit itself still runs direct; one tap more switches to partitions. partitionFrom is
    // left at its default here.
    for (int L : {C::kFftFromLength, C::kFftFromLength + 1}) {
        const std::vector<T> s = cast<T>(kvnNoise(L, 90));
        C fir;
        ASSERT_TRUE(fir.set(s.data(), L, 1, 48000.0f, 48000.0f, kNoTrim));
        EXPECT_EQ(fir.isPartitioned(), L > C::kFftFromLength) << L;
    }
}
