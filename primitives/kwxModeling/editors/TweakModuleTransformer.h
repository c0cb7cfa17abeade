#pragma once
// The output-transformer editor (tweak type 18): five skinned sliders over
// the TRANSFORMER_SET, the matching named in words, and a hidden picture of
// the transformer's drive/flux loop. The core does the editing.
#include "TweakModuleTransformerCore.h"
#include "kwxPartEditorDialog.h"

class kwxStaticBitmap;

class TweakModuleTransformer : public kwxPartEditorDialog
{
public:
    TweakModuleTransformer() = default;
    TweakModuleTransformer(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Audio transformer",
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                           long style = kwxPartEditorStyle);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = "Audio transformer",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kwxPartEditorStyle);

    void setStruct(TRANSFORMER_SET* set);
    void sayMatching();
    void buildBitmap();

    TweakModuleTransformerCore& core() { return m_core; }
    kwxStaticBitmap* picture() const { return m_picture; }

protected:
    void CreateControls() override;
    kwxTweakEditorCore& editorCore() override { return m_core; }
    const kwxEditorSlider* coreSlider(int id) override { return m_core.sliderById(id); }
    void onSliderMoved(int id, float value) override;

private:
    TweakModuleTransformerCore m_core;
    kwxStaticBitmap* m_picture = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleTransformer);
};
