/*
 * Lets a source file that defines some of the convolver's member templates emit them for all
 * sixteen combinations with one closing macro, so callers link against bodies that the class
 * header does not hold.
 */
#pragma once
// Explicit instantiation list of the convolver: both engines, FFT lengths 2^7 .. 2^14.
#define KWX_FFTCONV_INSTANTIATE_ONE(T, Q)                                      \
    template class kwxcFFTConvolver<T, Q, 7, 128>;                              \
    template class kwxcFFTConvolver<T, Q, 8, 256>;                              \
    template class kwxcFFTConvolver<T, Q, 9, 512>;                              \
    template class kwxcFFTConvolver<T, Q, 10, 1024>;                            \
    template class kwxcFFTConvolver<T, Q, 11, 2048>;                            \
    template class kwxcFFTConvolver<T, Q, 12, 4096>;                            \
    template class kwxcFFTConvolver<T, Q, 13, 8192>;                            \
    template class kwxcFFTConvolver<T, Q, 14, 16384>;

// Belongs after the member definitions: an explicit instantiation emits only members whose bodies
// are visible there.
#define KWX_FFTCONV_INSTANTIATE_ALL                                            \
    KWX_FFTCONV_INSTANTIATE_ONE(float, 0)                                      \
    KWX_FFTCONV_INSTANTIATE_ONE(double, 1)
