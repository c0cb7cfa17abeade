/*
 * Shows two output meters and runs the learn that sets the trim knob. A repeating timer drives
 * tick(), which refreshes the meters and, while a learn is running, feeds it the peak and applies
 * the step it returns. The learn button starts or ends that state, and moving the knob by hand
 * cancels it.
 */
#include "utl_levels_gui.h"

#include "kwxControl.h"
#include "kwxPushButton.h"
#include "ulxLog.h"

namespace {

constexpr int kLevel = 28;
constexpr int kLeft = 129;
constexpr int kRight = 130;
constexpr int kResetPeak = 131;
constexpr int kPeak = 133;

} // namespace

utl_levels_gui::utl_levels_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                               wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

utl_levels_gui::~utl_levels_gui()
{
    // Creation may never have run, so the timer can be null; deleting a null pointer is harmless.
    if (m_timer != nullptr)
        m_timer->Stop();
    delete m_timer;
    m_timer = nullptr;
}

int utl_levels_gui::OnGetButtonsMask()
{
    return 0x28;
}

wxString utl_levels_gui::OnGetBackgroundBitmap()
{
    return "utl_levels_background.jpg";
}

bool utl_levels_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_UTL_LEVELS_GUI");
    m_level = control<kwxControl>("IDS_LEVEL_ADJUST");
    m_left = control<kwxControl>("IDS_LEFT");
    m_right = control<kwxControl>("IDS_RIGHT");
    m_learnButton = control<kwxPushButton>("IDS_LEARN");
    bindKnob("IDS_LEVEL_ADJUST", &utl_levels_gui::OnKnobLevel);
    bindButton("IDS_LEARN", &utl_levels_gui::OnButtonLearn);
    Layout();
    m_timer = new wxTimer(this, kTimerId);
    Bind(wxEVT_TIMER, &utl_levels_gui::OnTimer, this, kTimerId);
    // A failed start is only logged: the panel still opens, but its meters and learn do not
    // advance by themselves.
    if (!m_timer->Start(kTickMs))
        KWX_LOG(ULX_LOG_ERROR, "Could not start timer");
    return loaded;
}

void utl_levels_gui::OnReflectPresetOnGUI()
{
    float level = 0.0f;
    showKnob(m_level, kLevel, level);
}

void utl_levels_gui::OnKnobLevel(wxScrollEvent&)
{
    // The hand on the knob wins over a running learn.
    m_learn.cancel();
    // The learn is cancelled by code, so the button has to be released by code too.
    press(m_learnButton, false);
    sendKnob(m_level, kLevel);
}

void utl_levels_gui::OnButtonLearn(wxCommandEvent&)
{
    // A missing button counts as not pressed, and the peak is reset only on a press, so that the
    // learn does not begin with an older peak.
    const bool pressed = m_learnButton != nullptr && m_learnButton->isButtonPressed();
    m_learn.button(pressed);
    if (pressed)
        paramToCore(kResetPeak, true, false);
}

void utl_levels_gui::OnTimer(wxTimerEvent&)
{
    tick();
}

void utl_levels_gui::tick()
{
    // Guards the whole tick, meters included, and so covers the unchecked use of m_level further
    // down.
    if (m_level == nullptr)
        return;
    float value = 0.0f;
    const std::pair<kwxControl*, int> meters[] = {{m_left, kLeft}, {m_right, kRight}};
    for (auto [meter, id] : meters) {
        paramFromCore(id, value);
        if (meter != nullptr) {
            meter->setValue(value);
            meter->Update();
        }
    }
    if (!m_learn.running())
        return;
    // Starts at the lowest finite float, below any real level, in case the read leaves it
    // unwritten.
    float peak = -3.4028235e38f;
    paramFromCore(kPeak, peak);
    const kvnLevelsLearn::Step step = m_learn.tick(peak);
    if (step.releaseButton)
        press(m_learnButton, false);
    // Releasing the button and adjusting are separate answers, so one step may ask for both. The
    // trim is sent directly, since going through OnKnobLevel would cancel the learn.
    if (step.adjust) {
        m_level->setValue(step.trim);
        paramToCore(kLevel, step.trim, false);
    }
}
