/*
 * Checks the real-input FFT wrapper in float and double: forward and inverse against a directly
 * summed DFT, on unaligned arrays, from several threads, and with lengths it must refuse. A
 * spectrum is packed into n real slots: 0 to n/2 hold the real parts, n/2+1 to n-1 the negated
 * imaginary parts of bins 1 to n/2-1. do_ifft leaves out the factor 1/n, which rescale applies
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FFTReal.h"
#include "convolverTestUtil.h"

namespace {

template <typename T>
class FFTRealTest : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFTRealTest, Precisions);

TYPED_TEST(FFTRealTest, PackedLayoutOfUnitSampleAtOneForEightPoints)
{
    using T = TypeParam;
    FFTReal<T> fft(8);
    const T x[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    T f[8];
    fft.do_fft(f, x);
    const double r = std::sqrt(0.5);
    // Bin k of this signal is exp(-i*pi*k/4), so bin 1 has real part r in slot 1 and imaginary
    // part -r, stored as +r in slot 5.
    const double expected[8] = {1, r, 0, -r, -1, r, 1, r};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(f[k], expected[k], 1e-6) << "slot " << k;
}

// Against the defining sum, with the imaginary slots negated.
TYPED_TEST(FFTRealTest, MatchesDirectDftAndInverseIsUnscaled)
{
    using T = TypeParam;
    for (int n : {2, 4, 64, 512}) {
        FFTReal<T> fft(n);
        EXPECT_EQ(fft.get_length(), n);
        const auto xs = convtest::randomSignal(n, 7u + static_cast<unsigned>(n));
        std::vector<T> x(xs.begin(), xs.end()), f(static_cast<std::size_t>(n)), back(static_cast<std::size_t>(n));
        fft.do_fft(f.data(), x.data());
        // The inverse returns n times the input, so the allowed error grows with n as well.
        const double tol = std::is_same_v<T, float> ? 2e-4 * n : 1e-11 * n;
        for (int k = 0; k <= n / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (int t = 0; t < n; ++t) {
                re += xs[t] * std::cos(2.0 * std::numbers::pi * t * k / n);
                im -= xs[t] * std::sin(2.0 * std::numbers::pi * t * k / n);
            }
            EXPECT_NEAR(f[k], re, tol) << "n " << n << " bin " << k;
            // Bins 0 and n/2 are purely real and have no imaginary slot; for k = n/2 the index n/2
            // + k would be n, one past the end.
            if (k > 0 && k < n / 2) {
                EXPECT_NEAR(f[n / 2 + k], -im, tol) << "n " << n << " bin " << k;
            }
        }
        fft.do_ifft(f.data(), back.data());
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR(back[t], n * xs[t], tol) << "n " << n << " sample " << t;
        fft.rescale(back.data());
        EXPECT_NEAR(back[1], xs[1], tol / n);
    }
}

TYPED_TEST(FFTRealTest, UnalignedArraysGiveTheSameResult)
{
    using T = TypeParam;
    constexpr int n = 128;
    FFTReal<T> fft(n);
    const auto xs = convtest::randomSignal(n, 3u);
    std::vector<T> store(2 * n + 2), f1(n), f2(n);
    T* odd = store.data() + 1;
    for (int t = 0; t < n; ++t)
        odd[t] = static_cast<T>(xs[t]);
    std::vector<T> aligned(odd, odd + n);
    fft.do_fft(f1.data(), aligned.data());
    fft.do_fft(f2.data(), odd);
    EXPECT_EQ(f1, f2);
    fft.do_ifft(f1.data(), odd);
    // f1 is read a second time here, so the match also needs do_ifft to leave its input unchanged.
    fft.do_ifft(f1.data(), aligned.data());
    for (int t = 0; t < n; ++t)
        EXPECT_EQ(odd[t], aligned[t]);
}

// Objects made and used on several threads at once agree with one made alone.
TEST(FFTReal, ThreadsShareThePlanner)
{
    const auto xs = convtest::randomSignal(1024, 4u);
    std::vector<double> reference(1024);
    {
        FFTReal<double> fft(1024);
        fft.do_fft(reference.data(), xs.data());
    }
    // One int per thread, not vector<bool>, whose packed bits would make writes from different
    // threads race.
    std::vector<int> ok(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                FFTReal<float> other(256L << (round % 4)); // plans of several lengths at once
                FFTReal<double> fft(1024);
                std::vector<double> f(1024);
                fft.do_fft(f.data(), xs.data());
                if (f != reference)
                    return;
            }
            ok[t] = 1;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

TEST(FFTReal, RefusesLengthsThatAreNotPowersOfTwo)
{
    // 1 is refused although it is 2^0; the shortest length used above is 2.
    for (long n : {0L, 1L, 3L, 100L, -8L})
        EXPECT_THROW(FFTReal<float>{n}, std::invalid_argument) << n;
}

} // namespace
