/*
 * Draws a single line of text on the canvas and can turn a press on it into a button command for
 * the parent. OnDoComposeBitmap paints at double size, with chooseFontSize picking the font, and
 * leaves textWidth behind for hoverFrameRect. The hover frame is not part of that composition:
 * mouse and focus handlers only ask for a repaint, and OnAfterBlit then decides from the live
 * pointer position whether to draw it. The XML handler feeds label, identifiers and tooltip from a
 * resource node.
 */
#include "kwxStaticText.h"

#include "kwxMemoryDC.h"

#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <cstdlib>

long kwxSkinLong(const wxString& text)
{
    const std::string s = text.utf8_string();
    char* end = nullptr;
    // Leading digits count and the rest is ignored: "12px" gives 12, while "abc" and an empty text
    // leave end at the start and give 0.
    const long v = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() ? 0 : v;
}

wxIMPLEMENT_DYNAMIC_CLASS(kwxStaticText, kwxControl);

kwxStaticText::kwxStaticText()
{
    reset();
}

kwxStaticText::kwxStaticText(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name)
{
    reset();
}

void kwxStaticText::reset()
{
    additionalId = -1;
    highlightOnHover = false;
    skipHighlightOnce = false;
    fontResize = true;
    textOffsetX = 0;
    textOffsetTop = 0;
    alignLeft = false;
    textWidth = 0;
    additionalIdNamed = false;
}

void kwxStaticText::setLabel(const wxString& text)
{
    label = text;
    bBitmapsLoaded = true;
    refreshControl(false);
}

void kwxStaticText::setAdditionalID(const wxString& name)
{
    // An empty name leaves an identifier set earlier in place.
    if (name.empty())
        return;
    additionalId = wxXmlResource::GetXRCID(name);
    additionalIdNamed = true;
}

void kwxStaticText::setAdditionalID_int(int id)
{
    // The first identifier wins: a number never replaces a name or an earlier number. Zero and
    // negative numbers are stored as -1, which means no command and still lets a later call set
    // one.
    if (additionalId >= 0 || additionalIdNamed)
        return;
    additionalId = id > 0 ? id : -1;
}

int kwxStaticText::chooseFontSize(int W, int H, int top, bool resize, const std::function<wxSize(int)>& measure,
                                  std::vector<int>* tried, wxSize* extent)
{
    // With H = 20 and top = 0, S is 40 and the sizes tried are 38, 37 and so on down to 30. The
    // first whose extent fits 2W x 2H ends the loop; if none fits, the last one is returned
    // although it is too large.
    const int S = 2 * (H - top);
    int size = S - 2;
    for (int k = 2; k <= 10; ++k) {
        size = S - k;
        const wxSize e = measure(size);
        if (tried != nullptr)
            tried->push_back(size);
        if (extent != nullptr)
            *extent = e;
        if (!resize || (e.y <= 2 * H && e.x <= 2 * W))
            break;
    }
    return size;
}

bool kwxStaticText::OnDoComposeBitmap()
{
    const int W = iBitmapWidth, H = iBitmapHeight;
    std::unique_ptr<kwxBitmap> background;
    // Keeps the canvas as it was before the text. At opacity 0.7 this copy is laid back over the
    // finished text at 0.3, which fades the text without touching the bare background.
    if (fOpacity != 1.0f)
        background = kwxBitmap::newCopy(pCanvas.get());
    kwxBitmap work(2 * W, 2 * H);
    work.replicateFromSmaller(pCanvas.get());
    {
        // The inner block ends the DC, and with it the bitmap's selection, before work is read
        // back into the canvas.
        kwxMemoryDC dc(&work);
        if (dc.IsOk()) {
            wxSize extent;
            lastFontSize = chooseFontSize(
                W, H, textOffsetTop, fontResize,
                [&](int size) {
                    dc.SetFont(*pFontBunch->getFont(size, false));
                    wxCoord w = 0, h = 0;
                    dc.GetTextExtent(label, &w, &h);
                    return wxSize(w, h);
                },
                nullptr, &extent);
            // The last measurement was made at the returned size, so extent belongs to this font.
            dc.SetFont(*pFontBunch->getFont(lastFontSize, false));
            // Halved from work pixels to face pixels, the unit hoverFrameRect needs.
            textWidth = extent.x / 2;
            dc.SetBackgroundMode(wxTRANSPARENT);
            dc.SetTextForeground(GetForegroundColour());
            // The work bitmap is 2W wide, so W is its middle. With W = 100 and a text 120 wide, x
            // is 40 and the text covers 40 to 160 of 200. textOffsetX shifts in these doubled
            // pixels and is ignored when left-aligned.
            const int x = alignLeft ? 5 : W - extent.x / 2 + textOffsetX;
            dc.DrawText(label, x, textOffsetTop + 1);
        }
    }
    pCanvas->replicateFromLarger(&work);
    if (background)
        pCanvas->normal(background.get(), 0, 0, 1.0f - fOpacity);
    // Runs after the blend, so it shifts the background as well as the text.
    pCanvas->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
    return true;
}

