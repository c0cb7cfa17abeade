/*
 * Builds a rack panel's window from its skin picture, shows the module core's state on it and
 * carries parameter values both ways. Set-up runs once: it loads the picture, lets the concrete
 * panel create its controls, adds and wires the small buttons, then reflects the core. Parameter
 * calls go to the core when there is one; float, integer and switch values otherwise fall back to
 * the engine. The detached flag cuts off these routes while a panel waits for its deletion. The
 * list of live panels lets deferred work check a pointer before using it.
 */
#include "kwxModulePanel.h"

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "kwxDirectories.h"
#include "kwxFileDropTarget.h"
#include "kwxGenericGUI.h"
#include "kwxGuiThreadPost.h"
#include "ulxLog.h"

#include <algorithm>
#include <vector>
#include <wx/dcclient.h>
#include <wx/xrc/xmlres.h>

namespace {

// Panels alive now; changed and read on the GUI thread only.
std::vector<kwxModulePanel*> g_livePanels;
// Raised after a panel's own pending flag: some reflection waits.
std::atomic<bool> g_anyReflectPending{false};

// Compares addresses only and never looks into the panel, so it may be asked about a pointer whose
// panel is already destroyed.
bool isLive(kwxModulePanel* panel)
{
    return std::find(g_livePanels.begin(), g_livePanels.end(), panel) != g_livePanels.end();
}

} // namespace

wxBEGIN_EVENT_TABLE(kwxModulePanel, wxPanel)
    EVT_PAINT(kwxModulePanel::OnPaint)
    EVT_ERASE_BACKGROUND(kwxModulePanel::OnVisualControlEraseBackground)
    EVT_SIZE(kwxModulePanel::OnSize)
    EVT_MOVE(kwxModulePanel::OnMove)
wxEND_EVENT_TABLE()

kwxModulePanel::kwxModulePanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                               wxPoint& position)
    : m_pMainGUI(mainGUI), m_pCore(core), m_pEngine(engine), m_position(position)
{
    KWX_SCOPE("kwxModulePanel");
    m_pDeleteMarker = kwxLoadBitmap(g_resourceDirectory + "/skins/deletemodule.png");
    Bind(wxEVT_MENU, &kwxModulePanel::OnAsyncReflectPresetOnGUI, this, XRCID("IDS_ASYNC_REFLECT_GUI"));
    // The same id is bound as a button and as a menu command, so both kinds of event reach one
    // handler.
    Bind(wxEVT_BUTTON, &kwxModulePanel::OnInsertModuleLast, this, XRCID("IDS_INSERT_MODULE_LAST"));
    Bind(wxEVT_MENU, &kwxModulePanel::OnInsertModuleLast, this, XRCID("IDS_INSERT_MODULE_LAST"));
    bindEditEvents();
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        // The rack view scrolls, whichever panel is under the wheel.
        if (m_pMainGUI != nullptr)
            m_pMainGUI->OnMouseWheel(event);
    });
    g_livePanels.push_back(this);
}

kwxModulePanel::~kwxModulePanel()
{
    KWX_SCOPE("~kwxModulePanel");
    // Leaves the list before the rest is torn down, so that a posted destroy or a running
    // reflectPendingPanels no longer finds this panel.
    g_livePanels.erase(std::remove(g_livePanels.begin(), g_livePanels.end(), this), g_livePanels.end());
    endDrag();
    // The filler picture is only lent and is just forgotten; m_pBackground is owned and is
    // deleted.
    m_pFillerBackground = nullptr;
    delete m_pBackground;
    m_pBackground = nullptr;
    // After detachFromCore the core has already been told to drop this panel, so it is not touched
    // a second time.
    if (m_pCore != nullptr && !m_bDetached.load()) {
        m_pCore->enterGUISection();
        m_pCore->unSetPanel();
        m_pCore->leaveGUISection();
    }
    kwxUnloadBitmap(m_pDeleteMarker);
    m_pDeleteMarker = nullptr;
}

void kwxModulePanel::OnEnableDisableControls()
{
    doEnableDisableAllControls();
}

int kwxModulePanel::OnGetButtonsMask()
{
    // 63 is 0x3F, the bits 0x01 to 0x20. That selects the whole button table except normalize
    // (0x40), which a panel must ask for by overriding this.
    return 63;
}

