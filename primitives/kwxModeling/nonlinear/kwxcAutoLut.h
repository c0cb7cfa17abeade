#pragma once
// Tabulated curve: N entries per channel over [min, max), M channels sharing one
// input range and one pair of end slopes. Forward lookups interpolate linearly
// inside the range and continue as straight lines outside it; inverse lookups
// answer which input first reaches a wanted output (used while preparing).
//
// Building and scaling allocate and run only while the owner is prepared; the
// forward lookup is constant time, allocation free and never reads outside the
// table, whatever the input (NaN takes the lower branch).
#include <memory>

#include "kwxSafeStorage.h"
#include "kwxcLutTransferFunction.h"

template <int N, int M, typename T, int n>
class kwxcAutoLut
{
    static_assert(N >= 2 && M >= 1);

public:
    kwxcAutoLut() = default;
    virtual ~kwxcAutoLut();
    kwxcAutoLut(const kwxcAutoLut&) = delete;
    kwxcAutoLut& operator=(const kwxcAutoLut&) = delete;

    // Builds channel ch from the curve over [min, max). Building channel 0 also
    // points every channel at it until that channel gets a table of its own.
    void setupLut(T min, T max, kwxcLutTransferFunction<T, n>* curve, bool normalise, int ch);

    // RT
    T lookupUpValue(T x, int ch) const { return lookupPosition((x - min) * invStep, ch); }

    // The same lookup at table position u = (x - getMin()) * getInvStep(), for
    // callers that keep their input in table units.
    T lookupPosition(T u, int ch) const
    {
        const T* t = table[ch];
        if (t == nullptr)
            return T(0);
        if (!(u >= T(0)))
            return t[0] + u * firstSlope;
        if (u >= T(N - 1))
            return t[N - 1] + (u - T(N - 1)) * lastSlope;
        // (i + 1) - u is 1 - f exactly (a fraction of u is exact, and so is its
        // complement), but it does not wait for f: one step less on the path.
        const int i = static_cast<int>(u);
        const T f = u - T(i);
        const T g = T(i + 1) - u;
        return g * t[i] + f * t[i + 1];
    }

    // The input at which channel ch first reaches y; 0 (found false) when the
    // channel is not rising or never reaches y.
    T output2input(T y, int ch, bool* found) const;

    // Multiplies channel ch by factor (a non-finite factor is refused) and
    // refreshes the shared end slopes from that channel.
    void scaleLUT(int ch, T factor);

    void deleteLUT();

    int getBins() const { return N; }

    // The channel's own table (null when it has none), for owners that post-process
    // a freshly built table; call scaleLUT(ch, 1) afterwards to refresh the slopes.
    T* getTable(int ch) { return (ch >= 0 && ch < M && storage[ch]) ? storage[ch]->data : nullptr; }
    const T* getTable(int ch) const { return (ch >= 0 && ch < M && storage[ch]) ? storage[ch]->data : nullptr; }

    // What channel ch's lookup reads (null when no table was built), for
    // callers that run the look-up themselves, several tables side by side.
    const T* lookupTable(int ch) const { return (ch >= 0 && ch < M) ? table[ch] : nullptr; }

    T getMin() const { return min; }
    T getMax() const { return max; }
    T getStep() const { return step; }
    T getInvStep() const { return invStep; }
    T getFirstSlope() const { return firstSlope; }
    T getLastSlope() const { return lastSlope; }

private:
    void refreshSlopes(const T* t);

    std::unique_ptr<kwxSafeStorage<T>> storage[M]; // the channels' own tables
    const T* table[M] = {};       // RT: what each channel's lookup reads
    T lastSlope = 0;              // RT: t[N-1] - t[N-2] of the last table built or scaled
    T firstSlope = 0;             // RT: t[1] - t[0] of that table
    T step = 0;                   // input distance between entries
    T invStep = 0;                // RT: 1 / step (0 for a degenerate range)
    T min = 0;                    // RT
    T max = 0;
};
