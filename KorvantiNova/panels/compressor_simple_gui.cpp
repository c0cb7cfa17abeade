/*
 * Sends four knobs to the core and shows the gain reduction on a meter. The knobs follow the usual
 * pair of handler and preset readback, while the meter is fed by OnTimer alone. The timer starts
 * in the constructor, before the controls exist, and is a one-shot that each tick arms again.
 */
#include "compressor_simple_gui.h"

#include "II_miscCoreAccess.h"
#include "ulxLog.h"

compressor_simple_gui::compressor_simple_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                             II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
    m_pTimer = new wxTimer(this, kTimerId);
    Bind(wxEVT_TIMER, &compressor_simple_gui::OnTimer, this, kTimerId);
    // A failed start is just logged: the panel still works, but no first tick comes to keep the
    // meter going.
    if (!m_pTimer->StartOnce(kFirstTickMs))
        KWX_LOG(ULX_LOG_ERROR, "Could not start timer");
}

compressor_simple_gui::~compressor_simple_gui()
{
    // The panel is the timer's event handler, so the timer is stopped and deleted before the panel
    // goes.
    m_pTimer->Stop();
    delete m_pTimer;
    m_pTimer = nullptr;
}

wxString compressor_simple_gui::OnGetBackgroundBitmap()
{
    return "comp_simple_background.jpg";
}

bool compressor_simple_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_COMPRESSOR_SIMPLE_GUI");
    m_pCompression = control<kwxControl>("IDS_COMPRESSION");
    m_pThreshold = control<kwxControl>("IDS_THRESHOLD");
    m_pAttack = control<kwxControl>("IDS_ATTACK_MS");
    m_pVolume = control<kwxControl>("IDS_VOLUME");
    m_pMeter = control<kwxControl>("IDS_PROGRESS_COMPRESSION");
    bindKnob("IDS_COMPRESSION", &compressor_simple_gui::OnKnobCompression);
    bindKnob("IDS_THRESHOLD", &compressor_simple_gui::OnKnobThreshold);
    bindKnob("IDS_ATTACK_MS", &compressor_simple_gui::OnKnobAttackMs);
    bindKnob("IDS_VOLUME", &compressor_simple_gui::OnKnobVolume);
    Layout();
    return loaded;
}

void compressor_simple_gui::OnReflectPresetOnGUI()
{
    // The meter is the timer's.
    float value = 0.0f;
    showKnob(m_pCompression, 110, value);
    showKnob(m_pThreshold, 111, value);
    showKnob(m_pAttack, 262, value);
    showKnob(m_pVolume, 113, value);
}

float compressor_simple_gui::meterValue(float reductionDb, bool enabled)
{
    // The enabled case comes down to reductionDb / -24: -12 dB gives 0.5, -24 dB gives 1 and 0 dB
    // gives 0.
    return enabled ? 1.0f - (1.0f - reductionDb / -24.0f) : 0.0f;
}

void compressor_simple_gui::OnTimer(wxTimerEvent&)
{
    m_pTimer->Stop();
    // Ticks can arrive before OnCreatePanelAndControls has found the meter. Arming the timer again
    // keeps the chain alive; a plain return would end it for good.
    if (m_bBusy || m_pMeter == nullptr) {
        m_pTimer->StartOnce(kTickMs);
        return;
    }
    // Marks the tick as running, so that one arriving while the meter is read and redrawn does no
    // work of its own.
    m_bBusy = true;
    float reduction = 0.0f;
    paramFromCore(120, reduction);
    const bool enabled = m_pCore != nullptr && !isDetached() && m_pCore->isEnabled();
    m_pMeter->setValue(meterValue(reduction, enabled));
    m_pMeter->Update();
    m_pTimer->StartOnce(kTickMs);
    m_bBusy = false;
}

void compressor_simple_gui::OnKnobCompression(wxScrollEvent&) { sendKnob(m_pCompression, 110); }
void compressor_simple_gui::OnKnobThreshold(wxScrollEvent&) { sendKnob(m_pThreshold, 111); }
void compressor_simple_gui::OnKnobAttackMs(wxScrollEvent&) { sendKnob(m_pAttack, 262); }
void compressor_simple_gui::OnKnobVolume(wxScrollEvent&) { sendKnob(m_pVolume, 113); }
