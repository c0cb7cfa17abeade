/*
 * Builds the GUI through the caller's maker, stretches it over the hosting window and makes that
 * window the application's top one.
 */
#include "kwxHostingContent.h"

#include <wx/app.h>
#include <wx/sizer.h>

wxWindow* kwxFillHostingWindow(wxTopLevelWindow* hostingWindow, const kwxMakeContent& make)
{
    if (hostingWindow == nullptr || !make)
        return nullptr;
    wxWindow* content = make(hostingWindow);
    if (content != nullptr) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(content, 1, wxEXPAND);
        hostingWindow->SetSizer(sizer);
        hostingWindow->Layout();
    }
    // Done even when the maker returned null.
    if (wxTheApp != nullptr)
        wxTheApp->SetTopWindow(hostingWindow);
    return content;
}
