#pragma once
// A process-wide style word for top-level windows: every top-level window the
// toolkit creates after it is set gets its native window made with its own
// style OR this word, while GetWindowStyleFlag keeps the style it asked for.
// Only wxSTAY_ON_TOP has a native effect here (GTK's keep-above). Nothing
// resets the word: once a hosting window stays on top, the dialogs the GUI
// opens later must stay on top as well, or they would open behind the host.
class wxTopLevelWindow;

void kwxSetTlwAlwaysStyle(long style);
long kwxGetTlwAlwaysStyle();

// Applies the word to one window's native window (done by itself for windows
// created afterwards; callers use it for windows that already exist).
void kwxApplyTlwAlwaysStyle(wxTopLevelWindow* window);
