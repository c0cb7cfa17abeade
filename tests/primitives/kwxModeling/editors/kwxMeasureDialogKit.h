#pragma once
// Real product modules for the measurement dialogs' GUI tests, screenshots and
// benchmark: a module type of the product's stock, created on a stand-in
// engine that counts the skip calls, post-constructed and prepared, with the
// build's data tree as the shared folder (the cabinet finds its impulse there).
#include "II_miscNativeAccess.h"
#include "KvnModuleStock.h"
#include "MODULE_CORE_INFO.h"
#include "kwxDirectories.h"
#include "kwxFakeModuleEngine.h"
#include "kwxcModuleCore.h"

#include <memory>
#include <stdexcept>
#include <string>

struct kwxMeasureRealModule
{
    explicit kwxMeasureRealModule(const char* identifier, float rate = 44100.0f) : engine(rate)
    {
        static const kwxModuleCoreInfoList stock = [] {
            kwxModuleCoreInfoList s;
            kvnLoadModuleStock(s);
            return s;
        }();
        for (const MODULE_CORE_INFO& info : stock)
            if (info.strName == identifier && info.pfnCreateFloat != nullptr) {
                core.reset(info.pfnCreateFloat(&engine));
                break;
            }
        if (!core)
            throw std::runtime_error(std::string("no module type ") + identifier);
        core->postCtor();
        core->prepare();
    }
    ~kwxMeasureRealModule()
    {
        if (core)
            core->unprepare();
    }
    kwxMeasureRealModule(const kwxMeasureRealModule&) = delete;
    kwxMeasureRealModule& operator=(const kwxMeasureRealModule&) = delete;

    kwxcModuleCore<float, 0>* get() const { return core.get(); }

    kwxFakeModuleEngine engine;
    std::unique_ptr<kwxcModuleCore<float, 0>> core;
};

// The build's data tree (skins, impulses) as resource and shared folder.
inline void kwxMeasureUseDataTree(const char* dataDir)
{
    g_resourceDirectory = wxString::FromUTF8(dataDir);
    g_sharedDirectory = wxString::FromUTF8(dataDir);
}
