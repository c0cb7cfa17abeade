#include "kwxcZine.h"

#include <cmath>

namespace {
// Angular step 2 pi / N in single precision in both engines.
template <int N>
constexpr float zineStep()
{
    return 6.28318530717958647692f / static_cast<float>(N);
}
} // namespace

template <int N, typename T, int Q>
kwxcZine<N, T, Q>::kwxcZine()
{
    const T step = static_cast<T>(zineStep<N>());
    T angle = 0;
    for (int k = 0; k < N; ++k) {
        table[k] = static_cast<T>(std::sin(angle));
        angle += step;
    }
}

template <int N, typename T, int Q>
void kwxcZine<N, T, Q>::reset(T scale, T offset)
{
    const T step = static_cast<T>(zineStep<N>());
    for (int k = 0; k < N; ++k)
        table[k] = scale * static_cast<T>(std::sin(static_cast<T>(k) * step)) + offset;
}

template <int N, typename T, int Q>
float kwxcZine<N, T, Q>::getRadians(float a, float b, float c, float d)
{
    // One unit in the last place below the nearest float of pi, as the
    // unwrapping has always used.
    const float pi = std::nextafter(3.14159265358979f, 0.0f);
    const float halfPi = 1.5707963f;
    float r;
    if (b != 0.0f || std::isnan(a) || std::isnan(b))
        r = std::atan(a / b);
    else
        r = a >= 0.0f ? halfPi : -halfPi;
    const float w = d * pi;
    // Bounded loops: a non-finite or far-away reference cannot hang the caller.
    for (int n = 0; r - c > w && n < 1 << 20; ++n)
        r -= pi;
    for (int n = 0; -w > r - c && n < 1 << 20; ++n)
        r += pi;
    return r;
}

template class kwxcZine<256, float, 0>;
template class kwxcZine<256, double, 1>;
template class kwxcZine<512, float, 0>;
template class kwxcZine<512, double, 1>;
