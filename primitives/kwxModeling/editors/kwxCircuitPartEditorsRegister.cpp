/*
 * Fills the tweak editor table with one handler per circuit-part type code, each a lambda that
 * opens a modal dialog on the entry in its context. A handler builds the dialog on the stack,
 * hands it the entry's data through setStruct, then blocks in ShowModal until the dialog closes.
 * The dialogs receive raw pointers out of the entry, so the data behind them must stay alive until
 * ShowModal returns. No handler here unprepares or prepares the module.
 */
#include "kwxTweakEditorTable.h"

#include <wx/intl.h>

#include "TweakModuleCabinetBox.h"
#include "TweakModuleDB.h"
#include "TweakModuleMiking.h"
#include "TweakModuleNFB.h"
#include "TweakModulePowerSupply.h"
#include "TweakModuleSpeakers.h"
#include "TweakModuleTonestack.h"
#include "TweakModuleTransformer.h"
#include "kwxTweakList.h"

namespace {

// The entry's label, or the fixed caption when it has none.
wxString captionOf(const kwxTweakEditorContext& c, const char* fallback)
{
    // A missing entry and an empty label both lead to the fallback. A label is shown as it stands,
    // while the fallback goes through translation.
    if (c.entry != nullptr && !c.entry->label.empty())
        return wxString::FromUTF8(c.entry->label);
    return wxGetTranslation(fallback);
}

// The cast is unchecked, so the Record named in a registration must match what entries of that
// type code point to. Without an entry the dialog's setStruct gets null.
template <typename Record>
Record* recordOf(const kwxTweakEditorContext& c)
{
    return c.entry != nullptr ? static_cast<Record*>(c.entry->record) : nullptr;
}

const wxSize kSize(400, 300);

} // namespace

void kwxRegisterCircuitPartEditors()
{
    kwxRegisterTweakEditor(kwxTweakList::kTransformer, [](kwxTweakEditorContext& c) {
        TweakModuleTransformer dialog(c.parent, wxID_ANY, _("Audio transformer"), wxDefaultPosition, kSize);
        dialog.setStruct(recordOf<TRANSFORMER_SET>(c));
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kFeedback, [](kwxTweakEditorContext& c) {
        TweakModuleNFB dialog(c.parent, wxID_ANY, captionOf(c, "Feedback loop (NFB)"), wxDefaultPosition, kSize);
        // The record is a bare float32le, not a struct, and this is the one editor here that is
        // also given the module.
        dialog.setStruct(recordOf<float32le>(c), c.module);
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kPowerSupply, [](kwxTweakEditorContext& c) {
        TweakModulePowerSupply dialog(c.parent, wxID_ANY, _("Power supply"), wxDefaultPosition, kSize);
        dialog.setStruct(recordOf<RECTIFIER_SET>(c));
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kTonestack, [](kwxTweakEditorContext& c) {
        TweakModuleTonestack dialog(c.parent, wxID_ANY, captionOf(c, "Tonestack"), wxDefaultPosition, kSize);
        dialog.setStruct(recordOf<TONESTACK_SET>(c));
        dialog.ShowModal();
    });
    // Level: the gain array is the entry's processor, the compensation array
    // its second record, one entry per instance.
    kwxRegisterTweakEditor(kwxTweakList::kLevelFloat, [](kwxTweakEditorContext& c) {
        // Without an entry setStruct is skipped, but the dialog still opens.
        TweakModuleDB dialog(c.parent, wxID_ANY, captionOf(c, "Level"), wxDefaultPosition, kSize);
        if (c.entry != nullptr)
            dialog.setStruct(static_cast<float32le*>(c.entry->record), static_cast<float*>(c.entry->processor),
                             static_cast<float*>(c.entry->record2), c.entry->instances);
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kLevelDouble, [](kwxTweakEditorContext& c) {
        TweakModuleDB dialog(c.parent, wxID_ANY, captionOf(c, "Level"), wxDefaultPosition, kSize);
        // Only the two arrays are double here; the stored record stays a float32le. Swapping the
        // two level handlers would read the arrays at the wrong element width.
        if (c.entry != nullptr)
            dialog.setStruct(static_cast<float32le*>(c.entry->record), static_cast<double*>(c.entry->processor),
                             static_cast<double*>(c.entry->record2), c.entry->instances);
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kCabinetBox, [](kwxTweakEditorContext& c) {
        TweakModuleCabinetBox dialog(c.parent, wxID_ANY, _("Cabinet size"), wxDefaultPosition, kSize);
        dialog.setStruct(recordOf<CABINETBOX_SET>(c));
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kSpeakers, [](kwxTweakEditorContext& c) {
        TweakModuleSpeakers dialog(c.parent, wxID_ANY, _("Speakers"), wxDefaultPosition, kSize);
        // The meaning of record2 depends on the type code: a speaker model here, a compensation
        // array for the level editors.
        dialog.setStruct(recordOf<CABINETBOX_SET>(c),
                         c.entry != nullptr ? static_cast<SPEAKER_MODEL_SET*>(c.entry->record2) : nullptr);
        dialog.ShowModal();
    });
    kwxRegisterTweakEditor(kwxTweakList::kMicrophone, [](kwxTweakEditorContext& c) {
        TweakModuleMiking dialog(c.parent, wxID_ANY, _("Microphone"), wxDefaultPosition, kSize);
        dialog.setStruct(recordOf<MIKING_SET>(c));
        dialog.ShowModal();
    });
}
