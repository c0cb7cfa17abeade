/*
 * Produces the echoes from one ring per channel and segment, with a record of settings beside the
 * values in use. OnPrepare fixes the tap count, sizes the rings and sets filters, modulators and
 * gains. processSamples then takes each channel either sample by sample or, when the segments are
 * long enough, in pieces that go through the same stages one after the other. feedbackMemory
 * carries the last tap from one sample, piece or block to the next, so both paths must treat it
 * alike. Parameter edits change record and working values together, while a preset load changes
 * the record alone.
 */
#include "delay.h"

#include "kwxModulePanelBridge.h"
#include "kwxRecordCopy.h"
#include "timefxRecord.h"
#include "ulxLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr float kMaxFeedback = 10.0f;   // gain 1: the loop never grows
constexpr float kMaxDelayMs = 1000.0f;  // one segment is at most its one-second ring
constexpr std::int64_t kTapWindowMs = 1000;
constexpr float kMaxMix = 100.0f;
} // namespace

template <typename T, int Q>
delay<T, Q>::delay(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    // A virtual call from this constructor would reach this class's own getTaps, so the full tap
    // count is written and a derived class writes its defaults again in its own constructor.
    writeDefaults(kMaxTaps);
}

template <typename T, int Q>
delay<T, Q>::~delay() = default;

template <typename T, int Q>
const char* delay<T, Q>::getName()
{
    return "delay";
}

template <typename T, int Q>
int delay<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
int delay<T, Q>::getTaps()
{
    return kMaxTaps;
}

template <typename T, int Q>
int delay<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
kwxModulePanel* delay<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
float delay<T, Q>::vibratoRate(int n)
{
    // The rate depends on the length of the chain, not on the single tap: four taps give 1.484 Hz
    // and two give 1.342 Hz for every modulator in it.
    return 1.2f + 0.071f * static_cast<float>(n);
}

template <typename T, int Q>
std::int64_t delay<T, Q>::steadyMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Each later tap is darker and thinner than the one before.
template <typename T, int Q>
void delay<T, Q>::writeDefaults(int lastTap)
{
    preset.delayMs = 300.0f;
    preset.feedback = 3.0f;
    preset.depth = 1.5f;
    preset.mix = 25.0f;
    float level = 1.0f;
    float lowPass = 16000.0f;
    float highPass = 40.0f;
    // lastTap is an index and is included, with 0 the direct tap; the bound of 5 is the size of
    // the arrays. The levels run 1, 0.25, 0.0625 and so on, the first filters' frequencies 16000,
    // 8000, 4000 and the second filters' 40, 60, 90.
    for (int k = 0; k <= lastTap && k < 5; ++k) {
        preset.level[k] = level;
        GENFILTER_SET& a = preset.first[k];
        a.frequency = lowPass;
        a.bandGainDb = 0.0f;
        a.q = 0.7f;
        a.overallGainDb = 0.0f;
        a.type = 4;
        GENFILTER_SET& b = preset.second[k];
        b.frequency = highPass;
        b.bandGainDb = 0.0f;
        b.q = 0.7f;
        b.overallGainDb = 0.0f;
        b.type = 5;
        level *= 0.25f;
        lowPass *= 0.5f;
        highPass *= 1.5f;
    }
}

