#pragma once
// The miking editor (tweak type 13): the microphone in a choice, its
// distance, place between cone and edge, and stereo angle on skinned sliders;
// written into the MIKING_SET when the dialog ends. The core does the editing.
#include "TweakModuleMikingCore.h"
#include "kwxPartEditorDialog.h"

class wxChoice;

class TweakModuleMiking : public kwxPartEditorDialog
{
public:
    TweakModuleMiking() = default;
    TweakModuleMiking(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Microphone",
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Microphone",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(MIKING_SET* set);
    bool assimilateStruct();

    TweakModuleMikingCore& core() { return m_core; }
    wxChoice* choice() const { return m_choice; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override { return m_core.sliderById(id); }
    void onSliderMoved(int id, float value) override;
    void takeControls() override;

private:
    TweakModuleMikingCore m_core;
    wxChoice* m_choice = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleMiking);
};
