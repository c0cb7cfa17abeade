#include "KvgGUI.h"

#include "II_miscNativeAccess.h"
#include "autoParamMidiMap.h"
#include "chainHeaderPanel.h"
#include "kwxGuiThreadPost.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxModulePanel.h"
#include "kwxModulePanelBridge.h"
#include "kwxSkinButtons.h"
#include "kwxSplash.h"
#include "kvnPanelTable.h"
#include "tweakModuleDialog.h"
#include "ulxLog.h"

#include <mutex>
#include <wx/settings.h>
#include <wx/version.h>
#include <wx/xrc/xmlres.h>

namespace {

// Handlers and the skin load once per process, shared by every GUI.
std::once_flag g_skinOnce;
bool g_skinOk = false;

void loadSkinOnce()
{
    std::call_once(g_skinOnce, [] {
        KWX_LOG(ULX_LOG_VERBOSE, "Adding xml handlers...");
        kwxAddSkinHandlers();
        KWX_LOG(ULX_LOG_VERBOSE, "Finished adding xml handlers. Loading xrc file...");
        const wxString first = g_resourceDirectory + "/skins/KorvantiNova.xrc";
        g_skinOk = wxFileExists(first) && wxXmlResource::Get()->Load(first);
        if (!g_skinOk) {
            wxXmlResource::Get()->Unload(first);
            const wxString fallback = g_resourceDirectory + "/skins/skin.xrc";
            g_skinOk = wxFileExists(fallback) && wxXmlResource::Get()->Load(fallback);
        }
        KWX_LOG(ULX_LOG_STATUS, "XRC file(s) load = %s", g_skinOk ? "Ok" : "Failed!");
    });
}

} // namespace

KvgGUI::KvgGUI(II_miscNativeAccess* engine, wxWindow* pParent) : kwxGenericGUI(engine, pParent)
{
    KWX_LOG(ULX_LOG_VERBOSE, "this = %p, m_pIIPlugin = %p, pParent = %p", static_cast<void*>(this),
            static_cast<void*>(engine), static_cast<void*>(pParent));
    loadSkinOnce();
    KWX_LOG(ULX_LOG_VERBOSE, "Loading 'empty bitmaps'...");
    m_pEmptyAbove = new kwxBitmap(g_resourceDirectory + "/skins/empty_above.jpg", wxBITMAP_TYPE_ANY);
    m_pEmptyBelow = new kwxBitmap(g_resourceDirectory + "/skins/empty_below.jpg", wxBITMAP_TYPE_ANY);
    KWX_LOG(ULX_LOG_VERBOSE, "Loading 'empty bitmaps' done.");
    Bind(wxEVT_SIZE, &KvgGUI::OnSizeEvent, this);
    Bind(wxEVT_MOVE, &KvgGUI::OnMoveEvent, this);
    Bind(wxEVT_SCROLL_TOP, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_BOTTOM, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_LINEUP, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_LINEDOWN, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_PAGEUP, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_PAGEDOWN, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &KvgGUI::OnScrollbar, this);
    Bind(wxEVT_SCROLL_CHANGED, &KvgGUI::OnScrollbar, this);
}

KvgGUI::~KvgGUI()
{
    for (kwxModulePanel* filler : m_pFillerPanels)
        if (filler != nullptr)
            filler->m_pFillerBackground = nullptr;
    delete m_pEmptyAbove;
    delete m_pEmptyBelow;
    m_pEmptyAbove = nullptr;
    m_pEmptyBelow = nullptr;
}

bool KvgGUI::skinLoaded()
{
    return g_skinOk;
}

bool KvgGUI::OnCreatePanel()
{
    const wxSize size = m_pIIPlugin->getGUISize();
    Create(m_pParent, wxID_ANY, wxPoint(0, 0), size, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    Show();
    m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxPoint(kColumnWidth, 0),
                                   wxSize(-1, m_pIIPlugin->getCurrentUnitHeight() * kUnitPixels), wxSB_VERTICAL);
    // The wheel over the bar scrolls as it does over the rack, one unit a
    // notch, instead of the bar's own line steps of a pixel. The toolkit
    // reports it there on the horizontal axis, right for down, as the bar
    // itself takes right and down alike.
    m_pScrollBar->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        const bool down = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? event.GetWheelRotation() > 0
                                                                           : event.GetWheelRotation() < 0;
        KWX_LOG(ULX_LOG_STATUS, "Scroll wheel event on the scroll bar");
        wheelStep(down ? -1 : 1);
    });
    SetBackgroundColour(wxColour(0, 0, 0));
    // Told once the window exists (the box centres on it), and before the
    // panels, whose own missing files it stands for.
    if (!g_skinOk)
        installationMessage("Please reinstall program.\nCould not load resource file.");
    refreshModuleConfiguration(true);
    return true;
}

