/*
 * Moves a filter over the signal by picking, sample by sample, one of a row of precomputed
 * sections. calculateCF turns the two ends of the sweep stored in the preset into this table and
 * into a second one for an overtone path at twice the frequency. processSamples moves one position
 * per channel, by a fixed rate, towards a set target or with the input level, depending on the
 * mode, and derives the table index from it. OnParamToCore stores raw settings and updates the
 * working values; OnPrepare does so again for the current sample rate.
 */
#include "wah.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "timefxRecord.h"
#include "kwxFilterMath.h"
#include "ulxLog.h"

#include <cmath>

namespace {
constexpr float kMinFrequency = 10.0f;
constexpr float kMaxFrequency = 22000.0f;
constexpr float kMaxQ = 10.0f;
// Gain of the overtone path and of the main path except as band-pass; -3 dB is a factor of about
// 0.708.
constexpr float kPathGainDb = -3.0f;
constexpr float kOvertoneDrive = 15.0f;
constexpr float kMaxSetting = 10.0f;
constexpr float kMaxMix = 100.0f;
} // namespace

template <typename T, int Q>
wah<T, Q>::wah(II_miscModuleEngine* engine)
    : kwxcModuleCore<T, Q>(engine), mainFilter(1, T(44100)), overtoneFilter(1, T(44100)),
      envelope(1, T(44100))
{
    // The zeroing gives the record and both tables defined contents; the tables get usable
    // sections only when calculateCF runs.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    std::memset(static_cast<void*>(sweep), 0, sizeof sweep);
    std::memset(static_cast<void*>(overtone), 0, sizeof overtone);
    setDefaults();
}

template <typename T, int Q>
wah<T, Q>::~wah() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* wah<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<wah<T, Q>>(engine);
}

template <typename T, int Q>
const char* wah<T, Q>::getName()
{
    return "wah";
}

template <typename T, int Q>
int wah<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
int wah<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
kwxModulePanel* wah<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void wah<T, Q>::setDefaults()
{
    preset.fromFrequency = 200.0f;
    preset.fromQ = 1.5f;
    preset.toFrequency = 1500.0f;
    preset.toQ = 1.6f;
    preset.controlMode = 0;
    preset.filterType = 0;
    preset.bpmAmount = 2.0f;
    preset.midiAmount = 0.0f;
    preset.smartAmount = 2.0f;
    preset.autoAmount = 7.0f;
    preset.overtones = 0.0f;
    preset.mix = 100.0f;
}

// Turns a stored mode outside kBpm to kAuto into -1, one value for callers to test. The range
// check relies on kMidi and kSmart lying between those two.
template <typename T, int Q>
int wah<T, Q>::workingMode() const
{
    const int m = preset.controlMode;
    return m >= kBpm && m <= kAuto ? m : -1;
}

// Each mode keeps its own amount, so switching modes brings back the earlier setting. The default
// branch serves kBpm but would also catch an unknown mode, which callers rule out first.
template <typename T, int Q>
float32le* wah<T, Q>::amountField(int mode)
{
    switch (mode) {
    case kMidi: return &preset.midiAmount;
    case kSmart: return &preset.smartAmount;
    case kAuto: return &preset.autoAmount;
    default: return &preset.bpmAmount;
    }
}

template <typename T, int Q>
typename wah<T, Q>::Sweep wah<T, Q>::sweepSettings() const
{
    Sweep w;
    w.f0 = timefx::limited(preset.fromFrequency, kMinFrequency, kMaxFrequency);
    w.f1 = timefx::limited(preset.toFrequency, kMinFrequency, kMaxFrequency);
    // Maps the stored 0..10 to a filter Q of 1..10: the default 1.5 becomes 1 + 0.9 * 1.5 = 2.35.
    w.q0 = 1.0f + 0.9f * timefx::limited(preset.fromQ, 0.0f, kMaxQ);
    w.q1 = 1.0f + 0.9f * timefx::limited(preset.toQ, 0.0f, kMaxQ);
    w.type = 0;
    w.outDb = kPathGainDb;
    switch (static_cast<int>(preset.filterType)) {
    case 0: w.type = 4; break;
    // The band-pass runs at a quarter of that Q, so 2.35 becomes 0.5875, and at 0 dB.
    case 1:
        w.type = 7;
        w.outDb = 0.0f;
        w.q0 *= 0.25f;
        w.q1 *= 0.25f;
        break;
    case 2: w.type = 5; break;
    default: break; // neutral
    }
    // Each step from its index, so that no rounding piles up along the sweep.
    w.df = (w.f1 - w.f0) / static_cast<float>(kSteps);
    // df and dq are negative when the sweep runs downwards. Step k lies at f0 + k * df, so the
    // last one, kSteps - 1, ends one step short of f1.
    w.dq = (w.q1 - w.q0) / static_cast<float>(kSteps);
    return w;
}

