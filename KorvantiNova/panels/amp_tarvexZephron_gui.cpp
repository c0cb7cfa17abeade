/*
 * Connects a three-channel amplifier panel to its core parameters. Most knob handlers send one
 * parameter each, while the channel knob and the three channel buttons all go through
 * selectChannel, which sends a channel flag and then reads the whole panel back. That readback,
 * OnReflectPresetOnGUI, also places the channel knob, sets the gain labels and decides which
 * controls are enabled. The control pointers are null until OnCreatePanelAndControls has run.
 */
#include "amp_tarvexZephron_gui.h"

#include "II_miscCoreAccess.h"
#include "kwxFilmStripControl.h"

#include <algorithm>
#include <cmath>

namespace {
// Each channel is a bool parameter of its own, so the channel knob's position is worked out from
// three flags and not read as a number.
constexpr int kUltra = 180;
constexpr int kCrunch = 181;
constexpr int kClean = 182;
} // namespace

amp_tarvexZephron_gui::amp_tarvexZephron_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                             II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

amp_tarvexZephron_gui::~amp_tarvexZephron_gui() = default;

wxString amp_tarvexZephron_gui::OnGetBackgroundBitmap()
{
    return "amp_tarvexZephron_background.jpg";
}

wxPoint amp_tarvexZephron_gui::getPreferredButtonPosition()
{
    // Just the height is replaced; the horizontal position stays the base panel's.
    wxPoint at = kvnModulePanel::getPreferredButtonPosition();
    at.y = 58;
    return at;
}

bool amp_tarvexZephron_gui::OnCreatePanelAndControls()
{
    // A failed load does not stop the lookups and bindings below; the result is handed back at the
    // end.
    const bool loaded = loadPanel("IDS_AMP_TARVEXZEPHRON_GUI");
    m_pOutputAdjust = control<kwxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = control<kwxFilmStripControl>("IDS_FIRST_GAIN");
    m_pSecondGain = control<kwxFilmStripControl>("IDS_SECOND_GAIN");
    m_pMaster = control<kwxControl>("IDS_MASTER");
    m_pBass = control<kwxControl>("IDS_BASS");
    m_pMid = control<kwxControl>("IDS_MID");
    m_pTreble = control<kwxControl>("IDS_TREBLE");
    m_pChannel = control<kwxControl>("IDS_CHANNEL");
    bindKnob("IDS_FIRST_GAIN", &amp_tarvexZephron_gui::OnKnobFirstGain);
    bindKnob("IDS_SECOND_GAIN", &amp_tarvexZephron_gui::OnKnobSecondGain);
    bindKnob("IDS_MASTER", &amp_tarvexZephron_gui::OnKnobMaster);
    bindKnob("IDS_BASS", &amp_tarvexZephron_gui::OnKnobBass);
    bindKnob("IDS_MID", &amp_tarvexZephron_gui::OnKnobMid);
    bindKnob("IDS_TREBLE", &amp_tarvexZephron_gui::OnKnobTreble);
    bindButton("IDC_SELECT_ULTRA", &amp_tarvexZephron_gui::OnButtonSelectUltra);
    bindButton("IDC_SELECT_CRUNCH", &amp_tarvexZephron_gui::OnButtonSelectCrunch);
    bindButton("IDC_SELECT_CLEAN", &amp_tarvexZephron_gui::OnButtonSelectClean);
    bindKnob("IDS_CHANNEL", &amp_tarvexZephron_gui::OnKnobChannel);
    bindKnob("IDS_OUTPUT_ADJUST", &amp_tarvexZephron_gui::OnKnobOutputAdjust);
    Layout();
    return loaded;
}

