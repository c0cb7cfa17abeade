// Programs and banks: the program state block (write and validating read),
// the selection of a bank and a program, saving, clearing, export and import
// through the shared preset manager, and the preset timer.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxFormatWrapper.h"
#include "kwxGuiThreadPost.h"
#include "kwxModulePanelBridge.h"
#include "kwxMessage.h"
#include "kwxPresetManager.h"
#include "kwxProgramBlock.h"
#include "kwxProgramModuleIO.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <cstring>
#include <string>
#include <vector>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace {

// Hosts hand getProgramName a buffer of this many bytes (name and zero).
constexpr std::size_t kHostProgramNameBytes = 24;
// Size of the static buffer behind getProgramNameIndexed(): up to 127 bytes of UTF-8 text and the
// terminating zero.
constexpr std::size_t kIndexedNameBytes = 128;

// UTF-8 of text cut at a character boundary to fit capacity bytes with the
// terminating zero.
void copyBounded(const wxString& text, char* out, std::size_t capacity)
{
    // Lengths here are bytes, not characters. capacity must be at least 1: it is unsigned, so
    // capacity - 1 would wrap for 0.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::size_t n = utf8.length();
    if (n > capacity - 1) {
        // Example with capacity 24: 22 ASCII letters and a two-byte "é" make 24 bytes, so n starts
        // at 23. Byte 23 is the second half of the "é", n drops to 22, byte 22 is a lead byte and
        // the loop stops. The "é" is left out whole.
        n = capacity - 1;
        // Never split a multi-byte character.
        while (n > 0 && (static_cast<unsigned char>(utf8.data()[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, utf8.data(), n);
    out[n] = '\0';
}

} // namespace

// ---- the program state block ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPreset(char** block, int* size)
{
    // On the audio thread, processing is skipped for the length of the call, and OnGetPreset()
    // raises the skip once more because it is passed true. Each raise has its own release, so the
    // pairs must stay balanced. On another thread the audio goes on, and the engine lock in
    // OnGetPreset() alone guards the collection.
    KWX_SCOPE("getPreset");
    if (callerIsAudioThread()) {
        KWX_LOG(ULX_LOG_VERBOSE, "Thread is critical (%d). Will skip processing during getPreset",
                static_cast<int>(wxThread::GetCurrentId()));
        doSkipProcessing(false, false);
        const bool ok = OnGetPreset(block, size, true);
        dontSkipProcessing();
        return ok;
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Thread (%d) is not critical (%d). Will not skip processing.",
            static_cast<int>(wxThread::GetCurrentId()), audioThreadId.load());
    return OnGetPreset(block, size, false);
}

// Copies the engine's state into a local kwxProgramState and turns that into a block. The caller
// owns the block and releases it with delete[], as savePresetToBank() does. Null out-pointers are
// refused before anything is touched, and a null block from the writer is reported as false.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnGetPreset(char** block, int* size, bool skip)
{
    KWX_SCOPE("OnGetPreset");
    if (block == nullptr || size == nullptr)
        return false;
    if (skip)
        doSkipProcessing(false, false);
    kwxProgramState state;
    {
        // Only the collection runs under the lock; the block is assembled after it.
        kwxEngineLockHold hold(engineLock);
        // Checked against the chain before it is copied and under the same lock, so that the
        // stored map and the stored modules describe one and the same chain.
        verifyParamMap(automationMap, moduleChain);
        state.inputLevelDb = static_cast<float>(inputLevelDb);
        state.outputLevelDb = static_cast<float>(outputLevelDb);
        state.monoProcessing = monoProcessing.load();
        state.automationMap.assign(automationMap.begin(), automationMap.end());
        state.modules.reserve(moduleChain.size());
        for (Module* m : moduleChain)
            state.modules.push_back(kwxCollectProgramModule(m));
    }
    *block = kwxProgramBlock::write(state, size, getEditionFileformatTag());
    KWX_LOG(ULX_LOG_VERBOSE, "Total preset size generated was %d bytes", *size);
    if (skip)
        dontSkipProcessing();
    return *block != nullptr;
}

// Loads a block and settles what happens to the selection. A program from outside the bank matches
// no stored program, so the current id becomes -1. With fromInternalBank set, the id is left to
// the caller, as loadProgram() does. A refused block changes neither the chain nor the selection.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPreset(char* block, int size, bool fromInternalBank)
{
    doSkipProcessing(true, false);
    const bool ok = OnSetPreset(block, size, fromInternalBank);
    if (ok && !fromInternalBank) {
        KWX_LOG(ULX_LOG_STATUS, "The loaded program did not originate from our internal bank. Resetting "
                                "m_programBank.iCurrentProgram");
        m_programBank.iCurrentProgram = -1;
    }
    dontSkipProcessing();
    return ok;
}

// Goes straight to OnSetPreset(), so unlike setPreset() it leaves iCurrentProgram alone. A caller
// that wants no program selected has to reset it, as clearProgram() does.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setNullPreset()
{
    return OnSetPreset(nullptr, 0, true);
}

// Works in two stages: the block is parsed into a local state, then the chain is replaced from
// that state under the lock. The unnamed flag has no effect here; the selection is the business of
// the callers.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnSetPreset(char* data, int length, bool)
{
    KWX_SCOPE("OnSetPreset");
    // Program bytes come from hosts, files and MIDI: the whole block is
    // checked before the chain is touched, so a bad one changes nothing.
    kwxProgramState state;
    // The reader gets the edition check as a callback, so this class decides which format tags are
    // accepted.
    const kwxProgramBlock::Result r = kwxProgramBlock::read(
        data, length, state, [this](const char* tag) { return isAcceptableEditionFileformatTag(tag); });
    if (!kwxProgramBlock::succeeded(r)) {
        KWX_LOG(ULX_LOG_WARNING, "This is not a preset we can read! Is it a bank? (%s)", kwxProgramBlock::describe(r));
        return false;
    }
    // Raised before the lock is requested and released after the inner braces have given the lock
    // back, so the audio thread is told to skip for the whole rebuild.
    doSkipProcessing(true, false);
    {
        kwxEngineLockHold hold(engineLock);
        // Works on the old map together with the old chain, so it has to run before automationMap
        // is overwritten below.
        deleteCurrentModules(automationMap, moduleChain);
        setChainHeaderLevelDb(state.inputLevelDb, true, true);
        setChainHeaderLevelDb(state.outputLevelDb, false, true);
        monoProcessing = false;
        automationMap.assign(state.automationMap.begin(), state.automationMap.end());
        rebuildMidiLookup();
        bool skipped = false;
        // Counts the modules really created, not the records read. With records A, an unknown X,
        // and B, A gets number 1 and B gets 2, although B was stored third. This shift is why the
        // map is rebuilt further down.
        int number = 1;
        for (const kwxProgramModule& record : state.modules) {
            Module* m = createNewModule(record.name.c_str());
            // A module that cannot be created does not fail the load: the remaining records are
            // still applied and the method returns true.
            if (m == nullptr) {
                skipped = true;
                continue;
            }
            // The stored values are applied before prepare(), and the module joins the chain after
            // both, so moduleChain receives only modules that are already set up.
            kwxApplyProgramModule(m, record, state.version, number);
            m->prepare();
            moduleChain.push_back(m);
            ++number;
        }
        // A program without records runs no prepare() in the loop above, so the engine is prepared
        // here instead.
        if (state.modules.empty())
            prepareProcessing();
        if (skipped) {
            // The stored entries' chain indices no longer match.
            clearParamMap(automationMap, moduleChain, -1);
            enumerateParamMap(automationMap, moduleChain, -1);
            verifyParamMap(automationMap, moduleChain);
        }
        // Comes last, when the chain and the map have their final form, and still under the lock.
        refreshModuleConfiguration(false);
    }
    dontSkipProcessing();
    return true;
}

// ---- whole banks ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setBank(char* block, int size)
{
    kwxEngineLockHold hold(engineLock);
    // Only checked: adopting a host's bank chunk as a new bank on every state
    // restore would fill the bank folder with copies.
    return kwxBankFile::checkBankBlock(block, size);
}

// Hands out a new array that the caller owns, even when there is no manager or no bank content:
// the array then has zero elements, *size is 0 and the result is still true. Callers tell an empty
// answer by the size.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getBank(char** block, int* size)
{
    if (block == nullptr || size == nullptr)
        return false;
    kwxEngineLockHold hold(engineLock);
    kwxSafeStorage<char> storage;
    const bool ok = presetManager != nullptr && presetManager->getBankContent(getCurrentlySelectedBank(), &storage);
    const int n = ok ? storage.size : 0;
    *block = new char[static_cast<std::size_t>(n)];
    // storage.data may not point to anything when nothing was fetched, and memcpy must not be
    // given a null pointer even for zero bytes.
    if (n > 0)
        std::memcpy(*block, storage.data, static_cast<std::size_t>(n));
    *size = n;
    return true;
}

// ---- selection, loading and saving ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnEnableBankSelectionGUI()
{
    return true;
}

// Changes the selection without loading a program: the modules in the chain stay as they are.
// newBank() and importBank() pass their result straight in, so an id that checkBankID() rejects
// ends here with a log line and an unchanged selection.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::selectBank(int bankId)
{
    kwxEngineLockHold hold(engineLock);
    if (presetManager == nullptr || !presetManager->checkBankID(bankId)) {
        KWX_LOG(ULX_LOG_ERROR, "Bank %d does not exist", bankId);
        return false;
    }
    // Program ids count within one bank. With bank 2 and program 5 selected, selecting bank 2
    // again keeps program 5, while selecting bank 3 leaves -1.
    if (bankId != m_programBank.iCurrentBank)
        m_programBank.iCurrentProgram = -1;
    m_programBank.iCurrentBank = bankId;
    OnLoadBank();
    return true;
}

// Loads a program of the selected bank. An id of -1 is a request to do nothing: it returns true
// and keeps chain, selection and name.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::loadProgram(int programId)
{
    KWX_LOG(ULX_LOG_STATUS, "Setting program through id = %d", programId);
    if (programId == -1) {
        KWX_LOG(ULX_LOG_WARNING, "loadProgram canceled; iPresetID == -1");
        return true;
    }
    // Held from the fetch to the estimate: a load on another thread must not
    // free the modules that the hooks below walk. The skip raised first tells
    // the audio thread that a rebuild holds the lock, so that it does not
    // poll for it.
    struct Skip
    {
        // Raised by the constructor and released by the destructor, so every way out is covered.
        // Because skip is declared before hold, the lock is given back first and the skip ends
        // after it; swapping the two declarations would reverse that.
        explicit Skip(kwxcGenericNative& e) : engine(e) { engine.doSkipProcessing(true, false); }
        ~Skip() { engine.dontSkipProcessing(); }
        kwxcGenericNative& engine;
    } skip(*this);
    kwxEngineLockHold hold(engineLock);
    kwxSafeStorage<char> storage;
    BANK_FILE_PROGRAM_HEADER header;
    const bool found = presetManager != nullptr &&
                       presetManager->getPresetContent(getCurrentlySelectedBank(), programId, &storage, &header);
    // A program that was not found becomes a null block of length 0. The true passed to
    // setPreset() keeps it away from iCurrentProgram, which is set below from both found and ok.
    const int n = found ? header.dataLength.getNative() : 0;
    bool ok = setPreset(n > 0 ? storage.data : nullptr, n, true);
    // A failed load leaves no program selected, so a later save cannot
    // overwrite the old program with what is loaded now.
    if (found && ok) {
        m_programBank.iCurrentProgram = programId;
    } else {
        m_programBank.iCurrentProgram = -1;
        ok = false;
    }
    // Uses the selection just settled above, and runs before OnLoadProgram() so that the hook
    // already sees the new name.
    if (presetManager != nullptr)
        setProgramName(presetManager->getPresetName(getCurrentlySelectedBank(), getCurrentlySelectedPreset()));
    OnLoadProgram();

    // Load estimate, a log line only.
    double load = 0.0;
    bool known = true;
    // One module without a benchmark entry would make the sum too low, so the loop stops and no
    // estimate is logged.
    for (Module* m : moduleChain) {
        const BENCHMARK_STRUCT* entry = benchmarkTable.find(m->getName());
        if (entry == nullptr) {
            known = false;
            break;
        }
        const double figure = m->getCurrentProcessingChannels() == 1 ? entry->mono : entry->stereo;
        // The figure works as microseconds per sample. An entry of 0.5 at 48000 Hz adds 0.5 *
        // 48000 / 1000000 = 0.024, logged as 2.40 %.
        load += figure * getInternalSampleRate() / 1000000.0;
    }
    if (known)
        KWX_LOG(ULX_LOG_STATUS, "Estimated CPU load for this preset is %.2f %%", load * 100.0);
    return ok;
}

// Stores the current chain as a program and returns its id, or a negative value on failure. The
// block from getPreset() belongs to this method and is freed once the manager has returned.
template <typename T, int Q>
int kwxcGenericNative<T, Q>::savePresetToBank(const wxString& bankName, int bankId, const wxString& programName,
                                              int programId)
{
    if (presetManager == nullptr)
        return -1;
    char* block = nullptr;
    int size = 0;
    if (!getPreset(&block, &size))
        return -1;
    const int result = presetManager->savePresetToBank(bankName, bankId, programName, programId, block, size);
    delete[] block;
    // A refused save keeps the former selection.
    if (result >= 0)
        m_programBank.iCurrentProgram = result;
    return result;
}

// With chainOnly the chain is emptied while the stored program and the selection stay. Otherwise
// the stored program is removed first, by saving a null block of size 0 over it, and the chain is
// emptied after that succeeded. With nothing selected the chain is still emptied, but the result
// is false because no stored program was removed.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::clearProgram(bool chainOnly)
{
    // OnSetPreset() takes the same lock again on this thread, so holds have to be able to nest.
    // loadProgram() depends on this too.
    kwxEngineLockHold hold(engineLock);
    if (!chainOnly) {
        if (m_programBank.iCurrentProgram == -1 || m_programBank.iCurrentBank == -1) {
            OnSetPreset(nullptr, 0, true);
            return false;
        }
        // A refused removal (a factory bank) keeps the chain and the selection.
        if (presetManager == nullptr ||
            presetManager->savePresetToBank(wxString(), m_programBank.iCurrentBank, wxString(),
                                            m_programBank.iCurrentProgram, nullptr, 0) < 0)
            return false;
        m_programBank.iCurrentProgram = -1;
    }
    OnSetPreset(nullptr, 0, true);
    return true;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentlySelectedBank()
{
    return m_programBank.iCurrentBank;
}

// -1 means that no stored program stands for the chain, for instance after a change of bank, a
// failed load or a program from outside the bank.
template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentlySelectedPreset()
{
    return m_programBank.iCurrentProgram;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentProgram()
{
    KWX_LOG(ULX_LOG_STATUS, "Returning getCurrentProgram = %d", m_programBank.iCurrentProgram);
    return m_programBank.iCurrentProgram;
}

// ---- banks ----

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deleteBank(int)
{
    kwxEngineLockHold hold(engineLock);
    if (presetManager == nullptr)
        return;
    // The bank that goes is the selected one; the argument is not used. A result of 0 or more is
    // the id of the bank to select next.
    const int next = presetManager->deleteBank(m_programBank.iCurrentBank);
    // Refused (a factory bank, a failed removal): the selection stays.
    if (next < 0)
        return;
    // The old program id belonged to the removed bank. The loaded modules are not touched and keep
    // their settings.
    m_programBank.iCurrentProgram = -1;
    m_programBank.iCurrentBank = next;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::newBank()
{
    kwxEngineLockHold hold(engineLock);
    if (presetManager == nullptr)
        return -1;
    const int id = presetManager->newBank();
    // A failed creation needs no test here: selectBank() refuses an invalid id and keeps the
    // selection, and the caller gets the same id back.
    selectBank(id);
    return id;
}

// ---- export and import ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::exportBank()
{
    // The result tells whether a bank was selected, not whether a file was written: a cancelled
    // dialog and a failed write return true as well, and the write's outcome is shown in a
    // message.
    const int bankId = getCurrentlySelectedBank();
    if (bankId < 0) {
        kwxMessage(wxOK, "The export function saves the bank currently selected\nin the drop down list, and currently "
                         "there is none.");
        return false;
    }
    const wxString path = OnSelectFile(true, "bank", wxString::Format("Exporting bank ID %d...", bankId));
    if (!path.empty() && presetManager != nullptr) {
        wxFileName name(path);
        // Replaces whatever extension was typed: "mine" and "mine.txt" both become "mine.bank".
        // The messages show this final path.
        name.SetExt("bank");
        // The player is told where the file went (the dialog starts in the home folder).
        const std::string target(name.GetFullPath().utf8_str());
        if (presetManager->exportBank(bankId, name.GetFullPath()))
            kwxMessage(wxOK, "The bank was saved as:\n%s", target.c_str());
        else
            kwxMessage(wxOK | wxICON_ERROR, "Could not save file:\n%s", target.c_str());
    }
    return true;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::importBank()
{
    const wxString path = OnSelectFile(false, "bank", "Importing bank");
    if (!path.empty() && presetManager != nullptr)
        selectBank(presetManager->importBank(path));
    return true;
}

// Exports the program as stored in the bank, not the chain with its unsaved changes. Unlike
// exportBank(), it returns true only when the file was written.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::exportProgram(const wxString& suffix)
{
    const int bankId = getCurrentlySelectedBank();
    const int programId = getCurrentlySelectedPreset();
    if (programId < 0 || bankId < 0) {
        kwxMessage(wxOK, "The export function saves the preset currently selected\nin the drop down list, and "
                         "currently there is none.\nTo export the preset currently in your GUI,\nplease save it to a "
                         "bank first.");
        return false;
    }
    const wxString path = OnSelectFile(true, suffix, wxString::Format("Exporting program ID %d...", programId));
    if (path.empty() || presetManager == nullptr)
        return false;
    wxFileName name(path);
    name.SetExt(suffix);
    const std::string target(name.GetFullPath().utf8_str());
    if (!presetManager->exportPreset(bankId, programId, name.GetFullPath())) {
        kwxMessage(wxOK | wxICON_ERROR, "Could not save file:\n%s", target.c_str());
        return false;
    }
    kwxMessage(wxOK, "The program was saved as:\n%s", target.c_str());
    return true;
}

// Stores a program file in the selected bank and returns its id, or a negative value. It neither
// loads the program nor changes the selection; a caller that wants to hear it passes the id to
// loadProgram().
template <typename T, int Q>
int kwxcGenericNative<T, Q>::importProgram(const wxString& suffix)
{
    if (presetManager == nullptr || !presetManager->maySaveToThisBank(getCurrentlySelectedBank()))
        return -1;
    // The target is the position to overwrite, or -1 for a new one. With nothing selected it is -1
    // already, so the question is not asked.
    int target = getCurrentlySelectedPreset();
    if (target >= 0) {
        const int answer = kwxMessage(wxYES_NO, "Replace current preset?\n\nPress No to import preset into an empty "
                                                "position,\nor Yes to replace the current preset.");
        if (answer == wxNO)
            target = -1;
        else if (answer != wxYES)
            return -1; // closed or Escape: no import, nothing replaced
    }
    const wxString path = OnSelectFile(false, suffix, wxString::Format("Importing program as new ID %d...", target));
    if (path.empty())
        return -1;
    BANK_FILE_PROGRAM_HEADER header;
    std::vector<char> data;
    switch (kwxBankFile::readProgramFile(path, &header, &data)) {
    case kwxBankFile::kProgramFileOk:
        break;
    case kwxBankFile::kProgramFileWrongVersion:
        kwxMessage(wxOK | wxICON_ERROR, "Wrong file format version.");
        return -1;
    case kwxBankFile::kProgramFileCorrupt:
        kwxMessage(wxOK | wxICON_ERROR, "File is corrupt.");
        return -1;
    default:
        return -1;
    }
    // The program takes the name kept in the file's header, whatever the file itself is called.
    // The field's size is passed along to bound the read.
    return presetManager->savePresetToBank(wxString(), getCurrentlySelectedBank(),
                                           storage2string(header.name, sizeof header.name), target, data.data(),
                                           static_cast<int>(data.size()));
}

// An empty string stands both for a cancelled dialog and for a dialog that could not be shown, so
// callers test path.empty() alone. Under the engine lock a modal dialog would block the engine for
// as long as it stays open.
template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::OnSelectFile(bool saving, const wxString& suffix, const wxString& heading)
{
    // A modal selector belongs to the GUI thread, outside the engine lock.
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (m_pGUI == nullptr || hooks.selectFile == nullptr || !kwxIsGuiThread() || kwxIsEngineLockHeld())
        return wxString();
    return hooks.selectFile(m_pGUI, saving, wxGetHomeDir(), suffix, heading);
}

// ---- program names for hosts ----

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setProgramName(char* name)
{
    // The bytes are read as UTF-8; a null pointer clears the name.
    currentProgramName = name != nullptr ? wxString::FromUTF8(name) : wxString();
}

// The buffer must have room for 24 bytes. Longer names arrive as at most 23 bytes of text, cut by
// copyBounded().
template <typename T, int Q>
void kwxcGenericNative<T, Q>::getProgramName(char* buffer)
{
    // The interface passes no capacity: cut to what hosts provide.
    if (buffer != nullptr)
        copyBounded(currentProgramName, buffer, kHostProgramNameBytes);
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getProgramsInBank()
{
    return presetManager != nullptr ? presetManager->getPresetsInBank(m_programBank.iCurrentBank) : 0;
}

// The buffer is shared by all engines of the same precision, so a caller has to copy the text
// before any of them asks for another name. Without a manager the result is an empty string, not
// null.
template <typename T, int Q>
const char* kwxcGenericNative<T, Q>::getProgramNameIndexed(int index)
{
    // One buffer per precision, valid until the next call.
    static char cProgramNameStatic[kIndexedNameBytes];
    const wxString name =
        presetManager != nullptr ? presetManager->getPresetName(m_programBank.iCurrentBank, index) : wxString();
    copyBounded(name, cProgramNameStatic, sizeof cProgramNameStatic);
    return cProgramNameStatic;
}

// ---- preset timer and start-up ----

template <typename T, int Q>
void kwxcGenericNative<T, Q>::startPresetTimer()
{
    presetTimer.start();
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::testPresetTimerTooClose(int milliseconds)
{
    return presetTimer.isTooClose(milliseconds);
}

// In both arguments -1 means "not given". For an LV2 host, (-1, -1) selects the first bank and
// loads nothing, while (2, -1) selects bank 2 and loads its program 0, because a forced value
// switches the restraint off.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::selectStartProgram(int bank, int program)
{
    const wxString format = formatWrapper != nullptr ? formatWrapper->OnGetFormatType() : wxString();
    // Audio Unit and LV2 hosts restore a state of their own after start-up
    // (the LV2 form loads the first program itself when none comes).
    const bool hostRestores = format.StartsWith("AU") || format == "LV2";
    KWX_LOG(ULX_LOG_STATUS, "We are a %s", static_cast<const char*>(format.utf8_str()));
    KWX_LOG(ULX_LOG_STATUS, "Program built %s", __DATE__);
    // Stays -1 without a manager, which ends the start-up further down unless a bank was forced.
    const int firstBank = presetManager != nullptr ? presetManager->getFirstAvailableBankID() : -1;
    if (hostRestores && bank == -1 && program == -1) {
        KWX_LOG(ULX_LOG_STATUS, "We are an %s plugin, and are asked to use a default preset. This will not be "
                                "allowed, in case the host restores its own state after start-up.",
                static_cast<const char*>(format.utf8_str()));
        if (firstBank >= 0)
            selectBank(firstBank);
        return;
    }
    KWX_LOG(ULX_LOG_STATUS, "Asked to set default preset: %d %d", bank, program);
    if (bank == -1)
        bank = firstBank;
    else
        KWX_LOG(ULX_LOG_STATUS, "Forcing bank %d on startup", bank);
    if (program == -1)
        program = 0;
    else
        KWX_LOG(ULX_LOG_STATUS, "Forcing program %d on startup", program);
    // Without any bank there is nothing to load: the chain stays empty.
    if (bank < 0)
        return;
    // A forced bank that does not exist loads nothing and does not fall back to the first bank. If
    // the program is missing, loadProgram() leaves none selected.
    if (selectBank(bank))
        loadProgram(program);
}

// The member templates are defined in this source file, so other sources can link only to the
// combinations instantiated here. A further sample type or second argument needs its own line.
template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
