#pragma once
// The developer tool that documents a module from its live panel: a picture
// of the panel, a copy of its logo, a small web-page stub and the pair of
// source files that register the type. It only writes where the folder
// "<base>/docs/skins" exists (base: the shared directory cut back to its last
// slash).
#include <wx/string.h>

class kwxModulePanel;

// Documents one panel; category is the module's number in the engine's stock.
void kwxSaveModuleSnapshot(kwxModulePanel& panel, int category);

// Lets the engine's snapshot run (saveSnapshotOfModules) reach the panels.
void kwxInstallSnapshotHook();

// A value as it stands inside a double-quoted literal: backslashes and double
// quotes get a backslash before them.
wxString kwxEscapeForQuotedLiteral(const wxString& text);
