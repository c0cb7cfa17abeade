/*
 * Runs eight equal bands through three shared handlers instead of one handler per control. A
 * handler turns the event's identifier into a band index with bandOf and passes it to the public
 * method of the same purpose, which checks the range and talks to the core. Reset and tweak then
 * reread the whole panel from the core, while a slider move only renews its own tip.
 */
#include "fx_gr8_gui.h"

#include "kvnPanelTexts.h"
#include "kvnPanelsB.h"
#include "kwxControl.h"

// Indexed by band in step with kFrequencyIds, so both tables must keep the same order. The numbers
// are not evenly spaced, hence a table: band index 2 has its gain at 65 and its frequency at 64.
const int fx_gr8_gui::kGainIds[kBands] = {12, 16, 65, 78, 84, 90, 96, 102};
const int fx_gr8_gui::kFrequencyIds[kBands] = {11, 15, 64, 77, 83, 89, 95, 101};

namespace {

// Skin names count from 1 while b counts from 0: stem "IDS_DB" with b = 0 gives "IDS_DB1".
wxString name(const char* stem, int b)
{
    return wxString::Format("%s%d", stem, b + 1);
}

// The band of a control identifier, or -1.
int bandOf(const char* stem, int id)
{
    for (int b = 0; b < fx_gr8_gui::kBands; ++b)
        if (wxXmlResource::GetXRCID(name(stem, b)) == id)
            return b;
    // The callers' range checks turn this -1 into no action.
    return -1;
}

} // namespace

fx_gr8_gui::fx_gr8_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                       wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

wxString fx_gr8_gui::OnGetBackgroundBitmap()
{
    return "fx_gr8_background.jpg";
}

bool fx_gr8_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_FX_GR8_GUI");
    for (int b = 0; b < kBands; ++b)
        m_sliders[b] = control<kwxControl>(name("IDS_DB", b).utf8_str());
    for (int b = 0; b < kBands; ++b)
        m_resets[b] = FindWindow(XRCID(name("IDS_RESET", b).c_str()));
    for (int b = 0; b < kBands; ++b)
        m_tweaks[b] = FindWindow(XRCID(name("IDS_TWEAK", b).c_str()));
    // Twenty-four controls of three kinds: one handler per kind, the band from the identifier.
    for (int b = 0; b < kBands; ++b) {
        bindKnob(name("IDS_DB", b).utf8_str(), &fx_gr8_gui::OnSlider);
        bindButton(name("IDS_RESET", b).utf8_str(), &fx_gr8_gui::OnReset);
        bindButton(name("IDS_TWEAK", b).utf8_str(), &fx_gr8_gui::OnTweak);
    }
    Layout();
    return loaded;
}

void fx_gr8_gui::showTip(int b, float gain, bool show)
{
    // Stays 0 if the core writes no frequency, so the tip would then read "0 Hz".
    float hz = 0.0f;
    paramFromCore(kFrequencyIds[b], hz);
    if (m_sliders[b] != nullptr)
        m_sliders[b]->setToolTipText(kvnBandTip(gain, hz), show);
}

void fx_gr8_gui::OnReflectPresetOnGUI()
{
    for (int b = 0; b < kBands; ++b) {
        float gain = 0.0f;
        paramFromCore(kGainIds[b], gain);
        if (m_sliders[b] != nullptr)
            m_sliders[b]->setValue(gain);
        // Renewed, not shown: a program change or automation pops no tip.
        showTip(b, gain, false);
    }
}

void fx_gr8_gui::onSlider(int b)
{
    // Needed before any indexing, since bandOf may hand over -1; a slider missing from the skin
    // ends here too.
    if (b < 0 || b >= kBands || m_sliders[b] == nullptr)
        return;
    const float gain = m_sliders[b]->getValue();
    paramToCore(kGainIds[b], gain, true);
    showTip(b, gain, true);
}

void fx_gr8_gui::onReset(int b)
{
    if (b < 0 || b >= kBands)
        return;
    // Only the core is written; the slider follows through the reread below, which shows what the
    // core then holds.
    paramToCore(kGainIds[b], 0.0f, false);
    OnReflectPresetOnGUI();
}

void fx_gr8_gui::onTweak(int b)
{
    if (b < 0 || b >= kBands)
        return;
    // The index doubles as the editor's item number. The result is ignored, so the reread happens
    // whether or not an editor opened.
    kvnOpenFilterEditor(this, b, "Tweak");
    // The editor may have moved the band's frequency: the tips show it.
    OnReflectPresetOnGUI();
}

void fx_gr8_gui::OnSlider(wxScrollEvent& event)
{
    onSlider(bandOf("IDS_DB", event.GetId()));
}

void fx_gr8_gui::OnReset(wxCommandEvent& event)
{
    onReset(bandOf("IDS_RESET", event.GetId()));
}

void fx_gr8_gui::OnTweak(wxCommandEvent& event)
{
    onTweak(bandOf("IDS_TWEAK", event.GetId()));
}
