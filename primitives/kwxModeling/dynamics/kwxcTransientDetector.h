#pragma once
// Analysis stage held by the vibrato: a 50 Hz high-pass, a differentiator /
// integrator banded to 220 Hz .. 8 kHz and a 100 ms moving maximum per channel.
// process() gives the windowed peak of the band-limited, high-passed signal.
#include "kwxcDiffint.h"
#include "kwxcGenfilter.h"
#include "kwxcMovingMaximum.h"

template <typename T, int Q>
class kwxcTransientDetector
{
public:
    kwxcTransientDetector();
    ~kwxcTransientDetector() = default;

    // Configures the filters and replaces both windows (sampleRate / 10
    // samples). Allocates: never on the audio thread.
    void setup(T sampleRate);

    // RT: the 100 ms peak magnitude of the high-passed signal of channel c.
    inline T process(T x, int c)
    {
        const T h = highPass.inline_process_2nd_denorm(x, c);
        return maximum[c].push(h < T(0) ? -h : h);
    }

    kwxcDiffint<T, Q> diffint;             // banded to 220 Hz .. 8 kHz
    kwxcGenfilter<T, Q> highPass;          // 50 Hz, Q 0.5
    kwxcMovingMaximum<T, Q> maximum[2];    // one window per channel
};
