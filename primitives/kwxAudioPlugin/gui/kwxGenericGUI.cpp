#include "kwxGenericGUI.h"

#include <algorithm>

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "kwxDirectories.h"
#include "kwxFileDropTarget.h"
#include "kwxGuiThreadPost.h"
#include "kwxMessage.h"
#include "kwxMessageBox.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanel.h"
#include "kwxModulePanelBridge.h"
#include "kwxControl.h"
#include "kwxSkinButtons.h"
#include "ulxLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace {
constexpr int kButtonBits = wxYES | wxOK | wxNO | wxCANCEL;
constexpr int kIconBits = wxICON_EXCLAMATION | wxICON_HAND | wxICON_QUESTION;
constexpr int kReflectFrameMs = 16;
constexpr int kRepaintAfterUncoverMs = 250;
} // namespace

kwxGenericGUI::kwxGenericGUI(II_miscNativeAccess* engine, wxWindow* parent)
    : m_pIIPlugin(engine), m_pParent(parent), m_reflectTimer(this)
{
    kwxEnsureImageHandlers();
    // Dialogs without a parent of their own open over the rack.
    if (wxTheApp != nullptr)
        wxTheApp->SetTopWindow(this);
    m_bPerspectiveButtons = wxFileName::FileExists(g_resourceDirectory + "/skins/filmstrip_100.png");
    Bind(wxEVT_MENU, &kwxGenericGUI::OnDeleteModuleByModuleCore, this, XRCID("IDS_DELETE_MODULE_BY_MODULECORE"));
    Bind(wxEVT_MENU, &kwxGenericGUI::OnReplaceModuleByModuleCoreWithId, this,
         XRCID("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID"));
    Bind(wxEVT_MENU, &kwxGenericGUI::OnInsertModuleAfterByModuleCoreWithId, this,
         XRCID("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID"));
    Bind(wxEVT_MENU, &kwxGenericGUI::OnInsertModuleBeforeByModuleCoreWithId, this,
         XRCID("IDS_INSERT_MODULE_BEFORE_BY_MODULECORE_WITH_ID"));
    Bind(wxEVT_MENU, &kwxGenericGUI::OnAsyncRefreshModules, this, XRCID("IDS_ASYNC_REFRESH_MODULES"));
    Bind(wxEVT_MENU, &kwxGenericGUI::OnLoadDefaultCabinet, this, XRCID("IDS_LOAD_DEFAULT_CABINET"));
    Bind(wxEVT_ERASE_BACKGROUND, &kwxGenericGUI::OnVisualControlEraseBackground, this);
    Bind(wxEVT_MOUSEWHEEL, &kwxGenericGUI::OnMouseWheel, this);
    Bind(wxEVT_TIMER, &kwxGenericGUI::OnReflectTimer, this);
}

kwxGenericGUI::~kwxGenericGUI()
{
    m_reflectTimer.Stop();
    while (m_iPictureHolds > 0)
        releasePicture();
    if (wxTheApp != nullptr && wxTheApp->GetTopWindow() == this)
        wxTheApp->SetTopWindow(nullptr);
    for (kwxModulePanel* filler : m_pFillerPanels)
        if (filler != nullptr)
            filler->m_pFillerBackground = nullptr;
    if (m_pIIPlugin != nullptr)
        m_pIIPlugin->unreferenceGUI();
}

bool kwxGenericGUI::OnUnhandledDroppedFile(wxString&)
{
    return true;
}

kwxModulePanel* kwxGenericGUI::createHeaderPanel(wxPoint&)
{
    return nullptr;
}

bool kwxGenericGUI::createPanel()
{
    const bool created = OnCreatePanel();
    if (GetHandle() != nullptr) {
        SetDropTarget(new kwxFileDropTarget(this));
        // Reflections requested from other threads are shown once per frame.
        m_reflectTimer.Start(kReflectFrameMs);
    }
    return created;
}

