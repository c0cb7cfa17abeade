/*
 * Changes one row of a filter section at a time, in the stored record and in the running
 * instances. setStruct binds the sliders to the record fields and works out which rows are locked
 * or marked. onSlider and onType update the record, applyRow reads the value back from it, and
 * applyTo carries it into each instance while holding the engine's lock. An engine has to be set
 * for that lock to be taken.
 */
#include "TweakModuleGenfilterCore.h"

#include <cstring>

#include "II_miscCoreAccess.h"
#include "kwxTweakList.h"

// The order must match the Row values and the field list in setStruct, because all three are
// indexed by row.
const kwxEditorSliderSpec TweakModuleGenfilterCore::kSliderSpecs[4] = {
    {10128, "Frequency", 1.0f, 20000.0f, 6.0f, "%.02f Hz", nullptr},
    {10000, "Band gain", -32.0f, 32.0f, -1.0f, "%.02f dB", nullptr},
    {10001, "Q (bandwidth)", 0.1f, 10.0f, 4.0f, "%.02f", nullptr},
    {10002, "Overall gain", -32.0f, 32.0f, -1.0f, "%.02f dB", nullptr},
};

// The position gives the stored type less one: "Eq" is type 1 and "Band pass" is type 7.
const char* const TweakModuleGenfilterCore::kTypeNames[kTypes] = {
    "Eq", "Low shelf", "High shelf", "Low pass", "High pass", "Notch", "Band pass",
};

// Copies only the design values listed here; other members of the target keep what they had. A new
// design member has to be added here too, or edits to it will not reach the running instances.
template <typename T, int Q>
void kwxCopyFilterDesign(kwxcGenfilter<T, Q>& to, const kwxcGenfilter<T, Q>& from)
{
    to.updateComplete = from.updateComplete;
    to.configured = from.configured;
    to.rawB0 = from.rawB0;
    to.rawB1 = from.rawB1;
    to.rawB2 = from.rawB2;
    to.rawA0 = from.rawA0;
    to.rawA1 = from.rawA1;
    to.rawA2 = from.rawA2;
    to.sampleRate = from.sampleRate;
    to.freq = from.freq;
    to.q = from.q;
    to.slope = from.slope;
    to.dbGain = from.dbGain;
    to.gain = from.gain;
    to.w0 = from.w0;
    to.sinW0 = from.sinW0;
    to.cosW0 = from.cosW0;
    to.alpha = from.alpha;
    to.A = from.A;
    to.M = from.M;
    to.type = from.type;
    to.setCoefficients(from.coefficients()); // includes the mix gain
}

// The template body is in this source file, so these instantiations provide the two forms that
// other sources can link to.
template void kwxCopyFilterDesign(kwxcGenfilter<float, 0>&, const kwxcGenfilter<float, 0>&);
template void kwxCopyFilterDesign(kwxcGenfilter<double, 1>&, const kwxcGenfilter<double, 1>&);

namespace {
// Holds the engine's lock (when there is an engine) for one copy.
class EngineSection
{
public:
    // Enters the section for the object's lifetime, so each way out of the scope leaves it again.
    // With a null engine it does nothing.
    explicit EngineSection(II_miscCoreAccess* engine) : m_engine(engine)
    {
        if (m_engine != nullptr)
            m_engine->enterGUISection();
    }
    ~EngineSection()
    {
        if (m_engine != nullptr)
            m_engine->leaveGUISection();
    }
    // A copy would leave the section a second time when destroyed.
    EngineSection(const EngineSection&) = delete;
    EngineSection& operator=(const EngineSection&) = delete;

private:
    II_miscCoreAccess* m_engine;
};

// Compares the coefficients bit by bit and the settings by value. A difference in bits alone, such
// as 0.0 against -0.0, counts as a change and merely causes another copy.
template <typename T, int Q>
bool sameDesign(const kwxcGenfilter<T, Q>& a, const kwxcGenfilter<T, Q>& b)
{
    const auto ca = a.coefficients();
    const auto cb = b.coefficients();
    return std::memcmp(&ca, &cb, sizeof ca) == 0 && a.freq == b.freq && a.q == b.q && a.slope == b.slope &&
           a.dbGain == b.dbGain && a.gain == b.gain && a.type == b.type;
}
} // namespace

