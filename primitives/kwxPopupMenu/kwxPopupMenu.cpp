/*
 * Shows a wxMenu as a chain of self-drawn popup windows, one for each open level, and posts the
 * chosen item's id to the owner window as a menu command. PopupMenuWrapper passes the menu to an
 * installed chooser or to a new root popup, which then owns it; submenu levels only borrow their
 * part of it. Setting up a level draws two full pictures, plain and highlighted, and a repaint
 * combines them by the stored mouse position. Motion opens and closes child levels, and a press
 * and release on the same row chooses. Closing runs through closeLevel, deepest level first, with
 * destruction deferred.
 */
#include "kwxPopupMenu.h"

#include "kwxMemoryDC.h"
#include "kwxRasterPaint.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

constexpr int kFontPixels = 14;
const wxString kArrow = ">";
const wxColour kDisabledText(128, 128, 128);

// The root level now open, or null. SetupInternal closes the previous root before storing a new
// one, so two menus are not open together.
kwxPopupMenu* g_openRoot = nullptr;

// The tick of a checked check or radio item, drawn in a text-high box at
// (x, y) (the font strips hold no tick): two strokes, a little heavier than
// a hairline.
void drawCheckMark(kwxBitmap* face, int x, int y, const wxColour& colour)
{
    // With s = 14 the tick runs from (1.4, 7) down to (4.2, 10.08) and up to (9.1, 2.8), relative
    // to (x, y). The second pass repeats it half a pixel lower, which gives the extra weight.
    const float s = kFontPixels;
    for (float d : {0.0f, 0.5f}) {
        face->drawLine(x + 0.1f * s, y + 0.5f * s + d, x + 0.3f * s, y + 0.72f * s + d, colour, 1.0f);
        face->drawLine(x + 0.3f * s, y + 0.72f * s + d, x + 0.65f * s, y + 0.2f * s + d, colour, 1.0f);
    }
}

// Function-local static, so it is constructed on first use, even if that comes from another file's
// static initialisation. While it is empty, the built-in popup is used.
kwxPopupMenuChooser& chooser()
{
    static kwxPopupMenuChooser c;
    return c;
}

// True for check and radio items whether ticked or not, so a label does not shift when its item's
// state changes.
bool hasMark(const wxMenuItem* item)
{
    return item->IsCheckable();
}

} // namespace

// Sees every press in the application: one outside all levels closes the menu.
class kwxPopupMenu::OutsideClickFilter : public wxEventFilter
{
public:
    // Registration with wxEvtHandler lasts exactly as long as this object, so resetting m_filter
    // is what stops the filtering.
    explicit OutsideClickFilter(kwxPopupMenu* root) : m_root(root) { wxEvtHandler::AddFilter(this); }
    ~OutsideClickFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        // This test also makes the cast to wxMouseEvent below valid, as these three event types
        // carry one. Each path returns Event_Skip, so the press still reaches the window it was
        // meant for.
        if (t != wxEVT_LEFT_DOWN && t != wxEVT_RIGHT_DOWN && t != wxEVT_MIDDLE_DOWN)
            return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr || dynamic_cast<kwxPopupMenu*>(window) != nullptr)
            return Event_Skip;
        const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        if (!m_root->isWithinAnyPopupWindow(screen)) {
            // Not from inside the filter chain, which closing would change.
            kwxPopupMenu* root = m_root;
            // The root may be closed and gone by the time this runs, so the captured pointer is
            // compared with current() before it is dereferenced.
            wxTheApp->CallAfter([root] {
                if (kwxPopupMenu::current() == root)
                    root->closeParentMenu();
            });
        }
        return Event_Skip;
    }

private:
    kwxPopupMenu* m_root;
};

