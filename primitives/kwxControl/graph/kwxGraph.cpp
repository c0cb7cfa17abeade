/*
 * Turns the layouts computed by kwxGraphModel into pixels and mouse events into model calls.
 * Painting has two stages: doComposeTemplate draws grid, labels and frame into templateBitmap when
 * templateDirty is set or the size differs, and OnDoComposeBitmap copies that raster to pCanvas
 * and adds curves, markers and annotations. syncSize passes the client size on to the model, whose
 * layouts depend on it. A drag runs through pressAt, dragTo and releaseZoom; the new zoom shows
 * because the model then sets templateDirty and drops its cached points. The XRC handler at the
 * end builds the control from a resource node.
 */
#include "kwxGraph.h"

#include "kwxBitmap.h"
#include "kwxDirectories.h"
#include "kwxTipWindow.h"

#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(kwxGraph, kwxControl);

wxBEGIN_EVENT_TABLE(kwxGraph, kwxControl)
    EVT_SIZE(kwxGraph::OnSizeGraph)
    EVT_MENU(XRCID("IDS_ZOOM_OUT_FULL"), kwxGraph::OnZoomOutFull)
wxEND_EVENT_TABLE()

namespace {
// Exact float comparison is enough here: unchanged inputs give bit-identical lines, and a false
// mismatch costs only one redraw of the grid. The four-iterator std::equal also returns false when
// the lengths differ.
bool sameLines(const std::vector<kwxGraphLine>& a, const std::vector<kwxGraphLine>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const kwxGraphLine& p, const kwxGraphLine& q) {
        return p.x1 == q.x1 && p.y1 == q.y1 && p.x2 == q.x2 && p.y2 == q.y2 && p.colour == q.colour &&
               p.opacity == q.opacity;
    });
}
} // namespace

kwxGraph::kwxGraph()
{
    init();
}

kwxGraph::kwxGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                   const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    init();
    syncSize();
}

kwxGraph::~kwxGraph() = default;

void kwxGraph::init()
{
    sValuePrintf.clear();
    // The graph draws without any skin image; the images only add to it.
    bBitmapsLoaded = true;
}

// Hands the client size to the model. Without a native window, or while the client area is empty,
// the last size stays in force, so no layout is made for a size of 0.
void kwxGraph::syncSize()
{
    if (GetHandle() == nullptr)
        return;
    const wxSize s = GetClientSize();
    if (s.x <= 0 || s.y <= 0)
        return;
    // setSize marks the template dirty and frees the points of every curve, so it must run only on
    // a real change. Called on each paint without this test, it would defeat both caches.
    if (s.x != getWidth() || s.y != getHeight())
        setSize(s.x, s.y);
    iBitmapWidth = s.x;
    iBitmapHeight = s.y;
}

// ---- data ---------------------------------------------------------------------------

void kwxGraph::setData(const float* values, int count, REFRESH_HOW how, int curve, const wxColour& colour, int axis)
{
    refresh(kwxGraphModel::setData(values, nullptr, count, how, curve, kwxFromWx(colour), axis));
}

void kwxGraph::setData(const double* values, int count, REFRESH_HOW how, int curve, const wxColour& colour, int axis)
{
    refresh(kwxGraphModel::setData(nullptr, values, count, how, curve, kwxFromWx(colour), axis));
}

// Passes on the answer of the model's setData. REFRESH_NONE leaves the window alone, so several
// curves can be set first and shown with one refresh by the last call.
void kwxGraph::refresh(REFRESH_HOW how)
{
    if (how == REFRESH_NONE || GetHandle() == nullptr)
        return;
    refreshControl(how == REFRESH_NOW);
}

void kwxGraph::setColor(const wxColour& colour, int axis)
{
    kwxGraphModel::setColor(kwxFromWx(colour), axis);
}

void kwxGraph::annotate(float x, float y, const wxString& text, bool refresh, int axis)
{
    kwxGraphModel::annotate(x, y, text, axis);
    if (refresh && GetHandle() != nullptr)
        refreshControl(true);
}

