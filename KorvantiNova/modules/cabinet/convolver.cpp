/*
 * Runs audio blocks through a cabinet impulse, a break-up stage and two shelves, and keeps the
 * impulse in step with the preset record. Parameter calls and OnPrepare write the record; buildFir
 * turns its name and switches into a PreparedFir, and installFir swaps that into fir.
 * changeImpulse does the slow building before it takes the engine lock, whereas loadFile builds in
 * place. processSamples reads fir, halfRate and the filters, so changes to them must not overlap
 * with it. After OnSetPreset, OnPrepare has to run before the new record is heard.
 */
#include "convolver.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxRecordRange.h"
#include "kvnImpulseLibrary.h"
#include "kvnImpulseName.h"
#include "kwxMessage.h"
#include "kwxModuleEngineLock.h"
#include "kwxDirectories.h"
#include "kwxFlushDenormal.h"
#include "kwxcHalfBandFilter.h"
#include "ulxLog.h"

#include <cstring>
#include <new>
#include <wx/filefn.h>

namespace {

constexpr const char* kDefaultCabinet = "Default 4x12.ewav";
constexpr float kDefaultStressA = 1.2f;
constexpr float kDefaultStressB = 2.4f;
constexpr float kMaxStress = 10.0f; // the top of the stress controls
constexpr float kDefaultBassHz = 80.0f;
constexpr float kDefaultTrebleHz = 4150.0f;
constexpr float kDefaultSpare1Hz = 7000.0f;
constexpr float kDefaultSpare2Hz = 80.0f;
// A stored corner below this is damaged or from an old program.
constexpr float kLowestCornerHz = 10.0f;
constexpr float kThresholdDb = -32.0f;
constexpr float kThresholdHiResDb = -48.0f;
// Bass and treble work inside their controls' range whatever the record holds.
constexpr float kMaxShelfDb = 16.0f;

// Limits a gain to -16..16 dB for the filters only; the record keeps the value it was given. A
// stored 20 dB thus works as 16 while OnParamFromCore still answers 20.
float workingShelfDb(float dB)
{
    dB = kwxSanitizeFloatSilent(dB);
    return dB > kMaxShelfDb ? kMaxShelfDb : (dB < -kMaxShelfDb ? -kMaxShelfDb : dB);
}
// The shelves' Q does not shape their first-order section.
constexpr float kShelfQ = 0.25f;

} // namespace

template <typename T, int Q>
convolver<T, Q>::convolver(II_miscModuleEngine* engine)
    : kwxcModuleCore<T, Q>(engine), bassShelf(1, T(44100)), trebleShelf(1, T(44100))
{
    // Zero the whole record first: setDefaults leaves the reserved words at the record's end and
    // in the speaker settings alone. The 44100 given to the shelves above holds until
    // setBassTrebleFilters sets the engine's rate.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
convolver<T, Q>::~convolver() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* convolver<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<convolver<T, Q>>(engine);
}

template <typename T, int Q>
void convolver<T, Q>::setDefaults()
{
    kvnStoreImpulseName(kDefaultCabinet, preset.name, KVN_IMPULSE_NAME_BYTES);
    preset.relative = true;
    preset.halfRate = false;
    preset.hiRes = false;
    preset.bassDb = 0.0f;
    preset.trebleDb = 0.0f;
    preset.speaker.amountA = kDefaultStressA;
    preset.speaker.amountB = kDefaultStressB;
    preset.reserved1068 = 0;
    preset.reserved1072 = 0;
    preset.bassHz = kDefaultBassHz;
    preset.trebleHz = kDefaultTrebleHz;
    preset.spareHz1 = kDefaultSpare1Hz;
    preset.spareHz2 = kDefaultSpare2Hz;
}

template <typename T, int Q>
const char* convolver<T, Q>::getName()
{
    return "convolver";
}

template <typename T, int Q>
int convolver<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
int convolver<T, Q>::setupTweakableList(tweakModuleDialog*)
{
    return 1;
}

template <typename T, int Q>
bool convolver<T, Q>::doesAcceptDefaultCabinets()
{
    return true;
}

template <typename T, int Q>
int convolver<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

template <typename T, int Q>
kwxModulePanel* convolver<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void convolver<T, Q>::loadDefaultCabinet(const wxString& name)
{
    KWX_SCOPE("loadDefaultCabinet");
    // The flag goes first because storing it does not reload anything; the name that follows
    // triggers the load and must already be looked up below the impulse library.
    this->paramToCore(KVN_CAB_RELATIVE, true);
    this->paramToCore(KVN_CAB_NAME, name);
    this->refreshGUI();
}

