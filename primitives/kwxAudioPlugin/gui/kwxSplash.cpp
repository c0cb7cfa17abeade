/*
 * Shows a picture in a borderless window and draws text lines over its plain lower part, the
 * newest at the bottom. The constructor measures the picture once: text colour, average character
 * width and the rows where it has content of its own. New text is wrapped by that width, and each
 * paint lays the stored lines out against those rows. A timer does the rest, keeping the window in
 * front, showing the parent and finally closing. The global pointer marks the live splash; it is
 * cleared before the window hides, and ticks do nothing while it is null.
 */
#include "kwxSplash.h"

#include "kwxFontBunch.h"
#include "kwxMemoryDC.h"
#include "kwxMessage.h"
#include "kwxRasterPaint.h"
#include "kwxSkinButtons.h"
#include "kwxTopLevel.h"
#include "ulxLog.h"

#include <algorithm>
#include <cmath>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

// A newer splash takes this pointer over, so goAway and the destructor clear it only when it still
// names their own window.
kwxSplash* g_pKwxSplash = nullptr;

namespace {

constexpr int kMaxLines = 32;
std::function<long()> g_clock;

// The splash's own font cache (one splash per process), for the GUI face.
const wxFont& fontFor(int pixelSize, bool bold)
{
    // Held by pointer and not deleted, so no font is destroyed by the static clean-up at process
    // exit, after the toolkit has ended.
    static kwxFontBunch* fonts = new kwxFontBunch(wxString());
    return *fonts->getFont(pixelSize, bold);
}

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace

void kwxSplash::setClock(std::function<long()> clock)
{
    g_clock = std::move(clock);
}

long kwxSplash::elapsed()
{
    return g_clock ? g_clock() : m_watch.Time();
}

kwxSplash::kwxSplash(wxWindow* parent, const wxString& picturePath, int showParentAfterMs, int closeAfterMs)
    : wxFrame(parent, wxID_ANY, "Splash", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE),
      m_parent(parent), m_showParentMs(showParentAfterMs), m_timer(this, 100), m_closeMs(closeAfterMs)
{
    kwxApplyTopLevelStyle(this);
    kwxEnsureImageHandlers();
    g_pKwxSplash = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_picture = std::make_unique<kwxBitmap>(picturePath, wxBITMAP_TYPE_ANY);
    // Destroy deletes a frame later, not here, so the caller's new still returns a pointer for a
    // short while; the null g_pKwxSplash tells that no splash opened. The destructor then shows
    // the parent if a delay was given, so a missing picture does not leave it hidden.
    if (!m_picture->Ok() || m_picture->GetWidth() <= 0) {
        g_pKwxSplash = nullptr;
        Destroy();
        return;
    }
    m_textColour = chooseTextColour(*m_picture);
    m_width = m_picture->GetWidth();
    m_height = m_picture->GetHeight();
    {
        kwxBitmap probe(1, 1);
        kwxMemoryDC dc(&probe);
        dc.SetFont(fontFor(12, false));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("abcdABCD,.Pp+-Ii", &w, &h);
        // The sample has 16 characters, so a factor of 1/16 gives the average width: 112 pixels
        // make 7.0.
        m_charWidth = static_cast<float>(w) * 0.0625f;
    }
    m_busyRight = busyRightEdges(*m_picture);
    SetClientSize(m_width, m_height);
    place();
    Bind(wxEVT_PAINT, &kwxSplash::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &kwxSplash::OnErase, this);
    // This 100 is the timer's id from the initialiser list; the 100 given to Start below is the
    // interval in milliseconds.
    Bind(wxEVT_TIMER, &kwxSplash::OnTimer, this, 100);
    Bind(wxEVT_ACTIVATE, &kwxSplash::OnActivate, this);
    Bind(wxEVT_LEFT_DOWN, &kwxSplash::OnLeftDown, this);
    Bind(wxEVT_CLOSE_WINDOW, &kwxSplash::OnClose, this);
    m_watch.Start();
    if (m_timer.Start(100, wxTIMER_CONTINUOUS)) {
        KWX_LOG(ULX_LOG_STATUS, "Started timer");
    } else {
        KWX_LOG(ULX_LOG_ERROR, "Could not start timer");
        g_pKwxSplash = nullptr;
        Destroy();
        return;
    }
    Show();
    // Some window managers (openbox) place a new window by a rule of their
    // own; a move once it is shown is honoured.
    place();
    Raise();
    Refresh();
    Update();
}

void kwxSplash::place()
{
    // Centred over the parent's window when it is shown (the rack for the
    // about window), not over the child the parent may be; otherwise on the
    // screen, as the parent is not placed yet (the start-up splash).
    wxWindow* top = m_parent != nullptr ? wxGetTopLevelParent(m_parent) : nullptr;
    const bool overParent = top != nullptr && top != this && top->IsShown();
    const int display = wxDisplay::GetFromWindow(overParent ? top : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect over = overParent ? top->GetScreenRect() : area;
    const wxSize size = GetSize();
    wxPoint at(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
    // GetRight is the last column inside the area, hence the + 1. On a 1920 wide area a 600 wide
    // splash gets at most x = 1320. The outer max is applied last, so a splash larger than the
    // area keeps its top left corner visible.
    at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
    at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
    Move(at);
}

kwxSplash::~kwxSplash()
{
    m_timer.Stop();
    // The delay is still non-negative only if tick has not shown the parent yet, so a click before
    // that time shows it here.
    if (m_showParentMs >= 0 && m_parent != nullptr)
        m_parent->Show();
    if (g_pKwxSplash == this)
        g_pKwxSplash = nullptr;
    KWX_LOG(ULX_LOG_STATUS, "Splash dtor");
}

// Averages eight samples, then keeps the tint of that average while moving its brightness away
// from it. Average (40, 60, 80) has mean 60 and inverse 195, so the offset is 255 - 30 = 225 and
// the text becomes (205, 225, 245). White gives offset 0 and black text; black gives 255 and white
// text. A medium grey of 128 falls between the two limits, keeps offset 0 and also gets black.
wxColour kwxSplash::chooseTextColour(const kwxBitmap& picture)
{
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        int r = 255, g = 0, b = 255, a = 255; // magenta without pixel data
        if (w > 0 && h > 0) {
            const int x = std::clamp(w / 2 + 10 * i + 50, 0, w - 1);
            const int y = std::clamp(h / 2 + 10 * i + 50, 0, h - 1);
            unsigned char cr, cg, cb, ca;
            picture.getPixel(x, y, cr, cg, cb, ca);
            r = cr;
            g = cg;
            b = cb;
            a = ca;
        }
        (void)a;
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
    }
    const int R = sum[0] / 8, G = sum[1] / 8, B = sum[2] / 8;
    const int mean = (R + G + B) / 3;
    const int inverse = 255 - mean;
    int offset = 0;
    if (inverse < 101)
        offset = inverse / 2;
    else if (inverse > 149)
        offset = 255 - mean / 2;
    return wxColour(clampByte(R - mean + offset), clampByte(G - mean + offset), clampByte(B - mean + offset));
}

std::vector<int> kwxSplash::busyRightEdges(const kwxBitmap& picture)
{
    // The lines stack upward over the plain part of the picture; where the
    // picture has something of its own (a plate, a tag line) a line must not
    // go. Per row: the rightmost pixel that stands out from the plain ground
    // of the bottom rows, -1 when none does.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    std::vector<int> edges(h > 0 ? static_cast<std::size_t>(h) : 0u, -1);
    if (w <= 0 || h <= 0)
        return edges;
    auto level = [&](int x, int y) {
        unsigned char r = 0, g = 0, b = 0, a = 0;
        picture.getPixel(x, y, r, g, b, a);
        return 0.299 * r + 0.587 * g + 0.114 * b;
    };
    // The bottom rows, eight at most, define the plain ground and are not tested themselves, so
    // they keep -1. A picture of eight rows or fewer therefore has no busy row at all.
    const int groundRows = std::min(8, h);
    double ground = 0.0;
    for (int y = h - groundRows; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ground += level(x, y);
    ground /= static_cast<double>(groundRows) * w;
    for (int y = 0; y < h - groundRows; ++y)
        for (int x = w - 1; x >= 0; --x)
            if (std::abs(level(x, y) - ground) > 64.0) {
                edges[static_cast<std::size_t>(y)] = x;
                break;
            }
    return edges;
}

// Checks three rows above the line and two below it: y = 100 and h = 15 cover rows 97 to 116. At x
// = 200 a busy pixel at 193 still passes and one at 194 does not. As only the rightmost busy pixel
// is known, one to the right of the text rejects the line too.
bool kwxSplash::lineFits(int x, int y, int h) const
{
    if (y < 1)
        return false;
    const int rows = static_cast<int>(m_busyRight.size());
    for (int r = std::max(0, y - 3); r < std::min(rows, y + h + 2); ++r)
        if (m_busyRight[static_cast<std::size_t>(r)] >= x - 6)
            return false;
    return true;
}

int kwxSplash::maxChars(int width, double charWidth)
{
    if (charWidth <= 0)
        return 1;
    const int n = static_cast<int>((width * 0.85 - 10.0) / charWidth);
    return n < 1 ? 1 : n; // a narrow picture still consumes the text
}

std::vector<wxString> kwxSplash::wrap(const wxString& text, int maxChars)
{
    std::vector<wxString> lines;
    wxString rest = text;
    while (!rest.empty()) {
        // A remainder up to nine characters over the limit stays whole, which avoids a tiny last
        // line: with maxChars 47, 56 characters are one line and 57 are cut. maxChars must be at
        // least 1, or an empty piece would keep the loop from ending.
        wxString piece = rest.length() < static_cast<size_t>(maxChars) + 10 ? rest : rest.Left(maxChars);
        if (piece.length() < rest.length()) {
            const int blank = piece.Find(' ', true);
            // The blank stays at the start of the next piece. A blank at position 0 is not used as
            // a cut, since that would give an empty piece and no progress.
            if (blank > 0)
                piece = piece.Left(blank);
        }
        lines.push_back(piece);
        rest = rest.Mid(piece.length());
    }
    return lines;
}

// Each kind of marker counts once however often it occurs, and different ones add up:
// "(BOLD)(+2)Title" gives "Title", 14 pixels, bold. Parsing happens when drawing, after wrapping,
// so a marker affects only the line it ended up in.
wxString kwxSplash::parseMarkers(const wxString& line, int* pixelSize, bool* bold)
{
    wxString text = line;
    int size = 12;
    bool isBold = false;
    struct Marker
    {
        const char* text;
        int delta;
    };
    if (text.Replace("(BOLD)", "") > 0)
        isBold = true;
    for (const Marker m : {Marker{"(+1)", 1}, Marker{"(+2)", 2}, Marker{"(-1)", -1}, Marker{"(-2)", -2}})
        if (text.Replace(m.text, "") > 0)
            size += m.delta;
    if (pixelSize != nullptr)
        *pixelSize = size;
    if (bold != nullptr)
        *bold = isBold;
    return text;
}

void kwxSplash::saySomething(const wxString& text)
{
    if (static_cast<int>(m_lines.size()) >= kMaxLines)
        m_lines.erase(m_lines.begin());
    if (m_width < 1) {
        m_lines.push_back(text);
    } else {
        for (const wxString& line : wrap(text, maxChars(m_width, m_charWidth)))
            m_lines.push_back(line);
    }
    Raise();
    Refresh();
    // Paints at once, as a busy start-up may not return to the event loop for a while.
    Update();
}

void kwxSplash::replaceSomething(const wxString& text)
{
    if (!m_lines.empty())
        m_lines.pop_back();
    m_lines.push_back(text);
    Refresh();
    Update();
}

void kwxSplash::tick()
{
    if (g_pKwxSplash == nullptr) {
        KWX_LOG(ULX_LOG_VERBOSE, "g_pKwxSplash == NULL");
        return;
    }
    // Raising now would put the splash over an open message box.
    if (!isAnyKwxMessageBoxOpened())
        Raise();
    const long now = elapsed();
    if (now > m_closeMs)
        m_close = true;
    if (m_showParentMs >= 0 && now >= m_showParentMs) {
        if (m_parent != nullptr)
            m_parent->Show();
        // Marks the parent as shown, so neither later ticks nor the destructor show it again if it
        // has been hidden meanwhile.
        m_showParentMs = -1;
    }
    if (m_close) {
        m_timer.Stop();
        goAway();
    }
}

void kwxSplash::goAway()
{
    // Cleared before Hide, so that losing the activation by hiding does not make OnActivate raise
    // the window again.
    if (g_pKwxSplash == this)
        g_pKwxSplash = nullptr;
    Hide();
    Destroy();
}

void kwxSplash::OnActivate(wxActivateEvent& event)
{
    if (!event.GetActive() && g_pKwxSplash == this)
        Raise();
    event.Skip();
}

void kwxSplash::OnLeftDown(wxMouseEvent&)
{
    goAway();
}

std::unique_ptr<kwxBitmap> kwxSplash::composeCanvas()
{
    auto canvas = std::make_unique<kwxBitmap>(m_width > 0 ? m_width : 1, m_height > 0 ? m_height : 1);
    if (m_picture == nullptr || !m_picture->Ok() || m_width <= 0)
        return canvas;
    // The lines are drawn on a copy, so the picture stays free of text for the next composition.
    canvas->copyDirect(m_picture.get());
    kwxMemoryDC dc(canvas.get());
    if (!dc.IsOk())
        return canvas;
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetTextForeground(m_textColour);
    // How many lines, from the newest, fit the plain ground at a font this
    // many pixels smaller (drawing them when asked).
    auto layOut = [&](int smaller, bool draw) {
        int y = m_height - 5;
        int fitted = 0;
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
            int size = 12;
            bool bold = false;
            const wxString text = parseMarkers(*it, &size, &bold);
            dc.SetFont(fontFor(size - smaller, bold));
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(text, &w, &h);
            y -= h;
            // Stops at the first line that does not fit instead of skipping it, so the lines shown
            // are the newest ones without a gap.
            if (!lineFits(m_width - w - 10, y, h))
                break;
            if (draw)
                dc.DrawText(text, m_width - w - 10, y);
            ++fitted;
        }
        return fitted;
    };
    // Texts a little too long for the ground below the plate (the about
    // texts, the start-up lines with the log's line) are set a little
    // smaller rather than lose their first lines; a long list of progress
    // lines keeps its size and lets the oldest go.
    const int all = static_cast<int>(m_lines.size());
    int smaller = 0;
    // Measures without drawing until all lines fit. If 4 of 6 fit at full size, 5 at one pixel
    // less and 6 at two less, smaller ends as 2. If three pixels less is still not enough, the
    // next check goes back to 0 and only the 4 newest are drawn.
    while (smaller < kMostSmaller && layOut(smaller, false) < all)
        ++smaller;
    if (layOut(smaller, false) < all)
        smaller = 0;
    m_shownLines = layOut(smaller, true);
    m_shownSmaller = smaller;
    return canvas;
}

void kwxSplash::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    std::unique_ptr<kwxBitmap> canvas = composeCanvas();
    kwxDrawRaster(dc, canvas.get());
}