void amp_tarvexZephron_gui::OnEnableDisableControls()
{
    // The general pass comes first, so that the readback has the last word and can switch the
    // second gain off on Clean.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void amp_tarvexZephron_gui::OnReflectPresetOnGUI()
{
    bool clean = false, crunch = false, ultra = false;
    paramFromCore(kClean, clean);
    paramFromCore(kCrunch, crunch);
    paramFromCore(kUltra, ultra);
    if (m_pChannel != nullptr) {
        // Within the position's integer whatever the lock: the floor is the channel.
        const float offset = m_pChannel->isIntegerLocked() ? 0.5f : 0.00001f;
        // These are separate tests: if several flags are set the last one wins, and with none set
        // the knob stays where it is. Crunch gives 1.5 when integer-locked and 1.00001 when not,
        // and both floor to 1 in OnKnobChannel.
        if (clean)
            m_pChannel->setValue(offset);
        if (crunch)
            m_pChannel->setValue(offset + 1.0f);
        if (ultra)
            m_pChannel->setValue(offset + 2.0f);
    }
    float value = 0.0f;
    showKnob(m_pFirstGain, 106, value);
    // Clean has no second gain: the holder keeps the first gain just read.
    showKnob(m_pSecondGain, 107, value);
    showKnob(m_pMaster, 23, value);
    showKnob(m_pBass, 244, value);
    showKnob(m_pMid, 245, value);
    showKnob(m_pTreble, 246, value);
    showKnob(m_pOutputAdjust, 248, value);
    if (m_pFirstGain != nullptr)
        m_pFirstGain->setLabelText(clean ? "VOLUME" : "GAIN");
    if (m_pSecondGain != nullptr)
        m_pSecondGain->setLabelText(clean ? "" : "VOLUME");
    // The null test has to come first, since isEnabled is called through the same pointer.
    const bool on = m_pCore != nullptr && !isDetached() && m_pCore->isEnabled();
    enable(m_pFirstGain, on);
    enable(m_pMaster, on);
    enable(m_pBass, on);
    enable(m_pMid, on);
    enable(m_pTreble, on);
    enable(m_pOutputAdjust, on);
    enable(m_pChannel, on);
    enable(m_pSecondGain, on && !clean);
}

int amp_tarvexZephron_gui::channelParam(int position)
{
    switch (position) {
    case 2: return kUltra;
    case 1: return kCrunch;
    case 0: return kClean;
    default: return -1;
    }
}

void amp_tarvexZephron_gui::selectChannel(int param)
{
    // A negative parameter sends nothing, but the readback still runs and puts the knob back on
    // the channel the core reports. The other two flags are not cleared here.
    if (param >= 0)
        paramToCore(param, true, true);
    OnReflectPresetOnGUI();
}

void amp_tarvexZephron_gui::OnKnobChannel(wxScrollEvent&)
{
    if (m_pChannel == nullptr)
        return;
    // Floored and held to the knob's whole positions, locked or not.
    float n = std::floor(m_pChannel->getValue());
    // With a range of 0 to 2.9, a value of 1.7 floors to 1 (Crunch) and one of 3.2 is cut from 3
    // to 2 (Ultra). The minimum is rounded up so that the result is a whole number inside the
    // range.
    n = std::min(n, std::floor(m_pChannel->getMax()));
    n = std::max(n, std::ceil(m_pChannel->getMin()));
    selectChannel(channelParam(static_cast<int>(n)));
}

void amp_tarvexZephron_gui::OnButtonSelectUltra(wxCommandEvent&) { selectChannel(kUltra); }
void amp_tarvexZephron_gui::OnButtonSelectCrunch(wxCommandEvent&) { selectChannel(kCrunch); }
void amp_tarvexZephron_gui::OnButtonSelectClean(wxCommandEvent&) { selectChannel(kClean); }
// Each number here must match the one OnReflectPresetOnGUI shows on the same knob, or the knob
// would send one parameter and display another.
void amp_tarvexZephron_gui::OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, 106); }
void amp_tarvexZephron_gui::OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, 107); }
void amp_tarvexZephron_gui::OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, 23); }
void amp_tarvexZephron_gui::OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
void amp_tarvexZephron_gui::OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 245); }
void amp_tarvexZephron_gui::OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
void amp_tarvexZephron_gui::OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