// Describes step k as two filter records, for the neutral case in calculateCF. The overtone record
// is a band-pass at twice the main frequency with the same Q.
template <typename T, int Q>
void wah<T, Q>::stepRecords(int k, GENFILTER_SET& main, GENFILTER_SET& over)
{
    const Sweep w = sweepSettings();
    const float f = w.f0 + static_cast<float>(k) * w.df;
    const float q = w.q0 + static_cast<float>(k) * w.dq;
    main = GENFILTER_SET();
    main.frequency = f;
    main.bandGainDb = 0.0f;
    main.q = q;
    main.overallGainDb = w.outDb;
    main.type = w.type;
    over = GENFILTER_SET();
    over.frequency = 2.0f * f;
    over.bandGainDb = 0.0f;
    over.q = q;
    over.overallGainDb = kPathGainDb;
    over.type = 7;
}

namespace {
// The corner of one sweep step as the general filter design clamps it.
template <typename T>
inline T clampedCorner(float frequency, T cap)
{
    T f = static_cast<T>(frequency);
    if (f >= cap)
        f = cap;
    // Written as a negated comparison so that NaN ends up at 0.5 as well.
    if (!(f >= T(0.5)))
        f = T(0.5);
    return f;
}

// The second-order low-pass (4), high-pass (5) or band-pass (7) the general
// filter design makes with no band gain, written out for the sweep tables:
// the same operations in the same order, without the parts the wah never
// reads (shelf slope, first-order section).
template <typename T, typename S>
inline void designStep(S& out, int type, T sinW0, T cosW0, float recQ, T gain)
{
    T q = static_cast<T>(recQ);
    // The floor keeps the division by q below from blowing up; sweepSettings itself yields no Q
    // under 0.25.
    if (!(q >= static_cast<T>(0.05f))) // also catches NaN
        q = static_cast<T>(0.05f);
    const T c = cosW0;
    const T alpha = sinW0 / (T(2) * q);
    T rawB0, rawB1, rawB2;
    if (type == 4) {
        rawB0 = (T(1) - c) / T(2);
        rawB1 = T(1) - c;
        rawB2 = (T(1) - c) / T(2);
    } else if (type == 5) {
        rawB0 = (T(1) + c) / T(2);
        rawB1 = -(T(1) + c);
        rawB2 = (T(1) + c) / T(2);
    } else {
        // After division by 1 + alpha this band-pass has a gain of 1 at its centre whatever the Q,
        // before the gain factor is applied.
        rawB0 = alpha;
        rawB1 = T(0);
        rawB2 = -alpha;
    }
    const T rawA0 = T(1) + alpha;
    const T rawA1 = T(-2) * c;
    const T rawA2 = T(1) - alpha;
    // Dividing by rawA0 brings the leading feedback coefficient to 1, which biquad takes for
    // granted. The gain enters only the b terms, so it scales the output without changing the
    // resonance.
    out.b0 = gain * rawB0 / rawA0;
    out.b1 = gain * rawB1 / rawA0;
    out.b2 = gain * rawB2 / rawA0;
    out.a1 = rawA1 / rawA0;
    out.a2 = rawA2 / rawA0;
    if (!(std::isfinite(out.b0) && std::isfinite(out.b1) && std::isfinite(out.b2) && std::isfinite(out.a1) &&
          std::isfinite(out.a2))) {
        // A section that is not finite becomes a plain gain; otherwise NaN would enter the stored
        // outputs and stay there through the feedback.
        out.b0 = gain;
        out.b1 = out.b2 = out.a1 = out.a2 = T(0);
    }
}
} // namespace

