#pragma once
// The MIDI device dialog: picks the MIDI input; the choice is written to the
// MIDI half's device as it is made.
#include <wx/dialog.h>

class kwxLiveMidi;
class wxChoice;

class Mididevices : public wxDialog
{
public:
    Mididevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    void setup(kwxLiveMidi& midi);
    void OnSInputDevicesSelected(wxCommandEvent& event);
    void OnSDoneClick(wxCommandEvent& event);

private:
    kwxLiveMidi* m_midi = nullptr;
    wxChoice* m_inputs = nullptr;
};
