#pragma once
// An analysis window computed once, with its per-sample reciprocal and the
// amplitude correction, for the measurement dialogs that window a block before
// a real FFT. Single precision only.
#include <cstdint>

#include "kwxSafeStorage.h"

class kwxcWindowFunction
{
public:
    enum Type : std::int32_t {
        kHamming = 0,
        kHann = 1,
        kRiseDecay = 4, // rising then decaying, mirrored
        kTriangle = 6,
        // Any other type (2 and 3 included) is rectangular.
    };

    // n values of initialValue shaped by the window; n < 2 gives a rectangular
    // window (n <= 0 none at all, gain 1). Allocates.
    kwxcWindowFunction(int n, int type, float initialValue);
    ~kwxcWindowFunction() = default;
    kwxcWindowFunction(const kwxcWindowFunction&) = delete;
    kwxcWindowFunction& operator=(const kwxcWindowFunction&) = delete;

    const float* data() const { return window.data; }

    kwxSafeStorage<float> window;     // 32-byte aligned, n values
    kwxSafeStorage<float> reciprocal; // 1 / window (1 where the window is 0)
    float gain = 1.0f;                // n * initialValue / sum of the window
    std::int32_t length = 0;
    std::int32_t type = 0;
};
