#pragma once
// Base of every processing module. It owns the on/off switch (parameter 114),
// dispatches parameter reads and writes to the module's On... hooks under the
// engine lock, writes and reads the preset block around the module's own record,
// prepares and unprepares, fades a freshly prepared module in, offers a 2:1
// decimator, and checks the module's guard words. T/Q: <float, 0> for the
// real-time engine, <double, 1> for the quality engine.
#include "II_miscCoreAccess.h"
#include "II_miscModuleEngine.h"
#include "kwxSafeStorage.h"

#include <atomic>
#include <cstdint>
#include <wx/string.h>

class kwxGenericGUI;
class kwxModulePanel;
class kwxTextFile;
class wxPoint;
template <typename T, int Q>
class kwxcHalfBandFilter;

// A module writes this into each guard word it places between its members.
constexpr std::uint32_t KWX_GUARD_BYTES = 0xCCFDFEFAu;

// Preset block types: 10 is written, 11 comes from older programs.
constexpr int KWX_PRESET_TYPE_CURRENT = 10;
constexpr int KWX_PRESET_TYPE_OLD = 11;

// The on/off switch of every module, handled by the base.
constexpr int KWX_PARAM_ENABLE = 114;

template <typename T, int Q>
class kwxcModuleCore : public II_miscCoreAccess
{
public:
    explicit kwxcModuleCore(II_miscModuleEngine* engine);
    kwxcModuleCore(const kwxcModuleCore&) = delete;
    kwxcModuleCore& operator=(const kwxcModuleCore&) = delete;

    // --- II_miscCoreAccess (getName and getCategory are the module's) ---
    int isSplitterModule() override;
    bool isEnabled() override;
    void enable(bool on) override;
    bool paramToCore(int id, float value) override;
    bool paramToCore(int id, int value) override;
    bool paramToCore(int id, bool value) override;
    bool paramToCore(int id, const wxString& value) override;
    bool paramToCore(int id, const float* values, int count) override;
    bool paramFromCore(int id, float& value) override;
    bool paramFromCore(int id, int& value) override;
    bool paramFromCore(int id, bool& value) override;
    bool paramFromCore(int id, wxString& value) override;
    bool paramFromCore(int id, float* values, int count) override;
    int getPresetSize(int type) override;
    char* getPreset(int type) override;
    bool resetPreset() override;
    bool setPreset(char* block, int size, int type) override;
    void prepare() override;
    void unprepare() override;
    // The base's own filter memories, then the module's OnClearState.
    void clearProcessingState();
    bool isPrepared() override;
    void unSetPanel() override;
    int getCurrentProcessingChannels() override;
    void setCurrentProcessingChannels(int channels) override;
    int setupTweakableList(tweakModuleDialog* dialog) override;
    void setupTweakableItem(TweakModuleGenfilter* editor, int index) override;
    void setupTweakableItem(TweakModuleCabinetBox* editor, int index) override;
    void setupTweakableItem(TweakModuleSpeakers* editor, int index) override;
    void setupTweakableItem(TweakModuleMiking* editor, int index) override;
    void setupTweakableItem(TweakModuleTubeV2* editor, int index) override;
    void setupTweakableItem(TweakModuleTonestack* editor, int index) override;
    float getPowerSupplyLevel() override;
    float getSampleRate() override;
    void doSkipProcessing() override;
    void dontSkipProcessing() override;
    void enterGUISection() override;
    void leaveGUISection() override;
    void processSamples32bit(float** channels, int frames, int channelCount) override;
    void processSamples64bit(double** channels, int frames, int channelCount) override;
    wxString prefersDefaultCabinet() override;
    bool doesAcceptDefaultCabinets() override;
    void loadDefaultCabinet(const wxString& name) override;
    void refreshGUI() override;

