#include "kwxcConvolverDot.h"

#include <cstring>

namespace {

// Four independent vector accumulators hide the adder's latency; the loads
// stay the limit. The body is a macro so that each function compiles it for
// its own instruction set (an inlined helper would keep the helper's).
#define KWX_FIR_DOT_BODY(BYTES)                                              \
    typedef T V __attribute__((vector_size(BYTES)));                         \
    constexpr int W = static_cast<int>(BYTES / sizeof(T));                   \
    V s0 = {}, s1 = {}, s2 = {}, s3 = {};                                    \
    int i = 0;                                                               \
    for (; i + 4 * W <= n; i += 4 * W) {                                     \
        V a0, a1, a2, a3, b0, b1, b2, b3;                                    \
        std::memcpy(&a0, a + i, sizeof(V));                                  \
        std::memcpy(&a1, a + i + W, sizeof(V));                              \
        std::memcpy(&a2, a + i + 2 * W, sizeof(V));                          \
        std::memcpy(&a3, a + i + 3 * W, sizeof(V));                          \
        std::memcpy(&b0, b + i, sizeof(V));                                  \
        std::memcpy(&b1, b + i + W, sizeof(V));                              \
        std::memcpy(&b2, b + i + 2 * W, sizeof(V));                          \
        std::memcpy(&b3, b + i + 3 * W, sizeof(V));                          \
        s0 += a0 * b0;                                                       \
        s1 += a1 * b1;                                                       \
        s2 += a2 * b2;                                                       \
        s3 += a3 * b3;                                                       \
    }                                                                        \
    for (; i + W <= n; i += W) {                                             \
        V a0, b0;                                                            \
        std::memcpy(&a0, a + i, sizeof(V));                                  \
        std::memcpy(&b0, b + i, sizeof(V));                                  \
        s0 += a0 * b0;                                                       \
    }                                                                        \
    const V s = (s0 + s1) + (s2 + s3);                                       \
    T acc = T(0);                                                            \
    for (int k = 0; k < W; ++k)                                              \
        acc += s[k];                                                         \
    for (; i < n; ++i)                                                       \
        acc += a[i] * b[i];                                                  \
    return acc;

// Two stretches (a1, b1, n1) and (a2, b2, n2) run into the same accumulators,
// so the reduction and the call are paid once per group of four outputs. A
// half-width step shortens the scalar remainder of each stretch.
#define KWX_FIR_DOT4_STRETCH(A, B, N)                                        \
    {                                                                        \
        const T* a = (A);                                                    \
        const T* b = (B);                                                    \
        const int n = (N);                                                   \
        int i = 0;                                                           \
        for (; i + W <= n; i += W) {                                         \
            V bv, a0, a1, a2, a3;                                            \
            std::memcpy(&bv, b + i, sizeof(V));                              \
            std::memcpy(&a0, a + i, sizeof(V));                              \
            std::memcpy(&a1, a + i - 1, sizeof(V));                          \
            std::memcpy(&a2, a + i - 2, sizeof(V));                          \
            std::memcpy(&a3, a + i - 3, sizeof(V));                          \
            s0 += a0 * bv;                                                   \
            s1 += a1 * bv;                                                   \
            s2 += a2 * bv;                                                   \
            s3 += a3 * bv;                                                   \
        }                                                                    \
        if (i + W / 2 <= n) {                                                \
            H bv, a0, a1, a2, a3;                                            \
            std::memcpy(&bv, b + i, sizeof(H));                              \
            std::memcpy(&a0, a + i, sizeof(H));                              \
            std::memcpy(&a1, a + i - 1, sizeof(H));                          \
            std::memcpy(&a2, a + i - 2, sizeof(H));                          \
            std::memcpy(&a3, a + i - 3, sizeof(H));                          \
            h0 += a0 * bv;                                                   \
            h1 += a1 * bv;                                                   \
            h2 += a2 * bv;                                                   \
            h3 += a3 * bv;                                                   \
            i += W / 2;                                                      \
        }                                                                    \
        for (; i < n; ++i) {                                                 \
            r0 += a[i] * b[i];                                               \
            r1 += a[i - 1] * b[i];                                           \
            r2 += a[i - 2] * b[i];                                           \
            r3 += a[i - 3] * b[i];                                           \
        }                                                                    \
    }

// BYTES: 32 (AVX) or 16 (SSE2); the half step uses vectors of BYTES / 2.
#define KWX_FIR_DOT4_BODY(BYTES)                                             \
    typedef T V __attribute__((vector_size(BYTES)));                         \
    typedef T H __attribute__((vector_size(BYTES / 2)));                     \
    constexpr int W = static_cast<int>(BYTES / sizeof(T));                   \
    V s0 = {}, s1 = {}, s2 = {}, s3 = {};                                    \
    H h0 = {}, h1 = {}, h2 = {}, h3 = {};                                    \
    T r0 = T(0), r1 = T(0), r2 = T(0), r3 = T(0);                            \
    KWX_FIR_DOT4_STRETCH(a1, b1, n1)                                         \
    KWX_FIR_DOT4_STRETCH(a2, b2, n2)                                         \
    for (int k = 0; k < W / 2; ++k) {                                        \
        h0[k] += s0[k] + s0[k + W / 2];                                      \
        h1[k] += s1[k] + s1[k + W / 2];                                      \
        h2[k] += s2[k] + s2[k + W / 2];                                      \
        h3[k] += s3[k] + s3[k + W / 2];                                      \
    }                                                                        \
    for (int k = 0; k < W / 2; ++k) {                                        \
        r0 += h0[k];                                                         \
        r1 += h1[k];                                                         \
        r2 += h2[k];                                                         \
        r3 += h3[k];                                                         \
    }                                                                        \
    out[0] += r0;                                                            \
    out[1] += r1;                                                            \
    out[2] += r2;                                                            \
    out[3] += r3;


// Each tap vector serves two products; left alone, the compiler loads it twice
// as a memory operand, and the loads then set the pace instead of the
// multipliers. An empty asm statement makes it keep the four in registers.
#if defined(__x86_64__) || defined(__i386__)
#define KWX_FIR_IN_REGISTERS(A, B, C, D) __asm__("" : "+x"(A), "+x"(B), "+x"(C), "+x"(D));
#else
#define KWX_FIR_IN_REGISTERS(A, B, C, D)
#endif

// Eight outputs: tap vectors at shifts 0 .. 3 times history vectors at shifts
// 0 and 4; s<shift><half> accumulates out[shift + 4 * half]. Fourteen vector
// registers stay live, which fits both the SSE and the AVX register file.
#define KWX_FIR_DOT8_BODY(BYTES)                                             \
    typedef T V __attribute__((vector_size(BYTES)));                         \
    constexpr int W = static_cast<int>(BYTES / sizeof(T));                   \
    V s00 = {}, s10 = {}, s20 = {}, s30 = {};                                \
    V s01 = {}, s11 = {}, s21 = {}, s31 = {};                                \
    int i = 0;                                                               \
    for (; i + W <= n; i += W) {                                             \
        V a0, a1, a2, a3, b0, b1;                                            \
        std::memcpy(&b0, b + i, sizeof(V));                                  \
        std::memcpy(&b1, b + i + 4, sizeof(V));                              \
        std::memcpy(&a0, a + i, sizeof(V));                                  \
        std::memcpy(&a1, a + i - 1, sizeof(V));                              \
        std::memcpy(&a2, a + i - 2, sizeof(V));                              \
        std::memcpy(&a3, a + i - 3, sizeof(V));                              \
        KWX_FIR_IN_REGISTERS(a0, a1, a2, a3)                                 \
        s00 += a0 * b0;                                                      \
        s10 += a1 * b0;                                                      \
        s20 += a2 * b0;                                                      \
        s30 += a3 * b0;                                                      \
        s01 += a0 * b1;                                                      \
        s11 += a1 * b1;                                                      \
        s21 += a2 * b1;                                                      \
        s31 += a3 * b1;                                                      \
    }                                                                        \
    const V* const s[8] = {&s00, &s10, &s20, &s30, &s01, &s11, &s21, &s31}; \
    for (int m = 0; m < 8; ++m) {                                            \
        const int sh = m % 4;                                                \
        const int off = m - sh;                                              \
        T acc = T(0);                                                        \
        for (int k = 0; k < W; ++k)                                          \
            acc += (*s[m])[k];                                               \
        for (int j = i; j < n; ++j)                                          \
            acc += a[j - sh] * b[j + off];                                   \
        out[m] = acc;                                                        \
    }

} // namespace

