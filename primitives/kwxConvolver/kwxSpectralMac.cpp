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

template <typename T>
void macPairScalar(T* q0, T* q1, const T* const* a, const T* const* b, int count, int n)
{
    const int h = n / 2;
    for (int p = 0; p < count; ++p) {
        const T* A0 = a[p];
        const T* A1 = a[p + 1];
        const T* B = b[p];
        q0[0] += A0[0] * B[0];
        q0[h] += A0[h] * B[h];
        q1[0] += A1[0] * B[0];
        q1[h] += A1[h] * B[h];
        for (int k = 1; k < h; ++k) {
            const int r = k;
            const int i = h + k;
            q0[r] += A0[r] * B[r] - A0[i] * B[i];
            q0[i] += A0[r] * B[i] + A0[i] * B[r];
            q1[r] += A1[r] * B[r] - A1[i] * B[i];
            q1[i] += A1[r] * B[i] + A1[i] * B[r];
        }
    }
}

template <typename T>
void macTripleScalar(T* q0, T* q1, T* q2, const T* const* a, const T* const* b, int count, int n)
{
    macPairScalar(q0, q1, a, b, count, n);
    macScalar(q2, a + 2, b, count, n);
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

// The pair kernel: two partitions per pass as above, for both blocks. The
// input spectrum a[p + 1] serves the newer block with b[p + 1] and the older
// one with b[p], so three input spectra and two impulse spectra feed four
// products per bin.
#define KWX_MAC_TERM(Q, XR, XI, BR, BI, ADD, SUB, MUL)                                         \
    Q##r = ADD(Q##r, SUB(MUL(XR, BR), MUL(XI, BI)));                                           \
    Q##i = ADD(Q##i, ADD(MUL(XR, BI), MUL(XI, BR)));

#define KWX_MAC_PAIR_BODY(T, V, W, LOAD, STORE, ADD, SUB, MUL)                                 \
    const int h = n / 2;                                                                       \
    int p = 0;                                                                                 \
    for (; p + 1 < count; p += 2) {                                                            \
        const T* A0 = a[p];                                                                    \
        const T* A1 = a[p + 1];                                                                \
        const T* A2 = a[p + 2];                                                                \
        const T* B0 = b[p];                                                                    \
        const T* B1 = b[p + 1];                                                                \
        const T dc0 = q0[0], ny0 = q0[h], dc1 = q1[0], ny1 = q1[h];                            \
        const T* F0 = b[p + 2 < count ? p + 2 : p];                                            \
        const T* F1 = b[p + 3 < count ? p + 3 : p];                                            \
        const T* F2 = a[p + 3 <= count ? p + 3 : p];                                           \
        const T* F3 = a[p + 4 <= count ? p + 4 : p];                                           \
        for (int k = 0; k < h; k += W) {                                                       \
            _mm_prefetch(reinterpret_cast<const char*>(F0 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F1 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F2 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F3 + 2 * k), _MM_HINT_T0);              \
            V ur = LOAD(q0 + k), ui = LOAD(q0 + h + k);                                        \
            V vr = LOAD(q1 + k), vi = LOAD(q1 + h + k);                                        \
            const V b0r = LOAD(B0 + k), b0i = LOAD(B0 + h + k);                                \
            const V b1r = LOAD(B1 + k), b1i = LOAD(B1 + h + k);                                \
            V xr = LOAD(A0 + k), xi = LOAD(A0 + h + k);                                        \
            KWX_MAC_TERM(u, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A1 + k);                                                                 \
            xi = LOAD(A1 + h + k);                                                             \
            KWX_MAC_TERM(u, xr, xi, b1r, b1i, ADD, SUB, MUL)                                   \
            KWX_MAC_TERM(v, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A2 + k);                                                                 \
            xi = LOAD(A2 + h + k);                                                             \
            KWX_MAC_TERM(v, xr, xi, b1r, b1i, ADD, SUB, MUL)                                   \
            STORE(q0 + k, ur);                                                                 \
            STORE(q0 + h + k, ui);                                                             \
            STORE(q1 + k, vr);                                                                 \
            STORE(q1 + h + k, vi);                                                             \
        }                                                                                      \
        T d = dc0 + A0[0] * B0[0];                                                             \
        q0[0] = d + A1[0] * B1[0];                                                             \
        T m = ny0 + A0[h] * B0[h];                                                             \
        q0[h] = m + A1[h] * B1[h];                                                             \
        d = dc1 + A1[0] * B0[0];                                                               \
        q1[0] = d + A2[0] * B1[0];                                                             \
        m = ny1 + A1[h] * B0[h];                                                               \
        q1[h] = m + A2[h] * B1[h];                                                             \
    }                                                                                          \
    if (p < count) {                                                                           \
        const T* A0 = a[p];                                                                    \
        const T* A1 = a[p + 1];                                                                \
        const T* B0 = b[p];                                                                    \
        const T dc0 = q0[0], ny0 = q0[h], dc1 = q1[0], ny1 = q1[h];                            \
        for (int k = 0; k < h; k += W) {                                                       \
            V ur = LOAD(q0 + k), ui = LOAD(q0 + h + k);                                        \
            V vr = LOAD(q1 + k), vi = LOAD(q1 + h + k);                                        \
            const V b0r = LOAD(B0 + k), b0i = LOAD(B0 + h + k);                                \
            V xr = LOAD(A0 + k), xi = LOAD(A0 + h + k);                                        \
            KWX_MAC_TERM(u, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A1 + k);                                                                 \
            xi = LOAD(A1 + h + k);                                                             \
            KWX_MAC_TERM(v, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            STORE(q0 + k, ur);                                                                 \
            STORE(q0 + h + k, ui);                                                             \
            STORE(q1 + k, vr);                                                                 \
            STORE(q1 + h + k, vi);                                                             \
        }                                                                                      \
        q0[0] = dc0 + A0[0] * B0[0];                                                           \
        q0[h] = ny0 + A0[h] * B0[h];                                                           \
        q1[0] = dc1 + A1[0] * B0[0];                                                           \
        q1[h] = ny1 + A1[h] * B0[h];                                                           \
    }

void macPairSse2(float* q0, float* q1, const float* const* a, const float* const* b, int count, int n)
{
    KWX_MAC_PAIR_BODY(float, __m128, 4, _mm_loadu_ps, _mm_storeu_ps, _mm_add_ps, _mm_sub_ps, _mm_mul_ps)
}

void macPairSse2(double* q0, double* q1, const double* const* a, const double* const* b, int count, int n)
{
    KWX_MAC_PAIR_BODY(double, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, _mm_add_pd, _mm_sub_pd, _mm_mul_pd)
}

__attribute__((target("avx"))) void macPairAvx(float* q0, float* q1, const float* const* a,
                                               const float* const* b, int count, int n)
{
    KWX_MAC_PAIR_BODY(float, __m256, 8, _mm256_loadu_ps, _mm256_storeu_ps, _mm256_add_ps, _mm256_sub_ps,
                      _mm256_mul_ps)
}

__attribute__((target("avx"))) void macPairAvx(double* q0, double* q1, const double* const* a,
                                               const double* const* b, int count, int n)
{
    KWX_MAC_PAIR_BODY(double, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, _mm256_add_pd, _mm256_sub_pd,
                      _mm256_mul_pd)
}

// Three consecutive blocks: four input spectra and two impulse spectra feed
// six products per bin.
#define KWX_MAC_TRIPLE_BODY(T, V, W, LOAD, STORE, ADD, SUB, MUL)                               \
    const int h = n / 2;                                                                       \
    int p = 0;                                                                                 \
    for (; p + 1 < count; p += 2) {                                                            \
        const T* A0 = a[p];                                                                    \
        const T* A1 = a[p + 1];                                                                \
        const T* A2 = a[p + 2];                                                                \
        const T* A3 = a[p + 3];                                                                \
        const T* B0 = b[p];                                                                    \
        const T* B1 = b[p + 1];                                                                \
        const T dc0 = q0[0], ny0 = q0[h], dc1 = q1[0], ny1 = q1[h], dc2 = q2[0], ny2 = q2[h];  \
        const T* F0 = b[p + 2 < count ? p + 2 : p];                                            \
        const T* F1 = b[p + 3 < count ? p + 3 : p];                                            \
        const T* F2 = a[p + 4 <= count + 1 ? p + 4 : p];                                       \
        const T* F3 = a[p + 5 <= count + 1 ? p + 5 : p];                                       \
        for (int k = 0; k < h; k += W) {                                                       \
            _mm_prefetch(reinterpret_cast<const char*>(F0 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F1 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F2 + 2 * k), _MM_HINT_T0);              \
            _mm_prefetch(reinterpret_cast<const char*>(F3 + 2 * k), _MM_HINT_T0);              \
            V ur = LOAD(q0 + k), ui = LOAD(q0 + h + k);                                        \
            V vr = LOAD(q1 + k), vi = LOAD(q1 + h + k);                                        \
            V wr = LOAD(q2 + k), wi = LOAD(q2 + h + k);                                        \
            const V b0r = LOAD(B0 + k), b0i = LOAD(B0 + h + k);                                \
            const V b1r = LOAD(B1 + k), b1i = LOAD(B1 + h + k);                                \
            V xr = LOAD(A0 + k), xi = LOAD(A0 + h + k);                                        \
            KWX_MAC_TERM(u, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A1 + k);                                                                 \
            xi = LOAD(A1 + h + k);                                                             \
            KWX_MAC_TERM(u, xr, xi, b1r, b1i, ADD, SUB, MUL)                                   \
            KWX_MAC_TERM(v, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A2 + k);                                                                 \
            xi = LOAD(A2 + h + k);                                                             \
            KWX_MAC_TERM(v, xr, xi, b1r, b1i, ADD, SUB, MUL)                                   \
            KWX_MAC_TERM(w, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A3 + k);                                                                 \
            xi = LOAD(A3 + h + k);                                                             \
            KWX_MAC_TERM(w, xr, xi, b1r, b1i, ADD, SUB, MUL)                                   \
            STORE(q0 + k, ur);                                                                 \
            STORE(q0 + h + k, ui);                                                             \
            STORE(q1 + k, vr);                                                                 \
            STORE(q1 + h + k, vi);                                                             \
            STORE(q2 + k, wr);                                                                 \
            STORE(q2 + h + k, wi);                                                             \
        }                                                                                      \
        T d = dc0 + A0[0] * B0[0];                                                             \
        q0[0] = d + A1[0] * B1[0];                                                             \
        T m = ny0 + A0[h] * B0[h];                                                             \
        q0[h] = m + A1[h] * B1[h];                                                             \
        d = dc1 + A1[0] * B0[0];                                                               \
        q1[0] = d + A2[0] * B1[0];                                                             \
        m = ny1 + A1[h] * B0[h];                                                               \
        q1[h] = m + A2[h] * B1[h];                                                             \
        d = dc2 + A2[0] * B0[0];                                                               \
        q2[0] = d + A3[0] * B1[0];                                                             \
        m = ny2 + A2[h] * B0[h];                                                               \
        q2[h] = m + A3[h] * B1[h];                                                             \
    }                                                                                          \
    if (p < count) {                                                                           \
        const T* A0 = a[p];                                                                    \
        const T* A1 = a[p + 1];                                                                \
        const T* A2 = a[p + 2];                                                                \
        const T* B0 = b[p];                                                                    \
        const T dc0 = q0[0], ny0 = q0[h], dc1 = q1[0], ny1 = q1[h], dc2 = q2[0], ny2 = q2[h];  \
        for (int k = 0; k < h; k += W) {                                                       \
            V ur = LOAD(q0 + k), ui = LOAD(q0 + h + k);                                        \
            V vr = LOAD(q1 + k), vi = LOAD(q1 + h + k);                                        \
            V wr = LOAD(q2 + k), wi = LOAD(q2 + h + k);                                        \
            const V b0r = LOAD(B0 + k), b0i = LOAD(B0 + h + k);                                \
            V xr = LOAD(A0 + k), xi = LOAD(A0 + h + k);                                        \
            KWX_MAC_TERM(u, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A1 + k);                                                                 \
            xi = LOAD(A1 + h + k);                                                             \
            KWX_MAC_TERM(v, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            xr = LOAD(A2 + k);                                                                 \
            xi = LOAD(A2 + h + k);                                                             \
            KWX_MAC_TERM(w, xr, xi, b0r, b0i, ADD, SUB, MUL)                                   \
            STORE(q0 + k, ur);                                                                 \
            STORE(q0 + h + k, ui);                                                             \
            STORE(q1 + k, vr);                                                                 \
            STORE(q1 + h + k, vi);                                                             \
            STORE(q2 + k, wr);                                                                 \
            STORE(q2 + h + k, wi);                                                             \
        }                                                                                      \
        q0[0] = dc0 + A0[0] * B0[0];                                                           \
        q0[h] = ny0 + A0[h] * B0[h];                                                           \
        q1[0] = dc1 + A1[0] * B0[0];                                                           \
        q1[h] = ny1 + A1[h] * B0[h];                                                           \
        q2[0] = dc2 + A2[0] * B0[0];                                                           \
        q2[h] = ny2 + A2[h] * B0[h];                                                           \
    }

void macTripleSse2(float* q0, float* q1, float* q2, const float* const* a, const float* const* b, int count,
                   int n)
{
    KWX_MAC_TRIPLE_BODY(float, __m128, 4, _mm_loadu_ps, _mm_storeu_ps, _mm_add_ps, _mm_sub_ps, _mm_mul_ps)
}

void macTripleSse2(double* q0, double* q1, double* q2, const double* const* a, const double* const* b,
                   int count, int n)
{
    KWX_MAC_TRIPLE_BODY(double, __m128d, 2, _mm_loadu_pd, _mm_storeu_pd, _mm_add_pd, _mm_sub_pd, _mm_mul_pd)
}

__attribute__((target("avx"))) void macTripleAvx(float* q0, float* q1, float* q2, const float* const* a,
                                                 const float* const* b, int count, int n)
{
    KWX_MAC_TRIPLE_BODY(float, __m256, 8, _mm256_loadu_ps, _mm256_storeu_ps, _mm256_add_ps, _mm256_sub_ps,
                        _mm256_mul_ps)
}

__attribute__((target("avx"))) void macTripleAvx(double* q0, double* q1, double* q2, const double* const* a,
                                                 const double* const* b, int count, int n)
{
    KWX_MAC_TRIPLE_BODY(double, __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, _mm256_add_pd, _mm256_sub_pd,
                        _mm256_mul_pd)
}

#undef KWX_MAC_TRIPLE_BODY
#undef KWX_MAC_PAIR_BODY
#undef KWX_MAC_TERM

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

template <typename T>
void kwxSpectralMac<T>::accumulatePair(T* q0, T* q1, const T* const* a, const T* const* b, int count, int n,
                                       kwxMacKernel kernel)
{
    if (count <= 0 || n < 2)
        return;
#ifdef KWX_MAC_X86
    if (n % 16 == 0) {
        if (kernel == kwxMacKernel::automatic)
            kernel = cpuHasAvx() ? kwxMacKernel::avx : kwxMacKernel::sse2;
        if (kernel == kwxMacKernel::avx && cpuHasAvx()) {
            macPairAvx(q0, q1, a, b, count, n);
            return;
        }
        if (kernel == kwxMacKernel::sse2) {
            macPairSse2(q0, q1, a, b, count, n);
            return;
        }
    }
#endif
    macPairScalar(q0, q1, a, b, count, n);
}

template <typename T>
void kwxSpectralMac<T>::accumulateTriple(T* q0, T* q1, T* q2, const T* const* a, const T* const* b, int count,
                                         int n, kwxMacKernel kernel)
{
    if (count <= 0 || n < 2)
        return;
#ifdef KWX_MAC_X86
    if (n % 16 == 0) {
        if (kernel == kwxMacKernel::automatic)
            kernel = cpuHasAvx() ? kwxMacKernel::avx : kwxMacKernel::sse2;
        if (kernel == kwxMacKernel::avx && cpuHasAvx()) {
            macTripleAvx(q0, q1, q2, a, b, count, n);
            return;
        }
        if (kernel == kwxMacKernel::sse2) {
            macTripleSse2(q0, q1, q2, a, b, count, n);
            return;
        }
    }
#endif
    macTripleScalar(q0, q1, q2, a, b, count, n);
}

template class kwxSpectralMac<float>;
template class kwxSpectralMac<double>;
