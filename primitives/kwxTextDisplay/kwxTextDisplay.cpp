/*
 * Draws up to eight rows of text between a background and a highlight picture and shows the result
 * as a window. The setters only change state; OnPaint builds the face through doComposeBitmap when
 * m_composed is empty and then draws that one bitmap. Discarding m_composed is therefore how a
 * change of text or size reaches the screen. The XML handler creates the same control from a skin
 * node, and the picture folder must be set before the type because setType loads the files.
 */
#include "kwxTextDisplay.h"

#include "kwxDirectories.h"
#include "kwxMemoryDC.h"
#include "kwxRasterPaint.h"
#include "ulxLog.h"

#include <wx/dcclient.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>

#define KWX_TEXTDISPLAY_SOURCE "primitives/kwxTextDisplay/kwxTextDisplay"

wxIMPLEMENT_DYNAMIC_CLASS(kwxTextDisplay, wxControl);

wxBEGIN_EVENT_TABLE(kwxTextDisplay, wxControl)
    EVT_PAINT(kwxTextDisplay::OnPaint)
    EVT_ERASE_BACKGROUND(kwxTextDisplay::OnVisualControlEraseBackground)
    EVT_SIZE(kwxTextDisplay::OnSize)
wxEND_EVENT_TABLE()

kwxTextDisplay::kwxTextDisplay()
{
    reset();
}

kwxTextDisplay::kwxTextDisplay(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name);
    reset();
}

kwxTextDisplay::~kwxTextDisplay() = default;

// Drops all three bitmaps but keeps the type, the picture path and the text of rows 1 to 7; only
// row 0 gets the greeting.
void kwxTextDisplay::reset()
{
    m_composed.reset();
    m_background.reset();
    m_highlight.reset();
    m_rowCount = 1;
    m_rows[0] = "Welcome...";
}

// Builds the names from the resource directory, the folder and the type: type 3 with no path set
// looks for resources/images/textdisplay_background_3.png below the resource directory.
void kwxTextDisplay::setType(int type)
{
    quarkScopeLog scope(KWX_TEXTDISPLAY_SOURCE, __LINE__, "setType");
    m_type = type;
    wxString folder = m_bitmapPath.empty() ? wxString("resources/images") : m_bitmapPath;
    // The format adds its own slash, so one trailing separator of the folder is taken off.
    if (!folder.empty() && (folder.Last() == '/' || folder.Last() == '\\'))
        folder.RemoveLast();
    auto load = [&](const char* pattern, std::unique_ptr<kwxBitmap>& slot) {
        const wxString path = wxString::Format(pattern, g_resourceDirectory, folder, type);
        if (!wxFileName::FileExists(path))
            return;
        auto bitmap = std::make_unique<kwxBitmap>(path, wxBITMAP_TYPE_ANY);
        // The slot is replaced only by a bitmap that loaded with a width above zero; otherwise the
        // earlier picture stays.
        if (bitmap->Ok() && bitmap->GetWidth() > 0)
            slot = std::move(bitmap);
    };
    load("%s/%s/textdisplay_highlight_%d.png", m_highlight);
    load("%s/%s/textdisplay_background_%d.png", m_background);
}

void kwxTextDisplay::setText(const wxString& text, int row)
{
    if (row < 0 || row >= KWX_TEXTDISPLAY_ROWS)
        return;
    m_rows[row] = text;
    // Without this the next paint would show the cached face with the old text.
    m_composed.reset();
    Refresh(true);
}

void kwxTextDisplay::setRowCount(int rows)
{
    m_rowCount = std::clamp(rows, 0, KWX_TEXTDISPLAY_ROWS);
}

bool kwxTextDisplay::doComposeBitmap()
{
    std::unique_ptr<kwxBitmap> face;
    if (m_background) {
        face = std::make_unique<kwxBitmap>(m_background->GetWidth(), m_background->GetHeight());
        face->fastBlit(m_background.get(), 0, 0, m_background->GetWidth(), m_background->GetHeight(), 0, 0);
    } else {
        // Without a background the window gives the size and the colour.
        const wxSize s = GetSize();
        face = std::make_unique<kwxBitmap>(std::max(1, s.x), std::max(1, s.y));
        face->set(GetBackgroundColour(), true);
    }
    {
        // The block ends the device context before the highlight is blended into the same bitmap.
        kwxMemoryDC dc(face.get());
        if (dc.IsOk()) {
            dc.SetFont(rowFont());
            // Rows are 11 pixels apart to match the font size: row 0 starts at y = 5 and row 7 at
            // y = 82.
            for (int i = 0; i < m_rowCount; ++i)
                dc.DrawText(m_rows[i], 5, 5 + 11 * i);
        }
    }
    if (m_highlight)
        face->normal(m_highlight.get(), 0, 0, 1.0f);
    m_composed = std::move(face);
    return true;
}

void kwxTextDisplay::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_composed)
        doComposeBitmap();
    kwxDrawRaster(dc, m_composed.get());
}

void kwxTextDisplay::OnSize(wxSizeEvent&)
{
    // Without a background the face takes its size from the window, so it has to be composed
    // again.
    m_composed.reset();
}

wxSize kwxTextDisplay::DoGetBestSize() const
{
    if (m_background)
        return m_background->GetSize();
    return GetSize();
}

// ---- skin handler -------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxTextDisplayXmlHandler, wxXmlResourceHandler);

kwxTextDisplayXmlHandler::kwxTextDisplayXmlHandler()
{
    AddWindowStyles();
}

bool kwxTextDisplayXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxTextDisplay");
}

namespace {
// Reads leading decimal digits and ignores what follows: "12px" gives 12, while "abc" or an empty
// text gives 0.
long skinLong(const wxString& text)
{
    const std::string s = text.utf8_string();
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() ? 0 : v;
}
} // namespace

wxObject* kwxTextDisplayXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(display, kwxTextDisplay)
    display->SetBackgroundStyle(wxBG_STYLE_PAINT);
    display->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                               wxDefaultValidator, wxControlNameStr);
    // The path comes before TYPE, since setType uses it at once to find the pictures.
    if (HasParam("BITMAP_PATH"))
        display->setBitmapPath(GetParamValue("BITMAP_PATH").Strip(wxString::both));
    if (HasParam("TYPE"))
        display->setType(static_cast<int>(skinLong(GetParamValue("TYPE"))));
    if (HasParam("ROWS"))
        display->setRowCount(static_cast<int>(skinLong(GetParamValue("ROWS"))));
    SetupWindow(display);
    return display;
}
