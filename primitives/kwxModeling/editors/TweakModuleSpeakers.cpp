/*
 * Shows two choices and a Done button, and carries their positions between the controls and
 * m_core, which holds the record pointers. setStruct hands the records to the core and then shows
 * the selections it found. On the way back, takeControls copies the positions into the core, and
 * assimilateStruct writes them to the records. The controls must exist before setStruct is called.
 */
#include "TweakModuleSpeakers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleSpeakers, wxDialog);

TweakModuleSpeakers::TweakModuleSpeakers(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleSpeakers::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Cleared before the dialog is built, so takeControls can tell that there are no controls yet.
    m_type = nullptr;
    m_count = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleSpeakers::CreateControls()
{
    using Core = TweakModuleSpeakersCore;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Speaker type")), 0, wxALIGN_RIGHT | wxALIGN_BOTTOM | wxALL, 5);
    wxArrayString types;
    // Added in table order, because a row's position is used directly as the core's type index.
    for (const char* name : Core::kTypeNames)
        types.Add(wxString::FromUTF8(name));
    m_type = new wxChoice(this, Core::kTypeChoiceId, wxDefaultPosition, wxDefaultSize, types);
    grid->Add(m_type, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Speakers in cabinet")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_count = new wxChoice(this, Core::kCountChoiceId, wxDefaultPosition, wxSize(128, -1));
    grid->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // An empty left cell puts Done in the right column, under the choices.
    grid->Add(5, 5, 0, wxALL, 5);
    auto* done = new wxButton(this, Core::kDoneId, _("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    for (const char* name : Core::kCountNames)
        m_count->Append(wxString::FromUTF8(name));
}

void TweakModuleSpeakers::setStruct(CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model)
{
    m_core.setStruct(cabinet, model);
    // The core's -1 becomes wxNOT_FOUND. A cabinet with 4 speakers selects row 2; one with 3
    // matches no row and shows nothing selected.
    m_count->SetSelection(m_core.countSelection() >= 0 ? m_core.countSelection() : wxNOT_FOUND);
    m_type->SetSelection(m_core.typeSelection() >= 0 ? m_core.typeSelection() : wxNOT_FOUND);
}

void TweakModuleSpeakers::takeControls()
{
    if (m_type == nullptr || m_count == nullptr)
        return;
    m_core.onTypeChoice(m_type->GetSelection() == wxNOT_FOUND ? -1 : m_type->GetSelection());
    m_core.onCountChoice(m_count->GetSelection() == wxNOT_FOUND ? -1 : m_count->GetSelection());
}

bool TweakModuleSpeakers::assimilateStruct()
{
    // The core cannot see the controls, so their positions must be fetched before it writes.
    takeControls();
    return m_core.assimilateStruct();
}
