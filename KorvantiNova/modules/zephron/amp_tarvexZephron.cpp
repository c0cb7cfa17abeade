/*
 * Keeps the amplifier's settings in one preset record and derives from it the gains, filter
 * settings and tone-stack positions that the audio chain reads. A parameter change is stored
 * first, for channel controls under the channel whose flag is set, and the working values are then
 * computed from the record, so a knob beyond its working range still reads back as stored. Loading
 * a preset changes the record alone; OnPrepare has to follow to select the channel and bring the
 * working values in line. The channel choice lives twice, as record flags and as the active flags
 * the chain tests, and selectChannel sets both.
 */
#include "amp_tarvexZephron.h"

#include "kwxModulePanelBridge.h"

#include <algorithm>

#include "kwxFilterMath.h"
#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"

namespace {

constexpr float kKeep = -9999.0f; // the template's value stays
constexpr int kKeepInt = -9999;

// Factory changes to the nine tube templates, in record order.
struct TubeDefaults
{
    int tmpl;
    float coupling, vpp, classAB;
    int configuration;
    float dynamicBias, trebleBoost, rk, ck, rp, rg, attenuation;
    // An int and not a bool, because it needs three states: keep the template's value, 0 or 1.
    int unbypassed;
};

// Rows are matched to tubes by position in writeDefaults, so moving a row here alone would give a
// stage another stage's values. Zero is a real setting, not a gap: the output stage's rk becomes 0
// while its coupling stays as template 15 has it.
constexpr TubeDefaults kTubes[9] = {
    // V1A
    {1, 17.0f, 340.0f, kKeep, kKeepInt, kKeep, 1.4f, 1.5f, 1.25f, 100.0f, 1.0f, kKeep, kKeepInt},
    // V1B
    {1, 15.0f, 340.0f, kKeep, kKeepInt, kKeep, kKeep, 1.5f, 22.0f, 150.0f, 1.0f, kKeep, kKeepInt},
    // V2A
    {1, 78.0f, 340.0f, kKeep, kKeepInt, kKeep, kKeep, 1.5f, 22.0f, 100.0f, 500.0f, kKeep, kKeepInt},
    // V2B
    {1, 10.0f, 340.0f, kKeep, kKeepInt, kKeep, kKeep, 1.5f, 22.0f, 150.0f, 1.0f, kKeep, kKeepInt},
    // V3A
    {1, 30.0f, 340.0f, kKeep, kKeepInt, kKeep, kKeep, 1.5f, 0.022f, 100.0f, 1.0f, kKeep, kKeepInt},
    // V3B
    {1, 5.0f, 340.0f, kKeep, kKeepInt, kKeep, kKeep, 1.5f, 22.0f, 100.0f, 1.0f, kKeep, kKeepInt},
    // LTP positive
    {1, 19.5f, 380.0f, kKeep, kKeepInt, 0.0f, kKeep, 1.0f, kKeep, 82.0f, 27.0f, -6.0f, 1},
    // LTP negative
    {1, 10.5f, 380.0f, kKeep, kKeepInt, kKeep, kKeep, 1.0f, kKeep, 100.0f, 27.0f, -6.0f, 1},
    // output stage
    {15, kKeep, 480.0f, 0.99f, 2, kKeep, kKeep, 0.0f, 0.01f, 1.0f, kKeep, kKeep, kKeepInt},
};

// The exact float comparison holds because the marker reaches v as an unchanged copy of the same
// constant.
void setIf(float32le& field, float v)
{
    if (v != kKeep)
        field = v;
}

void applyTubeDefaults(TUBE_SET& s, const TubeDefaults& d)
{
    // The template goes in first, since the lines below only override single fields of it.
    kwxcTube3<float, 0>::loadTemplate(d.tmpl, s);
    setIf(s.couplingFrequency, d.coupling);
    setIf(s.vpp, d.vpp);
    setIf(s.classAB, d.classAB);
    if (d.configuration != kKeepInt)
        s.configuration = d.configuration;
    setIf(s.dynamicBiasAmount, d.dynamicBias);
    setIf(s.cathodeTrebleBoost, d.trebleBoost);
    setIf(s.cathodeResistor, d.rk);
    setIf(s.cathodeCapacitor, d.ck);
    setIf(s.plateLoad, d.rp);
    setIf(s.gridResistor, d.rg);
    setIf(s.attenuationDB, d.attenuation);
    // The guard matters: without it the marker -9999 would count as non-zero and set the flag. The
    // two LTP rows hold 1 and so set it to true.
    if (d.unbypassed != kKeepInt)
        s.noCathodeCapacitor = d.unbypassed != 0;
}

void setToneStack(TONESTACK_SET& s, float bass, float middle, float treble, int type)
{
    s.bass = bass;
    s.middle = middle;
    s.treble = treble;
    s.type = type;
}

// Tone-stack knobs are positions on a 0..10 pot; preset values beyond that
// would ask the stack for a negative or oversized resistance.
float knob(float v)
{
    // A stored 12 works as 10 and a stored -2 as 0; the clamp is applied on the way to the stack,
    // so the record keeps its number.
    return std::min(std::max(v, 0.0f), 10.0f);
}

constexpr int kParamBass = 244, kParamMiddle = 245, kParamTreble = 246;
constexpr int kParamFirstGain = 106, kParamSecondGain = 107;
constexpr int kParamMaster = 23, kParamOutput = 248, kParamOutputAlias = 28;
// These three must stay consecutive with ultra lowest, because selectChannel uses id - kParamUltra
// as an index: 180 gives 0, 181 gives 1, 182 gives 2.
constexpr int kParamUltra = 180, kParamCrunch = 181, kParamClean = 182;

// The output control's top (+32): the stored value may be anything a preset
// holds, the working gain never goes above unity.
constexpr float kMaxOutputAdjust = kZephronOutputTop;
// The master law m / 10 is used up to 12 (gain 1.2); beyond that a stored
// value would only drive the output stage into absurd levels.
constexpr float kMaxMaster = kZephronMasterTop;

// Ids 1, 2 and 3 are second names for 244, 245 and 246. Whatever is not bass or middle lands on
// treble, so callers must pass one of these six ids, as the case labels in both parameter methods
// ensure.
float32le* knobField(TONESTACK_SET& s, int id)
{
    if (id == kParamBass || id == 1)
        return &s.bass;
    if (id == kParamMiddle || id == 2)
        return &s.middle;
    return &s.treble;
}

} // namespace

