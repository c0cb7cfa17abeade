#pragma once
// Polyphase IIR half-band low-pass, H(z) = 0.5 (A(z^2) + z^-1 B(z^2)), with A
// and B cascades of first-order all-pass sections in z^2 (elliptic
// equiripple design). It is the filter of every 2:1 rate change: the
// anti-imaging filter after doubling, the anti-aliasing filter before halving.
// Two independent channels, 0 and 1.
//
// Usage: construct, reset(order, steep) once (allocates), then process().
// clearState() zeroes the history without allocating.
#include "kwxFlushDenormal.h"
#include "kwxcAllPassCascade.h"

template <typename T, int Q>
class kwxcHalfBandFilter
{
public:
    kwxcHalfBandFilter() = default;
    ~kwxcHalfBandFilter();
    kwxcHalfBandFilter(const kwxcHalfBandFilter&) = delete;
    kwxcHalfBandFilter& operator=(const kwxcHalfBandFilter&) = delete;

    // Builds both branches for order 4, 6, 8, 10 or 12 (any other order gives
    // the order-2 set) and clears all state; frees the branches of an earlier
    // call. Allocation failure propagates and leaves the filter as it was.
    void reset(int order, bool steep);

    void clearState();

    inline T process(T x, int c)
    {
        const T a = cascadeA->process(x, c);
        const T y = (a + delayedB[c]) * T(0.5);
        delayedB[c] = kwxFlushDenormal(cascadeB->process(x, c));
        return y;
    }

    // The coefficient set reset() uses: count values per branch, in section
    // order, in double precision.
    static void coefficientSet(int order, bool steep, const double** branchA,
                               const double** branchB, int* countPerBranch);

    kwxcAllPassCascade<T, Q>* cascadeA = nullptr; // undelayed branch
    kwxcAllPassCascade<T, Q>* cascadeB = nullptr; // branch delayed by one sample
    T delayedB[2] = {T(0), T(0)};                 // RT: per channel, B's previous output
};
