/*
 * Measures one amplifier stage and draws the result in a dialog. set() or setStage() hands over
 * the stage and measures at once; after that a new measurement comes from the Refresh button. The
 * three lists just store their picks in the kwxScopeStatics globals, so picks outlast the dialog
 * and are preselected the next time one is built. The controls must exist before a stage is set,
 * because run() draws into the graph that CreateControls() makes.
 */
#include "TweakModuleOscilloscope.h"

#include "kwxGraph.h"
#include "kwxMeasureDialogSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleOscilloscope, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleOscilloscope, wxDialog)
    EVT_CHOICE(TweakModuleOscilloscope::kFrequencyId, TweakModuleOscilloscope::OnSChoiceFrequencySelected)
    EVT_CHOICE(TweakModuleOscilloscope::kLevelId, TweakModuleOscilloscope::OnSChoiceDbSelected)
    EVT_CHOICE(TweakModuleOscilloscope::kPeriodsId, TweakModuleOscilloscope::OnChoice1Selected)
    EVT_BUTTON(TweakModuleOscilloscope::kRefreshId, TweakModuleOscilloscope::OnSRefreshClick)
wxEND_EVENT_TABLE()

TweakModuleOscilloscope::TweakModuleOscilloscope()
{
    Init();
}

TweakModuleOscilloscope::TweakModuleOscilloscope(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

TweakModuleOscilloscope::~TweakModuleOscilloscope() = default;

// Runs first in both constructors, so that the pointers are null until CreateControls() fills
// them. With the default constructor they stay null until Create() is called.
void TweakModuleOscilloscope::Init()
{
    m_core = nullptr;
    m_stage = nullptr;
    m_frequency = nullptr;
    m_level = nullptr;
    m_periods = nullptr;
    m_graph = nullptr;
}

bool TweakModuleOscilloscope::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    // Keeps command events from these controls from travelling on to the parent window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    // Fits the dialog to its sizer and makes that the minimum size. It has to follow
    // CreateControls(), which installs the sizer, and come before centring, which depends on the
    // final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleOscilloscope::CreateControls()
{
    using namespace kwxScopeStatics;
    m_stage = nullptr;
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    m_frequency = new wxChoice(this, kFrequencyId);
    // Each list is preselected from its global, so the dialog opens with the picks made last.
    kwxMeasureFillChoice(m_frequency, kwxScopeFrequencyList(), g_oscFrequency);
    row->Add(m_frequency, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_level = new wxChoice(this, kLevelId);
    kwxMeasureFillChoice(m_level, kwxScopeLevelList(), g_oscDb);
    row->Add(m_level, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_periods = new wxChoice(this, kPeriodsId);
    kwxMeasureFillChoice(m_periods, kwxScopePeriodsList(), g_oscRevs);
    row->Add(m_periods, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, kRefreshId, _("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // wxID_CANCEL is handled by wxDialog itself, which is why Done closes the window without an
    // entry in the event table.
    auto* done = new wxButton(this, wxID_CANCEL, _("Done"));
    done->SetDefault();
    row->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The graph asks for 400 pixels of height and, with proportion 1, takes all the extra height
    // when the dialog grows; the row of controls keeps its own.
    m_graph = kwxMeasureCreateGraph(this, wxSize(-1, 400), -1.0f);
    column->Add(m_graph, 1, wxEXPAND | wxALL, 5);
}

// Wraps the tube stage in an adapter that this dialog owns through m_tube. A null stage leaves
// m_tube empty, and setStage() then receives null.
void TweakModuleOscilloscope::set(II_miscCoreAccess* core, kwxcTube3<float, 0>* stage)
{
    m_tube.reset();
    if (stage != nullptr)
        m_tube = std::make_unique<kwxMeasureStageOf<kwxcTube3<float, 0>>>(*stage);
    // Replaces m_stage straight after the old adapter was destroyed, so the next measurement does
    // not use the stale pointer.
    setStage(core, m_tube.get());
}

// Keeps plain pointers and takes no ownership: both objects must stay alive while Refresh can
// still be clicked, since run() uses them again.
void TweakModuleOscilloscope::setStage(II_miscCoreAccess* core, kwxMeasureStage* stage)
{
    m_core = core;
    m_stage = stage;
    run();
}

void TweakModuleOscilloscope::run()
{
    // The measurement hands its plot to the callback, which draws it; the returned result is kept
    // in m_last before it is reported.
    m_last = kwxMeasureOscilloscope(m_core, m_stage, kwxScopeChoices::current(),
                                    [this](const kwxMeasurement& m) { kwxMeasureShowPlot(m_graph, m.plot); });
    kwxMeasureReport(m_last);
}

// Stores the pick without measuring. The plot keeps showing the earlier settings until Refresh is
// clicked, so several lists can be changed for one new run.
void TweakModuleOscilloscope::OnSChoiceFrequencySelected(wxCommandEvent&)
{
    using namespace kwxScopeStatics;
    g_oscFrequency = kwxMeasureChosenValue(m_frequency, kwxScopeFrequencyList(), g_oscFrequency);
}

void TweakModuleOscilloscope::OnSChoiceDbSelected(wxCommandEvent&)
{
    using namespace kwxScopeStatics;
    g_oscDb = kwxMeasureChosenValue(m_level, kwxScopeLevelList(), g_oscDb);
}

void TweakModuleOscilloscope::OnChoice1Selected(wxCommandEvent&)
{
    using namespace kwxScopeStatics;
    g_oscRevs = kwxMeasureChosenValue(m_periods, kwxScopePeriodsList(), g_oscRevs);
}

void TweakModuleOscilloscope::OnSRefreshClick(wxCommandEvent&)
{
    run();
}

wxBitmap TweakModuleOscilloscope::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon TweakModuleOscilloscope::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
