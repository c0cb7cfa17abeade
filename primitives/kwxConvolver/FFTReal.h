#pragma once
// Real FFT of a power-of-two length with the packed spectrum layout that the
// convolver, the tuner and the measurement tools share: element k holds Re X[k]
// for k = 0 .. N/2, element N/2 + k holds -Im X[k] for k = 1 .. N/2 - 1. Both
// directions are unscaled (the inverse of the forward transform of x is N x).
//
// Backed by FFTW. Plans are made in the constructor under one process-wide
// planner lock and shared by all objects of one length and precision; the
// transforms themselves take no lock and do not allocate. One object serves
// one thread at a time (it owns its scratch arrays).
#include <mutex>

template <typename T>
class FFTReal
{
public:
    // length: a power of two, 2 or more. Throws std::invalid_argument for any
    // other length and std::bad_alloc when FFTW cannot allocate.
    explicit FFTReal(long length);
    ~FFTReal();
    FFTReal(const FFTReal&) = delete;
    FFTReal& operator=(const FFTReal&) = delete;

    long get_length() const { return m_length; }

    // x: N real samples; f: N packed spectrum values. f and x may not overlap.
    void do_fft(T f[], const T x[]);
    // f: N packed spectrum values; x: N real samples (N times the original).
    void do_ifft(const T f[], T x[]);
    // Divides N samples by N.
    void rescale(T x[]) const;

    // The lock every FFTW planner call of the process must hold.
    static std::mutex& plannerMutex();

private:
    long m_length;
    long m_half;
    void* m_forwardPlan; // shared, owned by the plan cache
    void* m_inversePlan; // shared, owned by the plan cache
    T* m_real;           // N samples, FFTW-aligned
    T* m_complex;        // N/2 + 1 interleaved complex values, FFTW-aligned
};