int kwxGenericGUI::getVisibleHeight()
{
    return (m_pIIPlugin != nullptr ? m_pIIPlugin->getCurrentUnitHeight() : 2) * kUnitPixels;
}

kwxModulePanel* kwxGenericGUI::getFillerPanel(int slot) const
{
    return slot >= 0 && slot < kFillerSlots ? m_pFillerPanels[slot] : nullptr;
}

void kwxGenericGUI::refreshModuleConfiguration(bool synchronously)
{
    KWX_SCOPE("refreshModuleConfiguration");
    if (!synchronously || !kwxIsGuiThread()) {
        KWX_LOG(ULX_LOG_STATUS, "refreshModuleConfiguration called asyncronously, posting event");
        FreezeGUI();
        // wxQueueEvent may be called from any thread.
        auto* event = new wxCommandEvent(wxEVT_MENU, XRCID("IDS_ASYNC_REFRESH_MODULES"));
        event->SetEventObject(this);
        wxQueueEvent(this, event);
        return;
    }
    KWX_LOG(ULX_LOG_STATUS, "refreshModuleConfiguration called syncronously, proceeding");
    wxBusyCursor busy;
    rebuild();
}

void kwxGenericGUI::rebuild()
{
    // Nothing of the rack paints while panels come and go: the old picture
    // stays on the screen until the new one is drawn whole.
    holdPicture();
    restack();
    releasePicture();
    Refresh(false);
    Update();
}

void kwxGenericGUI::holdPicture()
{
    // The toolkit's own freeze only skips the rack's drawing, so the window's
    // plain background showed instead: held at the window system's side, the
    // window keeps what it showed and paints the collected damage at release.
    if (m_pHeldWindow == nullptr) {
        GtkWidget* widget = GetHandle();
        GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
        if (window == nullptr)
            return;
        m_pHeldWindow = GDK_WINDOW(g_object_ref(window));
    }
    gdk_window_freeze_updates(m_pHeldWindow);
    ++m_iPictureHolds;
}

void kwxGenericGUI::releasePicture()
{
    if (m_iPictureHolds == 0 || m_pHeldWindow == nullptr)
        return;
    // The new panels are placed before the first paint, not by a later
    // layout pass: a paint between the two showed the bare background. Only
    // once the window has its size: laid out before, in a window the window
    // manager has not sized yet, the rack got a size of nothing.
    if (m_iPictureHolds == 1) {
        if (GtkWidget* widget = GetHandle()) {
            GtkWidget* top = gtk_widget_get_toplevel(widget);
            GtkAllocation size{};
            if (top != nullptr)
                gtk_widget_get_allocation(top, &size);
            if (top != nullptr && GTK_IS_CONTAINER(top) && size.width > 1 && size.height > 1)
                gtk_container_check_resize(GTK_CONTAINER(top));
        }
    }
    gdk_window_thaw_updates(m_pHeldWindow);
    if (--m_iPictureHolds == 0) {
        g_object_unref(m_pHeldWindow);
        m_pHeldWindow = nullptr;
    }
}

