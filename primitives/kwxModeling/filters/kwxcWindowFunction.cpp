/*
 * Builds a window of n samples scaled by v, the reciprocals that undo it and a gain that makes up
 * for its average loss. Everything is computed once in the constructor.
 */
#include "kwxcWindowFunction.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

kwxcWindowFunction::kwxcWindowFunction(int n, int type_, float v)
{
    if (n < 0)
        n = 0;
    // The reciprocal is released first on destruction: declared second.
    window.reset(n);
    reciprocal.reset(n);
    float* w = window.data;
    for (int i = 0; i < n; ++i)
        w[i] = v;

    const int shape = n < 2 ? -1 : type_; // fewer than two samples: rectangular
    const double span = double(float(n) - 1.0f);
    switch (shape) {
    case kHamming:
        for (int i = 0; i < n; ++i)
            w[i] = static_cast<float>(double(w[i]) * (0.54 - 0.46 * std::cos(kTwoPi * i / span)));
        break;
    case kHann:
        for (int i = 0; i < n; ++i)
            w[i] = static_cast<float>(double(w[i]) * (0.5 - 0.5 * std::cos(kTwoPi * i / span)));
        break;
    case kRiseDecay: {
        const float coeff = static_cast<float>(-std::log(0.01) / double(float(n) * float(n)));
        for (int k = 0; k < n; ++k) {
            const float e = std::exp(-float(k) * float(k) * coeff);
            const float factor = static_cast<float>(5.0 * double(k) / double(float(n)) * double(e));
            // Filled from the end backwards: the last sample is 0, and the peak, close to 1, lies
            // about a third of the length before the end.
            w[n - 1 - k] *= factor;
        }
        break;
    }
    case kTriangle: {
        const float step = 2.0f / float(n);
        float d = 0.0f;
        for (int i = 0; i < n; ++i) {
            w[i] *= d;
            d += i < n / 2 ? step : -step;
        }
        break;
    }
    default:
        break;
    }

    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        // A zero sample cannot be undone, so its reciprocal is 1 instead of infinity.
        reciprocal.data[i] = w[i] != 0.0f ? 1.0f / w[i] : 1.0f;
        sum += w[i];
    }
    type = type_;
    length = n;
    // A triangle of 4 with v = 1 is 0, 0.5, 1, 0.5, so the gain is 4 / 2 = 2. An empty window
    // gives 1.
    gain = sum != 0.0f ? float(n) * v / sum : 1.0f;
}