template <typename T, int Q>
amp_tarvexZephron<T, Q>::amp_tarvexZephron(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // A null preset means factory settings, so a new object holds a complete record before
    // anything reads it. Inside a constructor the virtual call resolves to this class's own
    // version.
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
amp_tarvexZephron<T, Q>::~amp_tarvexZephron() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* amp_tarvexZephron<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<amp_tarvexZephron<T, Q>>(engine);
}

template <typename T, int Q>
const char* amp_tarvexZephron<T, Q>::getName()
{
    return "amp_tarvexZephron";
}

template <typename T, int Q>
int amp_tarvexZephron<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
wxString amp_tarvexZephron<T, Q>::prefersDefaultCabinet()
{
    return wxString::FromUTF8("Tarvex Collection/Zephron 4x12/dx20 (a).ewav");
}

template <typename T, int Q>
int amp_tarvexZephron<T, Q>::OnDefaultProcessingChannels()
{
    // One channel is the default, though processSamples handles up to two when given them.
    return 1;
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
kwxModulePanel* amp_tarvexZephron<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::writeDefaults()
{
    PRESET_AMP_TARVEXZEPHRON& r = record;
    // Loaded before inputLevel is set, so that the level written below is the one that stays.
    kwxcSignalIO<T, Q>::loadTemplate(&r.signalIO);
    r.presetMarker = true;
    r.signalIO.inputLevel = kZephronInputLevel;
    r.master = kZephronDefaultMaster;
    r.cleanVolume = 10.0f;
    r.crunchGain = 5.0f;
    r.ultraGain = 10.0f;
    r.crunchVolume = 9.0f;
    r.ultraVolume = 7.0f;
    // The factory record has just this one channel flag set. The chain follows it once OnPrepare
    // has passed the choice to selectChannel.
    r.crunchChannel = true;
    r.outputAdjust = 0.0f;
    r.cleanChannel = false;
    r.ultraChannel = false;
    // Same order as the rows of kTubes, which the loop below pairs with it by index.
    TUBE_SET* tubes[9] = {&r.tubeV1A,  &r.tubeV1B,         &r.tubeV2A,         &r.tubeV2B,        &r.tubeV3A,
                          &r.tubeV3B,  &r.tubeLtpPositive, &r.tubeLtpNegative, &r.tubeOutputStage};
    for (int k = 0; k < 9; ++k)
        applyTubeDefaults(*tubes[k], kTubes[k]);
    setToneStack(r.tonestackClean, 5.0f, 5.0f, 5.0f, kToneStackClean);
    setToneStack(r.tonestackCrunch, 5.0f, 5.0f, 5.0f, kToneStackCrunchLead);
    setToneStack(r.tonestackLead, 5.5f, 4.0f, 7.0f, kToneStackCrunchLead);
    kwxcDiodeGate<T, Q>::loadTemplate(&r.diodeGate, -1);
    // Set after the gate's template for the same reason as the input level; the rectifier's
    // tapCapacitor follows its template likewise.
    r.diodeGate.potPosition = 3.0f;
    kwxcPowerSupply<T, Q>::loadTemplate(4, r.rectifier);
    r.rectifier.tapCapacitor = 5.0f;
    kwxcTransformer<T, Q>::loadTemplate(5, r.transformer);
    r.spareKnobA = 5.0f;
    r.spareKnobB = 5.0f;
    r.feedbackAmount = 1.0f;
}

template <typename T, int Q>
bool amp_tarvexZephron<T, Q>::OnSetPreset(char* data, int size)
{
    // The remembered channel belongs to the old record, so switching off a channel of the new one
    // must not lead back to it.
    previousChannel = -1;
    if (data == nullptr) {
        writeDefaults();
        return true;
    }
    kwxCopyIntoRecord(record, data, size);
    return true;
}

template <typename T, int Q>
int amp_tarvexZephron<T, Q>::OnGetPresetSize()
{
    return kPresetSize;
}

template <typename T, int Q>
char* amp_tarvexZephron<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(record);
}