void kwxGenericGUI::restack()
{
    m_iTotalHeight = 0;
    if (m_pHeaderPanel == nullptr) {
        wxPoint at(0, m_iScrollOffset);
        m_pHeaderPanel = createHeaderPanel(at);
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Setting up chainheader panel");
    if (m_pHeaderPanel != nullptr) {
        m_pHeaderPanel->setUpPanel();
        m_pHeaderPanel->MoveY(m_iScrollOffset + m_iTotalHeight);
        m_iTotalHeight += m_pHeaderPanel->GetSize().y;
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Apparently there are %d modules. Setting up panels", m_pIIPlugin->getCurrentModuleNumber());
    for (int index = 0; index < m_pIIPlugin->getCurrentModuleNumber(); ++index) {
        KWX_LOG(ULX_LOG_VERBOSE, "Setting up panel %d", index);
        kwxModulePanel* panel = m_pIIPlugin->getModuleGUI(index, this);
        if (panel == nullptr)
            continue; // a module without a panel takes no room
        panel->setUpPanel();
        panel->MoveY(m_iScrollOffset + m_iTotalHeight);
        if (!panel->IsShown())
            panel->Show();
        m_iTotalHeight += panel->GetSize().y;
    }
    KWX_LOG(ULX_LOG_VERBOSE, "Setting up empty panels");
    const int units = m_pIIPlugin->getCurrentUnitHeight();
    const int visible = units * kUnitPixels;
    if (units > 1) {
        for (int slot = 0; slot <= units - 2 && slot < kFillerSlots; ++slot) {
            const bool needed = slot == 0 || m_iTotalHeight < visible;
            wxWeakRef<kwxModulePanel>& filler = m_pFillerPanels[slot];
            if (needed) {
                if (filler == nullptr) {
                    wxPoint at(0, m_iScrollOffset + m_iTotalHeight);
                    filler = new kwxModulePanel(this, nullptr, m_pIIPlugin, at);
                    filler->setUpPanel();
                    filler->m_pFillerBackground = slot == 0 ? m_pEmptyAbove : m_pEmptyBelow;
                    if (slot == 0)
                        addInsertButton(filler);
                }
                filler->MoveY(m_iScrollOffset + m_iTotalHeight);
                m_iTotalHeight += filler->GetSize().y;
            } else if (filler != nullptr) {
                filler->m_pFillerBackground = nullptr; // the picture is ours
                filler->Destroy();
                filler = nullptr;
            }
        }
        // Slots beyond this height's range are never needed.
        for (int slot = units - 1; slot < kFillerSlots; ++slot) {
            if (slot >= 1 && m_pFillerPanels[slot] != nullptr) {
                m_pFillerPanels[slot]->m_pFillerBackground = nullptr;
                m_pFillerPanels[slot]->Destroy();
                m_pFillerPanels[slot] = nullptr;
            }
        }
    }
    Show();
    if (m_iScrollOffset < 0 && m_iScrollOffset + m_iTotalHeight < visible) {
        // The stack shrank while scrolled (a module removed): it stays where
        // the player was, as far down as it now reaches.
        updateScrollPosition(std::min(0, visible - m_iTotalHeight), true, true);
    } else {
        updateScrollPosition(m_iScrollOffset, true, true);
    }
}

namespace {

void placeOverRack(wxTopLevelWindow* dialog);

// A dialog that grows after it was placed (its options filled in before it
// shows) is placed again at the size it shows with.
void placeAgainOnFirstShow(wxShowEvent& event)
{
    event.Skip();
    auto* dialog = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (!event.IsShown() || dialog == nullptr)
        return;
    dialog->Unbind(wxEVT_SHOW, &placeAgainOnFirstShow);
    placeOverRack(dialog);
}

void placeOverRack(wxTopLevelWindow* dialog)
{
    wxWindow* rack = nullptr;
    for (wxWindow* w = dialog->GetParent(); w != nullptr && rack == nullptr; w = w->GetParent())
        if (dynamic_cast<kwxGenericGUI*>(w) != nullptr)
            rack = w;
    if (rack == nullptr && wxTheApp != nullptr)
        rack = dynamic_cast<kwxGenericGUI*>(wxTheApp->GetTopWindow());
    if (rack == nullptr || !rack->IsShownOnScreen()) {
        dialog->Centre(wxBOTH);
        return;
    }
    const int display = wxDisplay::GetFromWindow(rack);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // Over the part of the rack the player sees.
    wxRect over = rack->GetScreenRect().Intersect(area);
    if (over.IsEmpty())
        over = area;
    wxRect box = dialog->GetRect().CentreIn(over);
    box.x = std::max(area.x, std::min(box.x, area.x + area.width - box.width));
    box.y = std::max(area.y, std::min(box.y, area.y + area.height - box.height));
    dialog->Move(box.GetPosition());
}

} // namespace

void kwxCentreOverRack(wxTopLevelWindow* dialog)
{
    if (dialog == nullptr)
        return;
    placeOverRack(dialog);
    if (!dialog->IsShown()) {
        dialog->Unbind(wxEVT_SHOW, &placeAgainOnFirstShow);
        dialog->Bind(wxEVT_SHOW, &placeAgainOnFirstShow);
    }
}

void kwxGenericGUI::addInsertButton(kwxModulePanel* filler)
{
    const wxString off = g_resourceDirectory + "/skins/pushbutton_off_192.png";
    const wxSize best = kwxSkinImageSize(off, wxSize(176, 32));
    const int pictureW = m_pEmptyAbove != nullptr && m_pEmptyAbove->Ok() ? m_pEmptyAbove->GetWidth() : kColumnWidth;
    const int pictureH = m_pEmptyAbove != nullptr && m_pEmptyAbove->Ok() ? m_pEmptyAbove->GetHeight() : kUnitPixels;
    const wxPoint at(pictureW / 2 - best.x / 2, pictureH / 2 - best.y / 2);
    kwxMakePushButton(filler, XRCID("IDS_INSERT_MODULE_LAST"), 192, at, &m_pEmptyAbove,
                      "Click to insert an additional module here.");
}

std::vector<kwxModulePanel*> kwxGenericGUI::stackedPanels()
{
    std::vector<kwxModulePanel*> panels;
    if (m_pHeaderPanel != nullptr)
        panels.push_back(m_pHeaderPanel);
    for (int index = 0; index < m_pIIPlugin->getCurrentModuleNumber(); ++index)
        if (kwxModulePanel* panel = m_pIIPlugin->getModuleGUI(index, this))
            panels.push_back(panel);
    for (kwxModulePanel* filler : m_pFillerPanels)
        if (filler != nullptr)
            panels.push_back(filler);
    return panels;
}

namespace {

void layOutNow(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !gtk_widget_get_visible(widget))
        return;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    if (allocation.width <= 1 || allocation.height <= 1)
        return;
    // Asked for its size first, as the toolkit wants before an allocation.
    GtkRequisition minimum, natural;
    gtk_widget_get_preferred_size(widget, &minimum, &natural);
    gtk_widget_size_allocate(widget, &allocation);
    gtk_widget_queue_draw(widget);
}

} // namespace

void kwxGenericGUI::updateScrollPosition(int offset, bool updateScrollBar, bool movePanels)
{
    const int old = m_iScrollOffset;
    m_iScrollOffset = offset;
    if (updateScrollBar && m_pScrollBar != nullptr) {
        const int visible = getVisibleHeight();
        if (m_iTotalHeight > visible)
            m_pScrollBar->SetScrollbar(-offset, visible, m_iTotalHeight, 1, true);
        else
            m_pScrollBar->SetScrollbar(0, 0, 100, 1, true);
        m_pScrollBar->Enable(m_iTotalHeight > visible);
    }
    if (movePanels && offset != old) {
        std::vector<kwxModulePanel*> panels = stackedPanels();
        if (offset < old) {
            // Moving up: from the top down, so no panel passes over another.
            int y = offset;
            for (kwxModulePanel* panel : panels) {
                panel->MoveY(y);
                y += panel->GetSize().y;
            }
        } else {
            int y = m_iTotalHeight;
            for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
                y -= (*it)->GetSize().y;
                (*it)->MoveY(offset + y);
            }
        }
    }
    // The toolkit places the bar's thumb for a new value only when it next
    // lays the bar out, after the paint forced below: laid out now, the
    // thumb is drawn where the view is, not where the last step left it.
    if (updateScrollBar && m_pScrollBar != nullptr)
        layOutNow(m_pScrollBar);
    Refresh(true);
    Update();
}

