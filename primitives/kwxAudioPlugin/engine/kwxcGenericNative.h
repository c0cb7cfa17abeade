#pragma once
// The host engine: the module chain and the stock of module types, chain
// editing, per-block processing (start fade, anti-denormal noise, levels with
// optional normalising, meters, output limiter; fourfold resampling in the
// quality engine), preparation, the automation map's upkeep, the options
// file, host automation with edit gestures, and MIDI maps. The product
// layers above it supply the GUI, the stock and the edition's texts.
//
// T/Q: <float, 0> is the real-time engine at the host rate, <double, 1> the
// quality engine in double precision at four times the host rate.
#include "II_miscModuleEngine.h"
#include "II_miscNativeAccess.h"
#include "INTERNAL_STREAM_INFO.h"
#include "MODULE_CORE_CATEGORIES.h"
#include "MODULE_CORE_INFO.h"
#include "kwxBenchmarkTable.h"
#include "kwxParamKindTable.h"
#include "kwxcDenormalNoise.h"
#include "kwxcOutputLimiter.h"
#include "kwxcQualityResampler.h"
#include "kwxMidiLearnDialog.h"
#include "kwxMidiLookup.h"
#include "kwxGuiThreadPost.h"
#include "ulxLog.h"
#include "kwxPendingValues.h"
#include "kwxPresetTimer.h"
#include "kwxcControlCallback_GN.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>
#include <wx/thread.h>

class kwxFormatWrapper;
template <typename T, int Q>
class kwxcModuleCore;

template <typename T, int Q>
class kwxcGenericNative : public II_miscNativeAccess, public II_miscModuleEngine
{
public:
    using Module = kwxcModuleCore<T, Q>;
    using ModuleChain = std::vector<Module*>;

    static constexpr int kNoThread = static_cast<int>(0xCDCDCDCDu); // audio thread not yet known
    static constexpr int kDefaultMaximumBlock = 4096; // host frames, until the host says otherwise
    static constexpr int kEnumeratedParams = 300;     // identifiers the map enumeration covers
    static constexpr double kOverloadPeak = 100.0;    // raw input peak that stops the chain
    // How long a block polls for the lock held by something other than a rebuild.
    static constexpr std::chrono::nanoseconds kShortHoldGrace{50000};

    explicit kwxcGenericNative(kwxFormatWrapper* wrapper);
    virtual ~kwxcGenericNative();
    kwxcGenericNative(const kwxcGenericNative&) = delete;
    kwxcGenericNative& operator=(const kwxcGenericNative&) = delete;

