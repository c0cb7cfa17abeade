// The operations whose layers are not part of this engine yet (the GUI and
// its dialogs): each gives the neutral answer of an engine without that
// layer, nothing stored and nothing found.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxcModuleCore.h"
#include "kwxModulePanelBridge.h"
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
void kwxcGenericNative<T, Q>::saveSnapshotOfModules()
{
    // The run needs the main GUI; without one it does nothing.
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    if (m_pGUI == nullptr || hooks.snapshotPanel == nullptr)
        return;
    for (std::size_t index = 0; index < moduleStock.size(); ++index) {
        const int category = moduleStock[index].iCategory;
        // Each type is built on its own, outside the chain, with its panel.
        Module* module = createNewModule(static_cast<int>(index), false);
        if (module == nullptr)
            continue;
        module->prepare();
        if (kwxModulePanel* panel = module->getGUI(m_pGUI))
            hooks.snapshotPanel(panel, category);
        module->destroyGUI();
        module->unprepare();
        delete module;
    }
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
