#pragma once
// The multiple-Bode presenter: a developer's dialog comparing the frequency
// response of recorded probe blocks with each other and with curves exported
// by a circuit simulator, and fitting up to three filter stages by hand to
// their difference. Every computation is kwxMultipleBodeModel's; the dialog
// reads its controls into kwxBodeUpdateInputs and shows what the model wrote.
// Its sliders are skinned horizontal sliders drawing their own label and value.
#include "kwxGraph.h"
#include "kwxMultipleBodeControls.h"
#include "kwxMultipleBodeModel.h"

#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/panel.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

class kwxSlider;

// One filter-page slider as the table gives it.
kwxSlider* kwxBodeMakeSlider(wxWindow* parent, const kwxBodeSliderSpec& spec);

constexpr int KWX_BODE_GRAPH_ID = 10003;

class kwxMultipleBodePresenter : public wxDialog
{
public:
    kwxMultipleBodePresenter();
    kwxMultipleBodePresenter(wxWindow* parent, int id, const wxString& caption = "Multiple Bode",
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                             long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, int id, const wxString& caption = "Multiple Bode",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void Init();
    void CreateControls();

    void add(const double* samples, int count, float sampleRate, const wxString& name, const wxString& unit,
             float upperFrequency);
    void add(const float* samples, int count, float sampleRate, const wxString& name, const wxString& unit,
             float upperFrequency);
    void add(const wxString& path);
    void deleteprobes();
    // "Update display!": answers whether the graph was drawn anew.
    bool updateBode();

    void OnButtonAnalyze(wxCommandEvent& event);
    void OnRadioboxSelected(wxCommandEvent& event);
    void OnButtonClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }
    static bool ShowToolTips() { return true; }

    // What the controls hold now.
    kwxBodeUpdateInputs readInputs() const;
    void setDisplayMode(int mode);

    kwxMultipleBodeModel model;
    wxChoice* referenceChoice = nullptr; // 10001
    wxChoice* testChoice = nullptr;      // 10005
    wxChoice* overlayChoice = nullptr;   // 10002
    wxCheckBox* smoothBox = nullptr;     // 10006
    wxButton* updateButton = nullptr;    // 10004
    wxRadioBox* modeBox = nullptr;       // 10011
    wxNotebook* notebook = nullptr;      // 10012
    kwxGraph* graph = nullptr;           // 10003
    wxChoice* typeChoices[3] = {nullptr, nullptr, nullptr};
    wxCheckBox* integrateBoxes[3] = {nullptr, nullptr, nullptr};
    kwxSlider* sliders[kwxBodeSliderCount] = {};
    wxStaticText* totalGain = nullptr;   // 5105
    wxTextCtrl* oneShotText = nullptr;   // 10015
    wxTextCtrl* arrayText = nullptr;     // 10029
    wxTextCtrl* positionText = nullptr;  // 10030

private:
    wxPanel* filterPage(wxWindow* parent, int stage);
    void showTexts();

    wxDECLARE_DYNAMIC_CLASS(kwxMultipleBodePresenter);
    wxDECLARE_EVENT_TABLE();
};
