#pragma once
// The cabinet-size editor (tweak type 10): width, height and depth in inches
// on three skinned sliders; "Done" writes the CABINETBOX_SET, the close box
// writes nothing. The core does the editing.
#include "TweakModuleCabinetBoxCore.h"
#include "kwxPartEditorDialog.h"

class TweakModuleCabinetBox : public kwxPartEditorDialog
{
public:
    TweakModuleCabinetBox() = default;
    TweakModuleCabinetBox(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Cabinet size",
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                          long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Cabinet size",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(CABINETBOX_SET* set);

    TweakModuleCabinetBoxCore& core() { return m_core; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override { return m_core.sliderById(id); }
    void onSliderMoved(int id, float value) override;

private:
    TweakModuleCabinetBoxCore m_core;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleCabinetBox);
};
