#pragma once
// The window side of the model editors' sliders: a skinned slider made from
// an editor core's slider description, and the step that shows what the core's
// slider holds. The core owns the value and the record it writes; the control
// only reports where the user moved it.
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <functional>

#include "kwxEditorSlider.h"

class kwxSlider;
class wxWindow;

// A horizontal borderless slider of skin image set skinType ("skins"),
// labelled, with its range, taper, read-out format and tool tip (translated).
kwxSlider* kwxMakeModelEditorSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, const wxSize& size, int skinType);
// Shows the core slider: its range and label (they change with a tube's kind),
// its value and whether it is enabled.
void kwxShowModelEditorSlider(kwxSlider* control, const kwxEditorSlider& core);

// Binds every scroll event type of the toolkit on window for identifier id.
void kwxBindModelEditorScroll(wxEvtHandler* window, int id, const std::function<void(wxScrollEvent&)>& handler);
