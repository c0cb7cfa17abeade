/*
 * Computes the signals, spectra, scales and texts of the measurements on plain buffers, without
 * touching a module. For a spectrum, the recorded channels are mixed to mono, windowed and
 * transformed, and the packed result is read bin by bin, either as levels and phases or as a
 * normalised harmonic band. Other helpers size and generate time-domain signals, or normalise and
 * trim a recorded impulse response. Decibels use the factor 8.656 on the natural logarithm in both
 * directions, so a level put into a signal is read back on the same scale.
 */
#include "kwxMeasureAnalysis.h"

#include "kwxcZine.h"

#include <cmath>
#include <cstring>

kwxMeasureSpectrum::kwxMeasureSpectrum() : m_window(kKwxMeasureLength, kwxcWindowFunction::kHann, 1.0f), m_fft(kKwxMeasureLength)
{
}

// Multiplies samples by the window in place, so the caller's recording is lost. Both arrays hold
// kKwxMeasureLength values. The window's gain is not applied.
void kwxMeasureSpectrum::transform(float* samples, float* out)
{
    const float* w = m_window.data();
    for (int i = 0; i < kKwxMeasureLength; ++i)
        samples[i] *= w[i];
    m_fft.do_fft(out, samples);
}

void kwxMeasureMixToMono(float* left, const float* right, int frames)
{
    for (int i = 0; i < frames; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
}

float kwxMeasureLevel(float magnitude)
{
    // Negated so that NaN takes this branch along with zero; neither reaches the logarithm.
    if (!(magnitude > 0.0f))
        return kKwxMeasureNoLevel;
    // The product 4.328 * 2 is 8.656, close to 20 / ln(10), so a magnitude of 10 reads about 19.93
    // dB.
    return static_cast<float>(std::log(static_cast<double>(magnitude)) * 4.328 * 2.0);
}

float kwxMeasurePhase(float re, float im, float previous)
{
    return kwxcZine<256, float, 0>::getRadians(im, re, previous, 0.75f);
}

kwxMeasureExtremes kwxMeasureLevelsAndPhases(const float* packed, float* levels, float* phases)
{
    kwxMeasureExtremes e;
    // Each phase is computed with the one before it as an input, so the bins have to be visited in
    // ascending order.
    float previous = 0.0f;
    for (int k = 0; k < kKwxMeasureBins; ++k) {
        const float re = kwxMeasureRe(packed, k);
        const float im = kwxMeasureIm(packed, k);
        const float squares = re * re + im * im;
        // The factor 100 offsets the impulse height of 0.01, so the levels refer to an impulse of
        // 1.
        const float m = static_cast<float>(std::sqrt(static_cast<double>(squares)) * 100.0);
        const float level = kwxMeasureLevel(m);
        const float phase = kwxMeasurePhase(re, im, previous);
        levels[k] = level;
        phases[k] = phase;
        previous = phase;
        if (level > e.maxLevel)
            e.maxLevel = level;
        if (phase < e.minPhase)
            e.minPhase = phase;
        if (phase > e.maxPhase)
            e.maxPhase = phase;
    }
    return e;
}

void kwxMeasureImpulseSignal(float* buffer)
{
    std::memset(buffer, 0, sizeof(float) * kKwxMeasureLength);
    // This frame is the middle of the capture, where a Hann window peaks, so the impulse itself is
    // hardly attenuated.
    buffer[kKwxMeasureImpulseFrame] = kKwxMeasureImpulseHeight;
}

// ---- harmonic distortion ----------------------------------------------------------

float kwxThdFundamentalBin(float f0, float rate)
{
    // 1000 Hz at 48000 Hz lies at bin 170.67; the fraction is kept for the band limits and the
    // harmonic centres.
    return f0 * 8192.0f / rate;
}

float kwxThdAlinearity(float rate, float f0)
{
    // The logarithm of half the rate over f0, at least 2: at 48000 Hz, 1000 Hz gives ln(24), about
    // 3.18, while 5000 Hz gives 1.57 and is raised to 2.
    const float a = static_cast<float>(std::log(static_cast<double>(rate) * 0.5) - std::log(f0));
    return a > 2.0f ? a : 2.0f;
}

void kwxThdSignal(float* buffer, float f0, float db, float rate)
{
    // Inverts kwxMeasureLevel: -6 dB becomes an amplitude of about 0.5.
    const float amplitude = std::exp(db / 8.656f);
    const float step = (f0 + f0) * 3.1415927f / rate;
    float phase = 0.0f;
    for (int i = 0; i < kKwxMeasureLength; ++i) {
        buffer[i] = static_cast<float>(std::sin(static_cast<double>(phase)) * static_cast<double>(amplitude));
        phase += step;
    }
}

wxString kwxHarmonicText(int h, float frequency, float level)
{
    const int hz = static_cast<int>(frequency);
    const char* parity = (h % 2) != 0 ? "odd" : "even";
    switch (h) {
    case 1:
        return wxString::Format("Fundamental (%d Hz) %.1f dB", hz, level);
    case 2:
        return wxString::Format("2nd, %s, (%d Hz) %.1f dB", parity, hz, level);
    case 3:
        return wxString::Format("3rd, %s,  (%d Hz) %.1f dB", parity, hz, level);
    default:
        return wxString::Format("%dth, %s, (%d Hz) %.1f dB", h, parity, hz, level);
    }
}

kwxThdAnalysis kwxThdAnalyse(const float* packed, float* levels, float f0, float rate, int harmonics)
{
    kwxThdAnalysis a;
    a.b0 = kwxThdFundamentalBin(f0, rate);
    // The band runs from half the fundamental to half a spacing past the last harmonic. With b0 =
    // 170.67 and 5 harmonics that is 85.33 to 938.67, so bins 86 to 938 are inside.
    const float low = 0.5f * a.b0;
    const float high = (static_cast<float>(harmonics) + 0.5f) * a.b0;
    float peak = -200.0f;
    for (int k = 0; k < kKwxMeasureBins; ++k) {
        const float re = kwxMeasureRe(packed, k);
        const float im = kwxMeasureIm(packed, k);
        float level = kwxMeasureLevel(std::sqrt(re * re + im * im));
        const float bin = static_cast<float>(k);
        if (bin > low && bin <= high) {
            if (a.bandLast < a.bandFirst)
                a.bandFirst = k;
            a.bandLast = k;
        } else {
            // Lowered rather than left out, so levels has a value for each bin while a strong
            // signal outside the band does not set the peak.
            level -= 400.0f;
        }
        levels[k] = level;
        if (level > peak)
            peak = level;
    }
    a.peak = peak;
    for (int k = 0; k < kKwxMeasureBins; ++k)
        levels[k] -= peak;
    for (int h = 1; h <= harmonics; ++h) {
        const float centre = static_cast<float>(h) * a.b0;
        if (!(centre > -4.0f && centre < 8192.0f))
            continue; // no search bin can lie inside the spectrum
        // Searches six bins, c - 3 to c + 2; a centre of 170.67 gives 167 to 172. The levels are
        // already relative to the peak.
        const int c = static_cast<int>(centre);
        float level = -200.0f;
        for (int j = c - 3; j <= c + 2; ++j)
            if (j >= 0 && j < kKwxMeasureBins && levels[j] > level)
                level = levels[j];
        // Reached with the start value when the six bins lie past the end of the spectrum, as for
        // a centre of 5000. Such a harmonic gets no line.
        if (!(level > -199.0f))
            continue;
        kwxHarmonicLine line;
        line.harmonic = h;
        line.frequency = static_cast<float>(h) * f0;
        line.level = level;
        line.text = kwxHarmonicText(h, line.frequency, level);
        a.lines.push_back(line);
    }
    return a;
}

// ---- oscilloscope and transient -------------------------------------------------

namespace {

// Longest capture these dialogs make; beyond it a length is nonsense.
constexpr float kMaxCount = static_cast<float>(1 << 26);

int cutCount(float v)
{
    // The negated tests also catch NaN, so a zero frequency yields 0 instead of an undefined
    // conversion to int.
    if (!(v >= 0.0f) || !(v < kMaxCount))
        return 0;
    return static_cast<int>(v);
}

} // namespace

int kwxScopeCount(float periods, float rate, float frequency)
{
    return cutCount(periods * rate / frequency);
}

int kwxTransientCount(float totalMs, float rate)
{
    return cutCount(totalMs * rate / 2000.0f);
}

float kwxMeasureTimeAxisEnd(int count, float rate)
{
    return static_cast<float>(count) * 1000.0f / (0.5f * rate);
}

float kwxTransientDecay(float lengthMs, float rate)
{
    // The amplitude halves every n samples: 10 ms at 48000 Hz gives n = 240 and a factor of about
    // 0.9971. A length of 0 makes the exponent minus infinity and the factor 0.
    const float n = lengthMs * rate / 2000.0f;
    return static_cast<float>(std::exp(std::log(0.5) / static_cast<double>(n)));
}

void kwxScopeSignal(float* out, float* copy, int count, float frequency, float db, float rate)
{
    const float step = (frequency + frequency) * 3.1415927f / rate;
    const float amplitude = std::exp(db / 8.656f);
    float phase = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float v = static_cast<float>(std::sin(static_cast<double>(phase)) * static_cast<double>(amplitude));
        out[i] = v;
        copy[i] = v;
        phase += step;
    }
}

