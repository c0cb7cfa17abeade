/*
 * Loads the built LV2 bundle through lilv and runs its stereo or mono plugin in the test's own
 * process, with no audio device. The world side holds what a host shares among plugins: URI
 * numbers, the work schedule and the feature list. Each instance borrows these, so the world must
 * outlive it. A test fills the input buffers, port values and MIDI sequence, calls run, then reads
 * the output buffers and ports. Beyond the ports, the plugin's engine can be reached through an
 * extension to inspect its state directly.
 */
#pragma once
// A small in-process LV2 host on lilv for the tests: a URID map, a worker that
// queues jobs until the test runs them, and instances with every port connected
// to buffers of their own.
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxLv2FilterObject.h"
#include "kwxLv2Ids.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The build's bundle folder, with the trailing slash hosts pass.
inline const std::string& kwxTestBundle()
{
    static const std::string path = std::string(KWX_TEST_LV2_PATH) + "/korvanti.lv2/";
    return path;
}

namespace kwxlv2test {

// Gives each distinct URI a small number and turns numbers back into URIs. One mutex guards both
// directions, as plugin code may ask from different threads.
class UridMap
{
public:
    UridMap()
    {
        // Both structs carry this object's address as their handle, so the map has to stay where
        // it was constructed while a plugin holds them.
        mapFeatureData = {this, &UridMap::mapUri};
        unmapFeatureData = {this, &UridMap::unmapUrid};
    }
    LV2_URID map(const char* uri)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ids.find(uri);
        if (it != ids.end())
            return it->second;
        uris.emplace_back(uri);
        // The id is the size after the append, so the first URI gets 1 and the second 2. Zero is
        // never handed out, as LV2 reserves it for "no URID".
        const LV2_URID id = static_cast<LV2_URID>(uris.size());
        ids.emplace(uri, id);
        return id;
    }
    const char* unmap(LV2_URID id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Ids are one above the vector index: id 1 reads uris[0]. Zero and numbers not yet given
        // out return null.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }
    LV2_URID_Map mapFeatureData;
    LV2_URID_Unmap unmapFeatureData;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); }
    static const char* unmapUrid(LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->unmap(id); }
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris; // stable: strings are copied out before growth
};

// Jobs wait until runJobs; this is the host's non-real-time worker thread.
struct Worker
{
    LV2_Worker_Schedule schedule{this, &Worker::scheduleWork};
    int pending = 0;
    std::mutex mutex;

    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle h, uint32_t, const void*)
    {
        auto* w = static_cast<Worker*>(h);
        std::lock_guard<std::mutex> lock(w->mutex);
        // A request only raises the count; its size and data are ignored, and the plugin is told
        // it succeeded.
        ++w->pending;
        return LV2_WORKER_SUCCESS;
    }
};

class World
{
public:
    World()
    {
        // Must come before lilv_world_load_all, which searches LV2_PATH for bundles. The final 1
        // replaces a path already in the environment, so plugins installed on the machine stay out
        // of the test.
        setenv("LV2_PATH", KWX_TEST_LV2_PATH, 1);
        // Held until the process ends (unless a test lets go), so that
        // sanitizer reports at exit can still name the library's code.
        library = dlopen((kwxTestBundle() + KWX_LV2_BINARY).c_str(), RTLD_NOW);
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, KWX_LV2_STEREO_URI);
        // The plugin pointers belong to the lilv world and are not freed separately; each is null
        // when its URI was not found.
        stereo = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        uri = lilv_new_uri(world, KWX_LV2_MONO_URI);
        mono = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        mapFeature = {LV2_URID__map, &urids.mapFeatureData};
        unmapFeature = {LV2_URID__unmap, &urids.unmapFeatureData};
        scheduleFeature = {LV2_WORKER__schedule, &worker.schedule};
        // LV2 feature lists end with a null pointer. The entries point at members of this object,
        // which is why copying is deleted.
        features = {&mapFeature, &unmapFeature, &scheduleFeature, nullptr};
    }
    ~World() { lilv_world_free(world); }
    // Lets go of the library: from now on lilv's instances alone hold it, as
    // in a host that loads it through lilv only.
    void releaseLibrary()
    {
        if (library != nullptr)
            dlclose(library);
        // Cleared so that a second call does nothing.
        library = nullptr;
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvNode* uri(const char* text) { return lilv_new_uri(world, text); }

    void* library = nullptr;
    LilvWorld* world = nullptr;
    const LilvPlugin* stereo = nullptr;
    const LilvPlugin* mono = nullptr;
    UridMap urids;
    Worker worker;
    LV2_Feature mapFeature{}, unmapFeature{}, scheduleFeature{};
    std::vector<const LV2_Feature*> features;
};

