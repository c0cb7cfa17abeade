#pragma once
#include <cmath>

// One cycle of a sine in N points: the wave table of the low-frequency
// oscillators. Users keep their own phase and read it with readTable().

template <int N, typename T, int Q>
class kwxcZine
{
public:
    kwxcZine();
    virtual ~kwxcZine() = default;

    // Every entry becomes scale * sin(2 pi k / N) + offset, computed afresh.
    virtual void reset(T scale, T offset);

    int getBinz() const { return N; }

    // The angle atan(a / b), moved by whole multiples of pi into a window of
    // half-width d * pi around the reference angle c (phase unwrapping).
    static float getRadians(float a, float b, float c, float d);

    // RT: advances phase by delta (wrapping into 0..N) and returns the table
    // value at the new phase, interpolated linearly.
    static inline T readTable(const T* table, T& phase, T delta)
    {
        const T p = advance(phase, delta);
        int i = static_cast<int>(p);
        const T e = p - T(i);
        i &= N - 1;
        const int i2 = (i + 1) & (N - 1);
        return table[i] * (T(1) - e) + table[i2] * e;
    }

    // RT: the phase step of readTable alone; returns the new phase.
    static inline T advance(T& phase, T delta)
    {
        T p = phase + delta;
        if (p >= T(N) || !(p >= T(0))) {
            // Far-away or non-finite phases are folded at once, so a hostile
            // increment can neither hang the loop nor become an index.
            if (!(std::fabs(p) < T(4 * N)))
                p = std::isfinite(p) ? std::fmod(p, T(N)) : T(0);
            while (p >= T(N))
                p -= T(N);
            while (p < T(0))
                p += T(N);
            // A phase a rounding step below 0 may have become N by the addition.
            if (p >= T(N))
                p = T(0);
        }
        phase = p;
        return p;
    }

    inline T read(T& phase, T delta) const { return readTable(table, phase, delta); }

    static_assert((N & (N - 1)) == 0, "table size must be a power of two");

    T table[N]; // one period of the wave
};
