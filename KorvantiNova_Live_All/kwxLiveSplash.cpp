/*
 * Shows a borderless start-up picture with text lines beneath it and hands over to a waiting
 * window. The constructor starts two one-shot timers, one to show that window and one to end the
 * splash, while say adds lines in between. wxWidgets deletes the object after Destroy, so callers
 * reach it through g_current, which owns nothing and must be cleared before the splash goes.
 */
#include "kwxLiveSplash.h"

#include "kwxBitmap.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace {
kwxLiveSplash* g_current = nullptr;
constexpr int kLineHeight = 15;
constexpr int kTextLines = 12; // room for the start-up lines under the picture
} // namespace

kwxLiveSplash* kwxLiveSplash::create(wxWindow* windowToShow, const wxString& imagePath, int showAfterMs,
                                     int closeAfterMs)
{
    wxImage image;
    if (!kwxLoadImageFile(image, imagePath))
        return nullptr;
    return new kwxLiveSplash(windowToShow, wxBitmap(image), showAfterMs, closeAfterMs);
}

kwxLiveSplash* kwxLiveSplash::current()
{
    return g_current;
}

kwxLiveSplash::kwxLiveSplash(wxWindow* windowToShow, const wxBitmap& picture, int showAfterMs, int closeAfterMs)
    : wxFrame(nullptr, wxID_ANY, "KorvantiLive", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE | wxFRAME_TOOL_WINDOW, "splash"),
      m_windowToShow(windowToShow), m_picture(picture), m_showTimer(this), m_closeTimer(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Twelve lines of 15 pixels plus a margin of 10 add 190 to the picture's height, so a 300
    // pixel picture gives a 490 pixel window.
    SetClientSize(m_picture.GetWidth(), m_picture.GetHeight() + kTextLines * kLineHeight + 10);
    Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    Bind(wxEVT_PAINT, &kwxLiveSplash::OnPaint, this);
    // Both timers have this window as owner; their generated ids keep the two handlers apart.
    Bind(wxEVT_TIMER, &kwxLiveSplash::OnShowTimer, this, m_showTimer.GetId());
    Bind(wxEVT_TIMER, &kwxLiveSplash::OnCloseTimer, this, m_closeTimer.GetId());
    m_showTimer.StartOnce(showAfterMs);
    m_closeTimer.StartOnce(closeAfterMs);
    g_current = this;
    Show();
    Update();
}

kwxLiveSplash::~kwxLiveSplash()
{
    // A newer splash may have taken over g_current, so only its own pointer is cleared.
    if (g_current == this)
        g_current = nullptr;
    if (m_windowToShow && !m_windowToShow->IsShown() && !m_windowToShow->IsBeingDeleted())
        m_windowToShow->Show();
}

void kwxLiveSplash::say(const std::string& text, bool replaceLast)
{
    if (replaceLast && !m_lines.empty())
        m_lines.back() = text;
    else
        m_lines.push_back(text);
    // Refresh only marks the window dirty; Update paints it at once, so the line appears even
    // while start-up work keeps the event loop from running.
    Refresh();
    Update();
}

void kwxLiveSplash::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.DrawBitmap(m_picture, 0, 0);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
    dc.SetTextForeground(wxColour(220, 220, 220));
    // The newest lines, under the picture.
    const std::size_t first = m_lines.size() > kTextLines ? m_lines.size() - kTextLines : 0;
    int y = m_picture.GetHeight() + 5;
    // With 14 lines, first is 2 and the last twelve are drawn; m_lines itself keeps them all.
    for (std::size_t i = first; i < m_lines.size(); ++i, y += kLineHeight)
        dc.DrawText(wxString::FromUTF8(m_lines[i]), 10, y);
}

void kwxLiveSplash::OnShowTimer(wxTimerEvent&)
{
    if (m_windowToShow && !m_windowToShow->IsShown())
        m_windowToShow->Show();
    Raise();
}

void kwxLiveSplash::OnCloseTimer(wxTimerEvent&)
{
    // Destroy may delete a top-level window later, so current() has to stop returning it now.
    if (g_current == this)
        g_current = nullptr;
    Hide();
    Destroy();
}