kwxPopupMenu::kwxPopupMenu()
{
    Bind(wxEVT_MOTION, &kwxPopupMenu::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &kwxPopupMenu::OnMouseUp, this);
    Bind(wxEVT_RIGHT_UP, &kwxPopupMenu::OnMouseUp, this);
    Bind(wxEVT_LEFT_DOWN, &kwxPopupMenu::OnMouseClick, this);
    Bind(wxEVT_RIGHT_DOWN, &kwxPopupMenu::OnMouseClick, this);
    Bind(wxEVT_CLOSE_WINDOW, &kwxPopupMenu::OnClose, this);
    Bind(wxEVT_TIMER, &kwxPopupMenu::OnTimer, this, KWX_POPUP_TIMER_ID);
    Bind(wxEVT_PAINT, &kwxPopupMenu::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &kwxPopupMenu::OnVisualControlEraseBackground, this);
    Bind(wxEVT_KILL_FOCUS, &kwxPopupMenu::OnLostFocus, this);
    Bind(wxEVT_ACTIVATE, &kwxPopupMenu::OnActivate, this);
}

kwxPopupMenu::~kwxPopupMenu()
{
    m_timer.Stop();
    m_filter.reset();
    // Only the root deletes the menu. A child's m_menu is a submenu inside the root's menu and
    // goes with it, so deleting it here too would free it twice.
    if (m_root == this) {
        // Destruction is deferred, so a newer root may already be registered; it must not be
        // cleared by the old one.
        if (g_openRoot == this)
            g_openRoot = nullptr;
        delete m_menu;
    }
    m_menu = nullptr;
}

wxPoint kwxPlacePopupLevel(const wxPoint& pointer, const wxSize& size, const wxRect& screen)
{
    // The small offset puts the pointer just inside the new level rather than on its corner. On a
    // 1920 x 1080 screen at the origin, a 200 x 300 level opened at (1900, 1070) starts as (1898,
    // 1064) and is moved to (1720, 780).
    wxPoint at(pointer.x - 2, pointer.y - 6);
    if (screen.IsEmpty())
        return at;
    // Opened low on the screen, a level runs off the bottom and its last
    // entries cannot be reached: it moves up (and left) to stay on it.
    at.x = std::max(screen.x, std::min(at.x, screen.GetRight() + 1 - size.x));
    // The max is applied last, so a level larger than the screen keeps its top left corner visible
    // and overflows at the bottom or right.
    at.y = std::max(screen.y, std::min(at.y, screen.GetBottom() + 1 - size.y));
    return at;
}

kwxPopupMenu* kwxPopupMenu::current()
{
    return g_openRoot;
}

void kwxPopupMenu::Setup(wxWindow* parent, wxWindow* owner, wxMenu* menu)
{
    SetupInternal(parent, owner, nullptr, menu);
}

void kwxPopupMenu::SetupInternal(wxWindow* parent, wxWindow* owner, kwxPopupMenu* root, wxMenu* menu)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxBORDER_NONE);
    m_child = nullptr;
    m_menu = menu;
    m_owner = owner;
    m_pressed = m_mouseX = m_mouseY = m_openItem = -1;
    // A null root marks this level as the root; children receive the root of the level that opened
    // them.
    m_root = root != nullptr ? root : this;
    // Must come before the placement below, which takes the window size from the layout computed
    // here.
    drawFaces();

    const wxPoint pointer = wxGetMousePosition();
    wxPoint at = pointer;
    // A submenu starts at the right edge of its parent level, while its height on the screen
    // follows the pointer. kwxPlacePopupLevel then takes off 2 pixels, so the two levels overlap
    // slightly and the pointer can cross without leaving the menu, which OnTimer would punish by
    // closing it.
    if (auto* up = dynamic_cast<kwxPopupMenu*>(parent); up != nullptr && parent != owner)
        at.x = up->ClientToScreen(wxPoint(0, 0)).x + up->GetSize().x;
    const wxSize size(std::max(1, m_layout.width), std::max(1, m_layout.height));
    const int display = wxDisplay::GetFromPoint(pointer);
    const wxRect screen = wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
    at = kwxPlacePopupLevel(at, size, screen);
    SetSize(at.x, at.y, size.x, size.y, wxSIZE_AUTO);

    // One timer and one click filter serve the whole chain, so only the root creates them.
    if (m_root == this) {
        if (g_openRoot != nullptr && g_openRoot != this)
            g_openRoot->closeParentMenu();
        g_openRoot = this;
        m_timer.SetOwner(this, KWX_POPUP_TIMER_ID);
        m_timer.Stop();
        m_timer.Start(KWX_POPUP_TIMER_MS);
        m_filter = std::make_unique<OutsideClickFilter>(this);
    }
    Show();
}

