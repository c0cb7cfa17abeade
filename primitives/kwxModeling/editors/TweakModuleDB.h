#pragma once
// The level editor (tweak types 20 and 23): one skinned slider in dB over the
// stored level; every move also rewrites the module's gain and compensation
// arrays. The core does the editing.
#include "TweakModuleDBCore.h"
#include "kwxPartEditorDialog.h"

class TweakModuleDB : public kwxPartEditorDialog
{
public:
    TweakModuleDB() = default;
    TweakModuleDB(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Level",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                  long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Level",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(float32le* level, float* gain, float* compensation, int channels);
    void setStruct(float32le* level, double* gain, double* compensation, int channels);

    TweakModuleDBCore& core() { return m_core; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override;
    void onSliderMoved(int id, float value) override;
    int doneResult() const override { return 1; }

private:
    TweakModuleDBCore m_core;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleDB);
};
