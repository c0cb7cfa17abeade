#pragma once
// Two-channel modulated delay: each sample enters a 25 ms ring and is read back
// at a distance an LFO sweeps, with linear interpolation, so the pitch wobbles.
// Low-passes before and after the ring keep the interpolation clean. The optional
// tube mode uses a one-sided dip as the wave, doubles the depth, darkens the
// signal while the delay moves fast and ends in a triode stage.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxDynFlush.h"
#include "kwxSafeStorage.h"
#include "kwxcDiffint.h"
#include "kwxcGenfilter.h"
#include "kwxcTransientDetector.h"
#include "kwxcTube3.h"
#include "kwxcZine.h"

// Stored vibrato record (its users build it themselves).
struct VIBRATO_SET
{
    float32le rate;       // Hz
    float32le depth;      // the vibrato keeps depth * 0.03
    float32le thirdValue; // sanitised, otherwise unused; users pass 0
    boolxe tube;          // tube mode; users pass false
    int32le reserved[4];  // not read; users write 0

    VIBRATO_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(VIBRATO_SET) == 32);

template <typename T, int Q>
class kwxcVibrato
{
public:
    static constexpr int kTableSize = 256;

    kwxcVibrato();
    ~kwxcVibrato() = default;
    kwxcVibrato(const kwxcVibrato&) = delete;
    kwxcVibrato& operator=(const kwxcVibrato&) = delete;

    // Allocates and zeroes both rings (sampleRate / 40 samples), restarts both
    // oscillators and configures filters, wave, detector and tube stage.
    void setup(T sampleRate, const VIBRATO_SET& set);

    // Zeroes the rings, restarts both oscillators at phase 0 and clears the
    // filter and delay memories; settings and buffers stay. No allocation.
    void clearState();

    // Tube mode on or off: rebuilds the wave table (no allocation).
    void setTube(bool on);

    // Depth of a prepared vibrato: depth = value * 0.03.
    void setDepth(T value);

    // Restarts both channels with channel 1's oscillator ahead by spread (0..1)
    // of half a period; zeroes the rings (no allocation).
    void restart(int channels, T spread);

    // The fraction of the maximum sweep in use, 0..1 (NaN gives 0).
    static T depthFactorFor(T depth, T rate, bool tube);

    // RT: one sample of channel 0 or 1.
    inline T inline_process(T x, int c)
    {
        T* ring = buffer[c].data;
        const T a = inputFilter.inline_process_2nd_denorm(x, c);
        const int wp = writePosition[c];
        ring[wp] = a;
        T d;
        T t = tap(ring, length, wave.table, phase[c], increment, depthFactor, wp, d);

        T u = T(1);
        if (tube)
            u = T(1) - std::fabs((d - diffint.prevInput[c]) * diffint.diffGain * T(5));
        diffint.prevInput[c] = d;
        u = std::max(u, T(0));

        t = t * u;
        const T m = dipFilter.inline_process_2nd_denorm(t, c);
        const T u1 = std::min(u, T(1));
        T w = t * u1 + m * (T(1) - u1);

        writePosition[c] = wp + 1 >= length ? 0 : wp + 1;
        if (tube)
            w = tubeStage.process_triode(w, T(1), c);
        return outputFilter.inline_process_2nd_denorm(w, c);
    }

    // RT: n samples of channel c in place, each as inline_process gives it.
    // In two passes over pieces of the block, the ring and then the filters
    // after it, so that each pass is short enough for the processor to
    // overlap its samples.
    void process_block(T* x, int n, int c)
    {
        constexpr int kPiece = 64;
        for (int done = 0; done < n; done += kPiece)
            processPiece(x + done, n - done < kPiece ? n - done : kPiece, c);
    }

    // RT: steps 2 to 4 of inline_process: the oscillator advanced by one
    // sample, its delay d and the ring read d samples behind write position
    // wp, interpolated. Static so that a caller can keep the state in registers.
    static inline T tap(const T* ring, int length, const T* table, T& phase, T increment, T depthFactor, int wp,
                        T& d)
    {
        const T v = kwxcZine<kTableSize, T, Q>::readTable(table, phase, increment);
        const T L = static_cast<T>(length);
        d = (v + T(1)) * L * T(0.45) * depthFactor;

        T r = static_cast<T>(wp) - d;
        if (r < T(0))
            r += L;
        if (r >= L)
            r -= L;
        if (!(r >= T(0) && r < L))
            r = T(0); // unreachable with a depth factor in 0..1; keeps the index honest
        const int j = static_cast<int>(r);
        const T g = r - static_cast<T>(j);
        const int j2 = j + 1 >= length ? 0 : j + 1;
        return ring[j] * (T(1) - g) + ring[j2] * g;
    }

    kwxSafeStorage<T> buffer[2];              // RT: rings of channels 0 and 1
    int length = 0;                           // RT: ring length L in samples
    int writePosition[2] = {0, 0};            // RT
    T phase[2] = {T(0), T(0)};                // RT: oscillator phase in table steps
    kwxcTransientDetector<T, Q> detector;     // configured, not run per sample
    bool tube = false;                        // RT
    T increment = 0;                          // RT: table steps per sample
    T depth = 0;                              // record depth * 0.03
    T rate = 0;                               // Hz
    T depthFactor = 0;                        // RT: 0..1
    kwxcTube3<T, Q> tubeStage;                // RT in tube mode
    kwxcGenfilter<T, Q> inputFilter;          // RT: anti-aliasing low-pass
    kwxcGenfilter<T, Q> outputFilter;         // RT: anti-aliasing low-pass
    kwxcZine<kTableSize, T, Q> wave;          // RT: one period of the oscillator
    kwxcDiffint<T, Q> diffint;                // RT: previous delays and their rate scale
    kwxcGenfilter<T, Q> dipFilter;            // RT: 1 kHz low-pass of the tube dip
    T spread = 0;                             // channel 1's lead, 0..1
    int channelCount = 0;                     // channels at the last restart
    T sampleRate = 0;
    VIBRATO_SET settings;                     // copy of the last record
    bool prepared = false;

private:
    // process_block's piece of n <= 64 samples.
    void processPiece(T* x, int n, int c)
    {
        T* ring = buffer[c].data;
        T mix[64];
        int wp = writePosition[c];
        T previousDelay = diffint.prevInput[c];
        for (int i = 0; i < n; ++i) {
            ring[wp] = inputFilter.inline_process_2nd_denorm(x[i], c);
            T d;
            const T t = tap(ring, length, wave.table, phase[c], increment, depthFactor, wp, d);
            T u = T(1);
            if (tube)
                u = T(1) - std::fabs((d - previousDelay) * diffint.diffGain * T(5));
            previousDelay = d;
            u = std::max(u, T(0));
            x[i] = t * u;
            mix[i] = std::min(u, T(1));
            wp = wp + 1 >= length ? 0 : wp + 1;
        }
        writePosition[c] = wp;
        diffint.prevInput[c] = previousDelay;
        for (int i = 0; i < n; ++i) {
            const T t = x[i];
            const T m = dipFilter.inline_process_2nd_denorm(t, c);
            T w = t * mix[i] + m * (T(1) - mix[i]);
            if (tube)
                w = tubeStage.process_triode(w, T(1), c);
            x[i] = outputFilter.inline_process_2nd_denorm(w, c);
        }
    }
};
