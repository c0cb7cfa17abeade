/*
 * Routes calls made on one wrapper object to the engines held in its two slot tables. Block
 * processing, MIDI and most queries read m_pCurrentEngine and fall back to a neutral value when it
 * is null, while set-up calls walk both tables. A change of engine is either immediate, through
 * selectEngine, or requested through m_pendingSwitch and carried out around one processed block.
 * Each process call therefore brackets the engine's work with beginPendingSwitch and
 * endPendingSwitch, in that order. The last part answers with constants and reaches no engine.
 */
#include "kwxFormatWrapper.h"

#include "ulxLog.h"

#include <cstring>

namespace {
// Neutral answers of forwarded queries while no engine is current.
constexpr float kNoEngineSampleRate = 44100.0f;
}

// Forward to the current engine, or answer `fallback` without one.
#define KWX_FORWARD(fallback, call)                                            \
    do {                                                                       \
        if (II_miscNativeAccess* e = m_pCurrentEngine)                         \
            return e->call;                                                    \
        return fallback;                                                       \
    } while (0)

// Without an engine the call is dropped silently. Like KWX_FORWARD it reads the atomic once into a
// local, so the null test and the call use the same pointer even if the audio thread stores
// another engine in between.
#define KWX_FORWARD_VOID(call)                                                 \
    do {                                                                       \
        if (II_miscNativeAccess* e = m_pCurrentEngine)                         \
            e->call;                                                           \
    } while (0)

// Every engine present, in the order single 0, double 0, single 1, ...
#define KWX_EVERY_ENGINE(call)                                                 \
    do {                                                                       \
        for (int i = 0; i < kEngineSlots; ++i) {                               \
            if (II_miscNativeAccess* f = m_pEngineFloat[i])                    \
                f->call;                                                       \
            if (II_miscNativeAccess* d = m_pEngineDouble[i])                   \
                d->call;                                                       \
        }                                                                      \
    } while (0)

kwxFormatWrapper::kwxFormatWrapper()
{
    // The tables are plain arrays of raw pointers with no initializer, so without this loop the
    // null tests throughout the class would read indeterminate values.
    for (int i = 0; i < kEngineSlots; ++i) {
        m_pEngineFloat[i] = nullptr;
        m_pEngineDouble[i] = nullptr;
    }
    m_pCurrentEngine = nullptr;
}

// Single lookup behind both ways of switching. A bad index, an unknown kind and an empty slot all
// come back as null, so callers need one test only.
II_miscNativeAccess* kwxFormatWrapper::slot(int index, int kind) const
{
    if (index < 0 || index >= kEngineSlots)
        return nullptr;
    if (kind == kKindFloat)
        return m_pEngineFloat[index];
    if (kind == kKindDouble)
        return m_pEngineDouble[index];
    return nullptr;
}

// Switches at once, without fades. It leaves m_pendingSwitch alone, so a request already waiting
// still takes effect at the next processed block and replaces the engine chosen here.
void kwxFormatWrapper::selectEngine(int index, int kind)
{
    KWX_SCOPE("selectEngine");
    // Only a bad index is logged. Execution goes on, and slot() repeats the range check and yields
    // null, so 128 is logged and leaves no engine current; an empty slot or unknown kind does the
    // same without a log entry.
    if (index < 0 || index >= kEngineSlots)
        KWX_LOG(ULX_LOG_ERROR, "selectEngine: engine index %d out of range", index);
    m_pCurrentEngine = slot(index, kind);
}

// Records the target only; m_pCurrentEngine changes when a process call runs. If no block is
// processed, the request stays pending.
bool kwxFormatWrapper::requestEngineSwitch(int index, int kind)
{
    // The check has to come before the encoding below, which is unambiguous only for kinds 0 and
    // 1: index 3 with kind 2 would give 8, the code of slot 4 in single precision.
    if (slot(index, kind) == nullptr) {
        KWX_LOG(ULX_LOG_ERROR, "requestEngineSwitch: no engine in slot %d of kind %d", index, kind);
        return false;
    }
    // Slot 3 in double precision becomes 3 * 2 + 1 = 7. Valid codes run from 0 to 255, so -1 is
    // free to mean no request. There is room for one request: a second one made before the next
    // block overwrites the first.
    m_pendingSwitch.store(index * 2 + kind, std::memory_order_release);
    return true;
}

