/*
 * Builds the transient dialog and runs its measurement. Create() lays out the choices and the
 * graph; set() or setStage() then names what to measure and runs it at once, so the graph has to
 * exist by then. The choice handlers only store the selected value in kwxTransientStatics, outside
 * the dialog, and run() takes its settings from kwxTransientChoices::current(). Choosing a value
 * does not redraw the plot; Refresh does, by running again.
 */
#include "TweakModuleTransient.h"

#include "kwxGraph.h"
#include "kwxMeasureDialogSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTransient, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleTransient, wxDialog)
    EVT_CHOICE(TweakModuleTransient::kFrequencyId, TweakModuleTransient::OnSChoiceFrequencySelected)
    EVT_CHOICE(TweakModuleTransient::kLevelId, TweakModuleTransient::OnSChoiceDbSelected)
    EVT_CHOICE(TweakModuleTransient::kLengthId, TweakModuleTransient::OnChoice1Selected)
    EVT_CHOICE(TweakModuleTransient::kAnalysisId, TweakModuleTransient::OnChoiceSelected)
    EVT_BUTTON(TweakModuleTransient::kRefreshId, TweakModuleTransient::OnSRefreshClick)
wxEND_EVENT_TABLE()

TweakModuleTransient::TweakModuleTransient()
{
    Init();
}

TweakModuleTransient::TweakModuleTransient(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    // Clears the pointers before Create() fills them; in the other order the dialog would lose its
    // new controls.
    Init();
    Create(parent, id, caption, pos, size, style);
}

TweakModuleTransient::~TweakModuleTransient() = default;

void TweakModuleTransient::Init()
{
    m_core = nullptr;
    m_stage = nullptr;
    m_frequency = nullptr;
    m_level = nullptr;
    m_length = nullptr;
    m_analysis = nullptr;
    m_graph = nullptr;
}

bool TweakModuleTransient::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    // Set before the window exists; it keeps command events of the dialog's controls from
    // travelling on to the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    // Only now are all controls in the sizer, so the dialog can be fitted to them. Centring
    // follows because it needs the final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleTransient::CreateControls()
{
    using namespace kwxTransientStatics;
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    // Two rows of five cells, filled in the order of the Add() calls: four captions and Done, then
    // four choices and Refresh. A control added in between shifts everything after it.
    auto* grid = new wxFlexGridSizer(2, 5, 0, 0);
    column->Add(grid, 0, wxALL, 5);
    for (const wxString& caption :
         {_("Burst frequency"), _("Peak volume"), _("Transient length"), _("Analysis length")})
        grid->Add(new wxStaticText(this, wxID_STATIC, caption), 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT | wxTOP, 5);
    // With wxID_CANCEL wxDialog closes itself on this button and on Escape, so the event table
    // needs no entry for it.
    auto* done = new wxButton(this, wxID_CANCEL, _("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_frequency = new wxChoice(this, kFrequencyId);
    kwxMeasureFillChoice(m_frequency, kwxScopeFrequencyList(), g_oscFrequency);
    grid->Add(m_frequency, 0, wxEXPAND | wxALL, 5);
    m_level = new wxChoice(this, kLevelId);
    kwxMeasureFillChoice(m_level, kwxScopeLevelList(), g_oscDb);
    grid->Add(m_level, 0, wxEXPAND | wxALL, 5);
    m_length = new wxChoice(this, kLengthId);
    kwxMeasureFillChoice(m_length, kwxTransientLengthList(), g_oscTransLength);
    grid->Add(m_length, 0, wxEXPAND | wxALL, 5);
    m_analysis = new wxChoice(this, kAnalysisId);
    kwxMeasureFillChoice(m_analysis, kwxTransientAnalysisList(), g_oscTotalLength);
    grid->Add(m_analysis, 0, wxEXPAND | wxALL, 5);
    grid->Add(new wxButton(this, kRefreshId, _("Refresh")), 0, wxEXPAND | wxALL, 5);

    m_graph = kwxMeasureCreateGraph(this, wxSize(-1, 400), -1.0f);
    column->Add(m_graph, 1, wxEXPAND | wxALL, 5);
}

void TweakModuleTransient::set(II_miscCoreAccess* core, kwxcTube3<float, 0>* stage)
{
    // The dialog owns this wrapper, not the tube behind it. Without a tube m_tube stays null, and
    // the null stage passed on selects the whole module. setStage() then replaces m_stage, which
    // may still hold the address of the wrapper released here.
    m_tube.reset();
    if (stage != nullptr)
        m_tube = std::make_unique<kwxMeasureStageOf<kwxcTube3<float, 0>>>(*stage);
    setStage(core, m_tube.get());
}

void TweakModuleTransient::setStage(II_miscCoreAccess* core, kwxMeasureStage* stage)
{
    m_core = core;
    m_stage = stage;
    run();
}

void TweakModuleTransient::run()
{
    // The plot reaches the graph through the callback, while m_last keeps the result for the
    // report and for lastMeasurement().
    m_last = kwxMeasureTransient(m_core, m_stage, kwxTransientChoices::current(),
                                 [this](const kwxMeasurement& m) { kwxMeasureShowPlot(m_graph, m.plot); });
    kwxMeasureReport(m_last);
}

void TweakModuleTransient::OnSChoiceFrequencySelected(wxCommandEvent&)
{
    using namespace kwxTransientStatics;
    g_oscFrequency = kwxMeasureChosenValue(m_frequency, kwxScopeFrequencyList(), g_oscFrequency);
}

void TweakModuleTransient::OnSChoiceDbSelected(wxCommandEvent&)
{
    using namespace kwxTransientStatics;
    g_oscDb = kwxMeasureChosenValue(m_level, kwxScopeLevelList(), g_oscDb);
}

// Handles the transient length (kLengthId); the analysis length goes through OnChoiceSelected().
void TweakModuleTransient::OnChoice1Selected(wxCommandEvent&)
{
    using namespace kwxTransientStatics;
    g_oscTransLength = kwxMeasureChosenValue(m_length, kwxTransientLengthList(), g_oscTransLength);
}

void TweakModuleTransient::OnChoiceSelected(wxCommandEvent&)
{
    using namespace kwxTransientStatics;
    g_oscTotalLength = kwxMeasureChosenValue(m_analysis, kwxTransientAnalysisList(), g_oscTotalLength);
}

void TweakModuleTransient::OnSRefreshClick(wxCommandEvent&)
{
    run();
}

wxBitmap TweakModuleTransient::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon TweakModuleTransient::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
