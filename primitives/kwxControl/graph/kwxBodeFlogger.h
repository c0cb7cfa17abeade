#pragma once
// The Bode probe logger: a developer's tool that measures the frequency and
// phase response of processing code sample by sample. The code under test
// calls probe_line once per sample at chosen points, each probe keyed by the
// caller's line number. The reference (line -1) writes the test signal, an
// exponential sine sweep from 1 Hz to 22050 Hz (at 44100 Hz) of N samples after
// a pause of 8192 samples; every other probe records what it is handed. After
// the run calculateBode answers a probe's response relative to the reference
// from one real FFT of each (magnitude in dB as 8.656 ln, phase in radians).
//
// The logger is headless; displayPlot hands its results to a kwxBodeDisplay,
// which the window layer implements with the automatic graph window and the
// multiple-Bode presenter.
#include "kwxSafeStorage.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The empty logger that models hold as a member; it records nothing.
class kwxFlogger
{
public:
    virtual ~kwxFlogger();
};

template <typename T>
struct FLOGGER_PROBE
{
    std::int32_t line = -1;
    wxString name;
    kwxSafeStorage<T> recording; // the block being recorded
    kwxSafeStorage<T> completed; // the last complete block
    std::int32_t blockCount = 0;
    std::int32_t position = -8192; // negative: the pause before the next block
};

// One recorded block handed to the comparison dialog.
struct kwxBodeProbeBlock
{
    const double* samples;
    int count;
    wxString label; // "Reference" or "Probe at line: %d", then " (name)" when named
};

// Where displayPlot shows its results.
class kwxBodeDisplay
{
public:
    virtual ~kwxBodeDisplay() = default;
    // One automatic graph window: count magnitudes (dB) and phases (radians)
    // over 0 .. xTo Hz, taper 8, units "dB", "Radians" and "Hz". Modal: it
    // returns when the user closed the window.
    virtual void showBodeWindow(const double* magnitude, const double* phase, int count, float xTo,
                                const wxString& caption) = 0;
    // The comparison dialog with every probe's block (the reference included)
    // and the simulator exports to import. Modal.
    virtual void showComparison(const std::vector<kwxBodeProbeBlock>& blocks, const std::vector<wxString>& overlayFiles,
                                float sampleRate) = 0;
};

template <typename T, int Q>
class kwxBodeFlogger
{
public:
    static constexpr int kPause = 8192;
    static constexpr double kStartIncrement = 0.0001424716553287982; // 6.283 / 44100: 1 Hz
    static constexpr double kTopFrequencyRatio = 22050.0;           // the sweep's end over its start

    kwxBodeFlogger() = default;
    virtual ~kwxBodeFlogger();
    kwxBodeFlogger(const kwxBodeFlogger&) = delete;
    kwxBodeFlogger& operator=(const kwxBodeFlogger&) = delete;

    // What the tube editor sets after construction: block length n, phase 0,
    // the 1 Hz increment, the factor 22050^(1/n) and the amplitude.
    void setupSweep(int n, double amplitude = 0.001);

    // One sample step of one probe. Line -1 writes the sweep into sample;
    // other lines read it. The name is kept when the probe is created. Does
    // nothing when disabled or when the block length is not positive.
    void probe_line(T& sample, bool enable, int line, const char* name);

    // The probe's response relative to the reference, N/2 bins each: first the
    // magnitudes in dB, then the phases in radians. Both null when either index
    // names no probe or N is not a power of two of at least 2 (logged).
    std::pair<std::unique_ptr<T[]>, std::unique_ptr<T[]>> calculateBode(int probe, int reference);

    // With a title: one window per probe after the reference, bin 0 showing
    // bin 1's values; without: the comparison dialog. Nothing for a null display.
    void displayPlot(kwxBodeDisplay* display, float sampleRate, const wxString& title);

    std::vector<FLOGGER_PROBE<T>*> probes; // owned, in creation order; index 0 is the reference
    std::vector<wxString> overlayFiles;    // simulator exports for the comparison dialog
    std::int32_t N = 0;                    // block length and FFT length
    double sweepPhase = 0.0;
    double sweepIncrement = 0.0;
    double incrementFactor = 0.0;
    double sweepAmplitude = 0.0;

private:
    void adaptLevelAndRestart();
};

// N is a power of two of at least 2.
bool kwxBodeIsPowerOfTwo(int n);

// The label of a probe in the comparison dialog.
wxString kwxBodeProbeLabel(int line, const wxString& name);

extern template class kwxBodeFlogger<double, 1>;
