/*
 * Runs the reverb panel, where five knobs exchange values with core parameters and three buttons
 * open a filter editor. The knobs are found and bound at creation, then filled by the preset
 * display and read by their handlers. The buttons take a separate path that touches neither the
 * knob pointers nor the parameters.
 */
#include "reverb_2_gui.h"

#include "kvnPanelsB.h"
#include "kwxControl.h"

namespace {

// Naming the parameter numbers once lets the preset display and the handlers share them, so the
// two directions cannot drift apart.
constexpr int kLength = 24;
constexpr int kWet = 162;
constexpr int kPredelay = 140;
constexpr int kModulation = 144;
constexpr int kDamping = 168;

} // namespace

reverb_2_gui::reverb_2_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                           wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

wxString reverb_2_gui::OnGetBackgroundBitmap()
{
    return "reverb_2_background.jpg";
}

bool reverb_2_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_REVERB_2_GUI");
    m_length = control<kwxControl>("IDS_LENGTH");
    m_wet = control<kwxControl>("IDS_WET");
    m_predelay = control<kwxControl>("IDS_PREDELAY");
    m_modulation = control<kwxControl>("IDS_MODULATION");
    m_damping = control<kwxControl>("IDS_DAMPING");
    bindKnob("IDS_LENGTH", &reverb_2_gui::OnKnobLength);
    bindKnob("IDS_WET", &reverb_2_gui::OnKnobWet);
    bindKnob("IDS_PREDELAY", &reverb_2_gui::OnKnobPredelay);
    bindKnob("IDS_MODULATION", &reverb_2_gui::OnKnobModulation);
    bindKnob("IDS_DAMPING", &reverb_2_gui::OnKnobDamping);
    // The character buttons have no member: they are only bound.
    bindButton("IDS_CHAR1", &reverb_2_gui::OnButtonChar1);
    bindButton("IDS_CHAR2", &reverb_2_gui::OnButtonChar2);
    bindButton("IDS_CHAR3", &reverb_2_gui::OnButtonChar3);
    Layout();
    return loaded;
}

void reverb_2_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    // The table is built on each call from the current member pointers, so it must not be made
    // static: a call before creation would then keep the nulls for good. A new knob needs a row
    // here as well as its lookup, binding and handler.
    const std::pair<kwxControl*, int> knobs[] = {
        {m_length, kLength}, {m_wet, kWet}, {m_predelay, kPredelay}, {m_modulation, kModulation}, {m_damping, kDamping}};
    for (auto [knob, id] : knobs)
        showKnob(knob, id, value);
}

void reverb_2_gui::OnKnobLength(wxScrollEvent&) { sendKnob(m_length, kLength); }
void reverb_2_gui::OnKnobWet(wxScrollEvent&) { sendKnob(m_wet, kWet); }
void reverb_2_gui::OnKnobPredelay(wxScrollEvent&) { sendKnob(m_predelay, kPredelay); }
void reverb_2_gui::OnKnobModulation(wxScrollEvent&) { sendKnob(m_modulation, kModulation); }
void reverb_2_gui::OnKnobDamping(wxScrollEvent&) { sendKnob(m_damping, kDamping); }

// The editor changes the filter in place and is heard at once: nothing is sent.
void reverb_2_gui::OnButtonChar1(wxCommandEvent&) { kvnOpenFilterEditor(this, 0, "Character 1"); }
// The filter index counts from zero while the title counts from one, so index 1 opens as
// "Character 2".
void reverb_2_gui::OnButtonChar2(wxCommandEvent&) { kvnOpenFilterEditor(this, 1, "Character 2"); }
void reverb_2_gui::OnButtonChar3(wxCommandEvent&) { kvnOpenFilterEditor(this, 2, "Character 3"); }
