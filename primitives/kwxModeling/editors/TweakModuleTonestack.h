#pragma once
// The tone-stack chooser (tweak type 16): the catalogue in a choice; the
// chosen row's identifier goes into the TONESTACK_SET when the dialog ends.
// The core does the editing.
#include "TweakModuleTonestackCore.h"
#include "kwxPartEditorDialog.h"

class wxChoice;
class wxStaticText;

class TweakModuleTonestack : public kwxPartEditorDialog
{
public:
    TweakModuleTonestack() = default;
    TweakModuleTonestack(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Tonestack",
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                         long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Tonestack",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(TONESTACK_SET* set);
    bool assimilateStruct();

    TweakModuleTonestackCore& core() { return m_core; }
    wxChoice* choice() const { return m_choice; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    void takeControls() override;
    const kwxEditorSlider* coreSlider(int) override { return nullptr; }

private:
    TweakModuleTonestackCore m_core;
    wxStaticText* m_caption = nullptr;
    wxChoice* m_choice = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleTonestack);
};
