/*
 * Keeps the amplifier's settings in one preset record and turns them into running state in
 * OnPrepare. Later parameter changes go through OnParamToCore, which updates the record and the
 * two working gains. Those gains start at zero, so OnPrepare must run before processSamples gives
 * any output. Audio then runs one channel at a time through processChannel, with the supply level
 * of each channel acting on the tube stages and the transformer.
 */
#include "power_01.h"

#include "kwxModulePanelBridge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "kwxFilterMath.h"
#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxRecordRange.h"
#include "ulxLog.h"

namespace {

// Ids 248 and 28 both reach the same output level, for reading and for writing.
constexpr int kParamDrive = 23, kParamOutput = 248, kParamOutputAlias = 28;
// The output control's range: beyond its top a stored value would only make
// the working gain absurd, far below its bottom it silences the amplifier.
constexpr float kMinOutputAdjust = -32.0f;
constexpr float kMaxOutputAdjust = 32.0f;

void setFilter(GENFILTER_SET& s, int type, float hz, float db, float q, float outDb)
{
    s.type = type;
    s.frequency = hz;
    s.bandGainDb = db;
    s.q = q;
    s.overallGainDb = outDb;
}

} // namespace

template <typename T, int Q>
power_01<T, Q>::power_01(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // Null data asks for the defaults, so the record has values from the start. Inside a
    // constructor this virtual call runs the version of this class, not one from a derived class.
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
power_01<T, Q>::~power_01() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* power_01<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<power_01<T, Q>>(engine);
}

template <typename T, int Q>
const char* power_01<T, Q>::getName()
{
    return "power_01";
}

template <typename T, int Q>
int power_01<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
int power_01<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
void power_01<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void power_01<T, Q>::OnClearState()
{
    for (kwxcSimpleCompressor<T, Q>& k : inputCompressor) {
        k.smoothing.clearState();
        k.level = T(0);
    }
    characterBeforeTransformer.clearState();
    characterAfterTransformer.clearState();
}

template <typename T, int Q>
kwxModulePanel* power_01<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

// Only the named fields: spare20, the reserved words and the trailing words
// of the embedded records keep what they hold.
template <typename T, int Q>
void power_01<T, Q>::writeDefaults()
{
    PRESET_POWER_01& r = record;
    r.drive = 3.0f;
    r.outputAdjust = 0.0f;
    r.spare8 = 0.0f;
    r.spare12 = 10.0f;
    r.spare16 = 0;
    r.compressorSet.thresholdDb = -48.0f;
    r.compressorSet.curveFactor = 15.0f;
    r.compressorSet.speedMs = 250.0f;
    setFilter(r.characterAfterSet, kwxcGenfilter<T, Q>::kLowShelf, 330.0f, 3.0f, 0.5f, 0.0f);
    setFilter(r.characterBeforeSet, kwxcGenfilter<T, Q>::kLowShelf, 180.0f, 3.0f, 0.5f, 0.0f);

    // The template is loaded before the single values below, because it writes into the same
    // record and would overwrite them if it came later. The output stage further down keeps its
    // template as loaded.
    kwxcTube3<T, Q>::loadTemplate(1, r.inputStageSet);
    r.inputStageSet.toneCharacter = 5;
    r.inputStageSet.dynamicBiasAmount = 3.0f;
    r.inputStageSet.gridResistor = 220.0f;
    r.inputStageSet.attenuationDB = -15.0f;

    kwxcTube3<T, Q>::loadTemplate(1, r.triodeStageSet);
    r.triodeStageSet.toneCharacter = 4;
    r.triodeStageSet.dynamicBiasAmount = 3.0f;
    r.triodeStageSet.clipLimit = 3.5f;
    r.triodeStageSet.clipSoftness = 1.0f;
    r.triodeStageSet.attenuationDB = -5.0f;

    kwxcTube3<T, Q>::loadTemplate(8, r.outputStageSet);

    kwxcPowerSupply<T, Q>::loadTemplate(1, r.rectifierSet);
    kwxcTransformer<T, Q>::loadTemplate(5, r.transformerSet);
}

