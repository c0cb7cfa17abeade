#pragma once
// The content of a plug-in's hosting window: the engine's main GUI, built by
// the engine inside the hosting window, or a plain panel saying so when the
// engine has no GUI to give.
#include <wx/window.h>

class II_miscNativeAccess;

// The product's GUI installer (its shell hooks and main-GUI factory): the
// plug-in library names it at load, and the first content made in the process
// runs it once, after the toolkit has started.
using kwxPluginGuiInstaller = void (*)();
void kwxSetPluginGuiInstaller(kwxPluginGuiInstaller installer);
// Runs the installer if it has not run yet; true once it ran.
bool kwxEnsurePluginGuiInstalled();

wxWindow* kwxMakePluginGui(wxWindow* hostingWindow, II_miscNativeAccess* engine);

// The engine goes (its plug-in is cleaned up): no window waiting for its rack
// builds one or asks it anything again.
void kwxPluginGuiEngineGoing(II_miscNativeAccess* engine);
