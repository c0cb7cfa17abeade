/*
 * Connects one engine to an LV2 host. Construction maps the host's features, makes or borrows the
 * engine and records the port defaults in the control gate. Each block then sends moved controls
 * first, MIDI second and audio last, while program loads caused by MIDI go through the worker.
 * Values the engine reports are noted in the gate before they reach the open UIs, so that the port
 * following them is not taken for a host edit. Saved state is the engine's program block with a
 * digest, and teardown waits until the engine's GUI has gone.
 */
#include "kwxLv2Plugin.h"

#include "II_miscNativeAccess.h"
#include "kwxDirectories.h"
#include "kwxEngineFactory.h"
#include "kwxGuiThreadPost.h"
#include "kwxLv2Midi.h"
#include "kwxLv2Parameters.h"
#include "kwxParamKindTable.h"
#include "kwxPresetManager.h"
#include "kwxcQualityResampler.h"
#include "ulxLog.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <glib.h>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Work posted for the engine's GUI thread (program loads from MIDI) runs on the
// host's worker thread. Every instance of this library shares that queue, so
// draining it and destroying an engine never overlap.
std::mutex g_postedWorkMutex;

// The host's list ends with a null pointer, and the entry returned still belongs to the host. An
// absent list counts as an empty one.
const LV2_Feature* findFeature(const LV2_Feature* const* features, const char* uri)
{
    if (features == nullptr)
        return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be read
// does not.
bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

kwxLv2Plugin::kwxLv2Plugin(const kwxLv2Layout& l, double rate, const char* bundlePath,
                           const LV2_Feature* const* features)
    : layout(l)
{
    KWX_SCOPE("kwxLv2Plugin");
    takeFeatures(features);
    // The bundle carries the data that seeds the user's shared directory.
    if (bundlePath != nullptr && *bundlePath != '\0') {
        std::string data = bundlePath;
        if (data.back() != '/')
            data += '/';
        data += "data";
        if (isFolder(data))
            kwxSetInstalledDataDirectory(wxString::FromUTF8(data.c_str()));
    }
    // The data directory is set before the engine is made, and attach comes last because it reads
    // the engine through getCurrentEngine.
    createOurNativePlug(this);
    attach(rate, true);
}

// Runs on an engine made elsewhere: its present values become the port defaults, and no first
// program is loaded into it.
kwxLv2Plugin::kwxLv2Plugin(const kwxLv2Layout& l, double rate, const LV2_Feature* const* features,
                           II_miscNativeAccess* borrowed)
    : layout(l)
{
    takeFeatures(features);
    m_pCurrentEngine = borrowed;
    attach(rate, false);
}

void kwxLv2Plugin::takeFeatures(const LV2_Feature* const* features)
{
    // The URIs are turned into numbers once, here, so that run only has to compare integers.
    // Without the map, mapped stays false: run skips MIDI, and save and restore answer that a
    // feature is missing.
    if (const LV2_Feature* f = findFeature(features, LV2_URID__map); f != nullptr && f->data != nullptr) {
        auto* map = static_cast<LV2_URID_Map*>(f->data);
        urids.atomChunk = map->map(map->handle, LV2_ATOM__Chunk);
        urids.atomInt = map->map(map->handle, LV2_ATOM__Int);
        urids.atomLong = map->map(map->handle, LV2_ATOM__Long);
        urids.midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
        urids.presetKey = map->map(map->handle, KWX_LV2_STATE_PRESET_KEY);
        urids.programKey = map->map(map->handle, KWX_LV2_STATE_PROGRAM_KEY);
        urids.digestKey = map->map(map->handle, KWX_LV2_STATE_DIGEST_KEY);
        mapped = true;
    } else {
        KWX_LOG(ULX_LOG_WARNING, "The host offers no urid:map: running without MIDI and saved state");
    }
    if (const LV2_Feature* f = findFeature(features, LV2_WORKER__schedule); f != nullptr)
        schedule = static_cast<LV2_Worker_Schedule*>(f->data);
}

namespace {

// Both conditions count: an engine with no program number but with modules in place holds a sound
// of its own, which loading the first program would overwrite.
bool holdsNoProgram(II_miscNativeAccess& engine)
{
    return engine.getCurrentProgram() == -1 && engine.getCurrentModuleNumber() == 0;
}

std::vector<float> currentValues(II_miscNativeAccess& engine)
{
    std::vector<float> values;
    const int n = engine.getAutomatableParameters();
    for (int i = 0; i < n; ++i)
        values.push_back(kwxLv2CurrentValue(engine, i));
    return values;
}

// The ports' defaults are the first program's values (the bundle's Turtle
// files are written from it). Our engines start without a program, as the
// host restores a state of its own; the first instance of the process loads
// the program once to learn the values, the others reuse them.
std::mutex g_portDefaultsMutex;
// Empty means not learned yet; once filled it is only read.
std::vector<float> g_portDefaults;

// The lock is held through the program load, so instances made at the same moment wait for the
// values and do not load the program themselves. Each caller gets a copy.
std::vector<float> portDefaults(II_miscNativeAccess& engine)
{
    std::lock_guard<std::mutex> lock(g_portDefaultsMutex);
    if (g_portDefaults.empty()) {
        // The engine that teaches the defaults keeps the program afterwards, so attach finds
        // nothing left to start for it.
        if (holdsNoProgram(engine))
            engine.loadProgram(0);
        g_portDefaults = currentValues(engine);
    }
    return g_portDefaults;
}

} // namespace

void kwxLv2Plugin::attach(double rate, bool ownEngine)
{
    std::vector<float> defaults;
    if (II_miscNativeAccess* engine = getCurrentEngine(); engine != nullptr) {
        // Channels and sample rate are set before anything is read from the engine or a program is
        // loaded into it.
        engine->setChannels(layout.channels);
        engine->setExternalSampleRate(static_cast<float>(rate));
        defaults = ownEngine ? portDefaults(*engine) : currentValues(*engine);
        // Without a restored state before activation, the first program plays.
        startProgramPending = ownEngine && holdsNoProgram(*engine);
        KWX_LOG(ULX_LOG_VERBOSE, "Samplerate is now %fHz", static_cast<double>(engine->getExternalSampleRate()));
        latency = kwxEngineLatencyFrames(engine->isRunningQualityMode());
    }
    // controls, switches and the gate all get the length of defaults, and applyControls relies on
    // that when it uses one index for the three. Without an engine they are all empty. A port
    // stays null until the host connects it.
    controls.assign(defaults.size(), nullptr);
    switches.assign(defaults.size(), false);
    if (II_miscNativeAccess* engine = getCurrentEngine(); engine != nullptr)
        for (std::size_t i = 0; i < defaults.size(); ++i)
            if (const AUTO_PARAMETER_INFO* info = engine->getAutomatableParameterInfo(static_cast<int>(i)))
                switches[i] = info->iKind == KWX_PARAM_KIND_BOOL;
    gate = std::make_unique<kwxLv2ControlGate>(defaults);
}

// The switches go first: a channel selector decides where the knobs of the
// same block are stored. A switch the host turns off can leave none of its
// group selected (a selector's "off" deselects); the switches the host holds
// on are then given again, so the sound follows the host's view of the
// ports. The engine leaves a switch alone that already is where it is put.
void kwxLv2Plugin::applyControls(II_miscNativeAccess& engine)
{
    // Three passes: moved switches, held switches again if one went off, then the remaining
    // controls. take records the value it sees, so it is asked once per port and block; a second
    // call would report no movement.
    const int n = static_cast<int>(controls.size());
    bool switchedOff = false;
    for (int i = 0; i < n; ++i) {
        const float* port = controls[static_cast<std::size_t>(i)];
        if (switches[static_cast<std::size_t>(i)] && port != nullptr && gate->take(i, *port)) {
            engine.setPluginAutomationFloat(i, *port);
            switchedOff = switchedOff || !(*port > 0.5f);
        }
    }
    // With selector A going from 1 to 0 while B stays at 1, the first pass sends only A. This pass
    // sends B again, which the gate would hold back as unmoved. As it bypasses the gate, it has to
    // test for a finite number itself.
    if (switchedOff)
        for (int i = 0; i < n; ++i) {
            const float* port = controls[static_cast<std::size_t>(i)];
            if (switches[static_cast<std::size_t>(i)] && port != nullptr && *port > 0.5f && std::isfinite(*port))
                engine.setPluginAutomationFloat(i, *port);
        }
    for (int i = 0; i < n; ++i) {
        const float* port = controls[static_cast<std::size_t>(i)];
        if (!switches[static_cast<std::size_t>(i)] && port != nullptr && gate->take(i, *port))
            engine.setPluginAutomationFloat(i, *port);
    }
}

namespace {

// This library stays loaded for the rest of the process: the host may unload
// it with its last instance, while a deferred end still has to run here.
void keepThisLibraryLoaded()
{
    static bool kept = false;
    Dl_info info{};
    if (kept || dladdr(reinterpret_cast<void*>(&keepThisLibraryLoaded), &info) == 0 || info.dli_fname == nullptr)
        return;
    // RTLD_NOLOAD makes dlopen find the library already in memory and not load another copy;
    // RTLD_NODELETE then keeps it there after the host's own dlclose. A failed attempt leaves kept
    // false, so the next call tries again.
    kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

// Timer callback that polls until the engine's GUI is gone. Continuing keeps the timer for another
// round; removing it after the deletion is essential, as the next round would use a freed object.
gboolean releaseOnceGuiGone(gpointer data)
{
    auto* plugin = static_cast<kwxLv2Plugin*>(data);
    II_miscNativeAccess* engine = plugin->getCurrentEngine();
    if (engine != nullptr && engine->getGUI() != nullptr)
        return G_SOURCE_CONTINUE;
    KWX_LOG(ULX_LOG_STATUS, "The GUI has gone: the plug-in ends now");
    delete plugin;
    return G_SOURCE_REMOVE;
}

} // namespace

void kwxLv2Plugin::release(kwxLv2Plugin* plugin)
{
    // Processing stops before any UI is told to close, and clearing active keeps the destructor
    // from stopping it a second time.
    if (plugin->active) {
        plugin->unprepareProcessing();
        plugin->active = false;
    }
    plugin->unhookView();
    II_miscNativeAccess* engine = plugin->getCurrentEngine();
    // The question comes after unhookView, since closing the windows is what normally lets the GUI
    // go.
    if (engine == nullptr || engine->getGUI() == nullptr) {
        delete plugin;
        return;
    }
    KWX_LOG(ULX_LOG_STATUS, "The GUI still unwinds its dialogs: the plug-in ends once the GUI has gone");
    keepThisLibraryLoaded();
    // Looks again every 20 milliseconds from the GLib main loop. From here on the timer owns the
    // object.
    g_timeout_add(20, &releaseOnceGuiGone, plugin);
}

kwxLv2Plugin::~kwxLv2Plugin()
{
    KWX_SCOPE("~kwxLv2Plugin");
    if (active)
        unprepareProcessing();
    // Does nothing after release, which has already emptied the list; it serves objects that are
    // deleted directly.
    unhookView();
    // Waits for posted work that is running on a worker thread, which might still use the engine
    // destroyed below.
    std::lock_guard<std::mutex> lock(g_postedWorkMutex);
    destroyOurNativePlug(this);
}

void kwxLv2Plugin::connectPort(std::uint32_t port, void* data)
{
    // Audio ports are compared per channel of this layout, so on mono port 1 is the output, while
    // on stereo it is the second input. A port number beyond the latency output is ignored.
    for (int c = 0; c < layout.channels; ++c) {
        if (port == layout.audioIn(c)) {
            audioIn[c] = static_cast<float*>(data);
            return;
        }
        if (port == layout.audioOut(c)) {
            audioOut[c] = static_cast<float*>(data);
            return;
        }
    }
    if (port == layout.midiIn()) {
        midiIn = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == layout.programOut()) {
        // With ten controls in stereo, ports 6 to 15 are controls[0] to controls[9] and port 16 is
        // the latency. The lower bound is tested first because the unsigned subtraction would wrap
        // round below it.
        programOut = static_cast<float*>(data);
    } else if (port >= layout.firstControl() && port - layout.firstControl() < controls.size()) {
        controls[port - layout.firstControl()] = static_cast<float*>(data);
    } else if (port == layout.latencyOut(static_cast<std::uint32_t>(controls.size()))) {
        latencyOut = static_cast<float*>(data);
    }
}

void kwxLv2Plugin::activate()
{
    if (startProgramPending) {
        // Cleared first, so a later activation never loads the program over what the user has
        // since chosen. The engine is asked again because it may have received a program since
        // attach.
        startProgramPending = false;
        if (II_miscNativeAccess* engine = getCurrentEngine(); engine != nullptr && holdsNoProgram(*engine)) {
            KWX_LOG(ULX_LOG_STATUS, "No state was restored: the first program plays");
            engine->loadProgram(0);
        }
    }
    // active is set only after preparation and tells release and the destructor whether there is
    // processing to stop.
    prepareProcessing();
    active = true;
}

void kwxLv2Plugin::deactivate()
{
    unprepareProcessing();
    active = false;
}

void kwxLv2Plugin::run(std::uint32_t frames)
{
    ulxLogRealtimeScope realtimeLog;
    II_miscNativeAccess* engine = getCurrentEngine();
    if (engine != nullptr) {
        // Controls go before MIDI, so notes of this block already meet the new settings.
        applyControls(*engine);
        if (mapped && midiIn != nullptr) {
            bool programChange = false;
            LV2_ATOM_SEQUENCE_FOREACH(midiIn, ev)
            {
                kwxLv2ShortMessage m;
                if (ev->body.type != urids.midiEvent ||
                    !kwxLv2ToShortMessage(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                                          ev->body.size, m))
                    continue;
                engine->processMidiMessage(m.status, m.data1, m.data2);
                // The channel bits are already cleared, so a program change on any channel
                // compares equal: 0xC5 arrives here as 0xC0.
                programChange = programChange || m.status == LV2_MIDI_MSG_PGM_CHANGE;
            }
            // The engine hands program loads to its GUI thread; here that is the worker.
            if (programChange && schedule != nullptr) {
                // One request per block is enough however many program changes it held, since the
                // worker drains the whole queue. The byte is only a payload and is not read.
                const std::uint8_t token = 0;
                schedule->schedule_work(schedule->handle, sizeof token, &token);
            }
        }
    }
    // With a needed audio port unconnected no audio is processed, though controls and MIDI have
    // already reached the engine.
    const bool connected = audioIn[0] != nullptr && audioOut[0] != nullptr &&
                           (layout.channels == 1 || (audioIn[1] != nullptr && audioOut[1] != nullptr));
    if (connected) {
        for (std::uint32_t done = 0; done < frames; done += kwxLv2MaxSlice) {
            // A block of 10000 frames goes out as 4096, 4096 and 1808, with the pointers moved on
            // by the frames already done.
            const int piece = static_cast<int>(frames - done < kwxLv2MaxSlice ? frames - done : kwxLv2MaxSlice);
            float* ins[2] = {audioIn[0] + done, layout.channels > 1 ? audioIn[1] + done : nullptr};
            float* outs[2] = {audioOut[0] + done, layout.channels > 1 ? audioOut[1] + done : nullptr};
            processReplacing32bit(ins, outs, piece);
        }
    }
    // The quiet getter: the asking one logs, and this runs every block.
    if (programOut != nullptr)
        *programOut = engine != nullptr ? static_cast<float>(engine->getCurrentlySelectedPreset()) : -1.0f;
    if (latencyOut != nullptr)
        *latencyOut = static_cast<float>(latency);
}

LV2_State_Status kwxLv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    KWX_SCOPE("SaveState");
    II_miscNativeAccess* engine = getCurrentEngine();
    if (!mapped)
        return LV2_STATE_ERR_NO_FEATURE;
    if (engine == nullptr)
        return LV2_STATE_SUCCESS;
    char* block = nullptr;
    int length = 0;
    LV2_State_Status status = LV2_STATE_SUCCESS;
    // An engine that yields no block stores nothing and still reports success; restore in turn
    // takes a missing block as leave alone.
    if (engine->getPreset(&block, &length) && block != nullptr && length > 0) {
        status = store(handle, urids.presetKey, block, static_cast<std::size_t>(length), urids.atomChunk,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        const std::int64_t digest = blockDigest(block, static_cast<std::size_t>(length));
        // The digest follows only a stored block, so a failed store is reported as it was and
        // leaves no digest on its own.
        if (status == LV2_STATE_SUCCESS)
            status = store(handle, urids.digestKey, &digest, sizeof digest, urids.atomLong,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    // getPreset hands the block over to the caller, so it is freed here on success and failure
    // alike; null is allowed.
    delete[] block;
    return status;
}

std::int64_t kwxLv2Plugin::blockDigest(const char* bytes, std::size_t size)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        // The cast keeps bytes from 0x80 up from being sign-extended over the upper bits. The
        // order, exclusive or first and then multiply, is part of the stored format, and the
        // unsigned product wraps modulo 2^64.
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(h);
}

// Selects a bank program by number, but only if the bank still holds exactly the bytes of the
// state. With false the caller loads the bytes themselves, so a changed bank costs the selection
// and not the sound. The caller has made sure there is an engine.
bool kwxLv2Plugin::loadIfBankProgram(int program, const char* bytes, std::uint32_t size)
{
    II_miscNativeAccess* engine = getCurrentEngine();
    kwxPresetManager* manager = engine->getPresetManager();
    if (manager == nullptr || program < 0 || program >= engine->getProgramsInBank())
        return false;
    kwxSafeStorage<char> storage;
    BANK_FILE_PROGRAM_HEADER header;
    if (!manager->getPresetContent(engine->getCurrentlySelectedBank(), program, &storage, &header))
        return false;
    const int length = header.dataLength.getNative();
    // The sign is tested before the cast, which would turn -1 into a huge size, and the storage
    // bound keeps memcmp inside what was read.
    if (length < 0 || static_cast<std::uint32_t>(length) != size || length > storage.size ||
        std::memcmp(storage.data, bytes, size) != 0)
        return false;
    return engine->loadProgram(program);
}

LV2_State_Status kwxLv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    KWX_SCOPE("RestoreState");
    II_miscNativeAccess* engine = getCurrentEngine();
    if (!mapped)
        return LV2_STATE_ERR_NO_FEATURE;
    if (engine == nullptr)
        return LV2_STATE_SUCCESS;
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, urids.presetKey, &size, &type, &flags);
    // A missing or empty block leaves the engine's program alone.
    if (value == nullptr || size < 1)
        return LV2_STATE_SUCCESS;
    // The upper bound exists because setPreset takes the length as an int.
    if (type != urids.atomChunk || size > static_cast<std::size_t>(INT_MAX)) {
        KWX_LOG(ULX_LOG_WARNING, "RestoreState: the saved program is not a chunk of bytes; ignored");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    // The host's memory is const, so the engine is given a copy of its own.
    std::vector<char> bytes(static_cast<const char*>(value), static_cast<const char*>(value) + size);
    // State saved by this plug-in carries the block's digest; older state and
    // factory presets have none and rest on the engine's checks alone.
    std::size_t digestSize = 0;
    std::uint32_t digestType = 0;
    const void* digest = retrieve(handle, urids.digestKey, &digestSize, &digestType, &flags);
    if (digest != nullptr) {
        std::int64_t stored = 0;
        if (digestType == urids.atomLong && digestSize == sizeof stored)
            std::memcpy(&stored, digest, sizeof stored);
        // A digest of the wrong type or size is refused like a wrong value. Only a state with no
        // digest at all goes on unchecked.
        if (digestType != urids.atomLong || digestSize != sizeof stored || stored != blockDigest(bytes.data(), size)) {
            KWX_LOG(ULX_LOG_WARNING, "RestoreState: the saved program does not match its digest; the program is kept");
            return LV2_STATE_ERR_BAD_TYPE;
        }
    }

    // A factory preset names its bank program: the same bytes select it.
    std::size_t programSize = 0;
    std::uint32_t programType = 0;
    const void* program = retrieve(handle, urids.programKey, &programSize, &programType, &flags);
    if (program != nullptr && programType == urids.atomInt && programSize == sizeof(std::int32_t)) {
        std::int32_t number = 0;
        std::memcpy(&number, program, sizeof number);
        if (loadIfBankProgram(number, bytes.data(), static_cast<std::uint32_t>(size))) {
            // Cleared only when a program was really loaded. After a refusal the flag stands, so
            // activation can still start the first program.
            startProgramPending = false;
            return LV2_STATE_SUCCESS;
        }
    }
    // A block the engine refuses (another product's, or no program at all)
    // leaves the program in place, and the host learns of it.
    if (!engine->setPreset(bytes.data(), static_cast<int>(bytes.size()), true)) {
        KWX_LOG(ULX_LOG_WARNING, "RestoreState: the engine refused the saved program");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    startProgramPending = false;
    return LV2_STATE_SUCCESS;
}

LV2_Worker_Status kwxLv2Plugin::work()
{
    // The queue is shared by the process, so this may also run work posted for other instances.
    serviceGuiWork();
    return LV2_WORKER_SUCCESS;
}

void kwxLv2Plugin::serviceGuiWork()
{
    std::lock_guard<std::mutex> lock(g_postedWorkMutex);
    kwxRunPostedGuiWork();
}

void kwxLv2Plugin::announce(const kwxLv2AnnouncedView* announced)
{
    std::lock_guard<std::mutex> lock(viewMutex);
    KWX_LOG(ULX_LOG_VERBOSE, "kwxLv2Plugin::announce, %p", announced != nullptr ? announced->view : nullptr);
    // Null, or an announcement without a view, withdraws all the UIs of this instance at once.
    if (announced == nullptr || announced->view == nullptr) {
        views.clear();
        return;
    }
    // A view that announces itself again replaces its entry; a second one would make it receive
    // each report twice.
    for (kwxLv2AnnouncedView& v : views) {
        if (v.view == announced->view) {
            v = *announced;
            return;
        }
    }
    views.push_back(*announced);
}

void kwxLv2Plugin::withdraw(const void* view)
{
    std::lock_guard<std::mutex> lock(viewMutex);
    KWX_LOG(ULX_LOG_VERBOSE, "kwxLv2Plugin::withdraw, %p", view);
    // An unknown view changes nothing, so withdrawing twice, or after unhookView has emptied the
    // list, is harmless.
    std::erase_if(views, [view](const kwxLv2AnnouncedView& v) { return v.view == view; });
}

// Every UI still open learns that the plug-in goes, so that none of them
// calls it again.
void kwxLv2Plugin::unhookView()
{
    std::vector<kwxLv2AnnouncedView> remaining;
    {
        std::lock_guard<std::mutex> lock(viewMutex);
        // The list is taken out under the lock and the calls are made without it: a closing UI may
        // withdraw itself, which needs the same mutex and would otherwise deadlock.
        remaining.swap(views);
    }
    for (const kwxLv2AnnouncedView& v : remaining) {
        if (v.unhookGUI != nullptr) {
            KWX_LOG(ULX_LOG_STATUS, "We appear to have a UI remaining. Requesting it unhooks the main GUI.");
            v.unhookGUI(v.view);
        }
    }
}

void kwxLv2Plugin::reportToHost(int index, float value)
{
    if (gate != nullptr) // the engine may report while it is being made
        gate->reported(index, value);
    // The callbacks run with the lock held, which keeps a view from being withdrawn in the middle
    // of a call. They must not announce or withdraw from inside, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(viewMutex);
    for (const kwxLv2AnnouncedView& v : views)
        if (v.writeParameter != nullptr)
            v.writeParameter(v.view, index, value);
    KWX_LOG(ULX_LOG_TEXTDUMP, "SetParameter: %d = %f", index, static_cast<double>(value));
}

void kwxLv2Plugin::OnSendAutomationToHost(int index, float value, float, float)
{
    reportToHost(index, value);
}

void kwxLv2Plugin::OnSendAutomationToHost(int index, int value, int, int)
{
    // A whole number goes out a tenth above itself, so that a host's rounding
    // of the float can never land on the number below.
    reportToHost(index, static_cast<float>(value) + 0.1f);
}

void kwxLv2Plugin::OnSendAutomationToHost(int index, bool value)
{
    reportToHost(index, value ? 1.0f : 0.0f);
}

wxString kwxLv2Plugin::OnGetFormatType()
{
    return "LV2";
}

// Tells the UIs that an edit gesture starts, under the same lock rule as reportToHost; a UI
// without the function is passed over.
void kwxLv2Plugin::OnSendAutomationToHostBegin(int index)
{
    std::lock_guard<std::mutex> lock(viewMutex);
    for (const kwxLv2AnnouncedView& v : views)
        if (v.touchParameter != nullptr)
            v.touchParameter(v.view, index, true);
}

void kwxLv2Plugin::OnSendAutomationToHostEnd(int index)
{
    // The list is read afresh, so a UI announced during a gesture gets the end without having had
    // the beginning.
    std::lock_guard<std::mutex> lock(viewMutex);
    for (const kwxLv2AnnouncedView& v : views)
        if (v.touchParameter != nullptr)
            v.touchParameter(v.view, index, false);
}
