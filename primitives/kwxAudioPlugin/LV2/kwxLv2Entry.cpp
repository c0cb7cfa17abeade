// The plug-in half of the library, lv2_descriptor: two plug-ins (stereo and
// mono) on one implementation, with the state, worker and filter-object
// interfaces as extension data. Nothing here starts the toolkit.
#include "kwxLv2Plugin.h"

#include "kwxDllApp.h"
#include "kwxUncancelled.h"

#include "ulxLog.h"

#include <lv2/core/lv2.h>

#include <cstring>
#include <new>

namespace {

kwxLv2Plugin* self(LV2_Handle instance)
{
    return static_cast<kwxLv2Plugin*>(instance);
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                       const LV2_Feature* const* features)
{
    // Both descriptors share this function, so the URI alone tells the layouts apart; a URI other
    // than the mono one gives stereo.
    const kwxLv2Layout layout = std::strcmp(descriptor->URI, KWX_LV2_MONO_URI) == 0 ? kwxLv2Mono : kwxLv2Stereo;
    try {
        auto* plugin = new kwxLv2Plugin(layout, rate, bundlePath, features);
        // Null tells the host that instantiation failed. The object is deleted directly and not
        // through release, as there is no engine whose GUI could still be open.
        if (!plugin->hasEngine()) {
            delete plugin;
            return nullptr;
        }
        return plugin;
    } catch (const std::exception& e) {
        // The caller uses a C interface, so the exception must not leave this function: it is
        // logged and turned into a null handle.
        KWX_LOG(ULX_LOG_ERROR, "The plug-in could not be created: %s", e.what());
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    self(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    self(instance)->activate();
}

void run(LV2_Handle instance, uint32_t frames)
{
    kwxRunUncancelled([&] { self(instance)->run(frames); });
}

void deactivate(LV2_Handle instance)
{
    self(instance)->deactivate();
}

void cleanup(LV2_Handle instance)
{
    // The object may outlive this call, as release puts the deletion off while the engine's GUI is
    // still there.
    kwxLv2Plugin::release(self(instance));
}

LV2_State_Status saveState(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                           const LV2_Feature* const*)
{
    return self(instance)->save(store, handle);
}

LV2_State_Status restoreState(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t, const LV2_Feature* const*)
{
    return self(instance)->restore(retrieve, handle);
}

// The request's bytes are ignored: the one run sends is only a wake-up, and the work itself waits
// in the queue that serviceGuiWork drains.
LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t,
                       const void*)
{
    return self(instance)->work();
}

// Nothing is left to apply on the audio thread, since work sends no response.
LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*)
{
    return LV2_WORKER_SUCCESS;
}

II_miscNativeAccess* filterObjectEngine(LV2_Handle instance)
{
    return instance != nullptr ? self(instance)->getCurrentEngine() : nullptr;
}

void filterObjectAnnounce(LV2_Handle instance, const kwxLv2AnnouncedView* view)
{
    if (instance != nullptr)
        self(instance)->announce(view);
}

uint32_t filterObjectControlPort(LV2_Handle instance, int index)
{
    // Zero cannot be mistaken for a control input: port 0 is the first audio input in both
    // layouts, while controls begin at port 6 in stereo (2 * 2 + 2) and at port 4 in mono.
    return instance != nullptr ? self(instance)->controlPort(index) : 0;
}

void filterObjectWithdraw(LV2_Handle instance, const void* view)
{
    if (instance != nullptr)
        self(instance)->withdraw(view);
}

const LV2_State_Interface kStateInterface = {saveState, restoreState};
const LV2_Worker_Interface kWorkerInterface = {work, workResponse, nullptr};
// Filled by position, so the order must stay that of the struct's members, with the control port
// before the withdrawal.
const kwxLv2FilterObject kFilterObject = {filterObjectEngine, filterObjectAnnounce, filterObjectControlPort,
                                        filterObjectWithdraw};

const void* extensionData(const char* uri)
{
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &kWorkerInterface;
    if (std::strcmp(uri, KWX_LV2_FILTER_OBJECT_URI) == 0)
        return &kFilterObject;
    return nullptr;
}

// The position is the index a host asks for: 0 is stereo and 1 is mono.
const LV2_Descriptor kDescriptors[] = {
    {KWX_LV2_STEREO_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
    {KWX_LV2_MONO_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Runs at each query, so a host that walks the list to its end (indices 0, 1 and 2) calls it
    // three times.
    kwxDllAppLibraryLoaded();
    // Null past the last entry is how a host learns that the list has ended.
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
