#pragma once
// The product engine: adds to the host engine what the Korvanti product
// decides (main GUI and its size, about texts, help file, tweak ability,
// per-module parameter addressing) and fills the parameter-kind table.
#include "kwxcGenericNative.h"

template <typename T, int Q>
class KvnNative : public kwxcGenericNative<T, Q>
{
public:
    static constexpr int kRackUnitPixels = 64;
    static constexpr int kRackWidthPixels = 750;

    explicit KvnNative(kwxFormatWrapper* wrapper);
    ~KvnNative() override;

    wxSize getGUISize() override;
    bool hasModuleTweakAbility() override;
    bool openModuleTweak(kwxModulePanel* panel) override;
    wxString getAboutCopyrights() override;
    wxString getAboutCredits() override;
    wxString getHelpFile() override;
    void OnOpenAbout(wxWindow* parent) override;
    int OnGetMaximumChannels() override;
    bool OnHasSubModules() override;
    kwxGenericGUI* OnCreateGUI(wxWindow* parent) override;
    void OnDestroyGUI() override;
    void OnRefreshGUI() override;
    void OnLoadBank() override;
    void OnLoadProgram() override;
    void LoadModuleCoreCategories() override;
    void LoadModuleCoreList() override;
    void OnPostCtor() override = 0;

    // Fills the parameter-kind table and the host-automation list; once per engine.
    void resetParamTypeInfo();
};

extern template class KvnNative<float, 0>;
extern template class KvnNative<double, 1>;
