/*
 * Fills a table with tiny pseudo-random values from a seeded generator and adds it to blocks of
 * samples. The same seed and the same calls of reserve() give the same table.
 */
#include "kwxcDenormalNoise.h"

// Zero is replaced because xorshift would stay at zero for good.
template <typename T, int Q>
kwxcDenormalNoise<T, Q>::kwxcDenormalNoise(std::uint32_t seed) : state(seed == 0 ? 0x9E3779B9u : seed)
{
    reserve(1024);
}

template <typename T, int Q>
std::uint32_t kwxcDenormalNoise<T, Q>::nextRandom()
{
    // xorshift32: any stable source of non-negative integers will do.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state & 0x7FFFFFFFu;
}

template <typename T, int Q>
void kwxcDenormalNoise<T, Q>::reserve(int n)
{
    if (n <= table.size)
        return;
    // Growing draws every value anew, the first ones too, from where the generator stands.
    table.reset(n);
    // The scale is the single-precision constant in both engines.
    const T scale = static_cast<T>(1e-20f);
    for (int i = 0; i < n; ++i) {
        // The remainder 0..1023 becomes -512..511, so values run from -5.12e-18 to 5.11e-18.
        const int r = static_cast<int>(nextRandom() % 1024u) - 512;
        table.data[i] = static_cast<T>(r) * scale;
    }
}

template <typename T, int Q>
void kwxcDenormalNoise<T, Q>::add(T* const* channels, int channelCount, int n) const
{
    const T* noise = table.data;
    for (int c = 0; c < channelCount; ++c) {
        T* x = channels[c];
        for (int i = 0; i < n; ++i)
            x[i] += noise[i];
    }
}

template class kwxcDenormalNoise<float, 0>;
template class kwxcDenormalNoise<double, 1>;