void kwxGenericGUI::followGuiSize()
{
    const wxSize size = m_pIIPlugin->getGUISize();
    const wxSize old = GetSize();
    if (size.x <= 0 || size.y <= 0 || size == old)
        return;
    KWX_LOG(ULX_LOG_STATUS, "The rack follows its new size: %d x %d", size.x, size.y);
    // Each window between the rack and its top level that was the rack's
    // size grows or shrinks with it; the top level's client area likewise.
    for (wxWindow* holder = GetParent(); holder != nullptr; holder = holder->GetParent()) {
        if (holder->IsTopLevel()) {
            if (holder->GetClientSize() == old) {
                holder->SetClientSize(size);
                holder->Layout();
            }
            break;
        }
        if (holder->GetSize() != old)
            break;
        holder->SetMinSize(size);
        holder->SetSize(size);
    }
    SetSize(size);
    if (m_pScrollBar != nullptr) {
        // Its first size was also its minimum.
        const wxSize bar(m_pScrollBar->GetSize().x, getVisibleHeight());
        m_pScrollBar->SetMinSize(bar);
        m_pScrollBar->SetSize(m_pScrollBar->GetPosition().x, 0, bar.x, bar.y);
    }
    rebuild();
}

void kwxGenericGUI::FreezeGUI()
{
    m_bFrozen.store(true);
    // The chain changed under the rack (a program load): from here to the
    // posted rebuild the picture of the old chain stays, never an empty rack.
    if (kwxIsGuiThread() && GetHandle() != nullptr) {
        holdPicture();
        ++m_iPendingFreezes;
    }
}

