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

    // Whether this build and processor run the kernel.
    static bool supported(kwxMacKernel kernel);
};
