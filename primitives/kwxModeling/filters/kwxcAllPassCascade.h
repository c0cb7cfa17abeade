#pragma once
// A chain of first-order all-pass sections in z^-2, (a + z^-2) / (1 + a z^-2),
// each with its own coefficient and two-channel state. Two such chains are the
// branches of the polyphase half-band filter.
#include <cstdint>

#include "kwxFlushDenormal.h"

template <typename T, int Q>
struct kwxcAllPassSection
{
    T a;     // coefficient
    T x0[2]; // per channel: latest input
    T x1[2];
    T x2[2]; // input two samples back
    T y0[2]; // per channel: latest output
    T y1[2];
    T y2[2]; // output two samples back

    explicit kwxcAllPassSection(T coefficient = T(0)) : a(coefficient) { clearState(); }

    void clearState()
    {
        for (int c = 0; c < 2; ++c)
            x0[c] = x1[c] = x2[c] = y0[c] = y1[c] = y2[c] = T(0);
    }

    // y[n] = a (x[n] - y[n-2]) + x[n-2], flushed before it is stored.
    inline T process(T v, int c)
    {
        x2[c] = x1[c];
        x1[c] = x0[c];
        x0[c] = v;
        y2[c] = y1[c];
        y1[c] = y0[c];
        T y = (v - y2[c]) * a + x2[c];
        y = kwxFlushDenormal(y);
        y0[c] = y;
        return y;
    }
};

template <typename T, int Q>
class kwxcAllPassCascade
{
public:
    // Copies count coefficients; sections in that order, all state zero.
    // Allocation failure propagates (std::bad_alloc).
    kwxcAllPassCascade(const T* coefficients, int count);
    ~kwxcAllPassCascade();
    kwxcAllPassCascade(const kwxcAllPassCascade&) = delete;
    kwxcAllPassCascade& operator=(const kwxcAllPassCascade&) = delete;

    void clearState();

    inline T process(T v, int c)
    {
        for (std::int32_t i = 0; i < count; ++i)
            v = sections[i]->process(v, c);
        return v;
    }

    kwxcAllPassSection<T, Q>** sections; // owned array of owned sections
    std::int32_t count;
};
