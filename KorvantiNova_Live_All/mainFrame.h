#pragma once
// KorvantiLive's main window: holds the engine's GUI, the menus, the splash,
// the timers that bring up audio and MIDI, poll MIDI and show the CPU load in
// the title, and owns the audio and MIDI halves (kwxLiveAudio, kwxLiveMidi).
#include "kwxLiveAudio.h"
#include "kwxLiveAudioApi.h"
#include "kwxLiveMidi.h"
#include "kwxLiveMidiApi.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>

class kwxFormatWrapper;
class kwxPref;
class mainFrameDialogs;

class mainFrame : public wxFrame
{
public:
    mainFrame(const wxString& title, kwxFormatWrapper& wrapper, kwxPref& prefs);
    ~mainFrame() override;

    // Shows the window at once when no splash could be made (its picture is
    // missing); otherwise the splash shows it.
    void showWhenNoSplash();
    bool streamWasLost() const { return m_audio.streamWasLost(); }
    bool hasStream() const { return m_audio.hasStream(); }
    // Audio starts done: the first at start-up, then one per device dialog.
    int audioStarts() const { return m_audioStarts; }
    // The start-up's audio start found a message open and waited for it.
    bool audioStartWaited() const { return m_startWaited; }
    // Modal dialogs running over this window now.
    bool dialogsRunning() const;
    // Stops timers, audio and MIDI (what the destructor does); safe twice.
    void releaseDevices();

    void doSystemsCheck();

    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCustomMenu(wxCommandEvent& event);
    void OnMidiMap(wxCommandEvent& event);
    void OnSaveSnapshots(wxCommandEvent& event);
    void OnUserguide(wxCommandEvent& event);
    void OnWebsite(wxCommandEvent& event);
    void OnTimerCPU(wxTimerEvent& event);
    void OnTimerStartAudio(wxTimerEvent& event);
    void OnCheckMidiEvents(wxTimerEvent& event);
    void OnAudioDevices(wxCommandEvent& event);
    void OnMidiDevices(wxCommandEvent& event);

    // A close asked for while modal dialogs run (the close box, Quit): they
    // end, innermost first, each once the loop inside it has returned, and
    // the close follows. From a close on, no new dialog opens.
    bool closeWaitsForDialogs() const { return m_closeWaits || m_closing; }
    void dialogReturned();
    bool Destroy() override;

private:
    void OnCloseWindow(wxCloseEvent& event);
    // True when dialogs run: the innermost is ended and the close waits.
    bool endDialogsFirst();
    void keepWatchingCloseBox();
    void closeSplash();
    void runAudioDialog();
    void startMidiTimer(bool oneShot);
    void say(const std::string& text, bool replaceLast);

    wxString m_title;
    kwxFormatWrapper& m_wrapper;
    kwxPref& m_prefs;
    kwxPortAudioApi m_audioApi{"KorvantiLive"};
    kwxPortMidiApi m_midiApi;
    kwxLiveAudio m_audio;
    kwxLiveMidi m_midi;
    wxTimer* m_startTimer = nullptr;
    bool m_startWaited = false; // the start-up found a message open
    int m_audioStarts = 0;
    wxTimer m_cpuTimer;
    wxTimer* m_midiTimer = nullptr;
    bool m_hasSplash = false;
    bool m_released = false;
    std::unique_ptr<mainFrameDialogs> m_dialogs;
    bool m_closeWaits = false;
    bool m_closing = false;
};
