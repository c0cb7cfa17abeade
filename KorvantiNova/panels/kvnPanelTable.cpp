/*
 * Chooses the panel class for a module identifier. Installing puts makePanel into the bridge's
 * hook and keeps the former hook as a fallback; each later request searches the two family lists
 * and goes to that fallback when neither has the identifier.
 */
#include "kvnPanelTable.h"
#include "kvnPanelsB.h"

#include "kwxModulePanel.h"
#include "kwxModulePanelBridge.h"

#include <cstring>

namespace {

// The shell's base-panel hook, kept for identifiers without a class.
kwxModulePanel* (*g_basePanel)(kwxGenericGUI*, II_miscCoreAccess*, II_miscNativeAccess*, wxPoint&,
                               const char*) = nullptr;

kwxModulePanel* makePanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                          wxPoint& position, const char* identifier)
{
    if (kvnPanelFactory make = kvnFindPanelFactory(identifier))
        return make(gui, core, engine, position);
    return g_basePanel != nullptr ? g_basePanel(gui, core, engine, position, identifier) : nullptr;
}

} // namespace

kvnPanelFactory kvnFindPanelFactory(const char* identifier)
{
    if (identifier == nullptr)
        return nullptr;
    // Family A is searched first, so an identifier listed in both would get the A panel.
    for (auto family : {&kvnPanelsA, &kvnPanelsB}) {
        std::size_t count = 0;
        const kvnPanelEntry* entries = family(count);
        for (std::size_t i = 0; i < count; ++i)
            if (std::strcmp(entries[i].identifier, identifier) == 0)
                return entries[i].make;
    }
    return nullptr;
}

void kvnInstallPanelTable()
{
    kwxModulePanelHooks hooks = kwxGetModulePanelHooks();
    // Guards a repeated install: saving makePanel as its own fallback would make an unknown
    // identifier recurse without end.
    if (hooks.createModulePanel != &makePanel) {
        g_basePanel = hooks.createModulePanel;
        hooks.createModulePanel = &makePanel;
    }
    // Stored before the splitter hooks are set, since this copy still holds the old splitter and
    // merge entries and would overwrite the new ones.
    kwxSetModulePanelHooks(hooks);
    kvnInstallSplitterPanels();
}
