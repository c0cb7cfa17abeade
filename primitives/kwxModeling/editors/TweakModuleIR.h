#pragma once
// The save-as-impulse-response dialog: shows the module's frequency response
// (levels normalised so a peak above 0 dB reads 0 dB, and phases) with the
// audio properties of the file it would write, and on "Save!" captures the
// module's stereo impulse response afresh and writes it as a WAVE file of
// 32-bit floats. The alinearity slider is shared with the frequency-response
// dialog.
#include "kwxMeasure.h"

#include <wx/dialog.h>

class II_miscCoreAccess;
class kwxGraph;
class kwxSlider;
class wxScrollEvent;
class wxStaticText;

class TweakModuleIR : public wxDialog
{
public:
    static constexpr int kSaveId = 10004;
    static constexpr int kRefreshId = 10001;
    static constexpr int kSelectorId = 10000;

    TweakModuleIR();
    TweakModuleIR(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Save as IR...",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~TweakModuleIR() override = default;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Save as IR...",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // Measures core now and shows its response.
    void set(II_miscCoreAccess* core);
    // A fresh capture of the stored core: interleaved stereo, normalised and trimmed.
    kwxImpulseResponse getIR();

    void OnSaveClick(wxCommandEvent& event);
    void OnSRefreshClick(wxCommandEvent& event);
    void OnSAlinearityScroll(wxScrollEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    kwxGraph* getGraph() const { return m_graph; }
    kwxSlider* getSlider() const { return m_slider; }
    wxStaticText* getLabel() const { return m_label; }
    const kwxMeasurement& lastMeasurement() const { return m_last; }

private:
    void Init();

    II_miscCoreAccess* m_core = nullptr;
    wxStaticText* m_label = nullptr;
    kwxGraph* m_graph = nullptr;
    kwxSlider* m_slider = nullptr;
    kwxMeasurement m_last;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleIR);
    wxDECLARE_EVENT_TABLE();
};
