#pragma once
// Presence and resonance of a power amplifier's feedback network: a
// first-order high shelf (presence, fixed corner, depth from the presence pot)
// and a first-order low shelf (resonance, corner and depth from the resonance
// pot). The models run it inside their feedback loop, so a cut here is a boost
// at the output.
#include "kwxcGenfilter.h"

template <typename T, int Q>
class kwxcPresence
{
public:
    kwxcPresence();
    virtual ~kwxcPresence();

    // Recomputes both sections from the nine parameters below.
    void applyParams();
    void clearState();

    inline T processPresenceResonance(T x, int c)
    {
        T a = presenceFilter.inline_process_1st_denorm(x, c);
        a = a + (x - a) * presenceFilter.mixGain;
        const T b = resonanceFilter.inline_process_1st_denorm(a, c);
        return b + (a - b) * resonanceFilter.mixGain;
    }

    kwxcGenfilter<T, Q> presenceFilter;  // RT: type 10
    kwxcGenfilter<T, Q> resonanceFilter; // RT: type 11
    // Written directly by the owner, then applyParams(). The defaults are the
    // values of the amplifier models.
    T sampleRate = T(44100);
    T R_A = T(1350);   // ohms: sets the presence corner
    T R_B = T(33e3);   // ohms: series resistor of the resonance branch
    T R_P = T(10e3);   // ohms: presence pot
    T C_P = T(220e-9f); // farads: presence capacitor
    T R_R = T(1e6);    // ohms: resonance pot
    T C_R = T(10e-9f);  // farads: resonance capacitor
    T presence = T(0);  // knob 0..10
    T resonance = T(0); // knob 0..10
};
