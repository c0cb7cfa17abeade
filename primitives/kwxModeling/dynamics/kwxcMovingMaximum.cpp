#include "kwxcMovingMaximum.h"

#include <cstddef>

template <typename T, int Q>
kwxcMovingMaximum<T, Q>::~kwxcMovingMaximum()
{
    delete[] window;
    window = nullptr;
}

template <typename T, int Q>
void kwxcMovingMaximum<T, Q>::setWindowLength(int n)
{
    delete[] window;
    window = nullptr;
    windowLength = 0;
    if (n < 0)
        n = 0;
    window = new T[static_cast<std::size_t>(n)]();
    windowLength = n;
    position = 0;
    maximum = 0;
    indexOfMaximum = -1;
}

template <typename T, int Q>
T kwxcMovingMaximum<T, Q>::push(T x)
{
    if (windowLength <= 0)
        return x;
    if (!(x == x))
        x = 0; // a NaN never wins a comparison and would stall the scan
    const int slot = position;
    window[slot] = x;
    if (++position >= windowLength)
        position = 0;
    if (indexOfMaximum < 0 || x >= maximum) {
        if (indexOfMaximum < 0 && x < maximum) {
            // Unknown maximum (fresh window of zeros): fall through to a scan.
        } else {
            maximum = x;
            indexOfMaximum = slot;
            return maximum;
        }
    }
    if (slot == indexOfMaximum || indexOfMaximum < 0) {
        // The old maximum was overwritten: rescan the window.
        int best = 0;
        for (int i = 1; i < windowLength; ++i)
            if (window[i] > window[best])
                best = i;
        maximum = window[best];
        indexOfMaximum = best;
    }
    return maximum;
}

template class kwxcMovingMaximum<float, 0>;
template class kwxcMovingMaximum<double, 1>;