// At a block boundary: the old engine fades this block out, the target fades
// its next one in; the target becomes current after the block.
int kwxFormatWrapper::beginPendingSwitch()
{
    // Read once per block and handed back to the caller, so that both halves of the switch work on
    // the same request even if another arrives meanwhile.
    const int pending = m_pendingSwitch.load(std::memory_order_acquire);
    if (pending < 0)
        return -1;
    // Reverses the encoding: 7 gives index 3 and kind 1. The slot may have been emptied since the
    // request was accepted, hence the null test below.
    II_miscNativeAccess* target = slot(pending / 2, pending % 2);
    II_miscNativeAccess* current = m_pCurrentEngine.load(std::memory_order_acquire);
    // A request for the engine that is already current schedules no fades, since the same engine
    // would be told to fade out and in. It is still returned, so endPendingSwitch clears it.
    if (target != nullptr && target != current) {
        if (current != nullptr)
            current->scheduleFadeWholeChunk(false);
        // The target does not process this block, because m_pCurrentEngine still names the old
        // engine until endPendingSwitch. The fade-in is thus scheduled ahead of the first block
        // the target gets from the wrapper.
        target->scheduleFadeWholeChunk(true);
    }
    return pending;
}

// Second half of the switch, called after the block with the value beginPendingSwitch returned.
void kwxFormatWrapper::endPendingSwitch(int pending)
{
    if (pending < 0)
        return;
    // The slot is looked up again instead of being carried over from beginPendingSwitch. If it is
    // empty by now, the old engine stays current and the request is still cleared below.
    if (II_miscNativeAccess* target = slot(pending / 2, pending % 2))
        m_pCurrentEngine.store(target, std::memory_order_release);
    // A newer request made during the block stays pending.
    int expected = pending;
    // Clears the request only if it is still the one just served. If 7 was served and 10 was
    // stored during the block, the exchange fails, 10 survives and the next block starts the
    // switch to slot 5 in single precision. A plain store of -1 would lose it.
    m_pendingSwitch.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
}

// ---- processing ------------------------------------------------------------------------

void kwxFormatWrapper::processReplacing32bit(float** inputs, float** outputs, int frames)
{
    // Must run before the engine processes, or the fade-out would miss the old engine's last
    // block.
    const int pending = beginPendingSwitch();
    // Without an engine the channel count is unknown: outputs stay untouched.
    if (II_miscNativeAccess* e = m_pCurrentEngine)
        e->processReplacing32bit(inputs, outputs, frames);
    // Runs without a current engine too, so a pending request can bring in the first engine; that
    // engine starts with the next block.
    endPendingSwitch(pending);
}

// Interleaved variant with the same switch sequence. Here the channel count is known, so a missing
// engine produces silence instead of leaving the buffer as it was.
void kwxFormatWrapper::processReplacing32bit(float* interleaved, int frames, int channels)
{
    const int pending = beginPendingSwitch();
    // The silence branch clears frames * channels floats: 512 frames of 2 channels are 1024
    // floats. Both counts are tested first because a negative int converted to size_t would become
    // a huge length, and they are widened before multiplying so the product is not formed in int.
    if (II_miscNativeAccess* e = m_pCurrentEngine)
        e->processReplacing32bit(interleaved, frames, channels);
    else if (interleaved != nullptr && frames > 0 && channels > 0)
        std::memset(interleaved, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    endPendingSwitch(pending);
}

bool kwxFormatWrapper::processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    // During a switch, messages go to the old engine until endPendingSwitch stores the target.
    KWX_FORWARD(false, processMidiMessage(status, data1, data2));
}

// ---- every engine ------------------------------------------------------------------------

bool kwxFormatWrapper::prepareProcessing()
{
    // Stops at the first engine that reports failure: engines later in the order are not asked,
    // and those before it stay prepared. With no engines at all the result is true.
    for (int i = 0; i < kEngineSlots; ++i) {
        if (m_pEngineFloat[i] != nullptr && !m_pEngineFloat[i]->prepareProcessing())
            return false;
        if (m_pEngineDouble[i] != nullptr && !m_pEngineDouble[i]->prepareProcessing())
            return false;
    }
    return true;
}

