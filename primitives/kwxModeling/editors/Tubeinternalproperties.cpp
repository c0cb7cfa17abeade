/*
 * Builds the modal dialog for the tube's internal constants and connects its sliders to the core
 * that writes the record. Create makes the controls, then setStruct gives the core a record and
 * shows its values, so Create has to come first. From then on each scroll event goes through
 * OnSlider into the core, and either way of closing ends the modal loop.
 */
#include "Tubeinternalproperties.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kwxModelEditorWidgets.h"
#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(Tubeinternalproperties, wxDialog);

using Core = TubeinternalpropertiesCore;

// Leaves the window uncreated, as two-step construction in wxWidgets needs: the dynamic class
// macro makes objects through this constructor, and Create must follow.
Tubeinternalproperties::Tubeinternalproperties()
{
    Init();
}

Tubeinternalproperties::Tubeinternalproperties(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                               const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void Tubeinternalproperties::Init()
{
    for (auto*& s : m_sliders)
        s = nullptr;
}

bool Tubeinternalproperties::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // Keeps command events of the controls from propagating to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its controls and makes that its minimum size. Centring comes afterwards
    // because it depends on the final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void Tubeinternalproperties::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The row number is both the index into kSliderSpecs and the core's Slider value, so m_sliders
    // must keep this order.
    for (int s = 0; s < Core::kSliderCount; ++s) {
        m_sliders[s] = kwxMakeModelEditorSlider(this, Core::kSliderSpecs[s], wxSize(200, 24), 0);
        // The first row's label keeps off the dialog's top edge.
        top->Add(m_sliders[s], 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | (s == 0 ? wxTOP : 0), 5);
    }
    kwxBindModelEditorScroll(this, Core::kSliderSpecs[Core::kGridPlate].id, [this](wxScrollEvent& e) { OnSlider(e); });
    // The other five write their words too (the core owns the record).
    for (int s = Core::kMu; s < Core::kGridPlate; ++s)
        kwxBindModelEditorScroll(this, Core::kSliderSpecs[s].id, [this](wxScrollEvent& e) { OnSlider(e); });
    auto* note = new wxStaticText(this, wxID_STATIC, wxGetTranslation(wxString::FromUTF8(Core::kNote)));
    top->Add(note, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, Core::kDoneId, wxGetTranslation("Done"));
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    Bind(wxEVT_BUTTON, &Tubeinternalproperties::OnSDoneClick, this, Core::kDoneId);
    Bind(wxEVT_CLOSE_WINDOW, &Tubeinternalproperties::OnCloseWindow, this);
}

void Tubeinternalproperties::setStruct(TUBE_SET* record)
{
    m_core.setStruct(record);
    for (int s = 0; s < Core::kSliderCount; ++s)
        kwxShowModelEditorSlider(m_sliders[s], m_core.slider(static_cast<Core::Slider>(s)));
}

// One handler serves all the sliders: the event's source object picks the row, and an event from
// another object changes nothing.
void Tubeinternalproperties::OnSlider(wxScrollEvent& event)
{
    for (int s = 0; s < Core::kSliderCount; ++s)
        if (event.GetEventObject() == m_sliders[s])
            m_core.onSlider(static_cast<Core::Slider>(s), m_sliders[s]->getValue());
}

void Tubeinternalproperties::OnSDoneClick(wxCommandEvent&)
{
    m_core.end(kwxEditorEnd::Done);
    EndModal(0);
}

// Returns 0 from ShowModal just as the button does, so the caller cannot tell the two endings
// apart.
void Tubeinternalproperties::OnCloseWindow(wxCloseEvent&)
{
    m_core.end(kwxEditorEnd::CloseBox);
    EndModal(0);
}