// The first set record flag in the order preparation takes them; -1 for none.
template <typename T, int Q>
int amp_tarvexZephron<T, Q>::selectedChannel() const
{
    // The order has to match OnPrepare, which tries clean, crunch, then ultra. Selecting one
    // clears the other flags, so if a loaded record has several set, the first in this order wins
    // in both places.
    if (record.cleanChannel)
        return kParamClean;
    if (record.crunchChannel)
        return kParamCrunch;
    if (record.ultraChannel)
        return kParamUltra;
    return -1;
}

// Example: with crunch selected, ultra on stores 181 as previousChannel and selects ultra. Ultra
// off then finds 181, turns into crunch on and resets previousChannel to -1. Switching crunch off
// after that has nowhere to return to and leaves no flag set.
template <typename T, int Q>
void amp_tarvexZephron<T, Q>::selectChannel(int id, bool on)
{
    // Read before the flags change below, as the branches compare the request with the old
    // selection.
    const int current = selectedChannel();
    if (!on && id == current && previousChannel >= 0 && previousChannel != id) {
        // Off on the selected channel after a change of channel: back to the one before.
        id = previousChannel;
        on = true;
        previousChannel = -1;
    } else if (on && id != current) {
        previousChannel = current;
    } else if (!on) {
        previousChannel = -1;
    }
    // Cleared together, then at most one is set again further down, so the chain never sees two
    // channels active.
    cleanActive = crunchActive = ultraActive = false;
    boolxe* flags[3] = {&record.ultraChannel, &record.crunchChannel, &record.cleanChannel};
    const int selected = id - kParamUltra;
    for (int k = 0; k < 3; ++k)
        if (k != selected)
            *flags[k] = false;
    *flags[selected] = on;
    const bool active = bool(*flags[selected]);
    if (id == kParamUltra)
        ultraActive = active;
    else if (id == kParamCrunch)
        crunchActive = active;
    else
        cleanActive = active;
}

