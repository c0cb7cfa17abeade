/*
 * Shows a picture in a borderless popup at a screen position and frees that picture when it is
 * replaced or the window dies. The constructor only stores its arguments; postCtor creates and
 * shows the native window, Move swaps picture and place, and OnPaint draws what is held at that
 * moment.
 */
#include "kwxTipWindow.h"

#include "kwxRasterPaint.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>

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
    // A second call does nothing, so the window is created and bound once.
    if (m_created)
        return;
    m_created = true;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(m_parentWindow, wxBORDER_NONE);
    Bind(wxEVT_PAINT, &kwxTipWindow::OnPaint, this);
    const wxSize size = m_picture != nullptr ? m_picture->GetSize() : wxSize(1, 1);
    SetSize(m_position.x, m_position.y, std::max(1, size.x), std::max(1, size.y));
    // The tip only shows a value: a click where it lies belongs to the
    // control under it, so its input region is empty.
    if (GtkWidget* widget = GetHandle()) {
        cairo_region_t* none = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, none);
        cairo_region_destroy(none);
    }
    Show();
}

void kwxTipWindow::Move(kwxBitmap* picture, const wxPoint& screenPosition, bool refresh, kwxControl* owner)
{
    // Passing the held picture again only moves the tip; without this test it would be freed while
    // still in use.
    if (picture != m_picture)
        delete m_picture;
    m_picture = picture;
    ++m_serial;
    m_owner = owner;
    m_position = screenPosition;
    // Before postCtor there is no native window to size; the values stored above are what postCtor
    // will use.
    if (!m_created)
        return;
    const wxSize size = m_picture != nullptr ? m_picture->GetSize() : wxSize(1, 1);
    SetSize(m_position.x, m_position.y, std::max(1, size.x), std::max(1, size.y));
    if (refresh)
        Refresh(false);
}

void kwxTipWindow::OnPaint(wxPaintEvent&)
{
    // Constructed before the early return because a paint handler must create a wxPaintDC even
    // when it draws nothing.
    wxPaintDC dc(this);
    if (m_picture == nullptr || !m_picture->Ok() || m_picture->GetWidth() <= 0)
        return;
    kwxDrawRaster(dc, m_picture);
    m_paintedSerial = m_serial;
}

bool kwxTipWindow::Close(bool)
{
    Hide();
    return Destroy();
}