template <typename T, int Q>
void delay<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    const float R = this->getSampleRate();
    // The count is read once here, so that rings, filters and audio loops agree on it until the
    // next prepare; the limit protects the arrays sized by kMaxTaps.
    taps = getTaps();
    if (taps > kMaxTaps)
        taps = kMaxTaps;
    feedbackMemory[0] = feedbackMemory[1] = T(0);
    lastTapTime = 0;
    tapMeasuring = false;
    this->paramToCore(kParamFeedback, static_cast<float>(preset.feedback));
    this->paramToCore(kParamMix, static_cast<float>(preset.mix));
    // Runs to taps inclusive, because levels and filters have one entry more than there are
    // segments: index 0 is the direct tap.
    for (int k = 0; k <= taps; ++k) {
        live[k] = static_cast<T>(timefx::limited(preset.level[k], 0.0f, 1.0f));
        firstFilter[k].sampleRate = static_cast<T>(R);
        const GENFILTER_SET a = timefx::workingFilterSet(preset.first[k]);
        firstFilter[k].set(&a);
        firstFilter[k].clearState();
        secondFilter[k].sampleRate = static_cast<T>(R);
        const GENFILTER_SET b = timefx::workingFilterSet(preset.second[k]);
        secondFilter[k].set(&b);
        secondFilter[k].clearState();
    }
    // One second of samples holds kMaxDelayMs exactly, so the largest count applyDelayTime
    // computes equals the ring length.
    const int oneSecond = static_cast<int>(R);
    VIBRATO_SET set;
    set.rate = vibratoRate(taps);
    set.depth = 0.5f * static_cast<float>(preset.depth);
    set.thirdValue = 0.0f;
    set.tube = false;
    for (int t = 0; t < taps; ++t) {
        for (int ch = 0; ch < 2; ++ch)
            line[ch][t].setLength(oneSecond);
        modulator[t].setup(static_cast<T>(R), set);
    }
    // This comes last because it needs taps and rings that already have their length.
    applyDelayTime(preset.delayMs);
}

template <typename T, int Q>
void delay<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void delay<T, Q>::OnClearState()
{
    for (kwxcVibrato<T, Q>& m : modulator)
        m.clearState();
    feedbackMemory[0] = feedbackMemory[1] = T(0);
}

template <typename T, int Q>
void delay<T, Q>::applyDelayTime(float ms)
{
    // Limited before the conversion so that no value can overflow the count.
    const double v = timefx::limited(ms, 0.0f, kMaxDelayMs);
    const int n = static_cast<int>(v * static_cast<double>(this->getSampleRate()) / 1000.0);
    for (int t = 0; t < taps; ++t)
        for (int ch = 0; ch < 2; ++ch)
            line[ch][t].setDelay(n); // 1..length, the history stays
}

template <typename T, int Q>
void delay<T, Q>::tapTempo()
{
    const std::int64_t now = tapClock();
    const std::int64_t d = now - lastTapTime;
    // An interval of 0 or less (a clock that went back) starts afresh.
    if (tapMeasuring && d > 0 && d < kTapWindowMs) {
        // Averaging with the current delay smooths uneven presses: from 300 ms, presses 500 ms
        // apart give 400, then 450, then 475. The very first press only starts a measurement.
        const float next = (static_cast<float>(preset.delayMs) + static_cast<float>(d)) * 0.5f;
        this->paramToCore(kParamDelayTime, next);
        const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
        if (this->panel != nullptr && hooks.reflectPreset != nullptr)
            hooks.reflectPreset(this->panel, true);
    }
    lastTapTime = now;
    tapMeasuring = true;
}

template <typename T, int Q>
void delay<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channelCount > 2)
        channelCount = 2;
    const int n = taps;
    const T spread = static_cast<T>(timefx::limited(static_cast<float>(preset.depth) * 0.5f, 0.0f, 1.0f));
    for (int t = 0; t < n; ++t)
        if (modulator[t].channelCount != channelCount)
            modulator[t].restart(channelCount, spread);

    T s[kMaxTaps + 1];
    for (int ch = 0; ch < channelCount; ++ch) {
        T* data = channels[ch].data;
        // One limit serves the whole block, since a piece moves the read and write positions on by
        // the same number of samples and so keeps their distance.
        const int limit = pieces ? pieceLimit(ch) : 0;
        if (limit >= kMinPiece) {
            for (int done = 0; done < frames; done += limit)
                processPiece(data + done, std::min(limit, frames - done), ch);
            continue;
        }
        for (int i = 0; i < frames; ++i) {
            const T x = data[i];
            // The memory holds the last tap of the preceding sample, so the loop is one sample
            // longer than the segments together.
            s[0] = x + feedbackMemory[ch];
            // Segments pass on their unmodulated output; the modulators work in a second loop so
            // that pitch movement does not add up from tap to tap along the chain.
            for (int t = 0; t < n; ++t)
                s[t + 1] = line[ch][t].inline_process(s[t]);
            for (int t = 0; t < n; ++t)
                s[t + 1] = modulator[t].inline_process(s[t + 1], ch);
            // The gain applies before the tap is both stored and mixed, so feedback also sets how
            // loud the last tap is: at 3 it is heard at 0.3 of its level, at 0 not at all.
            s[n] = s[n] * feedbackGain;
            // A decaying loop would otherwise sink into denormal numbers, which many processors
            // handle slowly.
            feedbackMemory[ch] = kwxFlushDenormal(s[n]);
            T w = 0;
            for (int k = 0; k <= n; ++k) {
                const T a = firstFilter[k].inline_process_2nd_denorm(s[k] * live[k], ch);
                w = w + secondFilter[k].inline_process_2nd_denorm(a, ch);
            }
            data[i] = x * dryGain + w * wetGain;
        }
    }
}

