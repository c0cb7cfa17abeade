#pragma once
// The harmonic-distortion dialog: drives the module with a sine of the chosen
// frequency and level, plots the output's spectrum over the band of the
// chosen number of harmonics, normalised to its strongest bin, and lists each
// harmonic's level on the graph. The choices outlive the dialog.
#include "kwxMeasure.h"

#include <wx/dialog.h>

class II_miscCoreAccess;
class kwxGraph;
class wxChoice;

class TweakModuleThdAnalysis : public wxDialog
{
public:
    static constexpr int kFrequencyId = 10035;
    static constexpr int kLevelId = 10036;
    static constexpr int kHarmonicsId = 10038;
    static constexpr int kRefreshId = 10033;

    TweakModuleThdAnalysis();
    TweakModuleThdAnalysis(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& caption = "Harmonic Distortion Analysis",
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~TweakModuleThdAnalysis() override = default;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Harmonic Distortion Analysis",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // Measures core now with the current choices and shows the result.
    void set(II_miscCoreAccess* core);

    void OnSChoiceFrequencySelected(wxCommandEvent& event);
    void OnSChoiceDbSelected(wxCommandEvent& event);
    void OnChoice1Selected(wxCommandEvent& event);
    void OnSRefreshClick(wxCommandEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    kwxGraph* getGraph() const { return m_graph; }
    wxChoice* getFrequencyChoice() const { return m_frequency; }
    wxChoice* getLevelChoice() const { return m_level; }
    wxChoice* getHarmonicsChoice() const { return m_harmonics; }
    const kwxMeasurement& lastMeasurement() const { return m_last; }

private:
    void Init();

    II_miscCoreAccess* m_core = nullptr;
    wxChoice* m_frequency = nullptr;
    wxChoice* m_level = nullptr;
    wxChoice* m_harmonics = nullptr;
    kwxGraph* m_graph = nullptr;
    kwxMeasurement m_last;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleThdAnalysis);
    wxDECLARE_EVENT_TABLE();
};
