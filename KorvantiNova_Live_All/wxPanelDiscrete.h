#pragma once
// The panel that holds the engine's GUI inside the main window. Its best size
// is fixed at creation; it never erases its background, since the GUI inside
// paints all of it (erasing first would flicker).
#include <wx/panel.h>

class wxPanelDiscrete : public wxPanel
{
public:
    wxPanelDiscrete(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                    const wxString& name);
    ~wxPanelDiscrete() override;

protected:
    wxSize DoGetBestSize() const override { return m_bestSize; }

private:
    void OnVisualControlEraseBackground(wxEraseEvent& event);

    wxSize m_bestSize;
    wxDECLARE_EVENT_TABLE();
};
