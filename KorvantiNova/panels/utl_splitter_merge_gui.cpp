/*
 * Runs the panel where two chains are merged, linking pans, blend and invert to core parameters.
 * Handlers send single changes, while the preset display reads the four values back and sets
 * controls and label together. The blend label is text of its own, so each path that changes the
 * blend has to refresh it.
 */
#include "utl_splitter_merge_gui.h"

#include "kvnPanelTexts.h"
#include "kwxControl.h"
#include "kwxPushButton.h"
#include "kwxStaticText.h"
#include "utl_splitter_a.h"

utl_splitter_merge_gui::utl_splitter_merge_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                               II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

int utl_splitter_merge_gui::OnGetButtonsMask()
{
    return 0;
}

wxString utl_splitter_merge_gui::OnGetBackgroundBitmap()
{
    return "utl_splitter_merge_background.jpg";
}

bool utl_splitter_merge_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_UTL_SPLITTER_MERGE_GUI");
    m_panA = control<kwxControl>("IDS_PAN_A");
    m_panB = control<kwxControl>("IDS_PAN_B");
    m_blend = control<kwxControl>("IDS_MIX");
    m_invert = control<kwxPushButton>("IDS_INVERT");
    m_blendLabel = control<kwxStaticText>("IDS_SAY_BLEND");
    bindKnob("IDS_PAN_A", &utl_splitter_merge_gui::OnKnobPanA);
    bindKnob("IDS_PAN_B", &utl_splitter_merge_gui::OnKnobPanB);
    bindKnob("IDS_MIX", &utl_splitter_merge_gui::OnSliderMix);
    bindButton("IDS_INVERT", &utl_splitter_merge_gui::OnButtonInvert);
    bindButton("IDS_RESET_BLEND", &utl_splitter_merge_gui::OnButtonResetBlend);
    Layout();
    return loaded;
}

void utl_splitter_merge_gui::showBlend(float blend)
{
    if (m_blendLabel != nullptr)
        m_blendLabel->setLabel(kvnBlendLabel(blend));
}

void utl_splitter_merge_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showKnob(m_panA, KWX_PARAM_SPLIT_PAN_A, value);
    showKnob(m_panB, KWX_PARAM_SPLIT_PAN_B, value);
    // The blend must be the last knob shown: value is shared by the three calls, and showBlend
    // needs what this one leaves in it. With a pan read last, the label would show the pan.
    showKnob(m_blend, KWX_PARAM_SPLIT_MIX, value);
    showBlend(value);
    // The button shows this starting value if the read does not write one.
    bool inverted = true;
    paramFromCore(KWX_PARAM_SPLIT_INVERT, inverted);
    press(m_invert, inverted);
}

void utl_splitter_merge_gui::OnKnobPanA(wxScrollEvent&)
{
    sendKnob(m_panA, KWX_PARAM_SPLIT_PAN_A);
}

void utl_splitter_merge_gui::OnKnobPanB(wxScrollEvent&)
{
    sendKnob(m_panB, KWX_PARAM_SPLIT_PAN_B);
}

void utl_splitter_merge_gui::OnSliderMix(wxScrollEvent&)
{
    if (m_blend == nullptr)
        return;
    // Read here and not through sendKnob because the same number is needed twice, for the
    // parameter and for the label.
    const float blend = m_blend->getValue();
    paramToCore(KWX_PARAM_SPLIT_MIX, blend, true);
    showBlend(blend);
}

void utl_splitter_merge_gui::OnButtonInvert(wxCommandEvent&)
{
    sendToggle(m_invert, KWX_PARAM_SPLIT_INVERT, false);
}

void utl_splitter_merge_gui::OnButtonResetBlend(wxCommandEvent&)
{
    paramToCore(KWX_PARAM_SPLIT_MIX, 50.0f, false);
    // Must follow the write: the blend is read back from the core, which brings slider and label
    // to 50 together. The pans and the invert switch are refreshed along with it.
    OnReflectPresetOnGUI();
}
