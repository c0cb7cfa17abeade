/*
 * Declares the window around TweakModulePowerSupplyCore: the base class reaches the core through
 * editorCore() and coreSlider(), and slider moves come back through onSliderMoved().
 */
#pragma once
// The power-supply editor (tweak type 14): a choice of the six templates and
// four skinned sliders over the RECTIFIER_SET. The core does the editing.
#include "TweakModulePowerSupplyCore.h"
#include "kwxPartEditorDialog.h"

class wxChoice;

class TweakModulePowerSupply : public kwxPartEditorDialog
{
public:
    // Needed for creation by class name through wxWidgets' dynamic class macros; Create() must
    // follow.
    TweakModulePowerSupply() = default;
    TweakModulePowerSupply(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Power supply",
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                           long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Power supply",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    // The record is edited in place through a stored pointer, so it must outlive the editing or be
    // replaced by a call with null, which unbinds the sliders.
    void setStruct(RECTIFIER_SET* set);

    TweakModulePowerSupplyCore& core() { return m_core; }
    wxChoice* templateChoice() const { return m_template; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override { return m_core.sliderById(id); }
    void onSliderMoved(int id, float value) override;
    int doneResult() const override { return 1; }

private:
    void OnChoiceTemplateSelected(wxCommandEvent& event);
    void show();

    TweakModulePowerSupplyCore m_core;
    // Null until CreateControls() has run; show() checks for that.
    wxChoice* m_template = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModulePowerSupply);
};
