#pragma once
// One registered module type of an engine's stock. Each precision's engine
// calls its own factory. An entry whose factories are null is never created
// from: it stands for a withdrawn type or one whose code is not linked.
#include <cstdint>
#include <vector>
#include <wx/string.h>

class II_miscModuleEngine;
template <typename T, int Q>
class kwxcModuleCore;

using kwxModuleFactoryFloat = kwxcModuleCore<float, 0>* (*)(II_miscModuleEngine* engine);
using kwxModuleFactoryDouble = kwxcModuleCore<double, 1>* (*)(II_miscModuleEngine* engine);

struct MODULE_CORE_INFO
{
    wxString strName;                        // the type's identifier; empty when withdrawn
    std::int32_t iCategory = 0;              // category number; 9999 when withdrawn
    kwxModuleFactoryFloat pfnCreateFloat = nullptr;   // real-time engine's factory
    kwxModuleFactoryDouble pfnCreateDouble = nullptr; // quality engine's factory
    bool bAvailable = false;                 // the module chooser offers the type
};

// What a module type's register function does: appends its one entry.
inline void kwxAppendModuleType(std::vector<MODULE_CORE_INFO>& stock, const char* identifier, std::int32_t category,
                                kwxModuleFactoryFloat createFloat, kwxModuleFactoryDouble createDouble)
{
    MODULE_CORE_INFO entry;
    entry.strName = wxString::FromUTF8(identifier);
    entry.iCategory = category;
    entry.pfnCreateFloat = createFloat;
    entry.pfnCreateDouble = createDouble;
    entry.bAvailable = createFloat != nullptr && createDouble != nullptr;
    stock.push_back(entry);
}
