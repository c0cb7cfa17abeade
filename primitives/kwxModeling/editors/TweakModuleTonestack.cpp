/*
 * Offers the tone-stack catalogue in a single choice and leaves the record handling to m_core. The
 * choice is created empty; setStruct fills it, selects the core's row and widens the dialog to
 * suit. takeControls passes the selected row back, and assimilateStruct then has the core store
 * it. The controls must be built before setStruct runs.
 */
#include "TweakModuleTonestack.h"

#include <algorithm>
#include <cstdint>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTonestack, wxDialog);

TweakModuleTonestack::TweakModuleTonestack(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleTonestack::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    // Null until CreateControls runs, which lets takeControls skip a missing choice.
    m_caption = nullptr;
    m_choice = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleTonestack::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_caption = new wxStaticText(this, wxID_STATIC, _("Tonestack"));
    grid->Add(m_caption, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_choice = new wxChoice(this, TweakModuleTonestackCore::kChoiceId, wxDefaultPosition, wxSize(150, -1));
    m_choice->SetToolTip(wxGetTranslation(wxString::FromUTF8(TweakModuleTonestackCore::kChoiceTooltip)));
    grid->Add(m_choice, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* done = new wxButton(this, TweakModuleTonestackCore::kDoneId, _("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void TweakModuleTonestack::setStruct(TONESTACK_SET* set)
{
    m_core.setStruct(set);
    // Emptied first, so that a second call does not list the catalogue twice.
    m_choice->Clear();
    // Rows are appended in catalogue order, so position and row agree. The client data is the id
    // cast to pointer size, not an address: it must not be dereferenced or freed.
    for (int row = 0; row < TweakModuleTonestackCore::entryCount(); ++row)
        m_choice->Append(wxString::FromUTF8(TweakModuleTonestackCore::entryName(row)),
                         reinterpret_cast<void*>(static_cast<intptr_t>(TweakModuleTonestackCore::entryId(row))));
    m_choice->SetSelection(m_core.selection() >= 0 ? m_core.selection() : wxNOT_FOUND);
    // The catalogue's names are wider than the empty choice: show them whole.
    m_choice->InvalidateBestSize();
    // 150 is the lower limit: a best width of 210 gives 210, one of 90 gives 150. The -1 leaves
    // the height unconstrained.
    m_choice->SetMinSize(wxSize(std::max(150, m_choice->GetBestSize().x), -1));
    // The dialog must be fitted again, since the choice's minimum width may have grown.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
}

bool TweakModuleTonestack::assimilateStruct()
{
    takeControls();
    return m_core.assimilateStruct();
}

void TweakModuleTonestack::takeControls()
{
    // Without a choice, the core keeps the selection it has. With nothing selected, -1 clears it,
    // and the stored id then stays as it is.
    if (m_choice != nullptr)
        m_core.onChoice(m_choice->GetSelection() == wxNOT_FOUND ? -1 : m_choice->GetSelection());
}
