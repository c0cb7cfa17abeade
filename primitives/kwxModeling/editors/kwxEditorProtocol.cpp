/*
 * Looks tweak types up in a fixed table and, when an editor ends, uses the matching row to decide
 * whether the module is unprepared and prepared again.
 */
#include "kwxEditorProtocol.h"

#include "II_miscCoreAccess.h"
#include "kwxTweakList.h"

namespace {
const kwxTweakEditorKind kKinds[] = {
    {kwxTweakList::kTransformer, "TweakModuleTransformer", "Audio transformer", true},
    {kwxTweakList::kFeedback, "TweakModuleNFB", nullptr, true},
    {kwxTweakList::kPowerSupply, "TweakModulePowerSupply", "Power supply", true},
    {kwxTweakList::kTonestack, "TweakModuleTonestack", nullptr, true},
    {kwxTweakList::kLevelFloat, "TweakModuleDB", nullptr, false},
    {kwxTweakList::kLevelDouble, "TweakModuleDB", nullptr, false},
    {kwxTweakList::kCabinetBox, "TweakModuleCabinetBox", "Cabinet size", true},
    {kwxTweakList::kSpeakers, "TweakModuleSpeakers", "Speakers", true},
    {kwxTweakList::kMicrophone, "TweakModuleMiking", "Microphone", true},
};
} // namespace

// The result points into the static table, so it stays valid and is not the caller's to free.
const kwxTweakEditorKind* kwxFindTweakEditor(int type)
{
    for (const kwxTweakEditorKind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

bool kwxTweakTypeReprepares(int type)
{
    // A type without a row counts as false, so its editor leaves the module running undisturbed.
    const kwxTweakEditorKind* k = kwxFindTweakEditor(type);
    return k != nullptr && k->reprepares;
}

void kwxEndTweakEditor(kwxTweakEditorCore& editor, kwxEditorEnd how, II_miscCoreAccess* module)
{
    // The editor must write its record first, since the prepare below is what brings the edited
    // values into the running model.
    editor.end(how);
    if (module != nullptr && kwxTweakTypeReprepares(editor.tweakType())) {
        module->unprepare();
        module->prepare();
    }
}