void kwxGenericGUI::ThawGUI()
{
    if (kwxIsGuiThread() && m_iPendingFreezes > 0) {
        --m_iPendingFreezes;
        releasePicture();
    }
    if (m_iPendingFreezes == 0)
        m_bFrozen.store(false);
}

namespace {
// A face composed while its panel was disabled (a button springing back
// under a dialog) keeps the dimmed look until it is composed again.
void reflectEnabledStateUnder(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<kwxControl*>(child))
            control->reflectEnabledState();
        reflectEnabledStateUnder(child);
    }
}
} // namespace

void kwxGenericGUI::enableModulePanels(bool enable)
{
    for (int index = 0; index < m_pIIPlugin->getCurrentModuleNumber(); ++index)
        if (kwxModulePanel* panel = m_pIIPlugin->getModuleGUI(index, this)) {
            panel->Enable(enable);
            reflectEnabledStateUnder(panel);
        }
}

void kwxGenericGUI::OnMouseWheel(wxMouseEvent& event)
{
    KWX_LOG(ULX_LOG_STATUS, "Scroll wheel event in kwxGenericGUI");
    wheelStep(event.GetWheelRotation());
}

void kwxGenericGUI::wheelStep(int rotation)
{
    int offset = m_iScrollOffset + (rotation > 0 ? kUnitPixels : -kUnitPixels);
    if (offset > 0)
        offset = 0;
    const int lowest = getVisibleHeight() - m_iTotalHeight;
    // min(0, visible - total): a short stack never scrolls down.
    if (offset < std::min(0, lowest))
        offset = std::min(0, lowest);
    updateScrollPosition(offset, true, true);
}

// ---- posted chain edits ----

void kwxGenericGUI::postChainEdit(int commandId, II_miscCoreAccess* core, int moduleType)
{
    auto* event = new wxCommandEvent(wxEVT_MENU, commandId);
    event->SetEventObject(this);
    event->SetClientData(core);
    event->SetInt(moduleType);
    wxQueueEvent(this, event);
}

void kwxGenericGUI::postDefaultCabinet(II_miscCoreAccess* core, const wxString& cabinet)
{
    auto* event = new wxCommandEvent(wxEVT_MENU, XRCID("IDS_LOAD_DEFAULT_CABINET"));
    event->SetEventObject(this);
    event->SetClientData(core);
    event->SetString(cabinet.Clone());
    wxQueueEvent(this, event);
}

II_miscCoreAccess* kwxGenericGUI::liveCore(wxCommandEvent& event)
{
    auto* core = static_cast<II_miscCoreAccess*>(event.GetClientData());
    // A module removed since the post is gone: its address means nothing now.
    if (core == nullptr || m_pIIPlugin->indexOfModuleCore(core) < 0)
        return nullptr;
    return core;
}

