#pragma once
// The toolkit inside a host's process. One application object serves every
// plug-in instance of the process; the host owns the main loop, so the toolkit
// runs only from the pump (called from the host's idle calls) and from the
// host's own GLib loop where it has one.
//
// Life: plug-in instances register themselves (kwxDllAppAddInstance) when
// constructed and unregister when destroyed; the toolkit is started by the
// first editor that opens (kwxDllAppStart) and ended when the last instance
// goes. Starting refuses, with a log line and no window, when the process has
// no X display, has GTK 2 loaded (GTK 3 would abort the host), or already runs
// GDK on another backend. A host that already runs an application of the same
// toolkit library lends it: the plug-in neither starts nor ends it. Everything
// here runs on the host's UI thread.
#include <wx/app.h>

#include <functional>

class MyDllApp : public wxApp
{
public:
    MyDllApp();
    ~MyDllApp() override;
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(MyDllApp);

extern MyDllApp* g_pApp;

// Every Korvanti library of the process shares one toolkit: the first loaded
// serves it, the others call it (see kwxDllApp.cpp). Each entry point calls
// kwxDllAppLibraryLoaded once this library's start-up is over.
void kwxDllAppLibraryLoaded();
bool kwxDllAppServesProcess();  // this library serves the process's toolkit

void kwxDllAppAddInstance();
void kwxDllAppRemoveInstance();  // the last one ends the toolkit
int kwxDllAppInstanceCount();

bool kwxDllAppStart();      // true when the toolkit runs (started now or before)
bool kwxDllAppIsRunning();
bool kwxDllAppIsBorrowed();  // running on the host's own application object
const char* kwxDllAppRefusal();  // why the last start refused; empty after a success

// Runs at most maxSources ready GLib sources without waiting, the toolkit's
// pending events, and every 100 ms (by elapsed time) the hosting windows' work.
void kwxDllAppPump(int maxSources);

// Pump counts of the hosting windows: per host idle call and per close.
constexpr int kwxPumpPerIdle = 10;
constexpr int kwxPumpPerClose = 50;
constexpr int kwxHostingTickMs = 100;

// Work a hosting window does every 100 ms (following its host).
class kwxHostingTicker
{
public:
    virtual ~kwxHostingTicker() = default;
    virtual void hostingTick() = 0;
};
void kwxDllAppAddTicker(kwxHostingTicker* ticker);
void kwxDllAppRemoveTicker(kwxHostingTicker* ticker);

// Ends the modal dialogs open over the GUI in a hosting window, innermost
// first, before that window is destroyed: every dialog the toolkit shows
// modally is tracked (skinned messages, editors, native choosers alike), and
// those whose parent lies in the hosting window are ended.
void kwxEndModalStack(wxWindow* hostingWindow);
int kwxTrackedModalDepth();  // modal dialogs open now (tracked ones)

// A hosting window closed while modal loops run (the host closes the editor
// from inside a dialog's loop): the loops are ended, but they and their
// callers still run on the GUI, so the window and the GUI in it are destroyed
// only once every modal loop has returned (by a timer of the host's main
// context); at once when none runs.
bool kwxDllAppModalRunning();
void kwxDllAppDestroyWhenUnwound(std::function<void()> destroy);
// Destroys every window still waiting, now: before the engine behind its GUI
// goes, or before an editor opens again.
void kwxDllAppFinishDestroys();