bool kwxFormatWrapper::unprepareProcessing()
{
    // Same order and same early exit as prepareProcessing, so after false some engines may not
    // have been asked.
    for (int i = 0; i < kEngineSlots; ++i) {
        if (m_pEngineFloat[i] != nullptr && !m_pEngineFloat[i]->unprepareProcessing())
            return false;
        if (m_pEngineDouble[i] != nullptr && !m_pEngineDouble[i]->unprepareProcessing())
            return false;
    }
    return true;
}

// These setters also reach engines that are not current, so a later switch lands on an engine that
// has received the same settings. The wrapper keeps no copy: an engine placed in a slot afterwards
// has not received the earlier values.
void kwxFormatWrapper::enableLimiter(bool on) { KWX_EVERY_ENGINE(enableLimiter(on)); }
void kwxFormatWrapper::setMidiAwareGlobally(bool on) { KWX_EVERY_ENGINE(setMidiAwareGlobally(on)); }
void kwxFormatWrapper::doSkipProcessing(bool fast, bool fromZero) { KWX_EVERY_ENGINE(doSkipProcessing(fast, fromZero)); }
void kwxFormatWrapper::dontSkipProcessing() { KWX_EVERY_ENGINE(dontSkipProcessing()); }
void kwxFormatWrapper::setExternalSampleRate(float rate) { KWX_EVERY_ENGINE(setExternalSampleRate(rate)); }
void kwxFormatWrapper::setChannels(int channels) { KWX_EVERY_ENGINE(setChannels(channels)); }

void kwxFormatWrapper::forcefullyRemoveModuleFromStock(const char* name)
{
    // Only slot 0 of each table receives this call; engines in slots 1 to 127 are not told.
    if (m_pEngineFloat[0] != nullptr)
        m_pEngineFloat[0]->forcefullyRemoveModuleFromStock(name);
    if (m_pEngineDouble[0] != nullptr)
        m_pEngineDouble[0]->forcefullyRemoveModuleFromStock(name);
}

// ---- current engine ------------------------------------------------------------------------

