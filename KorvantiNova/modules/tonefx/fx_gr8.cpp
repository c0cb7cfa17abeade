/*
 * Runs up to two channels through a series of second-order filters, one per equaliser band, with
 * frequency, type, q and gain held in the preset record. The record keeps each band gain unscaled;
 * OnParamToCore multiplies it by the band's boost or cut factor before handing it to the filter,
 * and OnPrepare repeats that step after designing the filters. The tweak list points into the
 * record and the filter array, which lets an editor work on a band directly. OnSetPreset changes
 * the record alone, so the filters take up a loaded preset in OnPrepare.
 */
#include "fx_gr8.h"

#include "TweakModuleGenfilterCore.h"
#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxFlushDenormal.h"
#include "ulxLog.h"

#include <cstring>
#include <new>

namespace {

// One row of starting values. The factors boost and cut multiply the band gain when it is positive
// or negative, so one control range can reach a different depth in each direction.
struct BandDefault
{
    float frequency;
    std::int32_t type;
    float q;
    float boost;
    float cut;
};

// Shelves at both ends, peaking bands between.
constexpr BandDefault kBandDefaults[8] = {
    {115.0f, 2, 0.5f, 1.0f, 1.0f},   {250.0f, 1, 0.5f, 0.5f, 0.5f},  {500.0f, 1, 0.7f, 0.5f, 1.0f},
    {700.0f, 1, 1.0f, 0.5f, 1.0f},   {1000.0f, 1, 0.5f, 0.3f, 1.0f}, {1400.0f, 1, 1.4f, 0.3f, 1.5f},
    {2800.0f, 1, 0.33f, 0.5f, 0.5f}, {6200.0f, 3, 0.5f, 1.0f, 1.0f},
};

} // namespace

template <typename T, int Q>
fx_gr8<T, Q>::fx_gr8(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // Has to come before setDefaults, which skips the reserved words: they get their zeros here.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
    fillTweakList(); // the panel's band editors may open before any overview
}

template <typename T, int Q>
fx_gr8<T, Q>::~fx_gr8() = default;

template <typename T, int Q>
kwxcModuleCore<float, 0>* fx_gr8<T, Q>::allocator_f0(II_miscModuleEngine* engine)
{
    // The precision is fixed by this function and not by T, so both instantiations would create
    // the same kind of module.
    return kwxNewModule<fx_gr8<float, 0>>(engine);
}

template <typename T, int Q>
kwxcModuleCore<double, 1>* fx_gr8<T, Q>::allocator_d1(II_miscModuleEngine* engine)
{
    return kwxNewModule<fx_gr8<double, 1>>(engine);
}

template <typename T, int Q>
const char* fx_gr8<T, Q>::getName()
{
    return "fx_gr8";
}

template <typename T, int Q>
int fx_gr8<T, Q>::getCategory()
{
    return 1;
}

// Writes the listed fields only; the reserved words keep what they hold.
template <typename T, int Q>
void fx_gr8<T, Q>::setDefaults()
{
    for (int b = 0; b < kBands; ++b) {
        GENFILTER_SET& s = preset.band[b];
        s.frequency = 1000.0f;
        s.q = 0.7f;
        s.type = 1;
        s.bandGainDb = 0.0f;
        s.overallGainDb = 0.0f;
        preset.boost[b] = 0.5f;
        preset.cut[b] = 1.0f;
    }
    // Overrides the neutral values above with the table, leaving the gains at 0 dB. The table has
    // eight rows, so kBands must not exceed that.
    for (int b = 0; b < kBands; ++b) {
        const BandDefault& d = kBandDefaults[b];
        preset.band[b].frequency = d.frequency;
        preset.band[b].type = d.type;
        preset.band[b].q = d.q;
        preset.boost[b] = d.boost;
        preset.cut[b] = d.cut;
    }
}

template <typename T, int Q>
int fx_gr8<T, Q>::bandOfGainId(int id)
{
    for (int b = 0; b < kBands; ++b)
        if (kGainIds[b] == id)
            return b;
    // No band has this id; callers test for a negative result before indexing.
    return -1;
}

template <typename T, int Q>
int fx_gr8<T, Q>::bandOfFrequencyId(int id)
{
    for (int b = 0; b < kBands; ++b)
        if (kFrequencyIds[b] == id)
            return b;
    return -1;
}

// One filter entry per band, band 1 first.
template <typename T, int Q>
void fx_gr8<T, Q>::fillTweakList()
{
    // Without the clearing, each further call would append the bands again. Entry b must stay band
    // b, because bandTweak indexes by band.
    tweakList.clear();
    for (int b = 0; b < kBands; ++b)
        tweakList.addTweak(&preset.band[b], &filter[b], 1, nullptr, KVN_GR8_TWEAK_FLAGS);
}

