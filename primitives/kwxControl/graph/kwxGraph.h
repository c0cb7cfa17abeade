#pragma once
// kwxGraph: the skinned plot control. The data, scales, layouts, zoom and
// read-out live in kwxGraphModel; this window paints the model's template
// (grid, labels, units, frame and highlight) into a raster once per change,
// copies it into the face on every paint and draws the curves and the
// annotations over it. The rubber band of a zoom drag is drawn on the window
// with a dotted pen after the face and removed by the next paint.
#include "kwxControl.h"
#include "kwxGraphModel.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class kwxGraph : public kwxControl, public kwxGraphModel
{
public:
    kwxGraph();
    kwxGraph(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0, const wxValidator& validator = wxDefaultValidator, const wxString& name = "control");
    ~kwxGraph() override;

    // The model's forms answer how to refresh; these refresh the window too.
    void setData(const float* values, int count, REFRESH_HOW how, int curve, const wxColour& colour, int axis);
    void setData(const double* values, int count, REFRESH_HOW how, int curve, const wxColour& colour, int axis);
    void refresh(REFRESH_HOW how);
    void setColor(const wxColour& colour, int axis);
    using kwxGraphModel::annotate;
    void annotate(float x, float y, const wxString& text, bool refresh, int axis);

    int doComposeTemplate();
    const kwxBitmap* getTemplate() const { return templateBitmap.get(); }
    bool hasHighlight() const { return highlightBitmap != nullptr; }
    bool hasCircle() const { return circleBitmap != nullptr; }
    // Where the last composition put its texts (template, then face), for the
    // screenshot checks.
    const std::vector<std::pair<wxString, wxRect>>& drawnTexts() const { return m_drawnTexts; }
    // Rows of the annotation texts: under the right axis's unit when it is shown.
    int annotationShift() const { return unitY[1].empty() ? 0 : 14; }
    // Moves the plot area clear of the first ROWS annotation texts listed at
    // the top right (and its bottom by as much, as the margins go together).
    void makeRoomForLegend(int rows)
    {
        const int bottom = rows > 0 ? 14 * (rows - 1) + 5 + annotationShift() + 13 : 0;
        marginY[0] = marginY[1] = std::max(45, bottom + 12);
    }

    // Width and height of a text of the given pixel size in the font strip.
    void measureText(const wxString& text, int pixelSize, int* width, int* height);

    void OnAfterBlit(wxDC* dc) override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnRDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMouseMoveControl(wxMouseEvent& event) override;
    bool OnSubclassHandlesMouseClicks() override { return true; }
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;
    // The template covers the whole face: no background to lay first.
    bool OnDoComposeBitmapBackground() override { return true; }
    // The read-out is plain text with every "%" doubled: it shows undoubled.
    wxString formatTip() const override;

    void OnSizeGraph(wxSizeEvent& event);
    void OnZoomOutFull(wxCommandEvent& event);

private:
    void init();
    void syncSize();
    void drawText(kwxBitmap* target, const wxString& text, int x, int y, int pixelSize, kwxGraphColour colour,
                  std::vector<std::pair<wxString, wxRect>>& record);

    std::unique_ptr<kwxBitmap> templateBitmap;
    std::unique_ptr<kwxBitmap> highlightBitmap;
    std::unique_ptr<kwxBitmap> circleBitmap;
    std::vector<wxRealPoint> scratch;
    // Background and grid lines as last drawn: a zoom changes only the labels,
    // so the next template starts from a copy.
    std::unique_ptr<kwxBitmap> m_gridBitmap;
    std::vector<kwxGraphLine> m_gridLines;
    kwxGraphColour m_gridBackground;
    std::vector<std::pair<wxString, wxRect>> m_templateTexts;
    std::vector<std::pair<wxString, wxRect>> m_drawnTexts;

    wxDECLARE_DYNAMIC_CLASS(kwxGraph);
    wxDECLARE_EVENT_TABLE();
};

class kwxGraphXmlHandler : public wxXmlResourceHandler
{
public:
    kwxGraphXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxGraphXmlHandler);
};

inline wxColour kwxToWx(kwxGraphColour c)
{
    return wxColour(c.r, c.g, c.b);
}
inline kwxGraphColour kwxFromWx(const wxColour& c)
{
    if (!c.IsOk())
        return kwxGraphColour{};
    return kwxGraphColour{c.Red(), c.Green(), c.Blue()};
}
