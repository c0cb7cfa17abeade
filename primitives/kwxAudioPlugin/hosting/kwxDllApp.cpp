#include "kwxDllApp.h"

#include "kwxGuiThreadPost.h"
#include "kwxMessageBox.h"
#include "kwxSkinButtons.h"
#include "ulxLog.h"

#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/xrc/xmlres.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(MyDllApp);

MyDllApp* g_pApp = nullptr;

namespace {

int g_instances = 0;
bool g_running = false;
bool g_borrowed = false;  // the host runs the toolkit itself (a wx host)
std::string g_refusal;
std::vector<kwxHostingTicker*> g_tickers;
std::chrono::steady_clock::time_point g_lastTick;
// The GUI loads its skin once per process; the toolkit's clean-up would delete
// the resources with it, so they are kept aside until the next start.
wxXmlResource* g_keptResources = nullptr;

// The dialogs running at a main-loop level of their own (see runAtOwnLevel).
std::vector<wxDialog*> g_levelled;
// The gtk_main level of every modal loop running now, outermost first.
std::vector<guint> g_dialogLevels;
// Dialogs of a closed hosting window whose loops run outside another one,
// outermost first: each is ended once the loop inside it has returned.
std::vector<wxDialog*> g_endWhenInnerReturns;
// Hosting windows closed under running modal loops, waiting for them to return.
std::vector<std::function<void()>> g_destroys;
guint g_destroyTimer = 0;

// A quit the host asked for while a dialog ran: handed to the host's loop
// once the outermost dialog has returned.
bool g_hostQuitPending = false;

struct LevelRun
{
    wxDialog* dialog = nullptr;
    int result = wxID_CANCEL;
    guint starter = 0;
    guint finisher = 0;
    guint guardStarter = 0;
    guint guardLevel = 0;  // the guard's gtk_main level while it runs
};

// The guards running now, outermost first.
std::vector<LevelRun*> g_guards;

gboolean endGuardOfEndedDialog(gpointer data)
{
    auto* run = static_cast<LevelRun*>(data);
    if (gtk_main_level() == run->guardLevel && !run->dialog->IsModal())
        gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

// The host's loop quits its innermost gtk_main: while a dialog runs, that
// would be the dialog's loop, which takes any quit that did not end it and
// runs on, so the host's quit would be lost. So a guard level runs inside the
// dialog's loop: a quit while the dialog is still modal is the host's (every
// loop of ours ends the dialog first) and is kept for the host; a quit that
// ended the dialog goes on to the dialog's loop.
gboolean runGuard(gpointer data)
{
    auto* run = static_cast<LevelRun*>(data);
    run->guardStarter = 0;
    if (!run->dialog->IsModal())
        return G_SOURCE_REMOVE;
    run->guardLevel = gtk_main_level() + 1;
    g_guards.push_back(run);
    // An outer dialog ended while a dialog inside it ran: its guard ends too.
    const guint watch = g_timeout_add(50, &endGuardOfEndedDialog, run);
    while (run->dialog->IsModal()) {
        gtk_main();
        if (run->dialog->IsModal() && !g_hostQuitPending) {
            g_hostQuitPending = true;
            KWX_LOG(ULX_LOG_STATUS, "The host asked to quit while a dialog runs: it quits once the dialog has ended");
        }
    }
    g_source_remove(watch);
    g_guards.pop_back();
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean quitOwnLevel(gpointer data)
{
    static_cast<LevelRun*>(data)->finisher = 0;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean showAtOwnLevel(gpointer data)
{
    auto* run = static_cast<LevelRun*>(data);
    run->starter = 0;
    run->guardStarter = g_idle_add_full(G_PRIORITY_HIGH, &runGuard, run, nullptr);
    run->result = run->dialog->ShowModal();
    if (run->guardStarter != 0) {
        g_source_remove(run->guardStarter);
        run->guardStarter = 0;
    }
    // The dialog's loop quit our level on its way out. A dialog that ran no
    // loop quit nothing: then the next turn of our level ends it.
    run->finisher = g_idle_add_full(G_PRIORITY_HIGH, &quitOwnLevel, run, nullptr);
    return G_SOURCE_REMOVE;
}

// The toolkit's modal loop is a nested gtk_main; when it ends inside another
// gtk_main it also quits the loop around it, so that an outer loop of its own
// can look whether it should end too. Inside a GTK host the loop around it is
// the host's, and quitting that ends the host. So a dialog runs inside a
// gtk_main level of our own, which takes that quit and returns.
int runAtOwnLevel(wxDialog* dialog)
{
    LevelRun run;
    run.dialog = dialog;
    g_levelled.push_back(dialog);
    run.starter = g_idle_add_full(G_PRIORITY_HIGH, &showAtOwnLevel, &run, nullptr);
    gtk_main();
    // Someone else quit our level before the dialog could start (the host:
    // it quits once we have returned), or after it ended.
    if (run.starter != 0) {
        g_source_remove(run.starter);
        g_hostQuitPending = true;
    }
    if (run.finisher != 0)
        g_source_remove(run.finisher);
    g_levelled.erase(std::find(g_levelled.begin(), g_levelled.end(), dialog));
    // The dialog's loop would have quit the loop around it, so that that one
    // looks whether it was ended too; our level took the quit. When the loop
    // around is another dialog's, it gets it now (and runs on unless ended).
    if (!g_dialogLevels.empty() && g_dialogLevels.back() == gtk_main_level())
        gtk_main_quit();
    // Back in the guard of a dialog around this one, which was ended meanwhile.
    if (!g_guards.empty() && g_guards.back()->guardLevel == gtk_main_level() && !g_guards.back()->dialog->IsModal())
        gtk_main_quit();
    // Back in the host's loop: the quit it asked for meanwhile reaches it now.
    if (g_levelled.empty() && g_hostQuitPending) {
        g_hostQuitPending = false;
        KWX_LOG(ULX_LOG_STATUS, "The dialog has ended: the host's quit goes on to the host");
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
    // A hook answering "none" would show the dialog again.
    return run.result == wxID_NONE ? wxID_CANCEL : run.result;
}

// The modal dialogs the toolkit runs now, outermost first.
class ModalTracker : public wxModalDialogHook
{
public:
    std::vector<wxDialog*> stack;

protected:
    int Enter(wxDialog* dialog) override
    {
        // A loop level of the host's runs around us: the dialog gets its own.
        // (A host on our toolkit runs the toolkit's own loops, which re-enter
        // after such a quit; and at level 0 no loop is quit.)
        if (!g_borrowed && gtk_main_level() > 0 &&
            std::find(g_levelled.begin(), g_levelled.end(), dialog) == g_levelled.end())
            return runAtOwnLevel(dialog);
        stack.push_back(dialog);
        g_dialogLevels.push_back(gtk_main_level() + 1);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (!g_dialogLevels.empty())
            g_dialogLevels.pop_back();
        auto it = std::find(stack.begin(), stack.end(), dialog);
        if (it != stack.end())
            stack.erase(it);
        // Back in the loop around it: when that one is to end as well, its
        // loop is the running one now and can be told to.
        std::erase(g_endWhenInnerReturns, dialog);
        if (!g_endWhenInnerReturns.empty()) {
            wxDialog* next = g_endWhenInnerReturns.back();
            g_endWhenInnerReturns.pop_back();
            endDialog(next);
        }
    }

public:
    static void endDialog(wxDialog* dialog);
};

ModalTracker* g_tracker = nullptr;

bool modalRunning();

void refuse(const char* why)
{
    g_refusal = why;
    KWX_LOG(ULX_LOG_WARNING, "No plug-in window: %s", why);
    std::fprintf(stderr, "Korvanti: no plug-in window: %s\n", why);
}

// GTK 3 aborts a process in which GTK 2 is loaded; it recognises GTK 2 by a
// symbol only GTK 2 has, and so do we, before anything of GTK 3 is called.
bool gtk2Loaded() { return dlsym(RTLD_DEFAULT, "gtk_progress_get_type") != nullptr; }

void ownFinishDestroys();
void ownDestroyWhenUnwound(std::function<void()> destroy);

void endToolkit()
{
    if (!g_running)
        return;
    ownFinishDestroys();
    if (!g_running) // a waiting end ran among them
        return;
    if (g_tracker != nullptr) {
        g_tracker->Unregister();
        delete g_tracker;
        g_tracker = nullptr;
    }
    g_endWhenInnerReturns.clear();
    g_tickers.clear();
    if (!g_borrowed) {
        if (wxXmlResource* resources = wxXmlResource::Set(nullptr); resources != nullptr) {
            delete g_keptResources;
            g_keptResources = resources;
        }
        // The clean-up deletes the active log target, which is the session
        // log of the plug-in that goes on logging.
        wxLog* sessionLog = wxLog::SetActiveTarget(nullptr);
        wxEntryCleanup();
        delete wxLog::SetActiveTarget(sessionLog);
    }
    g_running = false;
    g_borrowed = false;
}

// Takes a dialog off its parent so that destroying the hosting window does not
// delete it under its caller's still running ShowModal.
void detachDialog(wxDialog* dialog)
{
    if (wxWindow* parent = dialog->GetParent()) {
        parent->RemoveChild(dialog);
        dialog->SetParent(nullptr);
    }
}

// A native GTK dialog runs its own loop and ends through its response at any
// depth. One of the toolkit's own can end its loop only while that loop is the
// innermost: the innermost one ends, outer ones each once the loop inside
// them has returned.
bool opensOver(const wxDialog* dialog, const wxWindow* hostingWindow)
{
    for (const wxWindow* w = dialog->GetParent(); w != nullptr; w = w->GetParent()) {
        if (w == hostingWindow)
            return true;
    }
    return false;
}

void ModalTracker::endDialog(wxDialog* dialog)
{
    GtkWidget* widget = dialog->GetHandle();
    if (!dialog->IsModal()) {
        if (widget != nullptr && GTK_IS_DIALOG(widget))
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
        return;
    }
    dialog->EndModal(wxID_CANCEL);
}

// Only the dialogs over this hosting window: another instance's editor keeps
// its own.
void endTrackedStack(wxWindow* hostingWindow)
{
    if (g_tracker == nullptr)
        return;
    std::vector<wxDialog*> open;
    std::vector<wxDialog*> others;
    for (wxDialog* dialog : g_tracker->stack)
        (opensOver(dialog, hostingWindow) ? open : others).push_back(dialog);
    g_tracker->stack = others;
    // Every loop is ended, innermost first. The toolkit ends only the loop that
    // runs now (an outer dialog told to end while an inner loop runs keeps
    // running, and no longer counts as modal): the innermost is ended here,
    // each outer one when the loop inside it has returned (ModalTracker::Exit).
    for (wxDialog* dialog : open)
        detachDialog(dialog);
    if (open.empty())
        return;
    for (std::size_t i = 0; i + 1 < open.size(); ++i)
        g_endWhenInnerReturns.push_back(open[i]);
    ModalTracker::endDialog(open.back());
}

bool modalRunning() { return !g_dialogLevels.empty() || !g_levelled.empty(); }

void runDestroys()
{
    const std::vector<std::function<void()>> destroys = std::move(g_destroys);
    g_destroys.clear();
    for (const auto& destroy : destroys)
        destroy();
}

gboolean destroyWhenUnwound(gpointer)
{
    if (modalRunning())
        return G_SOURCE_CONTINUE;
    g_destroyTimer = 0;
    runDestroys();
    return G_SOURCE_REMOVE;
}

}  // namespace

MyDllApp::MyDllApp() { g_pApp = this; }

MyDllApp::~MyDllApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

bool MyDllApp::OnInit() { return true; }

int MyDllApp::OnExit() { return 0; }

namespace {

void ownAddInstance() { ++g_instances; }

void ownRemoveInstance()
{
    if (g_instances > 0)
        --g_instances;
    if (g_instances != 0)
        return;
    // The last UI closed from inside a dialog's loop: the toolkit ends once
    // that loop has returned (unless an editor opened again meanwhile).
    if (modalRunning()) {
        ownDestroyWhenUnwound([] {
            if (g_instances == 0)
                endToolkit();
        });
        return;
    }
    endToolkit();
}

int ownInstanceCount() { return g_instances; }

bool ownIsRunning() { return g_running; }

bool ownIsBorrowed() { return g_borrowed; }

const char* ownRefusal() { return g_refusal.c_str(); }

bool ownStart()
{
    if (g_running)
        return true;
    if (gtk2Loaded()) {
        refuse("GTK 2 is loaded in this process");
        return false;
    }
    GdkDisplay* existing = gdk_display_get_default();
    if (existing != nullptr && !GDK_IS_X11_DISPLAY(existing)) {
        refuse("the process runs GDK on a backend other than X11");
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (existing == nullptr && (display == nullptr || *display == 0)) {
        refuse("no X display (DISPLAY is not set)");
        return false;
    }
    // A host built on the same toolkit library already has its application:
    // the plug-in uses it and never ends it.
    if (wxTheApp != nullptr && g_pApp == nullptr) {
        g_borrowed = true;
        g_running = true;
        g_refusal.clear();
        g_tracker = new ModalTracker;
        g_tracker->Register();
        g_lastTick = std::chrono::steady_clock::now();
        KWX_LOG(ULX_LOG_STATUS, "The host's toolkit application is used");
        kwxMessageInstallBox();
        return true;
    }
    gdk_set_allowed_backends("x11");
    // The application object is this library's, whichever Korvanti library
    // was loaded last (each one's start-up names its own).
    wxApp::SetInitializerFunction(&wxCreateApp);
    static int argc = 1;
    static char name[] = "korvanti-plugin";
    static char* argv[] = {name, nullptr};
    // The start deletes the active log target: the session log the engine
    // installed is kept aside and comes back once the toolkit runs.
    wxLog* sessionLog = wxLog::SetActiveTarget(nullptr);
    const auto restoreLog = [sessionLog] { delete wxLog::SetActiveTarget(sessionLog); };
    bool started = false;
    {
        // Nothing of the toolkit's own start (its traces) goes to the host's
        // standard error.
        wxLogNull quiet;
        started = wxEntryStart(argc, argv);
    }
    if (!started) {
        restoreLog();
        refuse("the toolkit could not open the X display");
        return false;
    }
    restoreLog();
    if (wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
        sessionLog = wxLog::SetActiveTarget(nullptr);
        wxEntryCleanup();
        delete wxLog::SetActiveTarget(sessionLog);
        refuse("the toolkit's application did not start");
        return false;
    }
    g_running = true;
    g_refusal.clear();
    g_tracker = new ModalTracker;
    g_tracker->Register();
    g_lastTick = std::chrono::steady_clock::now();
    // A restart: the skin loaded before is there again, and the picture
    // decoders the clean-up removed.
    if (g_keptResources != nullptr) {
        delete wxXmlResource::Set(g_keptResources);
        g_keptResources = nullptr;
    }
    kwxEnsureImageHandlers();
    KWX_LOG(ULX_LOG_STATUS, "Toolkit started for %d plug-in instance(s)", g_instances);
    // The plug-in's messages show as boxes from now on.
    kwxMessageInstallBox();
    return true;
}

void ownPump(int maxSources)
{
    if (!g_running)
        return;
    for (int i = 0; i < maxSources; ++i) {
        if (!g_main_context_iteration(nullptr, FALSE))
            break;
    }
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
    // Program changes the audio thread left for this thread.
    kwxServiceGuiRequests();
    const auto now = std::chrono::steady_clock::now();
    if (now - g_lastTick >= std::chrono::milliseconds(kwxHostingTickMs)) {
        g_lastTick = now;
        // A tick may close a window, which leaves the list.
        const std::vector<kwxHostingTicker*> tickers = g_tickers;
        for (kwxHostingTicker* ticker : tickers) {
            if (std::find(g_tickers.begin(), g_tickers.end(), ticker) != g_tickers.end())
                ticker->hostingTick();
        }
    }
}

void ownAddTicker(kwxHostingTicker* ticker)
{
    if (std::find(g_tickers.begin(), g_tickers.end(), ticker) == g_tickers.end())
        g_tickers.push_back(ticker);
}

void ownRemoveTicker(kwxHostingTicker* ticker)
{
    g_tickers.erase(std::remove(g_tickers.begin(), g_tickers.end(), ticker), g_tickers.end());
}

void ownEndModalStack(wxWindow* hostingWindow) { endTrackedStack(hostingWindow); }

int ownTrackedModalDepth() { return g_tracker != nullptr ? static_cast<int>(g_tracker->stack.size()) : 0; }

bool ownModalRunning() { return modalRunning(); }

void ownDestroyWhenUnwound(std::function<void()> destroy)
{
    g_destroys.push_back(std::move(destroy));
    if (g_destroyTimer == 0)
        g_destroyTimer = g_timeout_add(20, &destroyWhenUnwound, nullptr);
}

void ownFinishDestroys()
{
    if (g_destroyTimer != 0) {
        g_source_remove(g_destroyTimer);
        g_destroyTimer = 0;
    }
    runDestroys();
}

// ---- one toolkit per process ----
// Every Korvanti library in a process (the LV2 and the VST in one host) links
// this code and its own copy of the GUI, but the toolkit library, its
// application object, its class table and its modal loops are one per
// process. So the library loaded first serves the toolkit for all of them
// (one instance count, one start and end, one modal tracker), and the others
// call it through the table it leaves with GLib, which every library finds.
// The libraries are never unloaded (-z nodelete), so the table stays valid.

struct kwxDllAppService
{
    unsigned size;
    void (*addInstance)();
    void (*removeInstance)();
    int (*instanceCount)();
    bool (*start)();
    bool (*isRunning)();
    bool (*isBorrowed)();
    const char* (*refusal)();
    void (*pump)(int);
    void (*addTicker)(kwxHostingTicker*);
    void (*removeTicker)(kwxHostingTicker*);
    void (*endModalStack)(wxWindow*);
    int (*trackedModalDepth)();
    bool (*modalRunning)();
    void (*destroyWhenUnwound)(std::function<void()>);
    void (*finishDestroys)();
};

const kwxDllAppService g_ownService{sizeof(kwxDllAppService), &ownAddInstance, &ownRemoveInstance,
                                    &ownInstanceCount, &ownStart, &ownIsRunning, &ownIsBorrowed, &ownRefusal,
                                    &ownPump, &ownAddTicker, &ownRemoveTicker, &ownEndModalStack,
                                    &ownTrackedModalDepth, &ownModalRunning, &ownDestroyWhenUnwound,
                                    &ownFinishDestroys};

constexpr const char* kServiceKey = "korvanti-toolkit-service";
const kwxDllAppService* g_service = &g_ownService;

wxAssertHandler_t g_previousAssertHandler = nullptr;
bool g_assertsFiltered = false;

// Our classes register in the toolkit's class table as the library loads; a
// second Korvanti library registers the same names again, which the toolkit
// asserts on (a modal box each). Those registrations are expected: the table
// keeps the first library's, which is never unloaded.
void skipDuplicateClasses(const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg)
{
    if (msg.Contains("already in RTTI table"))
        return;
    if (g_previousAssertHandler != nullptr)
        g_previousAssertHandler(file, line, func, cond, msg);
}

// Runs before this library's own static objects (its class registrations).
__attribute__((constructor(101))) void findTheProcessToolkit()
{
    auto* found = static_cast<const kwxDllAppService*>(g_dataset_get_data(g_main_context_default(), kServiceKey));
    if (found == nullptr) {
        g_dataset_set_data(g_main_context_default(), kServiceKey, const_cast<kwxDllAppService*>(&g_ownService));
        return;
    }
    if (found->size == sizeof(kwxDllAppService))
        g_service = found;
    g_previousAssertHandler = wxSetAssertHandler(&skipDuplicateClasses);
    g_assertsFiltered = true;
}

}  // namespace

void kwxDllAppLibraryLoaded()
{
    if (!g_assertsFiltered)
        return;
    g_assertsFiltered = false;
    const wxAssertHandler_t current = wxSetAssertHandler(g_previousAssertHandler);
    if (current != &skipDuplicateClasses)
        wxSetAssertHandler(current);  // someone installed theirs meanwhile
}

bool kwxDllAppServesProcess() { return g_service == &g_ownService; }

void kwxDllAppAddInstance() { g_service->addInstance(); }
void kwxDllAppRemoveInstance() { g_service->removeInstance(); }
int kwxDllAppInstanceCount() { return g_service->instanceCount(); }
bool kwxDllAppIsRunning() { return g_service->isRunning(); }
bool kwxDllAppIsBorrowed() { return g_service->isBorrowed(); }
const char* kwxDllAppRefusal() { return g_service->refusal(); }

bool kwxDllAppStart()
{
    if (g_service == &g_ownService)
        return ownStart();
    if (!g_service->start())
        return false;
    // Messages and picture decoders are this library's own.
    kwxEnsureImageHandlers();
    kwxMessageInstallBox();
    return true;
}

void kwxDllAppPump(int maxSources)
{
    g_service->pump(maxSources);
    // Program changes the audio thread left for this library's GUI.
    if (g_service != &g_ownService && g_service->isRunning())
        kwxServiceGuiRequests();
}

void kwxDllAppAddTicker(kwxHostingTicker* ticker) { g_service->addTicker(ticker); }
void kwxDllAppRemoveTicker(kwxHostingTicker* ticker) { g_service->removeTicker(ticker); }
void kwxEndModalStack(wxWindow* hostingWindow) { g_service->endModalStack(hostingWindow); }
int kwxTrackedModalDepth() { return g_service->trackedModalDepth(); }
bool kwxDllAppModalRunning() { return g_service->modalRunning(); }
void kwxDllAppDestroyWhenUnwound(std::function<void()> destroy) { g_service->destroyWhenUnwound(std::move(destroy)); }
void kwxDllAppFinishDestroys() { g_service->finishDestroys(); }
