#pragma once
// The hot loop of partitioned convolution: accumulate the products of input
// spectra and impulse spectra in the packed real layout of FFTReal (real parts
// in slots 0 .. N/2, negated imaginary parts of bins 1 .. N/2 - 1 in slots
// N/2 + 1 .. N - 1). Because both sides store -Im, the complex product of two
// stored spectra comes out in stored form with the plain formula.
//
// The vector kernels add the products in exactly the scalar twin's order
// (per value: partition 0 first, each product formed before it is added), so
// every kernel gives bit-identical results.

enum class kwxMacKernel
{
    scalar,
    sse2,
    avx,
    automatic, // the fastest kernel this processor runs
};

template <typename T>
class kwxSpectralMac
{
public:
    // q[0 .. n-1] += sum over p = 0 .. count-1 of a[p] * b[p], n the FFT length.
    static void accumulate(T* q, const T* const* a, const T* const* b, int count, int n,
                           kwxMacKernel kernel = kwxMacKernel::automatic);

    // Two consecutive blocks in one pass over the spectra, so that each impulse
    // and input spectrum is fetched from memory once for both: a holds
    // count + 1 input spectra, newest first;
    //   q0[..] += sum over p of a[p] * b[p]       (the newer block)
    //   q1[..] += sum over p of a[p + 1] * b[p]   (the block before it)
    // Each sum comes out bit-identical to its own accumulate call.
    static void accumulatePair(T* q0, T* q1, const T* const* a, const T* const* b, int count, int n,
                               kwxMacKernel kernel = kwxMacKernel::automatic);

    // Three consecutive blocks the same way: a holds count + 2 spectra and
    // q0, q1, q2 take a[p], a[p + 1], a[p + 2] times b[p].
    static void accumulateTriple(T* q0, T* q1, T* q2, const T* const* a, const T* const* b, int count, int n,
                                 kwxMacKernel kernel = kwxMacKernel::automatic);

    // Whether this build and processor run the kernel.
    static bool supported(kwxMacKernel kernel);
};
