#include "kwxModulePanelBridge.h"

namespace {
kwxModulePanelHooks g_hooks;
}

void kwxSetModulePanelHooks(const kwxModulePanelHooks& hooks)
{
    g_hooks = hooks;
}

const kwxModulePanelHooks& kwxGetModulePanelHooks()
{
    return g_hooks;
}
