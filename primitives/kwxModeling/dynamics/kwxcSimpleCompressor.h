#pragma once
// Gain computer of a feed-forward compressor: the signal's magnitude, smoothed by
// a first-order low-pass of a given speed, reads the gain from a table of the
// static curve f(x) / x (identity up to the threshold, logarithmic above it).
// One compressor serves one channel.
#include <cmath>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxDynFlush.h"
#include "kwxcAutoLut.h"
#include "kwxcGenfilter.h"
#include "kwxcLutTransferFunction.h"

// Stored compressor record (inside module presets).
struct SIMPLECOMPRESSOR_SET
{
    float32le thresholdDb; // threshold; linear exp(dB / 8.656)
    float32le curveFactor; // k1: larger compresses harder
    float32le speedMs;     // smoothing corner 1000 / speedMs Hz
    int32le reserved[8];   // zero, never read

    SIMPLECOMPRESSOR_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(SIMPLECOMPRESSOR_SET) == 44);

template <typename T, int Q>
class kwxcSimpleCompressor : public kwxcLutTransferFunction<T, Q>
{
public:
    static constexpr int kBins = 2048;
    static constexpr T kMaxLevel = T(20); // table range 0..20

    kwxcSimpleCompressor();
    virtual ~kwxcSimpleCompressor() = default;

    // The static curve: x up to the threshold, a + ln(1 + (x - a) k1) / k1 above.
    T transferFunction(T x) override;

    // Configures curve, speed and table; reset clears `level`. The smoothing
    // memories survive. The first call allocates the table; later calls reuse it.
    void setup(T sampleRate, const SIMPLECOMPRESSOR_SET* set, bool reset);

    // Smoothing speed alone; 0 ms or less counts as 10 ms.
    void setSpeedMs(T ms);

    // RT: updates the smoothed level from x and returns the gain for it.
    inline T computeGain(T x)
    {
        T r = std::fabs(x);
        if (!(r <= kMaxLevel))
            r = r > kMaxLevel ? kMaxLevel : T(0); // NaN counts as silence
        T e = smoothing.b0_1st * r + smoothing.b1_1st * smoothing.x1[0] + smoothing.pole1 * smoothing.y1[0];
        e = kwxFlushFinite(e);
        smoothing.y1[0] = e;
        smoothing.x1[0] = r;
        level = e;
        return gainTable.lookupUpValue(e, 0);
    }

    T level = 0;        // RT: last smoothed level (read by meters)
    T k1 = 0;           // curve factor, at least 0
    T k2 = 1;           // 1 / k1, or 1 when k1 is 0
    T threshold = 0;    // linear threshold a
    T sampleRate = 44100;
    bool ready = false; // the gain table has been built

    kwxcAutoLut<kBins, 1, T, Q> gainTable; // RT: gain for levels 0..20
    kwxcGenfilter<T, Q> smoothing;         // RT: first-order section and channel-0 memories
};
