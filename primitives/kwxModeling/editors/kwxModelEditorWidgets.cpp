#include "kwxModelEditorWidgets.h"

#include <wx/intl.h>

#include <algorithm>
#include <wx/window.h>

#include "kwxControlValue.h"
#include "kwxSlider.h"

kwxSlider* kwxMakeModelEditorSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, const wxSize& size, int skinType)
{
    auto* s = new kwxSlider(parent, spec.id, wxDefaultPosition, size, wxNO_BORDER);
    s->setLog(spec.taper);
    s->setType(skinType);
    s->setBitmapPath("skins");
    s->setValue(1.0f);
    s->setVertical(false);
    s->setLabel(wxString::FromUTF8(spec.label));
    s->setMax(spec.maximum);
    s->setMin(spec.minimum);
    // These read-outs carry their unit in the format, so the unit stays
    // empty. A text without a number ("Class B") is shown as it stands.
    s->setUnit(wxEmptyString);
    s->setValuePrintf(wxString::FromUTF8(spec.format));
    if (spec.tooltip != nullptr)
        s->SetToolTip(wxGetTranslation(wxString::FromUTF8(spec.tooltip)));
    // The label line sits above the track: a row shorter than that line and
    // the whole handle picture would cut the handle off at the bottom.
    const wxSize fitted(size.x, std::max(size.y, s->getBestSizeNow().y));
    s->SetSize(fitted);
    s->SetMinSize(fitted);
    return s;
}

void kwxShowModelEditorSlider(kwxSlider* control, const kwxEditorSlider& core)
{
    if (control == nullptr)
        return;
    const kwxEditorSliderSpec& spec = core.spec();
    const wxString label = wxString::FromUTF8(spec.label);
    bool changed = false;
    if (control->getLabel() != label) {
        control->setLabel(label);
        changed = true;
    }
    if (control->getMin() != spec.minimum || control->getMax() != spec.maximum) {
        // Lower the minimum first: the control swaps limits given the wrong way round.
        control->setMin(std::min(spec.minimum, control->getMin()));
        control->setMax(spec.maximum);
        control->setMin(spec.minimum);
        changed = true;
    }
    if (control->IsEnabled() != core.enabled())
        control->Enable(core.enabled());
    if (control->getValue() != core.getValue() || changed) {
        control->setValue(core.getValue());
        control->Refresh(false);
    }
}

void kwxBindModelEditorScroll(wxEvtHandler* window, int id, const std::function<void(wxScrollEvent&)>& handler)
{
    static const wxEventType kTypes[] = {
        wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
    };
    for (wxEventType type : kTypes)
        window->Bind(wxEventTypeTag<wxScrollEvent>(type), handler, id);
}