void kwxTransientSignal(float* out, float* copy, int count, float frequency, float db, float lengthMs,
                        float rate)
{
    const float step = (frequency + frequency) * 3.1415927f / rate;
    const float decay = kwxTransientDecay(lengthMs, rate);
    const float onset = 0.25f * static_cast<float>(count);
    float a = std::exp(db / 8.656f);
    float phase = 0.0f;
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        // The first quarter is silent: with a count of 2400 the sine starts at sample 600. Phase
        // and amplitude advance only from there, so it starts at phase 0 and full amplitude.
        if (!(static_cast<float>(i) < onset)) {
            v = static_cast<float>(std::sin(static_cast<double>(phase)) * static_cast<double>(a));
            a *= decay;
            phase += step;
        }
        out[i] = v;
        copy[i] = v;
    }
}

float kwxMeasurePeak(const float* x, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float v = std::fabs(x[i]);
        if (v > peak)
            peak = v;
    }
    return peak;
}

float kwxScopeAxisHalfRange(float peak)
{
    // A silent curve gets a visible axis rather than the empty range [0, 0].
    return peak > 0.0f ? 1.5f * peak : 1.0f;
}

// ---- impulse response ------------------------------------------------------------

int kwxIrBlocks(float rate)
{
    if (!(rate >= 1.0f) || !(rate < 1.0e9f))
        return 0;
    const int fs = static_cast<int>(rate);
    // Rounds up to whole blocks: 1024 gives 1 and 1025 gives 2.
    return (fs + 1023) / 1024;
}

