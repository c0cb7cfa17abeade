#pragma once
// A dry guitar-like test signal: plucked strings after Karplus and Strong
// (a noise burst circulating in a tuned delay loop with a two-point averaging
// loss filter and a first-order all-pass for the fractional part of the
// period), summed and coloured by a few fixed body resonances. Everything is
// computed in double precision from a fixed seed, so the output is the same on
// every run.
#include <vector>

struct KvnPluck
{
    double startSeconds = 0.0;
    double frequency = 110.0; // fundamental in Hz
    double amplitude = 0.5;   // peak of the excitation burst
    double decaySeconds = 3.0; // time to fall by 60 dB
};

// The notes of the shipped test phrase: single notes, strummed chords, a short
// lead line; about 10 seconds.
std::vector<KvnPluck> kvnTestPhrase();

// The frequency of a MIDI note number (A4 = 69 = 440 Hz).
double kvnNoteFrequency(int midiNote);

// Renders the notes into a mono signal of the given length, peak-normalised to
// peak (no normalising when peak <= 0). seed varies the excitation noise.
std::vector<float> kvnRenderPlucks(const std::vector<KvnPluck>& notes, int sampleRate, double seconds, double peak,
                                   unsigned seed = 1);
