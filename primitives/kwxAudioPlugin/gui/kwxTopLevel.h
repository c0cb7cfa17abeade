#pragma once
// Process-wide hooks for top-level windows inside a host: an extra style for
// every top-level window made from now on (the stay-on-top bit becomes the
// window manager's keep-above hint, while the window keeps reporting the style
// it was asked for), and a list of windows whose mouse events the toolkit
// leaves alone (a wxEventFilter declines them). GUI thread only.
#include <wx/toplevel.h>

void kwxSetTlwAlwaysStyle(long style);
long kwxGetTlwAlwaysStyle();

void beginIgnoreMouseProcessing(wxWindow* window);
void endIgnoreMouseProcessing(wxWindow* window);
bool shouldIgnoreMouseProcessing(wxWindow* window);

// Applies the extra style to a created top-level window (our dialogs and
// frames call it after Create; the filter applies it to the toolkit's own).
void kwxApplyTopLevelStyle(wxTopLevelWindow* window);
// Whether the keep-above hint was given to this window.
bool kwxIsKeptAbove(wxTopLevelWindow* window);

// Installs the event filter once (needs a running wxApp).
void kwxInstallTopLevelFilter();
