#pragma once
// Test fixtures for the engine's control paths: a module with typed parameters
// of its own, a wrapper that records what the engine reports to the host, an
// engine that records program loads, a panel hook that records refreshes, and
// a fresh resource folder for the options file.
#include "kwxDirectories.h"
#include "kwxFormatWrapper.h"
#include "kwxModulePanelBridge.h"
#include "kwxTestEngine.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <wx/filename.h>

namespace kwxtest {

// Parameter identifiers the control tests describe in the engine's table.
enum ControlParam
{
    kIntKnob = 10,  // integer 0..10, host index 0
    kSwitch = 11,   // switch, host index 1
    kVolume = 12,   // float -32..32, host index 2
    kGain = 13,     // float 0..10, host index 3
    kOddKind = 14,  // kind 8: never mapped, host index 4
    kHighId = 350,  // float, above the enumerated identifiers
};

// A module that holds values for the identifiers it is given, each of one kind.
template <typename T, int Q>
class ParamModule : public RecordingModule<T, Q>
{
public:
    static constexpr int kIds = 1000;

    explicit ParamModule(II_miscModuleEngine* engine) : RecordingModule<T, Q>(engine, "K", 0, 2) {}
    ~ParamModule() override { this->unSetPanel(); }

    void give(int id, int kind)
    {
        kinds[id] = kind;
    }
    // Points the base at a stand-in panel so that refreshes reach the hook.
    void fakePanel() { this->panel = reinterpret_cast<kwxModulePanel*>(this); }

    bool OnParamToCore(int id, float f, int i, bool b) override
    {
        if (id < 0 || id >= kIds || kinds[id] == 0)
            return false;
        floats[id] = f;
        ints[id] = i;
        bools[id] = b;
        ++sets;
        return true;
    }
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override
    {
        if (id < 0 || id >= kIds || kinds[id] == 0)
            return false;
        f = floats[id];
        i = ints[id];
        b = bools[id];
        return true;
    }
    void OnProcessMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) override
    {
        ++midiSeen;
        lastMidi = (status << 16) | (data1 << 8) | data2;
    }
    // Reads the values the host and MIDI write, as a real module would.
    void processSamples(kwxSafeStorage<T>*, int, int) override
    {
        ++this->calls;
        seenGain = floats[kGain];
        seenSwitch = bools[kSwitch];
    }

    int kinds[kIds] = {};
    float floats[kIds] = {};
    int ints[kIds] = {};
    bool bools[kIds] = {};
    int sets = 0;
    int midiSeen = 0;
    int lastMidi = -1;
    float seenGain = 0.0f;
    bool seenSwitch = false;
};

// Made from the stock; takes its identifiers from the engine's pendingIds.
template <typename T, int Q>
kwxcModuleCore<T, Q>* makeParamModule(II_miscModuleEngine* engine);