template <typename T>
T kwxFirDotScalar(const T* a, const T* b, int n)
{
    T acc = T(0);
    for (int i = 0; i < n; ++i)
        acc += a[i] * b[i];
    return acc;
}

template <typename T>
T kwxFirDotPortable(const T* a, const T* b, int n)
{
    KWX_FIR_DOT_BODY(16)
}

template <typename T>
void kwxFirDot4Scalar(const T* a1, const T* b1, int n1, const T* a2, const T* b2, int n2, T out[4])
{
    for (int m = 0; m < 4; ++m) {
        T acc = T(0);
        for (int i = 0; i < n1; ++i)
            acc += a1[i - m] * b1[i];
        for (int i = 0; i < n2; ++i)
            acc += a2[i - m] * b2[i];
        out[m] += acc;
    }
}

template <typename T>
void kwxFirDot4Portable(const T* a1, const T* b1, int n1, const T* a2, const T* b2, int n2, T out[4])
{
    KWX_FIR_DOT4_BODY(16)
}

template <typename T>
void kwxFirDot8Scalar(const T* a, const T* b, int n, T out[8])
{
    for (int m = 0; m < 8; ++m) {
        const int sh = m % 4;
        const int off = m - sh;
        T acc = T(0);
        for (int i = 0; i < n; ++i)
            acc += a[i - sh] * b[i + off];
        out[m] = acc;
    }
}