// Channel controls write to the selected channel's own fields, so each channel keeps its knob
// positions while another is in use. The result is false only for an id not listed here.
template <typename T, int Q>
bool amp_tarvexZephron<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    PRESET_AMP_TARVEXZEPHRON& r = record;
    switch (id) {
    case kParamBass:
    case kParamMiddle:
    case kParamTreble:
    case 1:
    case 2:
    case 3:
        if (r.cleanChannel)
            *knobField(r.tonestackClean, id) = f;
        if (r.crunchChannel)
            *knobField(r.tonestackCrunch, id) = f;
        if (r.ultraChannel)
            *knobField(r.tonestackLead, id) = f;
        applyParams();
        return true;
    case kParamFirstGain:
        // The clean channel has a single volume, driven by the first gain control; crunch and
        // ultra use that control for gain and the second one for volume.
        if (r.cleanChannel)
            r.cleanVolume = f;
        if (r.crunchChannel)
            r.crunchGain = f;
        if (r.ultraChannel)
            r.ultraGain = f;
        applyParams();
        return true;
    case kParamSecondGain:
        // With clean selected the value is stored nowhere, yet the id still counts as handled.
        if (r.crunchChannel)
            r.crunchVolume = f;
        if (r.ultraChannel)
            r.ultraVolume = f;
        applyParams();
        return true;
    case kParamMaster:
        r.master = f;
        // Master 5 gives 0.5, and both 12 and 15 give 1.2. No applyParams is needed, as this gain
        // does not depend on the channel.
        masterGain = T(std::clamp(float(r.master), 0.0f, kMaxMaster)) / T(10);
        return true;
    case kParamOutput:
    case kParamOutputAlias: {
        r.outputAdjust = f;
        // The control reads dB + 32: 32 gives 0 dB and gain 1, 20 gives -12 dB or about 0.25, and
        // 40 is held at 32. There is no lower limit here, so -32 gives -64 dB.
        const float v = std::min(float(r.outputAdjust), kMaxOutputAdjust);
        outputGain = T(kwxDbToGain(v - 32.0f));
        return true;
    }
    case kParamUltra:
    case kParamCrunch:
    case kParamClean:
        selectChannel(id, b);
        // Needed on a channel change because crunch and ultra share the drive filters and both
        // gain factors, which still hold the other channel's values.
        applyParams();
        return true;
    default:
        return false;
    }
}

