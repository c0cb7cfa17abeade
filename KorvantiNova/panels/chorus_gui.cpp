/*
 * Connects seven knobs to the core parameters 140 to 146. OnCreatePanelAndControls finds the
 * controls and binds a handler to each; from then on a moved knob sends its own parameter, and
 * OnReflectPresetOnGUI carries the values the other way, from the core to the knobs. The knobs do
 * not depend on each other, so the order within each group is free.
 */
#include "chorus_gui.h"

chorus_gui::chorus_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                       wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

chorus_gui::~chorus_gui() = default;

wxString chorus_gui::OnGetBackgroundBitmap()
{
    return "chorus_background.jpg";
}

bool chorus_gui::OnCreatePanelAndControls()
{
    // The lookups and bindings run whatever the load returned; the caller learns of a failure from
    // the return value alone.
    const bool loaded = loadPanel("IDS_CHORUS_GUI");
    m_pDelay = control<kwxControl>("IDS_DELAY");
    m_pMix = control<kwxControl>("IDS_MIX");
    m_pFeedback = control<kwxControl>("IDS_FEEDBACK");
    m_pSpeed = control<kwxControl>("IDS_SPEED");
    m_pDepth = control<kwxControl>("IDS_DEPTH");
    m_pWidth = control<kwxControl>("IDS_WIDTH");
    m_pColoring = control<kwxControl>("IDS_COLORING");
    bindKnob("IDS_DELAY", &chorus_gui::OnKnobDelay);
    bindKnob("IDS_MIX", &chorus_gui::OnKnobMix);
    bindKnob("IDS_FEEDBACK", &chorus_gui::OnKnobFeedback);
    bindKnob("IDS_SPEED", &chorus_gui::OnKnobSpeed);
    bindKnob("IDS_DEPTH", &chorus_gui::OnKnobDepth);
    bindKnob("IDS_WIDTH", &chorus_gui::OnKnobWidth);
    bindKnob("IDS_COLORING", &chorus_gui::OnKnobColoring);
    Layout();
    return loaded;
}

void chorus_gui::OnReflectPresetOnGUI()
{
    // One holder serves all seven reads in turn; nothing uses it after the last.
    float value = 0.0f;
    showKnob(m_pDelay, 140, value);
    showKnob(m_pMix, 141, value);
    showKnob(m_pFeedback, 142, value);
    showKnob(m_pSpeed, 143, value);
    showKnob(m_pDepth, 144, value);
    showKnob(m_pWidth, 145, value);
    showKnob(m_pColoring, 146, value);
}

// Each knob and number pair is repeated from OnReflectPresetOnGUI, so a changed number has to be
// changed in both places.
void chorus_gui::OnKnobDelay(wxScrollEvent&) { sendKnob(m_pDelay, 140); }
void chorus_gui::OnKnobMix(wxScrollEvent&) { sendKnob(m_pMix, 141); }
void chorus_gui::OnKnobFeedback(wxScrollEvent&) { sendKnob(m_pFeedback, 142); }
void chorus_gui::OnKnobSpeed(wxScrollEvent&) { sendKnob(m_pSpeed, 143); }
void chorus_gui::OnKnobDepth(wxScrollEvent&) { sendKnob(m_pDepth, 144); }
void chorus_gui::OnKnobWidth(wxScrollEvent&) { sendKnob(m_pWidth, 145); }
void chorus_gui::OnKnobColoring(wxScrollEvent&) { sendKnob(m_pColoring, 146); }
