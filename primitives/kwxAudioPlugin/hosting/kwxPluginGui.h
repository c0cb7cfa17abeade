#pragma once
// The content of a plug-in's hosting window: the engine's main GUI, built by
// the engine inside the hosting window, or a plain panel saying so when the
// engine has no GUI to give.
#include <wx/window.h>

class II_miscNativeAccess;

wxWindow* kwxMakePluginGui(wxWindow* hostingWindow, II_miscNativeAccess* engine);
