/*
 * Keeps a fixed array of parameter records and a list of the identifiers that hosts may automate.
 * A record is first described, then made automatable, which links the two: the record holds its
 * place in the list, and the list holds the identifier. Lookups by host index go through the list
 * to the record.
 */
#include "kwxParamKindTable.h"

#include "ulxLog.h"

kwxParamKindTable::kwxParamKindTable()
{
    resetDefaults();
}

void kwxParamKindTable::resetDefaults()
{
    for (int id = 0; id < kRecords; ++id) {
        AUTO_PARAMETER_INFO& r = records[id];
        // From 512 up the host index stays 0, which makeAutomatable takes for already automatable;
        // describe() must set it to -1 first.
        r = AUTO_PARAMETER_INFO{};
        if (id < kDescribed) {
            r.fMin = -1.0f;
            r.fMax = -1.0f;
            r.iKind = KWX_PARAM_KIND_FLOAT;
            r.iAutoParameterIndex = -1;
            r.fCachedValue = kUnsetValue;
        }
    }
    automatableIds.clear();
}

AUTO_PARAMETER_INFO* kwxParamKindTable::get(int id)
{
    return (id >= 0 && id < kRecords) ? &records[id] : nullptr;
}

const AUTO_PARAMETER_INFO* kwxParamKindTable::get(int id) const
{
    return (id >= 0 && id < kRecords) ? &records[id] : nullptr;
}

int kwxParamKindTable::kind(int id) const
{
    const AUTO_PARAMETER_INFO* r = get(id);
    return r != nullptr ? r->iKind : KWX_PARAM_KIND_NONE;
}

bool kwxParamKindTable::describe(int id, const char* name, const char* shortName, float min, float max, int kind)
{
    AUTO_PARAMETER_INFO* r = get(id);
    if (r == nullptr)
        return false;
    // Only the pointers are kept, so both strings must outlive the table.
    r->szName = name;
    r->szShortName = shortName;
    r->fMin = min;
    r->fMax = max;
    r->iKind = kind;
    // The list is not touched here, so describe an identifier before making it automatable, not
    // after.
    r->iAutoParameterIndex = -1;
    return true;
}

bool kwxParamKindTable::makeAutomatable(int id)
{
    AUTO_PARAMETER_INFO* r = get(id);
    if (r == nullptr || r->iAutoParameterIndex >= 0)
        return false;
    const int index = automatableCount();
    KWX_LOG(ULX_LOG_VERBOSE, "Making internal parameter %d (%s) automatable. Automatable parameter is %d", id,
            r->szShortName != nullptr ? r->szShortName : "", index);
    // Takes the minimum as described so far; a range written later does not change it.
    r->fCachedValue = r->fMin;
    r->iAutoParameterIndex = index;
    automatableIds.push_back(id);
    return true;
}

int kwxParamKindTable::automatableId(int index) const
{
    if (index < 0 || index >= automatableCount())
        return -1;
    return automatableIds[static_cast<std::size_t>(index)];
}

AUTO_PARAMETER_INFO* kwxParamKindTable::automatableInfo(int index)
{
    // An index out of range becomes identifier -1, for which get() answers null.
    return get(automatableId(index));
}