// ---- text ---------------------------------------------------------------------------

void kwxGraph::measureText(const wxString& text, int pixelSize, int* width, int* height)
{
    kwxBitmap measure;
    measure.textSize = pixelSize;
    measure.textBold = false;
    measure.GetTextExtent(text, width, height);
}

// Draws one text and appends its measured rectangle to the record, which is how drawnTexts learns
// the positions. An empty text is neither drawn nor recorded. The font fields are set before
// GetTextExtent so that the measured size belongs to the text drawn.
void kwxGraph::drawText(kwxBitmap* target, const wxString& text, int x, int y, int pixelSize, kwxGraphColour colour,
                        std::vector<std::pair<wxString, wxRect>>& record)
{
    if (text.empty())
        return;
    target->textSize = pixelSize;
    target->textBold = false;
    target->textColour = kwxToWx(colour);
    int w = 0, h = 0;
    target->GetTextExtent(text, &w, &h);
    record.emplace_back(text, wxRect(x, y, w, h));
    target->DrawText(text, x, y, 1.0f);
}

// ---- images and composition -------------------------------------------------------------

bool kwxGraph::OnLoadBitmaps()
{
    // A highlight that is already loaded ends the call here, so the files are not read again.
    if (highlightBitmap)
        return false;
    syncSize();
    const wxString folder = g_resourceDirectory + "/" + sBitmapPath + "/";
    const wxString highlight = folder + wxString::Format("graph_highlight_%d.jpg", iType);
    // Before the model has a size, the window's own size serves, so the highlight can still be
    // scaled to something sensible.
    const int w = getWidth() > 0 ? getWidth() : GetSize().x;
    const int h = getHeight() > 0 ? getHeight() : GetSize().y;
    if (w > 0 && h > 0) {
        if (wxImage image; kwxLoadImageFile(image, highlight)) {
            image.Rescale(w, h, wxIMAGE_QUALITY_BILINEAR);
            highlightBitmap = std::make_unique<kwxBitmap>(image);
            highlightBitmap->setAlpha(1.0f);
        }
    }
    const wxString circle = folder + wxString::Format("graph_circle_%d.jpg", iType);
    if (wxFileName::FileExists(circle)) {
        auto bitmap = std::make_unique<kwxBitmap>(circle, wxBITMAP_TYPE_ANY);
        // The circle replaces the old one only when it loaded with a real width; otherwise
        // circleBitmap stays as it was, and while it is null the markers are left out.
        if (bitmap->Ok() && bitmap->GetWidth() > 0)
            circleBitmap = std::move(bitmap);
    }
    if (highlightBitmap && highlightBitmap->Ok()) {
        iBitmapWidth = highlightBitmap->GetWidth();
        iBitmapHeight = highlightBitmap->GetHeight();
        if (iBitmapWidth != getWidth() || iBitmapHeight != getHeight())
            setSize(iBitmapWidth, iBitmapHeight);
    }
    return true;
}