    // --- II_miscNativeAccess ---
    void postCtor(int forcedBank, int forcedProgram) override;
    kwxGenericGUI* getGUI() override;
    void unreferenceGUI() override;
    bool paramToCoreDefault(int id, float value) override;
    bool paramToCoreDefault(int id, int value) override;
    bool paramToCoreDefault(int id, bool value) override;
    bool paramFromCoreDefault(int id, float& value) override;
    bool paramFromCoreDefault(int id, int& value) override;
    bool paramFromCoreDefault(int id, bool& value) override;
    kwxModulePanel* getChainHeaderGUI() override;
    bool setNullPreset() override;
    bool hasModuleTweakAbility() override;
    bool openModuleTweak(kwxModulePanel* panel) override;
    kwxControlCallback* getControlCallbacks() override;
    int indexOfModuleCore(II_miscCoreAccess* core) override;
    bool moveModule(int from, int to) override;
    void insertModuleLast(int stockIndex) override;
    void deleteModule(II_miscCoreAccess* core) override;
    void replaceModule(II_miscCoreAccess* core, int stockIndex) override;
    void insertModuleAfter(II_miscCoreAccess* core, int stockIndex) override;
    void insertModuleBefore(II_miscCoreAccess* core, int stockIndex) override;
    int getCurrentModuleNumber() override;
    bool prepareProcessing() override;
    bool unprepareProcessing() override;
    void enableLimiter(bool on) override;
    void setMidiAwareGlobally(bool on) override;
    bool isMidiAwareGlobally() override;
    void saveSnapshotOfModules() override;
    // The processor as the benchmark file names it.
    static void getCPUdescription(wxString& name, wxString& identifier, wxString& extra);
    void doSkipProcessing(bool fast, bool fromZero) override;
    void dontSkipProcessing() override;
    kwxModuleCoreInfoList* getAvailableCores() override;
    kwxModuleCategoryList* getAvailableCategories() override;
    int isSplitterModule(int position) override;
    int getCategoryFromId(const wxString& id) override;
    wxCriticalSection* getCriticalSectionGUI() override;
    void createNewMidiMap(int module, int paramId, int status, int dataByte) override;
    bool dialogMidiMap(wxWindow* parent, int module, int paramId) override;
    wxString getProductString() override;
    float getCurrentDacLevelDb() override;
    float getCurrentInputLevelDb() override;
    float getCurrentOutputLevelDb() override;
    float getCurrentLimiting() override;
    bool OnEnableBankSelectionGUI() override;
    void applyAllOptions() override;
    bool selectBank(int bankId) override;
    bool loadProgram(int programId) override;
    int savePresetToBank(const wxString& bankName, int bankId, const wxString& programName,
                         int programId) override;
    bool clearProgram(bool flag) override;
    int getCurrentlySelectedBank() override;
    int getCurrentlySelectedPreset() override;
    bool exportBank() override;
    bool importBank() override;
    bool exportProgram(const wxString& path) override;
    int importProgram(const wxString& path) override;
    void deleteBank(int bankId) override;
    int newBank() override;
    void resetNormalizeInput() override;
    void doNormalizeInput(bool on) override;
    void resetNormalizeOutput() override;
    void doNormalizeOutput(bool on) override;
    bool isLimiterEnabled() override;
    wxString getProgramName() override;
    void setProgramName(const wxString& name) override;
    kwxTextFile* openOptionsFile(bool create) override;
    void closeOptionsFile(kwxTextFile* file) override;
    void setPrefBool(kwxTextFile* file, const wxString& key, bool value) override;
    void setPrefBool(const wxString& key, bool value) override;
    bool getPrefBool(kwxTextFile* file, const wxString& key, bool def) override;
    bool getPrefBool(const wxString& key, bool def) override;
    void setPref(kwxTextFile* file, const wxString& key, unsigned int value) override;
    unsigned int getPref(kwxTextFile* file, const wxString& key, unsigned int def) override;
    void setPref(kwxTextFile* file, const wxString& key, const wxString& value) override;
    wxString getPref(kwxTextFile* file, const wxString& key, const wxString& def) override;
    kwxGenericGUI* createGUI(wxWindow* parent) override;
    kwxModulePanel* getModuleGUI(int position, kwxGenericGUI* gui) override;
    int getCurrentUnitHeight() override;
    bool hasSubModules() override;
    kwxAutoParamList* getAutoParamList() override;
    wxString getAutoParameterName(kwxAutoParamPosition entry) override;
    float getAutoParameterValue(int index) override;
    bool getAutoParamMidiMap(kwxAutoParamPosition entry, int& status, int& dataByte) override;
    wxString getAutoParamSubModuleName(kwxAutoParamPosition entry) override;
    int getAutoParamSubModuleNumber(kwxAutoParamPosition entry) override;
    void processReplacing32bit(float** inputs, float** outputs, int frames) override;
    void processReplacing32bit(float* interleaved, int frames, int channels) override;
    int OnGetMaximumChannels() override;
    const char* OnGetVendor() override;
    const char* OnGetEffectName() override;
    int getAutomatableParameters() override;
    float getExternalSampleRate() override;
    float getInternalSampleRate() override;
    void setExternalSampleRate(float rate) override;
    void setChannels(int channels) override;
    AUTO_PARAMETER_INFO* getAutomatableParameterInfo(int index) override;
    bool automationToHost(int id, float value) override;
    bool automationToHost(int id, bool value) override;
    bool automationToHost(int id, int value) override;
    float getHostAutomationFloat_0_1_Now(int index) override;
    float getHostAutomationFloat_Now(int index) override;
    bool setPluginAutomationFloat_0_1(int index, float value) override;
    bool setPluginAutomationFloat(int index, float value) override;
    void beginEditGesture() override;
    void endEditGesture() override;
    bool setPreset(char* block, int size, bool flag) override;
    bool getPreset(char** block, int* size) override;
    bool setBank(char* block, int size) override;
    bool getBank(char** block, int* size) override;
    void startPresetTimer() override;
    bool testPresetTimerTooClose(int milliseconds) override;
    void setProgramName(char* name) override;
    void getProgramName(char* buffer) override;
    int getProgramsInBank() override;
    const char* getProgramNameIndexed(int index) override;
    int getCurrentProgram() override;
    bool processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) override;
    void OnStartStream() override;
    void OnStopStream() override;
    void SayCPU(float load) override;
    bool isRunningQualityMode() override;
    II_miscCoreAccess* findFirstModule(char* name) override;
    int findFirstFromStock(char* name) override;
    void filterFrameMenu(wxMenuBar* menuBar) override;
    void processCustomMenuCommand(int command) override;
    kwxPresetManager* getPresetManager() override;
    void scheduleFadeWholeChunk(bool fadeIn) override;
    void forcefullyRemoveModuleFromStock(const char* name) override;

    // --- II_miscModuleEngine (the rest is shared with the interface above) ---
    int getProcessingChannelCount() override;
    int getMaximumBlockFrames() override;
    II_miscNativeAccess* getNativeAccess() override;

    // --- the engine's own virtual operations ---
    virtual void OnPostCtor();
    virtual kwxGenericGUI* OnCreateGUI(wxWindow* parent) = 0;
    virtual void OnDestroyGUI() = 0;
    virtual void OnRefreshGUI() = 0;
    // The chain pass over the engine's block buffers; frames at the processing rate.
    virtual bool OnProcessInPlace(int frames);
    virtual bool OnSetPreset(char* block, int size, bool skip);
    virtual bool OnGetPreset(char** block, int* size, bool skip);
    virtual void OnLoadBank();
    virtual void OnLoadProgram();
    // Long name of the parameter at a host-automation index; empty when none.
    virtual wxString getAutoParameterName(int index);
    virtual bool OnHasSubModules();
    virtual bool OnPrepareProcessing();
    virtual bool OnUnprepareProcessing();
    virtual const char* getEditionFileformatTag() = 0;
    virtual bool isAcceptableEditionFileformatTag(const char* tag) = 0;
    // The caller (processMidiMessage) holds the engine lock.
    virtual bool OnProcessMidiMessage(unsigned char status, unsigned char data1, unsigned char data2);
    virtual float OnGetAutoParameterValue(int index);
    virtual void LoadModuleCoreCategories() = 0;
    virtual void LoadModuleCoreList() = 0;

    // --- options and logging ---
    // Starts the session log when "log" or "log once" is set (consuming "log
    // once"); once running it stays. The constructor calls it.
    void startLogging();
    // Checked forms of the option writes: false when the file could not be
    // saved (the void interface forms call these and log a failure).
    bool storePref(kwxTextFile* file, const wxString& key, const wxString& value);
    bool storePrefBool(const wxString& key, bool value);
    // Automation feature available and enabled by the options.
    bool isAutomationOn() const;
    int getConfiguredUnitHeight() const { return configuredUnitHeight.load(); }

    // --- MIDI ---
    // The learn dialog that MIDI goes to while it is shown; null when none.
    kwxMidiLearnDialog* getMidiMapDialog();
    // Brings the per-message index of MIDI assignments up to date with the
    // automation map. The engine's own map edits call it; whoever edits the
    // list handed out by getAutoParamList in place calls it after. Allocates:
    // never from the audio thread.
    void rebuildMidiLookup();

    // --- engine operations (chain editing, levels, preparation) ---
    // A new module of a stock type, neither in the chain nor prepared; null
    // for a bad index or an entry without a factory. askForCabinet: the caller
    // read "auto select cabs" (before taking the engine lock) and it is on.
    Module* createNewModule(int stockIndex, bool askForCabinet);
    // The same by identifier, never asking for a cabinet; null when unknown.
    Module* createNewModule(const char* identifier);
    // Caller holds the engine lock for these two.
    bool injectModuleCoreInList(Module* module, ModuleChain& chain, int position, kwxAutoParamList& map);
    void rejectModuleCoreFromList(ModuleChain& chain, int& position, kwxAutoParamList& map);
    void deleteCurrentModules(kwxAutoParamList& map, ModuleChain& chain);

    // Automation-map upkeep after chain edits.
    void enumerateParamMap(kwxAutoParamList& map, ModuleChain& chain, int position);
    void insertModuleParamMap(kwxAutoParamList& map, ModuleChain& chain, int position);
    void clearParamMap(kwxAutoParamList& map, ModuleChain& chain, int position);
    void moveParamMap(kwxAutoParamList& map, ModuleChain& chain, int from, int to);
    void verifyParamMap(kwxAutoParamList& map, ModuleChain& chain);

    void setChainHeaderLevelDb(double dB, bool input, bool refreshGUI);
    double getChainHeaderLevelDb(bool input);

    // Largest host block the engine processes in one piece; longer blocks are
    // cut into pieces of this length. Takes effect at the next preparation.
    void setMaximumBlockSize(int hostFrames);
    int getMaximumBlockSize() const { return maximumHostBlock.load(); }

    void LoadBenchmarkFile();
    void resetParamTypeAutomatable(int id);

    // True when called on the thread that processed the last block.
    bool callerIsAudioThread() const;

    static void setAutomationFeatureAvailable(bool available);
    static bool isAutomationFeatureAvailable();

    // Read-only views used by the product layers and tests.
    const ModuleChain& getModuleChain() const { return moduleChain; }
    kwxParamKindTable& getParamKindTable() { return paramInfo; }
    const kwxBenchmarkTable& getBenchmarkTable() const { return benchmarkTable; }
    kwxFormatWrapper* getFormatWrapper() const { return formatWrapper; }
    int getSkipCounter() const { return skipCounter.load(); }
    // Blocks given out as silence because the engine lock was taken elsewhere.
    unsigned getMissedBlocks() const { return missedBlocks.load(); }
    int getChannelCount() const { return channelCount.load(); }
    bool isMonoProcessing() const { return monoProcessing.load(); }
    void setMonoProcessing(bool on) { monoProcessing.store(on); }
    T getLimiterGain() const { return limiter.gain; }
    T getMeterDecay() const { return limiter.meterDecay; }

