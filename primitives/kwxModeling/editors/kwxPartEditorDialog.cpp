/*
 * Builds the window side of the part editors and keeps it in step with an editing core. A moved
 * handle reaches onScroll, which finds the control and passes its value to the virtual
 * onSliderMoved; showSliders then carries the core's values back to the controls. Both ways of
 * ending first collect the remaining controls and then tell the core how the dialog ended.
 */
#include "kwxPartEditorDialog.h"

#include <wx/sizer.h>

#include "kwxControlValue.h"
#include "kwxSlider.h"

namespace {

// The control draws its read-out with a unit; the cores' formats have none, so
// an empty unit is appended. A format without a number ("Edge") shows as it stands.
wxString controlFormat(const std::string& format)
{
    return wxString::FromUTF8(format);
}

// One drag can raise several of these types, so an onSliderMoved override must cope with repeated
// calls for the same value.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,       wxEVT_SCROLL_LINEDOWN,
    wxEVT_SCROLL_PAGEUP,   wxEVT_SCROLL_PAGEDOWN,   wxEVT_SCROLL_THUMBTRACK,   wxEVT_SCROLL_THUMBRELEASE,
    wxEVT_SCROLL_CHANGED,
};

} // namespace

kwxSlider* kwxMakeEditorSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, int width)
{
    auto* s = new kwxSlider(parent, spec.id, wxDefaultPosition, wxSize(width, 16), wxBORDER_NONE);
    s->SetBackgroundStyle(wxBG_STYLE_PAINT);
    s->setVertical(false);
    s->setLabel(wxString::FromUTF8(spec.label));
    s->setMax(spec.maximum);
    s->setMin(spec.minimum);
    s->setLog(spec.taper);
    s->setUnit(wxEmptyString);
    s->setValuePrintf(controlFormat(spec.format));
    s->setType(1);
    s->setBitmapPath("skins");
    s->setValue(1.0f);
    if (spec.tooltip != nullptr)
        s->SetToolTip(wxGetTranslation(wxString::FromUTF8(spec.tooltip)));
    // The label and read-out sit above the track: the control is as tall as
    // the handle plus that line.
    const wxSize best = s->getBestSizeNow();
    // The width stays as requested and the height never drops below 16: a best height of 28 gives
    // 28, one of 12 gives 16. The minimum size set below keeps a sizer from squeezing it again.
    const wxSize size(width, best.y > 16 ? best.y : 16);
    s->SetSize(size);
    s->SetMinSize(size);
    return s;
}

void kwxShowEditorSlider(kwxSlider* control, const kwxEditorSlider& core)
{
    if (control == nullptr)
        return;
    const wxString format = controlFormat(core.format());
    // The core can change its format while the dialog is open, so it is compared each time and set
    // only when it differs.
    if (format != control->getValuePrintf())
        control->setValuePrintf(format);
    if (control->IsEnabled() != core.enabled())
        control->Enable(core.enabled());
    control->setValue(core.getValue());
    control->refreshControl(false);
}

bool kwxPartEditorDialog::createDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style, bool centre)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    Bind(wxEVT_BUTTON, &kwxPartEditorDialog::OnSDoneClick, this, 10027);
    Bind(wxEVT_CLOSE_WINDOW, &kwxPartEditorDialog::OnCloseWindow, this);
    // CreateControls is pure virtual in this class, so createDialog may run only once the derived
    // part of the object is being or has been constructed.
    CreateControls();
    // Fitting comes before centring, because centring uses the dialog's final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    if (centre)
        Centre(wxBOTH);
    return true;
}

kwxSlider* kwxPartEditorDialog::addSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, int width)
{
    kwxSlider* s = kwxMakeEditorSlider(parent, spec, width);
    // Scroll events travel up from the control to its parents, so the dialog can bind them on
    // itself and filter by identifier. Identifiers must be unique within a dialog, since
    // sliderControl returns the first match.
    for (const auto& type : kScrollEvents)
        Bind(type, &kwxPartEditorDialog::onScroll, this, spec.id);
    m_sliders.push_back(s);
    return s;
}

kwxSlider* kwxPartEditorDialog::sliderControl(int id) const
{
    for (kwxSlider* s : m_sliders)
        if (s->GetId() == id)
            return s;
    return nullptr;
}

void kwxPartEditorDialog::showSliders()
{
    // A control whose identifier has no core slider is left as it is.
    for (kwxSlider* s : m_sliders)
        if (const kwxEditorSlider* core = coreSlider(s->GetId()))
            kwxShowEditorSlider(s, *core);
}

void kwxPartEditorDialog::onScroll(wxScrollEvent& event)
{
    kwxSlider* s = sliderControl(event.GetId());
    if (s == nullptr)
        return;
    // The value comes from the control because a scroll event carries only an integer position.
    onSliderMoved(event.GetId(), s->getValue());
}

void kwxPartEditorDialog::onSliderMoved(int, float)
{
    // Nothing here hands the moved value to the core, so without an override the handle goes back
    // to what the core holds.
    showSliders();
}

void kwxPartEditorDialog::OnSDoneClick(wxCommandEvent&)
{
    // This must precede end, or the core would finish without the choices that are read only now.
    takeControls();
    editorCore().end(kwxEditorEnd::Done);
    if (IsModal())
        EndModal(doneResult());
    else
        Hide();
}

void kwxPartEditorDialog::OnCloseWindow(wxCloseEvent& event)
{
    takeControls();
    editorCore().end(kwxEditorEnd::CloseBox);
    // The toolkit's own close ends a modal dialog as a cancel.
    event.Skip();
}
