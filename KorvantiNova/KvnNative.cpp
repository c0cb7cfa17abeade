#include "KvnNative.h"

#include "KvnParamKinds.h"
#include "kwxEngineLockHold.h"
#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

template <typename T, int Q>
KvnNative<T, Q>::KvnNative(kwxFormatWrapper* wrapper) : kwxcGenericNative<T, Q>(wrapper)
{
    KWX_SCOPE("KvnNative");
}

template <typename T, int Q>
KvnNative<T, Q>::~KvnNative()
{
    KWX_SCOPE("~KvnNative");
    // A main GUI still open would call this engine when it goes.
    if (this->m_pGUI != nullptr)
        OnDestroyGUI();
}

template <typename T, int Q>
void KvnNative<T, Q>::resetParamTypeInfo()
{
    kvnDescribeParameters(this->paramInfo);
    const int* ids = kvnAutomatableIds();
    for (int i = 0; i < kvnAutomatableCount(); ++i)
        this->resetParamTypeAutomatable(ids[i]);
}

template <typename T, int Q>
wxSize KvnNative<T, Q>::getGUISize()
{
    // Options are read before the engine lock is taken, never under it.
    this->applyAllOptions();
    kwxEngineLockHold hold(this->engineLock);
    // Within the rack's limits of 2 to 16 units.
    int units = this->configuredUnitHeight;
    if (units < 2)
        units = 2;
    if (units > 16)
        units = 16;
    this->unitHeight = units;
    KWX_LOG(ULX_LOG_STATUS, "Using module height of %d modules", units);
    return wxSize(kRackWidthPixels + kwxScrollBarWidth(), kRackUnitPixels * units);
}

template <typename T, int Q>
bool KvnNative<T, Q>::hasModuleTweakAbility()
{
    return true;
}

template <typename T, int Q>
bool KvnNative<T, Q>::openModuleTweak(kwxModulePanel* panel)
{
    // One overview at a time: a second request from inside its modal loop opens nothing.
    if (this->tweakWindowOpen)
        return true;
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    // Headless there is no window to open.
    if (hooks.openModuleTweak == nullptr || panel == nullptr)
        return false;
    KWX_SCOPE("openModuleTweak");
    this->tweakWindowOpen = true;
    hooks.openModuleTweak(this, panel);
    this->tweakWindowOpen = false;
    return true;
}

template <typename T, int Q>
wxString KvnNative<T, Q>::getAboutCopyrights()
{
    // Every library the product ships with, as its own notice names it.
    return wxString::FromUTF8(
        "wxWidgets: Copyright (c) 1997-2022 the wxWidgets contributors. "
        "FFTW: Copyright (c) 2003, 2007-2014 Matteo Frigo and the Massachusetts Institute of Technology. "
        "PortAudio: Copyright (c) 1999-2009 Ross Bencina and Phil Burk. "
        "PortMidi and PortTime: Copyright (c) 1999-2000 Ross Bencina and Phil Burk, (c) 2001-2009 Roger B. "
        "Dannenberg. JACK: Copyright (c) 2001-2003 Paul Davis, (c) 2004-2016 Grame. "
        "Impulse responses and pictures: made by this product's own tools.");
}

template <typename T, int Q>
wxString KvnNative<T, Q>::getAboutCredits()
{
    return wxString::FromUTF8(
        "In no particular order, credit and thanks goes out to: the wxWidgets, FFTW, PortAudio, PortMidi, JACK, "
        "LV2, Ardour, jalv, cairo, libjpeg, GoogleTest and Google Benchmark developers, the Debian maintainers, "
        "and every player who sent a sound, a bug report or an idea.");
}

template <typename T, int Q>
wxString KvnNative<T, Q>::getHelpFile()
{
    return wxString("userguide.pdf");
}

template <typename T, int Q>
void KvnNative<T, Q>::OnOpenAbout(wxWindow* parent)
{
    KWX_SCOPE("OnOpenAbout");
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (hooks.openAbout != nullptr)
        hooks.openAbout(this, parent);
}

template <typename T, int Q>
int KvnNative<T, Q>::OnGetMaximumChannels()
{
    return 2;
}

template <typename T, int Q>
bool KvnNative<T, Q>::OnHasSubModules()
{
    return true;
}

template <typename T, int Q>
kwxGenericGUI* KvnNative<T, Q>::OnCreateGUI(wxWindow* parent)
{
    KWX_SCOPE("OnCreateGUI");
    kwxEngineLockHold hold(this->engineLock);
    // Without the GUI shell (headless) there is no main GUI to make.
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (hooks.createMainGUI == nullptr)
        return nullptr;
    hooks.createMainGUI(this, parent, &this->m_pGUI);
    return this->m_pGUI;
}

template <typename T, int Q>
void KvnNative<T, Q>::OnDestroyGUI()
{
    KWX_SCOPE("OnDestroyGUI");
    kwxEngineLockHold hold(this->engineLock);
    kwxGenericGUI* gui = this->m_pGUI;
    this->m_pGUI = nullptr;
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (gui != nullptr && hooks.destroyMainGUI != nullptr)
        hooks.destroyMainGUI(gui);
}

template <typename T, int Q>
void KvnNative<T, Q>::OnRefreshGUI()
{
    KWX_SCOPE("OnRefreshGUI");
    kwxEngineLockHold hold(this->engineLock);
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (this->m_pGUI != nullptr && hooks.repaintMainGUI != nullptr)
        hooks.repaintMainGUI(this->m_pGUI);
}

template <typename T, int Q>
void KvnNative<T, Q>::OnLoadBank()
{
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (this->m_pGUI != nullptr && hooks.refreshHeaderSelectors != nullptr)
        hooks.refreshHeaderSelectors(this->m_pGUI);
}

template <typename T, int Q>
void KvnNative<T, Q>::OnLoadProgram()
{
    this->verifyParamMap(this->automationMap, this->moduleChain);
    OnLoadBank();
}

template <typename T, int Q>
void KvnNative<T, Q>::LoadModuleCoreCategories()
{
}

template <typename T, int Q>
void KvnNative<T, Q>::LoadModuleCoreList()
{
}

template class KvnNative<float, 0>;
template class KvnNative<double, 1>;
