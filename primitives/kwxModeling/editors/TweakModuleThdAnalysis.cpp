/*
 * Runs a distortion measurement on a module core and shows its plot beneath a row of choices. The
 * choices live in the globals g_thdFrequency, g_thdDb and g_thdHarmonics, which the handlers
 * update without measuring. A new measurement starts when set is called, either from outside or
 * through Refresh. The dialog must be created before set, because the result is drawn on m_graph.
 */
#include "TweakModuleThdAnalysis.h"

#include "kwxGraph.h"
#include "kwxMeasureDialogSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleThdAnalysis, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleThdAnalysis, wxDialog)
    EVT_CHOICE(TweakModuleThdAnalysis::kFrequencyId, TweakModuleThdAnalysis::OnSChoiceFrequencySelected)
    EVT_CHOICE(TweakModuleThdAnalysis::kLevelId, TweakModuleThdAnalysis::OnSChoiceDbSelected)
    EVT_CHOICE(TweakModuleThdAnalysis::kHarmonicsId, TweakModuleThdAnalysis::OnChoice1Selected)
    EVT_BUTTON(TweakModuleThdAnalysis::kRefreshId, TweakModuleThdAnalysis::OnSRefreshClick)
wxEND_EVENT_TABLE()

TweakModuleThdAnalysis::TweakModuleThdAnalysis()
{
    Init();
}

TweakModuleThdAnalysis::TweakModuleThdAnalysis(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    // Init must come first: run after Create, it would wipe the control pointers that
    // CreateControls has just stored.
    Init();
    Create(parent, id, caption, pos, size, style);
}

void TweakModuleThdAnalysis::Init()
{
    m_core = nullptr;
    m_frequency = nullptr;
    m_level = nullptr;
    m_harmonics = nullptr;
    m_graph = nullptr;
}

bool TweakModuleThdAnalysis::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // Stops command events from travelling on to the parent window, so choices and buttons here
    // cannot trigger its handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    // Fits the window to its contents and makes that the minimum size. Centring follows so that it
    // uses the final size, and it overrides the position passed in.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleThdAnalysis::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    m_frequency = new wxChoice(this, kFrequencyId);
    // Each list is filled together with its current global value, so a newly opened dialog takes
    // up the earlier choice.
    kwxMeasureFillChoice(m_frequency, kwxThdFrequencyList(), g_thdFrequency);
    row->Add(m_frequency, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_level = new wxChoice(this, kLevelId);
    kwxMeasureFillChoice(m_level, kwxThdLevelList(), g_thdDb);
    row->Add(m_level, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_harmonics = new wxChoice(this, kHarmonicsId);
    kwxMeasureFillChoice(m_harmonics, kwxThdHarmonicsList(), static_cast<float>(g_thdHarmonics));
    row->Add(m_harmonics, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, kRefreshId, _("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // wxID_CANCEL needs no entry in the event table: wxDialog itself closes the dialog for this
    // id, and Escape takes the same route.
    auto* done = new wxButton(this, wxID_CANCEL, _("Done"));
    done->SetDefault();
    row->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = kwxMeasureCreateGraph(this, wxSize(-1, 400), 5.0f);
    column->Add(m_graph, 0, wxEXPAND | wxALL, 5);
}

void TweakModuleThdAnalysis::set(II_miscCoreAccess* core)
{
    // Kept so that Refresh can measure again; the core must outlive its use by this dialog.
    m_core = core;
    // The callback draws the measurement it is handed, while the returned one is stored in m_last
    // for the report and for lastMeasurement.
    m_last = kwxMeasureHarmonics(core, kwxThdChoices::current(),
                                 [this](const kwxMeasurement& m) { kwxMeasureShowPlot(m_graph, m.plot); });
    kwxMeasureReport(m_last);
}

void TweakModuleThdAnalysis::OnSChoiceFrequencySelected(wxCommandEvent&)
{
    g_thdFrequency = kwxMeasureChosenValue(m_frequency, kwxThdFrequencyList(), g_thdFrequency);
}

void TweakModuleThdAnalysis::OnSChoiceDbSelected(wxCommandEvent&)
{
    g_thdDb = kwxMeasureChosenValue(m_level, kwxThdLevelList(), g_thdDb);
}

void TweakModuleThdAnalysis::OnChoice1Selected(wxCommandEvent&)
{
    // The shared choice helper works in float, so the harmonic count is converted on the way in
    // and back to int on the way out.
    g_thdHarmonics = static_cast<int>(
        kwxMeasureChosenValue(m_harmonics, kwxThdHarmonicsList(), static_cast<float>(g_thdHarmonics)));
}

// Repeats the measurement on the stored core; this is the point where changed choices reach the
// graph.
void TweakModuleThdAnalysis::OnSRefreshClick(wxCommandEvent&)
{
    set(m_core);
}

// Returns an empty bitmap whatever the name.
wxBitmap TweakModuleThdAnalysis::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon TweakModuleThdAnalysis::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