// ---- presets ---------------------------------------------------------------------

template <typename T, int Q>
bool convolver<T, Q>::OnSetPreset(char* data, int size)
{
    // Null data means the defaults. In both cases only the record changes: fir, halfRate, the
    // shelves and the break-up stage keep their old settings until OnPrepare.
    if (data == nullptr) {
        std::memset(preset.name, 0, sizeof preset.name);
        setDefaults();
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int convolver<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* convolver<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

// ---- parameters --------------------------------------------------------------------

template <typename T, int Q>
bool convolver<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    switch (id) {
    case KVN_CAB_HALF_RATE:
        preset.halfRate = b;
        // Set before loadFile, as currentSettings takes the rate from this member and not from the
        // record.
        halfRate = preset.halfRate;
        loadFile();
        return true;
    case KVN_CAB_RELATIVE:
        preset.relative = b;
        return true;
    case KVN_CAB_HI_RES:
        preset.hiRes = b;
        loadFile();
        return true;
    case KVN_CAB_BASS:
        preset.bassDb = f;
        bassShelf.setDB(static_cast<T>(workingShelfDb(f)));
        return true;
    case KVN_CAB_TREBLE:
        preset.trebleDb = f;
        trebleShelf.setDB(static_cast<T>(workingShelfDb(f)));
        return true;
    case KVN_CAB_STRESS_A:
        preset.speaker.amountA = f;
        speaker.setupA(static_cast<T>(this->getSampleRate()), &preset.speaker);
        return true;
    case KVN_CAB_STRESS_B:
        preset.speaker.amountB = f;
        speaker.setupB(static_cast<T>(this->getSampleRate()), &preset.speaker);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool convolver<T, Q>::OnParamToCore(int id, const wxString& s)
{
    if (id != KVN_CAB_NAME || !kvnImpulseNameFits(s))
        return false;
    kvnStoreImpulseName(s, preset.name, KVN_IMPULSE_NAME_BYTES);
    loadFile();
    return true;
}

template <typename T, int Q>
bool convolver<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    switch (id) {
    case KVN_CAB_HALF_RATE:
        b = preset.halfRate;
        return true;
    case KVN_CAB_RELATIVE:
        b = preset.relative;
        return true;
    case KVN_CAB_HI_RES:
        b = preset.hiRes;
        return true;
    case KVN_CAB_BASS:
        f = preset.bassDb;
        return true;
    case KVN_CAB_TREBLE:
        f = preset.trebleDb;
        return true;
    case KVN_CAB_STRESS_A:
        f = preset.speaker.amountA;
        return true;
    case KVN_CAB_STRESS_B:
        f = preset.speaker.amountB;
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool convolver<T, Q>::OnParamFromCore(int id, wxString& s)
{
    if (id != KVN_CAB_NAME)
        return false;
    return kvnReadImpulseName(preset.name, KVN_IMPULSE_NAME_BYTES, s);
}

// ---- loading ------------------------------------------------------------------------

template <typename T, int Q>
bool convolver<T, Q>::ImpulseSettings::operator==(const ImpulseSettings& o) const
{
    return relative == o.relative && hiRes == o.hiRes && halfRate == o.halfRate &&
           std::memcmp(name, o.name, sizeof name) == 0;
}

template <typename T, int Q>
typename convolver<T, Q>::ImpulseSettings convolver<T, Q>::currentSettings() const
{
    ImpulseSettings s;
    std::memcpy(s.name, preset.name, sizeof s.name);
    s.relative = preset.relative;
    s.hiRes = preset.hiRes;
    // Taken from the running halfRate, not from preset.halfRate: after OnSetPreset the two may
    // differ until OnPrepare, and the FIR must suit the rate at which processSamples feeds it.
    s.halfRate = halfRate;
    return s;
}

// Reads the file and makes a FIR without touching preset or fir, so it can run without the engine
// lock. A missing file goes through up to two searches: the library in other letter case, then the
// microphone substitutions. The resulting fir is null only when memory ran out.
template <typename T, int Q>
typename convolver<T, Q>::PreparedFir convolver<T, Q>::buildFir(const ImpulseSettings& settings, bool tellAgain)
{
    PreparedFir out;
    wxString name;
    if (!kvnReadImpulseName(settings.name, KVN_IMPULSE_NAME_BYTES, name)) {
        KWX_LOG(ULX_LOG_ERROR, "The impulse file name of the preset is damaged; no cabinet loaded");
        out.damagedName = true;
        // A FIR made without a file, so that installing it replaces the old impulse; a null
        // pointer would make loadFile keep that one.
        out.fir.reset(new (std::nothrow) kwxcConvolver<T, Q>());
        return out;
    }
    wxString path = kvnImpulsePath(g_sharedDirectory, name, settings.relative);
    if (!wxFileExists(path) && settings.relative) {
        // Presets written elsewhere may spell library names in other letter case.
        wxString found;
        if (kvnResolveImpulseIgnoringCase(g_sharedDirectory + "/impulses", name, found))
            path = g_sharedDirectory + "/impulses/" + found;
    }
    if (!wxFileExists(path)) {
        KWX_LOG(ULX_LOG_WARNING, "Speaker IR file does not exist: %s", static_cast<const char*>(path.utf8_str()));
        wxString candidate;
        const int row = kvnFindSubstitutedImpulse(path, candidate);
        if (row >= 0) {
            KWX_LOG(ULX_LOG_WARNING, "Found file: %s", static_cast<const char*>(candidate.utf8_str()));
            path = candidate;
            // The name is changed along with the path, so that installFir can make the record name
            // the file that was found.
            name.Replace(kvnMicSubstitutions()[row].from, kvnMicSubstitutions()[row].to, true);
            out.renamed = true;
            out.newName = name;
        }
    }
    out.path = path;
    const float threshold = settings.hiRes ? kThresholdHiResDb : kThresholdDb;
    float rate = this->getSampleRate();
    // The impulse is prepared for the rate at which it will run: at 44100 Hz with half rate on,
    // that is 22050 Hz.
    if (settings.halfRate)
        rate = static_cast<float>(static_cast<T>(rate) * T(0.5));
    bool quiet = false;
    // quiet holds back the report if this same path was the last one told to have failed. The
    // mutex is needed because builds can run on several threads at once outside the engine lock.
    if (!tellAgain) {
        std::lock_guard<std::mutex> told(toldLock);
        quiet = path == toldPath;
    }
    try {
        out.fir = std::make_unique<kwxcConvolver<T, Q>>(path, rate, threshold, quiet);
    } catch (const std::bad_alloc&) {
        KWX_LOG(ULX_LOG_ERROR, "Not enough memory for the cabinet impulse");
        out.fir.reset();
    }
    if (out.fir) {
        std::lock_guard<std::mutex> told(toldLock);
        toldPath = out.fir->loadFailed() ? path : wxString();
    }
    return out;
}

// Returns what the caller has to free: the old FIR, or the new one itself when it was refused.
// Callers note the new FIR's address beforehand and recognise a refusal by getting it back.
template <typename T, int Q>
std::unique_ptr<kwxcConvolver<T, Q>> convolver<T, Q>::installFir(PreparedFir& prepared)
{
    if (prepared.renamed)
        kvnStoreImpulseName(prepared.newName, preset.name, KVN_IMPULSE_NAME_BYTES);
    // A file read but refused (taps that are not finite, a rate too low)
    // leaves the impulse that was playing.
    if (!prepared.damagedName && prepared.fir && prepared.fir->unusableFile() && fir && fir->getLength() > 0)
        return std::move(prepared.fir);
    std::unique_ptr<kwxcConvolver<T, Q>> previous = std::move(fir);
    fir = std::move(prepared.fir);
    return previous;
}

// Builds and swaps in the calling thread and takes no engine lock of its own, so the caller must
// keep the audio thread out. changeImpulse calls it with the lock held.
template <typename T, int Q>
void convolver<T, Q>::loadFile()
{
    PreparedFir prepared = buildFir(currentSettings(), false);
    const kwxcConvolver<T, Q>* made = prepared.fir.get();
    // If memory ran out, made is null and fir stays as it is. The displaced FIR is a temporary
    // that lives until the end of this condition, so its address can still be compared before it
    // is freed.
    if (made != nullptr && installFir(prepared).get() == made)
        KWX_LOG(ULX_LOG_WARNING, "Kept the previous cabinet impulse: %s cannot be used",
                static_cast<const char*>(prepared.path.utf8_str()));
}

// next must equal the settings that change leaves behind, otherwise the comparison under the lock
// fails and the FIR built here goes to waste. The answer is true even when the file could not be
// loaded, since the setting itself was stored.
template <typename T, int Q>
template <typename Change>
bool convolver<T, Q>::changeImpulse(ImpulseSettings next, Change change)
{
    PreparedFir prepared = buildFir(next, true);
    const kwxcConvolver<T, Q>* made = prepared.fir.get();
    std::unique_ptr<kwxcConvolver<T, Q>> displaced;
    {
        kwxModuleEngineLock lock(this->engine);
        // The change is applied first, so the comparison sees the settings now in force. If
        // another thread switched hiRes while this one was building for a new halfRate, the
        // prepared FIR has the old trim threshold and is dropped.
        change();
        if (currentSettings() == next)
            displaced = installFir(prepared);
        else
            loadFile(); // changed meanwhile by another thread: build for what is stored now
    }
    if (made != nullptr && displaced.get() == made)
        KWX_LOG(ULX_LOG_WARNING, "Kept the previous cabinet impulse: %s cannot be used",
                static_cast<const char*>(prepared.path.utf8_str()));
    // The displaced impulse is freed after the audio thread may run again.
    displaced.reset();
    return true;
}

template <typename T, int Q>
bool convolver<T, Q>::paramToCore(int id, bool value)
{
    if (id != KVN_CAB_HALF_RATE && id != KVN_CAB_HI_RES)
        return kwxcModuleCore<T, Q>::paramToCore(id, value);
    ImpulseSettings next;
    {
        kwxModuleEngineLock lock(this->engine);
        next = currentSettings();
    }
    if (id == KVN_CAB_HALF_RATE)
        next.halfRate = value;
    else
        next.hiRes = value;
    return changeImpulse(next, [this, id, value]() {
        if (id == KVN_CAB_HALF_RATE) {
            // Both copies change together, under the same lock that covers the swap of the FIR, so
            // that a block does not meet the new rate with the old impulse.
            preset.halfRate = value;
            halfRate = value;
        } else {
            preset.hiRes = value;
        }
    });
}

template <typename T, int Q>
bool convolver<T, Q>::paramToCore(int id, const wxString& value)
{
    if (id != KVN_CAB_NAME)
        return kwxcModuleCore<T, Q>::paramToCore(id, value);
    if (!kvnImpulseNameFits(value)) {
        KWX_LOG(ULX_LOG_ERROR, "Impulse file name refused: longer than %d characters", KVN_IMPULSE_NAME_MAX_UNITS);
        kwxMessage(0x204, "The file name is too long to be stored in a preset (at most %d characters):\n\"%s\"",
                   KVN_IMPULSE_NAME_MAX_UNITS, static_cast<const char*>(value.utf8_str()));
        return false;
    }
    ImpulseSettings next;
    {
        kwxModuleEngineLock lock(this->engine);
        next = currentSettings();
    }
    kvnStoreImpulseName(value, next.name, KVN_IMPULSE_NAME_BYTES);
    return changeImpulse(next, [this, &next]() { std::memcpy(preset.name, next.name, sizeof preset.name); });
}

template <typename T, int Q>
void convolver<T, Q>::setBassTrebleFilters()
{
    const T rate = static_cast<T>(this->getSampleRate());
    bassShelf.setSamplerate(rate);
    bassShelf.setFreq(static_cast<T>(static_cast<float>(preset.bassHz)));
    bassShelf.setType(kwxcGenfilter<T, Q>::kLowShelf);
    bassShelf.setQ(static_cast<T>(kShelfQ));
    bassShelf.setDB(static_cast<T>(workingShelfDb(preset.bassDb)));
    trebleShelf.setSamplerate(rate);
    trebleShelf.setFreq(static_cast<T>(static_cast<float>(preset.trebleHz)));
    trebleShelf.setType(kwxcGenfilter<T, Q>::kHighShelf);
    trebleShelf.setQ(static_cast<T>(kShelfQ));
    trebleShelf.setDB(static_cast<T>(workingShelfDb(preset.trebleDb)));
}

template <typename T, int Q>
void convolver<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // Brings the running switch in line with the record before loadFile, which builds for it.
    halfRate = preset.halfRate;
    // A stored bass corner of 0 Hz becomes 80 Hz, while one of exactly 10 Hz stays. The repaired
    // values go into the record, where setBassTrebleFilters reads them.
    auto restore = [](float32le& field, float value) {
        if (static_cast<float>(field) < kLowestCornerHz)
            field = value;
    };
    restore(preset.bassHz, kDefaultBassHz);
    restore(preset.trebleHz, kDefaultTrebleHz);
    restore(preset.spareHz2, kDefaultSpare2Hz);
    restore(preset.spareHz1, kDefaultSpare1Hz);
    // A fresh stream starts from silence in every recursive stage.
    this->upFilter->clearState();
    this->downFilter->clearState();
    bassShelf.clearState();
    trebleShelf.clearState();
    speaker.inputLowPass.clearState();
    speaker.outputLowPass.clearState();
    loadFile();
    setBassTrebleFilters();
    // Break-up amounts outside their controls' range are no settings of them:
    // far above it the curves squash the whole signal to nothing.
    this->paramToCore(KVN_CAB_STRESS_A, kwxRecordValue(preset.speaker.amountA, 0.0f, kMaxStress, kDefaultStressA,
                                                       "PRESET_CONVOLVER", "speaker.amountA"));
    this->paramToCore(KVN_CAB_STRESS_B, kwxRecordValue(preset.speaker.amountB, 0.0f, kMaxStress, kDefaultStressB,
                                                       "PRESET_CONVOLVER", "speaker.amountB"));
}

template <typename T, int Q>
void convolver<T, Q>::OnUnprepare()
{
    // Without a FIR processSamples leaves the convolution out. The record keeps the name and
    // switches, from which OnPrepare builds again.
    fir.reset();
}

// ---- processing ---------------------------------------------------------------------

// Repeats each half-rate sample twice. A block of odd length leaves the
// second copy of its last sample for the start of the next block, so the
// stream is the same however it is cut into blocks.
template <typename T, int Q>
void convolver<T, Q>::upSample(T* buffer, int halfCount, int count, int c)
{
    // leading tells that the previous block left one copy over. With 3 half-rate samples for 5
    // places, copies is 6: the sixth is left over and upPending is set. A next block of 2 samples
    // then has 1 + 4 = 5 copies for its 5 places.
    const bool leading = this->upPending[c];
    const int copies = (leading ? 1 : 0) + 2 * halfCount;
    if (count != copies && count != copies - 1) {
        // Cannot follow from sampleDown2; hold the last value instead of reading past the block.
        const T last = halfCount > 0 ? buffer[halfCount - 1] : this->upHeld[c];
        for (int i = halfCount; i < count; ++i)
            buffer[i] = last;
    } else {
        // Fills from the end, because input and output share the buffer: going forward, the first
        // pair would overwrite buffer[1] before it was read.
        int w = count - 1;
        int n = halfCount - 1;
        if (copies > count) {
            buffer[w--] = buffer[n];
            --n;
            this->upPending[c] = true;
        } else {
            this->upPending[c] = false;
        }
        // The old held value is needed for buffer[0], and the new one has to be read before the
        // loop below overwrites its place, hence both are taken here. A block without half-rate
        // samples keeps the old value.
        const T carried = this->upHeld[c];
        if (halfCount > 0)
            this->upHeld[c] = buffer[halfCount - 1];
        for (; n >= 0; --n) {
            const T v = buffer[n];
            buffer[w--] = v;
            buffer[w--] = v;
        }
        if (leading)
            buffer[0] = carried;
    }
    kwxcHalfBandFilter<T, Q>& hb = *this->upFilter;
    for (int i = 0; i < count; ++i)
        buffer[i] = hb.process(buffer[i], c);
}

template <typename T, int Q>
void convolver<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr || frames <= 0 || channelCount < 1)
        return;
    // Channels beyond the second are left untouched.
    const int K = channelCount > 2 ? 2 : channelCount;
    const bool half = halfRate;
    // a is the number of samples the FIR gets: the whole block at full rate, or what sampleDown2
    // made of it. Odd blocks do not halve evenly, so upSample is given both counts.
    int a = frames;
    if (half)
        for (int c = 0; c < K; ++c)
            a = this->sampleDown2(channels[c].data, frames, c);

    // Without a FIR, or with one that has no taps, the signal goes on unconvolved instead of being
    // silenced.
    kwxcConvolver<T, Q>* f = fir.get();
    const int length = f != nullptr ? f->getLength() : 0;
    if (length > 0) {
        for (int c = 0; c < K; ++c)
            f->processBlock(channels[c].data, a, c);
    }

    if (half)
        for (int c = 0; c < K; ++c)
            upSample(channels[c].data, a, frames, c);

    for (int c = 0; c < K; ++c) {
        T* x = channels[c].data;
        speaker.process_block(x, frames, c);
        for (int i = 0; i < frames; ++i)
            x[i] = trebleShelf.inline_process_1st_denorm(bassShelf.inline_process_1st_denorm(x[i], c), c);
    }
}

// The member definitions stand in this source file, so other template arguments would not link.
// These two pairs are the ones the header declares extern and the registration uses.
template class convolver<float, 0>;
template class convolver<double, 1>;
