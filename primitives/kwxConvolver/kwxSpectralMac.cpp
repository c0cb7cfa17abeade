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

// Two partitions per pass over the accumulator, so it is loaded and stored half
// as often. Lane 0 of the first vector pairs DC with Nyquist as if they were one
// complex bin; those two slots are restored and done in scalar afterwards.
#define KWX_MAC_BODY(T, V, W, LOAD, STORE, ADD, SUB, MUL)                                        \
    const int h = n / 2;                                                                       \
    int p = 0;                                                                                 \
    for (; p + 1 < count; p += 2) {                                                            \
        const T* A0 = a[p];                                                                    \
        const T* B0 = b[p];                                                                    \
        const T* A1 = a[p + 1];                                                                \
        const T* B1 = b[p + 1];                                                                \
        const T dc = q[0];                                                                     \
        const T ny = q[h];                                                                     \
        for (int k = 0; k < h; k += W) {                                                       \
            V qr = LOAD(q + k);                                                                \
            V qi = LOAD(q + h + k);                                                            \
            V ar = LOAD(A0 + k), ai = LOAD(A0 + h + k);                                        \
            V br = LOAD(B0 + k), bi = LOAD(B0 + h + k);                                        \
            qr = ADD(qr, SUB(MUL(ar, br), MUL(ai, bi)));                                       \
            qi = ADD(qi, ADD(MUL(ar, bi), MUL(ai, br)));                                       \
            ar = LOAD(A1 + k);                                                                 \
            ai = LOAD(A1 + h + k);                                                             \
            br = LOAD(B1 + k);                                                                 \
            bi = LOAD(B1 + h + k);                                                             \
            qr = ADD(qr, SUB(MUL(ar, br), MUL(ai, bi)));                                       \
            qi = ADD(qi, ADD(MUL(ar, bi), MUL(ai, br)));                                       \
            STORE(q + k, qr);                                                                  \
            STORE(q + h + k, qi);                                                              \
        }                                                                                      \
        T d = dc + A0[0] * B0[0];                                                              \
        q[0] = d + A1[0] * B1[0];                                                              \
        T m = ny + A0[h] * B0[h];                                                              \
        q[h] = m + A1[h] * B1[h];                                                              \
    }                                                                                          \
    if (p < count) {                                                                           \
        const T* A0 = a[p];                                                                    \
        const T* B0 = b[p];                                                                    \
        const T dc = q[0];                                                                     \
        const T ny = q[h];                                                                     \
        for (int k = 0; k < h; k += W) {                                                       \
            V qr = LOAD(q + k);                                                                \
            V qi = LOAD(q + h + k);                                                            \
            const V ar = LOAD(A0 + k), ai = LOAD(A0 + h + k);                                  \
            const V br = LOAD(B0 + k), bi = LOAD(B0 + h + k);                                  \
            qr = ADD(qr, SUB(MUL(ar, br), MUL(ai, bi)));                                       \
            qi = ADD(qi, ADD(MUL(ar, bi), MUL(ai, br)));                                       \
            STORE(q + k, qr);                                                                  \
            STORE(q + h + k, qi);                                                              \
        }                                                                                      \
        q[0] = dc + A0[0] * B0[0];                                                             \
        q[h] = ny + A0[h] * B0[h];                                                             \
    }

void macSse2(float* q, const float* const* a, const float* const* b, int count, int n)
{
    KWX_MAC_BODY(float, __m128, 4, _mm_loadu_ps, _mm_storeu_ps, _mm_add_ps, _mm_sub_ps, _mm_mul_ps)
}

void macSse2(double* q, const double* const* a, const double* const* b, int count, int n)
{
    KWX_MAC_BODY(double, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, _mm_add_pd, _mm_sub_pd, _mm_mul_pd)
}

__attribute__((target("avx"))) void macAvx(float* q, const float* const* a, const float* const* b,
                                           int count, int n)
{
    KWX_MAC_BODY(float, __m256, 8, _mm256_loadu_ps, _mm256_storeu_ps, _mm256_add_ps, _mm256_sub_ps,
                 _mm256_mul_ps)
}

__attribute__((target("avx"))) void macAvx(double* q, const double* const* a, const double* const* b,
                                           int count, int n)
{
    KWX_MAC_BODY(double, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, _mm256_add_pd, _mm256_sub_pd,
                 _mm256_mul_pd)
}

#undef KWX_MAC_BODY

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

template <typename T>
void kwxSpectralMac<T>::accumulate(T* q, const T* const* a, const T* const* b, int count, int n,
                                   kwxMacKernel kernel)
{
    if (count <= 0 || n < 2)
        return;
#ifdef KWX_MAC_X86
    // The vector loops need whole vectors in each half (N = 128 and up here).
    if (n % 16 == 0) {
        if (kernel == kwxMacKernel::automatic)
            kernel = cpuHasAvx() ? kwxMacKernel::avx : kwxMacKernel::sse2;
        if (kernel == kwxMacKernel::avx && cpuHasAvx()) {
            macAvx(q, a, b, count, n);
            return;
        }
        if (kernel == kwxMacKernel::sse2) {
            macSse2(q, a, b, count, n);
            return;
        }
    }
#endif
    macScalar(q, a, b, count, n);
}

template class kwxSpectralMac<float>;
template class kwxSpectralMac<double>;
