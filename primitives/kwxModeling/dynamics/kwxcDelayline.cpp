#include "kwxcDelayline.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

template <typename T, int Q>
kwxcDelayline<T, Q>::~kwxcDelayline()
{
    delete[] buffer;
    buffer = nullptr;
}

template <typename T, int Q>
void kwxcDelayline<T, Q>::setLength(int n)
{
    delete[] buffer;
    buffer = nullptr;
    // INT_MIN has no magnitude; treat it as the largest length.
    const int magnitude = n == INT_MIN ? INT_MAX : std::abs(n);
    // The length is committed only once its ring exists, so a failed allocation
    // leaves a pass-through line instead of one that indexes a missing buffer.
    length = 0;
    readPosition = 0;
    writePosition = 0;
    T* fresh = new T[static_cast<std::size_t>(std::max(magnitude, 4))]();
    buffer = fresh;
    length = magnitude;
    writePosition = 0;
    readPosition = 0;
}

template <typename T, int Q>
void kwxcDelayline<T, Q>::setDelay(int d)
{
    if (length < 1)
        return;
    d = std::clamp(d, 1, length);
    int r = writePosition - d;
    while (r < 0)
        r += length;
    while (r >= length)
        r -= length;
    readPosition = r;
}

template class kwxcDelayline<float, 0>;
template class kwxcDelayline<double, 1>;