void kwxGenericGUI::OnDeleteModuleByModuleCore(wxCommandEvent& event)
{
    if (II_miscCoreAccess* core = liveCore(event))
        m_pIIPlugin->deleteModule(core);
}

void kwxGenericGUI::OnReplaceModuleByModuleCoreWithId(wxCommandEvent& event)
{
    if (II_miscCoreAccess* core = liveCore(event))
        m_pIIPlugin->replaceModule(core, event.GetInt());
}

void kwxGenericGUI::OnInsertModuleAfterByModuleCoreWithId(wxCommandEvent& event)
{
    if (II_miscCoreAccess* core = liveCore(event))
        m_pIIPlugin->insertModuleAfter(core, event.GetInt());
}

void kwxGenericGUI::OnInsertModuleBeforeByModuleCoreWithId(wxCommandEvent& event)
{
    if (II_miscCoreAccess* core = liveCore(event))
        m_pIIPlugin->insertModuleBefore(core, event.GetInt());
}

void kwxGenericGUI::OnAsyncRefreshModules(wxCommandEvent&)
{
    refreshModuleConfiguration(true);
    ThawGUI();
}

void kwxGenericGUI::OnLoadDefaultCabinet(wxCommandEvent& event)
{
    II_miscCoreAccess* module = liveCore(event);
    if (module == nullptr)
        return;
    char convolver[] = "convolver";
    char speaker[] = "speaker_01";
    if (m_pIIPlugin->findFirstModule(convolver) != nullptr || m_pIIPlugin->findFirstModule(speaker) != nullptr)
        return;
    const int number = m_pIIPlugin->findFirstFromStock(convolver);
    if (number == -1) {
        KWX_LOG(ULX_LOG_BUG, "Don't we have RIR in stock?");
        return;
    }
    m_pIIPlugin->insertModuleAfter(module, number);
    if (II_miscCoreAccess* cabinet = m_pIIPlugin->findFirstModule(convolver)) {
        KWX_LOG(ULX_LOG_STATUS, "We have a new RIR module");
        cabinet->loadDefaultCabinet(event.GetString());
    } else {
        KWX_LOG(ULX_LOG_BUG, "Could not create RIR module to load default cab into.");
    }
}

void kwxGenericGUI::OnReflectTimer(wxTimerEvent&)
{
    kwxModulePanel::reflectPendingPanels();
    if (m_repaintTicks > 0 && --m_repaintTicks == 0) {
        Refresh(true);
        Update();
    }
}

void kwxGenericGUI::repaintUncovered()
{
    // A compositing window manager may show the covered part from before the
    // window went away until the rack paints after it is gone: a paint now
    // can come too early, so the rack paints again after a few frames.
    Refresh(true);
    Update();
    m_repaintTicks = kRepaintAfterUncoverMs / kReflectFrameMs;
}

// ---- the modal-window stack ----

namespace {
// Modal windows open on every rack view: held GUI work waits for none.
std::atomic<int> g_openModalWindows{0};
bool anyModalWindowOpen()
{
    return g_openModalWindows.load() > 0;
}
} // namespace

void kwxGenericGUI::storeModalWindowOnStack(wxWindow* window)
{
    wxCriticalSectionLocker lock(m_csModalStack);
    KWX_LOG(ULX_LOG_STATUS, "A modal dialog is now opened.");
    m_modalWindows.push_back(window);
    ++g_openModalWindows;
    for (int index = 0; index < m_pIIPlugin->getCurrentModuleNumber(); ++index)
        if (kwxModulePanel* panel = m_pIIPlugin->getModuleGUI(index, this))
            panel->Enable(false);
}

