#pragma once
// Level trim and meter: scales the signal by a gain set in dB, meters each
// output channel (instant rise, per-block fall) and holds the input's peak
// for the panel's learn function.
#include "kwxCrackers.h"
#include "kwxcModuleCore.h"

struct PRESET_UTL_LEVELS
{
    float32le levelDb;    // trim in dB (parameter 28)
    int32le reserved[16]; // copied with the record, never read
};
static_assert(sizeof(PRESET_UTL_LEVELS) == 68);

constexpr int KVN_LEVELS_LEVEL = 28;
constexpr int KVN_LEVELS_METER_1 = 129;
constexpr int KVN_LEVELS_METER_2 = 130;
constexpr int KVN_LEVELS_RESET_PEAK = 131;
constexpr int KVN_LEVELS_PEAK = 133;

template <typename T, int Q>
class utl_levels : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kCategory = 6; // "Tools"

    explicit utl_levels(II_miscModuleEngine* engine);
    ~utl_levels() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;

    // dB reading of a linear level: 8.656 ln v, the lowest float for v <= 0.
    static float toDb(float v);

    PRESET_UTL_LEVELS preset;
    T gain = T(0);                 // RT: linear trim
    T meter[2] = {T(0), T(0)};     // RT: output level per channel
    T peak = T(0);                 // RT: largest input sample since the reset
};

extern template class utl_levels<float, 0>;
extern template class utl_levels<double, 1>;