    // --- the base's own virtual operations ---
    // Fades the module's input (input true) or output in after prepare, over
    // 100 ms of the processing rate. Called by the engine around processSamples.
    virtual void fadeInStreamIfNeeded(kwxSafeStorage<T>* channels, int frames, int channelCount,
                                      bool input);
    // Frees the base's buffers and filters; does not unprepare or touch the panel.
    virtual ~kwxcModuleCore();
    // Second construction step, run by whoever created the module.
    virtual void postCtor();
    virtual void OnPrepare();
    virtual void OnUnprepare();
    // Puts the module's signal memories (histories, phases, envelopes, tails)
    // back where a new module has them. What they hold belongs to the rate
    // they were made at, so the engine clears them between unprepare and
    // prepare when the rate changes, on the preparing thread with processing
    // held off; buffers that unprepare freed may be missing.
    virtual void OnClearState();
    // The module creates its panel inside the main GUI.
    virtual kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) = 0;
    // In-place processing of frames samples of channelCount (1 or 2) channels.
    virtual void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount);
    // Two-input processing of the merge point of the splitter paths.
    virtual void processSamplesFX(kwxSafeStorage<T>* pathA, kwxSafeStorage<T>* pathB,
                                  kwxSafeStorage<T>* main, int frames, int channelCount);
    virtual void OnProcessMidiMessage(unsigned char status, unsigned char data1, unsigned char data2);
    // Applies size bytes of record data; null and 0 apply the defaults.
    virtual bool OnSetPreset(char* data, int size) = 0;
    virtual bool acceptsSmallerPresets();
    virtual int OnGetPresetSize() = 0;
    virtual bool OnAcceptsPresetWithSize(int dataSize);
    // A new[] copy of the record; the base frees it.
    virtual char* OnGetPreset() = 0;
    // The float/int/bool hook uses the value matching the parameter's kind.
    virtual bool OnParamToCore(int id, float f, int i, bool b);
    virtual bool OnParamToCore(int id, const wxString& s);
    virtual bool OnParamFromCore(int id, float& f, int& i, bool& b);
    virtual bool OnParamFromCore(int id, wxString& s);
    virtual bool OnParamFromCore(int id, float* values, int count);
    virtual int OnDefaultProcessingChannels();

    // --- non-virtual ---
    // Asks acceptsPresetWithSize before setPreset; false for a block whose
    // record data is longer than the module's.
    bool acceptsPresetWithSize(int size, int type);
    void destroyGUI();
    kwxModulePanel* getGUI(kwxGenericGUI* gui);
    // The panel as it is now (null when none exists), never making one.
    kwxModulePanel* currentPanel() const { return panel; }
    // Logs and reports each corrupt guard word; true when all are intact.
    bool checkGuardBytes(const wxString& when);
    // 2:1 decimation of one channel in place; returns the output count.
    int sampleDown2(T* samples, int count, int channel);
    // Measures the module for the performance file; returns the stereo figure
    // in microseconds per frame.
    double benchmark(kwxTextFile* file);
    II_miscModuleEngine* getEngine() const { return engine; }
    // Largest block the engine hands over until it prepares again.
    int getMaximumBlockFrames();

    // Developer controls of the module panel bind to these.
    bool debugSwitch = false;
    float tweakAdjust = 1.0f;

protected:
    // Guard words of the module; null when unused. The module points them at
    // words between its member groups holding KWX_GUARD_BYTES.
    std::uint32_t* pCheckGuardBytes00 = nullptr;
    std::uint32_t* pCheckGuardBytes01 = nullptr;
    std::uint32_t* pCheckGuardBytes02 = nullptr;
    std::uint32_t* pCheckGuardBytes03 = nullptr;
    std::atomic<bool> prepared{false}; // between prepare and unprepare
    kwxModulePanel* panel = nullptr;   // null until the panel exists

    bool inputFadeActive = false;  // RT: input fade-in running
    bool outputFadeActive = false; // RT: output fade-in running
    T inputFadeGain = 0;           // RT: 0 ... 1
    T outputFadeGain = 0;          // RT: 0 ... 1
    kwxcHalfBandFilter<T, Q>* upFilter = nullptr;   // the modules' 1:2 step
    kwxcHalfBandFilter<T, Q>* downFilter = nullptr; // sampleDown2
    T downCarry[2] = {0, 0};             // RT: input kept by sampleDown2
    T upHeld[2] = {0, 0};                // RT: sample kept by the 1:2 step
    bool downPending[2] = {true, true};  // RT: downCarry holds a sample
    bool upPending[2] = {false, false};  // RT: upHeld holds a sample
    kwxSafeStorage<T> channelStorage[2]; // buffers for blocks from outside

    II_miscModuleEngine* engine;           // owns the module; never null
    std::atomic<bool> enabled{true};       // parameter 114
    std::atomic<int> processingChannels{2}; // 1 (mono) or 2

private:
    template <typename S>
    void processOutside(S** channels, int frames, int channelCount);
    int corruptGuardWords(); // logs each bad word, returns how many
    void reportCorruptGuardBytes(const wxString& when);
};

extern template class kwxcModuleCore<float, 0>;
extern template class kwxcModuleCore<double, 1>;
