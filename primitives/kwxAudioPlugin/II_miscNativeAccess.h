/*
 * Gives callers one abstract view of an engine, so they can work with an engine or a forwarding
 * wrapper without knowing which. Preset, chain, option, automation and audio operations share it
 * and hold no data here; state stays with the implementer. Modules are named by II_miscCoreAccess
 * pointer or by chain position, with indexOfModuleCore turning the first into the second. Some
 * operations form pairs that callers must balance, such as doSkipProcessing with
 * dontSkipProcessing. The operations shared with II_miscModuleEngine must keep identical
 * signatures in both, or one override no longer serves the two.
 */
#pragma once
// The access interface of one engine: everything a deliverable, the GUI shell
// or a dialog asks of an engine. The engines implement all of it; the format
// wrapper implements it by forwarding (kwxFormatWrapper). Slot order is fixed.
#include "kwxAutoParameterMap.h"

#include <vector>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxCriticalSection;
class wxMenuBar;
class wxWindow;
class II_miscCoreAccess;
class kwxControlCallback;
class kwxGenericGUI;
class kwxModulePanel;
class kwxPresetManager;
class kwxTextFile;
// Forward declarations are enough because these types appear as pointers or as list elements
// behind a pointer. Code that walks the two lists needs the full definitions first, as std::vector
// cannot use an incomplete element.
struct AUTO_PARAMETER_INFO;
struct MODULE_CORE_CATEGORIES;
struct MODULE_CORE_INFO;

// The registry of module types and the chooser's categories (engine-owned).
using kwxModuleCoreInfoList = std::vector<MODULE_CORE_INFO>;
using kwxModuleCategoryList = std::vector<MODULE_CORE_CATEGORIES>;

