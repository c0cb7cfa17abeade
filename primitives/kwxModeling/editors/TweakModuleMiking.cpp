/*
 * Lays out the choice, three sliders and the Apply button, and passes values between them and the
 * core. Slider moves reach the core at once, but the choice is read only when takeControls() runs,
 * which is why assimilateStruct() calls it before letting the core write the record.
 */
#include "TweakModuleMiking.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleMiking, wxDialog);

TweakModuleMiking::TweakModuleMiking(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleMiking::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Reset before createDialog(), since a reset afterwards would discard the pointer that
    // CreateControls() stores.
    m_choice = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleMiking::CreateControls()
{
    using Core = TweakModuleMikingCore;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* box = new wxStaticBox(this, wxID_ANY, _("Microphone setup"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    top->Add(boxSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    boxSizer->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto rowText = [&](const char* text) {
        grid->Add(new wxStaticText(box, wxID_STATIC, wxGetTranslation(text)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };

    rowText("Microphone model");
    wxArrayString entries;
    for (const char* name : Core::kEntries)
        entries.Add(wxString::FromUTF8(name));
    m_choice = new wxChoice(box, Core::kChoiceId, wxDefaultPosition, wxSize(128, -1), entries);
    grid->Add(m_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    const char* rows[] = {"Distance from speaker", "Distance from cone", "Angle"};
    // Labels and slider specs are paired by index, so both must keep the order distance, cone,
    // angle.
    for (int i = 0; i < Core::kSliderCount; ++i) {
        rowText(rows[i]);
        grid->Add(addSlider(box, Core::kSliderSpecs[i], 128), 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL |
                  wxALL, 5);
    }
    grid->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* apply = new wxButton(this, Core::kApplyId, _("Apply"));
    apply->SetDefault();
    top->Add(apply, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void TweakModuleMiking::setStruct(MIKING_SET* set)
{
    m_core.setStruct(set);
    // The core reports -1 for a microphone number outside the list; the choice then shows no
    // entry, and takeControls() hands -1 back so the stored number survives.
    m_choice->SetSelection(m_core.selection() >= 0 ? m_core.selection() : wxNOT_FOUND);
    showSliders();
}

void TweakModuleMiking::onSliderMoved(int id, float value)
{
    m_core.onSlider(id, value);
    // Refreshes from the core, so the sliders show the value it holds after the move.
    showSliders();
}

void TweakModuleMiking::takeControls()
{
    // Without a choice control the core keeps the selection it already has.
    if (m_choice != nullptr)
        m_core.onChoice(m_choice->GetSelection() == wxNOT_FOUND ? -1 : m_choice->GetSelection());
}

bool TweakModuleMiking::assimilateStruct()
{
    takeControls();
    return m_core.assimilateStruct();
}
