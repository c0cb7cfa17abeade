#pragma once
// The transient dialog: silence, then a sine burst whose amplitude halves in
// the chosen transient length, through the module (or one tube stage, from
// the tube editor); the output in red on the left axis and the burst in blue
// on the right. Its choices are its own and outlive the dialog.
#include "kwxMeasure.h"
#include "kwxcTube3.h"

#include <wx/dialog.h>

#include <memory>

class II_miscCoreAccess;
class kwxGraph;
class wxChoice;

class TweakModuleTransient : public wxDialog
{
public:
    static constexpr int kFrequencyId = 10035;
    static constexpr int kLevelId = 10036;
    static constexpr int kLengthId = 10038;
    static constexpr int kAnalysisId = 10081;
    static constexpr int kRefreshId = 10033;

    TweakModuleTransient();
    TweakModuleTransient(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Transient",
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~TweakModuleTransient() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Transient",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // Measures the whole module (stage null) or the tube stage now. The stage
    // is the caller's and must outlive the dialog.
    void set(II_miscCoreAccess* core, kwxcTube3<float, 0>* stage = nullptr);
    // Any stage in place of a tube.
    void setStage(II_miscCoreAccess* core, kwxMeasureStage* stage);

    void OnSChoiceFrequencySelected(wxCommandEvent& event);
    void OnSChoiceDbSelected(wxCommandEvent& event);
    void OnChoice1Selected(wxCommandEvent& event);
    void OnChoiceSelected(wxCommandEvent& event);
    void OnSRefreshClick(wxCommandEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    kwxGraph* getGraph() const { return m_graph; }
    wxChoice* getFrequencyChoice() const { return m_frequency; }
    wxChoice* getLevelChoice() const { return m_level; }
    wxChoice* getLengthChoice() const { return m_length; }
    wxChoice* getAnalysisChoice() const { return m_analysis; }
    const kwxMeasurement& lastMeasurement() const { return m_last; }

private:
    void Init();
    void run();

    II_miscCoreAccess* m_core = nullptr;
    kwxMeasureStage* m_stage = nullptr;
    std::unique_ptr<kwxMeasureStageOf<kwxcTube3<float, 0>>> m_tube;
    wxChoice* m_frequency = nullptr;
    wxChoice* m_level = nullptr;
    wxChoice* m_length = nullptr;
    wxChoice* m_analysis = nullptr;
    kwxGraph* m_graph = nullptr;
    kwxMeasurement m_last;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleTransient);
    wxDECLARE_EVENT_TABLE();
};
