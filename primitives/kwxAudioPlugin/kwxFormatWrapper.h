#pragma once
// Base of each deliverable's wrapper object (standalone, Audio Unit, VST). It
// holds the engines of one instance in two tables, one per precision, and names
// one of them current. Block processing, MIDI and most queries go to the current
// engine; set-up that every engine must follow goes to all of them; program,
// bank, automation and option calls get fixed answers (callers reach the engine
// itself for those). The engine talks back to the host through the six callbacks.
//
// The wrapper never dereferences a missing engine: without a current engine the
// forwarded calls return neutral values (false, 0, -1, null, empty text).
#include "II_miscNativeAccess.h"

#include <atomic>

class kwxFormatWrapper : public II_miscNativeAccess
{
public:
    static constexpr int kEngineSlots = 128;
    static constexpr int kKindFloat = 0;  // real-time engine, single precision
    static constexpr int kKindDouble = 1; // quality engine, double precision

    kwxFormatWrapper();
    kwxFormatWrapper(const kwxFormatWrapper&) = delete;
    kwxFormatWrapper& operator=(const kwxFormatWrapper&) = delete;

    // --- II_miscNativeAccess ---
    void postCtor(int forcedBank, int forcedProgram) override;
    wxSize getGUISize() override;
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
    wxString getAboutCopyrights() override;
    wxString getAboutCredits() override;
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
    wxString getHelpFile() override;
    void OnOpenAbout(wxWindow* parent) override;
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
    wxString OnGetProgramFileSuffix() override;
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

    // --- callbacks every deliverable implements; the engine calls them ---
    virtual void OnSendAutomationToHost(int index, float value, float minimum, float maximum) = 0;
    virtual void OnSendAutomationToHost(int index, int value, int minimum, int maximum) = 0;
    virtual void OnSendAutomationToHost(int index, bool value) = 0;
    // "Live Host", "AU" or "VST".
    virtual wxString OnGetFormatType() = 0;
    virtual void OnSendAutomationToHostBegin(int index) = 0;
    virtual void OnSendAutomationToHostEnd(int index) = 0;

    // --- the wrapper's own operations ---
    // Makes slot (index, kind) current; kind 0 single, 1 double precision. An
    // index outside 0..127, another kind or an empty slot leaves none current.
    void selectEngine(int index, int kind);
    // Asks for a switch of the current engine at the next block boundary: the
    // old engine fades its block out, the new one fades its first block in.
    // A bad or empty target is refused (false).
    bool requestEngineSwitch(int index, int kind);
    bool hasPendingEngineSwitch() const { return m_pendingSwitch.load(std::memory_order_acquire) >= 0; }
    II_miscNativeAccess* getCurrentEngine() const { return m_pCurrentEngine.load(std::memory_order_acquire); }

    // Engine slots: null = empty. The engine factory fills and empties them.
    II_miscNativeAccess* m_pEngineFloat[kEngineSlots];
    II_miscNativeAccess* m_pEngineDouble[kEngineSlots];
    // Where processing and queries go; null or one of the slots above. The
    // audio thread makes a requested switch current while host and GUI
    // threads read it.
    std::atomic<II_miscNativeAccess*> m_pCurrentEngine;

    // The wrapper owns no engine; the engine factory deletes them.
    virtual ~kwxFormatWrapper() = default;

private:
    int beginPendingSwitch();
    void endPendingSwitch(int pending);
    II_miscNativeAccess* slot(int index, int kind) const;

    // Pending switch target as index * 2 + kind; -1 when none. Set on the
    // GUI or host thread, consumed on the audio thread.
    std::atomic<int> m_pendingSwitch{-1};
    // The empty automation map handed out by getAutoParamList.
    kwxAutoParamList m_emptyAutoParamList;
};
