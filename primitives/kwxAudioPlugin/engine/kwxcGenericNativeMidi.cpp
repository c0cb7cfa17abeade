// MIDI handling: short messages on any channel go to the learn dialog while it
// is shown, otherwise to every module, then to the MIDI assignments held in the
// automation map. Messages may arrive on the audio or a host thread: values
// are applied in place under the engine lock, panel refreshes and program
// loads are handed to the GUI thread through lock-free flags it drains.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxGuiThreadPost.h"
#include "kwxModulePanelBridge.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <memory>

namespace {
constexpr unsigned char kTypeMask = 0xF0;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kProgramChange = 0xC0;
constexpr float kDataMax = 127.0f;
// Made at load time: the MIDI thread may be the audio thread.
const wxString kToggleCheck("enabling or disabling controls");
} // namespace

template <typename T, int Q>
typename kwxcGenericNative<T, Q>::Module* kwxcGenericNative<T, Q>::mapOwner(const AUTO_PARAMETER_MAP& entry)
{
    if (entry.iModule < 0 || entry.iModule >= static_cast<int>(moduleChain.size()))
        return nullptr;
    return moduleChain[static_cast<std::size_t>(entry.iModule)];
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    if (callerIsAudioThread()) {
        ulxLogRealtimeScope realtimeLog;
        // The audio thread never waits for a load or an edit: the message
        // waits for the next block instead.
        kwxEngineLockTry hold(engineLock);
        if (!hold.owned()) {
            deferMidiMessage(status, data1, data2);
            return true;
        }
        return handleMidiMessage(status, data1, data2);
    }
    kwxEngineLockHold hold(engineLock);
    return handleMidiMessage(status, data1, data2);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::handleMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    KWX_LOG(ULX_LOG_STATUS, "Incoming Midi message: Status: %d, A: %d, B: %d", status, data1, data2);
    if (midiMapDialog != nullptr)
        return midiMapDialog->processMidiMessage(status, data1, data2) != 0;
    return OnProcessMidiMessage(status, data1, data2);
}

