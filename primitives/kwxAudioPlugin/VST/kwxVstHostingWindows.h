#pragma once
// Registers the X11 hosting windows with the editor and the effects with the
// window layer; called by the entry before the first effect is made.
void kwxVstInstallHostingWindows();