wxRect kwxStaticText::hoverFrameRect() const
{
    // Left-aligned text starts at work pixel 5, about 2.5 on the face. A textWidth of 60 gives a
    // frame 68 wide, which leaves a margin on both sides.
    return wxRect(0, 0, alignLeft ? textWidth + 8 : iBitmapWidth, iBitmapHeight);
}

bool kwxStaticText::drawHoverFrame(wxDC* dc, const wxPoint& p)
{
    bool drawn = false;
    // OnAfterBlit passes the pointer wherever it is on the screen, so the position has to be
    // tested against the face.
    if (highlightOnHover && !skipHighlightOnce && IsEnabled() && p.x >= 0 && p.x < iBitmapWidth && p.y >= 0 &&
        p.y < iBitmapHeight) {
        // A plain dotted pen: the next repaint removes it.
        dc->SetBrush(*wxTRANSPARENT_BRUSH);
        dc->SetPen(wxPen(wxColour(127, 100, 90), 1, wxPENSTYLE_DOT));
        dc->DrawRectangle(hoverFrameRect());
        drawn = true;
    }
    // The mark skips exactly one blit.
    skipHighlightOnce = false;
    return drawn;
}

void kwxStaticText::OnAfterBlit(wxDC* dc)
{
    drawHoverFrame(dc, ScreenToClient(wxGetMousePosition()));
}

void kwxStaticText::OnLDownControl(wxMouseEvent&)
{
    if ((additionalId <= 0 && !additionalIdNamed) || GetParent() == nullptr)
        return;
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, additionalId);
    // The event is queued, so its handler runs after this method has returned and may destroy the
    // label.
    GetParent()->GetEventHandler()->AddPendingEvent(click);
}

void kwxStaticText::OnMouseMoveControl(wxMouseEvent&)
{
    if (highlightOnHover)
        Refresh(true);
}

void kwxStaticText::OnMouseLeaveControl(wxMouseEvent& event)
{
    // The pointer is now outside the face, so the same repaint leaves the frame out.
    OnMouseMoveControl(event);
}

void kwxStaticText::OnLostFocusControl(wxFocusEvent&)
{
    if (!highlightOnHover)
        return;
    // Must be set before the repaint: the pointer may still lie over the label, and the next blit
    // would draw the frame again.
    skipHighlightOnce = true;
    Refresh(true);
}

// ---- skin handler -------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxStaticTextXmlHandler, wxXmlResourceHandler);

kwxStaticTextXmlHandler::kwxStaticTextXmlHandler()
{
    AddWindowStyles();
}

bool kwxStaticTextXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxStaticText");
}

wxObject* kwxStaticTextXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(text, kwxStaticText)
    text->SetBackgroundStyle(wxBG_STYLE_PAINT);
    text->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                            wxDefaultValidator, wxControlNameStr);
    if (HasParam("SETLABEL"))
        text->setLabel(GetText("SETLABEL"));
    // Read before the numeric form, so a name wins when a node has both.
    if (HasParam("setAdditionalID"))
        // Raw: the text reader would turn the name's underscores into mnemonics.
        text->setAdditionalID(GetParamValue("setAdditionalID").Strip(wxString::both));
    if (HasParam("SetAdditionalID_int"))
        text->setAdditionalID_int(static_cast<int>(kwxSkinLong(GetParamValue("SetAdditionalID_int"))));
    if (HasParam("kwxToolTip"))
        text->setToolTip(GetText("kwxToolTip"), false);
    SetupWindow(text);
    // SetupWindow applies the node's colours, so the background colour is settled only after it.
    text->solidifyBackgroundColor();
    return text;
}