TweakModuleGenfilterCore::TweakModuleGenfilterCore()
    : m_sliders{kwxEditorSlider(kSliderSpecs[0]), kwxEditorSlider(kSliderSpecs[1]), kwxEditorSlider(kSliderSpecs[2]),
                kwxEditorSlider(kSliderSpecs[3])}
{
    m_sliders[kFrequency].setValue(1.0f);
    m_sliders[kBandGain].setValue(0.0f);
    m_sliders[kQ].setValue(0.7f);
    m_sliders[kOverallGain].setValue(0.0f);
    // Each marker starts as one blank, so the first mark makes it " *".
    for (std::string& m : m_markers)
        m = " ";
}

TweakModuleGenfilterCore::~TweakModuleGenfilterCore() = default;

void TweakModuleGenfilterCore::setStruct(GENFILTER_SET* record, kwxcGenfilter<float, 0>* instances, int count,
                                         int flags)
{
    m_record = record;
    m_floats = instances;
    m_doubles = nullptr;
    // A negative count becomes zero, so applyTo has no instances to visit.
    m_count = count > 0 ? count : 0;
    m_flags = flags;
    setStruct();
}

void TweakModuleGenfilterCore::setStruct(GENFILTER_SET* record, kwxcGenfilter<double, 1>* instances, int count,
                                         int flags)
{
    m_record = record;
    m_floats = nullptr;
    m_doubles = instances;
    m_count = count > 0 ? count : 0;
    m_flags = flags;
    setStruct();
}

void TweakModuleGenfilterCore::setStruct()
{
    // Without a record there are no fields to bind; onSlider, onType and applyRow also return
    // early in that case.
    if (m_record == nullptr)
        return;
    GENFILTER_SET& r = *m_record;
    float32le* fields[4] = {&r.frequency, &r.bandGainDb, &r.q, &r.overallGainDb};
    const int type = int(r.type);
    for (int row = kFrequency; row <= kOverallGain; ++row) {
        m_sliders[row].bind(fields[row]);
        bool on = (m_flags & kLockBits[row]) == 0;
        // Types 4 and 5, low pass and high pass, have the band gain disabled whatever the lock
        // flags say.
        if (row == kBandGain && (type == 4 || type == 5))
            on = false;
        m_sliders[row].enable(on);
        if ((m_flags & kMarkBits[row]) != 0)
            sayThroughController(static_cast<Row>(row));
    }
    // Type 4 selects entry 3, "Low pass"; a type of 0 or 8 gives -1, meaning no entry.
    m_typeSelection = type >= 1 && type <= kTypes ? type - 1 : -1;
    m_typeEnabled = (m_flags & kLockBits[kType]) == 0;
    if ((m_flags & kMarkBits[kType]) != 0)
        sayThroughController(kType);
}

// The type row has no slider and keeps its own flag; a row outside the range counts as disabled.
bool TweakModuleGenfilterCore::enabled(Row row) const
{
    if (row == kType)
        return m_typeEnabled;
    return row >= 0 && row < kType && m_sliders[row].enabled();
}

// The notice is shared by the whole dialog, while the star and the marked flag belong to the given
// row.
void TweakModuleGenfilterCore::sayThroughController(Row row)
{
    m_notice = kNotice;
    m_noticeMarked = true;
    m_markers[row] += "*";
    m_marked[row] = true;
}

