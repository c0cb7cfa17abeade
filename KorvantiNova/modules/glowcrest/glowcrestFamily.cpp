/*
 * Turns the stored record and live parameter changes into the running state shared by the three
 * Glowcrest modules. A parameter passes accepts, goes into the record and is then mapped to gains,
 * coefficients or reverb state; reading it back takes the record's value. Loading a preset only
 * fills the record, so the prepare steps and applyParams must run before it is heard. Order
 * matters there: prepareRecord comes before prepareReverb, the tubes are set up before
 * prepareFeedback, and the reverb, presence and resonance values are sent again after their
 * prepare steps, which leave them off or at zero.
 */
#include "glowcrestFamily.h"

#include "kwxModulePanelBridge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <wx/filefn.h>

#include "kwxDirectories.h"
#include "kwxFilterMath.h"
#include "kwxImpulseFile.h"
#include "kwxRecordCopy.h"
#include "kwxRecordRange.h"
#include "ulxLog.h"

namespace {

constexpr float kOutputOffsetAmp = 16.0f; // amplifier and power amp: adjust 16 is unity
constexpr float kOutputOffsetPre = 5.0f;
// The output control's range: a stored value outside it is no setting of it.
constexpr float kOutputBottomDb = -32.0f;
constexpr float kOutputTopDb = 32.0f;
constexpr float kReverbOnThreshold = 0.02f; // stored wet at or below this: reverb off
constexpr float kReverbTaperEnd = 0.3f;
constexpr float kFeedbackNormDb = 6.5f;
constexpr float kFeedbackScale = 8.0f;
constexpr float kFeedbackAmountMax = 10.0f; // the top of the feedback editor's coefficient
constexpr float kShelfSlope = 0.5f;
constexpr float kFilterQ = 0.5f;

bool isKnownToneStack(int type)
{
    for (int k = 0; k < kwxcTonestack<float, 0>::kModelCount; ++k)
        if (kwxcTonestack<float, 0>::kModelTypes[k] == type)
            return true;
    return false;
}

// The working copy of a stored tone stack: an unknown model falls back to the
// family's own, so a damaged preset never silences the channel.
TONESTACK_SET workingToneStack(const TONESTACK_SET& stored, int fallbackType)
{
    TONESTACK_SET s;
    std::memcpy(static_cast<void*>(&s), &stored, sizeof s);
    if (!isKnownToneStack(s.type)) {
        KWX_LOG(ULX_LOG_WARNING, "Tone stack type %d unknown; using %d", int(s.type), fallbackType);
        // Only the copy is corrected; the record keeps the unknown type, so a saved preset returns
        // it unchanged.
        s.type = fallbackType;
    }
    return s;
}

// These equal the types that the default records store; change both places together.
constexpr int kToneStackClean = 18;
constexpr int kToneStackLead = 19;
constexpr int kGenfilterTypes = 12; // 0 .. 11

} // namespace

