/*
 * Keeps two process-wide hook tables that start out all null; installing copies the whole struct,
 * so hooks left unset in it replace earlier ones with null.
 */
#include "kwxModulePanelBridge.h"

#include "II_miscCoreAccess.h"

namespace {
kwxModulePanelHooks g_hooks;
kwxGuiShellHooks g_shellHooks;
}

void kwxSetModulePanelHooks(const kwxModulePanelHooks& hooks)
{
    g_hooks = hooks;
}

const kwxModulePanelHooks& kwxGetModulePanelHooks()
{
    return g_hooks;
}

kwxModulePanel* kwxMakeModulePanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                   wxPoint& position)
{
    // A null engine is not refused here but passed on to the hook.
    if (gui == nullptr || core == nullptr || g_hooks.createModulePanel == nullptr)
        return nullptr;
    return g_hooks.createModulePanel(gui, core, engine, position, core->getName());
}

void kwxSetGuiShellHooks(const kwxGuiShellHooks& hooks)
{
    g_shellHooks = hooks;
}

const kwxGuiShellHooks& kwxGetGuiShellHooks()
{
    return g_shellHooks;
}

int kwxScrollBarWidth()
{
    // A hook answering 0 or -1 gives 15, just like no hook.
    const int width = g_shellHooks.scrollBarWidth != nullptr ? g_shellHooks.scrollBarWidth() : 0;
    return width > 0 ? width : 15;
}
