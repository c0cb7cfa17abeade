#pragma once
// The few calls a module core makes into its panel. Panels are toolkit windows
// that live in the GUI library; the GUI installs these hooks when it starts.
// Headless nothing is installed and every call does nothing.
#include <wx/gdicmn.h>

class II_miscCoreAccess;
class II_miscNativeAccess;
class kwxGenericGUI;
class kwxModulePanel;

struct kwxModulePanelHooks
{
    // Destroys the panel window (the toolkit's Destroy()).
    void (*destroyPanel)(kwxModulePanel* panel) = nullptr;
    // reflectPresetOnGUI(now) of the panel; with now false it only posts.
    void (*reflectPreset)(kwxModulePanel* panel, bool now) = nullptr;
    // Creates the splitter panel for a splitter core; isB marks the B side.
    kwxModulePanel* (*createSplitterPanel)(kwxGenericGUI* gui, II_miscCoreAccess* core,
                                           II_miscNativeAccess* engine, wxPoint& position,
                                           bool isB) = nullptr;
    // Creates the merge panel for a merge core.
    kwxModulePanel* (*createMergePanel)(kwxGenericGUI* gui, II_miscCoreAccess* core,
                                        II_miscNativeAccess* engine, wxPoint& position) = nullptr;
};

// Installs the hooks (the GUI calls it once before it creates any panel).
void kwxSetModulePanelHooks(const kwxModulePanelHooks& hooks);
const kwxModulePanelHooks& kwxGetModulePanelHooks();
