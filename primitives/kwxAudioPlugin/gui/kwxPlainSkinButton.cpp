/*
 * Draws simple skinned buttons and makes them for callers, unless a factory has been registered to
 * supply other windows. A button composes its face from the parent's background, then a picture or
 * a text plate, and repaints when the pointer enters or leaves. A left press becomes a button
 * event posted to the parent. Factories are held in file-wide pointers and affect just the buttons
 * made after they are set.
 */
#include "kwxPlainSkinButton.h"

#include "kwxDirectories.h"
#include "kwxMemoryDC.h"

#include <wx/dcclient.h>
#include <wx/image.h>

namespace {
kwxPushButtonFactory g_pushFactory = nullptr;
kwxLabelButtonFactory g_labelFactory = nullptr;

wxString skinPath(const wxString& name)
{
    return g_resourceDirectory + "/skins/" + name;
}
} // namespace

// The background is passed as the address of a pointer and read when the face is composed, so the
// owner can swap or clear the bitmap later. That pointer variable must outlive the button. With an
// empty image name no picture is loaded, which leads to the label being drawn.
kwxPlainSkinButton::kwxPlainSkinButton(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                                       kwxBitmap** background, const wxString& offImage, const wxString& onImage,
                                       const wxString& label)
    : wxWindow(parent, id, position, size, wxBORDER_NONE, "control"), m_background(background), m_label(label)
{
    if (!offImage.empty())
        m_off = kwxLoadBitmap(offImage);
    if (!onImage.empty())
        m_on = kwxLoadBitmap(onImage);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &kwxPlainSkinButton::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &kwxPlainSkinButton::OnErase, this);
    Bind(wxEVT_LEFT_DOWN, &kwxPlainSkinButton::OnLeftDown, this);
    Bind(wxEVT_ENTER_WINDOW, &kwxPlainSkinButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &kwxPlainSkinButton::OnLeave, this);
}

kwxPlainSkinButton::~kwxPlainSkinButton()
{
    kwxUnloadBitmap(m_off);
    kwxUnloadBitmap(m_on);
}

std::unique_ptr<kwxBitmap> kwxPlainSkinButton::composeFace() const
{
    const wxSize size = GetSize();
    // A bitmap needs at least one pixel each way, even if the window has no size yet.
    auto face = std::make_unique<kwxBitmap>(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1);
    const kwxBitmap* back = m_background != nullptr ? *m_background : nullptr;
    if (back != nullptr && back->Ok() && back->GetWidth() > 0) {
        const wxPoint at = GetPosition();
        // The button copies the part of the background that it covers: at (600, 40) it reads from
        // (600, 40), so it seems transparent.
        face->fastBlit2(back, 0, 0, size.x, size.y, at.x, at.y);
    } else {
        face->set(wxColour(24, 25, 28), 0, 0, size.x, size.y, 1.0f);
    }
    // Without a hover picture the normal one stays in use while hovered.
    const kwxBitmap* image = (m_hover && m_on != nullptr) ? m_on : m_off;
    if (image != nullptr && image->Ok()) {
        face->normal(image, (size.x - image->GetWidth()) / 2, (size.y - image->GetHeight()) / 2, 1.0f);
    } else if (!m_label.empty()) {
        // A label: a raised plate with its text centred, lighter while hovered.
        const wxColour plate = m_hover ? wxColour(92, 96, 104) : wxColour(58, 61, 67);
        // The plate leaves a one pixel edge for the frame, and at 0.85 the background shows
        // through slightly.
        face->set(plate, 1, 1, size.x - 1, size.y - 1, 0.85f);
        wxRect frame(0, 0, size.x, size.y);
        face->DrawEtchedRectangle(frame, -64);
        // If no DC can be had, the plate is still shown without text.
        kwxMemoryDC dc(face.get());
        if (dc.IsOk()) {
            wxFont font = wxFont(wxFontInfo(wxSize(0, 13)).Family(wxFONTFAMILY_SWISS).Bold());
            dc.SetFont(font);
            dc.SetTextForeground(*wxWHITE);
            dc.SetBackgroundMode(wxTRANSPARENT);
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(m_label, &w, &h);
            dc.DrawText(m_label, (size.x - w) / 2, (size.y - h) / 2);
        }
    }
    return face;
}

void kwxPlainSkinButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    std::unique_ptr<kwxBitmap> face = composeFace();
    // The face is drawn in a single step from a finished bitmap, which avoids flicker.
    if (face->Ok() && face->GetWidth() > 0)
        dc.DrawBitmap(wxBitmap(face->cloneToImage()), 0, 0, false);
}

void kwxPlainSkinButton::click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // Posted: the handler may destroy this button's owner.
    wxPostEvent(GetParent() != nullptr ? GetParent()->GetEventHandler() : GetEventHandler(), event);
}

// The button acts on the press, not on the release.
void kwxPlainSkinButton::OnLeftDown(wxMouseEvent&)
{
    click();
}

void kwxPlainSkinButton::OnEnter(wxMouseEvent&)
{
    m_hover = true;
    Refresh(false);
}

void kwxPlainSkinButton::OnLeave(wxMouseEvent&)
{
    m_hover = false;
    Refresh(false);
}

// Gives the picture's size before a button exists, or the fallback if it cannot be loaded. The
// size is taken before the bitmap is unloaded.
wxSize kwxPlainSkinButtonBestSize(const wxString& offImage, const wxSize& fallback)
{
    kwxBitmap* image = kwxLoadBitmap(offImage);
    wxSize size = fallback;
    if (image != nullptr && image->Ok() && image->GetWidth() > 0)
        size = image->GetSize();
    kwxUnloadBitmap(image);
    return size;
}

// Passing null brings back the plain button.
void kwxSetPushButtonFactory(kwxPushButtonFactory factory)
{
    g_pushFactory = factory;
}

void kwxSetLabelButtonFactory(kwxLabelButtonFactory factory)
{
    g_labelFactory = factory;
}

wxWindow* kwxMakePushButton(wxWindow* parent, int id, int imageType, const wxPoint& position,
                            kwxBitmap** background, const wxString& tip)
{
    if (g_pushFactory != nullptr)
        return g_pushFactory(parent, id, imageType, position, background, tip);
    // Image type 3 loads pushbutton_off_3.png and pushbutton_on_3.png; the size comes from the off
    // picture, or 24 by 24 without it.
    const wxString off = skinPath(wxString::Format("pushbutton_off_%d.png", imageType));
    const wxString on = skinPath(wxString::Format("pushbutton_on_%d.png", imageType));
    const wxSize size = kwxPlainSkinButtonBestSize(off, wxSize(24, 24));
    auto* button = new kwxPlainSkinButton(parent, id, position, size, background, off, on, wxString());
    if (!tip.empty())
        button->SetToolTip(tip);
    return button;
}

wxWindow* kwxMakeLabelButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                             const wxSize& size, kwxBitmap** background)
{
    if (g_labelFactory != nullptr)
        return g_labelFactory(parent, id, label, position, size, background);
    // The empty image names select the label drawing in composeFace().
    return new kwxPlainSkinButton(parent, id, position, size, background, wxString(), wxString(), label);
}

// Looking for a handler first makes repeated calls harmless. wxImage takes ownership of the added
// handlers, and PNG skins cannot be loaded through it until one is there.
void kwxEnsureImageHandlers()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}
