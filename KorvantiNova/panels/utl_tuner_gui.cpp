/*
 * Runs the tuner panel: a timer tick reads note, cents and confidence from the core, lets
 * m_display paint the gauge and strobe, and adds the note names on top. The timer is one-shot, so
 * tick() itself decides when the next one comes. Creation prepares the templates the painting
 * starts from; a picture without a template is left out of the tick.
 */
#include "utl_tuner_gui.h"

#include "II_miscCoreAccess.h"
#include "kwxControl.h"
#include "kwxFontBunch.h"
#include "kwxMemoryDC.h"
#include "kwxPushButton.h"
#include "kwxStaticBitmap.h"
#include "ulxLog.h"

#include <algorithm>

namespace {

constexpr int kMute = 19;
constexpr int kNoise = 20;
constexpr int kCents = 175;
constexpr int kNote = 176;
constexpr int kReference = 177;
constexpr int kConfidence = 204;
constexpr int kSelect = 251;
constexpr int kName = 252;

} // namespace

utl_tuner_gui::utl_tuner_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                             wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position), m_fonts(std::make_unique<kwxFontBunch>(wxString()))
{
}

utl_tuner_gui::~utl_tuner_gui()
{
    m_fonts.reset();
    m_graphTemplate.reset();
    m_strobeTemplate.reset();
    if (m_timer != nullptr)
        m_timer->Stop();
    delete m_timer;
    m_timer = nullptr;
}

int utl_tuner_gui::OnGetButtonsMask()
{
    return 0x2B;
}

wxString utl_tuner_gui::OnGetBackgroundBitmap()
{
    return "utl_tuner_background.jpg";
}

bool utl_tuner_gui::OnCreatePanelAndControls()
{
    KWX_SCOPE("utl_tuner_gui::OnCreatePanelAndControls");
    const bool loaded = loadPanel("IDS_UTL_TUNER_GUI");
    m_graph = control<kwxStaticBitmap>("IDS_GRAPH_BITMAP");
    // A picture one pixel wide or less counts as absent; its template stays null and tick() skips
    // that part.
    if (m_graph != nullptr && m_graph->getBitmap() != nullptr && m_graph->getBitmap()->GetWidth() > 1) {
        m_graphTemplate = std::make_unique<kwxBitmap>(m_graph->getBitmap());
        // The scale goes into the template once, so it need not be drawn again on each tick.
        kvnTunerDisplay::drawScale(*m_graphTemplate);
    }
    m_strobe = control<kwxStaticBitmap>("IDS_STROBE_BITMAP");
    if (m_strobe != nullptr && m_strobe->getBitmap() != nullptr && m_strobe->getBitmap()->GetWidth() > 1)
        m_strobeTemplate = std::make_unique<kwxBitmap>(m_strobe->getBitmap());
    m_reference = control<kwxControl>("IDS_A");
    m_silence = control<kwxPushButton>("IDS_SILENCE");
    m_noise = control<kwxPushButton>("IDS_NOISE");
    bindKnob("IDS_A", &utl_tuner_gui::OnKnobA);
    bindButton("IDS_SILENCE", &utl_tuner_gui::OnButtonSilence);
    bindButton("IDS_NOISE", &utl_tuner_gui::OnButtonNoise);
    Layout();
    m_timer = new wxTimer(this, kTimerId);
    Bind(wxEVT_TIMER, &utl_tuner_gui::OnTimer, this, kTimerId);
    // Arms only the first tick; the later ones are armed by tick().
    restart(kTickMs);
    return loaded;
}

void utl_tuner_gui::OnReflectPresetOnGUI()
{
    float reference = 0.0f;
    showKnob(m_reference, kReference, reference);
    showToggle(m_silence, kMute);
    press(m_noise, false);
}

void utl_tuner_gui::restart(int ms)
{
    // One shot at a time means a slow tick delays the next one instead of letting them pile up.
    if (m_timer != nullptr)
        m_timer->StartOnce(ms);
}

void utl_tuner_gui::OnTimer(wxTimerEvent&)
{
    tick();
}

