#pragma once
// The delay element of the reverb channel (its combs and all-passes): an input
// and an output history of the same size with read and write positions and a
// gain. The reverb runs it; this class builds and releases it.
#include <cstdint>

template <typename T, int Q>
class kwxcAllpass
{
public:
    // Built for a nominal delay d: n = 30 + trunc(d) samples of delay in a
    // history of n + 10 samples, gain 0.5. Allocates.
    explicit kwxcAllpass(T nominalDelay);
    virtual ~kwxcAllpass();
    kwxcAllpass(const kwxcAllpass&) = delete;
    kwxcAllpass& operator=(const kwxcAllpass&) = delete;

    void clearState();

    T* inputHistory = nullptr;  // owned, size samples
    std::int32_t size = 0;
    T* outputHistory = nullptr; // owned, size samples
    std::int32_t inputWrite = 0;
    std::int32_t inputRead = 0;
    std::int32_t outputWrite = 0;
    std::int32_t outputRead = 0;
    T g = T(0.5);
    T g2 = T(0.25);
};
