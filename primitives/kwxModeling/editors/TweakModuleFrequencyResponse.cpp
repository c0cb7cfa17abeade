/*
 * Measures a module's frequency response and draws it in a dialog with a graph and an axis slider.
 * Create has to succeed before set, because set uses the slider and graph made there. set measures
 * and keeps the result, Refresh repeats this for the same module, and the slider only changes how
 * the existing plot is drawn.
 */
#include "TweakModuleFrequencyResponse.h"

#include "kwxGraph.h"
#include "kwxMeasureDialogSupport.h"
#include "kwxSlider.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleFrequencyResponse, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleFrequencyResponse, wxDialog)
    EVT_BUTTON(TweakModuleFrequencyResponse::kRefreshId, TweakModuleFrequencyResponse::OnSRefreshClick)
    EVT_COMMAND_SCROLL(kKwxMeasureSliderId, TweakModuleFrequencyResponse::OnSAlinearityScroll)
wxEND_EVENT_TABLE()

TweakModuleFrequencyResponse::TweakModuleFrequencyResponse()
{
    Init();
}

TweakModuleFrequencyResponse::TweakModuleFrequencyResponse(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                           const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Has to run before Create, as the constructor does it; afterwards it would lose the pointers to
// the controls.
void TweakModuleFrequencyResponse::Init()
{
    m_core = nullptr;
    m_graph = nullptr;
    m_slider = nullptr;
}

bool TweakModuleFrequencyResponse::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                          const wxSize& size, long style)
{
    // Keeps the dialog's command events from travelling up to its parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleFrequencyResponse::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    row->Add(new wxButton(this, kRefreshId, _("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The wxID_CANCEL id lets wxDialog's own handling close the dialog, so Done needs no entry in
    // the event table.
    auto* done = new wxButton(this, wxID_CANCEL, _("Done"));
    done->SetDefault();
    row->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = kwxMeasureCreateGraph(this, wxSize(500, 400), 5.0f);
    column->Add(m_graph, 0, wxEXPAND | wxALL, 5);

    m_slider = kwxMeasureCreateAlinearitySlider(this);
    column->Add(m_slider, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void TweakModuleFrequencyResponse::set(II_miscCoreAccess* core)
{
    // Kept so that Refresh can measure the same module again; the pointer is not owned and must
    // outlive its use here.
    m_core = core;
    // The shared value is put on the slider and used for the measurement, so both start from the
    // same axis bend.
    const float alinearity = g_TweakFanalyzerAlinearity;
    m_slider->setValue(alinearity);
    m_last = kwxMeasureFrequencyResponse(core, alinearity,
                                         [this](const kwxMeasurement& m) { kwxMeasureShowPlot(m_graph, m.plot); });
    kwxMeasureReport(m_last);
}

void TweakModuleFrequencyResponse::OnSRefreshClick(wxCommandEvent&)
{
    set(m_core);
}

void TweakModuleFrequencyResponse::OnSAlinearityScroll(wxScrollEvent&)
{
    // Stored globally first, so the next set call starts from this bend; no new measurement is
    // made.
    g_TweakFanalyzerAlinearity = m_slider->getValue();
    kwxMeasureSetAlinearity(m_graph, g_TweakFanalyzerAlinearity);
}

wxBitmap TweakModuleFrequencyResponse::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon TweakModuleFrequencyResponse::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
