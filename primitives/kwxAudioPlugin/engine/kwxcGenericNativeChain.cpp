// Chain editing and the module stock: creating modules from the stock,
// inserting, replacing, moving and removing them while audio runs (every edit
// under the engine lock, so a block never sees a half-edited chain), splitter
// groups that come and go whole, and the lookups over chain and stock.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxGuiThreadPost.h"
#include "kwxcModuleCore.h"
#include "kwxModulePanelBridge.h"
#include "utl_splitter_a.h"
#include "utl_splitter_b.h"
#include "ulxLog.h"

#include <cstring>

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::cabinetOptionBeforeLock()
{
    // Without the main GUI nobody acts on the request, so nothing is read.
    return m_pGUI != nullptr && getPrefBool(wxString("auto select cabs"), true);
}

template <typename T, int Q>
typename kwxcGenericNative<T, Q>::Module* kwxcGenericNative<T, Q>::createNewModule(int stockIndex,
                                                                                  bool askForCabinet)
{
    KWX_SCOPE("createNewModule");
    kwxEngineLockHold hold(engineLock);
    if (stockIndex < 0 || stockIndex >= static_cast<int>(moduleStock.size())) {
        KWX_LOG(ULX_LOG_ERROR, "createNewModule: Index = %d is not in the stock", stockIndex);
        return nullptr;
    }
    const MODULE_CORE_INFO& entry = moduleStock[static_cast<std::size_t>(stockIndex)];
    KWX_LOG(ULX_LOG_VERBOSE, "createNewModule: Index = %d, Name = %s", stockIndex,
            static_cast<const char*>(entry.strName.utf8_str()));
    Module* module = nullptr;
    if constexpr (Q == 1) {
        if (entry.pfnCreateDouble != nullptr)
            module = entry.pfnCreateDouble(this);
    } else {
        if (entry.pfnCreateFloat != nullptr)
            module = entry.pfnCreateFloat(this);
    }
    if (module == nullptr) {
        // A withdrawn type, or one whose code is not part of this build.
        KWX_LOG(ULX_LOG_WARNING, "createNewModule: Failed to create module = %s",
                static_cast<const char*>(entry.strName.utf8_str()));
        return nullptr;
    }
    module->postCtor();
    if (askForCabinet) {
        const wxString cabinet = module->prefersDefaultCabinet();
        // Only the main GUI acts on the request.
        if (!cabinet.empty() && m_pGUI != nullptr) {
            KWX_LOG(ULX_LOG_VERBOSE, "Module wishes to load cabinet %s", static_cast<const char*>(cabinet.utf8_str()));
            postDefaultCabinetRequest(module, cabinet);
        }
    }
    return module;
}

template <typename T, int Q>
typename kwxcGenericNative<T, Q>::Module* kwxcGenericNative<T, Q>::createNewModule(const char* identifier)
{
    if (identifier != nullptr && identifier[0] != '\0') {
        const wxString id = wxString::FromUTF8(identifier);
        for (std::size_t i = 0; i < moduleStock.size(); ++i)
            if (moduleStock[i].strName == id)
                return createNewModule(static_cast<int>(i), false);
    }
    KWX_LOG(ULX_LOG_ERROR, "createNewModule: Failed to create module = %s", identifier != nullptr ? identifier : "");
    return nullptr;
}

