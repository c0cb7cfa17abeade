/*
 * Computes the convolver's dot products: one output per call, or eight neighbouring outputs in a
 * single pass over taps and history. Two macros hold the vector code, and thin wrappers expand
 * them for vectors of 16 or 32 bytes; scalar loops give the same sums, up to rounding, in plain
 * order. kwxFirBestDot and kwxFirBestDot8 ask kwxFirHasAvx2 which width the processor can run and
 * answer a function pointer, which the convolver stores when it is constructed. The eight-output
 * form reads before the taps and past the history, so its callers must pad both arrays.
 */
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

// Each tap vector serves two products; left alone, the compiler loads it twice
// as a memory operand, and the loads then set the pace instead of the
// multipliers. An empty asm statement makes it keep the four in registers.
#if defined(__x86_64__) || defined(__i386__)
#define KWX_FIR_IN_REGISTERS(A, B, C, D) __asm__("" : "+x"(A), "+x"(B), "+x"(C), "+x"(D));
#else
// The "x" constraint names SSE registers, which exist on x86 only, so elsewhere the macro expands
// to nothing and register use is left to the compiler.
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

// Adds strictly from left to right, whereas the vector forms add in interleaved lanes, so results
// can differ in the last bits. With n of 0 the sum is 0.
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
    // W is 4 for float and 2 for double. With 23 floats the main loop takes 16, the single-vector
    // loop 4 and the scalar loop the last 3. The memcpy loads accept any alignment, which
    // directSample needs because its history pointer moves by one sample per call.
    KWX_FIR_DOT_BODY(16)
}

// out[m] stands for the sum of a[j] * b[j + m]. The index runs from -(m % 4), so a[-3] to a[-1]
// are read and up to three taps at the end of a are left out; the result is the full sum only when
// both places hold zeros. The convolver provides them with kTapLead zeros in front and kGroup
// zeros behind. The history is read up to b[n + 3].
template <typename T>
void kwxFirDot8Scalar(const T* a, const T* b, int n, T out[8])
{
    for (int m = 0; m < 8; ++m) {
        // The shift m is split between the arrays: m = 6 gives sh = 2 and off = 4, so the first
        // term is a[-2] * b[4] and the third is a[0] * b[6], six apart as wanted.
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
    // Splitting the shifts costs six loads per round, four of taps and two of history, for eight
    // products; shifting the history alone would take nine. The convolver passes n as a multiple
    // of 8, so no samples are left for the scalar loop at either vector width.
    KWX_FIR_DOT8_BODY(16)
}

#if defined(__x86_64__) || defined(__i386__)
// Must run only where AVX2 is present, since the processor would otherwise stop at an illegal
// instruction; kwxFirBestDot8 makes that choice. The alias T supplies the type name the macro body
// expects.
template <>
__attribute__((target("avx2"))) void kwxFirDot8Avx2<float>(const float* a, const float* b, int n, float out[8])
{
    using T = float;
    // W is 8 here, so the second history vector, four samples on, overlaps the first by half.
    KWX_FIR_DOT8_BODY(32)
}

template <>
__attribute__((target("avx2"))) void kwxFirDot8Avx2<double>(const double* a, const double* b, int n, double out[8])
{
    using T = double;
    // W is 4 here, so the second history vector of one round is the first of the next.
    KWX_FIR_DOT8_BODY(32)
}
#else
// Stands in on other processors so that the address taken in kwxFirBestDot8 still names a real
// function.
template <typename T>
void kwxFirDot8Avx2(const T* a, const T* b, int n, T out[8])
{
    kwxFirDot8Portable<T>(a, b, n, out);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Written out per type: GCC ignores a target attribute on a function template.
template <>
__attribute__((target("avx2"))) float kwxFirDotAvx2<float>(const float* a, const float* b, int n)
{
    using T = float;
    // Four accumulators of 8 floats take 32 taps per round; a head of 64 taps is done in two
    // rounds with nothing left over.
    KWX_FIR_DOT_BODY(32)
}

template <>
__attribute__((target("avx2"))) double kwxFirDotAvx2<double>(const double* a, const double* b, int n)
{
    using T = double;
    KWX_FIR_DOT_BODY(32)
}

// The processor is queried on the first call only; the static keeps the answer, and its
// initialisation is thread-safe in C++11 and later.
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

// A constant false makes both selectors below answer the portable forms.
bool kwxFirHasAvx2()
{
    return false;
}
#endif

// Both branches of the conditional are compiled whatever the processor, so kwxFirDotAvx2<T> has to
// exist on each platform. On x86 its specialisations must also be declared before this use, or the
// program is ill-formed.
template <typename T>
kwxFirDotFn<T> kwxFirBestDot()
{
    return kwxFirHasAvx2() ? &kwxFirDotAvx2<T> : &kwxFirDotPortable<T>;
}

// Chosen by the same test as kwxFirBestDot, so the single and grouped sums of one convolver start
// out with the same vector width.
template <typename T>
kwxFirDot8Fn<T> kwxFirBestDot8()
{
    return kwxFirHasAvx2() ? &kwxFirDot8Avx2<T> : &kwxFirDot8Portable<T>;
}

// The template bodies live in this source file, so other sources can link only to the types
// instantiated here; a further sample type needs its own lines.
template float kwxFirDotScalar<float>(const float*, const float*, int);
template double kwxFirDotScalar<double>(const double*, const double*, int);
template float kwxFirDotPortable<float>(const float*, const float*, int);
template double kwxFirDotPortable<double>(const double*, const double*, int);
#if !(defined(__x86_64__) || defined(__i386__))
// Needed only where the AVX2 names are ordinary templates; on x86 they are full specialisations,
// which are already definitions.
template float kwxFirDotAvx2<float>(const float*, const float*, int);
template double kwxFirDotAvx2<double>(const double*, const double*, int);
template void kwxFirDot8Avx2<float>(const float*, const float*, int, float*);
template void kwxFirDot8Avx2<double>(const double*, const double*, int, double*);
#endif
template void kwxFirDot8Scalar<float>(const float*, const float*, int, float*);
template void kwxFirDot8Scalar<double>(const double*, const double*, int, double*);
template void kwxFirDot8Portable<float>(const float*, const float*, int, float*);
template void kwxFirDot8Portable<double>(const double*, const double*, int, double*);
// The convolver's constructors call these selectors for float and double.
template kwxFirDot8Fn<float> kwxFirBestDot8<float>();
template kwxFirDot8Fn<double> kwxFirBestDot8<double>();
template kwxFirDotFn<float> kwxFirBestDot<float>();
template kwxFirDotFn<double> kwxFirBestDot<double>();
