// The engine's reach into the options file, and the operations whose layers
// are not part of this engine yet (programs and banks, host automation, MIDI
// maps, the GUI and its dialogs): each of those gives the neutral answer of an
// engine without that layer, nothing stored and nothing found.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxOptionsFile.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

template <typename T, int Q>
kwxGenericGUI* kwxcGenericNative<T, Q>::getGUI()
{
    return m_pGUI;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::unreferenceGUI()
{
    m_pGUI = nullptr;
}

template <typename T, int Q>
kwxGenericGUI* kwxcGenericNative<T, Q>::createGUI(wxWindow* parent)
{
    kwxEngineLockHold hold(engineLock);
    if (m_pGUI == nullptr)
        m_pGUI = OnCreateGUI(parent);
    return m_pGUI;
}

template <typename T, int Q>
kwxModulePanel* kwxcGenericNative<T, Q>::getChainHeaderGUI()
{
    return nullptr;
}

template <typename T, int Q>
kwxModulePanel* kwxcGenericNative<T, Q>::getModuleGUI(int position, kwxGenericGUI* gui)
{
    kwxEngineLockHold hold(engineLock);
    if (gui == nullptr || position < 0 || position >= static_cast<int>(moduleChain.size()))
        return nullptr;
    return moduleChain[static_cast<std::size_t>(position)]->getGUI(gui);
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentUnitHeight()
{
    return unitHeight;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::SayCPU(float)
{
}

template <typename T, int Q>
kwxControlCallback* kwxcGenericNative<T, Q>::getControlCallbacks()
{
    return nullptr;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::saveSnapshotOfModules()
{
    // The run needs the main GUI; without one it does nothing.
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::filterFrameMenu(wxMenuBar*)
{
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::processCustomMenuCommand(int)
{
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnEnableBankSelectionGUI()
{
    return false;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnLoadBank()
{
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnLoadProgram()
{
}

// ---- programs and banks ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setNullPreset()
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnSetPreset(char*, int, bool)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnGetPreset(char** block, int* size, bool)
{
    if (block != nullptr)
        *block = nullptr;
    if (size != nullptr)
        *size = 0;
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPreset(char* block, int size, bool flag)
{
    return OnSetPreset(block, size, flag);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPreset(char** block, int* size)
{
    return OnGetPreset(block, size, false);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setBank(char*, int)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getBank(char** block, int* size)
{
    if (block != nullptr)
        *block = nullptr;
    if (size != nullptr)
        *size = 0;
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::selectBank(int)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::loadProgram(int)
{
    return false;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::savePresetToBank(const wxString&, int, const wxString&, int)
{
    return -1;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::clearProgram(bool)
{
    return false;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentlySelectedBank()
{
    return m_programBank.iCurrentBank;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentlySelectedPreset()
{
    return m_programBank.iCurrentProgram;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::exportBank()
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::importBank()
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::exportProgram(const wxString&)
{
    return false;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::importProgram(const wxString&)
{
    return -1;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deleteBank(int)
{
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::newBank()
{
    return -1;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setProgramName(char* name)
{
    if (name != nullptr)
        currentProgramName = wxString::FromUTF8(name);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::getProgramName(char* buffer)
{
    if (buffer != nullptr)
        buffer[0] = '\0';
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getProgramsInBank()
{
    return 0;
}

template <typename T, int Q>
const char* kwxcGenericNative<T, Q>::getProgramNameIndexed(int)
{
    return "";
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentProgram()
{
    return m_programBank.iCurrentProgram;
}

template <typename T, int Q>
kwxPresetManager* kwxcGenericNative<T, Q>::getPresetManager()
{
    return presetManager;
}

// ---- options ----

template <typename T, int Q>
void kwxcGenericNative<T, Q>::applyAllOptions()
{
    automationEnabled = isAutomationFeatureAvailable();
}

template <typename T, int Q>
kwxTextFile* kwxcGenericNative<T, Q>::openOptionsFile(bool create)
{
    return ::openOptionsFile(create);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::closeOptionsFile(kwxTextFile* file)
{
    ::closeOptionsFile(file);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPrefBool(kwxTextFile* file, const wxString& key, bool value)
{
    setPref(file, key, wxString(value ? "true" : "false"));
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPrefBool(const wxString& key, bool value)
{
    kwxTextFile* file = ::openOptionsFile(true);
    setPrefBool(file, key, value);
    ::closeOptionsFile(file);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPrefBool(kwxTextFile* file, const wxString& key, bool def)
{
    return ::getPrefBool(file, key, def);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPrefBool(const wxString& key, bool def)
{
    kwxTextFile* file = ::openOptionsFile(false);
    const bool value = ::getPrefBool(file, key, def);
    ::closeOptionsFile(file);
    return value;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPref(kwxTextFile* file, const wxString& key, unsigned int value)
{
    setPref(file, key, wxString::Format("%u", value));
}

template <typename T, int Q>
unsigned int kwxcGenericNative<T, Q>::getPref(kwxTextFile* file, const wxString& key, unsigned int def)
{
    if (file == nullptr || file->getLineIndexOfFirstMatchingValue(key) < 0)
        return def;
    // The leading decimal digits; none reads as 0.
    const wxString text = ::getPref(file, key, wxString());
    unsigned long long value = 0;
    for (wxUniChar ch : text) {
        if (ch < '0' || ch > '9')
            break;
        value = value * 10 + static_cast<unsigned>(ch - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
    }
    return static_cast<unsigned int>(value);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPref(kwxTextFile* file, const wxString& key, const wxString& value)
{
    if (file == nullptr)
        return;
    if (!file->writeIniEntry("options", key, value, false))
        KWX_LOG(ULX_LOG_ERROR, "Could not write option %s", static_cast<const char*>(key.utf8_str()));
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getPref(kwxTextFile* file, const wxString& key, const wxString& def)
{
    return ::getPref(file, key, def);
}

// ---- host automation and MIDI ----

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int, float)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int, bool)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int, int)
{
    return false;
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getHostAutomationFloat_0_1_Now(int)
{
    return 0.0f;
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getHostAutomationFloat_Now(int)
{
    return 0.0f;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPluginAutomationFloat_0_1(int, float)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPluginAutomationFloat(int, float)
{
    return false;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::beginEditGesture()
{
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::endEditGesture()
{
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::createNewMidiMap(int, int, int, int)
{
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::dialogMidiMap(wxWindow*, int, int)
{
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    return OnProcessMidiMessage(status, data1, data2);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::OnProcessMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
{
    kwxEngineLockHold hold(engineLock);
    for (Module* module : moduleChain)
        module->OnProcessMidiMessage(status, data1, data2);
    return true;
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
