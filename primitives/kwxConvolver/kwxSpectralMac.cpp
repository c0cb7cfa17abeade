#include "kwxSpectralMac.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KWX_MAC_X86 1
#endif

namespace {

template <typename T>
void macScalar(T* q, const T* const* a, const T* const* b, int count, int n)
{
    const int h = n / 2;
    for (int p = 0; p < count; ++p) {
        const T* A = a[p];
        const T* B = b[p];
        q[0] += A[0] * B[0];
        q[h] += A[h] * B[h];
        for (int k = 1; k < h; ++k) {
            const int r = k;
            const int i = h + k;
            q[r] += A[r] * B[r] - A[i] * B[i];
            q[i] += A[r] * B[i] + A[i] * B[r];
        }
    }
}

#ifdef KWX_MAC_X86

// B consecutive blocks in one pass over the spectra: q[j] += sum over p of
// a[p + j] * b[p]. Two partitions per pass over the accumulators, so they are
// loaded and stored half as often; the input spectrum a[p + i] meets b[p] for
// block i and b[p + 1] for block i - 1, so B + 1 input spectra and two impulse
// spectra feed 2B products per bin. Each accumulator still takes partition p
// before p + 1, as the scalar twin does. Lane 0 of the first vector pairs DC
// with Nyquist as if they were one complex bin; those two slots are restored
// and done in scalar afterwards. Written with vector extensions and forced
// inline, so that the caller's target (SSE2 or AVX) picks the instructions;
// W values of T per vector. Every loop over the blocks is unrolled, so that
// the per-block values stay in registers.
template <typename T, int W, int B>
[[gnu::always_inline]] inline void macBlocks(T* const (&blocks)[B], const T* const* a, const T* const* b, int count,
                                             int n)
{
    typedef T V __attribute__((vector_size(W * sizeof(T))));
    typedef T Unaligned __attribute__((vector_size(W * sizeof(T)), aligned(sizeof(T))));
    auto load = [](const T* at) __attribute__((always_inline)) { return V(*reinterpret_cast<const Unaligned*>(at)); };
    auto store = [](T* at, V v) __attribute__((always_inline)) { *reinterpret_cast<Unaligned*>(at) = v; };
    T* q[B];
#pragma GCC unroll 4
    for (int j = 0; j < B; ++j)
        q[j] = blocks[j];
    const int h = n / 2;
    int p = 0;
    for (; p + 1 < count; p += 2) {
        const T* A[B + 1];
#pragma GCC unroll 4
        for (int i = 0; i <= B; ++i)
            A[i] = a[p + i];
        const T* B0 = b[p];
        const T* B1 = b[p + 1];
        T dc[B], ny[B];
#pragma GCC unroll 4
        for (int j = 0; j < B; ++j) {
            dc[j] = q[j][0];
            ny[j] = q[j][h];
        }
        // The spectra of the next pass that this one does not read: the next
        // impulse pair and the two input spectra it adds (a holds count + B - 1).
        // One block is the short in-cache case, which runs best without.
        const T* F0 = b[p + 2 < count ? p + 2 : p];
        const T* F1 = b[p + 3 < count ? p + 3 : p];
        const T* F2 = a[p + B + 1 <= count + B - 2 ? p + B + 1 : p];
        const T* F3 = a[p + B + 2 <= count + B - 2 ? p + B + 2 : p];
        for (int k = 0; k < h; k += W) {
            if constexpr (B > 1) {
                _mm_prefetch(reinterpret_cast<const char*>(F0 + 2 * k), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(F1 + 2 * k), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(F2 + 2 * k), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(F3 + 2 * k), _MM_HINT_T0);
            }
            V re[B], im[B];
#pragma GCC unroll 4
            for (int j = 0; j < B; ++j) {
                re[j] = load(q[j] + k);
                im[j] = load(q[j] + h + k);
            }
            const V b0r = load(B0 + k), b0i = load(B0 + h + k);
            const V b1r = load(B1 + k), b1i = load(B1 + h + k);
#pragma GCC unroll 4
            for (int i = 0; i <= B; ++i) {
                const V xr = load(A[i] + k), xi = load(A[i] + h + k);
                if (i > 0) {
                    re[i - 1] = re[i - 1] + (xr * b1r - xi * b1i);
                    im[i - 1] = im[i - 1] + (xr * b1i + xi * b1r);
                }
                if (i < B) {
                    re[i] = re[i] + (xr * b0r - xi * b0i);
                    im[i] = im[i] + (xr * b0i + xi * b0r);
                }
            }
#pragma GCC unroll 4
            for (int j = 0; j < B; ++j) {
                store(q[j] + k, re[j]);
                store(q[j] + h + k, im[j]);
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < B; ++j) {
            const T d = dc[j] + A[j][0] * B0[0];
            q[j][0] = d + A[j + 1][0] * B1[0];
            const T m = ny[j] + A[j][h] * B0[h];
            q[j][h] = m + A[j + 1][h] * B1[h];
        }
    }
    if (p < count) {
        const T* A[B];
#pragma GCC unroll 4
        for (int j = 0; j < B; ++j)
            A[j] = a[p + j];
        const T* B0 = b[p];
        T dc[B], ny[B];
#pragma GCC unroll 4
        for (int j = 0; j < B; ++j) {
            dc[j] = q[j][0];
            ny[j] = q[j][h];
        }
        for (int k = 0; k < h; k += W) {
            const V b0r = load(B0 + k), b0i = load(B0 + h + k);
#pragma GCC unroll 4
            for (int j = 0; j < B; ++j) {
                const V xr = load(A[j] + k), xi = load(A[j] + h + k);
                store(q[j] + k, load(q[j] + k) + (xr * b0r - xi * b0i));
                store(q[j] + h + k, load(q[j] + h + k) + (xr * b0i + xi * b0r));
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < B; ++j) {
            q[j][0] = dc[j] + A[j][0] * B0[0];
            q[j][h] = ny[j] + A[j][h] * B0[h];
        }
    }
}

template <typename T, int B>
void macSse2(T* const (&q)[B], const T* const* a, const T* const* b, int count, int n)
{
    macBlocks<T, 16 / sizeof(T), B>(q, a, b, count, n);
}

template <typename T, int B>
__attribute__((target("avx"))) void macAvx(T* const (&q)[B], const T* const* a, const T* const* b, int count, int n)
{
    macBlocks<T, 32 / sizeof(T), B>(q, a, b, count, n);
}

bool cpuHasAvx()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

#endif

} // namespace

template <typename T>
bool kwxSpectralMac<T>::supported(kwxMacKernel kernel)
{
    switch (kernel) {
    case kwxMacKernel::scalar:
    case kwxMacKernel::automatic:
        return true;
#ifdef KWX_MAC_X86
    case kwxMacKernel::sse2:
        return true;
    case kwxMacKernel::avx:
        return cpuHasAvx();
#else
    default:
        return false;
#endif
    }
    return false;
}

namespace {

// Picks the kernel for B blocks; the scalar twin takes the blocks one by one.
template <typename T, int B>
void macDispatch(T* const (&q)[B], const T* const* a, const T* const* b, int count, int n, kwxMacKernel kernel)
{
    if (count <= 0 || n < 2)
        return;
#ifdef KWX_MAC_X86
    // The vector loops need whole vectors in each half (N = 128 and up here).
    if (n % 16 == 0) {
        if (kernel == kwxMacKernel::automatic)
            kernel = cpuHasAvx() ? kwxMacKernel::avx : kwxMacKernel::sse2;
        if (kernel == kwxMacKernel::avx && cpuHasAvx()) {
            macAvx<T, B>(q, a, b, count, n);
            return;
        }
        if (kernel == kwxMacKernel::sse2) {
            macSse2<T, B>(q, a, b, count, n);
            return;
        }
    }
#endif
    for (int j = 0; j < B; ++j)
        macScalar(q[j], a + j, b, count, n);
}

} // namespace

template <typename T>
void kwxSpectralMac<T>::accumulate(T* q, const T* const* a, const T* const* b, int count, int n,
                                   kwxMacKernel kernel)
{
    T* const blocks[1] = {q};
    macDispatch<T, 1>(blocks, a, b, count, n, kernel);
}

template <typename T>
void kwxSpectralMac<T>::accumulatePair(T* q0, T* q1, const T* const* a, const T* const* b, int count, int n,
                                       kwxMacKernel kernel)
{
    T* const blocks[2] = {q0, q1};
    macDispatch<T, 2>(blocks, a, b, count, n, kernel);
}

template <typename T>
void kwxSpectralMac<T>::accumulateTriple(T* q0, T* q1, T* q2, const T* const* a, const T* const* b, int count,
                                         int n, kwxMacKernel kernel)
{
    T* const blocks[3] = {q0, q1, q2};
    macDispatch<T, 3>(blocks, a, b, count, n, kernel);
}

template class kwxSpectralMac<float>;
template class kwxSpectralMac<double>;
