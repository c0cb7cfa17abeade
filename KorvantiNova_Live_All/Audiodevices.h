#pragma once
// The audio device dialog: driver technology, input and output device with
// their channels, sample rate and (where the technology takes one) the block
// size. Every choice is written to the audio half's settings as it is made;
// the caller stores them and restarts audio when the dialog closes.
#include <wx/dialog.h>

class kwxLiveAudio;
class wxChoice;
class kwxSlider;
class wxStaticText;
class wxButton;

class Audiodevices : public wxDialog
{
public:
    Audiodevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                 long style);

    void setup(kwxLiveAudio& audio);
    void setupDevices();
    void setupDevices(bool input);
    void enumerateSampleRates();

    void OnSTechnologiesSelected(wxCommandEvent& event);
    void OnKwxsliderScroll(wxScrollEvent& event);
    void OnSInputDevicesSelected(wxCommandEvent& event);
    void OnSOutputDevicesSelected(wxCommandEvent& event);
    void OnSampleRateSelected(wxCommandEvent& event);
    void OnSControlPanelClick(wxCommandEvent& event);
    void OnSDoneClick(wxCommandEvent& event);

private:
    void CreateControls();
    void updateReadOut();
    static int dataOf(wxChoice* choice);

    kwxLiveAudio* m_audio = nullptr;
    wxStaticText* m_notice = nullptr;
    wxChoice* m_technologies = nullptr;
    wxStaticText* m_latencyLabel = nullptr;
    kwxSlider* m_latency = nullptr;
    wxStaticText* m_readOut = nullptr;
    wxChoice* m_inputs = nullptr;
    wxChoice* m_outputs = nullptr;
    wxChoice* m_rates = nullptr;
    wxButton* m_controlPanel = nullptr;
};
