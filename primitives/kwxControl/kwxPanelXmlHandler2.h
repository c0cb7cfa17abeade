#pragma once
// The skin's "wxPanel" handler: the toolkit's panel, except that a panel
// loaded into a positioned panel (a module panel, which knows where the rack
// placed it) is created at that position instead of the node's "pos".
// Inserted before every other handler; no other handler takes "wxPanel".
#include <wx/xrc/xmlres.h>

// What a module panel offers the handler: the position it was constructed at.
class kwxPositionedPanel
{
public:
    virtual ~kwxPositionedPanel() = default;
    virtual wxPoint getConstructedPosition() const = 0;
};

class wxPanelXmlHandler2 : public wxXmlResourceHandler
{
public:
    wxPanelXmlHandler2();
    ~wxPanelXmlHandler2() override = default;
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxPanelXmlHandler2);
};
