/*
 * Sizes the detector for a sample rate: the high-pass and the differentiator get their corners,
 * and both moving maxima a window of a tenth of a second, 4410 samples at 44.1 kHz.
 */
#include "kwxcTransientDetector.h"

template <typename T, int Q>
kwxcTransientDetector<T, Q>::kwxcTransientDetector()
    : highPass(1, T(44100))
{
}

template <typename T, int Q>
void kwxcTransientDetector<T, Q>::setup(T fs)
{
    highPass.setupHP(fs, T(50), T(0.5));
    const T n = fs / T(10);
    // Negative or absurd rates give an empty or bounded window.
    const int window = n > T(0) ? (n < T(1e7) ? static_cast<int>(n) : 10000000) : 0;
    maximum[0].setWindowLength(window);
    maximum[1].setWindowLength(window);
    diffint.reset(fs, T(220), T(8000));
}

template class kwxcTransientDetector<float, 0>;
template class kwxcTransientDetector<double, 1>;