namespace {
// A deferred message packed in one int; the flag says its program load was
// already asked for.
constexpr int kLoadPosted = 1 << 24;
} // namespace

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deferMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    // A program change is asked for at once (that needs no lock), so that a
    // host's worker scheduled for it finds the load waiting.
    int packed = (status << 16) | (data1 << 8) | data2;
    if ((status & kTypeMask) == kProgramChange && !midiLearnOpen.load(std::memory_order_acquire)) {
        postProgramLoad(data1);
        packed |= kLoadPosted;
    }
    deferredMidi.push(packed);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deferHostAutomation(int index, float value, bool normalised)
{
    if (index < 0 || index >= kDeferredAutomation)
        return;
    deferredAutomationValue[index].store(value, std::memory_order_relaxed);
    deferredAutomationState[index].store(normalised ? 1 : 2, std::memory_order_release);
    deferredAutomationWaiting.store(true, std::memory_order_release);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::replayDeferredControl()
{
    int packed = 0;
    while (deferredMidi.pop(packed)) {
        const auto status = static_cast<unsigned char>((packed >> 16) & 0xFF);
        const auto data1 = static_cast<unsigned char>((packed >> 8) & 0xFF);
        const auto data2 = static_cast<unsigned char>(packed & 0xFF);
        if ((packed & kLoadPosted) != 0) {
            // Its load is already on its way; the modules still hear it.
            for (Module* module : moduleChain)
                module->OnProcessMidiMessage(status, data1, data2);
            continue;
        }
        handleMidiMessage(status, data1, data2);
    }
    if (!deferredAutomationWaiting.exchange(false, std::memory_order_acquire))
        return;
    for (int i = 0; i < kDeferredAutomation; ++i) {
        const unsigned char state = deferredAutomationState[i].exchange(0, std::memory_order_acquire);
        if (state != 0)
            applyHostAutomation(i, deferredAutomationValue[i].load(std::memory_order_relaxed), state == 1);
    }
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnProcessMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    // processMidiMessage holds the engine lock: taking it again would double
    // the cost of every message.
    for (Module* module : moduleChain)
        module->OnProcessMidiMessage(status, data1, data2);

    const unsigned char type = status & kTypeMask;
    if (type == kNoteOn && data2 == 0)
        return true;
    if (type == kProgramChange) {
        postProgramLoad(data1);
        return true;
    }
    midiLookup.forEachMatch(status, data1, [this, data2](const AUTO_PARAMETER_MAP& entry) {
        applyMidiEntry(entry, data2);
    });
    return true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::rebuildMidiLookup()
{
    kwxEngineLockHold hold(engineLock);
    midiLookup.rebuild(automationMap);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::applyMidiEntry(const AUTO_PARAMETER_MAP& entry, unsigned char data2)
{
    // Entries come from program bytes too: only real owners and records are used.
    const AUTO_PARAMETER_INFO* info = paramInfo.get(entry.iParamId);
    const bool header = entry.iModule < 0;
    Module* module = mapOwner(entry);
    if (info == nullptr || (!header && module == nullptr))
        return;
    const int id = entry.iParamId;
    switch (paramInfo.kind(id)) {
    case KWX_PARAM_KIND_FLOAT: {
        const float value = info->fMin + (info->fMax - info->fMin) * (static_cast<float>(data2) / kDataMax);
        if (header)
            paramToCoreDefault(id, value);
        else
            module->paramToCore(id, value);
        break;
    }
    case KWX_PARAM_KIND_BOOL: {
        // Every matching message toggles; the value byte plays no part.
        bool on = false;
        if (header) {
            paramFromCoreDefault(id, on);
            paramToCoreDefault(id, !on);
        } else {
            module->paramFromCore(id, on);
            module->paramToCore(id, !on);
            module->checkGuardBytes(kToggleCheck);
        }
        break;
    }
    default:
        // Whole-number parameters do not follow MIDI; the panel is refreshed.
        break;
    }
    if (header)
        refreshChainHeader();
    else
        module->refreshGUI(); // posts to the GUI thread
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::postProgramLoad(int programId)
{
    // Inside a host's process call the load never runs, even on the thread
    // that made the engine (a host may run its first blocks there).
    if (kwxIsGuiThread() && !ulxLogOnRealtimeThread()) {
        loadProgram(programId);
        return;
    }
    // Maybe the audio thread: no lock, no allocation.
    pendingPrograms.push(programId);
    programRequest.raise();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::runPendingProgramLoad()
{
    int programId = -1;
    while (pendingPrograms.pop(programId)) {
        if (!kwxIsGuiThread()) {
            loadProgram(programId); // a host's worker thread
            continue;
        }
        // Under an open editor the load waits until the modal windows have
        // closed; the engine may be gone by then.
        std::weak_ptr<int> alive = lifeToken;
        kwxRunOutsideModal([this, alive, programId] {
            if (alive.lock() != nullptr)
                loadProgram(programId);
        });
    }
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::createNewMidiMap(int module, int paramId, int status, int dataByte)
{
    if (paramId < 0 || paramId >= kwxParamKindTable::kRecords)
        return;
    if (status != -1)
        status &= kTypeMask;
    kwxEngineLockHold hold(engineLock);
    for (AUTO_PARAMETER_MAP& entry : automationMap) {
        if (entry.iModule == module && entry.iParamId == paramId) {
            entry.iMidiStatus = status;
            entry.iMidiByteA = dataByte;
            rebuildMidiLookup();
            KWX_LOG(ULX_LOG_VERBOSE, "Updating mappable parameter. Module %d, Param %d.", module, paramId);
            return;
        }
    }
    automationMap.push_back(AUTO_PARAMETER_MAP{module, paramId, status, dataByte});
    rebuildMidiLookup();
    KWX_LOG(ULX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", module, paramId);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::dialogMidiMap(wxWindow* parent, int module, int paramId)
{
    const kwxMidiLearnDialogFactory factory = kwxGetMidiLearnDialogFactory();
    if (factory == nullptr) {
        KWX_LOG(ULX_LOG_WARNING, "No MIDI map dialog available");
        return false;
    }
    std::unique_ptr<kwxMidiLearnDialog> dialog(factory(parent, this, module, paramId));
    if (dialog == nullptr)
        return false;
    {
        kwxEngineLockHold hold(engineLock);
        midiMapDialog = dialog.get();
        midiLearnOpen.store(true, std::memory_order_release);
    }
    dialog->showModal();
    {
        kwxEngineLockHold hold(engineLock);
        midiMapDialog = nullptr;
        midiLearnOpen.store(false, std::memory_order_release);
    }
    return true;
}

template <typename T, int Q>
kwxMidiLearnDialog* kwxcGenericNative<T, Q>::getMidiMapDialog()
{
    kwxEngineLockHold hold(engineLock);
    return midiMapDialog;
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
