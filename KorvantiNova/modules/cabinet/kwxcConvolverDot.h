#pragma once
// Dot products for the direct FIR convolver. Strict IEEE arithmetic does not
// let the compiler reorder a plain sum, so the fast forms keep several vector
// accumulators themselves; the scalar form is the reference the tests compare
// them with. The AVX2 form is chosen at run time when the processor has it.

// sum of a[i] * b[i], i = 0 .. n-1, in index order.
template <typename T>
T kwxFirDotScalar(const T* a, const T* b, int n);

// The same sum with 32-byte vector accumulators: SSE2 code.
template <typename T>
T kwxFirDotPortable(const T* a, const T* b, int n);

// The same sum compiled for AVX2; only call it when kwxFirHasAvx2() is true.
template <typename T>
T kwxFirDotAvx2(const T* a, const T* b, int n);

// Eight neighbouring outputs at once over one stretch, as four tap shifts times
// two history shifts: out[m] = sum of a[i - m % 4] * b[i + m - m % 4] for
// i = 0 .. n-1, m = 0 .. 7; a[-3] .. a[n-1] and b[0] .. b[n+3] are read. When
// a[-3] .. a[-1] and a[n-3] .. a[n-1] are zero, out[m] is the whole sum of
// a[u] * b[u + m]. Six vector loads feed eight vector products, so the
// multipliers, not the loads, set the pace.
template <typename T>
void kwxFirDot8Scalar(const T* a, const T* b, int n, T out[8]);
template <typename T>
void kwxFirDot8Portable(const T* a, const T* b, int n, T out[8]);
template <typename T>
void kwxFirDot8Avx2(const T* a, const T* b, int n, T out[8]);

bool kwxFirHasAvx2();

template <typename T>
using kwxFirDotFn = T (*)(const T*, const T*, int);

template <typename T>
using kwxFirDot8Fn = void (*)(const T*, const T*, int, T*);

// The fastest forms this processor runs.
template <typename T>
kwxFirDotFn<T> kwxFirBestDot();
template <typename T>
kwxFirDot8Fn<T> kwxFirBestDot8();
