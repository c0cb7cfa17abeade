#pragma once
// kwxTextDisplay: a read-only display of up to eight rows of text on a skin
// image, with an optional highlight image over the text. No value, no mouse,
// no parent background: the face is the background image (or, without one,
// the window's size in its background colour), composed once and kept until
// a row changes or the window is resized.
#include "kwxBitmap.h"
#include "kwxFontBunch.h"

#include <wx/control.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <memory>

constexpr int KWX_TEXTDISPLAY_ROWS = 8;

class kwxTextDisplay : public wxControl
{
public:
    kwxTextDisplay();
    kwxTextDisplay(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxTextDisplay() override;

    void reset();
    void setType(int type);
    // Rows 0 ... 7; other indices are ignored.
    void setText(const wxString& text, int row);
    const wxString& getText(int row) const { return m_rows[std::clamp(row, 0, KWX_TEXTDISPLAY_ROWS - 1)]; }
    // Limited to 0 ... 8.
    void setRowCount(int rows);
    int getRowCount() const { return m_rowCount; }
    void setBitmapPath(const wxString& path) { m_bitmapPath = path; }
    const wxString& getBitmapPath() const { return m_bitmapPath; }
    int getType() const { return m_type; }
    bool doComposeBitmap();
    const kwxBitmap* getComposed() const { return m_composed.get(); }
    const kwxBitmap* getBackground() const { return m_background.get(); }
    const kwxBitmap* getHighlight() const { return m_highlight.get(); }
    // The font of the rows: pixel size 11 of the display's own font cache.
    const wxFont& rowFont() const { return *m_fonts->getFont(11, false); }

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnVisualControlEraseBackground(wxEraseEvent&) {}

protected:
    wxSize DoGetBestSize() const override;

private:
    std::unique_ptr<kwxFontBunch> m_fonts = std::make_unique<kwxFontBunch>(wxString());
    std::unique_ptr<kwxBitmap> m_composed;
    std::unique_ptr<kwxBitmap> m_background;
    std::unique_ptr<kwxBitmap> m_highlight;
    wxString m_rows[KWX_TEXTDISPLAY_ROWS];
    wxString m_bitmapPath;
    int m_type = -1;
    int m_rowCount = 1;

    wxDECLARE_DYNAMIC_CLASS(kwxTextDisplay);
    wxDECLARE_EVENT_TABLE();
};

class kwxTextDisplayXmlHandler : public wxXmlResourceHandler
{
public:
    kwxTextDisplayXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxTextDisplayXmlHandler);
};