wxSize kwxFormatWrapper::getGUISize() { KWX_FORWARD(wxSize(0, 0), getGUISize()); }
kwxGenericGUI* kwxFormatWrapper::getGUI() { KWX_FORWARD(nullptr, getGUI()); }
void kwxFormatWrapper::unreferenceGUI() { KWX_FORWARD_VOID(unreferenceGUI()); }
// The three overloads stay separate so that the argument type selects the matching overload in the
// engine; funnelling them through one would convert the value.
bool kwxFormatWrapper::paramToCoreDefault(int id, float value) { KWX_FORWARD(false, paramToCoreDefault(id, value)); }
bool kwxFormatWrapper::paramToCoreDefault(int id, int value) { KWX_FORWARD(false, paramToCoreDefault(id, value)); }
bool kwxFormatWrapper::paramToCoreDefault(int id, bool value) { KWX_FORWARD(false, paramToCoreDefault(id, value)); }
// Without an engine the result is false and the reference is not written, so the caller's variable
// keeps its old content.
bool kwxFormatWrapper::paramFromCoreDefault(int id, float& value) { KWX_FORWARD(false, paramFromCoreDefault(id, value)); }
bool kwxFormatWrapper::paramFromCoreDefault(int id, int& value) { KWX_FORWARD(false, paramFromCoreDefault(id, value)); }
bool kwxFormatWrapper::paramFromCoreDefault(int id, bool& value) { KWX_FORWARD(false, paramFromCoreDefault(id, value)); }
kwxModulePanel* kwxFormatWrapper::getChainHeaderGUI() { KWX_FORWARD(nullptr, getChainHeaderGUI()); }
bool kwxFormatWrapper::setNullPreset() { KWX_FORWARD(false, setNullPreset()); }
bool kwxFormatWrapper::hasModuleTweakAbility() { KWX_FORWARD(false, hasModuleTweakAbility()); }
bool kwxFormatWrapper::openModuleTweak(kwxModulePanel* panel) { KWX_FORWARD(false, openModuleTweak(panel)); }
int kwxFormatWrapper::indexOfModuleCore(II_miscCoreAccess* core)
{
    // The fallback separates two cases: a null core gives -2, a real core that cannot be looked up
    // for want of an engine gives -1.
    KWX_FORWARD(core == nullptr ? -2 : -1, indexOfModuleCore(core));
}
bool kwxFormatWrapper::moveModule(int from, int to) { KWX_FORWARD(false, moveModule(from, to)); }
void kwxFormatWrapper::insertModuleLast(int stockIndex) { KWX_FORWARD_VOID(insertModuleLast(stockIndex)); }
void kwxFormatWrapper::deleteModule(II_miscCoreAccess* core) { KWX_FORWARD_VOID(deleteModule(core)); }
void kwxFormatWrapper::replaceModule(II_miscCoreAccess* core, int stockIndex) { KWX_FORWARD_VOID(replaceModule(core, stockIndex)); }
void kwxFormatWrapper::insertModuleAfter(II_miscCoreAccess* core, int stockIndex) { KWX_FORWARD_VOID(insertModuleAfter(core, stockIndex)); }
void kwxFormatWrapper::insertModuleBefore(II_miscCoreAccess* core, int stockIndex) { KWX_FORWARD_VOID(insertModuleBefore(core, stockIndex)); }
int kwxFormatWrapper::getCurrentModuleNumber() { KWX_FORWARD(0, getCurrentModuleNumber()); }
// Reads the current engine only, although setMidiAwareGlobally writes to all of them.
bool kwxFormatWrapper::isMidiAwareGlobally() { KWX_FORWARD(false, isMidiAwareGlobally()); }
void kwxFormatWrapper::saveSnapshotOfModules() { KWX_FORWARD_VOID(saveSnapshotOfModules()); }
wxString kwxFormatWrapper::getAboutCopyrights() { KWX_FORWARD(wxString(), getAboutCopyrights()); }
wxString kwxFormatWrapper::getAboutCredits() { KWX_FORWARD(wxString(), getAboutCredits()); }
kwxModuleCoreInfoList* kwxFormatWrapper::getAvailableCores() { KWX_FORWARD(nullptr, getAvailableCores()); }
kwxModuleCategoryList* kwxFormatWrapper::getAvailableCategories() { KWX_FORWARD(nullptr, getAvailableCategories()); }
int kwxFormatWrapper::isSplitterModule(int position) { KWX_FORWARD(0, isSplitterModule(position)); }
int kwxFormatWrapper::getCategoryFromId(const wxString& id) { KWX_FORWARD(-1, getCategoryFromId(id)); }
// Null without an engine, so a caller has to test the pointer before entering it.
wxCriticalSection* kwxFormatWrapper::getCriticalSectionGUI() { KWX_FORWARD(nullptr, getCriticalSectionGUI()); }
void kwxFormatWrapper::createNewMidiMap(int module, int paramId, int status, int dataByte)
{
    KWX_FORWARD_VOID(createNewMidiMap(module, paramId, status, dataByte));
}
bool kwxFormatWrapper::dialogMidiMap(wxWindow* parent, int module, int paramId) { KWX_FORWARD(false, dialogMidiMap(parent, module, paramId)); }
wxString kwxFormatWrapper::getProductString() { KWX_FORWARD(wxString(), getProductString()); }
float kwxFormatWrapper::getCurrentDacLevelDb() { KWX_FORWARD(0.0f, getCurrentDacLevelDb()); }
float kwxFormatWrapper::getCurrentInputLevelDb() { KWX_FORWARD(0.0f, getCurrentInputLevelDb()); }
float kwxFormatWrapper::getCurrentOutputLevelDb() { KWX_FORWARD(0.0f, getCurrentOutputLevelDb()); }
float kwxFormatWrapper::getCurrentLimiting() { KWX_FORWARD(0.0f, getCurrentLimiting()); }
wxString kwxFormatWrapper::getHelpFile() { KWX_FORWARD(wxString(), getHelpFile()); }
void kwxFormatWrapper::OnOpenAbout(wxWindow* parent) { KWX_FORWARD_VOID(OnOpenAbout(parent)); }
bool kwxFormatWrapper::selectBank(int bankId) { KWX_FORWARD(false, selectBank(bankId)); }
bool kwxFormatWrapper::loadProgram(int programId) { KWX_FORWARD(false, loadProgram(programId)); }
wxString kwxFormatWrapper::getProgramName() { KWX_FORWARD(wxString(), getProgramName()); }
void kwxFormatWrapper::setProgramName(const wxString& name) { KWX_FORWARD_VOID(setProgramName(name)); }
kwxGenericGUI* kwxFormatWrapper::createGUI(wxWindow* parent) { KWX_FORWARD(nullptr, createGUI(parent)); }
kwxModulePanel* kwxFormatWrapper::getModuleGUI(int position, kwxGenericGUI* gui) { KWX_FORWARD(nullptr, getModuleGUI(position, gui)); }
int kwxFormatWrapper::getCurrentUnitHeight() { KWX_FORWARD(0, getCurrentUnitHeight()); }
int kwxFormatWrapper::OnGetMaximumChannels() { KWX_FORWARD(0, OnGetMaximumChannels()); }
// The text fallbacks are empty literals rather than null, so callers can read them as C strings
// without a test.
const char* kwxFormatWrapper::OnGetVendor() { KWX_FORWARD("", OnGetVendor()); }
const char* kwxFormatWrapper::OnGetEffectName() { KWX_FORWARD("", OnGetEffectName()); }
int kwxFormatWrapper::getAutomatableParameters() { KWX_FORWARD(0, getAutomatableParameters()); }
// Without an engine both rate queries answer 44100, a non-zero value that can still be divided by.
float kwxFormatWrapper::getExternalSampleRate() { KWX_FORWARD(kNoEngineSampleRate, getExternalSampleRate()); }
float kwxFormatWrapper::getInternalSampleRate() { KWX_FORWARD(kNoEngineSampleRate, getInternalSampleRate()); }
void kwxFormatWrapper::setProgramName(char* name) { KWX_FORWARD_VOID(setProgramName(name)); }
void kwxFormatWrapper::getProgramName(char* buffer)
{
    // Written out by hand because the fallback has to fill the caller's buffer: a terminator in
    // the first byte makes it an empty string. The buffer needs room for at least that byte.
    if (II_miscNativeAccess* e = m_pCurrentEngine)
        e->getProgramName(buffer);
    else if (buffer != nullptr)
        buffer[0] = '\0';
}
int kwxFormatWrapper::getProgramsInBank() { KWX_FORWARD(0, getProgramsInBank()); }
const char* kwxFormatWrapper::getProgramNameIndexed(int index) { KWX_FORWARD("", getProgramNameIndexed(index)); }
// Gives -1 without an engine, which cannot be mistaken for index 0.
int kwxFormatWrapper::getCurrentProgram() { KWX_FORWARD(-1, getCurrentProgram()); }

