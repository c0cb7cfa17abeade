#include "kwxPluginGui.h"

#include "II_miscNativeAccess.h"
#include "kwxDllApp.h"
#include "kwxGenericGUI.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"
#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace {

kwxPluginGuiInstaller g_installer = nullptr;
bool g_installed = false;
int (*g_productScrollBarWidth)() = nullptr;
int g_lastScrollBarWidth = 0;

// The engine asks the GUI size (and with it the scroll bar's width) whenever
// the host does, also while the toolkit is down between two editors: the
// toolkit is asked only while it runs, else its last answer stands.
int scrollBarWidthWhileRunning()
{
    if (g_productScrollBarWidth != nullptr && kwxDllAppIsRunning())
        g_lastScrollBarWidth = g_productScrollBarWidth();
    return g_lastScrollBarWidth;
}

void fillPlaceholder(wxPanel* panel, const char* text)
{
    panel->SetBackgroundColour(wxColour(38, 42, 50));
    auto* title = new wxStaticText(panel, wxID_ANY, "Korvanti");
    title->SetForegroundColour(wxColour(230, 200, 120));
    title->SetFont(wxFontInfo(22).Bold().FaceName("DejaVu Sans"));
    auto* note = new wxStaticText(panel, wxID_ANY, text);
    note->SetForegroundColour(wxColour(200, 205, 215));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(title, 0, wxALL, 20);
    sizer->Add(note, 0, wxLEFT | wxRIGHT, 20);
    panel->SetSizer(sizer);
}

// A hosting window being closed (its engine may go next) never gets a rack.
bool hostingWindowClosing(wxWindow* hostingWindow)
{
    if (hostingWindow == nullptr || hostingWindow->IsBeingDeleted() ||
        (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(hostingWindow)))
        return true;
    if (auto* wrapped = dynamic_cast<kwxMacTlwHook*>(hostingWindow))
        return wrapped->m_bClosing;
    if (auto* floating = dynamic_cast<kwxMacTLW*>(hostingWindow))
        return floating->m_bClosing;
    return false;
}

// The note of a second window while another shows the engine's rack. Once
// that rack is destroyed (its window closed), the rack is built here and the
// note goes; while the rack moves to a third window, the note waits for that one.
class kwxRackElsewhere : public wxPanel
{
public:
    kwxRackElsewhere(wxWindow* hostingWindow, II_miscNativeAccess* engine)
        : wxPanel(hostingWindow, wxID_ANY), m_engine(engine)
    {
        fillPlaceholder(this, "The rack is open in another window");
        s_all.push_back(this);
        watchRack();
    }
    ~kwxRackElsewhere() override { std::erase(s_all, this); }

    static void forget(II_miscNativeAccess* engine)
    {
        for (kwxRackElsewhere* p : s_all)
            if (p->m_engine == engine)
                p->m_engine = nullptr;
    }

private:
    void watchRack()
    {
        m_rack = m_engine->getGUI();
        if (m_rack != nullptr)
            m_rack->Bind(wxEVT_DESTROY, &kwxRackElsewhere::onRackDestroyed, this);
    }

    // The rack's children's ends reach the rack too: only its own counts.
    void onRackDestroyed(wxWindowDestroyEvent& event)
    {
        event.Skip();
        if (m_rack == nullptr || event.GetEventObject() != m_rack)
            return;
        m_rack = nullptr;
        if (wxTheApp == nullptr)
            return;
        // Not from inside the rack's destruction, nor from this panel's own
        // handler (the panel goes in it): from the application's queue, once
        // the engine has let go of the rack.
        wxWeakRef<kwxRackElsewhere> self(this);
        wxTheApp->CallAfter([self] {
            if (self)
                self->takeOverRack();
        });
    }

    bool mayTakeRack() const
    {
        return m_engine != nullptr && !hostingWindowClosing(GetParent()) && kwxDllAppIsRunning();
    }

    // The oldest window still waiting takes the rack; the others wait for
    // the rack's new window.
    void takeOverRack()
    {
        if (!mayTakeRack())
            return;
        if (m_engine->getGUI() == nullptr) {
            auto first = std::find_if(s_all.begin(), s_all.end(), [this](const kwxRackElsewhere* p) {
                return p->m_engine == m_engine && p->mayTakeRack();
            });
            if (*first == this) {
                buildRack();
                return;
            }
            (*first)->buildRack();
        }
        if (m_rack == nullptr && m_engine->getGUI() != nullptr)
            watchRack();
    }

    // Deletes this panel once the rack stands in its place.
    void buildRack()
    {
        wxWindow* hostingWindow = GetParent();
        const std::size_t before = hostingWindow->GetChildren().size();
        if (m_engine->createGUI(hostingWindow) == nullptr || hostingWindow->GetChildren().size() <= before)
            return;
        KWX_LOG(ULX_LOG_STATUS, "The rack's other window has closed: the rack shows here");
        wxWindow* rack = hostingWindow->GetChildren().back();
        if (wxSizer* sizer = hostingWindow->GetSizer(); sizer == nullptr || !sizer->Replace(this, rack)) {
            auto* fresh = new wxBoxSizer(wxVERTICAL);
            fresh->Add(rack, 1, wxEXPAND);
            hostingWindow->SetSizer(fresh);
        }
        hostingWindow->Layout();
        rack->Refresh();
        delete this;
    }

    II_miscNativeAccess* m_engine;
    wxWindow* m_rack = nullptr;
    static inline std::vector<kwxRackElsewhere*> s_all;
};

wxWindow* placeholder(wxWindow* parent, const char* text)
{
    auto* panel = new wxPanel(parent, wxID_ANY);
    fillPlaceholder(panel, text);
    return panel;
}

} // namespace

void kwxPluginGuiEngineGoing(II_miscNativeAccess* engine)
{
    kwxRackElsewhere::forget(engine);
}

void kwxSetPluginGuiInstaller(kwxPluginGuiInstaller installer)
{
    g_installer = installer;
}

bool kwxEnsurePluginGuiInstalled()
{
    if (!g_installed && g_installer != nullptr) {
        g_installer();
        g_installed = true;
        kwxGuiShellHooks shell = kwxGetGuiShellHooks();
        g_productScrollBarWidth = shell.scrollBarWidth;
        shell.scrollBarWidth = &scrollBarWidthWhileRunning;
        kwxSetGuiShellHooks(shell);
    }
    return g_installed;
}

wxWindow* kwxMakePluginGui(wxWindow* hostingWindow, II_miscNativeAccess* engine)
{
    if (hostingWindow == nullptr)
        return nullptr;
    kwxEnsurePluginGuiInstalled();
    // One rack per engine: while another window of the host shows it, this
    // one says so (moving it under an open dialog of the rack is not safe).
    if (engine != nullptr && engine->getGUI() != nullptr && engine->getGUI()->GetParent() != hostingWindow) {
        KWX_LOG(ULX_LOG_STATUS, "The rack is open in another window");
        return new kwxRackElsewhere(hostingWindow, engine);
    }
    if (engine != nullptr) {
        const std::size_t before = hostingWindow->GetChildren().size();
        // The engine builds its GUI as a child of the hosting window (or hands
        // back the one it has); it is the newest child then.
        if (engine->createGUI(hostingWindow) != nullptr && hostingWindow->GetChildren().size() > before)
            return hostingWindow->GetChildren().back();
    }
    return placeholder(hostingWindow, "The rack is not available in this build");
}
