/*
 * Lays out the template list and four sliders in a two-column grid and passes user input to the
 * core, which changes the record. After each change the controls are filled again from the core,
 * so what is shown follows the record and not the raw input. setStruct() supplies the record and
 * belongs after Create(), which makes the controls.
 */
#include "TweakModulePowerSupply.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModulePowerSupply, wxDialog);

TweakModulePowerSupply::TweakModulePowerSupply(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModulePowerSupply::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // Cleared before createDialog(), so that the pointer stored by CreateControls() is not wiped
    // afterwards.
    m_template = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModulePowerSupply::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto caption = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(text)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };

    caption("Template");
    wxArrayString names;
    for (const char* name : TweakModulePowerSupplyCore::kTemplateNames)
        names.Add(wxGetTranslation(wxString::FromUTF8(name)));
    m_template = new wxChoice(this, TweakModulePowerSupplyCore::kTemplateId, wxDefaultPosition, wxDefaultSize, names);
    m_template->SetToolTip(wxGetTranslation(TweakModulePowerSupplyCore::kTemplateTooltip));
    grid->Add(m_template, 1, wxEXPAND | wxALL, 5);

    using Core = TweakModulePowerSupplyCore;
    // Indexed by the core's Slider enum, as are the slider specs; a change of order there must be
    // repeated here.
    const char* captions[] = {"Drain", "Charge speed", "Filter tap", "Influence"};
    for (int i = 0; i < Core::kSliderCount; ++i) {
        // Two spacers, one for each grid column, make an empty row above Influence. A single one
        // would shift each later caption into the slider column.
        if (i == Core::kInfluence) {
            grid->Add(5, 10, 0, wxALL, 5);
            grid->Add(5, 10, 0, wxALL, 5);
        }
        caption(captions[i]);
        grid->Add(addSlider(this, Core::kSliderSpecs[i], 175), 1, wxEXPAND | wxALL, 5);
    }

    // Fills the caption column so that the Apply button lands under the sliders.
    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER | wxALL, 5);
    auto* apply = new wxButton(this, Core::kApplyId, _("Apply"));
    apply->SetDefault();
    grid->Add(apply, 1, wxEXPAND | wxALL, 5);

    Bind(wxEVT_CHOICE, &TweakModulePowerSupply::OnChoiceTemplateSelected, this, Core::kTemplateId);
}

void TweakModulePowerSupply::show()
{
    showSliders();
    // The core reports -1 for a type without a template, which clears the list.
    if (m_template != nullptr)
        m_template->SetSelection(m_core.templateSelection() >= 0 ? m_core.templateSelection() : wxNOT_FOUND);
}

void TweakModulePowerSupply::setStruct(RECTIFIER_SET* set)
{
    m_core.setStruct(set);
    show();
}

void TweakModulePowerSupply::OnChoiceTemplateSelected(wxCommandEvent&)
{
    const int n = m_template->GetSelection();
    if (n == wxNOT_FOUND)
        return;
    m_core.onTemplate(n);
    // A template rewrites the record and may switch the sliders on or off, so everything is shown
    // again.
    show();
}

void TweakModulePowerSupply::onSliderMoved(int id, float value)
{
    m_core.onSlider(id, value);
    // The template list is left alone: it still names the last template after a slider has been
    // moved.
    showSliders();
}
