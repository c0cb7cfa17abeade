#pragma once
// Reverberator of one channel (a Schroeder-Moorer design): input low-pass, a
// slow vibrato on the signal entering the reverberator, six parallel feedback
// combs summed, three series all-passes. One gain sets every section's decay;
// a spread value shifts the delays alternately longer and shorter so that two
// channels built from the same tunings decorrelate.
#include <cstdint>

#include "kwxDynFlush.h"
#include "kwxcAllpass.h"
#include "kwxcGenfilter.h"
#include "kwxcVibrato.h"

template <typename T, int Q>
class kwxcReverbchannel
{
public:
    static constexpr int kCombs = 6;
    static constexpr int kAllpasses = 3;

    kwxcReverbchannel();
    virtual ~kwxcReverbchannel();
    kwxcReverbchannel(const kwxcReverbchannel&) = delete;
    kwxcReverbchannel& operator=(const kwxcReverbchannel&) = delete;

    // (Re)builds every section for the rate; the reverberation history is lost,
    // the vibrato is left alone. Allocates.
    void setup(T sampleRate, T length, T spread);

    // Feedback gain 0.3 * length (0.05..0.95) and the delays, keeping the tail.
    void setLength(T length);

    // Vibrato depth from a 0..10 control; the first call prepares the vibrato.
    void setModulationLin10(T value);

    // Delay in use of a section (combs 0..5, then all-passes 6..8), for tests.
    int sectionDelay(int index) const;
    int sectionSize(int index) const;

    static T gainForLength(T length);

    // RT: one sample through the channel.
    inline T inline_process_modulation(T x)
    {
        if (comb[0] == nullptr || !vibrato.prepared)
            return T(0); // not set up yet: no reverberation
        const T p = inputFilter.inline_process_2nd_denorm(x, 0);
        const T w = vibrato.inline_process(p, 0);
        T sum = 0;
        for (int k = 0; k < kCombs; ++k)
            sum = sum + combStep(*comb[k], w);
        T v = sum;
        for (int k = 0; k < kAllpasses; ++k)
            v = allpassStep(*allpass[k], v);
        return v;
    }

    // Read positions trailing the write positions by delay (true modulo).
    static void setSectionDelay(kwxcAllpass<T, Q>& s, int delay);

    static inline void advance(std::int32_t& position, std::int32_t size)
    {
        if (++position >= size)
            position = 0;
    }

    // RT: comb step, y[n] = w[n - D] + g y[n - D]
    static inline T combStep(kwxcAllpass<T, Q>& s, T w)
    {
        T y = s.inputHistory[s.inputRead] + s.g * s.outputHistory[s.outputRead];
        y = kwxFlushDenormal(y);
        s.inputHistory[s.inputWrite] = w;
        s.outputHistory[s.outputWrite] = y;
        advance(s.inputRead, s.size);
        advance(s.inputWrite, s.size);
        advance(s.outputRead, s.size);
        advance(s.outputWrite, s.size);
        return y;
    }

    // RT: all-pass step, z[n] = -g v[n] + (1 - g^2) (v[n - D] + g z[n - D])
    static inline T allpassStep(kwxcAllpass<T, Q>& s, T v)
    {
        T z = -s.g * v + (T(1) - s.g2) *
                              (s.inputHistory[s.inputRead] + s.g * s.outputHistory[s.outputRead]);
        z = kwxFlushDenormal(z);
        s.inputHistory[s.inputWrite] = v;
        s.outputHistory[s.outputWrite] = z;
        advance(s.inputRead, s.size);
        advance(s.inputWrite, s.size);
        advance(s.outputRead, s.size);
        advance(s.outputWrite, s.size);
        return z;
    }

    kwxcVibrato<T, Q> vibrato;             // runs on its channel 0
    T gain = T(0.5);                       // RT: feedback gain g of every section
    kwxcGenfilter<T, Q> inputFilter;       // RT: 15 kHz low-pass
    T combDelay[kCombs] = {};              // nominal delays, samples
    kwxcAllpass<T, Q>* comb[kCombs] = {};  // RT: owned
    T allpassDelay[kAllpasses] = {};       // nominal delays, samples
    kwxcAllpass<T, Q>* allpass[kAllpasses] = {}; // RT: owned
    T sampleRate = T(44100);
    T spreadOffset = T(0);                 // samples at 44100 Hz (20 * spread)

private:
    void deleteSections();
    void applyDelaysAndGain();
    T shiftedDelay(T nominal, int sign) const;
};
