#pragma once
// The module that starts path A of a split chain. It passes blocks through
// unchanged: its position in the chain is what the engine acts on. It stores
// the merge panel's settings (mix, pans, invert) and hands them back through
// its own parameters each time it is prepared.
#include "kwxCrackers.h"
#include "kwxcModuleCore.h"

struct PRESET_UTL_SPLITTER
{
    float32le mix;       // parameter 141, 0 ... 100
    float32le panA;      // parameter 230
    float32le panB;      // parameter 231
    boolxe invert;       // parameter 19
    int32le reserved[16];
};
static_assert(sizeof(PRESET_UTL_SPLITTER) == 80);

constexpr int KWX_PARAM_SPLIT_MIX = 141;
constexpr int KWX_PARAM_SPLIT_PAN_A = 230;
constexpr int KWX_PARAM_SPLIT_PAN_B = 231;
constexpr int KWX_PARAM_SPLIT_INVERT = 19;

template <typename T, int Q>
class utl_splitter_a : public kwxcModuleCore<T, Q>
{
public:
    explicit utl_splitter_a(II_miscModuleEngine* engine);
    ~utl_splitter_a() override;

    const char* getName() override;
    int getCategory() override;
    int isSplitterModule() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;

    // Factories for the module registry.
    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    PRESET_UTL_SPLITTER preset;

protected:
    kwxModulePanel* createPanel(kwxGenericGUI* gui, wxPoint& position, bool isB);
    void setDefaults();
};

extern template class utl_splitter_a<float, 0>;
extern template class utl_splitter_a<double, 1>;
