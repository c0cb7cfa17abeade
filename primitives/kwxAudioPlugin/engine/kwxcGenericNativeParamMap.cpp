// The automation map's upkeep: entries follow every chain edit (renumbering in
// place, never reordering), and each module's mappable parameters are found by
// asking it with the typed query of the parameter's kind.
#include "kwxcGenericNative.h"

#include "kwxEngineLockHold.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

// The query's return value is the answer; the value read into v is thrown away. The type of v
// picks the overload, so each kind needs its own local variable.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::moduleHasParam(Module* module, int id)
{
    switch (paramInfo.kind(id)) {
    case KWX_PARAM_KIND_INT: {
        int v = 0;
        return module->paramFromCore(id, v);
    }
    case KWX_PARAM_KIND_FLOAT: {
        float v = 0.0f;
        return module->paramFromCore(id, v);
    }
    case KWX_PARAM_KIND_BOOL: {
        bool v = false;
        return module->paramFromCore(id, v);
    }
    // An id of another kind counts as absent, and the module is not asked.
    default:
        return false;
    }
}

// Same test for the chain header, which owns the entries with a negative iModule; only
// verifyParamMap asks it here.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::headerHasParam(int id)
{
    switch (paramInfo.kind(id)) {
    case KWX_PARAM_KIND_INT: {
        int v = 0;
        return paramFromCoreDefault(id, v);
    }
    case KWX_PARAM_KIND_FLOAT: {
        float v = 0.0f;
        return paramFromCoreDefault(id, v);
    }
    case KWX_PARAM_KIND_BOOL: {
        bool v = false;
        return paramFromCoreDefault(id, v);
    }
    default:
        return false;
    }
}

