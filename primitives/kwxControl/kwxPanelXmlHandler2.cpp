/*
 * Creates the panel for a wxPanel node, taking its position from a kwxPositionedPanel instance
 * when there is one, and then loads the node's children into it.
 */
#include "kwxPanelXmlHandler2.h"

#include <wx/panel.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxPanelXmlHandler2, wxXmlResourceHandler);

wxPanelXmlHandler2::wxPanelXmlHandler2()
{
    AddStyle("wxNO_3D", 0);
    AddStyle("wxTAB_TRAVERSAL", 0x80000);
    AddStyle("wxWS_EX_VALIDATE_RECURSIVELY", 1);
    AddWindowStyles();
}

bool wxPanelXmlHandler2::CanHandle(wxXmlNode* node)
{
    const wxString cls = node->GetAttribute("class", wxString());
    return cls.length() == 7 && cls == "wxPanel";
}

wxObject* wxPanelXmlHandler2::DoCreateResource()
{
    XRC_MAKE_INSTANCE(panel, wxPanel)
    wxPoint position = GetPosition();
    // With no instance to load into, m_instance is null and the cast fails, so the node's own
    // position stays.
    if (auto* positioned = dynamic_cast<kwxPositionedPanel*>(m_instance))
        position = positioned->getConstructedPosition();
    panel->Create(m_parentAsWindow, GetID(), position, GetSize(), GetStyle("style", wxTAB_TRAVERSAL), GetName());
    SetupWindow(panel);
    CreateChildren(panel);
    return panel;
}
