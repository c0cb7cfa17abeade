/*
 * Checks the kernels that multiply packed spectra and add the products over several partitions to
 * a running result. The scalar kernel is first compared with ordinary complex arithmetic and then
 * serves as the reference for the vector kernels, which must match it exactly. The pair and triple
 * forms update two or three results in one call from a single pointer list, where each older
 * result starts one entry further on, and must equal separate accumulate calls.
 */
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "kwxSpectralMac.h"
#include "convolverTestUtil.h"

namespace {

template <typename T>
class SpectralMacTest : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SpectralMacTest, Precisions);

// Packed spectra as complex bins, for the reference product.
template <typename T>
std::complex<double> bin(const std::vector<T>& s, int n, int k)
{
    // These two bins are purely real. Reading an imaginary part for them would fetch slot n/2,
    // which is the real part of bin n/2, or slot n, past the end.
    if (k == 0 || k == n / 2)
        return {static_cast<double>(s[k]), 0.0};
    // Slot n/2 + k holds the negated imaginary part, so the sign is turned back; for n = 64, bin 5
    // uses slots 5 and 37.
    return {static_cast<double>(s[k]), -static_cast<double>(s[n / 2 + k])};
}

TYPED_TEST(SpectralMacTest, ScalarTwinIsTheComplexProductSum)
{
    using T = TypeParam;
    constexpr int n = 64, parts = 3;
    std::vector<std::vector<T>> a, b;
    std::vector<const T*> pa, pb;
    for (int p = 0; p < parts; ++p) {
        auto ra = convtest::randomSignal(n, 10u + p), rb = convtest::randomSignal(n, 20u + p);
        a.emplace_back(ra.begin(), ra.end());
        b.emplace_back(rb.begin(), rb.end());
    }
    // The lists hold bare addresses, so a and b must outlive the calls below.
    for (int p = 0; p < parts; ++p) {
        pa.push_back(a[p].data());
        pb.push_back(b[p].data());
    }
    // accumulate adds to what is there, so the plain product sum needs a zeroed target.
    std::vector<T> q(n, T(0));
    kwxSpectralMac<T>::accumulate(q.data(), pa.data(), pb.data(), parts, n, kwxMacKernel::scalar);
    for (int k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0.0;
        for (int p = 0; p < parts; ++p)
            sum += bin(a[p], n, k) * bin(b[p], n, k);
        const auto got = bin(q, n, k);
        EXPECT_NEAR(got.real(), sum.real(), 1e-5);
        EXPECT_NEAR(got.imag(), sum.imag(), 1e-5);
    }
}

// Every vector kernel must reproduce the scalar twin bit for bit.
TYPED_TEST(SpectralMacTest, VectorKernelsEqualScalarTwinExactly)
{
    using T = TypeParam;
    for (int n : {128, 512}) {
        // Odd and even partition counts, so that a kernel taking partitions in groups must also
        // handle the remainder.
        for (int parts : {1, 2, 3, 8}) {
            std::vector<std::vector<T>> a, b;
            std::vector<const T*> pa, pb;
            for (int p = 0; p < parts; ++p) {
                auto ra = convtest::randomSignal(n, 100u + p), rb = convtest::randomSignal(n, 200u + p);
                a.emplace_back(ra.begin(), ra.end());
                b.emplace_back(rb.begin(), rb.end());
            }
            for (int p = 0; p < parts; ++p) {
                pa.push_back(a[p].data());
                pb.push_back(b[p].data());
            }
            // A non-zero start shows that the old contents are kept and enter the rounding just as
            // in the scalar kernel.
            const auto start = convtest::randomSignal(n, 5u);
            std::vector<T> reference(start.begin(), start.end());
            kwxSpectralMac<T>::accumulate(reference.data(), pa.data(), pb.data(), parts, n, kwxMacKernel::scalar);
            for (kwxMacKernel k : {kwxMacKernel::sse2, kwxMacKernel::avx, kwxMacKernel::automatic}) {
                // A kernel this machine lacks is skipped, so a pass here does not cover it.
                if (!kwxSpectralMac<T>::supported(k))
                    continue;
                // Each kernel needs a fresh copy, since the call adds to its target.
                std::vector<T> q(start.begin(), start.end());
                kwxSpectralMac<T>::accumulate(q.data(), pa.data(), pb.data(), parts, n, k);
                EXPECT_EQ(q, reference) << "kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
            }
        }
    }
}

// The pair and triple kernels give each block exactly what its own accumulate
// call gives, with every kernel, for odd and even partition counts.
TYPED_TEST(SpectralMacTest, PairAndTripleKernelsEqualSingleCallsExactly)
{
    using T = TypeParam;
    for (int n : {128, 512}) {
        for (int parts : {1, 2, 3, 8}) {
            std::vector<std::vector<T>> a, b;
            std::vector<const T*> pa, pb;
            // The oldest of three results reads entries 2 to parts + 1, hence parts + 2 spectra:
            // with parts = 3 the newest uses a[0] to a[2] and the oldest a[2] to a[4].
            for (int p = 0; p <= parts + 1; ++p) {
                auto ra = convtest::randomSignal(n, 300u + p);
                a.emplace_back(ra.begin(), ra.end());
            }
            for (int p = 0; p < parts; ++p) {
                auto rb = convtest::randomSignal(n, 400u + p);
                b.emplace_back(rb.begin(), rb.end());
            }
            for (int p = 0; p <= parts + 1; ++p)
                pa.push_back(a[p].data());
            for (int p = 0; p < parts; ++p)
                pb.push_back(b[p].data());
            // Different starting values per result expose kernels that swap or mix their targets.
            const auto s0 = convtest::randomSignal(n, 6u), s1 = convtest::randomSignal(n, 7u);
            const auto s2 = convtest::randomSignal(n, 8u);
            std::vector<T> newer(s0.begin(), s0.end()), older(s1.begin(), s1.end()), oldest(s2.begin(), s2.end());
            kwxSpectralMac<T>::accumulate(newer.data(), pa.data(), pb.data(), parts, n, kwxMacKernel::scalar);
            kwxSpectralMac<T>::accumulate(older.data(), pa.data() + 1, pb.data(), parts, n, kwxMacKernel::scalar);
            kwxSpectralMac<T>::accumulate(oldest.data(), pa.data() + 2, pb.data(), parts, n, kwxMacKernel::scalar);
            for (kwxMacKernel k :
                 {kwxMacKernel::scalar, kwxMacKernel::sse2, kwxMacKernel::avx, kwxMacKernel::automatic}) {
                if (!kwxSpectralMac<T>::supported(k))
                    continue;
                std::vector<T> q0(s0.begin(), s0.end()), q1(s1.begin(), s1.end());
                // Only the head of the list is passed; q1 is fed from pa[1] onward by the kernel
                // itself.
                kwxSpectralMac<T>::accumulatePair(q0.data(), q1.data(), pa.data(), pb.data(), parts, n, k);
                EXPECT_EQ(q0, newer) << "kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
                EXPECT_EQ(q1, older) << "kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
                std::vector<T> r0(s0.begin(), s0.end()), r1(s1.begin(), s1.end()), r2(s2.begin(), s2.end());
                kwxSpectralMac<T>::accumulateTriple(r0.data(), r1.data(), r2.data(), pa.data(), pb.data(), parts, n,
                                                    k);
                EXPECT_EQ(r0, newer) << "triple, kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
                EXPECT_EQ(r1, older) << "triple, kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
                EXPECT_EQ(r2, oldest) << "triple, kernel " << static_cast<int>(k) << " n " << n << " parts " << parts;
            }
        }
    }
}

} // namespace
