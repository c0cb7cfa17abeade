/*
 * Builds the audio device dialog and edits the settings of a kwxLiveAudio directly. The
 * constructor only creates empty controls; setup() must follow before any event arrives, since the
 * handlers use m_audio without a check. Each list entry carries its number as client data, which
 * dataOf() turns back into the value written to the settings. Changes ripple downwards: a new
 * technology refills devices, latency and rates, a new input refills the outputs, and a new rate
 * only renews the latency text.
 */
#include "Audiodevices.h"

#include "kwxLiveAudio.h"
#include "kwxLiveSettings.h"
#include "kwxSlider.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
enum
{
    ID_TECHNOLOGIES = 10001,
    ID_INPUTS = 10002,
    ID_OUTPUTS = 10003,
    ID_DONE = 10004,
    ID_CONTROL_PANEL = 10005,
    ID_NOTICE = 10006,
    ID_RATES = 10007,
    ID_LATENCY = 10008,
};
constexpr int kAsio = kLiveTechAsio;

// The number travels inside the client data pointer itself, so nothing is allocated and nothing
// has to be freed. A negative selection leaves the list with no entry chosen.
void fill(wxChoice* choice, const std::vector<kwxLiveEntry>& entries, int selection)
{
    choice->Clear();
    for (const kwxLiveEntry& e : entries)
        choice->Append(wxString::FromUTF8(e.label), reinterpret_cast<void*>(static_cast<intptr_t>(e.data)));
    if (selection >= 0)
        choice->SetSelection(selection);
}
} // namespace

