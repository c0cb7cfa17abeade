#pragma once
// A module core for editor tests: logs the calls the editors make (skip,
// lock, prepare...), optionally guards a mutex as its engine lock, and adds
// overview entries through a test's own function.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "II_miscCoreAccess.h"
#include "kwxTweakList.h"

class kwxFakeCoreAccess : public II_miscCoreAccess
{
public:
    virtual ~kwxFakeCoreAccess() = default;

    std::vector<std::string> calls;
    bool logCalls = true;
    std::mutex* engineLock = nullptr; // held between enter and leave when set
    float sampleRate = 48000.0f;
    std::function<void(kwxTweakList&)> entries; // what setupTweakableList adds

    void note(const char* what)
    {
        if (logCalls)
            calls.emplace_back(what);
    }

    void prepare() override { note("prepare"); }
    void unprepare() override { note("unprepare"); }
    bool isPrepared() override { return true; }
    void doSkipProcessing() override { note("skip"); }
    void dontSkipProcessing() override { note("unskip"); }
    void enterGUISection() override
    {
        if (engineLock != nullptr)
            engineLock->lock();
        note("enter");
    }
    void leaveGUISection() override
    {
        note("leave");
        if (engineLock != nullptr)
            engineLock->unlock();
    }
    float getSampleRate() override { return sampleRate; }
    int setupTweakableList(tweakModuleDialog* dialog) override
    {
        kwxTweakList* list = kwxTweakListOf(dialog);
        if (list != nullptr && entries)
            entries(*list);
        return 1;
    }

    // ---- not used by the editors ----
    const char* getName() override { return "fake"; }
    int getCategory() override { return 6; }
    int isSplitterModule() override { return 0; }
    bool isEnabled() override { return true; }
    void enable(bool) override {}
    bool paramToCore(int, float) override { return false; }
    bool paramToCore(int, int) override { return false; }
    bool paramToCore(int, bool) override { return false; }
    bool paramToCore(int, const wxString&) override { return false; }
    bool paramToCore(int, const float*, int) override { return false; }
    bool paramFromCore(int, float&) override { return false; }
    bool paramFromCore(int, int&) override { return false; }
    bool paramFromCore(int, bool&) override { return false; }
    bool paramFromCore(int, wxString&) override { return false; }
    bool paramFromCore(int, float*, int) override { return false; }
    int getPresetSize(int) override { return 0; }
    char* getPreset(int) override { return nullptr; }
    bool resetPreset() override { return false; }
    bool setPreset(char*, int, int) override { return false; }
    void unSetPanel() override {}
    int getCurrentProcessingChannels() override { return 2; }
    void setCurrentProcessingChannels(int) override {}
    void setupTweakableItem(TweakModuleGenfilter*, int) override {}
    void setupTweakableItem(TweakModuleCabinetBox*, int) override {}
    void setupTweakableItem(TweakModuleSpeakers*, int) override {}
    void setupTweakableItem(TweakModuleMiking*, int) override {}
    void setupTweakableItem(TweakModuleTubeV2*, int) override {}
    void setupTweakableItem(TweakModuleTonestack*, int) override {}
    float getPowerSupplyLevel() override { return 1.0f; }
    void processSamples32bit(float**, int, int) override {}
    void processSamples64bit(double**, int, int) override {}
    wxString prefersDefaultCabinet() override { return wxString(); }
    bool doesAcceptDefaultCabinets() override { return false; }
    void loadDefaultCabinet(const wxString&) override {}
    void refreshGUI() override {}
};

// A dialog pointer for tests: any distinct address serves as the key.
inline tweakModuleDialog* kwxTestDialog(const void* token)
{
    return static_cast<tweakModuleDialog*>(const_cast<void*>(token));
}

// The overview of a module carries the module's own entries unchanged between
// the input (entry 5) and the output, their columns moved on by one.
struct kwxOverviewCarry
{
    static bool same(const TWEAK_PARAM& a, const TWEAK_PARAM& b, int shift)
    {
        const int column = b.column < 0 ? b.column : b.column + shift;
        return a.type == b.type && a.record == b.record && a.record2 == b.record2 && a.label == b.label &&
               a.x == b.x && a.y == b.y && a.column == column && a.picture == b.picture && a.argument == b.argument &&
               a.processor == b.processor && a.instances == b.instances;
    }
};
