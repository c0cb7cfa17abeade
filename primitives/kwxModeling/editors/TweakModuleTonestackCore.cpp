/*
 * Maps the record's tone-stack id to a catalogue row and back, with -1 for no row.
 */
#include "TweakModuleTonestackCore.h"

#include "kwxTweakList.h"
#include "kwxcTonestack.h"

void TweakModuleTonestackCore::setStruct(TONESTACK_SET* set)
{
    m_set = set;
    m_selection = set != nullptr ? tonestackRowOfId(set->type) : -1;
}

void TweakModuleTonestackCore::onChoice(int row)
{
    // The range check matters because assimilateStruct indexes the catalogue with this row.
    m_selection = row >= 0 && row < getTonestackNumber() ? row : -1;
}

bool TweakModuleTonestackCore::assimilateStruct()
{
    if (m_set != nullptr && m_selection >= 0)
        m_set->type = tonestackCatalogue[m_selection].id;
    return true;
}

int TweakModuleTonestackCore::tweakType() const
{
    return kwxTweakList::kTonestack;
}

void TweakModuleTonestackCore::end(kwxEditorEnd)
{
    assimilateStruct();
}