void kwxPopupMenu::drawFaces()
{
    const std::size_t n = m_menu != nullptr ? m_menu->GetMenuItemCount() : 0;
    kwxBitmap measure;
    // Same size and weight as the faces get below; otherwise the measured widths would not fit the
    // drawn text.
    measure.textSize = kFontPixels;
    measure.textBold = false;
    int spaceWidth = 0, arrowWidth = 0;
    measure.GetTextExtent(" ", &spaceWidth, nullptr);
    measure.GetTextExtent(kArrow, &arrowWidth, nullptr);
    // Room for the tick in front of the labels of check and radio items.
    const int markWidth = kFontPixels + spaceWidth;
    std::vector<kwxPopupRowSpec> rows;
    std::vector<wxString> labels;
    for (std::size_t i = 0; i < n; ++i) {
        const wxMenuItem* item = m_menu->FindItemByPosition(i);
        kwxPopupRowSpec r;
        labels.push_back(item->GetItemLabelText());
        int w = 0;
        measure.GetTextExtent(labels.back(), &w, nullptr);
        r.labelWidth = w + (hasMark(item) ? markWidth : 0);
        r.kind = item->IsSeparator() ? kwxPopupKind::separator
                 : item->IsRadio()   ? kwxPopupKind::radio
                 : item->IsCheck()   ? kwxPopupKind::check
                                     : kwxPopupKind::normal;
        r.submenu = item->IsSubMenu();
        rows.push_back(r);
    }
    m_layout = kwxLayoutPopup(rows, arrowWidth);
    const int W = m_layout.width, H = m_layout.height;
    // One rectangle per menu position, in menu order, so an index into m_rects is also the
    // position to pass to FindItemByPosition.
    m_rects.clear();
    for (std::size_t i = 0; i < n; ++i)
        m_rects.emplace_back(0, m_layout.top[i], W, m_layout.rowHeight[i]);
    m_normal = std::make_unique<kwxBitmap>(W, H);
    m_highlight = std::make_unique<kwxBitmap>(W, H);
    if (W <= 0 || H <= 0)
        return;
    m_normal->set(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU), true);
    m_normal->drawFrame(*wxBLACK);
    m_highlight->set(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), true);
    const wxColour text[2] = {wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT),
                              wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)};
    kwxBitmap* faces[2] = {m_normal.get(), m_highlight.get()};
    // Both faces get the same layout and differ only in colours, which lets composeView copy a row
    // between them at unchanged coordinates.
    for (int f = 0; f < 2; ++f) {
        kwxBitmap* face = faces[f];
        face->textSize = kFontPixels;
        face->textBold = false;
        for (std::size_t i = 0; i < n; ++i) {
            const wxMenuItem* item = m_menu->FindItemByPosition(i);
            const int top = m_layout.top[i], rowH = m_layout.rowHeight[i];
            face->textColour = item->IsEnabled() ? text[f] : kDisabledText;
            int x = 6;
            if (hasMark(item)) {
                if (item->IsChecked())
                    drawCheckMark(face, x, top + 6, face->textColour);
                // Applied to unticked items as well, matching the width added to labelWidth above.
                // With a 4-pixel space the mark takes 18 pixels and the label starts at x = 24.
                x += markWidth;
            }
            face->DrawText(labels[i], x, top + 6, 1.0f);
            if (item->IsSubMenu())
                // Right of the longest label (whose text starts 6 pixels in), inside the 6-pixel margin.
                face->DrawText(kArrow, 6 + m_layout.labelWidth, top + rowH / 2 - kFontPixels / 2, 1.0f);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (m_menu->FindItemByPosition(i)->IsSeparator()) {
            const wxRect etch(3, m_layout.top[i] + m_layout.rowHeight[i] - 1, W - 5, 2);
            m_normal->DrawEtchedRectangle(etch, wxColour(128, 128, 128), true);
            m_highlight->DrawEtchedRectangle(etch, wxColour(128, 128, 128), true);
        }
}

// Returns the row that can be chosen at a client position, or -1. Rows at most 2 pixels high are
// never hit, and neither is the initial mouse position (-1, -1).
int kwxPopupMenu::itemAt(const wxPoint& client) const
{
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].height <= 2 || !m_rects[i].Contains(client))
            continue;
        // Grey rows are shown but cannot be highlighted or chosen.
        return m_menu->FindItemByPosition(i)->IsEnabled() ? static_cast<int>(i) : -1;
    }
    return -1;
}

