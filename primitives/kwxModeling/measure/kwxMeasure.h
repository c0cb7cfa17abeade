#pragma once
// Offline measurement of a module. Each function drives the live module core
// with a synthetic signal through II_miscCoreAccess, analyses what comes out
// and answers everything its dialog plots; a dialog only gathers choices,
// calls one function and copies the plot onto its graph.
//
// Protocol of a module run, in this order: doSkipProcessing (the host hears
// silence), getSampleRate, buffers and signal, enterGUISection, one zero block
// of 1024 frames, the signal, another zero block, leaveGUISection, analysis
// and presentation, dontSkipProcessing. The impulse-response capture for
// saving has no zero blocks and lowers the skip counter before it releases the
// lock. A tube stage is driven directly: no skip counter, no lock, 44100
// samples of silence to settle it, then the signal.
//
// Whatever ends a run early (no memory for a buffer, a sample rate the core
// cannot have, an exception from the module), the lock and the skip counter
// are released exactly as on the normal path and the answer carries a message
// for the user. Everything runs on the calling (GUI) thread.
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureChoices.h"
#include "kwxMeasurePlot.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class II_miscCoreAccess;

// A tube stage driven in place of the whole module (the tube editor's buttons).
class kwxMeasureStage
{
public:
    // In place; a null buffer runs count samples of silence to settle the stage.
    virtual void processSamples(float* buffer, int count) = 0;

protected:
    ~kwxMeasureStage() = default;
};

// Adapts any stage with processSamples(float*, int), such as kwxcTube3<float, 0>.
template <typename S>
class kwxMeasureStageOf final : public kwxMeasureStage
{
public:
    explicit kwxMeasureStageOf(S& stage) : m_stage(stage) {}
    void processSamples(float* buffer, int count) override { m_stage.processSamples(buffer, count); }

private:
    S& m_stage;
};

struct kwxMeasurement
{
    bool ok = false;      // false: the run ended early
    wxString message;     // why, for the user; empty when ok
    float rate = 0.0f;    // the core's getSampleRate
    kwxMeasurePlot plot;  // axes, curves, texts
    int count = 0;        // oscilloscope and transient: samples captured
    wxString label;       // impulse response: the audio properties text
    kwxThdAnalysis thd;   // harmonic distortion: bin, band, lines
};

// Called once the analysis is done and before the skip counter falls, so the
// module stays out of the stream until the curves are on screen. May be empty.
using kwxMeasurePresenter = std::function<void(const kwxMeasurement&)>;

// The message of a run that found no memory for its buffers.
extern const char* const kKwxMeasureNoMemoryText;      // "Not enough memory to measure the module."
// The message of a core whose sample rate is unusable (not finite, below 1 Hz).
extern const char* const kKwxMeasureBadRateText;       // "The module reports no usable sample rate."

// Frequency response: impulse of 0.01 at frame 4096, 8 blocks of 1024 frames,
// two channels; curve 0 levels (dB, left axis), curve 1 phases (right axis).
kwxMeasurement kwxMeasureFrequencyResponse(II_miscCoreAccess* core, float alinearity,
                                           const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureFrequencyResponse(II_miscCoreAccess* core, const kwxMeasurePresenter& present = {});

// Harmonic distortion: a sine of 8192 frames in one call; curve 0 the
// normalised band, one annotation per line found.
kwxMeasurement kwxMeasureHarmonics(II_miscCoreAccess* core, const kwxThdChoices& choices,
                                   const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureHarmonics(II_miscCoreAccess* core, const kwxMeasurePresenter& present = {});

// Oscilloscope and transient: one channel (or the stage when not null);
// curve 0 the output (left axis), curve 1 the input (right axis).
kwxMeasurement kwxMeasureOscilloscope(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                      const kwxScopeChoices& choices, const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureOscilloscope(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                      const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureTransient(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                   const kwxTransientChoices& choices, const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureTransient(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                   const kwxMeasurePresenter& present = {});

// The impulse-response dialog's display: as the frequency response, the
// levels normalised so a peak above 0 dB reads 0 dB, and the properties label.
kwxMeasurement kwxMeasureImpulseDisplay(II_miscCoreAccess* core, float alinearity,
                                        const kwxMeasurePresenter& present = {});
kwxMeasurement kwxMeasureImpulseDisplay(II_miscCoreAccess* core, const kwxMeasurePresenter& present = {});

// The stereo impulse response for saving: ceil(rate / 1024) blocks of 1024
// frames of silence, then as many with an impulse of 1.0 at frame 100;
// normalised to a peak of 1 and trimmed to the frames above -48 dB.
struct kwxImpulseResponse
{
    bool ok = false;
    wxString message;
    std::vector<float> samples; // interleaved left, right
    int frames = 0;             // after trimming; 0 when the module gave nothing
    int channels = 2;
    int rate = 0; // the core's rate cut to an integer
    int capturedFrames = 0;     // before trimming: blocks * 1024
};
kwxImpulseResponse kwxCaptureImpulseResponse(II_miscCoreAccess* core);

// Test seam: the buffer allocation number n (0 the first) of every later run
// on this thread fails as if memory ran out; -1 (the start value) never.
void kwxMeasureFailAllocation(int n);