void kwxGenericGUI::removeModalWindowOnStack(wxWindow* window)
{
    wxCriticalSectionLocker lock(m_csModalStack);
    KWX_LOG(ULX_LOG_STATUS, "A modal dialog is now closed.");
    auto it = std::find(m_modalWindows.begin(), m_modalWindows.end(), window);
    if (it == m_modalWindows.end())
        return;
    m_modalWindows.erase(it);
    if (m_modalWindows.empty())
        enableModulePanels(true);
    // What waited (a program change) runs once the closing loop has unwound.
    if (--g_openModalWindows == 0 && wxTheApp != nullptr)
        wxTheApp->CallAfter([] { kwxReleaseHeldGuiWork(); });
}

int kwxGenericGUI::modalWindowCount()
{
    wxCriticalSectionLocker lock(m_csModalStack);
    return static_cast<int>(m_modalWindows.size());
}

autoModalWindow::~autoModalWindow()
{
    if (m_pGUI != nullptr)
        m_pGUI->removeModalWindowOnStack(m_pWindow);
}

void autoModalWindow::set(wxWindow* window, kwxGenericGUI* gui)
{
    m_pWindow = window;
    m_pGUI = gui;
    if (gui != nullptr)
        gui->storeModalWindowOnStack(window);
}

// ---- the skinned message ----

std::string kwxFormatSkinnedMessage(const char* format, va_list args)
{
    char buffer[1024] = {};
    std::vsnprintf(buffer, 1022, format, args);
    std::size_t n = std::strlen(buffer);
    // A cut inside a multi-byte character drops its partial tail.
    std::size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(buffer[start - 1]);
        const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (want > 1 && n - (start - 1) < want)
            n = start - 1;
    }
    return std::string(buffer, n);
}

int kwxSkinnedMessageStyle(int style)
{
    // A box without a button could never be closed.
    if ((style & kButtonBits) == 0)
        style |= wxOK;
    if ((style & kIconBits) == 0)
        style |= wxICON_INFORMATION;
    return style;
}

int kwxGenericGUI::kwxMessage(int style, const char* format, ...)
{
    KWX_SCOPE("kwxMessage");
    va_list args;
    va_start(args, format);
    const std::string text = kwxFormatSkinnedMessage(format, args);
    va_end(args);
    style = kwxSkinnedMessageStyle(style);
    KWX_LOG(ULX_LOG_STATUS, "\"%s\"", text.c_str());
    if (!kwxMessageCanShowNow() || GetHandle() == nullptr) {
        // Not the moment for a modal box: the plain box's deferral rule.
        return ::kwxMessage(style, "%s", text.c_str());
    }
    int result = 0;
    {
        kwxMessageDialog dialog(this, style, wxString::FromUTF8(text.c_str()));
        result = dialog.ShowModal();
    }
    switch (result) {
    case wxYES: KWX_LOG(ULX_LOG_STATUS, "(User clicks YES)"); break;
    case wxOK: KWX_LOG(ULX_LOG_STATUS, "(User clicks OK)"); break;
    case wxNO: KWX_LOG(ULX_LOG_STATUS, "(User clicks NO)"); break;
    case wxCANCEL: KWX_LOG(ULX_LOG_STATUS, "(User clicks CANCEL)"); break;
    case 0: KWX_LOG(ULX_LOG_ERROR, "(Return zero. Not possible)"); break;
    default: break;
    }
    return result;
}

void kwxGenericGUI::installationMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = kwxFormatSkinnedMessage(format, args);
    va_end(args);
    if (m_bInstallationReported) {
        KWX_LOG(ULX_LOG_ERROR, "%s", text.c_str());
        return;
    }
    m_bInstallationReported = true;
    kwxMessage(0x204, "%s", text.c_str());
}

// ---- hooks ----

namespace {

void hookDestroyPanel(kwxModulePanel* panel)
{
    kwxModulePanel::destroyPanel(panel);
}

void hookReflect(kwxModulePanel* panel, bool now)
{
    if (panel != nullptr)
        panel->reflectPresetOnGUI(now);
}

kwxModulePanel* hookModulePanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                wxPoint& position, const char* identifier)
{
    return new kwxBasicModulePanel(gui, core, engine, position,
                                   kwxModuleBackgroundName(wxString::FromUTF8(identifier)));
}