// A new operation has to be implemented in the engines and in the forwarding wrapper, since a
// class that leaves one out stays abstract.
class II_miscNativeAccess
{
public:
    virtual void postCtor(int forcedBank, int forcedProgram) = 0;
    virtual wxSize getGUISize() = 0;
    virtual kwxGenericGUI* getGUI() = 0;
    virtual void unreferenceGUI() = 0;
    // The type of the second argument picks the overload: 1.0f goes to float, 1 to int and true to
    // bool. A plain 1.0 is a double, fits all three equally and does not compile.
    virtual bool paramToCoreDefault(int id, float value) = 0;
    virtual bool paramToCoreDefault(int id, int value) = 0;
    virtual bool paramToCoreDefault(int id, bool value) = 0;
    virtual bool paramFromCoreDefault(int id, float& value) = 0;
    virtual bool paramFromCoreDefault(int id, int& value) = 0;
    virtual bool paramFromCoreDefault(int id, bool& value) = 0;
    virtual kwxModulePanel* getChainHeaderGUI() = 0;
    virtual bool setNullPreset() = 0;
    virtual bool hasModuleTweakAbility() = 0;
    virtual bool openModuleTweak(kwxModulePanel* panel) = 0;
    virtual kwxControlCallback* getControlCallbacks() = 0;
    // Chain position of a module: -1 when absent, -2 for a null module.
    virtual int indexOfModuleCore(II_miscCoreAccess* core) = 0;
    virtual bool moveModule(int from, int to) = 0;
    virtual void insertModuleLast(int stockIndex) = 0;
    virtual void deleteModule(II_miscCoreAccess* core) = 0;
    virtual void replaceModule(II_miscCoreAccess* core, int stockIndex) = 0;
    // The anchor is a module pointer, so it stays right when positions shift: an insertion before
    // position 2 makes that module position 3.
    virtual void insertModuleAfter(II_miscCoreAccess* core, int stockIndex) = 0;
    virtual void insertModuleBefore(II_miscCoreAccess* core, int stockIndex) = 0;
    virtual int getCurrentModuleNumber() = 0;
    virtual bool prepareProcessing() = 0;
    virtual bool unprepareProcessing() = 0;
    virtual void enableLimiter(bool on) = 0;
    virtual void setMidiAwareGlobally(bool on) = 0;
    virtual bool isMidiAwareGlobally() = 0;
    virtual void saveSnapshotOfModules() = 0;
    virtual wxString getAboutCopyrights() = 0;
    virtual wxString getAboutCredits() = 0;
    // Works on a counter, so calls nest: two raises and one dontSkipProcessing leave the count at
    // 1 and the output still silent.
    virtual void doSkipProcessing(bool fast, bool fromZero) = 0;
    virtual void dontSkipProcessing() = 0;
    virtual kwxModuleCoreInfoList* getAvailableCores() = 0;
    virtual kwxModuleCategoryList* getAvailableCategories() = 0;
    virtual int isSplitterModule(int position) = 0;
    virtual int getCategoryFromId(const wxString& id) = 0;
    // The audio thread holds this lock around the chain, so a caller that keeps it long holds up
    // the sound.
    virtual wxCriticalSection* getCriticalSectionGUI() = 0;
    virtual void createNewMidiMap(int module, int paramId, int status, int dataByte) = 0;
    virtual bool dialogMidiMap(wxWindow* parent, int module, int paramId) = 0;
    virtual wxString getProductString() = 0;
    virtual float getCurrentDacLevelDb() = 0;
    virtual float getCurrentInputLevelDb() = 0;
    virtual float getCurrentOutputLevelDb() = 0;
    virtual float getCurrentLimiting() = 0;
    virtual bool OnEnableBankSelectionGUI() = 0;
    virtual wxString getHelpFile() = 0;
    virtual void OnOpenAbout(wxWindow* parent) = 0;
    virtual void applyAllOptions() = 0;
    virtual bool selectBank(int bankId) = 0;
    virtual bool loadProgram(int programId) = 0;
    virtual int savePresetToBank(const wxString& bankName, int bankId, const wxString& programName,
                                 int programId) = 0;
    virtual bool clearProgram(bool flag) = 0;
    virtual int getCurrentlySelectedBank() = 0;
    virtual int getCurrentlySelectedPreset() = 0;
    virtual bool exportBank() = 0;
    virtual bool importBank() = 0;
    virtual bool exportProgram(const wxString& path) = 0;
    virtual int importProgram(const wxString& path) = 0;
    virtual void deleteBank(int bankId) = 0;
    virtual int newBank() = 0;
    virtual wxString OnGetProgramFileSuffix() = 0;
    virtual void resetNormalizeInput() = 0;
    virtual void doNormalizeInput(bool on) = 0;
    virtual void resetNormalizeOutput() = 0;
    virtual void doNormalizeOutput(bool on) = 0;
    virtual bool isLimiterEnabled() = 0;
    virtual wxString getProgramName() = 0;
    virtual void setProgramName(const wxString& name) = 0;
    // A file opened here goes back through closeOptionsFile; between the two, several keys can be
    // handled with the overloads that take the file.
    virtual kwxTextFile* openOptionsFile(bool create) = 0;
    virtual void closeOptionsFile(kwxTextFile* file) = 0;
    // The bool forms need their own name: as overloads of setPref they would catch string
    // literals, because a pointer converts to bool ahead of wxString.
    virtual void setPrefBool(kwxTextFile* file, const wxString& key, bool value) = 0;
    virtual void setPrefBool(const wxString& key, bool value) = 0;
    virtual bool getPrefBool(kwxTextFile* file, const wxString& key, bool def) = 0;
    virtual bool getPrefBool(const wxString& key, bool def) = 0;
    virtual void setPref(kwxTextFile* file, const wxString& key, unsigned int value) = 0;
    virtual unsigned int getPref(kwxTextFile* file, const wxString& key, unsigned int def) = 0;
    virtual void setPref(kwxTextFile* file, const wxString& key, const wxString& value) = 0;
    virtual wxString getPref(kwxTextFile* file, const wxString& key, const wxString& def) = 0;
    virtual kwxGenericGUI* createGUI(wxWindow* parent) = 0;
    virtual kwxModulePanel* getModuleGUI(int position, kwxGenericGUI* gui) = 0;
    virtual int getCurrentUnitHeight() = 0;
    virtual bool hasSubModules() = 0;
    virtual kwxAutoParamList* getAutoParamList() = 0;
    virtual wxString getAutoParameterName(kwxAutoParamPosition entry) = 0;
    virtual float getAutoParameterValue(int index) = 0;
    virtual bool getAutoParamMidiMap(kwxAutoParamPosition entry, int& status, int& dataByte) = 0;
    virtual wxString getAutoParamSubModuleName(kwxAutoParamPosition entry) = 0;
    virtual int getAutoParamSubModuleNumber(kwxAutoParamPosition entry) = 0;
    virtual void processReplacing32bit(float** inputs, float** outputs, int frames) = 0;
    // Takes one buffer with the channels' samples alternating, frame by frame. Both counts are
    // ints, so swapping frames and channels still compiles; 512 frames of 2 channels need 1024
    // floats.
    virtual void processReplacing32bit(float* interleaved, int frames, int channels) = 0;
    virtual int OnGetMaximumChannels() = 0;
    virtual const char* OnGetVendor() = 0;
    virtual const char* OnGetEffectName() = 0;
    virtual int getAutomatableParameters() = 0;
    virtual float getExternalSampleRate() = 0;
    // Four times the external rate in quality mode, so 48000 Hz becomes 192000 Hz; otherwise the
    // two rates are equal.
    virtual float getInternalSampleRate() = 0;
    virtual void setExternalSampleRate(float rate) = 0;
    virtual void setChannels(int channels) = 0;
    virtual AUTO_PARAMETER_INFO* getAutomatableParameterInfo(int index) = 0;
    // False when the parameter is not host-automated or automation is off. This takes a parameter
    // id, while the host automation reads below take an index.
    virtual bool automationToHost(int id, float value) = 0;
    virtual bool automationToHost(int id, bool value) = 0;
    virtual bool automationToHost(int id, int value) = 0;
    virtual float getHostAutomationFloat_0_1_Now(int index) = 0;
    virtual float getHostAutomationFloat_Now(int index) = 0;
    virtual bool setPluginAutomationFloat_0_1(int index, float value) = 0;
    virtual bool setPluginAutomationFloat(int index, float value) = 0;
    virtual void beginEditGesture() = 0;
    virtual void endEditGesture() = 0;
    virtual bool setPreset(char* block, int size, bool flag) = 0;
    virtual bool getPreset(char** block, int* size) = 0;
    virtual bool setBank(char* block, int size) = 0;
    virtual bool getBank(char** block, int* size) = 0;
    virtual void startPresetTimer() = 0;
    virtual bool testPresetTimerTooClose(int milliseconds) = 0;
    virtual void setProgramName(char* name) = 0;
    // The buffer comes without its size, so it must hold the longest name the implementer writes,
    // with its final zero.
    virtual void getProgramName(char* buffer) = 0;
    virtual int getProgramsInBank() = 0;
    virtual const char* getProgramNameIndexed(int index) = 0;
    virtual int getCurrentProgram() = 0;
    virtual bool processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) = 0;
    virtual void OnStartStream() = 0;
    virtual void OnStopStream() = 0;
    virtual void SayCPU(float load) = 0;
    virtual bool isRunningQualityMode() = 0;
    // The name is not const, so a string literal does not convert and the caller needs a writable
    // array.
    virtual II_miscCoreAccess* findFirstModule(char* name) = 0;
    virtual int findFirstFromStock(char* name) = 0;
    virtual void filterFrameMenu(wxMenuBar* menuBar) = 0;
    virtual void processCustomMenuCommand(int command) = 0;
    virtual kwxPresetManager* getPresetManager() = 0;
    virtual void scheduleFadeWholeChunk(bool fadeIn) = 0;
    virtual void forcefullyRemoveModuleFromStock(const char* name) = 0;

protected:
    // Engines are destroyed through their own class by the engine factory.
    ~II_miscNativeAccess() = default;
};