// Answers from the record, not from the working gains, so a master of 15 reads as 15 although the
// chain uses 1.2. For the second gain on the clean channel f is left as the caller passed it.
template <typename T, int Q>
bool amp_tarvexZephron<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    PRESET_AMP_TARVEXZEPHRON& r = record;
    switch (id) {
    case kParamBass:
    case kParamMiddle:
    case kParamTreble:
    case 1:
    case 2:
    case 3:
        if (r.cleanChannel)
            f = *knobField(r.tonestackClean, id);
        if (r.crunchChannel)
            f = *knobField(r.tonestackCrunch, id);
        if (r.ultraChannel)
            f = *knobField(r.tonestackLead, id);
        return true;
    case kParamFirstGain:
        if (r.cleanChannel)
            f = r.cleanVolume;
        if (r.crunchChannel)
            f = r.crunchGain;
        if (r.ultraChannel)
            f = r.ultraGain;
        return true;
    case kParamSecondGain:
        if (r.crunchChannel)
            f = r.crunchVolume;
        if (r.ultraChannel)
            f = r.ultraVolume;
        return true;
    case kParamMaster:
        f = r.master;
        return true;
    case kParamOutput:
    case kParamOutputAlias:
        f = r.outputAdjust;
        return true;
    case kParamUltra:
        b = bool(r.ultraChannel);
        return true;
    case kParamCrunch:
        b = bool(r.crunchChannel);
        return true;
    case kParamClean:
        b = bool(r.cleanChannel);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::applyParams()
{
    // Read anew on each call, since the drive filters below are computed for the rate in force.
    const T rate = T(this->getSampleRate());
    PRESET_AMP_TARVEXZEPHRON& r = record;
    auto knobsInto = [](kwxcTonestack<T, Q>& stack, const TONESTACK_SET& s) {
        stack.setBassLin10(T(knob(s.bass)));
        stack.setMidLin10(T(knob(s.middle)));
        stack.setTrebleLin10(T(knob(s.treble)));
    };
    // Only the selected channel's values are computed, and clean returns early because it uses
    // neither the drive filters nor the two gain factors.
    if (cleanActive) {
        knobsInto(toneStackClean, r.tonestackClean);
        // The 0 to 10 knob is scaled to 0 to 1 before the taper, so 7 enters as 0.7.
        cleanTrebleSplit.setCoeff(T(linToLogTaper(0.1f * float(r.cleanVolume), 0.2f)));
        return;
    }
    if (r.ultraChannel) {
        firstGainFactor = T(linToLogTaper(float(r.ultraGain) / 10.0f, 0.3f));
        // Filters 2 to 4 change type as well as tuning between the channels: filter 2 is a low
        // shelf here and a high-pass for crunch. Filter 1 is common to both and is set in
        // OnPrepare.
        driveFilter2.setupLS(rate, T(500), T(-3), T(0.5f));
        driveFilter2.setGainDB(T(-2.7f));
        driveFilter3.setupLS(rate, T(150), T(-2), T(0.5f));
        driveFilter4.setupHP(rate, T(25), T(0.5f));
        knobsInto(toneStackLead, r.tonestackLead);
        secondGainFactor = T(linToLogTaper(float(r.ultraVolume) / 10.0f, 0.3f));
        return;
    }
    // Reached for crunch, and also when no channel flag is set, so the drive path then has crunch
    // gains and filters.
    firstGainFactor = T(linToLogTaper(float(r.crunchGain) / 10.0f, 0.15f));
    driveFilter2.setupHP(rate, T(380), T(0.5f));
    driveFilter2.setGainDB(T(-0.75f));
    driveFilter3.setupHS(rate, T(1000), T(-1.4f), T(0.5f));
    driveFilter4.setupHS(rate, T(370), T(-0.7f), T(0.5f));
    knobsInto(toneStackCrunch, r.tonestackCrunch);
    secondGainFactor = T(linToLogTaper(float(r.crunchVolume) / 10.0f, 0.15f));
}

template <typename T, int Q>
int amp_tarvexZephron<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    // Emptied first, so opening the list again does not add the same entries twice.
    tweakList.clear();
    fillTweakList(tweakList);
    // The dialog may have no list of its own; then just the member list is filled.
    if (kwxTweakList* overview = kwxTweakListOf(dialog))
        fillTweakList(*overview);
    return 1;
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_AMP_TARVEXZEPHRON& r = record;
    const std::string arrow = "tweak_arrow_right.png";
    const std::string gain = "tweak_gain.png";
    d.addTweak(&r.tubeV1B, "Triode (V1B)", &stageV1B, 0, 0);
    // Entries added between two increments share a column, which is how the clean path and the
    // drive path come to stand side by side.
    ++d.tweakColumn;
    d.addTweak(&r.tonestackClean, "Tonestack Clean", 0, -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(gain, "Clean Gain", -1, -1);
    d.addTweak(gain, "Crunch & Lead Gain", -1, -1);
    ++d.tweakColumn;
    // Alone in its column because every channel passes through V1A.
    d.addTweak(&r.tubeV1A, "Triode (V1A)", &stageV1A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2B, "Triode (V2B)", &stageV2B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2A, "Triode (V2A)", &stageV2A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tonestackLead, "Tonestack Lead", 0, -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tonestackCrunch, "Tonestack Crunch", 0, -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(gain, "Lead & Crunch Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV3B, "Triode (V3B)", &stageV3B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(std::string("tweak_add_2.png"), "Channel merge", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV3A, "Triode (V3A)", &stageV3A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(gain, "Master Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeLtpPositive, "LTP (Positive input)", &stageLtpPositive, 0, 0);
    d.addTweak(&r.tubeLtpNegative, "LTP (Negative input)", &stageLtpNegative, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.tubeOutputStage, "Output stage", &stageOutput, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifier, &powerSupply);
    d.addTweak(&r.transformer);
    // The chain does not read this field while running: OnPrepare clamps it to 0 to 10 and derives
    // feedbackGain, so an edit takes effect at the next preparation.
    d.addTweak(&r.feedbackAmount);
    d.addTweak(&r.signalIO, &signalBank);
}

// The template bodies are in this source file, so other files can link only against these two
// instances. OnPrepare, processSamples and processChannel are instantiated beside their bodies in
// the chain file; a further engine type would need adding in both places and in the header.
template class amp_tarvexZephron<float, 0>;
template class amp_tarvexZephron<double, 1>;
