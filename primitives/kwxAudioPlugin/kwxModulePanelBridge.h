#pragma once
// The few calls a module core makes into its panel. Panels are toolkit windows
// that live in the GUI library; the GUI installs these hooks when it starts.
// Headless nothing is installed and every call does nothing.
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;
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
    // Creates the panel of a product module by its identifier (a base panel
    // on "<identifier>_background.jpg" until the module's own panel exists).
    kwxModulePanel* (*createModulePanel)(kwxGenericGUI* gui, II_miscCoreAccess* core,
                                         II_miscNativeAccess* engine, wxPoint& position,
                                         const char* identifier) = nullptr;
    // Sets the panel up and writes its developer snapshot (category: the stock's).
    void (*snapshotPanel)(kwxModulePanel* panel, int category) = nullptr;
};

// Installs the hooks (the GUI calls it once before it creates any panel).
void kwxSetModulePanelHooks(const kwxModulePanelHooks& hooks);
const kwxModulePanelHooks& kwxGetModulePanelHooks();

// A product module's OnGetGUI: the panel the GUI makes for the core's
// identifier; null headless or without a main GUI.
kwxModulePanel* kwxMakeModulePanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                   wxPoint& position);

// The calls the engine makes into the main GUI. Installed by the GUI shell;
// headless every call gives the answer of an engine without a GUI.
struct kwxGuiShellHooks
{
    // Constructs the product main GUI, stores it through *store before its
    // panels are built (so code running during the build finds it), builds them.
    kwxGenericGUI* (*createMainGUI)(II_miscNativeAccess* engine, wxWindow* parent, kwxGenericGUI** store) = nullptr;
    void (*destroyMainGUI)(kwxGenericGUI* gui) = nullptr;
    void (*repaintMainGUI)(kwxGenericGUI* gui) = nullptr;
    // now false posts; callable from any thread.
    void (*refreshModuleConfiguration)(kwxGenericGUI* gui, bool now) = nullptr;
    // Posts the default-cabinet request of a new module.
    void (*loadDefaultCabinet)(kwxGenericGUI* gui, II_miscCoreAccess* core, const wxString& cabinet) = nullptr;
    kwxModulePanel* (*chainHeader)(kwxGenericGUI* gui) = nullptr;
    // Modal file selector below root: the chosen path, empty when cancelled.
    wxString (*selectFile)(kwxGenericGUI* gui, bool saving, const wxString& root, const wxString& suffix,
                           const wxString& heading) = nullptr;
    void (*openAbout)(II_miscNativeAccess* engine, wxWindow* parent) = nullptr;
    // Runs the modal tweak overview of the panel's module; returns when it has closed.
    void (*openModuleTweak)(II_miscNativeAccess* engine, kwxModulePanel* panel) = nullptr;
    // Ends an open tweak overview and its editors: a module is about to go (GUI thread).
    void (*endModuleEditors)() = nullptr;
    // Width of a vertical scroll bar as the toolkit draws it.
    int (*scrollBarWidth)() = nullptr;
    // Refills the chain header's program and bank selectors (any thread: off
    // the GUI thread it posts).
    void (*refreshHeaderSelectors)(kwxGenericGUI* gui) = nullptr;
};

void kwxSetGuiShellHooks(const kwxGuiShellHooks& hooks);
const kwxGuiShellHooks& kwxGetGuiShellHooks();

// The scroll bar's width from the hook; 15 when there is none or it answers 0 or less.
int kwxScrollBarWidth();
