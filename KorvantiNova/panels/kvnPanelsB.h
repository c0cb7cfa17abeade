#pragma once
// What the B family of panels shares: opening the filter-band editor on a
// module's filter, and the splitter and merge hooks.
#include <wx/string.h>

struct TWEAK_PARAM;
class II_miscCoreAccess;
class kwxModulePanel;

// The filter-band editor's entry for a module's filter item (the reverb's
// character filters 0 ... 2, the equaliser's bands 0 ... 7): record, running
// filter, count and flags as the module binds them. False for other modules
// and items.
bool kvnFilterItemOf(II_miscCoreAccess* core, int item, TWEAK_PARAM& entry);

// Opens the filter-band editor (through the editor table, by the filter's
// component type) on item of the panel's module, captioned; returns once it
// has closed. False when there is no such item or no editor.
bool kvnOpenFilterEditor(kwxModulePanel* panel, int item, const wxString& caption);

// Puts the splitter and merge panels into the bridge's hooks.
void kvnInstallSplitterPanels();
