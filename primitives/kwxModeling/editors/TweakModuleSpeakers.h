#pragma once
// The speakers editor (tweak type 12): the speaker type and the number of
// speakers in two choices, written into the records when the dialog ends.
// The core does the editing.
#include "TweakModuleSpeakersCore.h"
#include "kwxPartEditorDialog.h"

class wxChoice;

class TweakModuleSpeakers : public kwxPartEditorDialog
{
public:
    TweakModuleSpeakers() = default;
    TweakModuleSpeakers(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Speakers",
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                        long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Speakers",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model);
    bool assimilateStruct();

    TweakModuleSpeakersCore& core() { return m_core; }
    wxChoice* typeChoice() const { return m_type; }
    wxChoice* countChoice() const { return m_count; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int) override { return nullptr; }
    void takeControls() override;

private:
    TweakModuleSpeakersCore m_core;
    wxChoice* m_type = nullptr;
    wxChoice* m_count = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleSpeakers);
};
