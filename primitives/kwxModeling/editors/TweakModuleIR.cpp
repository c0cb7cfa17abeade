/*
 * Everything here hangs on one stored core pointer: set() remembers it, measures it and fills
 * graph and label, Refresh hands the same pointer back to set(), and saving captures from it again
 * instead of reusing the plotted measurement. The alinearity lives in a global that set() loads
 * into the slider and the scroll handler writes back, so the setting outlasts the dialog. Create()
 * must have succeeded before set() runs, because set() uses the slider and the sizer without
 * checking for null.
 */
#include "TweakModuleIR.h"

#include "kwxFileSelector.h"
#include "kwxGraph.h"
#include "kwxMeasureDialogSupport.h"
#include "kwxMeasureSave.h"
#include "kwxMessage.h"
#include "kwxSlider.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleIR, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleIR, wxDialog)
    EVT_BUTTON(TweakModuleIR::kSaveId, TweakModuleIR::OnSaveClick)
    EVT_BUTTON(TweakModuleIR::kRefreshId, TweakModuleIR::OnSRefreshClick)
    EVT_COMMAND_SCROLL(kKwxMeasureSliderId, TweakModuleIR::OnSAlinearityScroll)
wxEND_EVENT_TABLE()

TweakModuleIR::TweakModuleIR()
{
    Init();
}

TweakModuleIR::TweakModuleIR(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void TweakModuleIR::Init()
{
    m_core = nullptr;
    m_label = nullptr;
    m_graph = nullptr;
    m_slider = nullptr;
}

bool TweakModuleIR::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // Keeps command events from the controls from travelling up to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    // Makes the sizer's minimum the smallest size the window can take, so the controls cannot be
    // cut off by resizing.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleIR::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    column->Add(top, 0, wxALIGN_RIGHT | wxALL, 5);
    m_label = new wxStaticText(this, wxID_STATIC, _("Audio properties"));
    top->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* save = new wxButton(this, kSaveId, _("Save!"));
    save->SetDefault();
    top->Add(save, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = kwxMeasureCreateGraph(this, wxSize(400, 300), 5.0f);
    column->Add(m_graph, 1, wxEXPAND | wxALL, 5);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    column->Add(bottom, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    bottom->Add(new wxButton(this, kRefreshId, _("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_slider = kwxMeasureCreateAlinearitySlider(this);
    bottom->Add(m_slider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void TweakModuleIR::set(II_miscCoreAccess* core)
{
    m_core = core;
    const float alinearity = g_TweakFanalyzerAlinearity;
    m_slider->setValue(alinearity);
    m_last = kwxMeasureImpulseDisplay(core, alinearity,
                                      [this](const kwxMeasurement& m) { kwxMeasureShowPlot(m_graph, m.plot); });
    // A failed measurement leaves the earlier label and window size in place; the report below
    // runs either way.
    if (m_last.ok) {
        m_label->SetLabel(m_last.label);
        Layout();
        GetSizer()->Fit(this);
    }
    kwxMeasureReport(m_last);
}

kwxImpulseResponse TweakModuleIR::getIR()
{
    return kwxCaptureImpulseResponse(m_core);
}

void TweakModuleIR::OnSaveClick(wxCommandEvent&)
{
    wxString chosen;
    {
        // The inner scope destroys the selector before any question or message box opens; only the
        // chosen path outlives it.
        kwxFileSelector selector(this, kSelectorId, _("File Selector"), wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
        wxArrayString suffixes;
        suffixes.Add("wav");
        const wxString home = wxGetHomeDir();
        selector.SetupSave(home, home, suffixes, "Save Impulse Response");
        selector.ShowModal();
        chosen = selector.GetResult();
    }
    if (chosen.empty())
        return;
    // The callback agrees to overwriting only when kwxMessage returns 2, the value of wxYES; any
    // other answer counts as a refusal.
    const kwxIrSaveOutcome outcome = kwxSaveImpulseResponse(m_core, chosen, [](const wxString& path) {
        // Named, as the file written is not the one the selector asked about.
        return kwxMessage(wxYES_NO | wxICON_QUESTION, "Overwrite file?\n%s", path.utf8_str().data()) == 2;
    });
    if (!outcome.message.empty())
        kwxMessage(wxOK | wxICON_INFORMATION, "%s", outcome.message.utf8_str().data());
    // Message and closing are independent, so an outcome can show its text and still leave the
    // dialog open for another try.
    if (!outcome.close)
        return;
    // EndModal() may only be called while ShowModal() is running; shown modeless, the dialog just
    // records the return code.
    if (IsModal())
        EndModal(1);
    else
        SetReturnCode(1);
}

void TweakModuleIR::OnSRefreshClick(wxCommandEvent&)
{
    set(m_core);
}

void TweakModuleIR::OnSAlinearityScroll(wxScrollEvent&)
{
    // No new measurement starts here: the graph alone is given the value, and the global carries
    // it to the next set().
    g_TweakFanalyzerAlinearity = m_slider->getValue();
    kwxMeasureSetAlinearity(m_graph, g_TweakFanalyzerAlinearity);
}

wxBitmap TweakModuleIR::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon TweakModuleIR::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
