#pragma once
// The automatic graph window: one call puts one or two arrays on the screen
// in a modal dialog holding one graph control, the first array on the left
// axis, the optional second on the right axis in (160, 80, 80). Only the
// Return key code (13) shows it; any other key makes the call return at once.
#include "kwxGraph.h"

#include <wx/dialog.h>
#include <wx/icon.h>

constexpr int KWX_AUTOGRAPH_GRAPH_ID = 10001;

class kwxAutoGraph : public wxDialog
{
public:
    kwxAutoGraph();
    kwxAutoGraph(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(400, 300),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void CreateControls();

    void annotate(float x, float y, const wxString& text, bool refresh, int axis);
    void waitContinue() {}
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }
    static bool ShowToolTips() { return true; }
    void OnCloseWindow(wxCloseEvent& event);

    kwxGraph* graph = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxAutoGraph);
    wxDECLARE_EVENT_TABLE();
};

void AUTOGRAPH_INTERNAL(wxWindow* parent, float* values, unsigned long count, float xFrom, float xTo, wxKeyCode key,
                        float* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                        const wxString& unitX, const wxString& caption);
void AUTOGRAPH_INTERNAL(wxWindow* parent, double* values, unsigned long count, float xFrom, float xTo, wxKeyCode key,
                        double* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                        const wxString& unitX, const wxString& caption);
