#pragma once
// The frequency-response dialog: drives the module with a small impulse and
// plots its level (dB, left axis) and phase (right axis) over frequency. The
// slider bends the frequency axis; its value is shared with the impulse
// response dialog and outlives the dialog.
#include "kwxMeasure.h"

#include <wx/dialog.h>

class II_miscCoreAccess;
class kwxGraph;
class kwxSlider;
class wxScrollEvent;

class TweakModuleFrequencyResponse : public wxDialog
{
public:
    static constexpr int kRefreshId = 10001;

    TweakModuleFrequencyResponse();
    TweakModuleFrequencyResponse(wxWindow* parent, wxWindowID id = wxID_ANY,
                                 const wxString& caption = "Frequency response",
                                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~TweakModuleFrequencyResponse() override = default;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Frequency response",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // Measures core now (on this thread) and shows the result.
    void set(II_miscCoreAccess* core);

    void OnSRefreshClick(wxCommandEvent& event);
    void OnSAlinearityScroll(wxScrollEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    kwxGraph* getGraph() const { return m_graph; }
    kwxSlider* getSlider() const { return m_slider; }
    const kwxMeasurement& lastMeasurement() const { return m_last; }

private:
    void Init();

    II_miscCoreAccess* m_core = nullptr;
    kwxGraph* m_graph = nullptr;
    kwxSlider* m_slider = nullptr;
    kwxMeasurement m_last;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleFrequencyResponse);
    wxDECLARE_EVENT_TABLE();
};