bool glowcrestReverbNameIsSafe(const std::string& name, bool relative)
{
    if (name.empty())
        return false;
    const bool absolute = name[0] == '/';
    // The flag and the leading slash must disagree: "a.wav" passes as relative and "/a.wav" as a
    // whole path, while either one with the opposite flag is refused.
    if (relative == absolute)
        return false;
    // Walks the name component by component and refuses only a whole "..": "a/../b" fails,
    // "a..b/c" passes. After the last component start becomes size + 1, which ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

float glowcrestReverbWetGain(float value)
{
    // Two divisions by ten: the first gives the stored wet, the second a position from 0 to 1. A
    // value of 50 becomes 5 and then 0.5; above 100 the clamp holds the gain at that of 100.
    const float stored = kwxSanitizeFloatSilent(value / 10.0f);
    const float c = std::min(1.0f, std::max(0.0f, stored / 10.0f));
    return linToLogTaper(c, kReverbTaperEnd);
}

template <typename T, int Q>
glowcrestFamily<T, Q>::glowcrestFamily(II_miscModuleEngine* engine, glowcrestKind k)
    : kwxcModuleCore<T, Q>(engine), kind(k)
{
}

template <typename T, int Q>
glowcrestFamily<T, Q>::~glowcrestFamily()
{
    // The module owns the convolver; the pointer may be null here, which delete accepts.
    delete reverbConvolver;
    reverbConvolver = nullptr;
}

template <typename T, int Q>
int glowcrestFamily<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    // Cleared first so that a repeated call does not double the entries; the dialog's list, if
    // there is one, is filled without clearing.
    tweakList.clear();
    fillTweakList(tweakList);
    if (kwxTweakList* overview = kwxTweakListOf(dialog))
        fillTweakList(*overview);
    return 1;
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::OnUnprepare()
{
}

// After this the reverb stays silent until prepareReverb has made a new convolver and its level is
// sent again. Coefficients and gains are kept; only signal history goes.
template <typename T, int Q>
void glowcrestFamily<T, Q>::OnClearState()
{
    // Its streaming position and queues are the old rate's; the next prepare
    // makes a new one, as for a new module.
    reverbRunning = false;
    delete reverbConvolver;
    reverbConvolver = nullptr;
    clearReverbAlign();
    signalBank.clearState();
    cleanTonestack.clearState();
    leadTonestack.clearState();
    brightNetwork.clearState();
    presenceFilter.clearState();
    feedbackSample[0] = feedbackSample[1] = T(0);
}

template <typename T, int Q>
kwxModulePanel* glowcrestFamily<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
int glowcrestFamily<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

// Builds the full record on each call, although its callers here read a single field, so keep it
// out of the per-sample path.
template <typename T, int Q>
PRESET_TARVEXGLOWCREST glowcrestFamily<T, Q>::defaultRecord() const
{
    PRESET_TARVEXGLOWCREST r;
    switch (kind) {
    case glowcrestKind::pre:
        glowcrestWritePreDefaults(r);
        break;
    case glowcrestKind::power:
        glowcrestWritePowerDefaults(r);
        break;
    default:
        glowcrestWriteAmpDefaults(r);
        break;
    }
    return r;
}

template <typename T, int Q>
float glowcrestFamily<T, Q>::storedOutputAdjust() const
{
    return kwxRecordLevelDb(record.outputAdjust, kOutputBottomDb, kOutputTopDb, defaultRecord().outputAdjust,
                            "PRESET_TARVEXGLOWCREST", "outputAdjust");
}

template <typename T, int Q>
bool glowcrestFamily<T, Q>::OnSetPreset(char* data, int size)
{
    // No data means the module's defaults. Either way only the record changes here; filters, gains
    // and reverb still run on their earlier settings.
    if (data == nullptr) {
        writeDefaults();
        return true;
    }
    // Whatever length arrives, only the record's bytes are taken.
    kwxCopyIntoRecord(record, data, size);
    return true;
}

template <typename T, int Q>
int glowcrestFamily<T, Q>::OnGetPresetSize()
{
    return kPresetSize;
}

template <typename T, int Q>
char* glowcrestFamily<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(record);
}

// Gate for both parameter directions. The power amp takes only output, presence and resonance; the
// preamp takes all but the last two. A new identifier needs a case here and in both switches
// below.
template <typename T, int Q>
bool glowcrestFamily<T, Q>::accepts(int id) const
{
    switch (id) {
    case kGlowcrestOutput:
    case kGlowcrestOutputAlias:
        return true;
    case kGlowcrestPresence:
    case kGlowcrestResonance:
        return kind != glowcrestKind::pre;
    case kGlowcrestBass:
    case kGlowcrestBassAlias:
    case kGlowcrestMiddle:
    case kGlowcrestMiddleAlias:
    case kGlowcrestTreble:
    case kGlowcrestTrebleAlias:
    case kGlowcrestGain:
    case kGlowcrestSecondGain:
    case kGlowcrestClean:
    case kGlowcrestBright:
    case kGlowcrestVolumeBoost:
    case kGlowcrestGainBoost:
    case kGlowcrestReverb:
        return kind != glowcrestKind::power;
    default:
        return false;
    }
}

// One set of tone identifiers serves both channels, so an edit or a readback concerns whichever
// channel the record has selected at that moment.
template <typename T, int Q>
TONESTACK_SET& glowcrestFamily<T, Q>::selectedTonestack()
{
    return record.cleanChannel ? record.tonestackClean : record.tonestackLead;
}

