#pragma once
// KorvantiLive's application object: owns the format wrapper (and through it
// the engine) and the preferences, builds the main window at start-up and
// keeps the engine's state in live_preset.dat across runs.
#include "kwxFormatWrapperLive.h"
#include "kwxPref.h"

#include <wx/app.h>

class mainFrame;

class MyApp : public wxApp
{
public:
    MyApp();
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Writes live_preset.dat and preferences.dat (both through temporary files).
    void saveFiles();
    // SIGTERM (log-out, the session or a test ends us): closes the window the
    // usual way; while a modal box is open or after a lost device, writes
    // both files and ends at once.
    void terminateRequested();

    kwxFormatWrapperLive wrapper;
    kwxPref prefs;
    mainFrame* frame = nullptr;
    // Set by the main window when it goes: its stream was lost, so PortAudio's
    // JACK threads may never end and the process leaves without waiting.
    bool streamWasLost = false;

private:
    bool m_engineCreated = false;
    bool m_filesSaved = false;
};

extern MyApp* g_pApp;
wxDECLARE_APP(MyApp);
