#pragma once
// One voice (one channel) of the chorus: a delay line read with linear
// interpolation at a distance an LFO sweeps, with feedback into the line, three
// filters on a share of the delayed signal and a dry/wet mix. The chorus module
// computes the member values from its record and prepares the voice.
#include <cmath>
#include <cstring>

#include "kwxDynFlush.h"
#include "kwxSafeStorage.h"
#include "kwxcGenfilter.h"
#include "kwxcTonestack.h"
#include "kwxcZine.h"

template <typename T, int Q>
class kwxcChorus
{
public:
    static constexpr int kRecordBytes = 352;      // the module record's head
    static constexpr int kFilterOffsets[3] = {32, 68, 104};
    static constexpr int kToneStackOffset = 140;

    // What the owner's preparation gives the voice.
    struct Preparation
    {
        float sampleRate = 44100;
        int channel = 0;               // 0 or 1
        const void* record = nullptr;  // kRecordBytes of the module's record
        int length = 0;                // ring length in samples (magnitude used)
        float baseDelay = 0;           // samples
        float mix = 0.5f;              // wet share of the output
        float feedback = 0;            // share of the delayed signal subtracted
        T increment = 0;               // LFO table steps per sample
        T depthSamples = 0;            // the LFO table runs 0 .. 2 * depth
        float stereoOffset = 0;        // voice 1's lead in half cycles
        float blend = 0;               // filtered share of the wet signal
    };

    kwxcChorus();
    virtual ~kwxcChorus() = default;
    kwxcChorus(const kwxcChorus&) = delete;
    kwxcChorus& operator=(const kwxcChorus&) = delete;

    // Everything a (re)preparation sets: ring (allocated and zeroed), phase,
    // table, filters and tone stack. Not on the audio thread.
    void prepare(const Preparation& p);

    // Voice 1 moves its phase by the change of the stereo offset; voice 0 ignores it.
    void applyStereoOffset(float offset);

    // RT: one sample. Single-precision arithmetic outside the filters in both
    // engines, as the voice was voiced.
    inline T process(T input)
    {
        if (length <= 0)
            return input;
        const float x = static_cast<float>(input);
        return wetMix(x, ringStep(x));
    }

    // RT: n samples in place, each as process gives it. In pieces of the
    // block: the ring pass, then the wet filters, so that each pass is short
    // enough for the processor to overlap its samples.
    void process_block(T* s, int n)
    {
        if (length <= 0)
            return;
        constexpr int kPiece = 64;
        float wet[kPiece];
        for (int done = 0; done < n; done += kPiece) {
            T* const p = s + done;
            const int m = n - done < kPiece ? n - done : kPiece;
            for (int i = 0; i < m; ++i)
                wet[i] = ringStep(static_cast<float>(p[i]));
            for (int i = 0; i < m; ++i)
                p[i] = wetMix(static_cast<float>(p[i]), wet[i]);
        }
    }

    int length = 0;                 // RT: ring length L; 0 passes the input
    int writeIndex = 0;             // RT: next slot, 0..L-1
    kwxSafeStorage<T> delay;        // RT: the ring, max(L, 4) samples
    float baseDelay = 0;            // RT: fixed part of the delay, samples
    float sampleRate = 44100;
    unsigned char parameters[kRecordBytes]; // copy of the module record's head
    kwxcZine<256, T, Q> oscillator; // RT: LFO curve in samples of delay
    T lfoPhase = 0;                 // RT: table steps, 0..256
    T lfoIncrement = 0;             // RT: table steps per sample
    float mix = 0.5f;               // RT
    float feedback = 0;             // RT
    float stereoOffsetApplied = 0;  // half cycles already applied to the phase
    int channel = 0;
    float blend = 0;                // RT
    kwxcGenfilter<T, Q> filter1, filter2, filter3; // RT: wet-path chain
    kwxcTonestack<T, Q> toneStack;  // configured from the record; not run per sample
    float maxOffset = 0;            // RT: largest read offset the ring allows

private:
    // The ring step of one sample: the tap at the swept delay, and the input
    // less the fed-back tap written in.
    inline float ringStep(float x)
    {
        const float m = readOscillator();
        // The read offset stays inside the ring whatever the owner's settings.
        float offset = 1.0f + m + baseDelay;
        if (!(offset >= 0.0f))
            offset = 0.0f;
        if (offset > maxOffset)
            offset = maxOffset;
        const float r = static_cast<float>(writeIndex) - offset;
        const float fl = std::floor(r);
        int g = static_cast<int>(fl);
        const float f = r - fl;
        if (g >= length)
            g -= length;
        if (g < 0)
            g += length;
        int g2 = g + 1;
        if (g2 >= length)
            g2 -= length;
        T* ring = delay.data;
        const float d = static_cast<float>(ring[g]) * (1.0f - f) + static_cast<float>(ring[g2]) * f;
        ring[writeIndex] = kwxFlushDenormal(static_cast<T>(x - feedback * d));
        if (++writeIndex >= length)
            writeIndex = 0;
        return d;
    }

    // The wet chain on tap d and the mix with the dry sample x.
    inline T wetMix(float x, float d)
    {
        float w = static_cast<float>(filter1.inline_process_2nd_denorm(static_cast<T>(d), 0));
        w = static_cast<float>(filter2.inline_process_2nd_denorm(static_cast<T>(w), 0));
        w = static_cast<float>(filter3.inline_process_2nd_denorm(static_cast<T>(w), 0));
        return static_cast<T>(x * (1.0f - mix) + (d * (1.0f - blend) + w * blend) * mix);
    }

    inline float readOscillator()
    {
        T p = lfoPhase + lfoIncrement;
        if (p >= T(256) || !(p >= T(0))) {
            if (!(std::fabs(p) < T(1024)))
                p = std::isfinite(p) ? std::fmod(p, T(256)) : T(0);
            while (p >= T(256))
                p -= T(256);
            while (p < T(0))
                p += T(256);
            if (p >= T(256))
                p = T(0);
        }
        lfoPhase = p;
        const int i = static_cast<int>(p) & 255;
        const float e = static_cast<float>(p - static_cast<T>(i));
        const int i2 = (i + 1) & 255;
        return static_cast<float>(oscillator.table[i]) * (1.0f - e) +
               static_cast<float>(oscillator.table[i2]) * e;
    }
};