// ---- fixed answers: callers reach the current engine itself for these ----------------------------

void kwxFormatWrapper::postCtor(int, int) {}
// From here on the answer is the same whether or not an engine is current, so a neutral result
// says nothing about the engine's real state.
kwxControlCallback* kwxFormatWrapper::getControlCallbacks() { return nullptr; }
bool kwxFormatWrapper::OnEnableBankSelectionGUI() { return false; }
void kwxFormatWrapper::applyAllOptions() {}
int kwxFormatWrapper::savePresetToBank(const wxString&, int, const wxString&, int) { return 0; }
bool kwxFormatWrapper::clearProgram(bool) { return false; }
int kwxFormatWrapper::getCurrentlySelectedBank() { return -1; }
int kwxFormatWrapper::getCurrentlySelectedPreset() { return -1; }
bool kwxFormatWrapper::exportBank() { return false; }
bool kwxFormatWrapper::importBank() { return false; }
bool kwxFormatWrapper::exportProgram(const wxString&) { return false; }
int kwxFormatWrapper::importProgram(const wxString&) { return -1; }
void kwxFormatWrapper::deleteBank(int) {}
int kwxFormatWrapper::newBank() { return -1; }
wxString kwxFormatWrapper::OnGetProgramFileSuffix() { return wxString(); }
void kwxFormatWrapper::resetNormalizeInput() {}
void kwxFormatWrapper::doNormalizeInput(bool) {}
void kwxFormatWrapper::resetNormalizeOutput() {}
void kwxFormatWrapper::doNormalizeOutput(bool) {}
// Stays false even after enableLimiter(true), since that call goes to the engines and the wrapper
// records nothing.
bool kwxFormatWrapper::isLimiterEnabled() { return false; }
kwxTextFile* kwxFormatWrapper::openOptionsFile(bool) { return nullptr; }
void kwxFormatWrapper::closeOptionsFile(kwxTextFile*) {}
void kwxFormatWrapper::setPrefBool(kwxTextFile*, const wxString&, bool) {}
void kwxFormatWrapper::setPrefBool(const wxString&, bool) {}
// The caller's default is ignored: the answer is false even when the default is true.
bool kwxFormatWrapper::getPrefBool(kwxTextFile*, const wxString&, bool) { return false; }
bool kwxFormatWrapper::getPrefBool(const wxString&, bool) { return false; }
void kwxFormatWrapper::setPref(kwxTextFile*, const wxString&, unsigned int) {}
// Answers the largest 32-bit unsigned value, not the default passed in.
unsigned int kwxFormatWrapper::getPref(kwxTextFile*, const wxString&, unsigned int) { return 4294967295u; }
void kwxFormatWrapper::setPref(kwxTextFile*, const wxString&, const wxString&) {}
wxString kwxFormatWrapper::getPref(kwxTextFile*, const wxString&, const wxString&) { return wxString(); }
bool kwxFormatWrapper::hasSubModules() { return false; }
// Points to a member of the wrapper, so it is not null, must not be deleted by the caller and is
// valid only while the wrapper lives.
kwxAutoParamList* kwxFormatWrapper::getAutoParamList() { return &m_emptyAutoParamList; }
wxString kwxFormatWrapper::getAutoParameterName(kwxAutoParamPosition) { return wxString(); }
float kwxFormatWrapper::getAutoParameterValue(int) { return 0.0f; }
// The two reference arguments are not written; callers must look at the result before using them.
bool kwxFormatWrapper::getAutoParamMidiMap(kwxAutoParamPosition, int&, int&) { return false; }
wxString kwxFormatWrapper::getAutoParamSubModuleName(kwxAutoParamPosition) { return wxString(); }
int kwxFormatWrapper::getAutoParamSubModuleNumber(kwxAutoParamPosition) { return -1; }
AUTO_PARAMETER_INFO* kwxFormatWrapper::getAutomatableParameterInfo(int) { return nullptr; }
bool kwxFormatWrapper::automationToHost(int, float) { return false; }
bool kwxFormatWrapper::automationToHost(int, bool) { return false; }
bool kwxFormatWrapper::automationToHost(int, int) { return false; }
float kwxFormatWrapper::getHostAutomationFloat_0_1_Now(int) { return 0.0f; }
float kwxFormatWrapper::getHostAutomationFloat_Now(int) { return 0.0f; }
bool kwxFormatWrapper::setPluginAutomationFloat_0_1(int, float) { return false; }
bool kwxFormatWrapper::setPluginAutomationFloat(int, float) { return false; }
void kwxFormatWrapper::beginEditGesture() {}
void kwxFormatWrapper::endEditGesture() {}
bool kwxFormatWrapper::setPreset(char*, int, bool) { return false; }
// Neither the block pointer nor the size is written, so both are meaningless after false.
bool kwxFormatWrapper::getPreset(char**, int*) { return false; }
bool kwxFormatWrapper::setBank(char*, int) { return false; }
bool kwxFormatWrapper::getBank(char**, int*) { return false; }
void kwxFormatWrapper::startPresetTimer() {}
bool kwxFormatWrapper::testPresetTimerTooClose(int) { return false; }
void kwxFormatWrapper::OnStartStream() {}
void kwxFormatWrapper::OnStopStream() {}
void kwxFormatWrapper::SayCPU(float) {}
bool kwxFormatWrapper::isRunningQualityMode() { return false; }
II_miscCoreAccess* kwxFormatWrapper::findFirstModule(char*) { return nullptr; }
int kwxFormatWrapper::findFirstFromStock(char*) { return -1; }
void kwxFormatWrapper::filterFrameMenu(wxMenuBar*) {}
void kwxFormatWrapper::processCustomMenuCommand(int) {}
kwxPresetManager* kwxFormatWrapper::getPresetManager() { return nullptr; }
// Does not pass the fade on; beginPendingSwitch schedules fades on the engines directly.
void kwxFormatWrapper::scheduleFadeWholeChunk(bool) {}
