#pragma once
// The tube internal-properties page: the five model constants and the
// grid-plate capacitance (in pF) of the record the tube editor is editing.
// The sliders write the record through the page's core while they move;
// "Done" and the close box both keep every change.
#include <wx/dialog.h>

#include "TubeinternalpropertiesCore.h"

class kwxSlider;

class Tubeinternalproperties : public wxDialog
{
public:
    Tubeinternalproperties();
    Tubeinternalproperties(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxSize(400, 300),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void Init();
    void CreateControls();
    void setStruct(TUBE_SET* record);

    TubeinternalpropertiesCore& core() { return m_core; }
    kwxSlider* slider(TubeinternalpropertiesCore::Slider s) const { return m_sliders[s]; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void OnSlider(wxScrollEvent& event);
    void OnSDoneClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    TubeinternalpropertiesCore m_core;
    kwxSlider* m_sliders[TubeinternalpropertiesCore::kSliderCount] = {};

    wxDECLARE_DYNAMIC_CLASS(Tubeinternalproperties);
};
