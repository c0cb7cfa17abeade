/*
 * Gives every processing module its common behaviour: the on/off switch, parameter traffic, the
 * life of its panel and the check of its guard words. Parameter calls take the engine lock and
 * pass to the module's On... hooks, except the switch, which the base answers itself. The hooks
 * here do nothing or refuse, so a module overrides just what it supports. Creation takes two
 * steps, the constructor and then postCtor, because virtual hooks reach the module's own versions
 * only once it is fully built.
 */
#include "kwxcModuleCore.h"

#include "kwxMessage.h"
#include "kwxModuleEngineLock.h"
#include "kwxModulePanelBridge.h"
#include "kwxcHalfBandFilter.h"
#include "ulxLog.h"

#include <wx/defs.h>
#include <wx/gdicmn.h>

// Both filter pointers start as null in the class, so the handler may delete them whichever step
// threw: if the second allocation fails, upFilter is freed and deleting the null downFilter does
// nothing. The exception then goes on to whoever creates the module.
template <typename T, int Q>
kwxcModuleCore<T, Q>::kwxcModuleCore(II_miscModuleEngine* owner) : engine(owner)
{
    try {
        upFilter = new kwxcHalfBandFilter<T, Q>();
        upFilter->reset(4, false);
        downFilter = new kwxcHalfBandFilter<T, Q>();
        downFilter->reset(4, false);
    } catch (...) {
        // The destructor does not run for a half-built base.
        delete upFilter;
        delete downFilter;
        throw;
    }
}

template <typename T, int Q>
kwxcModuleCore<T, Q>::~kwxcModuleCore()
{
    delete upFilter;
    delete downFilter;
}

// The channel count comes from a virtual hook. Called from the constructor, it would run the base
// version and give 2 even for a module that overrides it.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::postCtor()
{
    setCurrentProcessingChannels(OnDefaultProcessingChannels());
}

// ---- identity and state ------------------------------------------------------

template <typename T, int Q>
int kwxcModuleCore<T, Q>::isSplitterModule()
{
    return 0;
}

// True only when the module is both prepared and switched on. A module switched on before prepare
// keeps that setting but reports false here until it is prepared.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::isEnabled()
{
    return prepared.load(std::memory_order_acquire) && enabled.load(std::memory_order_acquire);
}

