#pragma once
// Eight-band graphic equaliser: eight second-order sections in series, band 1
// first. A band's control value reaches its filter multiplied by the band's
// boost scale (values of 0 and above) or cut scale (negative values), so equal
// control travel gives each band its own amount of boost and cut. Frequency,
// Q, type and output gain of a band come from its stored filter record.
#include "kwxCrackers.h"
#include "kwxcGenfilter.h"
#include "kwxTweakList.h"
#include "kwxcModuleCore.h"

struct PRESET_FX_GR8
{
    GENFILTER_SET band[8]; // the band-gain word holds the unscaled control value
    float32le boost[8];    // factor for control values of 0 and above
    float32le cut[8];      // factor for negative control values
    int32le reserved[16];  // carried, never read
};
static_assert(sizeof(PRESET_FX_GR8) == 416);

// Band gain is the panel slider's: the editor shows it disabled (0x2) and
// marked "* Through controller" (0x20000).
constexpr int KVN_GR8_TWEAK_FLAGS = 0x2 | 0x20000;

template <typename T, int Q>
class fx_gr8 : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kBands = 8;
    // Parameter identifiers of bands 1 ... 8.
    static constexpr int kFrequencyIds[kBands] = {11, 15, 64, 77, 83, 89, 95, 101};
    static constexpr int kGainIds[kBands] = {12, 16, 65, 78, 84, 90, 96, 102};

    explicit fx_gr8(II_miscModuleEngine* engine);
    ~fx_gr8() override;

    const char* getName() override;
    int getCategory() override;
    int setupTweakableList(tweakModuleDialog* dialog) override;
    void setupTweakableItem(TweakModuleGenfilter* editor, int index) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void OnClearState() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;

    static kwxcModuleCore<float, 0>* allocator_f0(II_miscModuleEngine* engine);
    static kwxcModuleCore<double, 1>* allocator_d1(II_miscModuleEngine* engine);

    // The entry the filter-band editor of band index + 1 is bound to (record,
    // filter, count 1, flags); null outside 0 ... 7.
    const TWEAK_PARAM* bandTweak(int index) const;

    PRESET_FX_GR8 preset;              // owned record; OnGetPreset copies it
    kwxcGenfilter<T, Q> filter[kBands]; // RT: band b + 1 is filter[b]
    kwxTweakList tweakList;            // entry b: band b's record and filter

private:
    void fillTweakList();
    void setDefaults();
    static int bandOfGainId(int id);
    static int bandOfFrequencyId(int id);
};

extern template class fx_gr8<float, 0>;
extern template class fx_gr8<double, 1>;
