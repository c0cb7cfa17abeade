/*
 * Shows one filter section in a dialog and sends each change on to the editor core. The typed
 * setStruct forms bind the core, and the plain setStruct copies its values, locks and marks into
 * the controls. Slider and type events call the core first and then show the affected row again,
 * so the window follows the core's state. Done and the close box both just tell the core how the
 * editing ended, since changes are applied while the dialog is open.
 */
#include "TweakModuleGenfilter.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kwxModelEditorWidgets.h"
#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleGenfilter, wxDialog);

using Core = TweakModuleGenfilterCore;

// Registers the core under this window so that TweakModuleGenfilterCore::of can find it. m_binding
// is declared after m_core and is therefore destroyed before it.
TweakModuleGenfilter::TweakModuleGenfilter() : m_binding(this, &m_core)
{
}

TweakModuleGenfilter::TweakModuleGenfilter(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                           const wxSize& size, long style)
    : m_binding(this, &m_core)
{
    Create(parent, id, caption, pos, size, style);
}

TweakModuleGenfilter::~TweakModuleGenfilter() = default;

bool TweakModuleGenfilter::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    // The control pointers are cleared before the window is created, so that setStruct can skip a
    // missing type choice, marker or notice until CreateControls has filled them in.
    m_type = nullptr;
    for (auto*& s : m_sliders)
        s = nullptr;
    for (auto*& m : m_markers)
        m = nullptr;
    m_notice = nullptr;
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleGenfilter::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The entries keep the order of kTypeNames, because the core takes the selected index plus one
    // as the filter type.
    wxArrayString types;
    for (const char* name : Core::kTypeNames)
        types.Add(wxGetTranslation(wxString::FromUTF8(name)));
    m_type = new wxChoice(this, Core::kTypeChoiceId, wxDefaultPosition, wxSize(200, -1), types);
    grid->Add(m_type, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_markers[Core::kType] = new wxStaticText(this, wxID_STATIC, wxGetTranslation(" "));
    grid->Add(m_markers[Core::kType], 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Both arrays are indexed by row from frequency to overall gain; the last slider is lower and
    // uses the other skin.
    const wxSize sizes[4] = {wxSize(200, 24), wxSize(200, 24), wxSize(200, 24), wxSize(200, 16)};
    const int skins[4] = {0, 0, 0, 1};
    for (int row = Core::kFrequency; row <= Core::kOverallGain; ++row) {
        m_sliders[row] = kwxMakeModelEditorSlider(this, Core::kSliderSpecs[row], sizes[row], skins[row]);
        grid->Add(m_sliders[row], 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
        m_markers[row] = new wxStaticText(this, wxID_STATIC, wxGetTranslation(" "));
        grid->Add(m_markers[row], 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // One handler serves all four sliders and finds the row from the event's sender.
        kwxBindModelEditorScroll(this, Core::kSliderSpecs[row].id, [this](wxScrollEvent& e) { OnSlider(e); });
    }
    // The notice sits in the grid beneath the sliders, and the blank text beside it fills the
    // second column of that row.
    m_notice = new wxStaticText(this, wxID_STATIC, wxGetTranslation(" "));
    grid->Add(m_notice, 1, wxEXPAND | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, " "), 0, wxALL, 5);

    auto* done = new wxButton(this, Core::kDoneId, wxGetTranslation("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    Bind(wxEVT_CHOICE, &TweakModuleGenfilter::OnSChoiceTypeSelected, this, Core::kTypeChoiceId);
    Bind(wxEVT_BUTTON, &TweakModuleGenfilter::OnSDoneClick, this, Core::kDoneId);
    Bind(wxEVT_CLOSE_WINDOW, &TweakModuleGenfilter::OnCloseWindow, this);
}

// The core has to be bound before the plain setStruct reads it. This form serves double-precision
// instances, the next one single-precision instances.
void TweakModuleGenfilter::setStruct(GENFILTER_SET* record, kwxcGenfilter<double, 1>* instances, int count, int flags)
{
    m_core.setStruct(record, instances, count, flags);
    setStruct();
}

void TweakModuleGenfilter::setStruct(GENFILTER_SET* record, kwxcGenfilter<float, 0>* instances, int count, int flags)
{
    m_core.setStruct(record, instances, count, flags);
    setStruct();
}

// Only copies from the core to the controls and changes no filter, so it can be repeated whenever
// the core has been bound again.
void TweakModuleGenfilter::setStruct()
{
    for (int row = Core::kFrequency; row <= Core::kOverallGain; ++row)
        kwxShowModelEditorSlider(m_sliders[row], m_core.slider(static_cast<Core::Row>(row)));
    if (m_type != nullptr) {
        // A record type outside the list gives -1 in the core and leaves the choice without a
        // selection.
        m_type->SetSelection(m_core.typeSelection() >= 0 ? m_core.typeSelection() : wxNOT_FOUND);
        m_type->Enable(m_core.enabled(Core::kType));
    }
    const wxColour mark(Core::kMarkColour.red, Core::kMarkColour.green, Core::kMarkColour.blue);
    for (int row = 0; row < Core::kRowCount; ++row) {
        wxStaticText* label = m_markers[row];
        if (label == nullptr)
            continue;
        label->SetLabel(wxString::FromUTF8(m_core.marker(static_cast<Core::Row>(row))));
        // The colour is set just for marked rows; the others keep the dialog's normal text colour.
        if (m_core.marked(static_cast<Core::Row>(row)))
            label->SetForegroundColour(mark);
    }
    if (m_notice != nullptr) {
        m_notice->SetLabel(wxString::FromUTF8(m_core.notice()));
        if (m_core.noticeMarked())
            m_notice->SetForegroundColour(mark);
    }
    // A mark widens its column: the dialog fits it whoever shows the dialog.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Layout();
}

int TweakModuleGenfilter::ShowModal()
{
    // A caller may have bound the core directly (a module's setupTweakableItem).
    setStruct();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    return wxDialog::ShowModal();
}

wxString TweakModuleGenfilter::wrongNumberText(const wxString& text)
{
    return "The number \"" + text + "\" is not properly formatted.\nPlease use the formatting \"123.4\"";
}

void TweakModuleGenfilter::sayWrongNumber(const wxString& text)
{
    wxMessageBox(wrongNumberText(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
}

// The sender is compared with each slider to find its row. The slider is then shown again from the
// core, so that it displays the value the core holds after the move.
void TweakModuleGenfilter::OnSlider(wxScrollEvent& event)
{
    for (int row = Core::kFrequency; row <= Core::kOverallGain; ++row)
        if (event.GetEventObject() == m_sliders[row]) {
            m_core.onSlider(static_cast<Core::Row>(row), m_sliders[row]->getValue());
            kwxShowModelEditorSlider(m_sliders[row], m_core.slider(static_cast<Core::Row>(row)));
        }
}

// The band gain slider is shown again because the type decides whether it can be used: choosing
// entry 3, low pass, disables it, and choosing entry 0, Eq, enables it unless its lock flag is
// set.
void TweakModuleGenfilter::OnSChoiceTypeSelected(wxCommandEvent&)
{
    m_core.onType(m_type->GetSelection());
    kwxShowModelEditorSlider(m_sliders[Core::kBandGain], m_core.slider(Core::kBandGain));
}

// EndModal needs a dialog that is running through ShowModal; the result is always 0.
void TweakModuleGenfilter::OnSDoneClick(wxCommandEvent&)
{
    m_core.end(kwxEditorEnd::Done);
    EndModal(0);
}

// Skip passes the event on to wxDialog's own close handling; without it the dialog would stay
// open.
void TweakModuleGenfilter::OnCloseWindow(wxCloseEvent& event)
{
    m_core.end(kwxEditorEnd::CloseBox);
    event.Skip();
}
