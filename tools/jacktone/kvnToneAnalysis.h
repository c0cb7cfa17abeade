#pragma once
// What the JACK test client measures in a recording: the RMS level and the
// level of each harmonic of the test tone, in dB relative to full scale
// (a full-scale sine's RMS is 1/sqrt(2), so a sine of amplitude 0.5 reads
// -9.03 dB both as RMS and as its first harmonic).
#include <string>
#include <vector>

struct kvnToneReport
{
    double rmsDb = 0.0;
    double peak = 0.0;
    bool finite = true;
    bool allZero = true;
    std::vector<double> harmonicsDb; // [0] the tone itself, [1] twice its frequency ...
};

// dB of an RMS value; silence reads -999.
double kvnLevelDb(double rms);

// Measures a recording. Harmonics above the Nyquist frequency read -999.
// The harmonic levels come from a Hann-windowed transform at exactly k x
// frequency, scaled so that a sine's level equals its RMS level.
kvnToneReport kvnAnalyseTone(const std::vector<float>& samples, double sampleRate, double frequency, int harmonics);

// One line: "port=NAME frames=N rms_db=.. peak=.. finite=1 allzero=0 h1_db=.. h2_db=..".
std::string kvnFormatToneReport(const std::string& port, size_t frames, const kvnToneReport& report);
