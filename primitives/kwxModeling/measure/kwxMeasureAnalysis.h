#pragma once
// The analyses of the measurement dialogs as pure functions: test signals,
// the 8192-point spectrum, levels (8.656 ln m dB) and bin-to-bin unwrapped
// phases, harmonic lines and their texts, scope and transient lengths and
// axes, and the normalising and trimming of a captured impulse response.
// Nothing here touches a module.
#include "FFTReal.h"
#include "kwxcWindowFunction.h"

#include <wx/string.h>

#include <vector>

// Length of the spectral captures and the bins the dialogs use (0 ... 4095).
constexpr int kKwxMeasureLength = 8192;
constexpr int kKwxMeasureBins = 4096;
// Frame of the impulse in the spectral captures and its height.
constexpr int kKwxMeasureImpulseFrame = 4096;
constexpr float kKwxMeasureImpulseHeight = 0.01f;
// Level of a bin without magnitude: the most negative float.
constexpr float kKwxMeasureNoLevel = -3.4028235e38f;

// Hann window (symmetric, height 1) and real FFT of 8192 points. Allocates in
// the constructor only.
class kwxMeasureSpectrum
{
public:
    kwxMeasureSpectrum();
    kwxMeasureSpectrum(const kwxMeasureSpectrum&) = delete;
    kwxMeasureSpectrum& operator=(const kwxMeasureSpectrum&) = delete;

    // Windows the 8192 samples in place and writes the packed spectrum: out[k]
    // = Re X[k] for k = 0 ... 4096, out[4096 + k] = -Im X[k] for k = 1 ... 4095.
    void transform(float* samples, float* out);
    const float* window() const { return m_window.data(); }

private:
    kwxcWindowFunction m_window;
    FFTReal<float> m_fft;
};

// left[i] = (left[i] + right[i]) * 0.5.
void kwxMeasureMixToMono(float* left, const float* right, int frames);

// Re and Im of bin k of a packed spectrum (Im of bin 0 is 0).
inline float kwxMeasureRe(const float* packed, int k) { return packed[k]; }
inline float kwxMeasureIm(const float* packed, int k) { return k == 0 ? 0.0f : -packed[kKwxMeasureBins + k]; }

// 8.656 ln m in double precision, stored as float; kKwxMeasureNoLevel for m <= 0.
float kwxMeasureLevel(float magnitude);

// atan(im / re) (+-pi/2 for re = 0) moved by whole multiples of pi to within
// 3/4 pi of the previous bin's phase.
float kwxMeasurePhase(float re, float im, float previous);

// Levels and phases of bins 0 ... 4095 of an impulse capture, the magnitude
// scaled by 100 to undo the impulse height. Answers the running extremes, each
// started at 0.
struct kwxMeasureExtremes
{
    float maxLevel = 0.0f;
    float minPhase = 0.0f;
    float maxPhase = 0.0f;
};
kwxMeasureExtremes kwxMeasureLevelsAndPhases(const float* packed, float* levels, float* phases);

// The impulse of the spectral captures: zero but for frame 4096 (0.01).
void kwxMeasureImpulseSignal(float* buffer);

// ---- harmonic distortion ----------------------------------------------------------

// b0 = f0 * 8192 / rate, the bin of the fundamental.
float kwxThdFundamentalBin(float f0, float rate);
// max(2, ln(rate / 2) - ln f0), the frequency axis' alinearity.
float kwxThdAlinearity(float rate, float f0);
// A sine of f0 at exp(db / 8.656) from phase 0, 8192 samples (single-precision phase).
void kwxThdSignal(float* buffer, float f0, float db, float rate);
// The text of line h (1 the fundamental) at frequency F and level L.
wxString kwxHarmonicText(int h, float frequency, float level);

struct kwxHarmonicLine
{
    int harmonic = 0;
    float frequency = 0.0f;
    float level = 0.0f;
    wxString text;
};

struct kwxThdAnalysis
{
    float b0 = 0.0f;
    int bandFirst = 0; // first and last bin left at their level
    int bandLast = -1;
    float peak = 0.0f; // subtracted from every bin
    std::vector<kwxHarmonicLine> lines;
};

// From the packed spectrum of an unscaled capture: levels[0 ... 4095] become
// the plotted curve (band kept, the rest 400 dB down, normalised to the
// strongest bin), and the lines of harmonics 1 ... H are listed.
kwxThdAnalysis kwxThdAnalyse(const float* packed, float* levels, float f0, float rate, int harmonics);

// ---- oscilloscope and transient -------------------------------------------------

// revs * rate / f cut to an integer (single precision).
int kwxScopeCount(float periods, float rate, float frequency);
// T * rate / 2000 cut to an integer (single precision).
int kwxTransientCount(float totalMs, float rate);
// count * 1000 / (0.5 * rate): twice the captured duration in ms.
float kwxMeasureTimeAxisEnd(int count, float rate);
// Decay per sample of a burst that halves in lengthMs of the time axis.
float kwxTransientDecay(float lengthMs, float rate);
// The sine of the oscilloscope, into both buffers.
void kwxScopeSignal(float* out, float* copy, int count, float frequency, float db, float rate);
// The burst of the transient dialog, into both buffers: silence for the first
// quarter, then a decaying sine from phase 0.
void kwxTransientSignal(float* out, float* copy, int count, float frequency, float db, float lengthMs,
                        float rate);
// Largest |x[i]|, from 0.
float kwxMeasurePeak(const float* x, int count);
// Half-range of a value axis around a curve's peak: 1.5 P, or 1 for silence.
float kwxScopeAxisHalfRange(float peak);

// ---- impulse response ------------------------------------------------------------

// ceil(rate / 1024) with the rate cut to an integer; 0 for a rate below 1.
int kwxIrBlocks(float rate);
// Scales the interleaved stereo response so its largest |sample| is 1 (when
// not silent), then cuts it to the frames from the first to the last whose
// level |l + r| / 2 reaches -48 dB. Answers the frames left (0: empty).
int kwxIrNormaliseAndTrim(std::vector<float>& interleaved);
// "%d Hz, Stereo, 32 bit float." with the rate cut to an integer.
wxString kwxIrPropertiesText(float rate);