// Draws the raster that changes only with size, scale, units or colours. It does not clear
// templateDirty itself; OnDoComposeBitmap does that after the call.
int kwxGraph::doComposeTemplate()
{
    loadBitmaps();
    const int w = getWidth(), h = getHeight();
    if (!templateBitmap || templateBitmap->GetWidth() != w || templateBitmap->GetHeight() != h)
        templateBitmap = std::make_unique<kwxBitmap>(w, h);
    kwxBitmap* t = templateBitmap.get();
    if (!t->Ok() || w <= 0 || h <= 0)
        return 1;
    t->textSize = 12;
    t->textBold = false;
    m_templateTexts.clear();
    const kwxGraphTemplateLayout layout =
        templateLayout([this](const wxString& s, int size, int* tw, int* th) { measureText(s, size, tw, th); });
    // The cached grid may be reused only if size, background and every line agree. A zoom leaves
    // the lines where they are, because they are spaced by pixels, and changes just the label
    // texts.
    if (m_gridBitmap && m_gridBitmap->GetSize() == t->GetSize() && m_gridBackground == backgroundColour &&
        sameLines(m_gridLines, layout.lines)) {
        t->copyDirect(m_gridBitmap.get());
    } else {
        t->set(kwxToWx(backgroundColour), true);
        for (const kwxGraphLine& l : layout.lines)
            t->drawLine(l.x1, l.y1, l.x2, l.y2, kwxToWx(l.colour), l.opacity);
        // The copy is taken before any text goes onto the raster. Taken later, it would carry old
        // labels into the next template.
        m_gridBitmap = kwxBitmap::newCopy(t);
        m_gridLines = layout.lines;
        m_gridBackground = backgroundColour;
    }
    // Long x labels on a narrow plot would run into each other: a label that
    // would touch the one drawn before it on the x row is left out.
    const int xRow = h - marginY[0] + 5;
    // Far enough left that the first label passes the test. With a label drawn from 40 to 70, the
    // next is skipped if it starts at 73 and drawn if it starts at 74. A skipped label leaves
    // rowEnd alone, so the following one is compared with the last label drawn.
    int rowEnd = -1000000;
    for (const kwxGraphText& s : layout.texts) {
        // Labels of the x axis are recognised by their y, which must match the row that
        // templateLayout gives them. The unit shares that row but is exempt, so it is drawn in any
        // case.
        if (s.y == xRow && s.text != unitX[0]) {
            int tw = 0, th = 0;
            measureText(s.text, 12, &tw, &th);
            if (s.x < rowEnd + 4)
                continue;
            rowEnd = s.x + tw;
        }
        drawText(t, s.text, s.x, s.y, 12, s.colour, m_templateTexts);
    }
    t->DrawEtchedRectangle(wxRect(0, 0, w, h), kwxToWx(backgroundColour), true);
    if (highlightBitmap)
        t->add(highlightBitmap.get(), 0, 0, 0.125f);
    return 1;
}

bool kwxGraph::OnDoComposeBitmap()
{
    syncSize();
    if (!templateBitmap || templateDirty || templateBitmap->GetWidth() != getWidth() ||
        templateBitmap->GetHeight() != getHeight()) {
        doComposeTemplate();
        // Cleared after composing, because a setSize on the way there raises the flag again.
        templateDirty = false;
    }
    if (!pCanvas || !pCanvas->copyDirect(templateBitmap.get()))
        return true;
    pCanvas->textSize = 11;
    pCanvas->textBold = false;
    const kwxGraphFaceLayout face =
        faceLayout([this](const wxString& s, int size, int* tw, int* th) { measureText(s, size, tw, th); });
    for (const kwxGraphPolyline& c : face.curves) {
        // The model keeps float pairs while DrawLines is given wxRealPoint. The scratch vector is
        // a member so that its memory is reused from curve to curve and from paint to paint.
        scratch.resize(static_cast<std::size_t>(c.count));
        for (int k = 0; k < c.count; ++k)
            scratch[static_cast<std::size_t>(k)] = wxRealPoint(c.points[k].x, c.points[k].y);
        pCanvas->DrawLines(c.count, scratch.data(), kwxToWx(c.colour), c.opacity, c.dx, c.dy);
    }
    if (circleBitmap)
        for (const kwxGraphMarker& m : face.markers)
            pCanvas->normal(circleBitmap.get(), m.x - circleBitmap->GetWidth() / 2, m.y - circleBitmap->GetHeight() / 2,
                            1.0f);
    const float shift = static_cast<float>(annotationShift());
    // Only the text end of a leader is shifted, by the same amount as the texts below. The other
    // end has to stay on its data point.
    for (const kwxGraphLine& l : face.leaders)
        pCanvas->drawLine(l.x1, l.y1, l.x2, l.y2 + shift, kwxToWx(l.colour), l.opacity);
    // Starting from the template's texts each time keeps the record from growing with every paint.
    m_drawnTexts = m_templateTexts;
    for (const kwxGraphText& s : face.texts)
        drawText(pCanvas.get(), s.text, s.x, s.y + annotationShift(), 11, s.colour, m_drawnTexts);
    return true;
}

