/*
 * Shows the MIDI inputs in a modal dialog and writes the selected one straight into a kwxLiveMidi.
 * The constructor builds an empty list; setup() fills it and must run before a choice can be
 * handled, because the handler uses m_midi.
 */
#include "Mididevices.h"

#include "kwxLiveMidi.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
constexpr int ID_INPUTS = 10002;
constexpr int ID_DONE = 10004;
} // namespace

Mididevices::Mididevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, "Input device"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    m_inputs = new wxChoice(this, ID_INPUTS, wxDefaultPosition, wxSize(250, -1));
    top->Add(m_inputs, 0, wxALL | wxEXPAND, 5);
    top->Add(new wxButton(this, ID_DONE, "Done"), 0, wxALL | wxALIGN_RIGHT, 5);
    Bind(wxEVT_CHOICE, &Mididevices::OnSInputDevicesSelected, this, ID_INPUTS);
    Bind(wxEVT_BUTTON, &Mididevices::OnSDoneClick, this, ID_DONE);
    top->SetSizeHints(this);
    Centre(wxBOTH);
}

void Mididevices::setup(kwxLiveMidi& midi)
{
    // Only the pointer is kept, so midi must outlive the use of the dialog.
    m_midi = &midi;
    m_inputs->Clear();
    for (const auto& [id, name] : midi.inputDevices()) {
        // The device id is stored as the entry's client data, so ids need not match list
        // positions. If no id equals the current device, nothing is selected.
        const int n = m_inputs->Append(wxString::FromUTF8(name), reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        if (id == midi.device())
            m_inputs->SetSelection(n);
    }
}

void Mididevices::OnSInputDevicesSelected(wxCommandEvent&)
{
    const int n = m_inputs->GetSelection();
    // Without a selection the current device is kept.
    if (n != wxNOT_FOUND)
        m_midi->device() = static_cast<int>(reinterpret_cast<intptr_t>(m_inputs->GetClientData(static_cast<unsigned>(n))));
}

void Mididevices::OnSDoneClick(wxCommandEvent&)
{
    EndModal(0);
}