template <typename T, int Q>
void TweakModuleGenfilterCore::applyTo(kwxcGenfilter<T, Q>* instances, Row row, float value)
{
    if (instances == nullptr)
        return;
    const T v = static_cast<T>(value);
    for (int i = 0; i < m_count; ++i) {
        // Only this row's operation, on the instance as it runs now: what
        // automation or MIDI set meanwhile stays. The design is worked out on a
        // copy so the audio thread never sees half-made coefficients.
        EngineSection section(m_engine);
        kwxcGenfilter<T, Q> s;
        kwxCopyFilterDesign(s, instances[i]);
        // The copy taken before the change shows afterwards whether the operation altered the
        // design at all.
        kwxcGenfilter<T, Q> before;
        kwxCopyFilterDesign(before, s);
        switch (row) {
        case kFrequency: s.setFreq(v); break;
        case kBandGain: s.setDB(v); break;
        case kQ: s.setQ(v); break;
        case kOverallGain: s.setGain_in_DB(v); break;
        // Uses the float value directly, since the type is a small whole number and converts back
        // exactly.
        case kType: s.setType(static_cast<int>(value)); break;
        // Leaving here still releases the lock through the section's destructor.
        default: return;
        }
        if (!sameDesign(before, s)) // else the instance already has it: coefficients untouched
            kwxCopyFilterDesign(instances[i], s);
    }
}

// Takes the value from the record, not from the control, so that the instances receive what was
// stored. The setStruct forms leave at most one of the two instance pointers set, and applyTo
// returns at once for the null one.
void TweakModuleGenfilterCore::applyRow(Row row)
{
    if (m_record == nullptr)
        return;
    GENFILTER_SET& r = *m_record;
    float value = 0.0f;
    switch (row) {
    case kFrequency: value = kwxSanitizeFloat(r.frequency.getRaw()); break;
    case kBandGain: value = kwxSanitizeFloat(r.bandGainDb.getRaw()); break;
    case kQ: value = kwxSanitizeFloat(r.q.getRaw()); break;
    case kOverallGain: value = kwxSanitizeFloat(r.overallGainDb.getRaw()); break;
    case kType: value = static_cast<float>(int(r.type)); break;
    default: return;
    }
    applyTo(m_floats, row, value);
    applyTo(m_doubles, row, value);
}

// Rows without a slider are refused, which also keeps the index inside m_sliders. The bound slider
// changes the record field first, and applyRow then reads it.
void TweakModuleGenfilterCore::onSlider(Row row, float value)
{
    if (m_record == nullptr || row < kFrequency || row > kOverallGain)
        return;
    m_sliders[row].setValue(value);
    applyRow(row);
}

// The entry counts from 0 and the record type from 1, so entry 5, "Notch", is stored as type 6. A
// negative entry, such as no selection, changes nothing.
void TweakModuleGenfilterCore::onType(int entry)
{
    if (m_record == nullptr || entry < 0 || entry >= kTypes)
        return;
    const int type = entry + 1;
    m_record->type = type;
    m_typeSelection = entry;
    applyRow(kType);
    // Repeats the rule from setStruct for the new type: moving from low pass to Eq frees the band
    // gain again, unless its lock flag is set.
    m_sliders[kBandGain].enable((m_flags & kLockBits[kBandGain]) == 0 && type != 4 && type != 5);
}

// Reports the float form when no double instances are bound, which includes the time before the
// first setStruct.
int TweakModuleGenfilterCore::tweakType() const
{
    return m_doubles != nullptr ? kwxTweakList::kFilterDouble : kwxTweakList::kFilterFloat;
}

// Nothing is left to do here, because onSlider and onType have already changed the record and the
// instances.
void TweakModuleGenfilterCore::end(kwxEditorEnd)
{
}

// The cast is unchecked, so the binding found for the window must refer to a core of this class,
// as the one made by TweakModuleGenfilter does.
TweakModuleGenfilterCore* TweakModuleGenfilterCore::of(TweakModuleGenfilter* editor)
{
    return static_cast<TweakModuleGenfilterCore*>(kwxWindowBinding::find(editor));
}