template <typename T, int Q>
void wah<T, Q>::calculateCF()
{
    const T sr = static_cast<T>(this->getSampleRate());
    const Sweep w = sweepSettings();
    if (w.type == 0) {
        // No filter of the three: the general design's neutral section.
        for (int k = 0; k < kSteps; ++k) {
            GENFILTER_SET a, b;
            stepRecords(k, a, b);
            // The running filters serve as design tools here: their coefficients are copied into
            // the tables, and processSamples uses only their x and y histories.
            mainFilter.sampleRate = sr;
            mainFilter.set(&a);
            overtoneFilter.sampleRate = sr;
            overtoneFilter.set(&b);
            sweep[k] = {mainFilter.b0, mainFilter.b1, mainFilter.b2, mainFilter.a1, mainFilter.a2};
            overtone[k] = {overtoneFilter.b0, overtoneFilter.b1, overtoneFilter.b2, overtoneFilter.a1,
                           overtoneFilter.a2};
        }
        return;
    }
    // The knobs move the ends of the sweep one at a time: the Q knobs and the
    // filter type leave every corner, and so its sine and cosine, as it was.
    const T rate = (sr > T(0) && sr < T(1e9)) ? sr : T(44100);
    // The sines and cosines depend on the rate and the two end frequencies alone, so these three
    // form the cache key. A Q change passes this test and costs only the design loop below.
    if (!(trigValid && trigRate == rate && trigFrom == w.f0 && trigTo == w.f1)) {
        // Holds corners below half the sample rate: at 44100 Hz the cap is about 21609 Hz, so the
        // overtone corner of a 15000 Hz step stops there and not at 30000 Hz.
        const T cap = static_cast<T>(0.49f) * rate;
        const T twoPi = static_cast<T>(6.283f);
        for (int k = 0; k < kSteps; ++k) {
            const float f = w.f0 + static_cast<float>(k) * w.df;
            const T w0 = clampedCorner(f, cap) * twoPi / rate;
            const T w2 = clampedCorner(2.0f * f, cap) * twoPi / rate;
            trig[k] = {std::sin(w0), std::cos(w0), std::sin(w2), std::cos(w2)};
        }
        trigValid = true;
        trigRate = rate;
        trigFrom = w.f0;
        trigTo = w.f1;
    }
    const T mainGain = static_cast<T>(kwxDbToGain(w.outDb));
    const T overtoneGain = static_cast<T>(kwxDbToGain(kPathGainDb));
    for (int k = 0; k < kSteps; ++k) {
        const float q = w.q0 + static_cast<float>(k) * w.dq;
        designStep(sweep[k], w.type, trig[k].sinMain, trig[k].cosMain, q, mainGain);
        designStep(overtone[k], 7, trig[k].sinOvertone, trig[k].cosOvertone, q, overtoneGain);
    }
}

// Puts the sweep at the start suited to the mode, then derives that mode's working value from its
// stored amount. preset.controlMode must already hold the new mode, because the amount handler
// looks it up again.
template <typename T, int Q>
void wah<T, Q>::switchMode(int mode)
{
    switch (mode) {
    case kBpm:
    case kSmart:
        direction[0] = direction[1] = T(1);
        position[0] = position[1] = T(0);
        break;
    case kMidi:
        // Starts right at the target, an amount of 5 giving 0.5, so the filter does not glide
        // there from its old place.
        position[0] = position[1] = static_cast<T>(timefx::limited(preset.midiAmount, 0.0f, kMaxSetting) * 0.1f);
        break;
    case kAuto:
        position[0] = position[1] = T(0);
        break;
    default:
        return; // an unknown mode changes nothing more
    }
    // Without this, bpmRate, midiTarget, smartGain or autoGain could still stem from another
    // preset or sample rate.
    this->paramToCore(kParamAmount, amountField(mode)->getRaw());
}

// Sending the mode also resets the position and, through switchMode, renews the amount for the new
// rate. The tables come last and are built from the record as it stands.
template <typename T, int Q>
void wah<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    this->paramToCore(kParamOvertones, preset.overtones.getRaw());
    this->paramToCore(kParamMode, static_cast<int>(preset.controlMode));
    this->paramToCore(kParamMixHost, preset.mix.getRaw());
    envelope.setupLP(static_cast<T>(this->getSampleRate()), T(10), T(0.5));
    envelope.clearState();
    mainFilter.clearState();
    overtoneFilter.clearState();
    calculateCF();
}

