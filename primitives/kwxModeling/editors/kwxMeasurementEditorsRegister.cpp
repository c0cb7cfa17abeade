/*
 * Opens the measurement dialogs, either through the editor table by entry type or directly on a
 * tube stage the caller supplies. Both routes end in openMeasurement, which builds the dialog,
 * gives it the module and any stage, and blocks until it closes. The table route works only after
 * kwxRegisterMeasurementEditors has run.
 */
#include "kwxTweakEditorTable.h"

#include "kwxMeasurementEditors.h"

#include "TweakModuleFrequencyResponse.h"
#include "TweakModuleIR.h"
#include "TweakModuleOscilloscope.h"
#include "TweakModuleThdAnalysis.h"
#include "TweakModuleTransient.h"

namespace {

// Constructed on the stack, measured once before it shows, destroyed when the
// modal loop ends; the scope and transient may be given a tube stage.
template <typename Dialog, typename... Stage>
void openMeasurement(kwxTweakEditorContext& context, const char* caption, Stage... stage)
{
    Dialog dialog(context.parent, wxID_ANY, caption, wxDefaultPosition, wxSize(400, 300),
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // The pack is empty for dialogs that take the module alone and holds one pointer for those
    // that can take a stage. The dialog needs this data before its modal loop starts.
    dialog.set(context.module, stage...);
    dialog.ShowModal();
}

} // namespace

void kwxShowSineWaveResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage)
{
    // openMeasurement reads only the parent and the module, so a context without a tweak entry is
    // enough here.
    kwxTweakEditorContext context;
    context.parent = parent;
    context.module = module;
    openMeasurement<TweakModuleOscilloscope>(context, "Sine wave response", stage);
}

void kwxShowTransientResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage)
{
    kwxTweakEditorContext context;
    context.parent = parent;
    context.module = module;
    openMeasurement<TweakModuleTransient>(context, "Transient response", stage);
}

void kwxRegisterMeasurementEditors()
{
    kwxRegisterTweakEditor(3, [](kwxTweakEditorContext& c) {
        openMeasurement<TweakModuleFrequencyResponse>(c, "Frequency response");
    });
    kwxRegisterTweakEditor(7, [](kwxTweakEditorContext& c) {
        openMeasurement<TweakModuleThdAnalysis>(c, "Harmonic Distortion Analysis");
    });
    kwxRegisterTweakEditor(9, [](kwxTweakEditorContext& c) {
        // The cast gives the null pointer the stage type, so Stage is deduced as in
        // kwxShowSineWaveResponse; a bare nullptr would be deduced as std::nullptr_t.
        openMeasurement<TweakModuleOscilloscope>(c, "Oscilloscope", static_cast<kwxcTube3<float, 0>*>(nullptr));
    });
    kwxRegisterTweakEditor(25, [](kwxTweakEditorContext& c) {
        openMeasurement<TweakModuleTransient>(c, "Transient", static_cast<kwxcTube3<float, 0>*>(nullptr));
    });
    kwxRegisterTweakEditor(17, [](kwxTweakEditorContext& c) { openMeasurement<TweakModuleIR>(c, "Save as IR..."); });
}