int kwxIrNormaliseAndTrim(std::vector<float>& interleaved)
{
    const std::size_t frames = interleaved.size() / 2;
    // Drops an unpaired last sample, so that the indexing by frame below stays within the vector.
    interleaved.resize(frames * 2);
    const float peak = kwxMeasurePeak(interleaved.data(), static_cast<int>(interleaved.size()));
    // Silence skips the division by zero and then fails the threshold in each frame.
    if (peak != 0.0f) {
        const double scale = 1.0 / static_cast<double>(peak);
        for (float& s : interleaved)
            s = static_cast<float>(static_cast<double>(s) * scale);
    }
    // About 0.0039, compared with the mean of both channels: 0.006 and 0.002 average to 0.004 and
    // pass.
    const float threshold = static_cast<float>(std::exp(-48.0 / 8.656));
    auto reaches = [&](std::size_t i) {
        const float sum = interleaved[2 * i] + interleaved[2 * i + 1];
        return static_cast<float>(std::fabs(static_cast<double>(sum)) * 0.5) >= threshold;
    };
    std::size_t first = 0;
    while (first < frames && !reaches(first))
        ++first;
    if (first == frames) {
        interleaved.clear();
        return 0;
    }
    std::size_t last = frames - 1;
    // Needs no lower bound, because the frame at first is known to reach the threshold. Quiet
    // frames between the two ends are kept.
    while (!reaches(last))
        --last;
    const std::size_t kept = last - first + 1;
    // Source and target can overlap, which memcpy does not allow. With first = 100 and last = 499,
    // 400 frames move to the front.
    if (first > 0)
        std::memmove(interleaved.data(), interleaved.data() + 2 * first, sizeof(float) * 2 * kept);
    interleaved.resize(2 * kept);
    return static_cast<int>(kept);
}

wxString kwxIrPropertiesText(float rate)
{
    // The range test keeps the conversion to int defined; NaN fails it and shows as 0.
    const int hz = rate > -2.0e9f && rate < 2.0e9f ? static_cast<int>(rate) : 0;
    return wxString::Format("%d Hz, Stereo, 32 bit float.", hz);
}