// Keeps one entry per module and id pair by searching before it appends. It neither locks nor
// rebuilds the MIDI lookup: enumerateParamMap does both around the whole run.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::addOrResetMapEntry(kwxAutoParamList& map, int module, int id)
{
    for (AUTO_PARAMETER_MAP& e : map) {
        if (e.iModule == module && e.iParamId == id) {
            // Enumeration makes the entry fresh: its MIDI assignment is dropped.
            // Chain edits only enumerate indices that hold no entries, so no
            // learned assignment is lost through them.
            e.iMidiStatus = -1;
            e.iMidiByteA = -1;
            KWX_LOG(ULX_LOG_VERBOSE, "Updating mappable parameter. Module %d, Param %d.", module, id);
            return;
        }
    }
    // -1 in both MIDI fields means no assignment yet.
    map.push_back(AUTO_PARAMETER_MAP{module, id, -1, -1});
    KWX_LOG(ULX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", module, id);
}

// Position -1 enumerates the whole chain, any other value just that index; an index outside the
// chain adds nothing. Header parameters are not added here.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::enumerateParamMap(kwxAutoParamList& map, ModuleChain& chain, int position)
{
    kwxEngineLockHold hold(engineLock); // the chain's modules are asked
    for (int i = 0; i < static_cast<int>(chain.size()); ++i) {
        if (position != -1 && position != i)
            continue;
        for (int id = 0; id < kEnumeratedParams; ++id)
            if (moduleHasParam(chain[static_cast<std::size_t>(i)], id))
                addOrResetMapEntry(map, i, id);
    }
    // Rebuilt once after all additions, and from automationMap rather than from the map argument.
    rebuildMidiLookup();
}

// The chain must already hold the new module at position, because it is asked for its parameters
// there. With position 1, entries of modules 0, 1, 2 become 0, 2, 3, then index 1 is enumerated.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::insertModuleParamMap(kwxAutoParamList& map, ModuleChain& chain, int position)
{
    kwxEngineLockHold hold(engineLock); // the chain's modules are asked
    // Shifting comes first: otherwise enumeration would find the old module's entries at this
    // index and reset their MIDI assignments.
    for (AUTO_PARAMETER_MAP& e : map)
        if (e.iModule >= position)
            ++e.iModule;
    enumerateParamMap(map, chain, position);
}

// Position -1 empties the list, header entries included. Otherwise the removed module's entries go
// and later ones close the gap: with position 1, modules 0, 1, 2, 3 leave 0, 1, 2. The chain is
// not consulted, only the indices.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::clearParamMap(kwxAutoParamList& map, ModuleChain&, int position)
{
    kwxEngineLockHold hold(engineLock); // the chain's modules are asked
    KWX_SCOPE("clearParamMap");
    if (position == -1) {
        map.clear();
        rebuildMidiLookup();
        return;
    }
    for (auto it = map.begin(); it != map.end();) {
        if (it->iModule == position) {
            // erase already yields the next entry, so the increment below must be skipped.
            it = map.erase(it);
            continue;
        }
        if (it->iModule > position)
            --it->iModule;
        ++it;
    }
    rebuildMidiLookup();
}

// MIDI assignments travel with their module. Moving 1 to 3 turns modules 1, 2, 3 into 3, 1, 2;
// moving 3 to 1 turns them into 2, 3, 1.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::moveParamMap(kwxAutoParamList& map, ModuleChain&, int from, int to)
{
    kwxEngineLockHold hold(engineLock); // the chain's modules are asked
    constexpr int kMarked = -10;
    if (from == to)
        return;
    // The moved entries are parked on a negative index that the shift below passes over. Written
    // straight to 3 in a move from 1 to 3, they would be shifted down to 2 with the others.
    for (AUTO_PARAMETER_MAP& e : map)
        if (e.iModule == from)
            e.iModule = kMarked;
    for (AUTO_PARAMETER_MAP& e : map) {
        if (from < to && e.iModule > from && e.iModule <= to)
            --e.iModule;
        else if (from > to && e.iModule >= to && e.iModule < from)
            ++e.iModule;
    }
    for (AUTO_PARAMETER_MAP& e : map)
        if (e.iModule == kMarked)
            e.iModule = to;
    rebuildMidiLookup();
}

// Unlike enumeration, this leaves existing entries and their assignments untouched: it warns about
// those without an owner and appends the missing ones unassigned.
template <typename T, int Q>
void kwxcGenericNative<T, Q>::verifyParamMap(kwxAutoParamList& map, ModuleChain& chain)
{
    kwxEngineLockHold hold(engineLock); // the chain's modules are asked
    KWX_SCOPE("verifyParamMap");
    const int length = static_cast<int>(chain.size());
    for (const AUTO_PARAMETER_MAP& e : map) {
        bool has = false;
        // Entries from stored programs may point anywhere: only real owners are asked.
        if (e.iModule < 0)
            has = headerHasParam(e.iParamId);
        else if (e.iModule < length)
            has = moduleHasParam(chain[static_cast<std::size_t>(e.iModule)], e.iParamId);
        if (!has)
            KWX_LOG(ULX_LOG_WARNING, "Mapping %d in module %d is no longer mappable. Old preset?", e.iParamId,
                    e.iModule);
    }
    // Second pass, from the modules to the list: each parameter a module answers for gets an entry
    // if it has none. Header parameters are not filled in.
    for (int m = 0; m < length; ++m) {
        for (int id = 0; id < kEnumeratedParams; ++id) {
            if (!moduleHasParam(chain[static_cast<std::size_t>(m)], id))
                continue;
            bool present = false;
            for (const AUTO_PARAMETER_MAP& e : map)
                if (e.iModule == m && e.iParamId == id) {
                    present = true;
                    break;
                }
            if (!present) {
                map.push_back(AUTO_PARAMETER_MAP{m, id, -1, -1});
                KWX_LOG(ULX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", m, id);
            }
        }
    }
    rebuildMidiLookup();
}

// ---- accessors for the MIDI learn dialog ----

template <typename T, int Q>
kwxAutoParamList* kwxcGenericNative<T, Q>::getAutoParamList()
{
    // The live list, not a copy, so later chain edits show through this pointer.
    return &automationMap;
}

// Gives an empty string when the id has no record or the record has no name. The position must
// refer to an entry, not to the end of the list.
template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getAutoParameterName(kwxAutoParamPosition entry)
{
    kwxEngineLockHold hold(engineLock);
    const AUTO_PARAMETER_INFO* info = paramInfo.get(entry->iParamId);
    if (info == nullptr || info->szName == nullptr)
        return wxString();
    return wxString::FromUTF8(info->szName);
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getAutoParameterValue(int)
{
    return 0.0f;
}

// Both values are -1 for an unassigned entry. Assignments made by createNewMidiMap carry no
// channel: a status of 0x93 is stored, and returned here, as 0x90.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getAutoParamMidiMap(kwxAutoParamPosition entry, int& status, int& dataByte)
{
    kwxEngineLockHold hold(engineLock);
    status = entry->iMidiStatus;
    dataByte = entry->iMidiByteA;
    return true;
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getAutoParamSubModuleName(kwxAutoParamPosition entry)
{
    kwxEngineLockHold hold(engineLock);
    if (entry->iModule < 0)
        return wxString("Chain header");
    // A stored program may name a module beyond the chain; it gets an empty name instead of an
    // out-of-range access.
    if (entry->iModule >= static_cast<int>(moduleChain.size()))
        return wxString();
    const char* name = moduleChain[static_cast<std::size_t>(entry->iModule)]->getName();
    return name != nullptr ? wxString::FromUTF8(name) : wxString();
}

// The raw zero-based chain index, negative for the header and not checked against the chain
// length.
template <typename T, int Q>
int kwxcGenericNative<T, Q>::getAutoParamSubModuleNumber(kwxAutoParamPosition entry)
{
    kwxEngineLockHold hold(engineLock);
    return entry->iModule;
}

// The member templates above are defined in this source file, so their code for both engine types
// is generated here; another combination would need its own line.
template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
