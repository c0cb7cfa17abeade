#include "kwxPluginGui.h"

#include "II_miscNativeAccess.h"
#include "kwxDllApp.h"
#include "kwxGenericGUI.h"
#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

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

wxWindow* placeholder(wxWindow* parent, const char* text)
{
    auto* panel = new wxPanel(parent, wxID_ANY);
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
    return panel;
}

} // namespace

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
        return placeholder(hostingWindow, "The rack is open in another window");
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
