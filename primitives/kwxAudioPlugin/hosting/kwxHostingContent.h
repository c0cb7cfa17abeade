#pragma once
// The seam between a hosting window and the GUI it carries: the maker builds
// the content (the engine's main GUI) as a child of the hosting window; the
// hosting window becomes the application's top window.
#include <wx/toplevel.h>

#include <functional>

using kwxMakeContent = std::function<wxWindow*(wxWindow* hostingWindow)>;

wxWindow* kwxFillHostingWindow(wxTopLevelWindow* hostingWindow, const kwxMakeContent& make);
