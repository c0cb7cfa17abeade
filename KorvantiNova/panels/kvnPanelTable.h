#pragma once
// The product's panel classes by module identifier. The product GUI installs
// the table into the bridge's panel hooks; an identifier without a class of its
// own keeps the shell's base panel on its background.
#include <cstddef>

#include <wx/gdicmn.h>

class kwxGenericGUI;
class kwxModulePanel;
class II_miscCoreAccess;
class II_miscNativeAccess;

using kvnPanelFactory = kwxModulePanel* (*)(kwxGenericGUI* gui, II_miscCoreAccess* core,
                                            II_miscNativeAccess* engine, wxPoint& position);

struct kvnPanelEntry
{
    const char* identifier; // module identifier ("chorus")
    kvnPanelFactory make;
};

// The two families of panel classes, each listed in its own source.
const kvnPanelEntry* kvnPanelsA(std::size_t& count);
const kvnPanelEntry* kvnPanelsB(std::size_t& count);

// The factory of an identifier, or null.
kvnPanelFactory kvnFindPanelFactory(const char* identifier);

// Puts the table into the bridge's module-panel hook (after the shell's hooks
// are installed); the splitter and merge hooks are set by the B family.
void kvnInstallPanelTable();
