/*
 * Feeds audio through a phaser object whose settings are limited copies of a stored record.
 * OnPrepare builds the phaser from that record and sets phaserReady; until then some parameter
 * edits reach only the record, to be picked up when the phaser is set up. Later edits go to both
 * sides at once. A preset load touches the record alone, so the phaser follows at the next
 * prepare.
 */
#include "fx_03.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "timefxRecord.h"
#include "ulxLog.h"

namespace {
constexpr float kMaxFeedback = 10.0f; // the control's top; the phaser caps at 9.5
constexpr float kColourRangeDb = 16.0f;
constexpr float kMaxSetting = 10.0f; // top of rate, depth and stereo controls
} // namespace

template <typename T, int Q>
fx_03<T, Q>::fx_03(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // setDefaults skips the reserved words, so they need a defined value first, as the whole
    // record is copied out by OnGetPreset.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
fx_03<T, Q>::~fx_03() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* fx_03<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<fx_03<T, Q>>(engine);
}

template <typename T, int Q>
const char* fx_03<T, Q>::getName()
{
    return "fx_03";
}

template <typename T, int Q>
int fx_03<T, Q>::getCategory()
{
    return 5;
}

// Reserved words and the filter's spare words keep what they hold.
template <typename T, int Q>
void fx_03<T, Q>::setDefaults()
{
    PHASER_SET& s = preset.phaser;
    s.fromHz = 150.0f;
    s.toHz = 1500.0f;
    s.rateHz = 1.0f;
    s.feedback = 5.0f;
    s.depth = 7.0f;
    s.stereo = 5.0f;
    s.linear = true;
    s.lfoShape = 0;
    s.feedbackDelayMs = 0.0f;
    s.toneFilter.frequency = 500.0f;
    s.toneFilter.bandGainDb = 0.0f;
    s.toneFilter.q = 0.35f;
    s.toneFilter.overallGainDb = 0.0f;
    s.toneFilter.type = 3;
}

template <typename T, int Q>
void fx_03<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // The phaser works on a copy whose feedback stays inside the control's
    // range, so a stored record cannot make the loop gain reach one.
    PHASER_SET working;
    // Copying everything first carries over the fields that are not limited below, such as the two
    // frequencies and the LFO shape.
    std::memcpy(static_cast<void*>(&working), &preset.phaser, sizeof working);
    working.feedback = timefx::limited(preset.phaser.feedback, 0.0f, kMaxFeedback);
    working.toneFilter = timefx::workingFilterSet(preset.phaser.toneFilter);
    working.rateHz = timefx::limited(preset.phaser.rateHz, 0.0f, kMaxSetting);
    working.depth = timefx::limited(preset.phaser.depth, 0.0f, kMaxSetting);
    working.stereo = timefx::limited(preset.phaser.stereo, 0.0f, kMaxSetting);
    // Must follow the assignment of the whole tone filter above, which would overwrite it. The
    // limit is the one OnParamToCore applies, so an edit and a prepare give the same gain.
    working.toneFilter.bandGainDb =
        timefx::limited(preset.phaser.toneFilter.bandGainDb, -kColourRangeDb, kColourRangeDb);
    phaser.setup(static_cast<T>(this->getSampleRate()), working);
    phaser.clearState();
    // A count of 0 matches no block that has channels, so the next checkChannels finds a different
    // number.
    phaser.channelCount = 0;
    phaserReady = true;
}

template <typename T, int Q>
void fx_03<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
kwxModulePanel* fx_03<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void fx_03<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    // The phaser has no setup before the first prepare, so the input is left as it is.
    if (!phaserReady)
        return;
    if (channelCount > 2)
        channelCount = 2;
    // The limited count goes in, since the loop below uses only channels 0 and 1.
    phaser.checkChannels(channelCount);
    for (int c = 0; c < channelCount; ++c) {
        T* s = channels[c].data;
        for (int i = 0; i < frames; ++i)
            s[i] = phaser.inline_process(s[i], c);
    }
}

template <typename T, int Q>
bool fx_03<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr)
        setDefaults();
    else
        kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int fx_03<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* fx_03<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool fx_03<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    PHASER_SET& s = preset.phaser;
    // The record takes f as it came, while the frequency setters get this cleaned value.
    const T v = static_cast<T>(kwxSanitizeFloatSilent(f));
    switch (id) {
    case kParamFrom:
        s.fromHz = f;
        // Before a prepare there is no running phaser to retune; the stored value reaches it
        // through OnPrepare.
        if (phaserReady)
            phaser.setFromHz(v, true);
        return true;
    case kParamTo:
        s.toHz = f;
        if (phaserReady)
            phaser.setToHz(v, true);
        return true;
    case kParamRate:
        s.rateHz = f;
        // The limited rate must be in the settings before applyRate is called, because that call
        // is given no value of its own.
        phaser.settings.rateHz = timefx::limited(f, 0.0f, kMaxSetting);
        if (phaserReady)
            phaser.applyRate();
        return true;
    case kParamFeedback:
        s.feedback = f;
        // A feedback of 12 is stored as 12 but worked with as 10.
        phaser.settings.feedback = timefx::limited(f, 0.0f, kMaxFeedback);
        phaser.applyFeedbackAndDepth();
        return true;
    case kParamDepth:
        s.depth = f;
        phaser.settings.depth = timefx::limited(f, 0.0f, kMaxSetting); // depth scales the wet level
        phaser.applyFeedbackAndDepth();
        return true;
    case kParamStereo:
        s.stereo = f;
        phaser.setStereoLin10(static_cast<T>(timefx::limited(f, 0.0f, kMaxSetting)));
        return true;
    case kParamColourAmount: {
        s.toneFilter.bandGainDb = f;
        // setDB recomputes only when the value differs from the current one.
        const T db = static_cast<T>(timefx::limited(f, -kColourRangeDb, kColourRangeDb));
        if (phaserReady)
            phaser.toneFilter.setDB(db);
        return true;
    }
    case kParamSine:
        // The switch is stored inverted: on is shape 0, off is shape 1.
        s.lfoShape = b ? 0 : 1;
        phaser.setType(b ? 0 : 1, phaserReady);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool fx_03<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    const PHASER_SET& s = preset.phaser;
    switch (id) {
    case kParamFrom: f = s.fromHz; return true;
    case kParamTo: f = s.toHz; return true;
    case kParamRate: f = s.rateHz; return true;
    case kParamFeedback: f = s.feedback; return true;
    case kParamDepth: f = s.depth; return true;
    case kParamStereo: f = s.stereo; return true;
    case kParamColourAmount: f = s.toneFilter.bandGainDb; return true;
    // A stored shape other than 0 reads as switched off, even one that OnParamToCore would not
    // write.
    case kParamSine: b = static_cast<int>(s.lfoShape) == 0; return true;
    default: return false;
    }
}

// Band and output gain stay with the panel's colouring control.
template <typename T, int Q>
void fx_03<T, Q>::describeTweaks(kwxTweakList& list)
{
    list.addTweak(&preset.phaser.toneFilter, &phaser.toneFilter, 1, "Color", 0x2000a);
}

template <typename T, int Q>
int fx_03<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    kwxTweakList* overview = kwxTweakListOf(dialog);
    if (overview == nullptr)
        return 0;
    describeTweaks(*overview);
    return 1;
}

// Both sample types are instantiated here, where the member definitions are.
template class fx_03<float, 0>;
template class fx_03<double, 1>;