// ---- mouse ------------------------------------------------------------------------------

void kwxGraph::OnAfterBlit(wxDC* dc)
{
    int x, y, w, h;
    if (dc == nullptr || !rubberBand(&x, &y, &w, &h))
        return;
    // No inverting pen on this toolkit: the band is a plain dotted outline and
    // the next paint, which starts from the face, removes it. The dots are
    // whole-pixel squares: a dotted pen here smears over two rows.
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(wxColour(127, 100, 90)));
    const int right = x + w, bottom = y + h;
    for (int px = x; px <= right; px += 2) {
        dc->DrawRectangle(px, y, 1, 1);
        dc->DrawRectangle(px, bottom, 1, 1);
    }
    // The side columns begin two rows down and stop before the bottom row, since the two
    // horizontal rows have already placed dots there.
    for (int py = y + 2; py < bottom; py += 2) {
        dc->DrawRectangle(x, py, 1, 1);
        dc->DrawRectangle(right, py, 1, 1);
    }
}

void kwxGraph::OnLDownControl(wxMouseEvent& event)
{
    pressAt(event.GetX(), event.GetY());
}

void kwxGraph::OnMouseMoveControl(wxMouseEvent& event)
{
    // While dragging, only a repaint is needed: the face is unchanged and OnAfterBlit draws the
    // band at its new place over it.
    if (bPressed) {
        dragTo(event.GetX(), event.GetY());
        Refresh(false);
    }
    wxString tip;
    // The base shows sToolTip right after this hook; an empty one removes the tip.
    if (readout(event.GetX(), event.GetY(), tip))
        sToolTip = tip;
    else
        sToolTip.clear();
}

void kwxGraph::OnLUpControl(wxMouseEvent&)
{
    if (!bPressed)
        return;
    // A drag with no width or no height sets no zoom, so a plain click ends in a cheap repaint
    // instead of a new composition.
    if (releaseZoom())
        refreshControl(false);
    else
        Refresh(false);
}

void kwxGraph::OnRDownControl(wxMouseEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(XRCID("IDS_ZOOM_OUT_FULL"), wxGetTranslation("Zoom out full"), wxString());
    PopupMenuWrapper(this, menu);
}

void kwxGraph::OnZoomOutFull(wxCommandEvent&)
{
    zoomOutFull();
    refreshControl(false);
}

// Undoes the doubling done by escapePercent in the model, on a copy, so sToolTip itself keeps its
// doubled signs.
wxString kwxGraph::formatTip() const
{
    wxString text = sToolTip;
    text.Replace("%%", "%");
    return text;
}

void kwxGraph::OnSizeGraph(wxSizeEvent& event)
{
    bDirty = true;
    syncSize();
    // Skip lets the handlers further along the chain see the size event too.
    event.Skip();
}

// ---- XRC --------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxGraphXmlHandler, wxXmlResourceHandler);

kwxGraphXmlHandler::kwxGraphXmlHandler()
{
    AddWindowStyles();
}

bool kwxGraphXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxGraph");
}

// The instance is made first and given its window by wxControl::Create afterwards, so the
// constructor that takes a parent is not used.
wxObject* kwxGraphXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(control, kwxGraph)
    control->SetBackgroundStyle(wxBG_STYLE_PAINT);
    control->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                               wxDefaultValidator, "control");
    if (HasParam("BITMAP_PATH"))
        control->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("TYPE"))
        control->setType(static_cast<int>(GetLong("TYPE", 0)));
    if (HasParam("ALINEARITY_X")) {
        control->alinearityX[0] = kwxGraphReadFloat(GetText("ALINEARITY_X"));
        // The field is written directly, without a setter that would mark the template, so the
        // flag must be raised by hand here and for the y value below.
        control->templateDirty = true;
    }
    if (HasParam("ALINEARITY_Y")) {
        control->alinearityY[0] = kwxGraphReadFloat(GetText("ALINEARITY_Y"));
        control->templateDirty = true;
    }
    SetupWindow(control);
    return control;
}