wxString kwxModulePanel::OnGetBackgroundBitmap()
{
    return wxString();
}

bool kwxModulePanel::OnCreatePanelAndControls()
{
    return false;
}

bool kwxModulePanel::OnCreateEmptyPanelAndControls()
{
    // The answer tells whether the skin's panel was loaded, not whether a window exists: on
    // failure a plain one is made instead.
    const bool loaded = wxXmlResource::Get()->LoadPanel(this, m_pMainGUI, "IDS_EMPTYPANEL");
    if (!loaded) {
        if (m_pMainGUI != nullptr)
            m_pMainGUI->installationMessage("Could not load empty panel. Please check the installation.");
        // Still a window, so the rack view can stack it.
        createPlainWindow(wxSize(750, 64));
    }
    Layout();
    SetSize(m_position.x, m_position.y, 750, 64);
    return loaded;
}

wxPoint kwxModulePanel::getPreferredButtonPosition()
{
    return wxPoint(674, 5);
}

void kwxModulePanel::OnReflectPresetOnGUI()
{
}

void kwxModulePanel::createPlainWindow(const wxSize& size)
{
    // A window made from the skin is kept; creating it twice is an error in the toolkit. Callers
    // can therefore use this as a fallback without checking first.
    if (GetHandle() != nullptr)
        return;
    Create(m_pMainGUI, wxID_ANY, m_position, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
}

int kwxModulePanel::setUpPanel()
{
    if (m_bSetUp)
        return 1;
    // Raised before any work, so a call made from within the set-up returns at once. Later calls
    // answer 1 whichever path the first one took.
    m_bSetUp = true;
    const wxString path = getBackgroundBitmap();
    if (path.empty()) {
        KWX_LOG(ULX_LOG_WARNING, "No bitmap");
        OnCreateEmptyPanelAndControls();
        reflectPresetOnGUI(true);
        return 0;
    }
    // Loaded before the creation hook runs, because a hook may read the size from it, as
    // kwxBasicModulePanel does.
    m_pBackground = new kwxBitmap(path, wxBITMAP_TYPE_ANY);
    if (!m_pBackground->Ok() || m_pBackground->GetWidth() <= 0) {
        KWX_LOG(ULX_LOG_WARNING, "Bitmap not ok");
        if (m_pMainGUI != nullptr)
            m_pMainGUI->installationMessage("Could not load file:\n\"%s\"", static_cast<const char*>(path.utf8_str()));
        delete m_pBackground;
        m_pBackground = nullptr;
        OnCreateEmptyPanelAndControls();
        reflectPresetOnGUI(true);
        return 0;
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Bitmap ok");
    // The result is not needed: if the hook made no window, the next line makes one of the
    // picture's size.
    OnCreatePanelAndControls();
    createPlainWindow(m_pBackground->GetSize());
    SetSize(0, m_position.y, m_pBackground->GetWidth(), m_pBackground->GetHeight());
    if (m_pMainGUI != nullptr)
        SetDropTarget(new kwxFileDropTarget(m_pMainGUI));
    // The buttons must exist before wireControls, which walks the children and gives each control
    // its background and callbacks. The reflection comes after both, since it presses these
    // buttons.
    addSmallButtons(getPreferredButtonPosition());
    wireControls();
    if (m_pCore != nullptr && m_pEnableButton != nullptr)
        pressSmallButton(m_pEnableButton, m_pCore->isEnabled());
    reflectPresetOnGUI(true);
    if (m_pCore != nullptr)
        OnEnableDisableControls();
    return 1;
}

wxString kwxModulePanel::getBackgroundBitmap()
{
    const wxString name = OnGetBackgroundBitmap();
    // Without a name the path must stay empty rather than become the bare skins folder: setUpPanel
    // takes an empty path as the sign to use the empty panel.
    if (name.empty())
        return wxString();
    return g_resourceDirectory + "/skins/" + name;
}

void kwxModulePanel::MoveY(int y)
{
    KWX_LOG(ULX_LOG_VERBOSE, "Moving panel to y = %d", y);
    // With wxSIZE_USE_EXISTING the two -1 values keep the current width and height; x goes to 0.
    SetSize(0, y, -1, -1, wxSIZE_USE_EXISTING);
}

kwxGenericGUI* kwxModulePanel::getMainGUI()
{
    return m_pEngine != nullptr ? m_pEngine->getGUI() : nullptr;
}

const kwxBitmap* kwxModulePanel::getShownPicture() const
{
    if (m_pBackground != nullptr && m_pBackground->Ok() && m_pBackground->GetWidth() > 0)
        return m_pBackground;
    if (m_pFillerBackground != nullptr && m_pFillerBackground->Ok() && m_pFillerBackground->GetWidth() > 0)
        return m_pFillerBackground;
    return nullptr;
}

void kwxModulePanel::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create the paint DC even when it draws nothing, or some platforms
    // keep sending paint events for the same area.
    wxPaintDC dc(this);
    const kwxBitmap* picture = getShownPicture();
    if (picture == nullptr)
        return;
    // The toolkit's copy is made once per picture, not on every paint.
    m_paintView.draw(dc, picture, wxPoint(0, 0));
}

void kwxModulePanel::reflectPresetOnGUI(bool synchronous)
{
    // A synchronous request from another thread is deferred too, as widgets may be touched on the
    // GUI thread only.
    if (!synchronous || !kwxIsGuiThread()) {
        // Any thread: two atomic stores, no lock, no allocation.
        m_bReflectPending.store(true, std::memory_order_release);
        // With the two stores swapped, a drain running between them would clear this flag, find no
        // panel waiting, and leave the request unseen until the next one.
        g_anyReflectPending.store(true, std::memory_order_release);
        return;
    }
    if (m_bDetached.load())
        return;
    if (m_pCore != nullptr) {
        if (m_pEnableButton != nullptr)
            pressSmallButton(m_pEnableButton, m_pCore->isEnabled());
        if (m_pSmallButtons[2] != nullptr)
            pressSmallButton(m_pSmallButtons[2], m_pCore->getCurrentProcessingChannels() == 2);
    }
    OnReflectPresetOnGUI();
}

void kwxModulePanel::OnAsyncReflectPresetOnGUI(wxCommandEvent&)
{
    reflectPresetOnGUI(true);
}

int kwxModulePanel::reflectPendingPanels()
{
    // The same timer runs the work the audio thread left for the GUI thread.
    kwxServiceGuiRequests();
    // Cleared before the walk, so a request arriving during it raises the flag again and is served
    // by the next call.
    if (!g_anyReflectPending.exchange(false, std::memory_order_acq_rel))
        return 0;
    int shown = 0;
    // Walks a copy, because a reflection may create or destroy panels and so change the list under
    // the loop.
    const std::vector<kwxModulePanel*> panels = g_livePanels;
    for (kwxModulePanel* panel : panels) {
        if (!isLive(panel))
            continue; // a reflection destroyed it
        // The panel's flag is taken down before showing, so a change made meanwhile is kept for
        // the next round. A detached panel loses its flag without being shown or counted.
        if (panel->m_bReflectPending.exchange(false, std::memory_order_acq_rel) && !panel->m_bDetached.load()) {
            panel->reflectPresetOnGUI(true);
            ++shown;
        }
    }
    return shown;
}

int kwxModulePanel::livePanels()
{
    return static_cast<int>(g_livePanels.size());
}

void kwxModulePanel::detachFromCore()
{
    II_miscCoreAccess* core = m_pCore;
    if (core != nullptr) {
        core->enterGUISection();
        // Set inside the core's GUI section, together with unSetPanel, so that code holding the
        // section sees both or neither.
        m_bDetached.store(true);
        core->unSetPanel();
        core->leaveGUISection();
    } else {
        m_bDetached.store(true);
    }
}

void kwxModulePanel::destroyPanel(kwxModulePanel* panel)
{
    if (panel == nullptr)
        return;
    // On the GUI thread no detach is needed first, since the destructor takes the panel off its
    // core.
    if (kwxIsGuiThread()) {
        panel->Destroy();
        return;
    }
    panel->detachFromCore();
    kwxPostToGuiThread([panel]() {
        // The rack view may have gone, and the panel with it.
        if (isLive(panel))
            panel->Destroy();
    });
}

// Float, integer and switch values take the same way to the core and the host.
template <typename V>
bool kwxModulePanel::sendParam(int id, V value, bool reportToHost)
{
    // Recorded even when the value goes nowhere: deduceParamFromKwxControlID fires a control's
    // event and then reads this id to learn which parameter it drives.
    m_iLastParamId = id;
    if (m_bDetached.load())
        return false;
    bool handled = false;
    if (m_pCore != nullptr)
        handled = m_pCore->paramToCore(id, value);
    else if (m_pEngine != nullptr)
        handled = m_pEngine->paramToCoreDefault(id, value);
    // The core has the value before the host hears of it. When the host is told, its answer
    // replaces the core's as the result.
    if (reportToHost && m_pEngine != nullptr)
        return m_pEngine->automationToHost(id, value);
    return handled;
}

bool kwxModulePanel::paramToCore(int id, float value, bool reportToHost) { return sendParam(id, value, reportToHost); }
bool kwxModulePanel::paramToCore(int id, int value, bool reportToHost) { return sendParam(id, value, reportToHost); }
bool kwxModulePanel::paramToCore(int id, bool value, bool reportToHost) { return sendParam(id, value, reportToHost); }

// Text has neither the engine fallback nor a report to the host, so the last argument is ignored.
bool kwxModulePanel::paramToCore(int id, const wxString& value, bool)
{
    m_iLastParamId = id;
    if (m_bDetached.load() || m_pCore == nullptr)
        return false;
    return m_pCore->paramToCore(id, value);
}

// Reads from the same place sendParam writes to. On a detached panel, or with neither core nor
// engine, it answers false and leaves value as it was.
bool kwxModulePanel::paramFromCore(int id, float& value)
{
    if (m_bDetached.load())
        return false;
    if (m_pCore != nullptr)
        return m_pCore->paramFromCore(id, value);
    return m_pEngine != nullptr && m_pEngine->paramFromCoreDefault(id, value);
}

bool kwxModulePanel::paramFromCore(int id, int& value)
{
    if (m_bDetached.load())
        return false;
    if (m_pCore != nullptr)
        return m_pCore->paramFromCore(id, value);
    return m_pEngine != nullptr && m_pEngine->paramFromCoreDefault(id, value);
}

bool kwxModulePanel::paramFromCore(int id, bool& value)
{
    if (m_bDetached.load())
        return false;
    if (m_pCore != nullptr)
        return m_pCore->paramFromCore(id, value);
    return m_pEngine != nullptr && m_pEngine->paramFromCoreDefault(id, value);
}

bool kwxModulePanel::paramFromCore(int id, wxString& value)
{
    return !m_bDetached.load() && m_pCore != nullptr && m_pCore->paramFromCore(id, value);
}

bool kwxModulePanel::paramFromCore(int id, float* values, int count)
{
    return !m_bDetached.load() && m_pCore != nullptr && m_pCore->paramFromCore(id, values, count);
}

void kwxModulePanel::doEnableDisableAllControls()
{
    KWX_SCOPE("doEnableDisableAllControls");
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    const bool enabled = m_pCore->isEnabled();
    // The enable button is left out, or a bypassed module could not be switched on again from its
    // panel.
    const int keep = XRCID("IDS_ENABLE_MODULE");
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children)
        if (child->GetId() != keep && child->IsThisEnabled() != enabled)
            child->Enable(enabled);
}

// ---- the base panel of a product module ----

kwxBasicModulePanel::kwxBasicModulePanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                         II_miscNativeAccess* engine, wxPoint& position, const wxString& background)
    : kwxModulePanel(mainGUI, core, engine, position), m_background(background)
{
}

bool kwxBasicModulePanel::OnCreatePanelAndControls()
{
    createPlainWindow(m_pBackground != nullptr ? m_pBackground->GetSize() : wxSize(750, 64));
    return true;
}

// One identifier has its own file name; others follow the pattern, so "chorus" gives
// "chorus_background.jpg".
wxString kwxModuleBackgroundName(const wxString& identifier)
{
    if (identifier == "compressor_simple")
        return "comp_simple_background.jpg";
    return identifier + "_background.jpg";
}