std::unique_ptr<kwxBitmap> kwxPopupMenu::composeView() const
{
    if (!m_normal || !m_highlight)
        return nullptr;
    auto view = kwxBitmap::newCopy(m_normal.get());
    const int i = itemAt(wxPoint(m_mouseX, m_mouseY));
    if (i >= 0) {
        const wxRect r = m_rects[i];
        // The 2-pixel inset leaves the frame and row edges of the plain face visible: a row 100
        // wide and 20 high at y = 40 copies 96 x 16 pixels from (2, 42).
        view->fastBlit(m_highlight.get(), r.x + 2, r.y + 2, r.width - 4, r.height - 4, r.x + 2, r.y + 2);
    }
    return view;
}

// Closes the open child first, whatever the item, so passing -1 or a plain row just closes the
// submenu. m_openItem is set only when a child was really opened.
void kwxPopupMenu::openPopup(int item)
{
    if (m_child != nullptr) {
        m_child->closeLevel();
        m_child = nullptr;
    }
    m_openItem = -1;
    if (item < 0 || item >= static_cast<int>(m_rects.size()))
        return;
    wxMenuItem* entry = m_menu->FindItemByPosition(item);
    if (!entry->IsSubMenu() || !entry->IsEnabled() || entry->GetSubMenu()->GetMenuItemCount() == 0)
        return;
    m_child = new kwxPopupMenu;
    m_child->SetupInternal(this, m_owner, m_root, entry->GetSubMenu());
    m_openItem = item;
}

void kwxPopupMenu::OnMouseMove(wxMouseEvent& event)
{
    m_mouseX = event.GetX();
    m_mouseY = event.GetY();
    const int i = itemAt(event.GetPosition());
    // While the pointer stays on the row whose submenu is open, nothing is reopened, which would
    // otherwise rebuild the child on each movement.
    if (i != m_openItem)
        openPopup(i);
    Refresh(false);
}

void kwxPopupMenu::OnMouseClick(wxMouseEvent&)
{
    // Only motion moves the stored position.
    m_pressed = itemAt(wxPoint(m_mouseX, m_mouseY));
}

void kwxPopupMenu::OnMouseUp(wxMouseEvent&)
{
    const int i = itemAt(wxPoint(m_mouseX, m_mouseY));
    // Both ends of the click must be on the same row: pressing row 2 and releasing on row 4
    // chooses nothing and leaves the menu open. A release without an earlier press here finds
    // m_pressed at -1 and is ignored too.
    if (i < 0 || i != m_pressed)
        return;
    if (m_owner != nullptr) {
        wxCommandEvent chosen(wxEVT_COMMAND_MENU_SELECTED, m_menu->FindItemByPosition(i)->GetId());
        // Queues a copy of the event, so the owner handles the command later and not inside this
        // mouse handler.
        m_owner->GetEventHandler()->AddPendingEvent(chosen);
    }
    closeParentMenu();
}