template <typename T, int Q>
int delay<T, Q>::pieceLimit(int ch) const
{
    int limit = kMaxPiece;
    for (int t = 0; t < taps; ++t) {
        const kwxcDelayline<T, Q>& d = line[ch][t];
        if (d.length <= 0 || d.buffer == nullptr)
            return 0;
        // Read before write: equal positions delay by the whole ring.
        int distance = d.writePosition - d.readPosition;
        // The ring wraps: with length 44100, write 100 and read 43000 the difference of -42900
        // becomes 1200, and the limit stays at 64.
        if (distance <= 0)
            distance += d.length;
        limit = std::min(limit, distance);
    }
    for (int t = 0; t < taps; ++t)
        if (modulator[t].length <= 0)
            return 0;
    return limit;
}

// The steps of the per-sample loop, each over the whole piece: the segments'
// reads (they only reach samples written before the piece), the modulators,
// the feedback and the writes, then the tap filters. Every sample sees the
// operations of the per-sample loop in the same order; the passes are short
// enough for the processor to overlap one sample's work with the next.
template <typename T, int Q>
void delay<T, Q>::processPiece(T* data, int m, int ch)
{
    const int n = taps;
    T s[kMaxTaps + 1][kMaxPiece];
    // All reads come before any write. m is at most the distance found by pieceLimit, so no cell
    // read here is one that this piece fills.
    for (int t = 0; t < n; ++t) {
        kwxcDelayline<T, Q>& d = line[ch][t];
        int r = d.readPosition;
        for (int i = 0; i < m; ++i) {
            s[t + 1][i] = d.buffer[r];
            if (++r >= d.length)
                r = 0;
        }
        d.readPosition = r;
    }
    // Each later segment takes its predecessor's unmodulated output.
    for (int t = 1; t < n; ++t) {
        // This must run before the modulators, which change s in place; afterwards the unmodulated
        // samples would be gone.
        kwxcDelayline<T, Q>& d = line[ch][t];
        int w = d.writePosition;
        for (int i = 0; i < m; ++i) {
            d.buffer[w] = s[t][i];
            if (++w >= d.length)
                w = 0;
        }
        d.writePosition = w;
    }
    for (int t = 0; t < n; ++t)
        modulator[t].process_block(s[t + 1], m, ch);
    T memory = feedbackMemory[ch];
    // This pass goes sample by sample because each head input needs the feedback of the sample
    // before it. data still holds the input for the final mix.
    for (int i = 0; i < m; ++i) {
        s[0][i] = data[i] + memory;
        s[n][i] = s[n][i] * feedbackGain;
        memory = kwxFlushDenormal(s[n][i]);
    }
    feedbackMemory[ch] = memory;
    // The first segment is written last, since its input exists only now; without segments there
    // is no ring to write.
    if (n > 0) {
        kwxcDelayline<T, Q>& d = line[ch][0];
        int w = d.writePosition;
        for (int i = 0; i < m; ++i) {
            d.buffer[w] = s[0][i];
            if (++w >= d.length)
                w = 0;
        }
        d.writePosition = w;
    }
    for (int i = 0; i < m; ++i) {
        T w = 0;
        for (int k = 0; k <= n; ++k) {
            const T a = firstFilter[k].inline_process_2nd_denorm(s[k][i] * live[k], ch);
            w = w + secondFilter[k].inline_process_2nd_denorm(a, ch);
        }
        data[i] = data[i] * dryGain + w * wetGain;
    }
}

