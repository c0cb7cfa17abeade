/*
 * Runs a chorus from a stored record and two voices, one per channel. The record keeps values as
 * they arrive, whereas the voices work with limited, converted copies, made in bulk by OnPrepare
 * and one at a time by OnParamToCore. A preset load changes the record alone, so the voices follow
 * it at the next prepare. processSamples hands each channel to the voice of the same index.
 */
#include "chorus.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "timefxRecord.h"
#include "ulxLog.h"

#include <cmath>

namespace {
constexpr float kSpeedScale = 0.0045f; // one unit of speed is about 0.775 Hz of sweep
constexpr float kDepthScale = 5.0f;    // samples per unit of depth at 44.1 kHz
// The top feedback setting of 10 gives a loop gain of 0.95 and the default of 4 gives 0.38, so the
// loop stays below unity.
constexpr float kFeedbackScale = 0.95f * 0.1f;
constexpr float kMaxSetting = 10.0f;
constexpr float kMaxMix = 100.0f;
} // namespace

template <typename T, int Q>
chorus<T, Q>::chorus(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // setDefaults leaves the tone stack and the reserved words alone, so they are zeroed first;
    // otherwise OnGetPreset would hand out indeterminate bytes.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
chorus<T, Q>::~chorus() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* chorus<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<chorus<T, Q>>(engine);
}

template <typename T, int Q>
const char* chorus<T, Q>::getName()
{
    return "chorus";
}

template <typename T, int Q>
int chorus<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
int chorus<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
void chorus<T, Q>::setDefaults()
{
    preset.speed = 0.1f;
    preset.depth = 2.0f;
    preset.feedback = 4.0f;
    preset.delayMs = 20.0f;
    preset.lineMs = 200.0f;
    preset.width = 9.0f;
    preset.mix = 90.0f;
    preset.colouring = 5.0f;
    const float freq[3] = {278.0f, 1678.0f, 5678.0f};
    const float gain[3] = {6.0f, 16.0f, 0.0f};
    const float q[3] = {0.5f, 0.5f, 0.7f};
    const int type[3] = {2, 3, 4};
    for (int k = 0; k < 3; ++k) {
        preset.colour[k].frequency = freq[k];
        preset.colour[k].bandGainDb = gain[k];
        preset.colour[k].q = q[k];
        preset.colour[k].overallGainDb = 0.0f;
        preset.colour[k].type = type[k];
    }
}

template <typename T, int Q>
T chorus<T, Q>::incrementFor(float speed, float sampleRate)
{
    // Scaling by 44100 over the rate keeps the sweep equally fast at every rate: speed 2 gives
    // 0.009 per sample at 44.1 kHz and 0.0045 at 88.2 kHz.
    return static_cast<T>(static_cast<double>(kSpeedScale) * static_cast<double>(speed) * 44100.0 /
                          static_cast<double>(sampleRate));
}

template <typename T, int Q>
T chorus<T, Q>::depthSamplesFor(float depth, float sampleRate)
{
    // Depth is a span of time counted in samples: depth 2 is 10 samples at 44.1 kHz and 20 at 88.2
    // kHz.
    return static_cast<T>(kDepthScale * sampleRate / 44100.0f * depth);
}

// A record may hold any delay; beyond the longest line the voice's own limit
// keeps the read inside the ring.
template <typename T, int Q>
float chorus<T, Q>::baseDelayFor(float ms)
{
    return timefx::limited(ms, 0.0f, kMaxLineMs) * this->getSampleRate() / 1000.0f;
}

template <typename T, int Q>
void chorus<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    const float sr = this->getSampleRate();
    // The voices build their filters from a copy with workable filter values.
    PRESET_CHORUS working;
    // preset itself must stay unlimited, because OnGetPreset and OnParamFromCore return it as
    // stored. working ends with this call, so the voices must not use p.record afterwards.
    std::memcpy(static_cast<void*>(&working), &preset, sizeof working);
    for (int k = 0; k < 3; ++k)
        working.colour[k] = timefx::workingFilterSet(preset.colour[k]);
    const float lineMs = timefx::limited(preset.lineMs, 0.0f, kMaxLineMs);
    for (int k = 0; k < 2; ++k) {
        typename kwxcChorus<T, Q>::Preparation p;
        p.sampleRate = sr;
        p.channel = k;
        p.record = &working;
        // The count is cut to whole samples: 200 ms at 44.1 kHz gives 8820. A line of 0 ms gives
        // 0, the case in which processSamples passes the input through.
        p.length = static_cast<int>(lineMs * sr / 1000.0f);
        p.baseDelay = baseDelayFor(preset.delayMs);
        // Full mix gives 0.5, not 1, so the default of 90 becomes 0.45. OnParamToCore uses the
        // same formula, and the two must change together or an edit would sound different after
        // the next prepare.
        p.mix = timefx::limited(preset.mix, 0.0f, kMaxMix) * 0.5f * 0.01f;
        p.feedback = timefx::limited(preset.feedback, 0.0f, kMaxSetting) * kFeedbackScale;
        p.increment = incrementFor(timefx::limited(preset.speed, 0.0f, kMaxSetting), sr);
        p.depthSamples = depthSamplesFor(timefx::limited(preset.depth, 0.0f, kMaxSetting), sr);
        p.stereoOffset = timefx::limited(preset.width, 0.0f, kMaxSetting) * 0.1f;
        p.blend = timefx::limited(preset.colouring, 0.0f, kMaxSetting) * 0.1f;
        voice[k].prepare(p);
        // Old filter memory would otherwise ring into the first block after a prepare.
        voice[k].filter1.clearState();
        voice[k].filter2.clearState();
        voice[k].filter3.clearState();
    }
}

