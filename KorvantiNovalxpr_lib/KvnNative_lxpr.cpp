/*
 * Supplies the edition-specific answers that the base engine asks for through virtual calls:
 * names, program tags, and the module categories and stock. Both load methods fill containers
 * inherited from the base and log the resulting size. The destructor hands the inherited
 * automation map and module chain back for deletion before the base destructor runs.
 */
#include "KvnNative_lxpr.h"

#include "KvnModuleStock.h"
#include "ulxLog.h"

#include <cstring>

template <typename T, int Q>
KvnNative_lxpr<T, Q>::KvnNative_lxpr(kwxFormatWrapper* wrapper) : KvnNative<T, Q>(wrapper)
{
    KWX_SCOPE("KvnNative_lxpr");
    this->resetParamTypeInfo();
}

template <typename T, int Q>
KvnNative_lxpr<T, Q>::~KvnNative_lxpr()
{
    KWX_SCOPE("~KvnNative_lxpr");
    // Modules go while every engine layer still exists.
    this->deleteCurrentModules(this->automationMap, this->moduleChain);
}

template <typename T, int Q>
wxString KvnNative_lxpr<T, Q>::OnGetProgramFileSuffix()
{
    return wxString("Kvgprogram");
}

template <typename T, int Q>
const char* KvnNative_lxpr<T, Q>::OnGetVendor()
{
    return "Tarvex Electronics";
}

template <typename T, int Q>
const char* KvnNative_lxpr<T, Q>::OnGetEffectName()
{
    return "Korvanti LXPR";
}

template <typename T, int Q>
void KvnNative_lxpr<T, Q>::OnPostCtor()
{
}

template <typename T, int Q>
const char* KvnNative_lxpr<T, Q>::getEditionFileformatTag()
{
    return "QZ2a";
}

template <typename T, int Q>
bool KvnNative_lxpr<T, Q>::isAcceptableEditionFileformatTag(const char* tag)
{
    // Compares four bytes only, so a tag needs no terminator and whatever follows is ignored:
    // "QZ3a" and "QZ3a1" both pass, while "QZ3" and null fail.
    if (tag == nullptr)
        return false;
    // A zero byte ends the comparison early, so a short text never matches.
    return std::strncmp(tag, "QZ2a", 4) == 0 || std::strncmp(tag, "QZ3a", 4) == 0;
}

template <typename T, int Q>
void KvnNative_lxpr<T, Q>::LoadModuleCoreCategories()
{
    kvnLoadCategories(this->moduleCategories);
    KWX_LOG(ULX_LOG_VERBOSE, "Loaded categories: %d", static_cast<int>(this->moduleCategories.size()));
}

template <typename T, int Q>
void KvnNative_lxpr<T, Q>::LoadModuleCoreList()
{
    kvnLoadModuleStock(this->moduleStock);
    KWX_LOG(ULX_LOG_VERBOSE, "Loaded module cores: %d", static_cast<int>(this->moduleStock.size()));
}

// These two instantiations match the extern declarations in the header; another precision pair
// needs a line in both places to link.
template class KvnNative_lxpr<float, 0>;
template class KvnNative_lxpr<double, 1>;
