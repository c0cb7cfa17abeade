/*
 * Turns a phaser record into the values and tables the effect runs on: sweep limits as fractions
 * of half the sample rate, LFO increment, channel phases, feedback, wet and dry shares, tone
 * filter and delay lines. The object is itself the curve its two tables are built from, and a mode
 * flag selects which curve it returns. Setup stores the rate first, because the conversions divide
 * by it, and builds the tables last, because they depend on the limits, the shape and the linear
 * flag.
 */
#include "kwxcPhaser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kwxLutRefill.h"

namespace {
constexpr float kMaxFeedback = 0.95f;     // keeps the feedback loop stable
constexpr float kStereoToRadians = 0.1f; // times 0.5 * 2 pi * 0.5: 10 is a quarter cycle
} // namespace

template <typename T, int Q>
kwxcPhaser<T, Q>::kwxcPhaser()
    : toneFilter(1, T(44100))
{
    loadDefaults(&settings);
}

template <typename T, int Q>
kwxcPhaser<T, Q>::~kwxcPhaser()
{
    // Taken by reference so that the reset reaches the member, not a copy of the pointer.
    for (auto*& line : delayLine) {
        delete line;
        line = nullptr;
    }
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::loadDefaults(PHASER_SET* set)
{
    *set = PHASER_SET();
    set->fromHz = 100.0f;
    set->toHz = 1000.0f;
    set->rateHz = 1.0f;
    // Feedback and depth are tenths: 1.0 becomes a feedback coefficient of 0.1 and a wet share of
    // 0.1.
    set->feedback = 1.0f;
    set->depth = 1.0f;
    set->stereo = 0.5f;
    set->linear = true;
    set->lfoShape = 0;
    set->feedbackDelayMs = 0.0f;
    set->toneFilter.type = 3;
    set->toneFilter.frequency = 500.0f;
    set->toneFilter.bandGainDb = 0.0f;
    set->toneFilter.q = 0.35f;
    set->toneFilter.overallGainDb = 0.0f;
}

template <typename T, int Q>
T kwxcPhaser<T, Q>::fraction(T hz) const
{
    // A negative corner would put the all-pass pole outside the unit circle.
    const T f = hz / (T(0.5) * sampleRate);
    // NaN fails the comparison too and becomes 0. For scale, 1000 Hz at 44100 Hz gives 0.0454.
    return f >= T(0) ? f : T(0);
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::setup(T fs, const PHASER_SET& set)
{
    if (!(fs > T(0)) || !std::isfinite(fs))
        fs = T(44100); // the tables and delay lengths need a real rate
    sampleRate = fs;
    // The phases must be reset before the stereo setting is applied, since channel 1 is placed
    // relative to channel 0.
    feedbackMemory[0] = feedbackMemory[1] = T(0);
    phase[0] = phase[1] = T(0);
    std::memcpy(static_cast<void*>(&settings), &set, sizeof(settings));

    // One second of feedback delay per channel, allocated here so that switching
    // the delay on or off later never allocates.
    const int oneSecond = static_cast<int>(std::min(std::fabs(fs), T(1e8)));
    for (auto*& line : delayLine) {
        // A line that already has the right length is kept, so repeating setup at the same rate
        // allocates no delay memory.
        if (line == nullptr)
            line = new kwxcDelayline<T, Q>(oneSecond);
        else if (line->length != oneSecond)
            line->setLength(oneSecond);
    }
    // Marks the lines as fresh, so that a delay switched on by the next call first clears the old
    // audio.
    delayActive = false;
    setFeedbackDelay(static_cast<T>(static_cast<float>(settings.feedbackDelayMs)));

    from = fraction(static_cast<T>(static_cast<float>(settings.fromHz)));
    to = fraction(static_cast<T>(static_cast<float>(settings.toHz)));
    setStereoLin10(static_cast<T>(static_cast<float>(settings.stereo)));
    // No recompute here or in the next call: one rebuild at the end covers all the changes.
    setLinear(settings.linear, false);
    setType(settings.lfoShape, false);
    applyRate();
    toneFilter.sampleRate = fs;
    toneFilter.set(&settings.toneFilter);
    applyFeedbackAndDepth();
    rebuildTables();
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::applyRate()
{
    // Radians per sample: 1 Hz at 44100 Hz gives about 0.000142.
    T inc = static_cast<T>(static_cast<float>(settings.rateHz)) / sampleRate * kTwoPi;
    // The per-sample wrap adds or subtracts one cycle; faster LFOs alias anyway.
    if (!std::isfinite(inc))
        inc = T(0);
    else if (std::fabs(inc) >= kTwoPi)
        inc = std::fmod(inc, kTwoPi);
    increment = inc;
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::applyFeedbackAndDepth()
{
    // The upper limit is applied before scaling and the lower one after it: 12 becomes 0.95 and
    // -20 becomes -0.95.
    const T fb = std::min(static_cast<T>(static_cast<float>(settings.feedback)), T(9.5f)) * T(0.1f);
    feedbackCoefficient = std::max(fb, T(-kMaxFeedback));
    // Depth 10 is fully wet and 5 is an even mix; the two shares add up to 1.
    wet = static_cast<T>(static_cast<float>(settings.depth)) * T(0.1f);
    dry = T(1) - wet;
}

// Passing false lets a caller change several values for one rebuild; until that happens the sweep
// table keeps the old range.
template <typename T, int Q>
void kwxcPhaser<T, Q>::setFromHz(T hz, bool recompute)
{
    from = fraction(hz);
    if (recompute)
        rebuildTables();
}

// The upper limit may lie below the lower one; the sweep then simply runs the other way.
template <typename T, int Q>
void kwxcPhaser<T, Q>::setToHz(T hz, bool recompute)
{
    to = fraction(hz);
    if (recompute)
        rebuildTables();
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::setType(int shape, bool recompute)
{
    lfoShape = shape;
    if (recompute)
        rebuildTables();
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::setLinear(bool isLinear, bool recompute)
{
    linear = isLinear;
    if (recompute)
        rebuildTables();
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::placeChannel1(T stereo)
{
    // Channel 1 trails channel 0: with channel 0 at 0, stereo 5 gives -0.785, which wraps to
    // 5.498.
    T p = phase[0] - stereo * T(kStereoToRadians) * T(0.5) * kTwoPi * T(0.5);
    if (p < T(0))
        p += kTwoPi;
    else if (p >= kTwoPi)
        p -= kTwoPi;
    // Settings far outside 0..10 still land inside one cycle.
    if (!(p >= T(0) && p < kTwoPi)) {
        p = std::isfinite(p) ? std::fmod(p, kTwoPi) : T(0);
        if (p < T(0))
            p += kTwoPi;
        // Adding a cycle to a tiny negative value can round to exactly one full cycle, which is
        // outside the range.
        if (!(p >= T(0) && p < kTwoPi))
            p = T(0);
    }
    phase[1] = p;
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::setStereoLin10(T stereo)
{
    // The value is stored as given; only the copy used for the phase is sanitized.
    settings.stereo = static_cast<float>(stereo);
    placeChannel1(static_cast<T>(kwxSanitizeFloatSilent(static_cast<float>(stereo))));
}

// Places channel 1 anew from channel 0's current phase, but only when the count changes, so that
// repeated calls leave a running LFO alone.
template <typename T, int Q>
void kwxcPhaser<T, Q>::checkChannels(int channels)
{
    if (channels == channelCount)
        return;
    placeChannel1(static_cast<T>(static_cast<float>(settings.stereo)));
    channelCount = channels;
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::setFeedbackDelay(T ms)
{
    // NaN also switches the delay off. The lines keep their contents until the delay is next
    // switched on.
    if (!(ms > T(0))) {
        delayActive = false;
        return;
    }
    for (auto*& line : delayLine)
        if (line == nullptr) // only before the first setup
            line = new kwxcDelayline<T, Q>(static_cast<int>(std::min(std::fabs(sampleRate), T(1e8))));
    // The cap matches the one-second lines. 20 ms at 44100 Hz gives 882 samples; a result below
    // one sample becomes 0, which the line raises to 1.
    const T samples = std::min(ms, T(1000)) * sampleRate / T(1000);
    const int d = samples < T(1e9) ? static_cast<int>(samples) : 1000000000;
    for (auto* line : delayLine) {
        if (!delayActive && line->length > 0) // a fresh line starts silent
            std::fill(line->buffer, line->buffer + line->length, T(0));
        line->setDelay(d);
    }
    // Set only after the loop, which needs the old state to clear both lines on switching on. An
    // empty line, from a rate below 1 Hz, keeps the delay off.
    delayActive = delayLine[0]->length >= 1 && delayLine[1]->length >= 1;
}

// The LFO phases and the delay lines are left as they are.
template <typename T, int Q>
void kwxcPhaser<T, Q>::clearState()
{
    for (auto& s : stage)
        s.z[0] = s.z[1] = T(0);
    feedbackMemory[0] = feedbackMemory[1] = T(0);
    toneFilter.clearState();
}

template <typename T, int Q>
T kwxcPhaser<T, Q>::transferFunction(T x)
{
    // The fade curve is a half sine: 0 at both ends of the cycle and 1 in the middle.
    if (!sweepMode)
        return std::sin(T(0.5) * x);
    // A shape other than 0 or 1 leaves this at 0, so the sweep rests at its start frequency.
    T b = T(0);
    if (lfoShape == 0)
        b = (std::sin(x) + T(1)) * T(0.5);
    else if (lfoShape == 1)
        b = x / kTwoPi;
    // Squaring keeps the sweep longer near its start: halfway from 100 to 1000 Hz is 550 Hz when
    // linear and 325 Hz otherwise.
    const T c = linear ? from + (to - from) * b : from + (to - from) * b * b;
    // All-pass coefficient for the corner: fraction 0 gives 1, 0.0454 gives about 0.913 and 1
    // gives 0. Fractions are never negative, so the divisor is at least 1.
    return (T(1) - c) / (T(1) + c);
}

template <typename T, int Q>
void kwxcPhaser<T, Q>::rebuildTables()
{
    // The flag must be set before each fill, because both tables call the same transfer function.
    // Only a table without storage goes through the full setup; later changes refill it in place.
    sweepMode = true;
    if (!kwxRefillLut(sweepTable, this))
        sweepTable.setupLut(T(0), kTwoPi, this, false, 0);
    sweepMode = false;
    if (!kwxRefillLut(fadeTable, this))
        fadeTable.setupLut(T(0), kTwoPi, this, false, 0);
}

// The member bodies live here, so only these two instantiations can be linked by other code.
template class kwxcPhaser<float, 0>;
template class kwxcPhaser<double, 1>;
