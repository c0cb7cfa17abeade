#pragma once
// The hosting windows' use of the GUI shell's style word for top-level windows
// (kwxTopLevel.h): once a hosting window stays on top, every top-level window
// the toolkit makes afterwards (the GUI's dialogs) gets GTK's keep-above hint
// as well, or it would open behind the host. Nothing resets the word.
#include "kwxTopLevel.h"

// Sets the word and installs the shell's filter, which gives the hint to each
// top-level window when its native window is created.
void kwxSetHostingAlwaysStyle(long style);

// Applies the word to a window that already exists.
void kwxApplyTlwAlwaysStyle(wxTopLevelWindow* window);