protected:
    // The longest piece a host block is cut into: what the buffers hold.
    int pieceLength() const
    {
        const int wanted = maximumHostBlock.load(std::memory_order_relaxed);
        const int sized = preparedHostBlock.load(std::memory_order_acquire);
        return wanted < sized ? wanted : sized;
    }
    // Runs one piece of at most pieceLength() frames.
    void processBlock(float* const* inputs, float* const* outputs, const float* interleavedIn,
                      float* interleavedOut, int stride, int frames, int channels);
    // The output of a block that could not take the engine lock.
    void silenceMissedBlock(float* const* inputs, float* const* outputs, float* interleavedOut, int stride,
                            int frames, int channels);
    // Audio thread, lock held: MIDI and host values deferred while it was not.
    void replayDeferredControl();
    // Audio thread, lock not available: keeps a MIDI message or a host value
    // for the next block that gets the lock.
    void deferMidiMessage(unsigned char status, unsigned char data1, unsigned char data2);
    void deferHostAutomation(int index, float value, bool normalised);
    // Under the engine lock: one MIDI message to the learn dialog or the chain.
    bool handleMidiMessage(unsigned char status, unsigned char data1, unsigned char data2);
    bool applyHostAutomation(int index, float value, bool normalised);
    // Copies or mixes the stream's channels to what a module processes.
    static void matchChannels(INTERNAL_STREAM_INFO<T, Q>& stream, int wanted, int frames);
    // Moves the input (or output) level a tenth of the way toward -3 dB of the peak.
    void normalizeStep(T peak, bool input);
    // Gain of a chain-header level (input or output) as processing uses it:
    // the stored dB limited to the control's range.
    float levelGain(bool input, double dB) const;
    void refreshChainHeader();
    // Sizes every buffer the block path uses for the current maximum block.
    void sizeBlockBuffers();
    // "auto select cabs" while a main GUI exists; read before the engine lock.
    bool cabinetOptionBeforeLock();
    bool moduleHasParam(Module* module, int id);
    // The module at a map entry's index, null for the chain header or an index
    // outside the chain.
    Module* mapOwner(const AUTO_PARAMETER_MAP& entry);
    // Applies one matching MIDI entry; the caller holds the engine lock.
    void applyMidiEntry(const AUTO_PARAMETER_MAP& entry, unsigned char data2);
    // Gives a host value to the first module that takes it; the caller holds
    // the engine lock. normalised: x in 0..1, else in parameter units.
    bool hostValueToChain(int id, float value, bool normalised);
    bool hostAutomationToChain(int index, float value, bool normalised);
    const AUTO_PARAMETER_INFO* automatableForHost(int id);
    void logAutomationToHost(int index, double value, double min, double max);
    // Reads the first module's value; false when no module has the parameter.
    bool hostValueFromChain(int id, float& value, bool normalised);
    // Loads a program on the GUI thread (at once when called there).
    virtual void postProgramLoad(int programId);
    bool headerHasParam(int id);
    void addOrResetMapEntry(kwxAutoParamList& map, int module, int id);
    Module* createSplitter(bool pathB);
    void removeAt(ModuleChain& chain, int position);
    // The main GUI rebuilds its rack view later (nothing while there is none).
    virtual void refreshModuleConfiguration(bool now);
    // Asks the main GUI to load a module's preferred cabinet later.
    virtual void postDefaultCabinetRequest(Module* module, const wxString& cabinet);
    // The file selector of the bank and program export and import: the chosen
    // path, empty when cancelled (always, while there is no GUI to ask on).
    virtual wxString OnSelectFile(bool saving, const wxString& suffix, const wxString& heading);
    // The start bank and program of the second start-up step (-1: none forced).
    void selectStartProgram(int forcedBank, int forcedProgram);

    // --- signal paths ---
    INTERNAL_STREAM_INFO<T, Q> mainStream;   // RT: borrows channelBuffers during a block
    INTERNAL_STREAM_INFO<T, Q> splitStreamA; // RT: splitter path A, owns its buffers
    INTERNAL_STREAM_INFO<T, Q> splitStreamB; // RT: splitter path B, owns its buffers
    kwxPresetTimer presetTimer;              // time of the last state load (monotonic)
    kwxFormatWrapper* formatWrapper;         // not owned
    std::atomic<bool> automationEnabled{false}; // host automation on (option "enable automation")
    wxString sharedDirectory;                // shared root at construction
    kwxSafeStorage<T> channelBuffers[2];     // RT: the engine's copy of the block
    kwxcQualityResampler<T, Q> resampler;    // RT: fourfold up and down (quality engine)
    bool garbageInBlock = false;             // RT: a value that is not finite passed in this block
    std::atomic<int> audioThreadId{kNoThread}; // thread that processes blocks
    kwxPresetManager* presetManager = nullptr;
    ModuleChain moduleChain;                 // processing order; modules owned
    kwxBenchmarkTable benchmarkTable;        // per-type processor times
    std::atomic<int> channelCount{-1};       // channels of the current block, -1 before any
    std::atomic<float> externalSampleRate{44100.0f}; // host rate
    int lastBlockLength = 0;                 // RT: processing-rate length of the last block
    std::atomic<int> skipCounter{0};         // silence while above 0
    T startFadeGain = 0;                     // RT: input fade-in gain, rises to 1
    T outputRampGain = -1;                   // RT: output ramp, below 0 acts as 0
    std::atomic<bool> fadeOutChunkPending{false}; // fade the next block out
    std::atomic<bool> fadeInChunkPending{false};  // fade the next block in
    kwxcDenormalNoise<T, Q> denormalNoise;   // RT: added to every block
    kwxParamKindTable paramInfo;             // kind, range and names per identifier
    wxCriticalSection engineLock;            // re-entrant
    kwxGenericGUI* m_pGUI = nullptr;         // main GUI, null while there is none
    kwxcControlCallback_GN m_controlCallback{this}; // handed to every control of the panels
    wxString currentProgramName;
    struct
    {
        int iCurrentBank = -1;
        int iCurrentProgram = -1;
    } m_programBank;
    kwxMidiLearnDialog* midiMapDialog = nullptr; // open MIDI learn dialog; under the engine lock
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0); // posted work checks the engine still exists
    // Program changes that came on another thread (the audio thread) wait
    // here, in order, until the GUI thread services the request.
    kwxPendingValues<16> pendingPrograms;
    kwxGuiRequest programRequest{[this] { runPendingProgramLoad(); }};
    void runPendingProgramLoad();
    // Log lines of the audio thread wait until the GUI thread writes them.
    kwxGuiRequest logFlushRequest{[] { ulxLogFlushDeferred(); }};
    std::atomic<bool> fastOutputRamp{false}; // ramp step 0.05 instead of 0.0001
    std::atomic<bool> rampFromZero{false};   // after a skip the ramp restarts at 0
    std::atomic<bool> restartRamps{false};   // a skip was raised since the last block
    std::atomic<unsigned> missedBlocks{0};   // blocks silenced because the lock was taken
    std::atomic<bool> missedSinceLastBlock{false}; // the next block starts the resampler afresh
    // Control that reached the audio thread while the lock was taken: MIDI
    // messages in order, host values per automation index (the newest wins).
    static constexpr int kDeferredAutomation = 256;
    kwxPendingValues<64> deferredMidi;
    std::atomic<bool> deferredAutomationWaiting{false};
    std::atomic<float> deferredAutomationValue[kDeferredAutomation] = {};
    std::atomic<unsigned char> deferredAutomationState[kDeferredAutomation] = {}; // 0 none, 1 normalised, 2 units
    std::atomic<bool> midiLearnOpen{false}; // mirrors midiMapDialog for the lock-free path
    std::atomic<bool> monoProcessing{false}; // whole chain in one channel
    kwxcOutputLimiter<T, Q> limiter;         // RT: limiter gain, indicator, decay
    std::atomic<bool> limiterEnabled{false}; // copied into the limiter at each pass
    T converterLevel = 0;                    // RT: smoothed raw input peak
    T inputLevel = 0;                        // RT: smoothed input peak after the input level
    T inputLevelDb = 0;                      // chain-header input level (parameter 202)
    T inputGain = 1;
    T outputLevel = 0;                       // RT: smoothed output peak before the limiter
    T outputLevelDb = 0;                     // chain-header output level (parameter 28)
    T outputGain = 1;
    std::atomic<bool> normalizeInput{false};
    std::atomic<bool> normalizeOutput{false};
    T normalizeInputPeak = 0;                // RT: largest input magnitude since reset
    T normalizeOutputPeak = 0;               // RT: largest output magnitude since reset
    std::atomic<bool> normalizeInputReset{false};  // the next pass zeroes the input peak
    std::atomic<bool> normalizeOutputReset{false}; // the next pass zeroes the output peak
    // The meters as the audio thread last published them, for the GUI.
    std::atomic<T> shownConverterLevel{0};
    std::atomic<T> shownInputLevel{0};
    std::atomic<T> shownOutputLevel{0};
    std::atomic<T> shownLimiting{0};
    T silenceThreshold;                      // -80 dB
    std::atomic<int> configuredUnitHeight{0}; // rack height in units from the options, 2..16
    std::atomic<int> unitHeight{0};           // rack height taken into use by the GUI size
    kwxAutoParamList automationMap;
    kwxMidiLookup midiLookup; // automationMap's assignments by message; under the engine lock
    kwxModuleCategoryList moduleCategories;
    kwxModuleCoreInfoList moduleStock;
    bool tweakWindowOpen = false;
    int m_iCurrentAutomatableParameter = -1; // open host edit gesture; GUI thread only
    bool m_bEditGesturePressed = false;      // a control is held between begin and end; GUI thread only
    std::atomic<bool> midiAware{true};
    std::atomic<int> maximumHostBlock{kDefaultMaximumBlock}; // longest host block processed in one piece
    std::atomic<int> preparedHostBlock{0};   // maximum the buffers are sized for
    bool postCtorDone = false;
};

extern template class kwxcGenericNative<float, 0>;
extern template class kwxcGenericNative<double, 1>;
