#pragma once
// The start-up splash of KorvantiLive: the skin's splash picture with the
// start-up lines written under it. It shows the main window after showAfterMs
// and closes itself after closeAfterMs. A plain stand-in until the shell's
// own splash window takes its place; the main window only uses create and say.
// Closed early (a message box closes it), it still shows the main window.
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

class kwxLiveSplash : public wxFrame
{
public:
    // Null when the picture cannot be loaded (the caller then shows the
    // window itself).
    static kwxLiveSplash* create(wxWindow* windowToShow, const wxString& imagePath, int showAfterMs, int closeAfterMs);
    // The splash on screen, or null.
    static kwxLiveSplash* current();

    void say(const std::string& text, bool replaceLast);
    const std::vector<std::string>& lines() const { return m_lines; }

    ~kwxLiveSplash() override;

private:
    kwxLiveSplash(wxWindow* windowToShow, const wxBitmap& picture, int showAfterMs, int closeAfterMs);
    void OnPaint(wxPaintEvent& event);
    void OnShowTimer(wxTimerEvent& event);
    void OnCloseTimer(wxTimerEvent& event);

    wxWeakRef<wxWindow> m_windowToShow; // the main window may go first
    wxBitmap m_picture;
    std::vector<std::string> m_lines;
    wxTimer m_showTimer;
    wxTimer m_closeTimer;
};
