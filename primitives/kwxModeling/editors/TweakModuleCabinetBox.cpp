/*
 * Puts the cabinet-size core into a dialog window. Controls are built from the core's slider
 * specs, setStruct hands the record to the core, and a slider move goes to the core first and is
 * then shown again from there. The window keeps no sizes of its own.
 */
#include "TweakModuleCabinetBox.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleCabinetBox, wxDialog);

TweakModuleCabinetBox::TweakModuleCabinetBox(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleCabinetBox::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleCabinetBox::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    for (const kwxEditorSliderSpec& spec : TweakModuleCabinetBoxCore::kSliderSpecs)
        top->Add(addSlider(this, spec, 200), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, TweakModuleCabinetBoxCore::kDoneId, _("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// The core converts and binds the record first; refreshing earlier would show the sizes it held
// before.
void TweakModuleCabinetBox::setStruct(CABINETBOX_SET* set)
{
    m_core.setStruct(set);
    showSliders();
}

void TweakModuleCabinetBox::onSliderMoved(int id, float value)
{
    m_core.onSlider(id, value);
    showSliders();
}