template <typename T, int Q>
bool power_01<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr) {
        writeDefaults();
        return true;
    }
    // Only the record changes here. The working gains keep their old values until OnPrepare sends
    // the drive again.
    kwxCopyIntoRecord(record, data, size);
    return true;
}

template <typename T, int Q>
int power_01<T, Q>::OnGetPresetSize()
{
    return kPresetSize;
}

template <typename T, int Q>
char* power_01<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(record);
}

template <typename T, int Q>
float power_01<T, Q>::interstageGainFor(float d)
{
    // A logarithmic taper from 0 at drive 0 to 1 at drive 10. At drive 5 the inner term is 1 + 5 *
    // 0.5 = 3.5, and 1 - ln 3.5 / ln 6 gives about 0.30, so most of the gain comes in the upper
    // half of the travel.
    return static_cast<float>(1.0 - std::log(1.0 + 5.0 * (1.0 - 0.1 * d)) / std::log(6.0));
}

template <typename T, int Q>
float power_01<T, Q>::outputGainFor(float v, float d)
{
    // Only this exact marker gives a gain of zero; other low levels go through the decibel
    // conversion below.
    if (v == kwxSilenceDb)
        return 0.0f;
    // Each step of drive takes one decibel off the output, which offsets part of the added level.
    // With the defaults, adjust 0 and drive 3, the result is 0 - 32 - 3 = -35 dB. The top setting
    // of 32 at drive 0 gives 0 dB.
    return kwxDbToGain(std::min(v, kMaxOutputAdjust) - 32.0f - d);
}

// The law takes the logarithm of 1 + 5 (1 - d / 10): from 12 up that is not
// positive, so the working drive stays on the panel's 0..10.
template <typename T, int Q>
float power_01<T, Q>::workingDrive() const
{
    return std::min(std::max(float(record.drive), 0.0f), 10.0f);
}

template <typename T, int Q>
bool power_01<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    switch (id) {
    case kParamDrive:
        // The record keeps the value as received, and OnParamFromCore returns it unchanged; only
        // workingDrive limits it. It has to be stored first, since workingDrive reads the record.
        record.drive = f;
        interstageGain = T(interstageGainFor(workingDrive()));
        // The output gain also depends on drive, so the stored output level is sent again. Going
        // from drive 3 to 5 at adjust 0 moves it from -35 to -37 dB.
        this->paramToCore(kParamOutput, float(record.outputAdjust));
        return true;
    case kParamOutput:
    case kParamOutputAlias:
        record.outputAdjust = f;
        outputGain = T(outputGainFor(float(record.outputAdjust), workingDrive()));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool power_01<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    switch (id) {
    case kParamDrive:
        f = record.drive;
        return true;
    case kParamOutput:
    case kParamOutputAlias:
        f = record.outputAdjust;
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
int power_01<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    // fillTweakList only adds entries, so without this clear a second call would double them. The
    // dialog's own list, if there is one, is added to and not cleared here.
    tweakList.clear();
    fillTweakList(tweakList);
    if (kwxTweakList* overview = kwxTweakListOf(dialog))
        fillTweakList(*overview);
    return 1;
}

template <typename T, int Q>
void power_01<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_POWER_01& r = record;
    // The list is given addresses of this module's record and stages, so its entries must not be
    // used after the module is gone.
    d.addTweak(&r.inputStageSet, "Input stage", &inputStage, 0, 0);
    ++d.tweakColumn;
    d.addTweak(std::string("tweak_gain.png"), nullptr, -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.triodeStageSet, "Triode", &triodeStage, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.outputStageSet, "Output stage", &outputStage, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.characterBeforeSet, &characterBeforeTransformer, 1, "Character", 0);
    ++d.tweakColumn;
    d.addTweak(&r.characterAfterSet, &characterAfterTransformer, 1, "Character", 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifierSet, &supply);
    d.addTweak(&r.transformerSet);
}