// One instance with every port connected; controls start at their defaults.
class Instance
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kMidiBytes = 4096;

    Instance(World& w, const LilvPlugin* p, int maxFrames, bool withFeatures = true)
        : world(w), plugin(p), layout(lilv_plugin_get_num_ports(p) > 0 &&
                                              lilv_plugin_get_port_by_symbol(p, symbolNode(w, "in_r").get()) != nullptr
                                          ? kwxLv2Stereo
                                          : kwxLv2Mono)
    {
        // A list holding just the terminator: the plugin then sees no features from this host.
        const LV2_Feature* none[] = {nullptr};
        instance = lilv_plugin_instantiate(p, kRate, withFeatures ? w.features.data() : none);
        // When instantiation fails the buffers stay empty and nothing is connected; tests ask
        // valid() before using the instance.
        if (instance == nullptr)
            return;
        const uint32_t n = lilv_plugin_get_num_ports(p);
        values.assign(n, 0.0f);
        // NaN marks a port that declares no default. Such ports keep the 0 already in values.
        std::vector<float> defaults(n, NAN);
        lilv_plugin_get_port_ranges_float(p, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < n; ++i)
            if (!std::isnan(defaults[i]))
                values[i] = defaults[i];
        for (int c = 0; c < layout.channels; ++c) {
            in[c].assign(static_cast<std::size_t>(maxFrames), 0.0f);
            out[c].assign(static_cast<std::size_t>(maxFrames), 0.0f);
        }
        midi.assign(kMidiBytes / 8, 0);
        // Every port first gets its own float, so none is left unconnected. The audio and MIDI
        // ports are then connected again to their real buffers, and the later connection wins. The
        // plugin keeps these addresses, so the vectors must not be resized afterwards.
        for (uint32_t i = 0; i < n; ++i)
            lilv_instance_connect_port(instance, i, &values[i]);
        for (int c = 0; c < layout.channels; ++c) {
            lilv_instance_connect_port(instance, layout.audioIn(c), in[c].data());
            lilv_instance_connect_port(instance, layout.audioOut(c), out[c].data());
        }
        lilv_instance_connect_port(instance, layout.midiIn(), midi.data());
        // The sequence needs a valid header before the first run.
        clearMidi();
        lilv_instance_activate(instance);
    }
    ~Instance()
    {
        if (instance != nullptr) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Static because the constructor calls it while still choosing the layout: a port with symbol
    // "in_r" means stereo, otherwise mono.
    static std::unique_ptr<LilvNode, void (*)(LilvNode*)> symbolNode(World& w, const char* s)
    {
        return {lilv_new_string(w.world, s), lilv_node_free};
    }

    bool valid() const { return instance != nullptr; }

    const kwxLv2FilterObject* filterObject() const
    {
        return static_cast<const kwxLv2FilterObject*>(
            lilv_instance_get_extension_data(instance, KWX_LV2_FILTER_OBJECT_URI));
    }
    II_miscNativeAccess* engine() const
    {
        const kwxLv2FilterObject* f = filterObject();
        return f != nullptr ? f->engine(lilv_instance_get_handle(instance)) : nullptr;
    }
    std::vector<char> presetBytes() const
    {
        char* block = nullptr;
        int length = 0;
        std::vector<char> bytes;
        if (engine() != nullptr && engine()->getPreset(&block, &length) && block != nullptr)
            bytes.assign(block, block + length);
        // The block from getPreset is owned here and is released whether or not the call
        // succeeded; deleting null is harmless.
        delete[] block;
        return bytes;
    }

    void clearMidi()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
        seq->atom.type = world.urids.map(LV2_ATOM__Sequence);
        // An empty sequence still counts its 8-byte body header, so size starts at 8, not 0.
        // Events stay in the buffer after run, so clear it before the next block unless they
        // should be played again.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    void addMidi(int64_t frame, std::vector<uint8_t> bytes)
    {
        auto* raw = reinterpret_cast<std::uint8_t*>(midi.data());
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(raw);
        // Example: after clearMidi the size is 8, so the first event lands at 8 + 8 = 16. A 3-byte
        // message takes 16 + 3 = 19 bytes, padded to 24, which makes the size 32 and puts the next
        // event at 40. Events are stored in call order, so add them by rising frame.
        const std::size_t at = sizeof(LV2_Atom) + lv2_atom_pad_size(seq->atom.size);
        LV2_Atom_Event ev{};
        ev.time.frames = frame;
        ev.body.type = world.urids.map(LV2_MIDI__MidiEvent);
        ev.body.size = static_cast<uint32_t>(bytes.size());
        std::memcpy(raw + at, &ev, sizeof ev);
        if (!bytes.empty())
            std::memcpy(raw + at + sizeof ev, bytes.data(), bytes.size());
        seq->atom.size += static_cast<uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + bytes.size()));
    }

    // Frames must not exceed the maxFrames given at construction, which sized the audio buffers.
    void run(int frames) { lilv_instance_run(instance, static_cast<uint32_t>(frames)); }
    // Returns the very float the plugin is connected to, so writing through the reference sets a
    // control for the next run.
    float& port(const char* symbol)
    {
        const LilvPort* p = lilv_plugin_get_port_by_symbol(plugin, symbolNode(world, symbol).get());
        return values[lilv_port_get_index(plugin, p)];
    }
    float program() { return values[layout.programOut()]; }

    World& world;
    const LilvPlugin* plugin;
    kwxLv2Layout layout;
    LilvInstance* instance = nullptr;
    std::vector<float> values;
    std::vector<float> in[2], out[2];
    std::vector<uint64_t> midi; // 8-byte aligned atom sequence
};

} // namespace kwxlv2test