// The record takes the value as it arrives; limits apply only to what is derived from it. Cases
// that break out need applyParams below, while those that return true have already applied their
// own change.
template <typename T, int Q>
bool glowcrestFamily<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    if (!accepts(id))
        return false;
    switch (id) {
    case kGlowcrestBass:
    case kGlowcrestBassAlias:
        selectedTonestack().bass = f;
        break;
    case kGlowcrestMiddle:
    case kGlowcrestMiddleAlias:
        selectedTonestack().middle = f;
        break;
    case kGlowcrestTreble:
    case kGlowcrestTrebleAlias:
        selectedTonestack().treble = f;
        break;
    case kGlowcrestGain:
        (record.cleanChannel ? record.cleanGain : record.leadGain) = f;
        break;
    case kGlowcrestSecondGain:
        record.secondGain = f;
        break;
    case kGlowcrestClean:
        // The applyParams call at the end then derives the newly selected channel's settings,
        // which were not kept up to date while the other channel was selected.
        record.cleanChannel = b;
        break;
    case kGlowcrestBright:
        record.bright = b;
        break;
    case kGlowcrestVolumeBoost:
        record.volumeBoost = b;
        break;
    case kGlowcrestGainBoost:
        record.gainBoost = b;
        break;
    case kGlowcrestReverb:
        applyReverbLevel(f);
        return true;
    case kGlowcrestOutput:
    case kGlowcrestOutputAlias: {
        record.outputAdjust = f;
        const float offset = kind == glowcrestKind::pre ? kOutputOffsetPre : kOutputOffsetAmp;
        // The cap is applied before the offset: in the amplifier 16 gives 0 dB and 40 is held at
        // 32, so 16 dB. In the preamp 5 gives 0 dB.
        outputGain = T(kwxDbToGain(std::min(kwxSanitizeFloatSilent(f), kOutputTopDb) - offset));
        return true;
    }
    case kGlowcrestPresence:
        record.presence = f;
        presenceFilter.presence = T(kwxSanitizeFloatSilent(f));
        presenceFilter.applyParams();
        return true;
    case kGlowcrestResonance:
        record.resonance = f;
        presenceFilter.resonance = T(kwxSanitizeFloatSilent(f));
        presenceFilter.applyParams();
        return true;
    default:
        return false;
    }
    applyParams();
    return true;
}

