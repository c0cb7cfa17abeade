#pragma once
// The access interface of one module core. The engine, the module panels and
// the model editors reach a module only through it; kwxcModuleCore implements
// it for both precisions. Operations are listed in their fixed slot order.
#include <wx/string.h>

class tweakModuleDialog;
class TweakModuleGenfilter;
class TweakModuleCabinetBox;
class TweakModuleSpeakers;
class TweakModuleMiking;
class TweakModuleTubeV2;
class TweakModuleTonestack;

class II_miscCoreAccess
{
public:
    // Module type identifier, a constant text of at most 31 characters.
    virtual const char* getName() = 0;
    // Module category: 0 "Preamps" ... 6 "Tools".
    virtual int getCategory() = 0;
    // 0 ordinary module, 1 start of path A, 2 start of path B, 3 merge point.
    virtual int isSplitterModule() = 0;
    virtual bool isEnabled() = 0;
    virtual void enable(bool on) = 0;

    // Parameter writes and reads by system-wide identifier; true when handled.
    virtual bool paramToCore(int id, float value) = 0;
    virtual bool paramToCore(int id, int value) = 0;
    virtual bool paramToCore(int id, bool value) = 0;
    virtual bool paramToCore(int id, const wxString& value) = 0;
    virtual bool paramToCore(int id, const float* values, int count) = 0;
    virtual bool paramFromCore(int id, float& value) = 0;
    virtual bool paramFromCore(int id, int& value) = 0;
    virtual bool paramFromCore(int id, bool& value) = 0;
    virtual bool paramFromCore(int id, wxString& value) = 0;
    virtual bool paramFromCore(int id, float* values, int count) = 0;

    // Preset blocks of type 10 (written) and 11 (read from older programs).
    virtual int getPresetSize(int type) = 0;
    // A new[] block the caller frees with delete[]; null for an unknown type.
    virtual char* getPreset(int type) = 0;
    virtual bool resetPreset() = 0;
    virtual bool setPreset(char* block, int size, int type) = 0;

    virtual void prepare() = 0;
    virtual void unprepare() = 0;
    virtual bool isPrepared() = 0;
    // The panel's destructor calls this: the core forgets its panel.
    virtual void unSetPanel() = 0;
    virtual int getCurrentProcessingChannels() = 0;
    virtual void setCurrentProcessingChannels(int channels) = 0;

    // Model editor hooks. The list answers 1 when the module added entries
    // and 0 otherwise; callers ignore the answer.
    virtual int setupTweakableList(tweakModuleDialog* dialog) = 0;
    virtual void setupTweakableItem(TweakModuleGenfilter* editor, int index) = 0;
    virtual void setupTweakableItem(TweakModuleCabinetBox* editor, int index) = 0;
    virtual void setupTweakableItem(TweakModuleSpeakers* editor, int index) = 0;
    virtual void setupTweakableItem(TweakModuleMiking* editor, int index) = 0;
    virtual void setupTweakableItem(TweakModuleTubeV2* editor, int index) = 0;
    virtual void setupTweakableItem(TweakModuleTonestack* editor, int index) = 0;

    virtual float getPowerSupplyLevel() = 0;
    // The engine's internal rate: host rate, four times it in quality mode.
    virtual float getSampleRate() = 0;
    // Raise / lower the engine's skip counter (silence while raised).
    virtual void doSkipProcessing() = 0;
    virtual void dontSkipProcessing() = 0;
    // Enter / leave the engine lock (re-entrant).
    virtual void enterGUISection() = 0;
    virtual void leaveGUISection() = 0;

    // Run the module on outside buffers of at most two channels.
    virtual void processSamples32bit(float** channels, int frames, int channelCount) = 0;
    virtual void processSamples64bit(double** channels, int frames, int channelCount) = 0;

    virtual wxString prefersDefaultCabinet() = 0;
    virtual bool doesAcceptDefaultCabinets() = 0;
    virtual void loadDefaultCabinet(const wxString& name) = 0;
    // Asks the panel, when there is one, to show the module's values (posted).
    virtual void refreshGUI() = 0;

protected:
    // Modules are destroyed through their own class, never through this interface.
    ~II_miscCoreAccess() = default;
};