Audiodevices::Audiodevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // The base class was built by its default constructor, so the window does not exist until
    // Create. The extra style is set before that, and it keeps command events from travelling on
    // to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Sizes the dialog to its controls and makes that the minimum size. Centring comes afterwards
    // because it depends on the final size.
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void Audiodevices::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_notice = new wxStaticText(this, ID_NOTICE, "Please select your devices.");
    m_notice->Wrap(280);
    top->Add(m_notice, 0, wxALL, 5);
    top->Add(new wxStaticText(this, wxID_STATIC, "Driver technology"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    m_technologies = new wxChoice(this, ID_TECHNOLOGIES, wxDefaultPosition, wxSize(250, -1));
    top->Add(m_technologies, 0, wxALL | wxEXPAND, 5);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    m_latencyLabel = new wxStaticText(this, wxID_STATIC, "Latency");
    grid->Add(m_latencyLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(5, 5);
    m_latency = new kwxSlider(this, ID_LATENCY, wxDefaultPosition, wxSize(125, 16), wxNO_BORDER);
    m_latency->setType(1);
    m_latency->setBitmapPath("skins");
    m_latency->setVertical(false);
    // The range of 1 to 20 matches the clamp in setupDevices(); change both together.
    m_latency->setMax(20.0f);
    m_latency->setMin(1.0f);
    m_latency->setValue(1.0f);
    m_latency->setLabel(wxString());
    m_latency->setValuePrintf(wxString());
    grid->Add(m_latency, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_readOut = new wxStaticText(this, wxID_ANY, "Optimum", wxDefaultPosition, wxSize(120, -1));
    grid->Add(m_readOut, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(grid, 0, wxALL, 0);
    top->Add(5, 5);

    top->Add(new wxStaticText(this, wxID_STATIC, "Input device"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    m_inputs = new wxChoice(this, ID_INPUTS);
    top->Add(m_inputs, 0, wxALL | wxEXPAND, 5);
    top->Add(new wxStaticText(this, wxID_STATIC, "Output device"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    m_outputs = new wxChoice(this, ID_OUTPUTS);
    top->Add(m_outputs, 0, wxALL | wxEXPAND, 5);
    top->Add(5, 5);

    auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
    rateRow->Add(new wxStaticText(this, wxID_STATIC, "Samplerate"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_rates = new wxChoice(this, ID_RATES);
    m_rates->SetHelpText("Please select one of the standard sample rates.");
    m_rates->SetToolTip("Please select one of the standard sample rates.");
    rateRow->Add(m_rates, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    rateRow->Add(new wxStaticText(this, wxID_STATIC, "kHz"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    top->Add(rateRow, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_controlPanel = new wxButton(this, ID_CONTROL_PANEL, "Control panel...");
    buttons->Add(m_controlPanel, 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_DONE, "Done"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);

    Bind(wxEVT_CHOICE, &Audiodevices::OnSTechnologiesSelected, this, ID_TECHNOLOGIES);
    Bind(wxEVT_CHOICE, &Audiodevices::OnSInputDevicesSelected, this, ID_INPUTS);
    Bind(wxEVT_CHOICE, &Audiodevices::OnSOutputDevicesSelected, this, ID_OUTPUTS);
    Bind(wxEVT_CHOICE, &Audiodevices::OnSampleRateSelected, this, ID_RATES);
    // One handler takes every kind of slider movement, so the latency text follows during a drag
    // as well as after it. The types come from a list at run time, and the tag tells Bind which
    // event class the handler expects.
    for (wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(wxEventTypeTag<wxScrollEvent>(type), &Audiodevices::OnKwxsliderScroll, this, ID_LATENCY);
    Bind(wxEVT_BUTTON, &Audiodevices::OnSControlPanelClick, this, ID_CONTROL_PANEL);
    Bind(wxEVT_BUTTON, &Audiodevices::OnSDoneClick, this, ID_DONE);
}

// Reverses the cast made when the entry was appended. A list without a selection gives
// kLiveNoDevice, and the client data is not touched, as there is no index to ask for.
int Audiodevices::dataOf(wxChoice* choice)
{
    const int n = choice->GetSelection();
    if (n == wxNOT_FOUND)
        return kLiveNoDevice;
    return static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(n))));
}

// Keeps a pointer to audio, which must therefore outlive the use of the dialog. The technology has
// to be selected before setupDevices() runs, because the device lists stay empty without a
// selection.
void Audiodevices::setup(kwxLiveAudio& audio)
{
    m_audio = &audio;
    m_technologies->Clear();
    for (int type : audio.availableTechnologies()) {
        const int n = m_technologies->Append(kwxLiveHostApiName(type), reinterpret_cast<void*>(static_cast<intptr_t>(type)));
        if (type == audio.technology())
            m_technologies->SetSelection(n);
    }
    m_notice->SetLabel(wxString::FromUTF8(audio.deviceNotice()));
    // Wrap breaks only the text present at the time, so it is repeated after each SetLabel.
    m_notice->Wrap(280);
    setupDevices();
    Layout();
    // The new texts and entries can need more room than the empty controls did, so the minimum
    // size is worked out again.
    GetSizer()->SetSizeHints(this);
}

// Refreshes everything that depends on the technology. Inputs go before outputs, as the output
// entries are computed with the current input device.
void Audiodevices::setupDevices()
{
    setupDevices(true);
    setupDevices(false);
    const int tech = m_audio->technology();
    m_controlPanel->Enable(tech == kAsio);
    const bool latency = kwxLiveLatencySliderEnabled(tech);
    m_latency->Enable(latency);
    m_readOut->Enable(latency);
    m_latencyLabel->Enable(latency);
    // The clamp affects the slider only: a stored multiplier of 35 shows as 20 but stays 35 in the
    // settings until the slider is moved.
    m_latency->setValue(static_cast<float>(std::max(1, std::min(20, m_audio->bufferMultiplier()))));
    updateReadOut();
    enumerateSampleRates();
}

void Audiodevices::setupDevices(bool input)
{
    wxChoice* list = input ? m_inputs : m_outputs;
    int& target = input ? m_audio->deviceIn() : m_audio->deviceOut();
    if (m_technologies->GetSelection() == wxNOT_FOUND) {
        list->Clear();
        return;
    }
    const auto entries =
        kwxLiveDeviceEntries(m_audio->deviceRows(), m_audio->technology(), input, m_audio->deviceIn());
    fill(list, entries, kwxLiveSelectEntry(entries, target));
}

// A stored rate that is not among the entries leaves the list without a selection; the setting
// itself is not changed here.
void Audiodevices::enumerateSampleRates()
{
    m_rates->Clear();
    // JACK runs at its server's rate only: its one entry is what the stream
    // will use (the stream start takes the server's rate), so it is shown
    // selected whatever rate the other technologies had.
    const int server = m_audio->technology() == kLiveTechJack ? m_audio->jackServerRate() : 0;
    for (int rate : kwxLiveSampleRates(m_audio->technology(), server)) {
        const int n = m_rates->Append(kwxLiveSampleRateLabel(rate), reinterpret_cast<void*>(static_cast<intptr_t>(rate)));
        if (rate == m_audio->sampleRate() || server > 0)
            m_rates->SetSelection(n);
    }
}

void Audiodevices::updateReadOut()
{
    m_readOut->SetLabel(
        kwxLiveLatencyText(m_audio->technology(), m_audio->bufferMultiplier(), m_audio->sampleRate()));
}

// The technology is written first because setupDevices() reads it back from m_audio for every list
// it fills.
void Audiodevices::OnSTechnologiesSelected(wxCommandEvent&)
{
    m_audio->technology() = dataOf(m_technologies);
    setupDevices();
}

void Audiodevices::OnKwxsliderScroll(wxScrollEvent&)
{
    if (!kwxLiveUsesBufferMultiplier(m_audio->technology()))
        return;
    // The slider delivers a float and the fraction is cut off: 4.7 becomes 4. The lower limit of 1
    // rules out a multiplier of zero.
    m_audio->bufferMultiplier() = std::max(1, static_cast<int>(m_latency->getValue()));
    updateReadOut();
}

// Only the output list is filled again, since its entries depend on the chosen input. Refilling
// the inputs would rebuild the list the user has just used.
void Audiodevices::OnSInputDevicesSelected(wxCommandEvent&)
{
    m_audio->deviceIn() = dataOf(m_inputs);
    setupDevices(false);
}

void Audiodevices::OnSOutputDevicesSelected(wxCommandEvent&)
{
    m_audio->deviceOut() = dataOf(m_outputs);
}

void Audiodevices::OnSampleRateSelected(wxCommandEvent&)
{
    m_audio->sampleRate() = dataOf(m_rates);
    // The latency text is computed from the rate as well as the multiplier.
    updateReadOut();
}

void Audiodevices::OnSControlPanelClick(wxCommandEvent&)
{
}

// There is nothing left to apply, as each handler has already written its choice; the return code
// is always 0.
void Audiodevices::OnSDoneClick(wxCommandEvent&)
{
    EndModal(0);
}