template <typename T>
void kwxFirDot8Portable(const T* a, const T* b, int n, T out[8])
{
    KWX_FIR_DOT8_BODY(16)
}

#if defined(__x86_64__) || defined(__i386__)
template <>
__attribute__((target("avx2"))) void kwxFirDot8Avx2<float>(const float* a, const float* b, int n, float out[8])
{
    using T = float;
    KWX_FIR_DOT8_BODY(32)
}

template <>
__attribute__((target("avx2"))) void kwxFirDot8Avx2<double>(const double* a, const double* b, int n, double out[8])
{
    using T = double;
    KWX_FIR_DOT8_BODY(32)
}

template <>
__attribute__((target("avx2"))) void kwxFirDot4Avx2<float>(const float* a1, const float* b1, int n1, const float* a2, const float* b2, int n2,
                                                           float out[4])
{
    using T = float;
    KWX_FIR_DOT4_BODY(32)
}

template <>
__attribute__((target("avx2"))) void kwxFirDot4Avx2<double>(const double* a1, const double* b1, int n1, const double* a2,
                                                            const double* b2, int n2, double out[4])
{
    using T = double;
    KWX_FIR_DOT4_BODY(32)
}
#else
template <typename T>
void kwxFirDot8Avx2(const T* a, const T* b, int n, T out[8])
{
    kwxFirDot8Portable<T>(a, b, n, out);
}

template <typename T>
void kwxFirDot4Avx2(const T* a1, const T* b1, int n1, const T* a2, const T* b2, int n2, T out[4])
{
    kwxFirDot4Portable<T>(a1, b1, n1, a2, b2, n2, out);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Written out per type: GCC ignores a target attribute on a function template.
template <>
__attribute__((target("avx2"))) float kwxFirDotAvx2<float>(const float* a, const float* b, int n)
{
    using T = float;
    KWX_FIR_DOT_BODY(32)
}

template <>
__attribute__((target("avx2"))) double kwxFirDotAvx2<double>(const double* a, const double* b, int n)
{
    using T = double;
    KWX_FIR_DOT_BODY(32)
}

bool kwxFirHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
template <typename T>
T kwxFirDotAvx2(const T* a, const T* b, int n)
{
    return kwxFirDotPortable<T>(a, b, n);
}

bool kwxFirHasAvx2()
{
    return false;
}
#endif

template <typename T>
kwxFirDotFn<T> kwxFirBestDot()
{
    return kwxFirHasAvx2() ? &kwxFirDotAvx2<T> : &kwxFirDotPortable<T>;
}

template <typename T>
kwxFirDot8Fn<T> kwxFirBestDot8()
{
    return kwxFirHasAvx2() ? &kwxFirDot8Avx2<T> : &kwxFirDot8Portable<T>;
}

template <typename T>
kwxFirDot4Fn<T> kwxFirBestDot4()
{
    return kwxFirHasAvx2() ? &kwxFirDot4Avx2<T> : &kwxFirDot4Portable<T>;
}

template float kwxFirDotScalar<float>(const float*, const float*, int);
template double kwxFirDotScalar<double>(const double*, const double*, int);
template float kwxFirDotPortable<float>(const float*, const float*, int);
template double kwxFirDotPortable<double>(const double*, const double*, int);
#if !(defined(__x86_64__) || defined(__i386__))
template float kwxFirDotAvx2<float>(const float*, const float*, int);
template double kwxFirDotAvx2<double>(const double*, const double*, int);
template void kwxFirDot4Avx2<float>(const float*, const float*, int, const float*, const float*, int, float*);
template void kwxFirDot4Avx2<double>(const double*, const double*, int, const double*, const double*, int, double*);
template void kwxFirDot8Avx2<float>(const float*, const float*, int, float*);
template void kwxFirDot8Avx2<double>(const double*, const double*, int, double*);
#endif
template void kwxFirDot8Scalar<float>(const float*, const float*, int, float*);
template void kwxFirDot8Scalar<double>(const double*, const double*, int, double*);
template void kwxFirDot8Portable<float>(const float*, const float*, int, float*);
template void kwxFirDot8Portable<double>(const double*, const double*, int, double*);
template kwxFirDot8Fn<float> kwxFirBestDot8<float>();
template kwxFirDot8Fn<double> kwxFirBestDot8<double>();
template void kwxFirDot4Scalar<float>(const float*, const float*, int, const float*, const float*, int, float*);
template void kwxFirDot4Scalar<double>(const double*, const double*, int, const double*, const double*, int, double*);
template void kwxFirDot4Portable<float>(const float*, const float*, int, const float*, const float*, int, float*);
template void kwxFirDot4Portable<double>(const double*, const double*, int, const double*, const double*, int, double*);
template kwxFirDot4Fn<float> kwxFirBestDot4<float>();
template kwxFirDot4Fn<double> kwxFirBestDot4<double>();
template kwxFirDotFn<float> kwxFirBestDot<float>();
template kwxFirDotFn<double> kwxFirBestDot<double>();
