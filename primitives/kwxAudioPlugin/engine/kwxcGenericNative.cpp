// Construction, teardown, start-up and the engine's small switches: levels,
// the engine's own parameters, skip counter, limiter and normalising switches,
// meters and the constant answers.
#include "kwxcGenericNative.h"

#include "kwxDirectories.h"
#include "kwxEngineDb.h"
#include "kwxEngineLockHold.h"
#include "kwxFormatWrapper.h"
#include "kwxGuiThreadPost.h"
#include "kwxModulePanelBridge.h"
#include "kwxPresetManager.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {
// Process-wide: whether host automation may be offered at all.
std::atomic<bool> g_automationFeatureAvailable{true};

// Both identifiers lie below kwxParamKindTable::kDescribed, so each has the default range -1..-1
// until it is described.
constexpr int kParamOutputLevel = 28;
constexpr int kParamInputLevel = 202;

// The chain header's levels are stored as they arrive (a program may hold any
// float); the gain uses them limited to the control's range from the parameter
// table (the engine's own -32..32 dB where the table has none). NaN and
// infinities count as 0.5 dB; the lowest float stays minus infinity (silence).
float levelGainInRange(const kwxParamKindTable& table, int id, double dB)
{
    const float v = static_cast<float>(dB);
    // Tested before the limiting below, which would lift minus infinity to the bottom of the range
    // instead of giving silence.
    if (v == kwxMinusInfinityDb)
        return 0.0f;
    float lo = -kwxLevelControlRangeDb, hi = kwxLevelControlRangeDb;
    // The default range -1..-1 fails this test and leaves the engine's own range in force, where
    // 40 dB counts as 32.
    if (const AUTO_PARAMETER_INFO* info = table.get(id); info != nullptr && info->fMin < info->fMax) {
        lo = info->fMin;
        hi = info->fMax;
    }
    const float s = std::isfinite(v) ? v : 0.5f;
    return kwxEngineLevelGain(s < lo ? lo : (s > hi ? hi : s));
}
} // namespace