template <typename T, int Q>
void chorus<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
kwxModulePanel* chorus<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void chorus<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    // There are two voices, so a third and later channels are left as they came.
    if (channelCount > 2)
        channelCount = 2;
    for (int c = 0; c < channelCount; ++c) {
        T* s = channels[c].data;
        kwxcChorus<T, Q>& v = voice[c];
        if (v.length <= 0) {
            // Without a line the sample passes, at the precision the voice works in.
            for (int i = 0; i < frames; ++i)
                s[i] = static_cast<T>(static_cast<float>(s[i]));
            continue;
        }
        v.process_block(s, frames);
    }
}

template <typename T, int Q>
bool chorus<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr)
        setDefaults();
    else
        kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int chorus<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* chorus<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool chorus<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    // Stored as it came; worked with inside the control's range, so neither
    // the mix nor the colouring blend can raise the level without bound.
    const float v = timefx::limited(f, 0.0f, id == kParamMix ? kMaxMix : kMaxSetting);
    switch (id) {
    case kParamDelay:
        preset.delayMs = f;
        // v is no use here, as it is limited to 10 for every id but the mix and would cut a 20 ms
        // delay in half. baseDelayFor applies the delay's own range: 20 ms at 44.1 kHz is 882
        // samples.
        for (auto& x : voice)
            x.baseDelay = baseDelayFor(f);
        return true;
    case kParamMix:
        preset.mix = f;
        for (auto& x : voice)
            x.mix = v * 0.5f * 0.01f;
        return true;
    case kParamFeedback:
        preset.feedback = f;
        // A loop gain of one or more would let the line grow without end.
        for (auto& x : voice)
            x.feedback = timefx::limited(f, 0.0f, kMaxSetting) * kFeedbackScale;
        return true;
    case kParamSpeed:
        preset.speed = f;
        for (auto& x : voice)
            x.lfoIncrement = incrementFor(v, x.sampleRate);
        return true;
    case kParamDepth:
        preset.depth = f;
        for (auto& x : voice) {
            const T u = depthSamplesFor(v, x.sampleRate);
            x.oscillator.reset(u, u);
        }
        return true;
    case kParamWidth:
        preset.width = f;
        for (auto& x : voice)
            x.applyStereoOffset(v * 0.1f);
        return true;
    case kParamColouring:
        preset.colouring = f;
        for (auto& x : voice)
            x.blend = v * 0.1f;
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool chorus<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    // Reads the record, not the voices, so a value outside the range comes back as stored: a mix
    // sent as 150 reads as 150 while the voices run at 0.5.
    switch (id) {
    case kParamDelay: f = preset.delayMs; return true;
    case kParamMix: f = preset.mix; return true;
    case kParamFeedback: f = preset.feedback; return true;
    case kParamSpeed: f = preset.speed; return true;
    case kParamDepth: f = preset.depth; return true;
    case kParamWidth: f = preset.width; return true;
    case kParamColouring: f = preset.colouring; return true;
    default: return false;
    }
}

// Voice 0's filters: an edit reaches voice 1 at the next prepare.
template <typename T, int Q>
void chorus<T, Q>::describeTweaks(kwxTweakList& list)
{
    kwxcGenfilter<T, Q>* filters[3] = {&voice[0].filter1, &voice[0].filter2, &voice[0].filter3};
    const char* labels[3] = {"Filter coloring 1", "Filter coloring 2", "Filter coloring 3"};
    // colour[k] and filter k + 1 must stay paired, since each entry ties stored settings to the
    // filter that plays them.
    for (int k = 0; k < 3; ++k)
        list.addTweak(&preset.colour[k], filters[k], 1, labels[k], 0);
}

template <typename T, int Q>
int chorus<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    kwxTweakList* overview = kwxTweakListOf(dialog);
    if (overview == nullptr)
        return 0;
    describeTweaks(*overview);
    return 1;
}

// The member definitions are in this source alone and the header declares these two as extern, so
// another sample type needs its own line in both places.
template class chorus<float, 0>;
template class chorus<double, 1>;
