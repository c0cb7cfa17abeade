#pragma once
// The tube-stage editor window: tube type (templates), character, the
// circuit around the tube, the non-physical tweaks, the internal-properties
// page and four analysis tools. Every control writes the record through the
// editor core at once; the running stage is set up again only by "Apply"
// (and by the overview's re-prepare after the editor closes).
#include <wx/dialog.h>

#include <functional>

#include "TweakModuleTubeV2Core.h"

class kwxSlider;
class kwxStaticBitmap;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;

class TweakModuleTubeV2 : public wxDialog
{
public:
    using Core = TweakModuleTubeV2Core;

    TweakModuleTubeV2();
    TweakModuleTubeV2(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    void setStruct(TUBE_SET* record, II_miscCoreAccess* core, II_kwxcTube* stage, int count, int argument);
    // Shows every control as the core now holds it.
    void setStruct();
    bool assimilateStruct();
    void sayBypassFreq(bool valid);
    void sayMillerFreq(bool valid);

    Core& core() { return m_core; }
    kwxSlider* slider(Core::Slider s) const { return m_sliders[s]; }
    wxChoice* templateChoice() const { return m_template; }
    wxChoice* characterChoice() const { return m_character; }
    wxCheckBox* onlyInternals() const { return m_onlyInternals; }
    wxRadioButton* plateFollower() const { return m_plateFollower; }
    wxRadioButton* pushPull() const { return m_pushPull; }
    wxRadioButton* singleEnded() const { return m_singleEnded; }
    wxCheckBox* bypass() const { return m_bypass; }
    wxCheckBox* forceBias() const { return m_forceBias; }
    wxCheckBox* disable() const { return m_disable; }
    wxButton* applyButton() const { return m_apply; }
    wxStaticText* bypassCaption() const { return m_bypassText; }
    wxStaticText* millerCaption() const { return m_millerText; }
    kwxStaticBitmap* picture() const { return m_picture; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    // The analysis tools (also reached from the buttons).
    void OnButtonTransferClick(wxCommandEvent& event);
    void OnButton2Click(wxCommandEvent& event);
    void OnButtonOscilloscopeClick(wxCommandEvent& event);
    void OnButtonTransientClick(wxCommandEvent& event);

private:
    void showCaptions();
    void openStageDialog(int type, const char* caption);
    void OnCloseWindow(wxCloseEvent& event);
    void OnChoiceTemplateSelected(wxCommandEvent& event);
    void OnChoiceCharacter(wxCommandEvent& event);
    void OnCheckOnlyInternals(wxCommandEvent& event);
    void OnSTubePropertiesClick(wxCommandEvent& event);
    void OnRadiobuttonPlate(wxCommandEvent& event);
    void OnRadiobuttonPush(wxCommandEvent& event);
    void OnRadiobuttonSingle(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);
    void OnCheckboxUnbypassedClick(wxCommandEvent& event);
    void OnCheckboxForceBiasVoltClick(wxCommandEvent& event);
    void OnSApplyClick(wxCommandEvent& event);
    void OnSDoneClick(wxCommandEvent& event);
    void OnCheckboxDisableClick(wxCommandEvent& event);

    Core m_core;
    II_miscCoreAccess* m_module = nullptr;
    wxChoice* m_template = nullptr;
    wxCheckBox* m_onlyInternals = nullptr;
    wxChoice* m_character = nullptr;
    wxRadioButton* m_plateFollower = nullptr;
    wxRadioButton* m_pushPull = nullptr;
    wxRadioButton* m_singleEnded = nullptr;
    kwxSlider* m_sliders[Core::kSliderCount] = {};
    wxCheckBox* m_bypass = nullptr;
    wxCheckBox* m_forceBias = nullptr;
    kwxStaticBitmap* m_picture = nullptr;
    wxStaticText* m_bypassText = nullptr;
    wxStaticText* m_millerText = nullptr;
    wxButton* m_apply = nullptr;
    wxCheckBox* m_disable = nullptr;
    std::string m_shownPicture;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleTubeV2);
};

// Where the "Bode..." tool shows its plot: null (the default) opens the
// graph window; tests put their own display here.
class kwxBodeDisplay;
void kwxSetTubeBodeDisplay(kwxBodeDisplay* display);