// The flag lies outside the template, so the float and the double engine share one switch; a
// static member would give each its own.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::setAutomationFeatureAvailable(bool available)
{
    g_automationFeatureAvailable.store(available);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::isAutomationFeatureAvailable()
{
    return g_automationFeatureAvailable.load();
}

template <typename T, int Q>
kwxcGenericNative<T, Q>::kwxcGenericNative(kwxFormatWrapper* wrapper)
    : formatWrapper(wrapper), sharedDirectory(g_sharedDirectory),
      // A fixed seed: the noise only keeps denormals away, and the same
      // input must always render to the same output.
      denormalNoise(0x2545F491u)
{
    // When no thread is marked yet, the thread that creates the first engine becomes the GUI
    // thread, and kwxRunOnGuiThread then runs work directly on it. So create that engine on the
    // thread meant to own the panels.
    kwxMarkGuiThreadIfUnset();
    startLogging();
    applyAllOptions();
    // The -80 dB point, computed in single precision in both engines.
    silenceThreshold = static_cast<T>(std::exp(-80.0f / 8.656f));
    setChainHeaderLevelDb(0.0, false, true);
    setChainHeaderLevelDb(0.0, true, true);
    sizeBlockBuffers();
    clearParamMap(automationMap, moduleChain, -1);
    enumerateParamMap(automationMap, moduleChain, -1);
    verifyParamMap(automationMap, moduleChain);
    // Shared by every engine of the process; released by the destructor.
    // Bank 0 is the factory bank seeded at installation: it is never
    // written, so a save, clear or delete on it cannot lose a factory program.
    presetManager = createPresetManager(kwxFirstUserBankId);
}

// The order matters: requests are withdrawn first, while the modules and the preset manager their
// work may need still exist. withdraw() takes the lock that kwxServiceGuiRequests holds while it
// runs work, so it waits for work already running on another thread.
template <typename T, int Q>
kwxcGenericNative<T, Q>::~kwxcGenericNative()
{
    KWX_SCOPE("~kwxcGenericNative");
    // No pending program load may run on a half-destroyed engine.
    programRequest.withdraw();
    logFlushRequest.withdraw();
    deleteCurrentModules(automationMap, moduleChain);
    releasePresetManager(presetManager);
    presetManager = nullptr;
}

// The forced bank and program count on the first call only; later calls skip the loading and the
// selection and just run OnPostCtor.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::postCtor(int forcedBank, int forcedProgram)
{
    KWX_SCOPE("postCtor");
    // The stock and categories are loaded once per engine.
    if (!postCtorDone) {
        // Set before the loading starts, so a call made from within it does not load everything a
        // second time.
        postCtorDone = true;
        LoadModuleCoreCategories();
        LoadModuleCoreList();
        LoadBenchmarkFile();
        selectStartProgram(forcedBank, forcedProgram);
    }
    OnPostCtor();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnPostCtor()
{
}

// Appends the identifier to the host's list. One that is outside the table or already listed is
// passed over silently, since the answer of makeAutomatable is dropped.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::resetParamTypeAutomatable(int id)
{
    paramInfo.makeAutomatable(id);
}

// ---- levels and the engine's own parameters ----

template <typename T, int Q>
float kwxcGenericNative<T, Q>::levelGain(bool input, double dB) const
{
    return levelGainInRange(paramInfo, input ? kParamInputLevel : kParamOutputLevel, dB);
}

// Stores the level as given and the gain from the limited level, both under the engine lock so
// that no other holder of the lock sees a new level with an old gain. A level of 40 dB is kept as
// 40 while the gain is that of the range's upper end.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::setChainHeaderLevelDb(double dB, bool input, bool refreshGUI)
{
    kwxEngineLockHold hold(engineLock);
    const float gain = levelGain(input, dB);
    if (input) {
        inputLevelDb = static_cast<T>(dB);
        inputGain = static_cast<T>(gain);
    } else {
        outputLevelDb = static_cast<T>(dB);
        outputGain = static_cast<T>(gain);
    }
    // The panel hook runs with the engine lock still held.
    if (refreshGUI)
        refreshChainHeader();
}

// Answers the level as it was set, not the limited one behind the gain. The float engine gives it
// back rounded to single precision.
template <typename T, int Q>
double kwxcGenericNative<T, Q>::getChainHeaderLevelDb(bool input)
{
    kwxEngineLockHold hold(engineLock);
    return input ? inputLevelDb : outputLevelDb;
}

// Does nothing unless a GUI is attached, the header has a panel and the GUI layer has installed
// the hook, so level changes also work headless.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::refreshChainHeader()
{
    if (m_pGUI == nullptr)
        return;
    kwxModulePanel* header = getChainHeaderGUI();
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    if (header != nullptr && hooks.reflectPreset != nullptr)
        hooks.reflectPreset(header, false);
}

// Handles the two level parameters, which belong to the engine itself; false tells the caller that
// the identifier is neither. Unlike setChainHeaderLevelDb it does not refresh the header panel.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramToCoreDefault(int id, float value)
{
    kwxEngineLockHold hold(engineLock);
    // Worked out before the identifier is known to be a level; for any other one the result is
    // dropped.
    const float gain = levelGain(id == kParamInputLevel, value);
    if (id == kParamOutputLevel) {
        kwxEngineLockHold again(engineLock);
        outputLevelDb = static_cast<T>(value);
        outputGain = static_cast<T>(gain);
        return true;
    }
    if (id == kParamInputLevel) {
        kwxEngineLockHold again(engineLock);
        inputLevelDb = static_cast<T>(value);
        inputGain = static_cast<T>(gain);
        return true;
    }
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramToCoreDefault(int id, int)
{
    // The literal must be a float: a plain 0 would pick this same overload and recurse without
    // end. The integer passed in is ignored, and the level goes to 0 dB.
    return (id == kParamOutputLevel || id == kParamInputLevel) && paramToCoreDefault(id, 0.0f);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramToCoreDefault(int id, bool)
{
    return (id == kParamOutputLevel || id == kParamInputLevel) && paramToCoreDefault(id, 0.0f);
}

// Answers the stored level, which may lie outside the control's range. For any other identifier
// the argument stays as it was.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramFromCoreDefault(int id, float& value)
{
    kwxEngineLockHold hold(engineLock);
    if (id == kParamOutputLevel) {
        value = static_cast<float>(outputLevelDb);
        return true;
    }
    if (id == kParamInputLevel) {
        value = static_cast<float>(inputLevelDb);
        return true;
    }
    return false;
}

// Only tells whether the identifier is one of the two levels; the argument is not written.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramFromCoreDefault(int id, int&)
{
    kwxEngineLockHold hold(engineLock);
    return id == kParamOutputLevel || id == kParamInputLevel;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::paramFromCoreDefault(int id, bool&)
{
    kwxEngineLockHold hold(engineLock);
    return id == kParamOutputLevel || id == kParamInputLevel;
}

// ---- switches read by the block path at its next block ----

template <typename T, int Q>
void kwxcGenericNative<T, Q>::doSkipProcessing(bool fast, bool fromZero)
{
    // The flags are only ever raised here: passing false does not take back an earlier caller's
    // request.
    if (fast)
        fastOutputRamp.store(true);
    if (fromZero)
        rampFromZero.store(true);
    // A counter rather than a switch, so that calls can nest: after two calls here and one of
    // dontSkipProcessing it stands at 1. fetch_add answers the old value, hence the + 1.
    const int count = skipCounter.fetch_add(1) + 1;
    // Stored last with release order, so a thread that reads it with acquire order also sees the
    // ramp flags and the count set above.
    restartRamps.store(true, std::memory_order_release);
    KWX_LOG(ULX_LOG_VERBOSE, "doSkipProcessing = %d", count);
}

// Must pair with exactly one earlier doSkipProcessing; nothing stops the count from going below
// zero.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::dontSkipProcessing()
{
    const int count = skipCounter.fetch_sub(1) - 1;
    KWX_LOG(ULX_LOG_VERBOSE, "dontSkipProcessing = %d", count);
}

// The two directions have separate flags, so asking for one does not cancel the other while it is
// pending.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::scheduleFadeWholeChunk(bool fadeIn)
{
    if (fadeIn)
        fadeInChunkPending.store(true);
    else
        fadeOutChunkPending.store(true);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::enableLimiter(bool on)
{
    limiterEnabled.store(on);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::isLimiterEnabled()
{
    return limiterEnabled.load();
}

// A one-time request, kept apart from the on/off switch below: resetting neither turns normalising
// on nor off.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::resetNormalizeInput()
{
    normalizeInputReset.store(true);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::doNormalizeInput(bool on)
{
    normalizeInput.store(on);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::resetNormalizeOutput()
{
    normalizeOutputReset.store(true);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::doNormalizeOutput(bool on)
{
    normalizeOutput.store(on);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setMidiAwareGlobally(bool on)
{
    midiAware.store(on);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::isMidiAwareGlobally()
{
    return midiAware.load();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnStartStream()
{
    KWX_SCOPE("OnStartStream");
    // Forgets the thread of an earlier stream, since a host may process the next one on a
    // different thread. Stopping does the same, so no stale id remains between streams.
    audioThreadId.store(kNoThread);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnStopStream()
{
    KWX_SCOPE("OnStopStream");
    audioThreadId.store(kNoThread);
}

// ---- meters ----

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getCurrentDacLevelDb()
{
    // Relaxed order is enough for the meters: each is a single value shown by itself, with no
    // other data that must match it.
    return kwxEngineLinearToDb(static_cast<double>(shownConverterLevel.load(std::memory_order_relaxed)));
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getCurrentInputLevelDb()
{
    return kwxEngineLinearToDb(static_cast<double>(shownInputLevel.load(std::memory_order_relaxed)));
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getCurrentOutputLevelDb()
{
    T level = shownOutputLevel.load(std::memory_order_relaxed);
    // Keeps a runaway reading printable.
    if (level > 1000)
        level = 1000;
    if (level < -1000)
        level = -1000;
    return kwxEngineLinearToDb(static_cast<double>(level));
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getCurrentLimiting()
{
    const T v = shownLimiting.load(std::memory_order_relaxed);
    // Tiny remainders count as no limiting at all, and the stored value is set to a true zero too.
    if (std::fabs(v) < static_cast<T>(1e-20)) {
        shownLimiting.store(0, std::memory_order_relaxed);
        return 0.0f;
    }
    return static_cast<float>(v);
}

// ---- rates, channels and identity ----

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getExternalSampleRate()
{
    return externalSampleRate.load();
}

// The rate the modules run at: 44100 Hz from the host gives 176400 Hz in quality mode and stays
// 44100 Hz otherwise.
template <typename T, int Q>
float kwxcGenericNative<T, Q>::getInternalSampleRate()
{
    const float rate = externalSampleRate.load();
    return isRunningQualityMode() ? rate * 4.0f : rate;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::isRunningQualityMode()
{
    // Fixed by the template argument, so changing the option cannot switch an existing engine; it
    // takes a new one.
    return Q == 1;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getProcessingChannelCount()
{
    const int c = channelCount.load();
    // Anything but mono is processed as stereo, so a count of 0 or 6 also gives 2.
    return c == 1 ? 1 : 2;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getMaximumBlockFrames()
{
    // Counts frames at the internal rate, so the host's block length is multiplied by the
    // resampler's factor.
    return maximumHostBlock.load() * kwxcQualityResampler<T, Q>::kFactor;
}

template <typename T, int Q>
II_miscNativeAccess* kwxcGenericNative<T, Q>::getNativeAccess()
{
    return this;
}

template <typename T, int Q>
wxCriticalSection* kwxcGenericNative<T, Q>::getCriticalSectionGUI()
{
    // This is the same lock that the level methods take, so holding it for long in the GUI keeps
    // them waiting. It belongs to the engine and must not be used after the engine is gone.
    return &engineLock;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::OnGetMaximumChannels()
{
    return 2;
}

template <typename T, int Q>
const char* kwxcGenericNative<T, Q>::OnGetVendor()
{
    return "Tarvex Electronics";
}

template <typename T, int Q>
const char* kwxcGenericNative<T, Q>::OnGetEffectName()
{
    return "Sample plug-in";
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getProductString()
{
    return wxString::FromUTF8(OnGetVendor()) + " " + wxString::FromUTF8(OnGetEffectName());
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::hasSubModules()
{
    return OnHasSubModules();
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnHasSubModules()
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::hasModuleTweakAbility()
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::openModuleTweak(kwxModulePanel*)
{
    return false;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getAutomatableParameters()
{
    return paramInfo.automatableCount();
}

// The pointer leads into the engine's own table: it is null for an index out of range and must not
// outlive the engine.
template <typename T, int Q>
AUTO_PARAMETER_INFO* kwxcGenericNative<T, Q>::getAutomatableParameterInfo(int index)
{
    return paramInfo.automatableInfo(index);
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getAutoParameterName(int index)
{
    const AUTO_PARAMETER_INFO* info = paramInfo.automatableInfo(index);
    // An index out of range and a record without a name both give an empty string.
    if (info == nullptr || info->szName == nullptr)
        return wxString();
    return wxString::FromUTF8(info->szName);
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::OnGetAutoParameterValue(int)
{
    return 0.0f;
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getProgramName()
{
    return currentProgramName;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setProgramName(const wxString& name)
{
    currentProgramName = name;
}

// The method bodies are in this source file, so only the pairs listed here can be linked. Type and
// number belong together: double goes with 1, which isRunningQualityMode tests.
template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
