#include "kwxTipWindow.h"

#include <wx/dcclient.h>
#include <wx/menu.h>

kwxTipWindow::kwxTipWindow(wxWindow* parent, kwxBitmap* picture, const wxPoint& screenPosition, kwxControl* owner)
    : m_parentWindow(parent), m_picture(picture), m_position(screenPosition), m_owner(owner)
{
}

kwxTipWindow::~kwxTipWindow()
{
    delete m_picture;
}

void kwxTipWindow::postCtor()
{
    if (m_created)
        return;
    m_created = true;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(m_parentWindow, wxBORDER_NONE);
    Bind(wxEVT_PAINT, &kwxTipWindow::OnPaint, this);
    const wxSize size = m_picture != nullptr ? m_picture->GetSize() : wxSize(1, 1);
    SetSize(m_position.x, m_position.y, std::max(1, size.x), std::max(1, size.y));
    Show();
}

void kwxTipWindow::Move(kwxBitmap* picture, const wxPoint& screenPosition, bool refresh, kwxControl* owner)
{
    if (picture != m_picture)
        delete m_picture;
    m_picture = picture;
    m_owner = owner;
    m_position = screenPosition;
    if (!m_created)
        return;
    const wxSize size = m_picture != nullptr ? m_picture->GetSize() : wxSize(1, 1);
    SetSize(m_position.x, m_position.y, std::max(1, size.x), std::max(1, size.y));
    if (refresh)
        Refresh();
}

void kwxTipWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_picture == nullptr || !m_picture->Ok() || m_picture->GetWidth() <= 0)
        return;
    const wxImage image = m_picture->cloneToImage();
    if (image.IsOk())
        dc.DrawBitmap(wxBitmap(image, 32), 0, 0, false);
}

namespace {

kwxPopupMenuChooser& chooser()
{
    static kwxPopupMenuChooser c;
    return c;
}

wxMenu* g_currentPopup = nullptr;

} // namespace

kwxPopupMenuChooser kwxSetPopupMenuChooser(kwxPopupMenuChooser c)
{
    kwxPopupMenuChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

void PopupMenuWrapper(wxWindow* window, wxMenu* menu)
{
    if (window == nullptr) {
        delete menu;
        return;
    }
    g_currentPopup = menu;
    // The toolkit's menu runs a loop of its own: open it once the event that
    // asked for it has been handled.
    window->CallAfter([window, menu] {
        const int id = chooser() ? chooser()(window, *menu) : window->GetPopupMenuSelectionFromUser(*menu);
        if (g_currentPopup == menu)
            g_currentPopup = nullptr;
        delete menu;
        if (id == wxID_NONE)
            return;
        auto* event = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, id);
        event->SetEventObject(window);
        wxQueueEvent(window, event);
    });
}
