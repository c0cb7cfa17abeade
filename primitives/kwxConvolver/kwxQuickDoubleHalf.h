#pragma once
// Halves and restores the sample rate of a two-channel stream so that the
// convolver can work at half rate. Down: polyphase IIR half-band low-pass
// (two all-pass branches, order 4), then the mean of each sample pair. Up: a
// biquad low-pass at the half rate, sample repetition, the same half-band
// low-pass at the full rate. Pairing carries across calls, so any split of a
// stream into calls gives the same result. No allocation, no lock.
#include "kwxcGenfilter.h"
#include "kwxcHalfBandFilter.h"

template <typename T, int Q>
class kwxQuickDoubleHalf
{
public:
    kwxQuickDoubleHalf();
    virtual ~kwxQuickDoubleHalf() {}
    kwxQuickDoubleHalf(const kwxQuickDoubleHalf&) = delete;
    kwxQuickDoubleHalf& operator=(const kwxQuickDoubleHalf&) = delete;

    // buffer holds count full-rate samples of channel; its first r entries
    // become half-rate samples, r returned. Nothing happens (0) for count < 1
    // or a channel other than 0 or 1.
    int sampleDown2(T* buffer, int count, int channel);
    // buffer holds halfCount half-rate samples and has room for count; it
    // becomes count full-rate samples. count and halfCount are those of the
    // matching sampleDown2 call.
    void sampleUp2(T* buffer, int halfCount, int count, int channel);

    kwxcHalfBandFilter<T, Q> upFilter;   // RT: full rate, after repetition
    kwxcHalfBandFilter<T, Q> downFilter; // RT: full rate, before pairing
    kwxcGenfilter<T, Q> lowPass;         // RT: half rate, before repetition
    T heldInput[2] = {0, 0};           // RT: input sample waiting for its partner
    T heldOutput[2] = {0, 0};          // RT: second copy of the last half-rate sample
    bool inputPending[2] = {true, true};   // RT: heldInput opens the next pair
    bool outputPending[2] = {false, false}; // RT: heldOutput is emitted first next time
};
