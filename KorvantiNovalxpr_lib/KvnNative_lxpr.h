#pragma once
// The edition engine of Korvanti LXpr, the only engine class the factory
// creates: its module stock and categories, its edition tag for program
// blocks, the suffix of exported programs and the names hosts show.
#include "KvnNative.h"

template <typename T, int Q>
class KvnNative_lxpr : public KvnNative<T, Q>
{
public:
    explicit KvnNative_lxpr(kwxFormatWrapper* wrapper);
    ~KvnNative_lxpr() override;

    wxString OnGetProgramFileSuffix() override;
    const char* OnGetVendor() override;
    const char* OnGetEffectName() override;
    void OnPostCtor() override;
    const char* getEditionFileformatTag() override;
    bool isAcceptableEditionFileformatTag(const char* tag) override;
    void LoadModuleCoreCategories() override;
    void LoadModuleCoreList() override;
};

extern template class KvnNative_lxpr<float, 0>;
extern template class KvnNative_lxpr<double, 1>;
