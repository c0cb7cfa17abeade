/*
 * Ties the overdrive pedal's seven controls to numbered core parameters in both directions.
 * Creation loads the panel, finds the controls by name and binds their events; the member pointers
 * it fills then serve both the preset display and the handlers, so it has to run first. A
 * parameter number is written once for showing and once for sending, and the two must stay equal.
 */
#include "ped_overdrive_gui.h"

ped_overdrive_gui::ped_overdrive_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                     wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

ped_overdrive_gui::~ped_overdrive_gui() = default;

wxString ped_overdrive_gui::OnGetBackgroundBitmap()
{
    return "ped_overdrive_background.jpg";
}

bool ped_overdrive_gui::OnCreatePanelAndControls()
{
    // The result is only returned at the end, so lookup, binding and layout still run when loading
    // reports failure.
    const bool loaded = loadPanel("IDS_PED_OVERDRIVE_GUI");
    m_pDrive = control<kwxControl>("IDS_DRIVE");
    m_pTone = control<kwxControl>("IDS_TONE");
    m_pVolume = control<kwxControl>("IDS_VOLUME");
    m_pGermanium = control<kwxPushButton>("IDS_GERMANIUM");
    m_pBass = control<kwxControl>("IDS_BASS");
    m_pMid = control<kwxControl>("IDS_MID");
    m_pMix = control<kwxControl>("IDS_MIX");
    bindKnob("IDS_DRIVE", &ped_overdrive_gui::OnKnobDrive);
    bindKnob("IDS_TONE", &ped_overdrive_gui::OnKnobTone);
    bindKnob("IDS_VOLUME", &ped_overdrive_gui::OnKnobVolume);
    bindButton("IDS_GERMANIUM", &ped_overdrive_gui::OnButtonGermanium);
    bindKnob("IDS_BASS", &ped_overdrive_gui::OnKnobBass);
    bindKnob("IDS_MID", &ped_overdrive_gui::OnKnobMid);
    bindKnob("IDS_MIX", &ped_overdrive_gui::OnKnobMix);
    Layout();
    return loaded;
}

void ped_overdrive_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    // The numbers do not follow the order of the knobs: tone is 240, between mid at 238 and mix at
    // 241.
    showKnob(m_pDrive, 234, value);
    showKnob(m_pTone, 240, value);
    showKnob(m_pVolume, 236, value);
    showToggle(m_pGermanium, 60);
    showKnob(m_pBass, 237, value);
    showKnob(m_pMid, 238, value);
    showKnob(m_pMix, 241, value);
}

void ped_overdrive_gui::OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 234); }
void ped_overdrive_gui::OnKnobTone(wxScrollEvent&) { sendKnob(m_pTone, 240); }
void ped_overdrive_gui::OnKnobVolume(wxScrollEvent&) { sendKnob(m_pVolume, 236); }
// The false keeps the host from being told; the knob handlers leave that argument at its default.
void ped_overdrive_gui::OnButtonGermanium(wxCommandEvent&) { sendToggle(m_pGermanium, 60, false); }
void ped_overdrive_gui::OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 237); }
void ped_overdrive_gui::OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 238); }
void ped_overdrive_gui::OnKnobMix(wxScrollEvent&) { sendKnob(m_pMix, 241); }
