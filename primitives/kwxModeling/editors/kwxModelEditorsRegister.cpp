/*
 * Opens the filter, tube and signal editors for entries of the tweak overview. Registration ties
 * each entry type to a function that builds the dialog on the stack, gives it the module and the
 * entry's pointers, and runs it modally. These functions read the context's entry without a null
 * test, so callers must supply one.
 */
#include "kwxTweakEditorTable.h"

#include <wx/intl.h>

#include "TweakModuleGenfilter.h"
#include "TweakModuleSignalIO.h"
#include "TweakModuleTubeV2.h"
#include "kwxTweakList.h"
#include "kwxTweakOverview.h"

namespace {
constexpr long kFixed = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
constexpr long kResizable = kFixed | wxRESIZE_BORDER;

// A caption from the overview table wins; the entry's own label is used when the table has none
// for this type.
wxString captionOf(const kwxTweakEditorContext& c)
{
    const kwxOverviewEditor row = kwxOverviewEditorOf(c.entry->type);
    if (row.caption != nullptr)
        return wxString::FromUTF8(row.caption);
    return wxString::FromUTF8(c.entry->label.c_str());
}

template <typename T, int Q>
void openFilter(kwxTweakEditorContext& c)
{
    TweakModuleGenfilter editor(c.parent, wxID_ANY, captionOf(c), wxDefaultPosition, wxSize(400, 300), kResizable);
    editor.setEngine(c.module);
    // The entry's pointers are untyped and the casts unchecked, so T and Q must match what was
    // stored. A kFilterFloat entry therefore has to carry a kwxcGenfilter<float, 0>.
    editor.setStruct(static_cast<GENFILTER_SET*>(c.entry->record), static_cast<kwxcGenfilter<T, Q>*>(c.entry->processor),
                     c.entry->instances, c.entry->argument);
    editor.ShowModal();
}

void openTube(kwxTweakEditorContext& c)
{
    TweakModuleTubeV2 editor(c.parent, wxID_ANY, captionOf(c), wxDefaultPosition, wxSize(400, 300), kFixed);
    editor.setStruct(static_cast<TUBE_SET*>(c.entry->record), c.module, static_cast<II_kwxcTube*>(c.entry->processor),
                     c.entry->instances, c.entry->argument);
    editor.ShowModal();
}

void openSignalIO(kwxTweakEditorContext& c)
{
    // wxGetTranslation returns the text itself when no translation exists, so a label used as
    // caption still shows.
    TweakModuleSignalIO editor(c.parent, wxID_ANY, wxGetTranslation(captionOf(c)), wxDefaultPosition,
                               wxSize(400, 300), kResizable);
    editor.setEngine(c.module);
    editor.setStruct(static_cast<SIGNALIO_SET*>(c.entry->record), static_cast<II_kwxcSignalIO*>(c.entry->processor));
    editor.ShowModal();
}
} // namespace

void kwxRegisterModelEditors()
{
    kwxRegisterTweakEditor(kwxTweakList::kFilterFloat, &openFilter<float, 0>);
    kwxRegisterTweakEditor(kwxTweakList::kFilterDouble, &openFilter<double, 1>);
    kwxRegisterTweakEditor(kwxTweakList::kTube, &openTube);
    kwxRegisterTweakEditor(kwxTweakList::kSignalIO, &openSignalIO);
}
