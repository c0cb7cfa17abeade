#pragma once
// Stomp-box compressor: a feed-forward design whose one-pole detector follows
// the rectified input and reads a gain from a table of the static curve
// (unity below the threshold, logarithmic knee above it). A make-up gain brings
// a steady level of 0.125 to the chosen output level. Channels are not linked;
// one speed serves attack and release.
#include "kwxCrackers.h"
#include "kwxcModuleCore.h"
#include "kwxcSimpleCompressor.h"

struct PRESET_COMPRESSOR_SIMPLE
{
    SIMPLECOMPRESSOR_SET set; // threshold dB (111), 100 x compression (110), speed ms (262)
    float32le outputLevelDb;  // parameter 113
    int32le reserved[8];      // carried, never read
};
static_assert(sizeof(PRESET_COMPRESSOR_SIMPLE) == 80);

// Parameter identifiers the compressor answers.
constexpr int KVN_COMP_COMPRESSION = 110;
constexpr int KVN_COMP_THRESHOLD = 111;
constexpr int KVN_COMP_OUTPUT_LEVEL = 113;
constexpr int KVN_COMP_GAIN_REDUCTION = 120; // read-only meter
constexpr int KVN_COMP_SPEED = 262;

template <typename T, int Q>
class compressor_simple : public kwxcModuleCore<T, Q>
{
public:
    explicit compressor_simple(II_miscModuleEngine* engine);
    ~compressor_simple() override;

    const char* getName() override;
    int getCategory() override;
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
    int OnDefaultProcessingChannels() override;

    static kwxcModuleCore<float, 0>* allocator_f0(II_miscModuleEngine* engine);
    static kwxcModuleCore<double, 1>* allocator_d1(II_miscModuleEngine* engine);

    // Gain reduction of channel 0 in dB (0 at rest, negative while compressing).
    float gainReductionDb();

    PRESET_COMPRESSOR_SIMPLE preset;   // owned record; OnGetPreset copies it
    T makeupGain = 1;                  // RT: output level over the gain at 0.125
    kwxcSimpleCompressor<T, Q> comp[2]; // RT: detector and table of channels 0 and 1

private:
    void setDefaults();
    // The record as the compressors use it: compression floored at 1.
    SIMPLECOMPRESSOR_SET workingSet() const;
    void setupCompressors(bool resetEnvelope);
    void computeMakeupGain();
};

extern template class compressor_simple<float, 0>;
extern template class compressor_simple<double, 1>;