template <typename T, int Q>
void wah<T, Q>::OnUnprepare()
{
}

namespace {
// One direct-form step with the coefficients taken from k and the history kept in the caller's
// arrays. As the history holds past inputs and outputs, k may change from sample to sample while
// the sweep moves.
template <typename T, typename S>
inline T biquad(const S& k, T x, T* x1, T* x2, T* y1, T* y2, int c)
{
    T y = k.b0 * x + k.b1 * x1[c] + k.b2 * x2[c] - k.a1 * y1[c] - k.a2 * y2[c];
    y = kwxFlushDenormal(y);
    x2[c] = x1[c];
    x1[c] = x;
    y2[c] = y1[c];
    y1[c] = y;
    return y;
}
} // namespace

template <typename T, int Q>
void wah<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channelCount > 2)
        channelCount = 2;
    const int mode = workingMode();
    if (mode < 0)
        return; // an unknown mode passes the signal untouched
    for (int c = 0; c < channelCount; ++c) {
        T* s = channels[c].data;
        // Position and direction live in locals during the block and are written back after it, so
        // the sweep continues in the next block. The two channels move independently.
        T p = position[c];
        T d = direction[c];
        for (int i = 0; i < frames; ++i) {
            const T x = s[i];
            switch (mode) {
            case kBpm:
                // Runs back and forth between 0 and 1, turning at the ends. With the default
                // amount 2 at 44100 Hz the step is 0.000021, so one way takes about 47600 samples,
                // or 1.08 seconds.
                p = p + bpmRate * d;
                if (p <= T(0)) {
                    p = T(0);
                    d = T(1);
                }
                if (p >= T(1)) {
                    p = T(1);
                    d = T(-1);
                }
                break;
            case kMidi:
                // Moves by at most kSlew per sample and rests once within kSlew of the target,
                // which avoids jumps and a jitter around it.
                if (midiTarget > p + kSlew)
                    p = p + kSlew;
                else if (p - kSlew > midiTarget)
                    p = p - kSlew;
                break;
            case kSmart: {
                const T e = envelope.inline_process_1st_denorm(std::fabs(x), c);
                // The louder the input, the faster the sweep: amount 2 at 44100 Hz gives a
                // smartGain of 0.0002, so an envelope of 0.5 moves the position by 0.0001 per
                // sample.
                p = p + smartGain * e * d;
                if (p <= T(0)) {
                    p = T(0);
                    d = T(1);
                }
                if (p >= T(1)) {
                    p = T(1);
                    d = T(-1);
                }
                // Pulls the position back towards 0, so that in silence, when the envelope no
                // longer drives it, the filter returns to the start of the sweep.
                p = p * T(0.99999);
                break;
            }
            default: {
                const T ax = std::fabs(x);
                const T e = envelope.inline_process_2nd_denorm(ax, c);
                // Taking the larger of the two lets a peak act at once while the envelope holds
                // the target up afterwards. With amount 7 autoGain is 28, so a level of 0.02 aims
                // at 0.56 and one of 0.1 at 2.8, past the end.
                const T target = autoGain * (ax > e ? ax : e);
                if (target > p + kSlew)
                    p = p + kSlew;
                else if (p - kSlew > target)
                    p = p - kSlew;
                break;
            }
            }
            // The position may run past the sweep (Auto); the index stays on it.
            const T scaled = p * T(kSteps);
            int k = 0;
            // A position of 1 would give index kSteps, one past the table, so the top is tested
            // before the conversion. Negative values and NaN fail both tests and use step 0.
            if (scaled >= T(kSteps - 1))
                k = kSteps - 1;
            else if (scaled > T(0))
                k = static_cast<int>(scaled);
            T y = biquad(sweep[k], x, mainFilter.x1, mainFilter.x2, mainFilter.y1, mainFilter.y2, c);
            // An amount of 0 skips the second filter and the arctangent altogether.
            if (overtoneAmount != T(0)) {
                const T w = biquad(overtone[k], x, overtoneFilter.x1, overtoneFilter.x2, overtoneFilter.y1,
                                   overtoneFilter.y2, c);
                // The arctangent bends the strongly driven band into overtones and bounds it to
                // about 1.57 either way, whatever the input level.
                y = y + std::atan(T(kOvertoneDrive) * w) * overtoneAmount;
            }
            s[i] = x * dryGain + y * wetGain;
        }
        position[c] = p;
        direction[c] = d;
    }
}