template <typename T, int Q>
bool delay<T, Q>::OnSetPreset(char* data, int size)
{
    // getTaps is virtual, so the variant's own count is used; entries above it keep their values.
    if (data == nullptr)
        writeDefaults(getTaps());
    else
        kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int delay<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* delay<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool delay<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    const float v = kwxSanitizeFloatSilent(f);
    switch (id) {
    case kParamMix:
        preset.mix = f;
        // Limited like every working value: a huge stored mix times a loud tap
        // would overflow.
        wetGain = static_cast<T>(timefx::limited(f, 0.0f, kMaxMix) * 0.01f);
        // The two gains add up to 1: mix 25 gives 0.25 wet and 0.75 dry.
        dryGain = T(1) - wetGain;
        return true;
    case kParamFeedback:
        preset.feedback = f;
        feedbackGain = static_cast<T>(timefx::limited(f, 0.0f, kMaxFeedback) * 0.1f);
        return true;
    case kParamDepth:
        preset.depth = f;
        for (int t = 0; t < taps; ++t)
            modulator[t].setDepth(static_cast<T>(v * 0.5f));
        return true;
    case kParamDelayTime:
        preset.delayMs = f;
        applyDelayTime(f);
        return true;
    case kParamTap:
        tapTempo();
        return true;
    default:
        break;
    }
    const int k = id - kParamLevel0;
    // The last tap's level has no parameter: two taps accept k of 0 and 1, four accept 0 to 3. Id
    // 192 with a value of 5 sets level[1] to 0.5.
    if (k >= 0 && k < 4 && getTaps() >= k + 1) {
        preset.level[k] = f * 0.1f;
        live[k] = static_cast<T>(timefx::limited(f * 0.1f, 0.0f, 1.0f));
        return true;
    }
    return false;
}

template <typename T, int Q>
bool delay<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    switch (id) {
    case kParamMix: f = preset.mix; return true;
    case kParamFeedback: f = preset.feedback; return true;
    case kParamDepth: f = preset.depth; return true;
    case kParamDelayTime: f = preset.delayMs; return true;
    case kParamTap: b = true; return true;
    default: break;
    }
    const int k = id - kParamLevel0;
    if (k >= 0 && k < 4 && getTaps() >= k + 1) {
        f = static_cast<float>(preset.level[k]) * 10.0f;
        return true;
    }
    return false;
}

// Two filters per tap, one group per tap; the last tap's are not offered.
template <typename T, int Q>
void delay<T, Q>::describeTweaks(kwxTweakList& list)
{
    static const char* const labels[4][2] = {{"Direct tap filter (1st)", "Direct tap filter (2nd)"},
                                             {"Tap 1 filter (1st)", "Tap 1 filter (2nd)"},
                                             {"Tap 2 filter (1st)", "Tap 2 filter (2nd)"},
                                             {"Tap 3 filter (1st)", "Tap 3 filter (2nd)"}};
    // taps is 0 until the first prepare, so nothing is listed before it.
    for (int k = 0; k < 4 && k < taps; ++k) {
        list.addTweak(&preset.first[k], &firstFilter[k], 1, labels[k][0], 0);
        list.addTweak(&preset.second[k], &secondFilter[k], 1, labels[k][1], 0);
        ++list.tweakColumn;
    }
}

template <typename T, int Q>
int delay<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    kwxTweakList* overview = kwxTweakListOf(dialog);
    if (overview == nullptr)
        return 0;
    describeTweaks(*overview);
    return 1;
}

template class delay<float, 0>;
template class delay<double, 1>;
