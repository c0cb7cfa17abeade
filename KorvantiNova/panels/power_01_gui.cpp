/*
 * Connects two knobs of the power amplifier to parameters 23 and 248, showing preset values and
 * sending the user's changes through the same pair of pointers.
 */
#include "power_01_gui.h"

power_01_gui::power_01_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                           wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

power_01_gui::~power_01_gui() = default;

wxString power_01_gui::OnGetBackgroundBitmap()
{
    return "power_01_background.jpg";
}

bool power_01_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_POWER_01_GUI");
    // Control names do not fix the parameter: IDS_DRIVE stands for 23 here but for 234 on the
    // overdrive pedal.
    m_pDrive = control<kwxControl>("IDS_DRIVE");
    m_pOutputAdjust = control<kwxControl>("IDS_OUTPUT_ADJUST");
    bindKnob("IDS_DRIVE", &power_01_gui::OnKnobDrive);
    bindKnob("IDS_OUTPUT_ADJUST", &power_01_gui::OnKnobOutputAdjust);
    Layout();
    return loaded;
}

void power_01_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showKnob(m_pDrive, 23, value);
    showKnob(m_pOutputAdjust, 248, value);
}

void power_01_gui::OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
void power_01_gui::OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
