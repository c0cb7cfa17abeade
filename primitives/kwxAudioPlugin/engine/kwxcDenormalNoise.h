#pragma once
// The anti-denormal noise table: tiny fixed values (about 5e-18) added to every
// sample before the chain, so that recursive filters in the modules never decay
// into the slow denormal range. The table is built off the audio thread for the
// longest block and reused from its start by every block.
#include "kwxSafeStorage.h"

#include <cstdint>

template <typename T, int Q>
class kwxcDenormalNoise
{
public:
    // Each value is ((r mod 1024) - 512) * 1e-20 with r a fresh non-negative
    // random integer; the seed identifies the owner.
    explicit kwxcDenormalNoise(std::uint32_t seed);

    // Grows the table to at least n values (allocates; never on the audio thread).
    void reserve(int n);
    // Adds the table to the first n samples of each channel; n must not
    // exceed size().
    void add(T* const* channels, int channelCount, int n) const;

    int size() const { return table.size; }
    const T* values() const { return table.data; }

private:
    std::uint32_t nextRandom();

    kwxSafeStorage<T> table; // the noise values
    std::uint32_t state;     // generator state
};
