#pragma once
// The options dialog: edits the keys of the shared options file that every
// deliverable and instance reads (GUI height, automation, a one-time log,
// the default cabinet, the start-up quality and, behind "Expert options...",
// the plug-in window styles). It reads the file when it is handed the engine
// and writes the whole set once, on "Done"; the close box writes nothing.
// Every write is checked: a failed one shows the save-error box.
#include "kwxGenericGUI.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

class II_miscNativeAccess;
class kwxSlider;

class Kvnoptions : public wxDialog
{
public:
    enum
    {
        ID_AUTO_STRETCH = 10136,
        ID_MODULE_HEIGHT = 10135,
        ID_ENABLE_AUTOMATION = 10141,
        ID_LOGFILE = 10010,
        ID_AUTO_SELECT_CAB = 10007,
        ID_REALTIME = 10008,
        ID_MIXDOWN = 10009,
        ID_EXPERT = 10142,
        ID_EXPERT_PANEL = 10140,
        ID_AU_OVERRIDE = 10001,
        ID_AU_STANDARD = 10003,
        ID_AU_LEGACY = 10004,
        ID_AU_EM_MOVE = 10006,
        ID_AU_STAY_ON_TOP = 10005,
        ID_VST_OVERRIDE = 10002,
        ID_VST_STANDARD = 10000,
        ID_VST_LEGACY = 10137,
        ID_VST_EM_MOVE = 10139,
        ID_VST_STAY_ON_TOP = 10138,
        ID_OLD_VSTHOST_MOUSE = 10015,
        ID_DONE = 10134,
    };

    Kvnoptions();
    Kvnoptions(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
               long style);
    ~Kvnoptions() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Stores the engine, reads every key (a missing file gives the defaults)
    // and shows the values.
    void setPlugin(II_miscNativeAccess* engine);
    void refreshControls();
    // Writes every key; answers false (after the error box) when a write failed.
    bool assimilateOptions();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    void OnCloseWindow(wxCloseEvent& event);
    void OnSAutoStretchClick(wxCommandEvent& event);
    void OnSEnableAutomationClick(wxCommandEvent& event);
    void OnCheckboxLogfile(wxCommandEvent& event);
    void OnCheckboxAutoSelectCab(wxCommandEvent& event);
    void OnRadiobuttonRealtime(wxCommandEvent& event);
    void OnRadiobuttonMixdown(wxCommandEvent& event);
    void OnCheckbox9Click(wxCommandEvent& event);
    void OnSMacAuOverrideClick(wxCommandEvent& event);
    void OnRadiobuttonAUStandard(wxCommandEvent& event);
    void OnRadiobuttonAULegacy(wxCommandEvent& event);
    void OnCheckboxAUEmMove(wxCommandEvent& event);
    void OnCheckboxAUStayOnTop(wxCommandEvent& event);
    void OnSMacVstOverrideClick(wxCommandEvent& event);
    void OnRadiobuttonVSTStandard(wxCommandEvent& event);
    void OnRadiobuttonVSTLegacy(wxCommandEvent& event);
    void OnCheckboxVSTEmMove(wxCommandEvent& event);
    void OnCheckboxVSTStayOnTop(wxCommandEvent& event);
    void OnSMacOldVsthostMouseClick(wxCommandEvent& event);
    void OnCCancelClick(wxCommandEvent& event);

    autoModalWindow m_modal;
    II_miscNativeAccess* m_pEngine = nullptr;
    int m_iUnitHeight = 0;
    bool m_bEnableAutomation = true;
    bool m_bAutoSelectCabs = true;
    bool m_bQualityMode = false;
    bool m_bLogOnce = false;
    bool m_bVstOverride = false;
    bool m_bVstStandardStyle = true;
    bool m_bVstStayOnTop = true;
    bool m_bVstEmMove = false;
    bool m_bAuOverride = false;
    bool m_bAuStandardStyle = true;
    bool m_bAuStayOnTop = true;
    bool m_bAuEmMove = false;
    bool m_bOldVstHostMouse = false;

    wxCheckBox* m_pAutoStretch;
    kwxSlider* m_pModuleHeight;
    wxCheckBox* m_pEnableAutomation;
    wxCheckBox* m_pLogfile;
    wxCheckBox* m_pAutoSelectCab;
    wxRadioButton* m_pRealtime;
    wxRadioButton* m_pMixdown;
    wxCheckBox* m_pExpert;
    wxPanel* m_pExpertPanel;
    wxCheckBox* m_pAuOverride;
    wxRadioButton* m_pAuStandard;
    wxRadioButton* m_pAuLegacy;
    wxCheckBox* m_pAuEmMove;
    wxCheckBox* m_pAuStayOnTop;
    wxCheckBox* m_pVstOverride;
    wxRadioButton* m_pVstStandard;
    wxRadioButton* m_pVstLegacy;
    wxCheckBox* m_pVstEmMove;
    wxCheckBox* m_pVstStayOnTop;
    wxCheckBox* m_pOldVstHostMouse;

private:
    wxDECLARE_DYNAMIC_CLASS(Kvnoptions);
    wxDECLARE_EVENT_TABLE();
};