wxString utl_tuner_gui::noteName(int note)
{
    // The module forgets the selection after each name it gives.
    paramToCore(kSelect, note, false);
    wxString name;
    paramFromCore(kName, name);
    return name;
}

void utl_tuner_gui::drawName(kwxBitmap* raster, const wxString& name, int x, int y, int size, bool bold,
                             const wxColour& colour)
{
    if (name.empty())
        return;
    wxFont* font = m_fonts->getFont(size, bold);
    wxSize extent;
    {
        // A memory DC needs a bitmap selected before it can measure, and one pixel is enough
        // because nothing is drawn.
        wxBitmap one(1, 1);
        wxMemoryDC measure(one);
        measure.SetFont(*font);
        extent = measure.GetTextExtent(name);
    }
    // Only the text's rectangle goes through the toolkit: a trip of the
    // whole picture would cost more than the rest of the tick.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    // Clips the text box, with 2 pixels to spare, to the raster. For the gauge name, y is the
    // height less 16; text 17 high would want 19 rows but gets the 16 that remain. With x at -4,
    // x0 is 0 and the text is drawn at -4 inside the part.
    const int w = std::min(x + extent.x + 2, raster->GetWidth()) - x0;
    const int h = std::min(y + extent.y + 2, raster->GetHeight()) - y0;
    if (w <= 0 || h <= 0)
        return;
    kwxBitmap part(w, h);
    // The picture beneath is fetched first because the text has a transparent background and the
    // whole rectangle is copied back.
    part.fastBlit2(raster, 0, 0, w, h, x0, y0);
    {
        // The inner block ends the DC's life before the part is copied back to the raster.
        kwxMemoryDC dc(&part);
        if (!dc.IsOk())
            return;
        dc.SetFont(*font);
        dc.SetTextForeground(colour);
        dc.SetBackgroundMode(wxTRANSPARENT);
        dc.DrawText(name, x - x0, y - y0);
    }
    raster->fastBlit2(&part, x0, y0, w, h);
}

void utl_tuner_gui::tick()
{
    // Returning here does not rearm the timer, so ticking ends until something calls restart()
    // again.
    if (m_pCore == nullptr || isDetached())
        return;
    if (!m_pCore->isEnabled()) {
        // Bypassed: the display stands still and is looked at once a second.
        restart(kIdleTickMs);
        return;
    }
    // The fields start at zero; an unwritten confidence stays below kValid and does not count as a
    // reading.
    KvnTunerReading r;
    paramFromCore(kNote, r.note);
    paramFromCore(kCents, r.cents);
    paramFromCore(kConfidence, r.confidence);
    kwxBitmap* graph = m_graph != nullptr && m_graphTemplate != nullptr ? m_graph->getBitmap() : nullptr;
    kwxBitmap* strobe = m_strobe != nullptr && m_strobeTemplate != nullptr ? m_strobe->getBitmap() : nullptr;
    m_lastTick = m_display.tick(r, graph, m_graphTemplate.get(), strobe, m_strobeTemplate.get());
    if (graph != nullptr) {
        // The name is drawn after the display has painted, or the painting would cover it, and
        // before the refresh. It is fetched only when asked for, as that takes a write and a read.
        if (m_lastTick.graphName)
            drawName(graph, noteName(r.note), graph->GetWidth() / 2 - 7, graph->GetHeight() - 16, 14, false,
                     wxColour(0, 0, 0));
        m_graph->refreshControl(true);
    }
    if (strobe != nullptr) {
        if (m_lastTick.strobeName)
            drawName(strobe, noteName(r.note), 10, 10, 30, true, wxColour(255, 66, 66));
        m_strobe->refreshControl(true);
    }
    // Armed last, so the pause is counted from the end of the work.
    restart(kTickMs);
}

void utl_tuner_gui::OnKnobA(wxScrollEvent&)
{
    sendKnob(m_reference, kReference, false);
}

void utl_tuner_gui::OnButtonSilence(wxCommandEvent&)
{
    sendToggle(m_silence, kMute, false);
}

void utl_tuner_gui::OnButtonNoise(wxCommandEvent&)
{
    sendAction(kNoise);
}