template <typename T, int Q>
void power_01<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    PRESET_POWER_01& r = record;
    const float rateF = this->getSampleRate();
    const T rate = T(rateF);

    // The supply is set up first because its dip voltage goes to the three tube stages and its
    // effectiveness to the transformer.
    supply.setup(rate, &r.rectifierSet);
    // The stored start-charged word fills the reservoir at once.
    if (r.rectifierSet.reservedFlag)
        supply.taps[0][0] = supply.taps[0][1] = T(1);
    const float dip = supply.getDipVoltage();
    // The dip is written into the record before the stage setups below receive it. It replaces
    // whatever the preset held there, so a preset taken afterwards carries the computed value.
    r.inputStageSet.sagSupplyRatio = dip;
    r.triodeStageSet.sagSupplyRatio = dip;
    r.outputStageSet.sagSupplyRatio = dip;

    inputCompressor[0].setup(rate, &r.compressorSet, true);
    inputCompressor[1].setup(rate, &r.compressorSet, true);

    // The filter is constructed with 44100 Hz, so the real rate must be in place before set
    // applies the record.
    characterAfterTransformer.sampleRate = rate;
    characterAfterTransformer.set(&r.characterAfterSet);
    characterBeforeTransformer.sampleRate = rate;
    characterBeforeTransformer.set(&r.characterBeforeSet);

    inputStage.setup(rateF, &r.inputStageSet);
    triodeStage.setup(rateF, &r.triodeStageSet);
    outputStage.setup(rateF, &r.outputStageSet);

    const bool singleEnded = int(r.outputStageSet.configuration) == kwxcTube3<T, Q>::kSingleEnded;
    transformer.setup(rate, &r.transformerSet, singleEnded, supply.getEffectivness());

    // A stored level outside its control's range is no setting of it.
    r.outputAdjust =
        kwxRecordLevelDb(r.outputAdjust, kMinOutputAdjust, kMaxOutputAdjust, 0.0f, "PRESET_POWER_01", "outputAdjust");
    // This comes last, after the output level has been checked, because handling the drive also
    // sends the output level again. One call thus brings both gains up to date.
    this->paramToCore(kParamDrive, float(r.drive));
}

template <typename T, int Q>
void power_01<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr || frames <= 0)
        return;
    // Every primitive holds state for two channels only.
    const int count = channelCount > 2 ? 2 : channelCount;
    for (int c = 0; c < count; ++c)
        processChannel(channels[c].data, frames, c);
}

template <typename T, int Q>
void power_01<T, Q>::processChannel(T* buffer, int frames, int c)
{
    kwxcSimpleCompressor<T, Q>& leveller = inputCompressor[c];
    for (int i = 0; i < frames; ++i) {
        const T s = supply.taps[0][c];
        // The supply level is squared before use, so a level of 0.9 gives the stages 0.81. One
        // reading serves all three tube stages and the transformer for this sample.
        const T w = s * s;
        const T x = buffer[i];
        const T x1 = kwxFlushDenormal(x * leveller.computeGain(x));
        const T y0 = inputStage.process_triode(x1, w, c);
        // The single-precision constant in both engines.
        const T x2 = kwxFlushDenormal(y0 * interstageGain * T(0.33f));
        const T y1 = triodeStage.process_triode(x2, w, c);
        const T p = outputStage.process_pentode_os(y1, -y1, w, c);
        // The load is a quarter of the output stage's signal. It is taken after the level was
        // read, so it is felt from the next sample on.
        supply.drain(T(0.25f) * p, c);
        supply.recharge(c);
        const T q = characterBeforeTransformer.inline_process_2nd_denorm(p, c);
        // The transformer call needs a place for a feedback value, but this amplifier has no
        // feedback path, so it is dropped.
        T unusedFeedback = 0;
        const T r = transformer.process(q, c, w, unusedFeedback);
        const T o = characterAfterTransformer.inline_process_2nd_denorm(r, c);
        buffer[i] = kwxFlushDenormal(o * outputGain);
    }
}

// The template bodies are in this source file and the header declares these two instances extern,
// so another pair of arguments would need its own line here.
template class power_01<float, 0>;
template class power_01<double, 1>;
