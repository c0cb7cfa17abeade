/*
 * Carries settings and results between the measuring engine's plain data and the dialogs' widgets.
 * A dialog creates its graph and slider here, fills its choices from lists, reads the chosen
 * values back for a run, and then hands the finished plot to the graph.
 */
#include "kwxMeasureDialogSupport.h"

#include "kwxGraph.h"
#include "kwxMessage.h"
#include "kwxSlider.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>

kwxGraph* kwxMeasureCreateGraph(wxWindow* parent, const wxSize& size, float xAlinearity)
{
    auto* graph = new kwxGraph(parent, kKwxMeasureGraphId, wxDefaultPosition, size, wxNO_BORDER);
    graph->alinearityX[0] = xAlinearity;
    graph->alinearityY[0] = -1.0f;
    graph->setType(0);
    graph->setBitmapPath("skins");
    graph->templateDirty = true;
    return graph;
}

kwxSlider* kwxMeasureCreateAlinearitySlider(wxWindow* parent)
{
    auto* slider = new kwxSlider(parent, kKwxMeasureSliderId, wxDefaultPosition, wxSize(500, 16), wxNO_BORDER);
    slider->setVertical(false);
    slider->setType(1);
    slider->setBitmapPath("skins");
    slider->setLog(-1.0f);
    slider->setLabel(wxString());
    slider->setMin(kKwxMeasureAlinearityMin);
    slider->setMax(kKwxMeasureAlinearityMax);
    slider->setValue(kKwxMeasureAlinearityMin);
    slider->setValuePrintf("%.02f");
    return slider;
}

void kwxMeasureShowPlot(kwxGraph* graph, const kwxMeasurePlot& plot)
{
    // Both value axes get the same x range, unit and alinearity; the y range and unit differ per
    // axis, and the colour is set only where the plot supplies one.
    for (int axis = 0; axis < 2; ++axis) {
        const kwxMeasureValueAxis& a = plot.axes[axis];
        graph->setUnitX(plot.xUnit, axis);
        graph->setUnitY(a.yUnit, axis);
        graph->xMin[axis] = 0.0f;
        graph->xMax[axis] = plot.xMax;
        graph->alinearityX[axis] = plot.xAlinearity;
        graph->yMin[axis] = a.yMin;
        graph->yMax[axis] = a.yMax;
        if (a.hasColour)
            graph->setColor(wxColour(a.colour.r, a.colour.g, a.colour.b), axis);
    }
    graph->clearAnnotations();
    int legend = 0;
    for (const kwxMeasureAnnotation& n : plot.annotations) {
        graph->annotate(n.x, n.y, n.text, false, n.axis);
        // A text with a negative axis counts as a legend row. Axes -1, -1 and 0 give a legend of
        // two rows.
        legend += n.axis < 0 ? 1 : 0;
    }
    // A legend is listed at the top right, below the right axis' unit: the
    // plot starts under its last row, clear of the top value labels.
    graph->makeRoomForLegend(legend);
    const int curves = static_cast<int>(plot.curves.size());
    // Slots past the plot's last curve are emptied, or curves of an earlier, fuller plot would
    // stay visible. Going from four curves to two clears slots 2 and 3 along with the rest.
    for (int c = curves; c < kwxGraph::kCurves; ++c)
        graph->setData(static_cast<const float*>(nullptr), 0, REFRESH_NONE, c, *wxBLACK, 0);
    graph->templateDirty = true;
    for (int c = 0; c < curves; ++c) {
        const kwxMeasureCurve& curve = plot.curves[static_cast<std::size_t>(c)];
        // Only the last curve asks for an immediate redraw, so a plot of three curves requests it
        // once, at c = 2, when all the data is in place.
        graph->setData(curve.points.data(), static_cast<int>(curve.points.size()),
                       c + 1 == curves ? REFRESH_NOW : REFRESH_NONE, c,
                       wxColour(curve.colour.r, curve.colour.g, curve.colour.b), curve.axis);
    }
    // With no curves the loop above never asks for a redraw, so the new axes and texts need this
    // one.
    if (curves == 0)
        graph->refresh(REFRESH_NOW);
}

void kwxMeasureSetAlinearity(kwxGraph* graph, float alinearity)
{
    graph->alinearityX[0] = alinearity;
    graph->alinearityX[1] = alinearity;
    graph->freeAllPoints();
    graph->templateDirty = true;
    graph->refresh(REFRESH_LATER);
}

void kwxMeasureFillChoice(wxChoice* choice, const kwxMeasureChoiceList& list, float current)
{
    choice->Clear();
    for (int i = 0; i < list.count; ++i)
        choice->Append(wxString::FromUTF8(list.entries[i].text));
    // Entries were appended in list order, so the list index is also the row.
    // kwxMeasureChosenValue relies on this when it maps the row back, which means the choice must
    // not sort its entries.
    const int at = list.indexOf(current);
    choice->SetSelection(at >= 0 ? at : 0);
}

float kwxMeasureChosenValue(const wxChoice* choice, const kwxMeasureChoiceList& list, float fallback)
{
    const int at = choice->GetSelection();
    // An empty selection is -1. The upper bound covers a choice that was filled from a longer list
    // than the one passed here.
    if (at < 0 || at >= list.count)
        return fallback;
    return list.entries[at].value;
}

void kwxMeasureReport(const kwxMeasurement& m)
{
    // The message is passed as an argument to "%s", so a percent sign in it is printed and not
    // taken as a conversion.
    if (!m.ok && !m.message.empty())
        kwxMessage(wxOK | wxICON_INFORMATION, "%s", m.message.utf8_str().data());
}
