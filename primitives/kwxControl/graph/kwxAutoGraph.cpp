/*
 * Shows one or two arrays as curves in a modal dialog built around a single graph control. Both
 * AUTOGRAPH_INTERNAL overloads test the key first; the double one then converts its data to float
 * and calls the float one, which makes the dialog on the stack, fills its graph and blocks in
 * ShowModal until the user closes it. The graph exists only after Create has run; until then its
 * pointer is null and annotate does nothing.
 */
#include "kwxAutoGraph.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(kwxAutoGraph, wxDialog);

wxBEGIN_EVENT_TABLE(kwxAutoGraph, wxDialog)
    EVT_CLOSE(kwxAutoGraph::OnCloseWindow)
wxEND_EVENT_TABLE()

kwxAutoGraph::kwxAutoGraph() = default;

kwxAutoGraph::kwxAutoGraph(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                           long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool kwxAutoGraph::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                          long style)
{
    graph = nullptr;
    // Keeps command events of the controls inside the dialog from travelling up to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its sizer, so the graph's 512 x 400 plus a 5 pixel border on each side
    // (522 x 410) decides the client size, not the size passed in. Centring comes afterwards
    // because it depends on the final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void kwxAutoGraph::CreateControls()
{
    auto* sizer = new wxFlexGridSizer(2, 1, 0, 0);
    SetSizer(sizer);
    graph = new kwxGraph(this, KWX_AUTOGRAPH_GRAPH_ID, wxDefaultPosition, wxSize(512, 400), wxNO_BORDER, wxDefaultValidator,
                         "control");
    graph->alinearityX[0] = -1.0f;
    graph->alinearityY[0] = -1.0f;
    graph->setType(0);
    graph->setBitmapPath("skins");
    sizer->Add(graph, 0, wxEXPAND | wxALL, 5);
}

void kwxAutoGraph::annotate(float x, float y, const wxString& text, bool refresh, int axis)
{
    if (graph != nullptr)
        graph->annotate(x, y, text, refresh, axis);
}

void kwxAutoGraph::OnCloseWindow(wxCloseEvent& event)
{
    // Passes the event on to wxDialog's own close handler, which ends the modal loop.
    event.Skip();
}

void AUTOGRAPH_INTERNAL(wxWindow* parent, float* values, unsigned long count, float xFrom, float xTo, wxKeyCode key,
                        float* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                        const wxString& unitX, const wxString& caption)
{
    if (parent == nullptr)
        parent = wxGetActiveWindow();
    if (!kwxAutoGraphWanted(static_cast<int>(key)))
        return;
    kwxAutoGraph dialog(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(400, 300),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    kwxAutoGraphFill(*dialog.graph, values, count, xFrom, xTo, values2, alinearity, unitY, unitY2, unitX);
    dialog.graph->refresh(REFRESH_LATER);
    dialog.ShowModal();
}

void AUTOGRAPH_INTERNAL(wxWindow* parent, double* values, unsigned long count, float xFrom, float xTo, wxKeyCode key,
                        double* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                        const wxString& unitX, const wxString& caption)
{
    // Tested before the copying, so that an unwanted key costs no conversion of the arrays.
    if (!kwxAutoGraphWanted(static_cast<int>(key)))
        return;
    // These copies must outlive the call below, which returns only after the dialog has closed.
    std::vector<float> a, b;
    // One spare element keeps a given array non-null for a count of 0.
    if (values != nullptr) {
        a.assign(values, values + count);
        a.push_back(0.0f);
    }
    if (values2 != nullptr) {
        b.assign(values2, values2 + count);
        b.push_back(0.0f);
    }
    AUTOGRAPH_INTERNAL(parent, values != nullptr ? a.data() : nullptr, count, xFrom, xTo, key,
                       values2 != nullptr ? b.data() : nullptr, alinearity, unitY, unitY2, unitX, caption);
}
