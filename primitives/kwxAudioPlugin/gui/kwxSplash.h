#pragma once
// A borderless window with a picture and a growing list of short text lines
// over its lower right part (start-up progress, the about texts). It stays in
// front while no message box is open, shows its parent after a first delay and
// closes itself after a second delay or when clicked.
#include "kwxBitmap.h"

#include <functional>
#include <memory>
#include <vector>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

class kwxSplash : public wxFrame
{
public:
    kwxSplash(wxWindow* parent, const wxString& picturePath, int showParentAfterMs, int closeAfterMs);
    ~kwxSplash() override;

    void saySomething(const wxString& text);
    void replaceSomething(const wxString& text);
    // One timer tick (the 100 ms timer calls it).
    void tick();

    const std::vector<wxString>& getLines() const { return m_lines; }
    // What the last composition drew: how many lines (from the newest) and
    // how many pixels below their own size the font was.
    int getShownLineCount() const { return m_shownLines; }
    int getShownSmaller() const { return m_shownSmaller; }
    wxColour getTextColour() const { return m_textColour; }
    float getCharWidth() const { return m_charWidth; }
    bool isClosing() const { return m_close; }
    int getShowParentDelay() const { return m_showParentMs; }
    // The picture with the lines drawn over it, as the window shows it.
    std::unique_ptr<kwxBitmap> composeCanvas();

    // The text colour for a picture (samples along its lower-right diagonal).
    static wxColour chooseTextColour(const kwxBitmap& picture);
    // Per row of the picture, the rightmost pixel that stands out from its
    // plain bottom (a plate, a tag line), -1 where none does.
    static std::vector<int> busyRightEdges(const kwxBitmap& picture);
    // Whether a text line at (x, y), h high, lies on the plain picture.
    bool lineFits(int x, int y, int h) const;
    // Characters per line for a width and an average character width (at least 1).
    static int maxChars(int width, double charWidth);
    // A text cut into lines of at most maxChars, at the last blank where it can.
    static std::vector<wxString> wrap(const wxString& text, int maxChars);
    // The line without its markers, and the pixel size and weight they ask for.
    static wxString parseMarkers(const wxString& line, int* pixelSize, bool* bold);

    // Elapsed milliseconds since construction; tests replace the clock
    // (null restores the stopwatch).
    static void setClock(std::function<long()> clock);

private:
    void place();
    long elapsed();
    void OnPaint(wxPaintEvent& event);
    void OnErase(wxEraseEvent&) {}
    void OnTimer(wxTimerEvent&) { tick(); }
    void OnActivate(wxActivateEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event) { event.Skip(); }
    void goAway();

    wxWindow* m_parent;
    int m_showParentMs;
    std::unique_ptr<kwxBitmap> m_picture;
    wxTimer m_timer;
    wxStopWatch m_watch;
    std::vector<wxString> m_lines;
    wxColour m_textColour{0, 0, 0};
    int m_closeMs;
    bool m_close = false;
    int m_width = 0;
    int m_height = 0;
    float m_charWidth = 7.0f;
    std::vector<int> m_busyRight;
    static constexpr int kMostSmaller = 3;
    int m_shownLines = 0;
    int m_shownSmaller = 0;
};

// The splash now open, null when none.
extern kwxSplash* g_pKwxSplash;