// The bands are edited from the panel's tweak buttons only: the overview
// offers no component of its own (answer 0), the list just stays current.
template <typename T, int Q>
int fx_gr8<T, Q>::setupTweakableList(tweakModuleDialog*)
{
    fillTweakList();
    return 0;
}

template <typename T, int Q>
const TWEAK_PARAM* fx_gr8<T, Q>::bandTweak(int index) const
{
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= kBands || static_cast<std::size_t>(index) >= tweakList.entries.size())
        return nullptr;
    return &tweakList.entries[static_cast<std::size_t>(index)];
}

template <typename T, int Q>
void fx_gr8<T, Q>::setupTweakableItem(TweakModuleGenfilter* editor, int index)
{
    // The panel's band slider owns the band gain: the flags lock and mark it.
    const TWEAK_PARAM* entry = bandTweak(index);
    TweakModuleGenfilterCore* core = TweakModuleGenfilterCore::of(editor);
    if (core == nullptr || entry == nullptr)
        return;
    core->setEngine(this);
    // The casts must name the same types whose addresses fillTweakList stored.
    core->setStruct(static_cast<GENFILTER_SET*>(entry->record), static_cast<kwxcGenfilter<T, Q>*>(entry->processor),
                    entry->instances, entry->argument);
}

template <typename T, int Q>
void fx_gr8<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    const T rate = static_cast<T>(this->getSampleRate());
    for (int b = 0; b < kBands; ++b) {
        filter[b].sampleRate = rate; // set() designs at the stored rate
        filter[b].set(&preset.band[b]);
    }
    // The scaled gains replace the unscaled ones set() took from the record.
    for (int b = 0; b < kBands; ++b)
        this->paramToCore(kGainIds[b], static_cast<float>(preset.band[b].bandGainDb));
}

template <typename T, int Q>
void fx_gr8<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void fx_gr8<T, Q>::OnClearState()
{
    for (kwxcGenfilter<T, Q>& f : filter)
        f.clearState();
}

template <typename T, int Q>
kwxModulePanel* fx_gr8<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void fx_gr8<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (frames <= 0 || channelCount <= 0)
        return;
    // Channels beyond the second keep their input unchanged.
    const int count = channelCount > 2 ? 2 : channelCount;
    for (int c = 0; c < count; ++c) {
        T* s = channels[c].data;
        // The bands work in place, each reading what the one before it wrote to the buffer.
        for (int b = 0; b < kBands; ++b) {
            // The filter's second-order step on local copies: the buffer
            // stores cannot then force the coefficients to be reloaded.
            kwxcGenfilter<T, Q>& f = filter[b];
            const T b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
            T x1 = f.x1[c], x2 = f.x2[c], y1 = f.y1[c], y2 = f.y2[c];
            for (int n = 0; n < frames; ++n) {
                const T x = s[n];
                T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                // Flushed before it enters the history, so a decaying tail does not keep feeding
                // denormal values back through a1 and a2.
                y = kwxFlushDenormal(y);
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                s[n] = y;
            }
            // Carries the history into the next block; otherwise each block would start from stale
            // samples and the output could jump at the boundary.
            f.x1[c] = x1;
            f.x2[c] = x2;
            f.y1[c] = y1;
            f.y2[c] = y2;
        }
    }
}

template <typename T, int Q>
bool fx_gr8<T, Q>::OnSetPreset(char* data, int size)
{
    // Null data means a reset to the defaults, not a failure.
    if (data == nullptr) {
        setDefaults();
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int fx_gr8<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* fx_gr8<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool fx_gr8<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    const int b = bandOfGainId(id);
    if (b < 0)
        return false; // frequency ids too: only the editor and presets move a band
    preset.band[b].bandGainDb = f;
    const float v = preset.band[b].bandGainDb;                   // sanitised
    // The sign picks the factor: on the sixth default band, +10 gives 10 x 0.3 = 3 dB and -10
    // gives -10 x 1.5 = -15 dB.
    const float scale = f >= 0.0f ? preset.boost[b] : preset.cut[b]; // NaN takes the cut scale
    const float db = v * scale; // single precision in both engines
    filter[b].setDB(static_cast<T>(db));
    return true;
}

template <typename T, int Q>
bool fx_gr8<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    int b = bandOfGainId(id);
    if (b >= 0) {
        // Reports the gain before scaling, so the control gets back its own value and not the
        // filter's dB.
        f = preset.band[b].bandGainDb;
        return true;
    }
    b = bandOfFrequencyId(id);
    if (b >= 0) {
        f = preset.band[b].frequency;
        return true;
    }
    return false;
}

// The member bodies live in this source file, so another pair of T and Q would need its own line
// here to link.
template class fx_gr8<float, 0>;
template class fx_gr8<double, 1>;
