/*
 * Finds the filter behind a module's numbered item and opens the matching editor on it.
 * kvnFilterItemOf tries each supported module class in both precisions until one fills the entry;
 * kvnOpenFilterEditor adds the caption and passes entry, module and engine to the editor table.
 */
#include "kvnPanelsB.h"

#include "II_miscCoreAccess.h"
#include "fx_gr8.h"
#include "kwxModulePanel.h"
#include "kwxTweakEditorTable.h"
#include "kwxTweakList.h"
#include "reverb_2.h"

namespace {

template <typename T, int Q>
bool reverbItem(II_miscCoreAccess* core, int item, TWEAK_PARAM& entry)
{
    // The cast fails for another module class and equally for the same class in the other
    // precision, which is why the caller tries both instantiations.
    auto* reverb = dynamic_cast<reverb_2<T, Q>*>(core);
    GENFILTER_SET* record = nullptr;
    kwxcGenfilter<T, Q>* filter = nullptr;
    if (reverb == nullptr || !reverb->tweakableItem(item, record, filter))
        return false;
    // Cleared only after the item is known to be good, so a failed attempt leaves the caller's
    // entry untouched.
    entry = TWEAK_PARAM();
    entry.type = Q == 0 ? kwxTweakList::kFilterFloat : kwxTweakList::kFilterDouble;
    entry.record = record;
    entry.processor = filter;
    entry.instances = 1;
    entry.argument = 0; // every field of the editor free
    return true;
}

template <typename T, int Q>
bool equaliserItem(II_miscCoreAccess* core, int item, TWEAK_PARAM& entry)
{
    auto* eq = dynamic_cast<fx_gr8<T, Q>*>(core);
    const TWEAK_PARAM* band = eq != nullptr ? eq->bandTweak(item) : nullptr;
    if (band == nullptr)
        return false;
    entry = *band; // the band gain stays with the panel's slider: locked and marked
    return true;
}

} // namespace

bool kvnFilterItemOf(II_miscCoreAccess* core, int item, TWEAK_PARAM& entry)
{
    if (core == nullptr)
        return false;
    // The chain stops at the first match; a reverb given an item it refuses matches none of the
    // others and ends in false.
    return reverbItem<float, 0>(core, item, entry) || reverbItem<double, 1>(core, item, entry) ||
           equaliserItem<float, 0>(core, item, entry) || equaliserItem<double, 1>(core, item, entry);
}

bool kvnOpenFilterEditor(kwxModulePanel* panel, int item, const wxString& caption)
{
    if (panel == nullptr)
        return false;
    TWEAK_PARAM entry;
    if (!kvnFilterItemOf(panel->getCore(), item, entry))
        return false;
    entry.label = caption.utf8_string(); // the editor's caption
    // Comes before the open call, which picks the editor by entry.type.
    kwxInstallTweakEditors();
    kwxTweakEditorContext context;
    context.parent = panel;
    // Points at a local, so the entry is valid only until this function returns; the editor must
    // be closed by then.
    context.entry = &entry;
    context.module = panel->getCore();
    context.engine = panel->getEngine();
    return kwxOpenTweakEditor(entry.type, context);
}