kwxModulePanel* hookSplitter(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                             wxPoint& position, bool isB)
{
    return new kwxBasicModulePanel(gui, core, engine, position,
                                   isB ? "utl_splitter_b_background.jpg" : "utl_splitter_a_background.jpg");
}

kwxModulePanel* hookMerge(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                          wxPoint& position)
{
    return new kwxBasicModulePanel(gui, core, engine, position, "utl_splitter_merge_background.jpg");
}

void hookRefresh(kwxGenericGUI* gui, bool now)
{
    gui->refreshModuleConfiguration(now);
}

void hookCabinet(kwxGenericGUI* gui, II_miscCoreAccess* core, const wxString& cabinet)
{
    gui->postDefaultCabinet(core, cabinet);
}

kwxModulePanel* hookHeader(kwxGenericGUI* gui)
{
    return gui->getHeaderPanel();
}

void hookRepaint(kwxGenericGUI* gui)
{
    gui->OnRefreshGUI();
}

void hookDestroyGui(kwxGenericGUI* gui)
{
    delete gui;
}

} // namespace

void kwxInstallGuiShell()
{
    // Messages raised outside a rack window still reach the user as a box.
    kwxMessageInstallBox();
    kwxModulePanelHooks panels = kwxGetModulePanelHooks();
    panels.destroyPanel = &hookDestroyPanel;
    panels.reflectPreset = &hookReflect;
    panels.createModulePanel = &hookModulePanel;
    panels.createSplitterPanel = &hookSplitter;
    panels.createMergePanel = &hookMerge;
    kwxSetModulePanelHooks(panels);

    kwxGuiShellHooks shell = kwxGetGuiShellHooks();
    shell.refreshModuleConfiguration = &hookRefresh;
    shell.loadDefaultCabinet = &hookCabinet;
    shell.chainHeader = &hookHeader;
    shell.repaintMainGUI = &hookRepaint;
    shell.destroyMainGUI = &hookDestroyGui;
    kwxSetGuiShellHooks(shell);
    kwxSetModalProbe(&anyModalWindowOpen);
}

std::unique_ptr<kwxBitmap> kwxGenericGUI::composeSnapshot()
{
    const int visible = getVisibleHeight();
    const int barWidth = kwxScrollBarWidth();
    auto shot = std::make_unique<kwxBitmap>(kColumnWidth + barWidth, visible);
    shot->set(wxColour(0, 0, 0), 0, 0, shot->GetWidth(), visible, 1.0f);
    for (kwxModulePanel* panel : stackedPanels()) {
        const kwxBitmap* picture = panel->getShownPicture();
        if (picture == nullptr)
            continue;
        const int y = panel->GetPosition().y;
        shot->normal(picture, 0, y, picture->GetWidth(), picture->GetHeight(), 0, 0, 1.0f);
        // The panel's skinned controls over its picture, as they show now.
        for (wxWindow* child : panel->GetChildren()) {
            auto* control = dynamic_cast<kwxControl*>(child);
            if (control == nullptr || !control->IsShown() || !control->composeNow())
                continue;
            const wxPoint at = control->GetPosition();
            shot->normal(control->getCanvas(), at.x, y + at.y, 1.0f);
        }
    }
    // The scroll bar: a dark track, and the thumb while the stack overflows.
    shot->set(wxColour(34, 35, 38), kColumnWidth, 0, kColumnWidth + barWidth, visible, 1.0f);
    if (m_iTotalHeight > visible && m_iTotalHeight > 0) {
        const int top = static_cast<int>(static_cast<long long>(-m_iScrollOffset) * visible / m_iTotalHeight);
        const int length = static_cast<int>(static_cast<long long>(visible) * visible / m_iTotalHeight);
        shot->set(wxColour(120, 124, 132), kColumnWidth + 3, top + 2, kColumnWidth + barWidth - 3,
                  top + std::max(length, 12) - 2, 1.0f);
    }
    return shot;
}