template <typename T, int Q>
typename kwxcGenericNative<T, Q>::Module* kwxcGenericNative<T, Q>::createSplitter(bool pathB)
{
    Module* splitter = pathB ? utl_splitter_b<T, Q>::allocator(this) : utl_splitter_a<T, Q>::allocator(this);
    if (splitter != nullptr)
        splitter->postCtor();
    return splitter;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::injectModuleCoreInList(Module* module, ModuleChain& chain, int position,
                                                     kwxAutoParamList& map)
{
    if (module == nullptr)
        return false;
    const int length = static_cast<int>(chain.size());
    if (position < 0 || position > length)
        position = length; // out-of-range positions append
    Module* splitterA = nullptr;
    Module* splitterB = nullptr;
    if (module->isSplitterModule() == 3) {
        // A merge point never stands without both paths: make them first.
        splitterB = createSplitter(true);
        splitterA = createSplitter(false);
        if (splitterA == nullptr || splitterB == nullptr) {
            KWX_LOG(ULX_LOG_ERROR, "Could not create the splitter modules for %s", module->getName());
            delete splitterA;
            delete splitterB;
            delete module;
            return false;
        }
    }
    chain.insert(chain.begin() + position, module);
    insertModuleParamMap(map, chain, position);
    module->prepare();
    if (splitterA != nullptr) {
        KWX_LOG(ULX_LOG_VERBOSE, "User inserts Splitter merge module. Inserting chain A & B as well");
        for (Module* splitter : {splitterB, splitterA}) {
            chain.insert(chain.begin() + position, splitter);
            insertModuleParamMap(map, chain, position);
            splitter->prepare();
        }
    }
    refreshModuleConfiguration(false);
    verifyParamMap(map, chain);
    return true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::removeAt(ModuleChain& chain, int position)
{
    // An open tweak overview and its editors hold the module's panel and records.
    if (const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks(); hooks.endModuleEditors != nullptr && kwxIsGuiThread())
        hooks.endModuleEditors();
    Module* module = chain[static_cast<std::size_t>(position)];
    module->destroyGUI();
    module->unprepare();
    chain.erase(chain.begin() + position);
    delete module;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::rejectModuleCoreFromList(ModuleChain& chain, int& position, kwxAutoParamList& map)
{
    if (position < 0 || position >= static_cast<int>(chain.size()))
        return;
    const int kind = chain[static_cast<std::size_t>(position)]->isSplitterModule();
    removeAt(chain, position);
    clearParamMap(map, chain, position);
    if (kind > 0) {
        // Removing one member of a splitter group removes every splitter module;
        // the path modules stay in the main chain.
        for (;;) {
            int found = -1;
            for (std::size_t i = 0; i < chain.size(); ++i)
                if (chain[i]->isSplitterModule() > 0) {
                    found = static_cast<int>(i);
                    break;
                }
            if (found < 0)
                break;
            removeAt(chain, found);
            clearParamMap(map, chain, found);
        }
    }
    verifyParamMap(map, chain);
    if (kind == 3)
        position -= 2;
    else if (kind == 2)
        position -= 1;
    if (position < 0)
        position = 0;
    if (position > static_cast<int>(chain.size()))
        position = static_cast<int>(chain.size());
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deleteCurrentModules(kwxAutoParamList& map, ModuleChain& chain)
{
    KWX_SCOPE("deleteCurrentModules");
    kwxEngineLockHold hold(engineLock);
    while (!chain.empty())
        removeAt(chain, 0);
    clearParamMap(map, chain, -1);
    verifyParamMap(map, chain);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::insertModuleLast(int stockIndex)
{
    KWX_SCOPE("insertModuleLast");
    const bool askForCabinet = cabinetOptionBeforeLock();
    kwxEngineLockHold hold(engineLock);
    Module* module = createNewModule(stockIndex, askForCabinet);
    injectModuleCoreInList(module, moduleChain, static_cast<int>(moduleChain.size()), automationMap);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::insertModuleAfter(II_miscCoreAccess* core, int stockIndex)
{
    KWX_SCOPE("insertModuleAfter");
    const bool askForCabinet = cabinetOptionBeforeLock();
    kwxEngineLockHold hold(engineLock);
    const int i = indexOfModuleCore(core);
    if (i < 0)
        return;
    injectModuleCoreInList(createNewModule(stockIndex, askForCabinet), moduleChain, i + 1, automationMap);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::insertModuleBefore(II_miscCoreAccess* core, int stockIndex)
{
    KWX_SCOPE("insertModuleBefore");
    const bool askForCabinet = cabinetOptionBeforeLock();
    kwxEngineLockHold hold(engineLock);
    const int i = indexOfModuleCore(core);
    if (i < 0)
        return;
    injectModuleCoreInList(createNewModule(stockIndex, askForCabinet), moduleChain, i, automationMap);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::replaceModule(II_miscCoreAccess* core, int stockIndex)
{
    KWX_SCOPE("replaceModule");
    const bool askForCabinet = cabinetOptionBeforeLock();
    kwxEngineLockHold hold(engineLock);
    int i = indexOfModuleCore(core);
    if (i < 0)
        return;
    // The old module goes only once the new one exists.
    Module* module = createNewModule(stockIndex, askForCabinet);
    if (module == nullptr)
        return;
    rejectModuleCoreFromList(moduleChain, i, automationMap);
    injectModuleCoreInList(module, moduleChain, i, automationMap);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::deleteModule(II_miscCoreAccess* core)
{
    KWX_SCOPE("deleteModule");
    kwxEngineLockHold hold(engineLock);
    int i = indexOfModuleCore(core);
    if (i < 0)
        return;
    rejectModuleCoreFromList(moduleChain, i, automationMap);
    refreshModuleConfiguration(false);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::moveModule(int from, int to)
{
    KWX_SCOPE("moveModule");
    kwxEngineLockHold hold(engineLock);
    if (from == to)
        return true;
    const int length = static_cast<int>(moduleChain.size());
    if (from < 0 || to < 0 || from >= length || to >= length)
        return false;
    Module* module = moduleChain[static_cast<std::size_t>(from)];
    moduleChain.erase(moduleChain.begin() + from);
    moduleChain.insert(moduleChain.begin() + to, module);
    refreshModuleConfiguration(false);
    moveParamMap(automationMap, moduleChain, from, to);
    verifyParamMap(automationMap, moduleChain);
    return true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::refreshModuleConfiguration(bool now)
{
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (m_pGUI != nullptr && hooks.refreshModuleConfiguration != nullptr)
        hooks.refreshModuleConfiguration(m_pGUI, now);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::postDefaultCabinetRequest(Module* module, const wxString& cabinet)
{
    const kwxGuiShellHooks& hooks = kwxGetGuiShellHooks();
    if (m_pGUI != nullptr && module != nullptr && hooks.loadDefaultCabinet != nullptr)
        hooks.loadDefaultCabinet(m_pGUI, module, cabinet);
}

// ---- lookups ----

template <typename T, int Q>
int kwxcGenericNative<T, Q>::indexOfModuleCore(II_miscCoreAccess* core)
{
    if (core == nullptr)
        return -2;
    // Hosts load programs on threads of their own: every walk of the chain
    // holds the lock that loads and edits hold.
    kwxEngineLockHold hold(engineLock);
    for (std::size_t i = 0; i < moduleChain.size(); ++i)
        if (static_cast<II_miscCoreAccess*>(moduleChain[i]) == core)
            return static_cast<int>(i);
    return -1;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCurrentModuleNumber()
{
    kwxEngineLockHold hold(engineLock);
    return static_cast<int>(moduleChain.size());
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::isSplitterModule(int position)
{
    kwxEngineLockHold hold(engineLock);
    if (position < 0 || position >= static_cast<int>(moduleChain.size()))
        return 0;
    return moduleChain[static_cast<std::size_t>(position)]->isSplitterModule();
}

template <typename T, int Q>
kwxModuleCoreInfoList* kwxcGenericNative<T, Q>::getAvailableCores()
{
    return &moduleStock;
}

template <typename T, int Q>
kwxModuleCategoryList* kwxcGenericNative<T, Q>::getAvailableCategories()
{
    return &moduleCategories;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::getCategoryFromId(const wxString& id)
{
    // An empty identifier would meet withdrawn entries: it names nothing.
    if (id.empty())
        return -1;
    for (const MODULE_CORE_INFO& entry : moduleStock)
        if (entry.strName == id)
            return entry.iCategory;
    return -1;
}

template <typename T, int Q>
II_miscCoreAccess* kwxcGenericNative<T, Q>::findFirstModule(char* name)
{
    if (name == nullptr)
        return nullptr;
    kwxEngineLockHold hold(engineLock);
    for (Module* module : moduleChain) {
        const char* own = module->getName();
        if (own != nullptr && std::strcmp(own, name) == 0)
            return module;
    }
    return nullptr;
}

template <typename T, int Q>
int kwxcGenericNative<T, Q>::findFirstFromStock(char* name)
{
    if (name == nullptr || name[0] == '\0')
        return -1;
    const wxString id = wxString::FromUTF8(name);
    for (std::size_t i = 0; i < moduleStock.size(); ++i)
        if (moduleStock[i].strName == id)
            return static_cast<int>(i);
    return -1;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::forcefullyRemoveModuleFromStock(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    const wxString id = wxString::FromUTF8(name);
    for (MODULE_CORE_INFO& entry : moduleStock) {
        if (entry.strName == id) {
            // The entry keeps its place so every other stock index keeps its meaning.
            entry.strName.clear();
            entry.iCategory = 9999;
            entry.pfnCreateFloat = nullptr;
            entry.pfnCreateDouble = nullptr;
            entry.bAvailable = false;
            KWX_LOG(ULX_LOG_STATUS, "Deleted module %s from stock", name);
            return;
        }
    }
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