// What the engine sent to the host, in order.
class RecordingWrapper : public kwxFormatWrapper
{
public:
    void OnSendAutomationToHost(int index, float value, float minimum, float maximum) override
    {
        events.push_back("value " + std::to_string(index) + " " + std::to_string(value) + " " +
                         std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void OnSendAutomationToHost(int index, int value, int minimum, int maximum) override
    {
        events.push_back("int " + std::to_string(index) + " " + std::to_string(value) + " " +
                         std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void OnSendAutomationToHost(int index, bool value) override
    {
        events.push_back("bool " + std::to_string(index) + " " + (value ? "1" : "0"));
    }
    wxString OnGetFormatType() override { return wxString("VST"); }
    void OnSendAutomationToHostBegin(int index) override { events.push_back("begin " + std::to_string(index)); }
    void OnSendAutomationToHostEnd(int index) override { events.push_back("end " + std::to_string(index)); }

    std::vector<std::string> events;
};

// The test engine with the parameter module "K" in its stock (stock index
// kK), the control parameters described, and program loads recorded.
template <typename T, int Q>
class ControlEngine : public TestEngine<T, Q>
{
public:
    static constexpr int kK = 7;

    explicit ControlEngine(kwxFormatWrapper* wrapper = nullptr)
    {
        this->formatWrapper = wrapper;
        kwxAppendModuleType(this->moduleStock, "K", 6, &makeParamModule<float, 0>, &makeParamModule<double, 1>);
        kwxParamKindTable& table = this->getParamKindTable();
        table.describe(kIntKnob, "Int knob", "Int", 0, 10, KWX_PARAM_KIND_INT);
        table.describe(kSwitch, "Switch", "Sw", 0, 1, KWX_PARAM_KIND_BOOL);
        table.describe(kVolume, "Volume", "Vol", -32, 32, KWX_PARAM_KIND_FLOAT);
        table.describe(kGain, "Gain", "Gain", 0, 10, KWX_PARAM_KIND_FLOAT);
        table.describe(kOddKind, "Odd", "Odd", 0, 1, 8);
        table.describe(kHighId, "High", "High", 0, 1, KWX_PARAM_KIND_FLOAT);
        for (int id : {kIntKnob, kSwitch, kVolume, kGain, kOddKind})
            table.makeAutomatable(id);
    }

    // Appends a parameter module holding the given identifiers (kinds from the table).
    ParamModule<T, Q>* addParamModule(std::initializer_list<int> ids)
    {
        // The module answers only once it has its identifiers, so they are
        // given before the engine enumerates it.
        pendingIds.assign(ids.begin(), ids.end());
        this->insertModuleLast(kK);
        auto* m = static_cast<ParamModule<T, Q>*>(this->getModuleChain().back());
        return m;
    }

    bool loadProgram(int programId) override
    {
        std::lock_guard<std::mutex> lock(loadsMutex);
        loads.push_back(programId);
        loadThreads.push_back(std::this_thread::get_id());
        return true;
    }

    std::vector<int> pendingIds;
    std::mutex loadsMutex;
    std::vector<int> loads;
    std::vector<std::thread::id> loadThreads;
};

template <typename T, int Q>
kwxcModuleCore<T, Q>* makeParamModule(II_miscModuleEngine* engine)
{
    auto* module = new ParamModule<T, Q>(engine);
    if (auto* owner = dynamic_cast<ControlEngine<T, Q>*>(engine)) {
        for (int id : owner->pendingIds)
            module->give(id, owner->getParamKindTable().kind(id) != 0 ? owner->getParamKindTable().kind(id) : 2);
        owner->pendingIds.clear();
    }
    return module;
}

// Refresh calls that reached the panel hook, with the form asked for.
struct PanelRefreshLog
{
    std::mutex mutex;
    int posted = 0;  // reflectPresetOnGUI(false): only posts
    int drawnNow = 0; // reflectPresetOnGUI(true): would draw on the caller's thread

    static PanelRefreshLog& instance()
    {
        static PanelRefreshLog log;
        return log;
    }
    static void hook(kwxModulePanel*, bool now)
    {
        PanelRefreshLog& log = instance();
        std::lock_guard<std::mutex> lock(log.mutex);
        (now ? log.drawnNow : log.posted) += 1;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        posted = 0;
        drawnNow = 0;
    }
};

// Installs the recording panel hook for a scope.
class ScopedPanelHooks
{
public:
    ScopedPanelHooks() : saved(kwxGetModulePanelHooks())
    {
        PanelRefreshLog::instance().reset();
        kwxModulePanelHooks hooks;
        hooks.reflectPreset = &PanelRefreshLog::hook;
        kwxSetModulePanelHooks(hooks);
    }
    ~ScopedPanelHooks() { kwxSetModulePanelHooks(saved); }

private:
    kwxModulePanelHooks saved;
};

// Points the resource directory at a fresh folder for a scope.
class ScopedResourceDir
{
public:
    explicit ScopedResourceDir(const char* name) : saved(g_resourceDirectory)
    {
        const char* root = std::getenv("KORVANTI_SHARED_DIR");
        path = wxString::FromUTF8(root != nullptr ? root : "/tmp") + "/" + wxString::FromUTF8(name);
        if (wxFileName::DirExists(path))
            wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
        wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        g_resourceDirectory = path;
    }
    ~ScopedResourceDir() { g_resourceDirectory = saved; }
    wxString options() const { return path + "/options.ini"; }

    wxString path;

private:
    wxString saved;
};

} // namespace kwxtest
