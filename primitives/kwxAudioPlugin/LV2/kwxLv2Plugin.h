#pragma once
// The LV2 form of the effect: one instance owns one engine (made by the engine
// factory at the host's rate) and translates the host's calls into engine
// operations: ports into parameter changes, MIDI events into short messages,
// any block length into slices, and state into the engine's program block.
// The engine reports parameter changes and edit gestures through the format
// wrapper's callbacks, which go to an announced UI (kwxLv2FilterObject.h).
// The toolkit is never started here.
#include "kwxFormatWrapper.h"
#include "kwxLv2ControlGate.h"
#include "kwxLv2FilterObject.h"
#include "kwxLv2Ids.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class kwxLv2Plugin : public kwxFormatWrapper
{
public:
    // Creates the instance's engine at the host's rate (none when the engine
    // factory fails: hasEngine tells).
    kwxLv2Plugin(const kwxLv2Layout& layout, double rate, const char* bundlePath, const LV2_Feature* const* features);
    // Works on an engine the caller owns and keeps (tests, benchmarks).
    kwxLv2Plugin(const kwxLv2Layout& layout, double rate, const LV2_Feature* const* features,
                 II_miscNativeAccess* borrowed);
    ~kwxLv2Plugin() override;
    // The host's cleanup. The UIs learn at once that the plug-in goes; the
    // plug-in itself goes when its engine's GUI has gone: a UI's dialogs may
    // still be unwinding over that GUI on the UI thread's stack (the host
    // freed the plug-in from inside their loops), and they use the engine.
    static void release(kwxLv2Plugin* plugin);

    bool hasEngine() const { return getCurrentEngine() != nullptr; }
    int parameterCount() const { return static_cast<int>(controls.size()); }
    // The digest saved state holds of its program block.
    static std::int64_t blockDigest(const char* bytes, std::size_t size);
    std::uint32_t controlPort(int index) const { return layout.firstControl() + static_cast<std::uint32_t>(index); }

    void connectPort(std::uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(std::uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    LV2_Worker_Status work();
    // Runs the work the engines of this library left for the GUI thread; on
    // the host's worker thread or the UI thread, never both at once.
    static void serviceGuiWork();

    // Adds a UI (or renews its entry); null withdraws every UI.
    void announce(const kwxLv2AnnouncedView* view);
    // Withdraws one UI; the others stay announced.
    void withdraw(const void* view);

    // --- the format wrapper's callbacks ---
    void OnSendAutomationToHost(int index, float value, float minimum, float maximum) override;
    void OnSendAutomationToHost(int index, int value, int minimum, int maximum) override;
    void OnSendAutomationToHost(int index, bool value) override;
    wxString OnGetFormatType() override;
    void OnSendAutomationToHostBegin(int index) override;
    void OnSendAutomationToHostEnd(int index) override;

private:
    struct Urids
    {
        LV2_URID atomChunk = 0;
        LV2_URID atomInt = 0;
        LV2_URID atomLong = 0;
        LV2_URID midiEvent = 0;
        LV2_URID presetKey = 0;
        LV2_URID programKey = 0;
        LV2_URID digestKey = 0;
    };

    void takeFeatures(const LV2_Feature* const* features);
    void attach(double rate, bool ownEngine);
    void applyControls(II_miscNativeAccess& engine);
    void reportToHost(int index, float value);
    void unhookView();
    bool loadIfBankProgram(int program, const char* bytes, std::uint32_t size);

    const kwxLv2Layout layout;
    Urids urids;                          // all zero without urid:map: no MIDI, no state
    bool mapped = false;
    LV2_Worker_Schedule* schedule = nullptr; // null when the host offers no worker
    bool active = false;
    bool startProgramPending = false;     // activate loads the first program unless a state came first

    float* audioIn[2] = {nullptr, nullptr};   // RT: connected buffers
    float* audioOut[2] = {nullptr, nullptr};  // RT
    const LV2_Atom_Sequence* midiIn = nullptr; // RT
    float* programOut = nullptr;               // RT
    float* latencyOut = nullptr;               // RT
    int latency = 0;                           // the engine's delay in host samples
    std::vector<float*> controls;              // RT: one per host parameter
    std::vector<bool> switches;                // the host parameters that are on/off switches
    std::unique_ptr<kwxLv2ControlGate> gate;   // RT

    std::mutex viewMutex;                    // guards views; user-interface thread only
    std::vector<kwxLv2AnnouncedView> views;  // every UI open on this instance, oldest first
};
