#pragma once
// Synthetic impulse responses for the factory library: guitar cabinets heard
// through a microphone, and a spring-like reverb for the amplifiers.
//
// A cabinet is a unit impulse shaped by the parts of the chain that make a
// guitar speaker sound the way it does: the cone's low resonance (a resonant
// high-pass), the box (low-mid modes, a back-wall reflection), the cone's
// break-up (peaks and a dip in the upper mids) and its steep roll-off above a
// few kHz; the microphone adds proximity bass, its own presence or darkness and
// the roll-off of an off-axis position.
#include <string>
#include <vector>

struct KvnCabinetModel
{
    double resonanceHz;   // cone resonance (with the box)
    double resonanceQ;
    double boxModeHz;     // main low-mid box mode
    double boxModeDb;
    double openBack;      // 0 closed ... 1 open: less bass, stronger rear reflection
    double breakupHz;     // first cone break-up peak
    double breakupDb;
    double dipHz;         // break-up cancellation dip
    double rollOffHz;     // corner of the cone's steep high roll-off
    int speakers;         // 1, 2 or 4: spread arrivals smear the top end
};

struct KvnMicModel
{
    double distanceCm;    // from the grille
    double offAxis;       // 0 on axis ... 1 at the cone's edge
    double presenceDb;    // microphone's own presence peak near 4 kHz
    double darkness;      // 0 bright ... 1 dark (ribbon)
};

// Mono impulse at the given rate, peak 0.9.
std::vector<float> kvnSynthCabinet(const KvnCabinetModel& cab, const KvnMicModel& mic, int rate, unsigned seed);

// Stereo interleaved spring-like reverb of the given length in seconds.
std::vector<float> kvnSynthSpringReverb(int rate, double seconds, unsigned seed);

struct KvnLibraryEntry
{
    std::string path; // relative to the data folder
    KvnCabinetModel cab;
    KvnMicModel mic;
};

// The cabinets of the factory library.
std::vector<KvnLibraryEntry> kvnLibraryEntries();
