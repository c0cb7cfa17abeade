/*
 * Gives the engine GUI's panel an empty erase handler that does not skip the event, so the
 * toolkit's default erase never runs for it.
 */
#include "wxPanelDiscrete.h"

wxBEGIN_EVENT_TABLE(wxPanelDiscrete, wxPanel)
    EVT_ERASE_BACKGROUND(wxPanelDiscrete::OnVisualControlEraseBackground)
wxEND_EVENT_TABLE()

wxPanelDiscrete::wxPanelDiscrete(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_bestSize(size)
{
}

wxPanelDiscrete::~wxPanelDiscrete() = default;

void wxPanelDiscrete::OnVisualControlEraseBackground(wxEraseEvent&)
{
}
