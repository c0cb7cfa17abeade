#include "kwxDllApp.h"

#include "kwxGuiThreadPost.h"
#include "kwxMessageBox.h"
#include "kwxSkinButtons.h"
#include "ulxLog.h"

#include <wx/dialog.h>
#include <wx/init.h>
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
kwxModalStackEnder g_ender;
// The GUI loads its skin once per process; the toolkit's clean-up would delete
// the resources with it, so they are kept aside until the next start.
wxXmlResource* g_keptResources = nullptr;

// The modal dialogs the toolkit runs now, outermost first.
class ModalTracker : public wxModalDialogHook
{
public:
    std::vector<wxDialog*> stack;

protected:
    int Enter(wxDialog* dialog) override
    {
        stack.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        auto it = std::find(stack.begin(), stack.end(), dialog);
        if (it != stack.end())
            stack.erase(it);
    }
};

ModalTracker* g_tracker = nullptr;

void refuse(const char* why)
{
    g_refusal = why;
    KWX_LOG(ULX_LOG_WARNING, "No plug-in window: %s", why);
    std::fprintf(stderr, "Korvanti: no plug-in window: %s\n", why);
}

// GTK 3 aborts a process in which GTK 2 is loaded; it recognises GTK 2 by a
// symbol only GTK 2 has, and so do we, before anything of GTK 3 is called.
bool gtk2Loaded() { return dlsym(RTLD_DEFAULT, "gtk_progress_get_type") != nullptr; }

void endToolkit()
{
    if (!g_running)
        return;
    if (g_tracker != nullptr) {
        g_tracker->Unregister();
        delete g_tracker;
        g_tracker = nullptr;
    }
    g_tickers.clear();
    if (!g_borrowed) {
        if (wxXmlResource* resources = wxXmlResource::Set(nullptr); resources != nullptr) {
            delete g_keptResources;
            g_keptResources = resources;
        }
        wxEntryCleanup();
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
// innermost: the innermost one ends, outer ones are hidden and detached (the
// GUI shell's own stack ender ends each in turn).
bool opensOver(const wxDialog* dialog, const wxWindow* hostingWindow)
{
    for (const wxWindow* w = dialog->GetParent(); w != nullptr; w = w->GetParent()) {
        if (w == hostingWindow)
            return true;
    }
    return false;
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
    bool innermostOwn = true;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        wxDialog* dialog = *it;
        GtkWidget* widget = dialog->GetHandle();
        detachDialog(dialog);
        if (!dialog->IsModal()) {
            if (widget != nullptr && GTK_IS_DIALOG(widget))
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            continue;
        }
        if (innermostOwn) {
            dialog->EndModal(wxID_CANCEL);
            innermostOwn = false;
        } else {
            dialog->Hide();
        }
    }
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

void kwxDllAppAddInstance() { ++g_instances; }

void kwxDllAppRemoveInstance()
{
    if (g_instances > 0)
        --g_instances;
    if (g_instances == 0)
        endToolkit();
}

int kwxDllAppInstanceCount() { return g_instances; }

bool kwxDllAppIsRunning() { return g_running; }

bool kwxDllAppIsBorrowed() { return g_borrowed; }

const char* kwxDllAppRefusal() { return g_refusal.c_str(); }

bool kwxDllAppStart()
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
    static int argc = 1;
    static char name[] = "korvanti-plugin";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
        refuse("the toolkit could not open the X display");
        return false;
    }
    if (wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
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

void kwxDllAppPump(int maxSources)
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

void kwxDllAppAddTicker(kwxHostingTicker* ticker)
{
    if (std::find(g_tickers.begin(), g_tickers.end(), ticker) == g_tickers.end())
        g_tickers.push_back(ticker);
}

void kwxDllAppRemoveTicker(kwxHostingTicker* ticker)
{
    g_tickers.erase(std::remove(g_tickers.begin(), g_tickers.end(), ticker), g_tickers.end());
}

void kwxSetModalStackEnder(kwxModalStackEnder ender) { g_ender = std::move(ender); }

void kwxEndModalStack(wxWindow* hostingWindow)
{
    if (g_ender)
        g_ender(hostingWindow);
    else
        endTrackedStack(hostingWindow);
}

int kwxTrackedModalDepth() { return g_tracker != nullptr ? static_cast<int>(g_tracker->stack.size()) : 0; }
