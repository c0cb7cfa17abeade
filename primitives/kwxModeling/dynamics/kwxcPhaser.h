#pragma once
// Six-stage first-order all-pass phaser with feedback for two channels. The
// stages' common coefficient follows an LFO through a table over the LFO phase
// (sine: one sweep back and forth; ramp: two groups of three stages sweeping half
// a cycle apart, cross-faded by a half-sine window). A tone filter colours the
// wet path, which is mixed with the dry input.
#include <cmath>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxDynFlush.h"
#include "kwxcAutoLut.h"
#include "kwxcDelayline.h"
#include "kwxcGenfilter.h"
#include "kwxcLutTransferFunction.h"

// Stored phaser record (the phaser module's preset begins with it).
struct PHASER_SET
{
    float32le fromHz;          // first corner of the sweep
    float32le toHz;            // second corner of the sweep
    float32le rateHz;          // LFO frequency
    float32le feedback;        // coefficient min(value, 9.5) * 0.1
    float32le depth;           // wet gain value * 0.1
    float32le stereo;          // channel 1 lags by value * 0.15707963 rad
    boolxe linear;             // linear sweep, squared otherwise
    int32le lfoShape;          // 0 sine, 1 ramp, other: bypass
    float32le feedbackDelayMs; // 0 or less: no delay in the feedback path
    GENFILTER_SET toneFilter;  // wet-path filter
    int32le reserved[8];       // zero

    PHASER_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(PHASER_SET) == 104);

// State of one all-pass stage for channels 0 and 1.
template <typename T, int Q>
struct AllpassDelay
{
    T z[2] = {T(0), T(0)};
};

template <typename T, int Q>
class kwxcPhaser : public kwxcLutTransferFunction<T, Q>
{
public:
    static constexpr T kTwoPi = T(6.283185f);
    static constexpr T kHalfCycle = T(3.1415f); // ramp groups' offset
    static constexpr int kStages = 6;

    kwxcPhaser();
    ~kwxcPhaser();
    kwxcPhaser(const kwxcPhaser&) = delete;
    kwxcPhaser& operator=(const kwxcPhaser&) = delete;

    // The constructor's values: 100 to 1000 Hz, 1 Hz, feedback 1, depth 1,
    // stereo 0.5, linear, sine, no delay, a flat high-shelf tone filter.
    static void loadDefaults(PHASER_SET* set);

    // Derives everything from the rate and a copy of the record, tables included.
    // Allocates the tables and the one-second feedback delay lines.
    void setup(T sampleRate, const PHASER_SET& set);

    // Setters between blocks; with recompute the tables are rebuilt in place.
    void setFromHz(T hz, bool recompute);
    void setToHz(T hz, bool recompute);
    void setType(int shape, bool recompute);
    void setLinear(bool isLinear, bool recompute);
    void setStereoLin10(T stereo);
    void setFeedbackDelay(T ms);
    void checkChannels(int channels);

    // Rate, feedback and depth from the record copy (after an owner changed it).
    void applyRate();
    void applyFeedbackAndDepth();

    // Zeroes all-pass stages, feedback memories and the tone filter.
    void clearState();

    T transferFunction(T x) override;

    // RT: one sample of channel 0 or 1.
    inline T inline_process(T x, int channel)
    {
        if (lfoShape == 0)
            return processSine(x, channel);
        if (lfoShape == 1)
            return processRamp(x, channel);
        return x;
    }

    T sampleRate = T(-1);
    kwxcDelayline<T, Q>* delayLine[2] = {nullptr, nullptr}; // owned, one second each
    PHASER_SET settings;                 // copy of the record
    kwxcAutoLut<1024, 1, T, Q> sweepTable; // RT: all-pass coefficient over the LFO phase
    kwxcAutoLut<128, 1, T, Q> fadeTable;   // RT: half-sine window over the LFO phase
    T increment = 0;                     // RT: LFO radians per sample
    T phase[2] = {T(0), T(0)};           // RT: LFO phase per channel
    AllpassDelay<T, Q> stage[kStages];   // RT
    T from = 0, to = 0;                  // corners as fractions of half the rate
    T feedbackCoefficient = 0;           // RT: -0.95..0.95
    T feedbackMemory[2] = {T(0), T(0)};  // RT: last chain output per channel
    T wet = 0, dry = 1;                  // RT
    bool sweepMode = false;              // which curve transferFunction computes
    int lfoShape = 0;                    // RT
    bool linear = true;
    kwxcGenfilter<T, Q> toneFilter;      // RT
    int channelCount = 0;                // channels at the last stereo placement
    bool delayActive = false;            // RT: the feedback path runs through the lines

private:
    void rebuildTables();
    void placeChannel1(T stereo);
    T fraction(T hz) const;

    inline T allpassChain(T u, T a, int first, int channel)
    {
        for (int s = first; s < first + 3; ++s) {
            const T y = stage[s].z[channel] - a * u;
            stage[s].z[channel] = kwxFlushDenormal(u + a * y);
            u = y;
        }
        return u;
    }

    inline T feedbackInput(T x, int channel)
    {
        T u = x - feedbackMemory[channel] * feedbackCoefficient;
        if (delayActive)
            u = delayLine[channel]->inline_process(u);
        return u;
    }

    inline T processSine(T x, int c)
    {
        T p = phase[c];
        if (p < T(0))
            p += kTwoPi;
        if (p >= kTwoPi)
            p -= kTwoPi;
        const T a = sweepTable.lookupUpValue(p, 0);
        phase[c] = p + increment;
        T u = feedbackInput(x, c);
        u = allpassChain(u, a, 0, c);
        u = allpassChain(u, a, 3, c);
        feedbackMemory[c] = kwxFlushDenormal(u);
        const T w = toneFilter.inline_process_2nd_denorm(u, c);
        return x * dry + w * wet;
    }

    inline T processRamp(T x, int c)
    {
        const T u = feedbackInput(x, c);
        T sum = 0;
        T v = 0;
        for (int g = 0; g < 2; ++g) {
            T theta = phase[c] - T(g) * kHalfCycle;
            if (theta < T(0))
                theta += kTwoPi;
            if (theta >= kTwoPi)
                theta -= kTwoPi;
            const T a = sweepTable.lookupUpValue(theta, 0);
            const T m = fadeTable.lookupUpValue(theta, 0);
            v = u;
            for (int s = 3 * g; s < 3 * g + 3; ++s) {
                const T y = stage[s].z[c] - a * v;
                stage[s].z[c] = kwxFlushDenormal(v + a * y);
                v = v * (T(1) - m) + y * m;
            }
            sum = sum + T(0.5) * v;
        }
        T p = phase[c] + increment;
        if (p < T(0))
            p += kTwoPi;
        else if (p >= kTwoPi)
            p -= kTwoPi;
        phase[c] = p;
        feedbackMemory[c] = kwxFlushDenormal(v);
        const T w = toneFilter.inline_process_2nd_denorm(sum, c);
        return x * dry + w * wet;
    }
};
