/*
 * Holds the editing core by value, so it lives exactly as long as the dialog, and gives the shared
 * dialog base access to it through the protected overrides. The coefficient is passed in by
 * pointer and written on each slider move or tick, so it must stay valid while the editor is in
 * use.
 */
#pragma once
// The negative-feedback editor (tweak type 19): the coefficient's magnitude
// on a skinned slider and its sign in the "Inverted" box. The core does the
// editing.
#include "TweakModuleNFBCore.h"
#include "kwxPartEditorDialog.h"

class wxCheckBox;

class TweakModuleNFB : public kwxPartEditorDialog
{
public:
    // Makes no window; Create() has to follow before the editor can be shown.
    TweakModuleNFB() = default;
    TweakModuleNFB(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Feedback loop (NFB)",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                   long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Feedback loop (NFB)",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(float32le* coefficient, II_miscCoreAccess* module);
    void assimilate() { m_core.assimilate(); }

    TweakModuleNFBCore& core() { return m_core; }
    wxCheckBox* invertedBox() const { return m_inverted; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override;
    void onSliderMoved(int id, float value) override;

private:
    void OnCheckbox1Click(wxCommandEvent& event);
    void show();

    TweakModuleNFBCore m_core;
    // Null until CreateControls() has made the box.
    wxCheckBox* m_inverted = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleNFB);
};
