#pragma once
// The engine's output limiter: a block whose peak passes the threshold is met
// by a raised-cosine gain path that starts at the previous gain and reaches the
// target gain exactly at the peak sample; below the threshold the gain
// recovers toward 1 block by block. Also keeps the per-block decay factor that
// the limiter and the limiting indicator share.

template <typename T, int Q>
class kwxcOutputLimiter
{
public:
    static constexpr double kThreshold = 0.75;
    static constexpr double kIdlePeak = 0.7425; // 0.99 of the threshold

    // 0.99 ^ (floor(frames / 64) + 1): the decay per block of that length.
    static T decayForBlock(int frames);

    // Recomputes the decay factor when the block length changed.
    void updateDecay(int frames);

    // Limits ch0 (and ch1 when not null) in place; m2 is the block's largest
    // magnitude over both channels, as the engine measured it.
    void process(T* ch0, T* ch1, int frames, T m2);

    // Returns the indicator; below 1e-20 it is cleared and 0 is returned.
    T readIndicator();

    bool enabled = false;       // limiter switched on
    T gain = 1;                 // RT: current gain, 1 when idle
    T indicator = 0;            // RT: 1 after a limited block, then decays per block
    T meterDecay = 0;           // RT: per-block decay factor for the current block length
    int meterDecayBlockLength = 0; // block length meterDecay was computed for
};
