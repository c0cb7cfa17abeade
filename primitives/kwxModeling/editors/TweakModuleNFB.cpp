/*
 * Shows the feedback slider and the sign box and forwards each change to the core, which writes
 * the coefficient straight away. The handlers update the core first and then call show(), so both
 * controls are refreshed from the core's state and never from each other.
 */
#include "TweakModuleNFB.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleNFB, wxDialog);

TweakModuleNFB::TweakModuleNFB(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleNFB::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    // Has to precede createDialog(); clearing the pointer later would lose the box made by
    // CreateControls().
    m_inverted = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleNFB::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The grid has three columns, so a blank text fills the first cell and pushes name and control
    // into the second and third.
    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Feedback")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    grid->Add(addSlider(this, TweakModuleNFBCore::kCoefficientSpec, 175), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Inverted")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    m_inverted = new wxCheckBox(this, TweakModuleNFBCore::kInvertedId, wxEmptyString);
    m_inverted->SetValue(false);
    m_inverted->SetToolTip(wxGetTranslation(wxString::FromUTF8(TweakModuleNFBCore::kInvertedTooltip)));
    grid->Add(m_inverted, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Two blanks this time, which puts the button in the column of the controls.
    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* done = new wxButton(this, TweakModuleNFBCore::kDoneId, _("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_LEFT | wxALL, 5);

    // Restricted to the box's id; slider moves arrive separately through onSliderMoved().
    Bind(wxEVT_CHECKBOX, &TweakModuleNFB::OnCheckbox1Click, this, TweakModuleNFBCore::kInvertedId);
}

const kwxEditorSlider* TweakModuleNFB::coreSlider(int id)
{
    // This editor has a single slider, so any other id yields null.
    return id == TweakModuleNFBCore::kCoefficientSpec.id ? &m_core.slider() : nullptr;
}

void TweakModuleNFB::show()
{
    showSliders();
    // The box is touched only when it differs from the core, and skipped while it does not exist
    // yet.
    if (m_inverted != nullptr && m_inverted->GetValue() != m_core.inverted())
        m_inverted->SetValue(m_core.inverted());
}

void TweakModuleNFB::setStruct(float32le* coefficient, II_miscCoreAccess* module)
{
    m_core.setStruct(coefficient, module);
    show();
}

// The id is ignored because only one slider can send moves here.
void TweakModuleNFB::onSliderMoved(int, float value)
{
    m_core.onSlider(value);
    show();
}

void TweakModuleNFB::OnCheckbox1Click(wxCommandEvent& event)
{
    m_core.onInverted(event.IsChecked());
    show();
}