bool kwxPopupMenu::isWithinAnyPopupWindow(const wxPoint& screen) const
{
    // Starts at the root, not at this level, so every level of the chain gives the same answer.
    for (const kwxPopupMenu* level = m_root; level != nullptr; level = level->m_child)
        if (wxRect(level->ClientToScreen(wxPoint(0, 0)), level->GetSize()).Contains(screen))
            return true;
    return false;
}

bool kwxPopupMenu::isCursorWithinAnyPopupWindow() const
{
    return isWithinAnyPopupWindow(wxGetMousePosition());
}

void kwxPopupMenu::OnTimer(wxTimerEvent&)
{
    if (!isCursorWithinAnyPopupWindow())
        closeParentMenu();
}

void kwxPopupMenu::closeParentMenu()
{
    if (m_root != nullptr)
        m_root->closeLevel();
}

void kwxPopupMenu::closeLevel()
{
    // Hiding a window can raise focus or activation events that lead back here; the flag keeps a
    // level from being closed and scheduled twice.
    if (m_closing)
        return;
    m_closing = true;
    if (m_child != nullptr) {
        m_child->closeLevel();
        m_child = nullptr;
    }
    // Stopped now rather than in the destructor, as ticks and presses could still arrive between
    // hiding and the deferred destruction.
    m_timer.Stop();
    m_filter.reset();
    if (m_root == this && g_openRoot == this)
        g_openRoot = nullptr;
    Hide();
    // Never inside our own handler: the level goes once the handler returned
    // (children were scheduled first, so they go first).
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(this);
    else
        Destroy();
}

void kwxPopupMenu::OnClose(wxCloseEvent&)
{
    closeLevel();
}

void kwxPopupMenu::OnLostFocus(wxFocusEvent& event)
{
    // Popups take no focus on this platform; a level that had it and lost it
    // still ends the menu.
    closeParentMenu();
    event.Skip();
}

void kwxPopupMenu::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const std::unique_ptr<kwxBitmap> view = composeView();
    if (!view || view->GetWidth() <= 0 || view->GetHeight() <= 0)
        return;
    kwxDrawRaster(dc, view.get());
}

// ---- entry points -------------------------------------------------------------

kwxPopupMenuChooser kwxSetPopupMenuChooser(kwxPopupMenuChooser c)
{
    // The old chooser is returned so that the caller can put it back later.
    kwxPopupMenuChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

// Takes ownership of the menu on each path: it is deleted here when there is nothing to show,
// after the chooser has run, or by the root popup's destructor.
void PopupMenuWrapper(wxWindow* window, wxMenu* menu)
{
    if (window == nullptr || menu == nullptr || menu->GetMenuItemCount() == 0) {
        delete menu;
        return;
    }
    if (chooser()) {
        window->CallAfter([window, menu] {
            // Looked up again because the chooser may have been replaced or cleared since the call
            // was queued; if cleared, nothing counts as chosen.
            const int id = chooser() ? chooser()(window, *menu) : wxID_NONE;
            delete menu;
            if (id == wxID_NONE)
                return;
            wxCommandEvent chosen(wxEVT_COMMAND_MENU_SELECTED, id);
            window->GetEventHandler()->AddPendingEvent(chosen);
        });
        return;
    }
    // Not leaked: the popup schedules its own destruction in closeLevel.
    auto* popup = new kwxPopupMenu;
    popup->Setup(window, window, menu);
}

void PopupMenuNonNative(wxWindow* window, wxMenu* menu)
{
    PopupMenuWrapper(window, menu);
}

void PopupMenuNative(wxWindow* window, wxMenu* menu)
{
    if (window != nullptr && menu != nullptr)
        window->PopupMenu(menu);
    // PopupMenu returns only after the menu was dismissed, so the menu can be deleted here; with a
    // null window it is deleted without being shown.
    delete menu;
}