void KvgGUI::OnRefreshGUI()
{
    Refresh(true);
}

bool KvgGUI::OnUnhandledDroppedFile(wxString& path)
{
    KWX_LOG(ULX_LOG_STATUS, "File is being droped into us: %s", static_cast<const char*>(path.utf8_str()));
    return true;
}

kwxModulePanel* KvgGUI::createHeaderPanel(wxPoint& position)
{
    return new chainHeaderPanel(this, nullptr, m_pIIPlugin, position);
}

void KvgGUI::OnSizeEvent(wxSizeEvent& event)
{
    KWX_LOG(ULX_LOG_STATUS, "KvgGUI (re)sized: %d x % d", event.GetSize().x, event.GetSize().y);
    event.Skip();
}

void KvgGUI::OnMoveEvent(wxMoveEvent& event)
{
    KWX_LOG(ULX_LOG_STATUS, "KvgGUI moved: %d , % d. Size is %d x %d", event.GetPosition().x,
            event.GetPosition().y, GetSize().x, GetSize().y);
    event.Skip();
}

void KvgGUI::OnScrollbar(wxScrollEvent&)
{
    if (m_pScrollBar != nullptr)
        updateScrollPosition(-m_pScrollBar->GetThumbPosition(), true, true);
}

kwxSplash* kvnOpenAbout(II_miscNativeAccess* engine, wxWindow* parent)
{
    KWX_SCOPE("OnOpenAbout");
    auto* splash = new kwxSplash(parent, g_resourceDirectory + "/skins/splash.jpg", -1, 60000);
    splash->saySomething(engine->getProductString());
    splash->saySomething(wxString("Version ") + KVN_VERSION_STRING);
    splash->saySomething(wxString("Build date: ") + __DATE__);
    splash->saySomething("(BOLD)Made by Tarvex Electronics. All rights reserved.");
    splash->saySomething(" ");
    splash->saySomething(wxString("Built with ") + wxVERSION_STRING);
    splash->saySomething(engine->isRunningQualityMode() ? "64 bit DSP" : "32 bit DSP");
    splash->saySomething(" ");
    splash->saySomething(engine->getAboutCopyrights());
    splash->saySomething(" ");
    splash->saySomething(engine->getAboutCredits());
    return splash;
}

// ---- hooks ----

namespace {

kwxGenericGUI* createMainGUI(II_miscNativeAccess* engine, wxWindow* parent, kwxGenericGUI** store)
{
    auto* gui = new KvgGUI(engine, parent);
    *store = gui;
    gui->createPanel();
    return gui;
}

wxString selectFile(kwxGenericGUI* gui, bool saving, const wxString& root, const wxString& suffix,
                    const wxString& heading)
{
    kwxFileSelector selector(gui, 10000, "File Selector", wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    wxArrayString suffixes;
    if (!suffix.empty())
        suffixes.Add(suffix);
    if (saving)
        selector.SetupSave(root, wxString(), suffixes, heading);
    else
        selector.SetupLoad(root, wxString(), suffixes, heading);
    selector.ShowModal();
    return selector.GetResult();
}

void openAbout(II_miscNativeAccess* engine, wxWindow* parent)
{
    kvnOpenAbout(engine, parent);
}

int scrollBarWidth()
{
    return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
}

void refreshHeaderNow(kwxGenericGUI* gui)
{
    if (auto* header = dynamic_cast<chainHeaderPanel*>(gui->getHeaderPanel()))
        header->refreshDropDownGUI();
}

void refreshHeaderSelectors(kwxGenericGUI* gui)
{
    if (kwxIsGuiThread()) {
        refreshHeaderNow(gui);
        return;
    }
    // Queued on the rack view: a rack destroyed first takes the call along.
    gui->CallAfter([gui] { refreshHeaderNow(gui); });
}

} // namespace

void kvnInstallProductGui()
{
    kwxInstallGuiShell();
    kwxGuiShellHooks shell = kwxGetGuiShellHooks();
    shell.createMainGUI = &createMainGUI;
    shell.selectFile = &selectFile;
    shell.openAbout = &openAbout;
    shell.scrollBarWidth = &scrollBarWidth;
    shell.refreshHeaderSelectors = &refreshHeaderSelectors;
    kwxSetGuiShellHooks(shell);
    kwxInstallTweakOverview();
    kvnInstallPanelTable();
    kwxSetMidiLearnDialogFactory(&kvnMakeMidiLearnDialog);
}