// Writes only the output that suits the identifier: b for the four switches, f for the rest. The
// other references are left untouched, and so are all of them when false is returned.
template <typename T, int Q>
bool glowcrestFamily<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    if (!accepts(id))
        return false;
    switch (id) {
    case kGlowcrestBass:
    case kGlowcrestBassAlias:
        f = selectedTonestack().bass;
        break;
    case kGlowcrestMiddle:
    case kGlowcrestMiddleAlias:
        f = selectedTonestack().middle;
        break;
    case kGlowcrestTreble:
    case kGlowcrestTrebleAlias:
        f = selectedTonestack().treble;
        break;
    case kGlowcrestGain:
        f = record.cleanChannel ? record.cleanGain : record.leadGain;
        break;
    case kGlowcrestSecondGain:
        f = record.secondGain;
        break;
    case kGlowcrestClean:
        b = record.cleanChannel;
        break;
    case kGlowcrestBright:
        b = record.bright;
        break;
    case kGlowcrestVolumeBoost:
        b = record.volumeBoost;
        break;
    case kGlowcrestGainBoost:
        b = record.gainBoost;
        break;
    case kGlowcrestReverb:
        // Undoes the division by ten in applyReverbLevel: a stored 5 reads as 50.
        f = float(record.reverb.wet) * 10.0f;
        break;
    case kGlowcrestOutput:
    case kGlowcrestOutputAlias:
        f = record.outputAdjust;
        break;
    case kGlowcrestPresence:
        f = record.presence;
        break;
    case kGlowcrestResonance:
        f = record.resonance;
        break;
    default:
        return false;
    }
    return true;
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::applyReverbLevel(float value)
{
    record.reverb.wet = value / 10.0f;
    // Kept even when there is no convolver, so the wet gain of the last value stays readable.
    reverbWetGain = glowcrestReverbWetGain(value);
    if (reverbConvolver == nullptr)
        return;
    reverbConvolver->setWetLin10(10.0f * reverbWetGain);
    // The comparison uses the stored tenth: a value of 0.1 is stored as 0.01 and switches the
    // reverb off, while 1 is stored as 0.1 and switches it on.
    const bool on = double(float(record.reverb.wet)) > double(kReverbOnThreshold);
    // A rejected or missing impulse keeps the reverb off: the dry path alone.
    reverbConvolver->enabled = on && reverbUsable;
    reverbRunning = reverbConvolver->enabled;
    // Emptying both the convolver and the alignment line keeps the old tail from sounding when the
    // reverb is switched on again.
    if (!reverbConvolver->enabled) {
        reverbConvolver->silenceBuffers();
        clearReverbAlign();
    }
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::clearReverbAlign()
{
    for (int c = 0; c < 2; ++c) {
        // A line that was never sized is skipped; in the real-time engine that is the normal case,
        // since its alignment length is 0.
        if (reverbAlign[c].size > 0)
            std::memset(static_cast<void*>(reverbAlign[c].data), 0,
                        sizeof(T) * static_cast<std::size_t>(reverbAlign[c].size));
        reverbAlignPos[c] = 0;
    }
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::applyParams()
{
    const PRESET_TARVEXGLOWCREST& r = record;
    const T rate = T(this->getSampleRate());
    gainBoostOn = r.gainBoost;
    cleanSelected = r.cleanChannel;
    brightOn = r.bright;
    // Only the selected channel is derived; the early return leaves the lead settings and the
    // boost filters as they were.
    if (cleanSelected) {
        cleanTonestack.setBassLin10(T(float(r.tonestackClean.bass)));
        cleanTonestack.setMidLin10(T(float(r.tonestackClean.middle)));
        cleanTonestack.setTrebleLin10(T(float(r.tonestackClean.treble)));
        cleanGainFactor = T(linToLogTaper(float(r.cleanGain) / 10.0f, 0.15f));
        // The bright network follows the clean gain, so its coefficient must be set after the
        // taper above.
        brightNetwork.setCoeff(cleanGainFactor);
        return;
    }
    leadTonestack.setBassLin10(T(float(r.tonestackLead.bass)));
    leadTonestack.setMidLin10(T(float(r.tonestackLead.middle)));
    leadTonestack.setTrebleLin10(T(float(r.tonestackLead.treble)));
    leadGainFactor = T(linToLogTaper(float(r.leadGain) / 10.0f, 0.3f));
    const bool volumeBoost = r.volumeBoost;
    // The second gain control is a 1 megohm divider split at t, with a resistor across each part.
    // At t = 0.5 the upper part is about 443k; the lower is about 115k without boost and 498k with
    // it, so the ratio below rises from about 0.21 to 0.53.
    const float shunt = volumeBoost ? 1e8f : 150000.0f;
    const float t = linToLogTaper(float(r.secondGain) / 10.0f, 0.15f);
    const float lower = kwxParallellResistors(t * 1e6f, shunt);
    const float upper = kwxParallellResistors((1.0f - t) * 1e6f, 3.9e6f);
    // The whole divider loads the tone stack, so moving the second gain also changes its response;
    // recalculate has to follow this assignment.
    leadTonestack.loadResistance = T(upper + lower);
    leadTonestack.recalculate();
    leadVolumeRatio = T(lower / (upper + lower));
    // Both branches set all three filters, because a filter left out would keep the other voicing.
    // That is why the unused B is explicitly made neutral below.
    if (volumeBoost) {
        boostFilterA.setupHSm(rate, T(220), T(-3.4f), T(kShelfSlope));
        boostFilterB.setupLSm(rate, T(50), T(-2), T(kShelfSlope));
        boostFilterC.setupHSm(rate, T(2200), T(5), T(kShelfSlope));
        boostFilterC.setGainDB(T(-7));
    } else {
        boostFilterA.setupHSm(rate, T(900), T(6.5f), T(kShelfSlope));
        boostFilterB.setupNONE(false);
        boostFilterC.setupLSm(rate, T(250), T(2.3f), T(kShelfSlope));
        boostFilterC.setGainDB(T(-12.2f));
    }
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::refreshSignalBank()
{
    // Working copy: a filter type no filter knows runs neutral.
    SIGNALIO_SET s;
    std::memcpy(static_cast<void*>(&s), &record.signalIO, sizeof s);
    for (GENFILTER_SET* g : {&s.inputFilter[0], &s.inputFilter[1], &s.inputFilter[2], &s.outputFilter[0],
                             &s.outputFilter[1], &s.outputFilter[2]}) {
        // Valid types run from 0 to 11, so -1 and 12 both become 0 in the copy; the record keeps
        // the stored number.
        const int type = g->type;
        if (type < 0 || type >= kGenfilterTypes)
            g->type = 0;
    }
    signalBank.sampleRate = T(this->getSampleRate());
    // Rate and fallback level are set before refresh, with the fallback taken from this kind's
    // defaults: 0.08 for the amplifier, 0.02 for the preamp, 10 for the power amp.
    signalBank.fallbackLevel = defaultRecord().signalIO.inputLevel;
    static_cast<II_kwxcSignalIO&>(signalBank).refresh(&s);
    signalBank.clearState();
}

// Has to run before prepareReverb, which builds a string from the field and reads up to the
// terminator.
template <typename T, int Q>
void glowcrestFamily<T, Q>::prepareRecord()
{
    // The name comes from presets: never read past its field.
    record.reverb.fileName[sizeof record.reverb.fileName - 1] = '\0';
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr)
        return;
    if (channelCount > 2)
        channelCount = 2; // state exists for two channels
    for (int c = 0; c < channelCount; ++c) {
        // The shorter of block and storage wins, so a channel with less room than frames is
        // processed only as far as it reaches.
        const int n = frames < channels[c].size ? frames : channels[c].size;
        processChannel(channels[c].data, n, c, channelCount);
    }
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::writeDipVoltage(TUBE_SET* const* sets, int count)
{
    // Read once, so that all the sets in the list get the same supply ratio.
    const float dip = powerSupply.getDipVoltage();
    for (int k = 0; k < count; ++k)
        sets[k]->sagSupplyRatio = dip;
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::prepareReverb()
{
    FFT_CONVOLVER_SET& s = record.reverb;
    const std::string name(s.fileName);
    const bool relative = s.nameIsRelative;
    const wxString base = g_sharedDirectory + "/reverbs/";
    wxString path = wxString::FromUTF8(name.c_str());
    // FromUTF8 returns an empty string for bytes that are not valid UTF-8; Latin-1 accepts any
    // byte, so such a name still yields a path to look up.
    if (path.empty() && !name.empty())
        path = wxString(name.c_str(), wxConvISO8859_1);
    if (relative)
        path = base + path;

    // Starts as unusable and becomes true only in the last branch, so each failure below ends with
    // the dry path.
    reverbUsable = false;
    // The check sees the bare name, before the folder was added; on the joined path a relative
    // name would no longer look relative.
    if (!glowcrestReverbNameIsSafe(name, relative)) {
        KWX_LOG(ULX_LOG_WARNING, "Reverb file name \"%s\" rejected; reverb off", name.c_str());
    } else if (relative && g_sharedDirectory.empty()) {
        KWX_LOG(ULX_LOG_WARNING, "No shared directory; reverb off");
    } else if (!wxFileExists(path)) {
        // The convolver keeps an earlier impulse on a failed load: report it
        // the same way, but leave it alone and run dry.
        kwxReportImpulseLoadFailure(path);
    } else {
        reverbUsable = true;
    }

    // A convolver of the right size is reused across prepares; one of another size is replaced.
    if (reverbConvolver != nullptr && reverbConvolver->log2N != kReverbSizeIndex) {
        delete reverbConvolver;
        reverbConvolver = nullptr;
    }
    if (reverbConvolver == nullptr) {
        try {
            reverbConvolver = II_fftconv<T, Q>::createReverb(kReverbSizeIndex);
        } catch (const std::bad_alloc&) {
            // Failing to allocate is not fatal: with a null pointer and reverbRunning false the
            // module carries on dry.
            reverbConvolver = nullptr;
            KWX_LOG(ULX_LOG_ERROR, "Out of memory for the reverb; reverb off");
        }
    }
    // Stays off even after a good setup. applyReverbLevel switches it on, so the reverb value has
    // to be sent again after this step.
    reverbRunning = false;
    if (reverbConvolver == nullptr)
        return;
    reverbConvolver->enabled = false;
    if (reverbUsable)
        reverbConvolver->setup(this->getSampleRate(), &s, base);

    // The per-sample path answers 3N/2 samples late, 5N/2 in the half-rate
    // mode; the quality engine runs at four times the host's rate.
    constexpr int kRateFactor = Q == 1 ? 4 : 1;
    constexpr int kN = 1 << kReverbSizeIndex;
    // With N = 512 the latency is 1280 samples at half rate and 768 otherwise. In the quality
    // engine the line adds 3 * 1280 = 3840, and the total of 5120 samples at four times the rate
    // lasts as long as 1280 at the host's rate.
    const int latency = bool(s.halfRate) ? 5 * kN / 2 : 3 * kN / 2;
    reverbAlignLength = (kRateFactor - 1) * latency;
    for (int c = 0; c < 2; ++c)
        if (reverbAlignLength > 0)
            reverbAlign[c].reset(reverbAlignLength);
    // Also resets the positions, which could lie past the end of a line that has become shorter,
    // such as 2304 samples after 3840.
    clearReverbAlign();
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::prepareToneSection()
{
    const T rate = T(this->getSampleRate());
    // Both channels are set up whichever is selected, so a later channel switch finds a working
    // tone stack and needs only applyParams.
    const TONESTACK_SET clean = workingToneStack(record.tonestackClean, kToneStackClean);
    const TONESTACK_SET lead = workingToneStack(record.tonestackLead, kToneStackLead);
    cleanTonestack.setup(rate, &clean);
    cleanTonestack.clearState();
    leadTonestack.setup(rate, &lead);
    leadTonestack.clearState();
    brightNetwork.setup(rate, T(1e6f), T(2.7e-10f), T(1), T(-1), false, 0);
    brightNetwork.clearState();
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::prepareFeedback(kwxcTube3<T, Q>& v3a, kwxcTube3<T, Q>& v3b, kwxcTube3<T, Q>& output)
{
    // Reads the three stages' final gains, so the tubes must be set up first. With a trim of 1 the
    // product P of those gains is scaled by about 2.119 * 2 = 4.238; an amount of 1 then gives a
    // feedback gain of about 1.89 / P.
    T g = T(output.getFinalStageGain()) * T(v3a.getFinalStageGain()) * T(v3b.getFinalStageGain()) *
          T(std::exp(T(kFeedbackNormDb) / T(8.656))) * (T(1) + T(float(record.feedbackTrim)));
    // A trim of -1 or a stage gain of zero would otherwise mean a division by zero.
    if (g == T(0))
        g = T(1);
    // The amount works within the feedback editor's range: far above it the
    // loop runs away (a record's 1e30 ends in NaN).
    const T amount = std::clamp(T(float(record.feedbackAmount)), T(0), T(kFeedbackAmountMax));
    feedbackGain = T(1) / g * T(kFeedbackScale) * amount;
    // This also catches a NaN amount, which passes through the clamp because its comparisons are
    // false.
    if (!std::isfinite(feedbackGain))
        feedbackGain = T(0); // a broken stage gain must not blow the loop up
    feedbackSample[0] = feedbackSample[1] = T(0);
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::preparePresence()
{
    presenceFilter.sampleRate = T(this->getSampleRate());
    presenceFilter.R_A = T(1350);
    presenceFilter.R_B = T(33e3f);
    presenceFilter.R_P = T(10e3f);
    presenceFilter.C_P = T(2.2e-7f);
    presenceFilter.R_R = T(1e6f);
    presenceFilter.C_R = T(1e-8f);
    // Both controls start at zero here, not at the record's values; those take effect once the two
    // parameters are sent again.
    presenceFilter.presence = T(0);
    presenceFilter.resonance = T(0);
    presenceFilter.applyParams();
    presenceFilter.clearState();
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::reapply(int id, float value)
{
    // Takes the ordinary parameter entry, so a stored value meets the same mapping as a live one.
    this->paramToCore(id, value);
}

template <typename T, int Q>
void glowcrestFamily<T, Q>::setupFilters(const FilterSetting* table, int count)
{
    const T rate = T(this->getSampleRate());
    for (int k = 0; k < count; ++k) {
        const FilterSetting& s = table[k];
        Filter& f = *s.filter;
        switch (s.kind) {
        case 'H':
            f.setupHSm(rate, T(s.frequency), T(s.shelfDb), T(kShelfSlope));
            break;
        case 'L':
            f.setupLSm(rate, T(s.frequency), T(s.shelfDb), T(kShelfSlope));
            break;
        case 'h':
            f.setupHP(rate, T(s.frequency), T(kFilterQ));
            break;
        // Any letter other than H, L or h ends up here as a low-pass, so a mistyped kind raises no
        // error.
        default:
            f.setupLP(rate, T(s.frequency), T(kFilterQ));
            break;
        }
        // The gain is set after the filter type, in the same order as for the boost filters; 0
        // leaves the gain that the setup call produced.
        if (s.outputDb != 0.0f)
            f.setGainDB(T(s.outputDb));
        f.clearState();
    }
}

// The member bodies are visible only in this file, so another combination of sample type and
// engine needs its own line here or it will not link.
template class glowcrestFamily<float, 0>;
template class glowcrestFamily<double, 1>;
