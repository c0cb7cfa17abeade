/*
 * Supplies the second family list and sets the hooks for splitter and merge panels. Those two are
 * not in the list: the bridge has separate hooks for them, and the splitter's takes an extra side
 * flag that the common factory signature lacks.
 */
#include "kvnPanelTable.h"
#include "kvnPanelsB.h"

#include "convolver_gui.h"
#include "fx_gr8_gui.h"
#include "kwxModulePanelBridge.h"
#include "reverb_2_gui.h"
#include "utl_levels_gui.h"
#include "utl_splitter_a_gui.h"
#include "utl_splitter_merge_gui.h"
#include "utl_tuner_gui.h"

#include <iterator>

namespace {

// Gives every class in the table the same plain function signature; P must offer a constructor
// with these four arguments.
template <typename P>
kwxModulePanel* make(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position)
{
    return new P(gui, core, engine, position);
}

const kvnPanelEntry kEntries[] = {
    {"reverb_2", &make<reverb_2_gui>},
    {"utl_tuner", &make<utl_tuner_gui>},
    {"convolver", &make<convolver_gui>},
    {"utl_levels", &make<utl_levels_gui>},
    {"fx_gr8", &make<fx_gr8_gui>},
};

kwxModulePanel* makeSplitter(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                             wxPoint& position, bool isB)
{
    // One class serves both sides; for side B isSplitterB() is called on the finished object
    // before it is handed over.
    auto* panel = new utl_splitter_a_gui(gui, core, engine, position);
    if (isB)
        panel->isSplitterB();
    return panel;
}

kwxModulePanel* makeMerge(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                          wxPoint& position)
{
    return new utl_splitter_merge_gui(gui, core, engine, position);
}

} // namespace

// Reverb, splitter, tuner, cabinet, levels and equaliser panels.
const kvnPanelEntry* kvnPanelsB(std::size_t& count)
{
    count = std::size(kEntries);
    return kEntries;
}

void kvnInstallSplitterPanels()
{
    // Starts from the current hooks and replaces two, so the module-panel hook already installed
    // survives.
    kwxModulePanelHooks hooks = kwxGetModulePanelHooks();
    hooks.createSplitterPanel = &makeSplitter;
    hooks.createMergePanel = &makeMerge;
    kwxSetModulePanelHooks(hooks);
}
