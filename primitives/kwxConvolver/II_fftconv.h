#pragma once
// The FFT convolution reverb as its users see it: a factory for the eight FFT
// sizes and the streaming, setup and level operations. The caller owns the
// object and deletes it through this interface.
#include <wx/string.h>

#include "FFT_CONVOLVER_SET.h"

template <typename T, int Q>
class II_fftconv
{
public:
    virtual ~II_fftconv() {}

    // Mixes the wet block path with the dry signal, in place, channel by channel.
    virtual void process(T** channels, int count, int channelCount) = 0;
    // One sample in, one wet sample (times the wet gain) out, 3N/2 samples late.
    virtual T processWet(T sample, int channel, int channelCount) = 0;
    // Copies the settings, applies the level and loads the impulse file; runs off
    // the audio thread. A failed load keeps the previous impulse.
    virtual void setup(float sampleRate, FFT_CONVOLVER_SET* settings, const wxString& baseDirectory) = 0;
    // level 0 .. 10 (not clamped): wet = 0.1 level, dry = 1 - wet.
    virtual void setWetLin10(float level) = 0;
    // Drops everything held of the past input; keeps impulse and settings.
    virtual void silenceBuffers() = 0;

    // n = 8 .. 14 gives FFT length 2^n; anything else gives 2^7.
    static II_fftconv* createReverb(int n);

    int log2N = 7;        // the size exponent; fixed at construction
    bool enabled = false; // per-sample output on; written by the owner only
};