// Sets the flag alone, without the engine lock or a restart of the fades; the bool paramToCore
// does both for the same switch.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::enable(bool on)
{
    enabled.store(on, std::memory_order_release);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::isPrepared()
{
    return prepared.load(std::memory_order_acquire);
}

template <typename T, int Q>
int kwxcModuleCore<T, Q>::getCurrentProcessingChannels()
{
    return processingChannels.load(std::memory_order_acquire);
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setCurrentProcessingChannels(int channels)
{
    // The engine hands this many buffers to processSamples, and it has two.
    processingChannels.store(channels <= 1 ? 1 : 2, std::memory_order_release);
}

template <typename T, int Q>
float kwxcModuleCore<T, Q>::getSampleRate()
{
    return engine->getInternalSampleRate();
}

template <typename T, int Q>
float kwxcModuleCore<T, Q>::getPowerSupplyLevel()
{
    return 0.0f;
}

template <typename T, int Q>
int kwxcModuleCore<T, Q>::getMaximumBlockFrames()
{
    return engine->getMaximumBlockFrames();
}

// ---- parameters ----------------------------------------------------------------

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramToCore(int id, float value)
{
    kwxModuleEngineLock lock(engine);
    return OnParamToCore(id, value, 0, false);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramToCore(int id, int value)
{
    kwxModuleEngineLock lock(engine);
    return OnParamToCore(id, 0.0f, value, false);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramToCore(int id, bool value)
{
    kwxModuleEngineLock lock(engine);
    // Just this overload treats the id as the switch; the same id sent as a float or int goes to
    // the module's hook. The new state is stored before the fades restart, so they start with it
    // already in place.
    if (id == KWX_PARAM_ENABLE) {
        enabled.store(value, std::memory_order_release);
        // Restart the engine's fades (fast ramp) without interrupting it.
        engine->doSkipProcessing(true, false);
        engine->dontSkipProcessing();
        return true;
    }
    return OnParamToCore(id, 0.0f, 0, value);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramToCore(int id, const wxString& value)
{
    kwxModuleEngineLock lock(engine);
    return OnParamToCore(id, value);
}

// Array writes have no hook to go to, so they are refused without taking the lock; a module that
// wants them overrides this method itself.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramToCore(int, const float*, int)
{
    return false;
}

// The hook fills one of three references, and the two locals take up the kinds this caller did not
// ask for. When the hook returns false, as the default does, value may still hold what the caller
// put there.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramFromCore(int id, float& value)
{
    kwxModuleEngineLock lock(engine);
    int i = 0;
    bool b = false;
    return OnParamFromCore(id, value, i, b);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramFromCore(int id, int& value)
{
    kwxModuleEngineLock lock(engine);
    float f = 0.0f;
    bool b = false;
    return OnParamFromCore(id, f, value, b);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramFromCore(int id, bool& value)
{
    kwxModuleEngineLock lock(engine);
    if (id == KWX_PARAM_ENABLE) {
        // Reads the bare switch, not isEnabled, so an unprepared module still reports the setting
        // it was given.
        value = enabled.load(std::memory_order_acquire);
        return true;
    }
    float f = 0.0f;
    int i = 0;
    return OnParamFromCore(id, f, i, value);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramFromCore(int id, wxString& value)
{
    kwxModuleEngineLock lock(engine);
    return OnParamFromCore(id, value);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::paramFromCore(int id, float* values, int count)
{
    kwxModuleEngineLock lock(engine);
    return OnParamFromCore(id, values, count);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnParamToCore(int, float, int, bool)
{
    return false;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnParamToCore(int, const wxString&)
{
    return false;
}

// Returns false without touching the outputs, so callers must test the result before using them.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnParamFromCore(int, float&, int&, bool&)
{
    return false;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnParamFromCore(int, wxString&)
{
    return false;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnParamFromCore(int, float*, int)
{
    return false;
}

template <typename T, int Q>
int kwxcModuleCore<T, Q>::OnDefaultProcessingChannels()
{
    return 2;
}

// ---- skip and lock forwarding -------------------------------------------------------

template <typename T, int Q>
void kwxcModuleCore<T, Q>::doSkipProcessing()
{
    engine->doSkipProcessing(false, false);
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::dontSkipProcessing()
{
    engine->dontSkipProcessing();
}

// The depth counter changes only while the section is held: up after Enter, down before Leave. It
// moves even when the engine has no critical section, so that calls stay balanced. Pair each call
// with leaveGUISection on the same thread.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::enterGUISection()
{
    if (wxCriticalSection* cs = engine->getCriticalSectionGUI())
        cs->Enter();
    ++t_kwxEngineLockDepth;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::leaveGUISection()
{
    --t_kwxEngineLockDepth;
    if (wxCriticalSection* cs = engine->getCriticalSectionGUI())
        cs->Leave();
}

// ---- panel ------------------------------------------------------------------------------

template <typename T, int Q>
kwxModulePanel* kwxcModuleCore<T, Q>::getGUI(kwxGenericGUI* gui)
{
    KWX_SCOPE("getGUI");
    kwxModuleEngineLock lock(engine);
    if (panel == nullptr) {
        wxPoint position(0, 0);
        panel = OnGetGUI(gui, position);
    }
    return panel;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::refreshGUI()
{
    // The local copy makes the null test and the hook call use the same pointer.
    kwxModulePanel* p = panel;
    if (p != nullptr && kwxGetModulePanelHooks().reflectPreset != nullptr)
        kwxGetModulePanelHooks().reflectPreset(p, false);
}

// Forgets the panel without destroying it. A later destroyGUI then has nothing to destroy, and
// getGUI would make a new panel.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::unSetPanel()
{
    panel = nullptr;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::destroyGUI()
{
    int corrupt = 0;
    {
        // The guard words are read under the lock, but the message waits until this scope has
        // ended, so the engine lock is not held while it is shown.
        kwxModuleEngineLock lock(engine);
        KWX_SCOPE("destroyGUI");
        if (panel != nullptr) {
            kwxModulePanel* p = panel;
            // Cleared before the hook runs, so that code called during the destruction finds no
            // panel instead of one half torn down.
            panel = nullptr;
            if (kwxGetModulePanelHooks().destroyPanel != nullptr)
                kwxGetModulePanelHooks().destroyPanel(p);
        }
        corrupt = corruptGuardWords();
    }
    if (corrupt > 0)
        reportCorruptGuardBytes("closing GUI");
}

// ---- default hooks --------------------------------------------------------------------------

template <typename T, int Q>
int kwxcModuleCore<T, Q>::setupTweakableList(tweakModuleDialog*)
{
    return 0;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleGenfilter*, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleCabinetBox*, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleSpeakers*, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleMiking*, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleTubeV2*, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::setupTweakableItem(TweakModuleTonestack*, int)
{
}

template <typename T, int Q>
wxString kwxcModuleCore<T, Q>::prefersDefaultCabinet()
{
    return wxString();
}

// Goes with the empty loadDefaultCabinet below: a module that returns true here should override
// that one too.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::doesAcceptDefaultCabinets()
{
    return false;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::loadDefaultCabinet(const wxString&)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::OnProcessMidiMessage(unsigned char, unsigned char, unsigned char)
{
}

// Processing is in place, so doing nothing passes the block through unchanged.
template <typename T, int Q>
void kwxcModuleCore<T, Q>::processSamples(kwxSafeStorage<T>*, int, int)
{
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::processSamplesFX(kwxSafeStorage<T>*, kwxSafeStorage<T>*, kwxSafeStorage<T>*, int, int)
{
}

// ---- guard words ------------------------------------------------------------------------------

template <typename T, int Q>
int kwxcModuleCore<T, Q>::corruptGuardWords()
{
    const std::uint32_t* const words[4] = {pCheckGuardBytes00, pCheckGuardBytes01, pCheckGuardBytes02,
                                           pCheckGuardBytes03};
    int corrupt = 0;
    for (int k = 0; k < 4; ++k) {
        if (words[k] == nullptr || *words[k] == KWX_GUARD_BYTES)
            continue;
        ulxLogAllFields(__FILE__, __LINE__, ULX_LOG_BUG, "Module %s => pCheckGuardBytes%02d != KWX_GUARD_BYTES => 0x%08x",
                        getName(), k, static_cast<unsigned>(*words[k]));
        ++corrupt;
    }
    return corrupt;
}

template <typename T, int Q>
void kwxcModuleCore<T, Q>::reportCorruptGuardBytes(const wxString& when)
{
    // The buffer from utf8_str is a temporary that lives until the end of this statement, long
    // enough for the call. The cast is needed because %s takes a plain char pointer.
    kwxMessage(wxOK | wxICON_ERROR,
               "Error - Please contact Tarvex\nthat the following error has occured:\nWhen %s, \"%s\" has corrupt guard bytes",
               static_cast<const char*>(when.utf8_str()), getName());
}

// Shows one message however many words are bad, while the log gets a line for each. It takes no
// lock itself.
template <typename T, int Q>
bool kwxcModuleCore<T, Q>::checkGuardBytes(const wxString& when)
{
    if (corruptGuardWords() == 0)
        return true;
    reportCorruptGuardBytes(when);
    return false;
}

// The template bodies are in this source file, so these two lines make them available to other
// sources. A further T/Q pair needs a line here and a matching extern template in the header.
template class kwxcModuleCore<float, 0>;
template class kwxcModuleCore<double, 1>;