// Replaces the record only; tables, rates and gains follow with OnPrepare or the next parameter
// change.
template <typename T, int Q>
bool wah<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr)
        setDefaults();
    else
        kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int wah<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* wah<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

// The record takes the raw value and the working variables the limited one. A change of a sweep
// end, a Q or the filter type rebuilds the whole table at once.
template <typename T, int Q>
bool wah<T, Q>::OnParamToCore(int id, float f, int i, bool)
{
    // Amounts, overtones and mix work inside their controls' ranges.
    const float v = timefx::limited(f, 0.0f, kMaxSetting);
    const float sr = this->getSampleRate();
    switch (id) {
    case kParamFromFrequency: preset.fromFrequency = f; calculateCF(); return true;
    case kParamFromQ: preset.fromQ = f; calculateCF(); return true;
    case kParamToFrequency: preset.toFrequency = f; calculateCF(); return true;
    case kParamToQ: preset.toQ = f; calculateCF(); return true;
    case kParamFilterType: preset.filterType = i; calculateCF(); return true;
    case kParamMode:
        // Stored first, as workingMode and the amount handler both read it. An unknown mode is
        // kept in the record, and processSamples then leaves the signal alone.
        preset.controlMode = i;
        switchMode(workingMode());
        return true;
    case kParamAmount:
    case kParamAmountHost: {
        const int mode = workingMode();
        if (mode < 0)
            return true; // an unknown mode stores no amount
        *amountField(mode) = f;
        switch (mode) {
        // Scaling by 44100 / sr keeps the speed in seconds the same at other rates. The added 0.1
        // keeps the sweep moving at amount 0, where one way takes about a million samples at 44100
        // Hz.
        case kBpm: bpmRate = static_cast<T>((v + 0.1f) * 0.00001f * 44100.0f / sr); break;
        case kMidi: midiTarget = static_cast<T>(v * 0.1f); break;
        case kSmart: smartGain = static_cast<T>(44100.0f / sr * 0.0001f * v); break;
        // Reached for kAuto only, since unknown modes have returned above.
        default: autoGain = static_cast<T>(4.0f * v); break;
        }
        return true;
    }
    case kParamOvertones:
        preset.overtones = f;
        overtoneAmount = static_cast<T>(timefx::limited(f, 0.0f, kMaxSetting) * 0.1f);
        return true;
    case kParamMix:
    case kParamMixHost:
        preset.mix = f;
        // The two gains add up to 1: a mix of 30 gives 0.3 wet and 0.7 dry.
        wetGain = static_cast<T>(timefx::limited(f, 0.0f, kMaxMix) * 0.01f);
        dryGain = T(1) - wetGain;
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool wah<T, Q>::OnParamFromCore(int id, float& f, int& i, bool&)
{
    switch (id) {
    case kParamFromFrequency: f = preset.fromFrequency; return true;
    case kParamFromQ: f = preset.fromQ; return true;
    case kParamToFrequency: f = preset.toFrequency; return true;
    case kParamToQ: f = preset.toQ; return true;
    case kParamOvertones: f = preset.overtones; return true;
    case kParamMix:
    case kParamMixHost: f = preset.mix; return true;
    case kParamAmount:
    case kParamAmountHost:
        // With an unknown mode f keeps the value the caller gave it, though the id still counts as
        // handled.
        if (workingMode() >= 0)
            f = *amountField(workingMode());
        return true;
    case kParamFilterType: i = preset.filterType; return true;
    case kParamMode: i = preset.controlMode; return true;
    default: return false;
    }
}

// The member definitions above are visible only in this source, so a further pairing of T and Q
// has to be instantiated here.
template class wah<float, 0>;
template class wah<double, 1>;
