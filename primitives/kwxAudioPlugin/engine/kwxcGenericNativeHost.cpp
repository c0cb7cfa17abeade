// The operations whose layers are not part of this engine yet (the GUI and
// its dialogs): each gives the neutral answer of an engine without that
// layer, nothing stored and nothing found.
#include "kwxcGenericNative.h"

#include "kwxDirectories.h"
#include "kwxEngineLockHold.h"
#include "kwxTextFile.h"
#include "kwxcModuleCore.h"
#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

#include <memory>
#include <wx/filefn.h>
#include <wx/log.h>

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
    if (m_pGUI != nullptr) {
        KWX_LOG(ULX_LOG_VERBOSE, "Returning existing m_pGUI");
        return m_pGUI;
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Creating new m_pGUI");
    m_pGUI = OnCreateGUI(parent);
    if (m_pGUI != nullptr)
        OnRefreshGUI();
    return m_pGUI;
}

template <typename T, int Q>
kwxModulePanel* kwxcGenericNative<T, Q>::getChainHeaderGUI()
{
    kwxEngineLockHold hold(engineLock);
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (m_pGUI == nullptr || hooks.chainHeader == nullptr)
        return nullptr;
    return hooks.chainHeader(m_pGUI);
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
    return &m_controlCallback;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::getCPUdescription(wxString& name, wxString& identifier, wxString& extra)
{
    name = "Unknown";
    identifier.clear();
    extra = "Win32";
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::saveSnapshotOfModules()
{
    // The run needs the main GUI; without one it does nothing.
    if (m_pGUI == nullptr)
        return;
    KWX_SCOPE("saveSnapshotOfModules");
    // The audio thread's chain passes wait for the whole run.
    kwxEngineLockHold hold(engineLock);
    const wxString path = g_resourceDirectory + "/performance.ini";
    if (wxFileExists(path))
        wxRemoveFile(path);
    auto file = std::make_unique<kwxTextFile>();
    bool open = false;
    {
        wxLogNull quiet; // a folder that takes no file leaves the run without figures
        open = file->Create(path);
    }
    kwxTextFile* target = open ? file.get() : nullptr;
    if (target != nullptr) {
        wxString name, identifier, extra;
        getCPUdescription(name, identifier, extra);
        target->writeIniEntry("Processor", "ProcessorNameString", name, false);
        target->writeIniEntry("Processor", "Identifier", identifier, false);
        target->writeIniEntry("Processor", "Extra2", extra, false);
    }
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    double sum = 0.0;
    for (std::size_t index = 0; index < moduleStock.size(); ++index) {
        deleteCurrentModules(automationMap, moduleChain);
        Module* module = createNewModule(static_cast<int>(index), false);
        if (module == nullptr)
            continue;
        if (!injectModuleCoreInList(module, moduleChain, static_cast<int>(moduleChain.size()), automationMap))
            continue;
        module->unprepare();
        module->resetPreset();
        module->prepare();
        refreshModuleConfiguration(true);
        if (kwxModulePanel* panel = module->currentPanel(); panel != nullptr && hooks.snapshotPanel != nullptr)
            hooks.snapshotPanel(panel, moduleStock[index].iCategory);
        sum += module->benchmark(target);
        module->unprepare();
    }
    if (target != nullptr && !moduleStock.empty()) {
        const double mean = sum / static_cast<double>(moduleStock.size());
        target->writeIniEntry("Processor", "Mean CPU load", wxString::Format("%.04f %%", mean * 44100.0 / 1000000.0 * 100.0),
                              false);
    }
    deleteCurrentModules(automationMap, moduleChain);
    refreshModuleConfiguration(true);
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
void kwxcGenericNative<T, Q>::OnLoadBank()
{
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::OnLoadProgram()
{
}

// ---- programs and banks ----

template <typename T, int Q>
kwxPresetManager* kwxcGenericNative<T, Q>::getPresetManager()
{
    return presetManager;
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
