// The bundle as an in-process lilv host sees it: ports, presets, saved state,
// MIDI and buffers, with the engine read back through the filter object.
#include "kwxLv2LilvHost.h"
#include "kwxLv2Names.h"
#include "kwxParamKindTable.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <random>
#include <set>
#include <thread>

// The leak checker of the sanitizer build (GCC 12) can crash at exit reading a
// stale dynamic-TLS entry of a module unloaded in this process, depending on
// memory layout. Thread-local storage is then not taken as a root: that can
// only add reports, never hide a leak.
extern "C" const char* __lsan_default_options()
{
    // The sanitizer runtime finds this function by its unmangled name, hence the C linkage, and
    // reads the returned text as it would read LSAN_OPTIONS.
    return "use_tls=0";
}

using namespace kwxlv2test;

namespace {

// Frames per block for the ordinary tests. Tests that need longer blocks use multiples: 4 * 256 =
// 1024 for the in-place comparison, 16 * 256 = 4096 for the cancelled threads.
constexpr int kBlock = 256;

// One lilv world, URID map, feature list and worker counter shared by the tests here. It is built
// on the first call and lives until the process exits, so it outlasts the instances that tests
// hold on the stack. Worker jobs left pending by one test would still be counted in the next.
World& world()
{
    static World w;
    return w;
}

// Copies the text, so the node may be freed right after the call. A null node reads as an empty
// string, which makes a comparison fail instead of crashing the test.
std::string nodeText(const LilvNode* n)
{
    return n != nullptr ? lilv_node_as_string(n) : std::string();
}

// The URI is what loadPreset() takes; the label is what the bank's program names are compared
// with.
struct PresetInfo
{
    std::string uri;
    std::string label;
};

// Asks lilv for the resources of the preset class related to the plug-in, then reads one label for
// each. The collections and the two query nodes belong to this function and are freed here, while
// the nodes taken out of a collection are borrowed, so their text is copied first.
std::vector<PresetInfo> presets(const LilvPlugin* plugin)
{
    World& w = world();
    LilvNode* presetClass = w.uri(LV2_PRESETS__Preset);
    LilvNode* label = w.uri(LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    std::vector<PresetInfo> out;
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // Discovery gives the preset's URI, but its label may stand in a further file the preset
        // refers to; without loading that resource the query below could come back empty.
        lilv_world_load_resource(w.world, preset);
        LilvNodes* labels = lilv_world_find_nodes(w.world, preset, label, nullptr);
        out.push_back({nodeText(preset), labels != nullptr ? nodeText(lilv_nodes_get_first(labels)) : ""});
        lilv_nodes_free(labels);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return out;
}

// Builds a lilv state from the preset's data and restores it into the running instance. False
// means that no state could be built; true does not say that the plug-in accepted it, because
// lilv_state_restore() returns nothing. Tests therefore check the engine's program number or bytes
// afterwards.
bool loadPreset(Instance& instance, const std::string& uri)
{
    World& w = world();
    LilvNode* node = w.uri(uri.c_str());
    lilv_world_load_resource(w.world, node);
    LilvState* state = lilv_state_new_from_world(w.world, &w.urids.mapFeatureData, node);
    lilv_node_free(node);
    if (state == nullptr)
        return false;
    // No set-value callback is given, so control port values in a preset are not applied: whatever
    // changes in the plug-in comes through its own restore().
    lilv_state_restore(state, instance.instance, nullptr, nullptr, 0, w.features.data());
    lilv_state_free(state);
    return true;
}

// The caller owns the returned state. The null arguments stand for the file directories and the
// port-value callback: no files are handled and no port values are recorded, so the state holds
// just what the plug-in's save() stores.
LilvState* saveState(Instance& instance)
{
    World& w = world();
    return lilv_state_new_from_instance(instance.plugin, instance.instance, &w.urids.mapFeatureData, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, LV2_STATE_IS_POD,
                                        w.features.data());
}

// Serialises a state to Turtle, so that a test can restore it without sharing memory with the
// instance that saved it. The text lilv allocates is copied and released; a failure gives an empty
// string. The state itself stays with the caller.
std::string stateText(LilvState* state)
{
    World& w = world();
    char* text = lilv_state_to_string(w.world, &w.urids.mapFeatureData, &w.urids.unmapFeatureData, state,
                                      "urn:korvanti-test:state", nullptr);
    std::string s = text != nullptr ? text : "";
    lilv_free(text);
    return s;
}

// Parses with the same URID map the plug-ins were given, so the keys and types get the numbers the
// plug-in compares with. The caller frees the result.
LilvState* stateFromText(const std::string& text)
{
    World& w = world();
    return lilv_state_new_from_string(w.world, &w.urids.mapFeatureData, text.c_str());
}

// Plays the host's worker thread on the calling thread, at a moment the test picks, so a test can
// look at the plug-in between scheduling and work. A failed assertion here leaves just this
// helper; the calling test goes on.
void runWorkerJobs(Instance& instance)
{
    World& w = world();
    const auto* iface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance.instance, LV2_WORKER__interface));
    ASSERT_NE(iface, nullptr);
    int jobs = 0;
    {
        // The mutex covers the reading and clearing of the count and is released before work() is
        // called, so it is not held while a program loads.
        std::lock_guard<std::mutex> lock(w.worker.mutex);
        jobs = w.worker.pending;
        w.worker.pending = 0;
    }
    // Each job gets the same one-byte payload, since just a count of jobs is kept, and a null
    // respond function. What a job does must therefore take effect without a response to the
    // plug-in.
    const uint8_t token = 0;
    for (int i = 0; i < jobs; ++i)
        iface->work(lilv_instance_get_handle(instance.instance), nullptr, nullptr, 1, &token);
}

// Writes a 220 Hz sine of amplitude 0.3 to each input channel. The phase starts at zero on each
// call, so blocks do not join smoothly; for comparing two instances that is enough, as both get
// the same samples. The frame count must fit the instance's buffers.
void fillTone(Instance& instance, int frames)
{
    for (int c = 0; c < instance.layout.channels; ++c)
        for (int i = 0; i < frames; ++i)
            instance.in[c][static_cast<std::size_t>(i)] =
                0.3f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / Instance::kRate);
}

} // namespace

// The plug-ins are asserted first because the lilv calls below need a non-null plug-in.
TEST(Lv2Lilv, BothPluginsArePresentWithTheirAudioLayouts)
{
    ASSERT_NE(world().stereo, nullptr);
    ASSERT_NE(world().mono, nullptr);
    // Hosts list the plug-ins by name: the effect name the VST plug-in and
    // the window titles show.
    struct Case
    {
        const LilvPlugin* plugin;
        uint32_t audioIn, audioOut;
        const char* name;
    } cases[] = {{world().stereo, 2, 2, "Korvanti LXPR"}, {world().mono, 1, 1, "Korvanti LXPR (mono)"}};
    for (const Case& c : cases) {
        LilvNode* name = lilv_plugin_get_name(c.plugin);
        EXPECT_EQ(nodeText(name), c.name);
        lilv_node_free(name);
        LilvNode* audio = world().uri(LV2_CORE__AudioPort);
        LilvNode* input = world().uri(LV2_CORE__InputPort);
        LilvNode* output = world().uri(LV2_CORE__OutputPort);
        // The class list ends at the null, and a port is counted when it belongs to every class
        // listed. Control inputs are therefore left out of the audio count.
        EXPECT_EQ(lilv_plugin_get_num_ports_of_class(c.plugin, audio, input, nullptr), c.audioIn);
        EXPECT_EQ(lilv_plugin_get_num_ports_of_class(c.plugin, audio, output, nullptr), c.audioOut);
        lilv_node_free(audio);
        lilv_node_free(input);
        lilv_node_free(output);
    }
}

// Ports are collected by rising index, so the first and last names checked below also pin the two
// ends of the control order.
TEST(Lv2Lilv, ThirtyThreeControlsInHostOrderWithUniqueCSymbols)
{
    for (const LilvPlugin* plugin : {world().stereo, world().mono}) {
        LilvNode* control = world().uri(LV2_CORE__ControlPort);
        LilvNode* input = world().uri(LV2_CORE__InputPort);
        std::vector<const LilvPort*> controls;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* p = lilv_plugin_get_port_by_index(plugin, i);
            if (lilv_port_is_a(plugin, p, control) && lilv_port_is_a(plugin, p, input))
                controls.push_back(p);
        }
        lilv_node_free(control);
        lilv_node_free(input);
        ASSERT_EQ(controls.size(), 33u);
        // Port names are returned as new nodes that must be freed, unlike the port symbols further
        // down, which stay owned by the plug-in.
        LilvNode* first = lilv_port_get_name(plugin, controls.front());
        LilvNode* last = lilv_port_get_name(plugin, controls.back());
        EXPECT_EQ(nodeText(first), "Distpedal Gain");
        EXPECT_EQ(nodeText(last), "Power amp drive 2");
        lilv_node_free(first);
        lilv_node_free(last);
        std::set<std::string> symbols;
        for (const LilvPort* p : controls) {
            const std::string s = nodeText(lilv_port_get_symbol(plugin, p));
            ASSERT_FALSE(s.empty());
            // LV2 symbols must be valid C identifiers: a letter or underscore first, then letters,
            // digits or underscores. The cast matters because passing a negative char to isalpha()
            // is undefined.
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_') << s;
            for (char ch : s)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << s;
            symbols.insert(s);
        }
        // The set drops duplicates, so 33 entries from 33 ports means that no symbol is used
        // twice.
        EXPECT_EQ(symbols.size(), 33u);
    }
}

// Compares the static port descriptions, which a host reads without running anything, with the
// values of a live engine. If the parameter table and the bundle's data drift apart, this test
// shows it.
TEST(Lv2Lilv, ControlRangesKindsAndDefaultsComeFromTheEngine)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    II_miscNativeAccess* engine = inst.engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->getAutomatableParameters(), 33);
    LilvNode* toggled = world().uri(LV2_CORE__toggled);
    LilvNode* integer = world().uri(LV2_CORE__integer);
    for (int i = 0; i < 33; ++i) {
        // Host parameter i sits at port firstControl() + i. With the stereo plug-in's first
        // control at 6, parameter 15 is port 21.
        const LilvPort* p = lilv_plugin_get_port_by_index(world().stereo, inst.layout.firstControl() + i);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(world().stereo, p, &def, &min, &max);
        // The three values are read before their nodes are freed just below.
        const float lo = lilv_node_as_float(min), hi = lilv_node_as_float(max), d = lilv_node_as_float(def);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        // Every parameter of the table is a float (kind 2) or a switch (kind 4).
        const float now = engine->getHostAutomationFloat_Now(i);
        const bool isSwitch = lilv_port_has_property(world().stereo, p, toggled);
        EXPECT_FALSE(lilv_port_has_property(world().stereo, p, integer)) << i;
        EXPECT_LE(lo, d) << i;
        EXPECT_LE(d, hi) << i;
        if (isSwitch) {
            EXPECT_EQ(lo, 0.0f);
            EXPECT_EQ(hi, 1.0f);
        }
        // The default is the start-up program's value wherever the program has the parameter.
        if (now >= lo && now <= hi) {
            // A switch is compared after rounding to its two states: an engine value of 0.7
            // expects a default of 1. A value outside the port's range is skipped by the condition
            // above, since no valid default could equal it.
            EXPECT_EQ(d, isSwitch ? (now > 0.5f ? 1.0f : 0.0f) : now) << i;
        }
    }
    lilv_node_free(toggled);
    lilv_node_free(integer);
    // Spot checks of ranges from the table: pedal output -32..32, reverb length 0..3000, "Clean" a switch.
    struct Range
    {
        // The limits are written out here instead of being read from the engine, so an error
        // shared by the engine's table and the generated port data would still be noticed.
        const char* symbol;
        float min, max;
        bool toggled;
    } ranges[] = {{"distpedal_output_volume", -32, 32, false},
                  {"reverb_length", 0, 3000, false},
                  {"distpedal_mix", 0, 100, false},
                  {"clean", 0, 1, true}};
    for (const Range& r : ranges) {
        // symbolNode() returns a temporary owner of the node. It lives to the end of this full
        // expression, which is long enough for the lookup; keeping the raw pointer for longer
        // would leave it dangling.
        const LilvPort* p =
            lilv_plugin_get_port_by_symbol(world().stereo, Instance::symbolNode(world(), r.symbol).get());
        ASSERT_NE(p, nullptr) << r.symbol;
        LilvNode *min = nullptr, *max = nullptr;
        lilv_port_get_range(world().stereo, p, nullptr, &min, &max);
        EXPECT_EQ(lilv_node_as_float(min), r.min) << r.symbol;
        EXPECT_EQ(lilv_node_as_float(max), r.max) << r.symbol;
        lilv_node_free(min);
        lilv_node_free(max);
        LilvNode* t = world().uri(LV2_CORE__toggled);
        EXPECT_EQ(lilv_port_has_property(world().stereo, p, t), r.toggled) << r.symbol;
        lilv_node_free(t);
    }
}

// Checks that the preset list and the engine's bank describe the same programs, and that the
// number in a preset's URI is the bank index it selects.
TEST(Lv2Lilv, PresetsAreTheBankProgramsByNameAndLoadingOneSelectsIt)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    II_miscNativeAccess* engine = inst.engine();
    ASSERT_NE(engine, nullptr);
    const std::vector<PresetInfo> list = presets(world().stereo);
    std::map<std::string, int> bank;
    // Unused slots are left out. Keying by name means that two programs of the same name would
    // fall together, and the size comparison below would then fail.
    for (int i = 0; i < engine->getProgramsInBank(); ++i)
        if (std::string(engine->getProgramNameIndexed(i)) != "<EMPTY>")
            bank[engine->getProgramNameIndexed(i)] = i;
    ASSERT_EQ(list.size(), bank.size());
    ASSERT_EQ(bank.size(), 6u);
    for (const PresetInfo& p : list) {
        ASSERT_EQ(bank.count(p.label), 1u) << p.label;
        const int number = bank[p.label];
        // The bank index is part of the URI, so the preset for index 3 ends in "3". Other tests
        // here rely on this when they append a number to the prefix.
        EXPECT_EQ(p.uri, KWX_LV2_PRESET_URI_PREFIX + std::to_string(number));
        ASSERT_TRUE(loadPreset(inst, p.uri)) << p.label;
        // The engine has switched as soon as the restore returns, before any block is run; the
        // program output port is checked after the next run().
        EXPECT_EQ(engine->getCurrentProgram(), number) << p.label;
        inst.run(kBlock);
        EXPECT_EQ(inst.program(), static_cast<float>(number)) << p.label;
    }
    // The mono plug-in offers the same presets.
    EXPECT_EQ(presets(world().mono).size(), list.size());
}

// Takes an edited program through saving, text and restoring, with the first instance destroyed
// before the second is made. Nothing but the text and the expected bytes passes between them.
TEST(Lv2Lilv, SavedStateRestoresIdenticalProgramBytesIntoANewInstance)
{
    std::string text;
    std::vector<char> saved;
    {
        Instance a(world(), world().stereo, kBlock);
        ASSERT_TRUE(a.valid());
        ASSERT_TRUE(loadPreset(a, KWX_LV2_PRESET_URI_PREFIX "2"));
        // A change after the preset: the state carries the edited program.
        a.port("amp_presence") = 2.5f;
        // A control port is read by run(), so without this block the saved program would still be
        // the unedited preset.
        a.run(kBlock);
        saved = a.presetBytes();
        ASSERT_FALSE(saved.empty());
        LilvState* state = saveState(a);
        ASSERT_NE(state, nullptr);
        text = stateText(state);
        lilv_state_free(state);
    }
    EXPECT_NE(text.find("kwxAuWrapperPreset"), std::string::npos);
    Instance b(world(), world().stereo, kBlock);
    ASSERT_TRUE(b.valid());
    // The new instance must differ at first, or the equality after the restore would prove
    // nothing.
    EXPECT_NE(b.presetBytes(), saved);
    LilvState* state = stateFromText(text);
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, b.instance, nullptr, nullptr, 0, world().features.data());
    lilv_state_free(state);
    EXPECT_EQ(b.presetBytes(), saved);
    // The host's ports (still at their defaults) do not undo the restored program.
    b.run(kBlock);
    // The amp_presence port was not set to 2.5 on this instance. Were the port values taken as
    // changes in this block, the bytes would no longer match.
    EXPECT_EQ(b.presetBytes(), saved);
}

// Program 1 is loaded first because a new instance starts on program 0: a plug-in that fell back
// to its start-up program on bad input would be noticed. One instance serves all three states, as
// each must leave it exactly as it was.
TEST(Lv2Lilv, AForeignOrMissingChunkLeavesTheProgram)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    ASSERT_TRUE(loadPreset(inst, KWX_LV2_PRESET_URI_PREFIX "1"));
    const std::vector<char> before = inst.presetBytes();
    ASSERT_EQ(inst.engine()->getCurrentProgram(), 1);
    // Ends with a semicolon, so the preset's description stays open and each case below adds its
    // own state block and the closing full stop.
    const std::string head = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
                             "<urn:korvanti-test:foreign> a pset:Preset ;\n"
                             "    lv2:appliesTo <" KWX_LV2_STEREO_URI "> ;\n";
    const std::string states[] = {
        // Another product's chunk ("CcnK" bank bytes of some other plug-in).
        head + "    state:state [ <" KWX_LV2_STATE_PRESET_KEY "> \"Q2NuSwAAADBGeENoAAAAAQ==\"^^xsd:base64Binary ] .\n",
        // The key under another type.
        head + "    state:state [ <" KWX_LV2_STATE_PRESET_KEY "> \"7\"^^xsd:int ] .\n",
        // No key at all.
        head + "    state:state [ <urn:korvanti-test:other> \"1\"^^xsd:int ] .\n",
    };
    for (const std::string& text : states) {
        // Each text must parse as a valid lilv state. The refusal under test then lies in the
        // plug-in's restore(), not in the Turtle reader.
        LilvState* state = stateFromText(text);
        ASSERT_NE(state, nullptr) << text;
        lilv_state_restore(state, inst.instance, nullptr, nullptr, 0, world().features.data());
        lilv_state_free(state);
        EXPECT_EQ(inst.engine()->getCurrentProgram(), 1) << text;
        EXPECT_EQ(inst.presetBytes(), before) << text;
    }
}

// The event's status 0x99 is a note-on on channel ten, while the assignment is made for 0x90, the
// same message on channel one. The test thus also shows that the assignment answers on another
// channel.
TEST(Lv2Lilv, NoteOnChannelTenReachesTheEngineAsANoteOn)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    ASSERT_TRUE(loadPreset(inst, KWX_LV2_PRESET_URI_PREFIX "2"));
    II_miscNativeAccess* engine = inst.engine();
    // Host index 15 is "Amp Presence" (id 247) of the lead program's amplifier, at 6.
    const int presence = 15;
    // The starting value must differ from the 10 expected later, so that the move can be seen.
    ASSERT_EQ(engine->getHostAutomationFloat_Now(presence), 6.0f);
    // A MIDI assignment on note 64 moves it; the velocity byte sets the value.
    engine->createNewMidiMap(0, 247, 0x90, 64);
    // The velocity of 127, the highest there is, takes the parameter from 6 to 10.
    inst.addMidi(0, {0x99, 64, 127});
    inst.run(kBlock);
    EXPECT_EQ(engine->getHostAutomationFloat_Now(presence), 10.0f);
    inst.clearMidi();
    // Had the zero velocity been taken as a controller value, the parameter would leave 10.
    // Neither this form of note-off nor the explicit 0x89 message may move it.
    inst.addMidi(0, {0x99, 64, 0}); // a note-on without velocity is a note-off
    inst.addMidi(3, {0x89, 64, 0});
    inst.run(kBlock);
    EXPECT_EQ(engine->getHostAutomationFloat_Now(presence), 10.0f);
}

// Three steps are needed in this order: run() receives the program change, the worker job loads
// the program, and a further run() writes the new number to the output port.
TEST(Lv2Lilv, AProgramChangeMovesTheProgramOutputThroughTheWorker)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    inst.run(kBlock);
    const float start = inst.program();
    // 0xC5 is a program change on channel six; its single data byte selects program 3.
    inst.addMidi(0, {0xC5, 3});
    // The audio thread of a real host is not the thread that made the engine.
    std::thread audio([&inst] { inst.run(kBlock); });
    // Joining before the events are cleared and the jobs are run keeps two threads from using the
    // instance at once.
    audio.join();
    inst.clearMidi();
    runWorkerJobs(inst);
    inst.run(kBlock);
    EXPECT_NE(start, 3.0f);
    EXPECT_EQ(inst.program(), 3.0f);
    EXPECT_EQ(std::string(inst.engine()->getProgramNameIndexed(3)), "High gain");
}

// LV2 hosts may give an input and an output the same buffer. A plug-in that writes an output
// sample before it has read the inputs it still needs would differ here from the instance with
// separate buffers.
TEST(Lv2Lilv, InPlaceBuffersGiveTheSameOutputAsSeparateOnes)
{
    for (const LilvPlugin* plugin : {world().stereo, world().mono}) {
        // Long enough for the fade-in after the program load to have passed.
        Instance separate(world(), plugin, 4 * kBlock), inPlace(world(), plugin, 4 * kBlock);
        ASSERT_TRUE(separate.valid());
        ASSERT_TRUE(inPlace.valid());
        ASSERT_TRUE(loadPreset(separate, KWX_LV2_PRESET_URI_PREFIX "2"));
        ASSERT_TRUE(loadPreset(inPlace, KWX_LV2_PRESET_URI_PREFIX "2"));
        for (int c = 0; c < inPlace.layout.channels; ++c)
            lilv_instance_connect_port(inPlace.instance, inPlace.layout.audioOut(c), inPlace.in[c].data());
        double energy = 0.0;
        for (int block = 0; block < 24; ++block) {
            // The tone is written anew for every block, because the in-place instance has replaced
            // its input with its output.
            fillTone(separate, 4 * kBlock);
            fillTone(inPlace, 4 * kBlock);
            separate.run(4 * kBlock);
            inPlace.run(4 * kBlock);
            for (int c = 0; c < separate.layout.channels; ++c) {
                // The comparison is exact, sample by sample, with no tolerance: both instances do
                // the same arithmetic on the same input. The energy sum guards against two silent
                // outputs passing as equal.
                ASSERT_EQ(separate.out[c], inPlace.in[c]) << "block " << block << " channel " << c;
                for (float v : separate.out[c])
                    energy += static_cast<double>(v) * v;
            }
        }
        EXPECT_GT(energy, 1.0); // the lead program is not silent
    }
}

// The last constructor argument withholds the URID map. Without it the plug-in cannot tell MIDI
// events or state keys apart, so the program change must have no effect and saving must report the
// missing feature, while audio still runs.
TEST(Lv2Lilv, WithoutUridMapThePluginRunsWithoutMidiAndState)
{
    Instance inst(world(), world().mono, 8192, false);
    ASSERT_TRUE(inst.valid());
    fillTone(inst, 8192);
    inst.addMidi(0, {0xC0, 3});
    inst.run(8192);
    for (float v : inst.out[0])
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NE(inst.program(), 3.0f);
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(inst.instance, LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    // Fails the test if save() stores anything before it reports the error. It captures nothing,
    // so it converts to the plain C function pointer the interface takes.
    const auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
        ADD_FAILURE() << "stored without a URID map";
        return LV2_STATE_SUCCESS;
    };
    EXPECT_EQ(iface->save(lilv_instance_get_handle(inst.instance), store, nullptr, 0, nullptr),
              LV2_STATE_ERR_NO_FEATURE);
}

// Follows an announced view through the instance's end: cleanup must call its unhook function
// once, or not at all if the view was withdrawn by announcing null.
TEST(Lv2Lilv, AnAnnouncedUiIsUnhookedByCleanupUnlessItWithdrew)
{
    struct Case
    {
        const LilvPlugin* plugin;
        bool withdraw;
        int unhooks;
        uint32_t firstControl;
    } cases[] = {{world().stereo, false, 1, 6}, {world().stereo, true, 0, 6}, {world().mono, false, 1, 4}};
    for (const Case& c : cases) {
        // Declared outside the inner scope, since the unhook function writes to it while the
        // instance is being destroyed, and it is read after that.
        int unhooked = 0;
        {
            Instance inst(world(), c.plugin, kBlock);
            ASSERT_TRUE(inst.valid());
            const kwxLv2FilterObject* f = inst.filterObject();
            ASSERT_NE(f, nullptr);
            LV2_Handle handle = lilv_instance_get_handle(inst.instance);
            // The mono plug-in has one audio input and one output fewer, so its controls begin at
            // port 4 instead of 6. With 33 controls the last is at 6 + 32 = 38 for stereo and 4 +
            // 32 = 36 for mono.
            EXPECT_EQ(f->controlPort(handle, 0), c.firstControl);
            EXPECT_EQ(f->controlPort(handle, 32), c.firstControl + 32);
            kwxLv2AnnouncedView view{&unhooked, [](void* v) { ++*static_cast<int*>(v); }, nullptr, nullptr};
            f->announce(handle, &view);
            if (c.withdraw)
                f->announce(handle, nullptr);
        }
        EXPECT_EQ(unhooked, c.unhooks) << c.withdraw;
    }
}

// A saved state can carry program bytes and a bank number that disagree. The bytes decide the
// sound; the number is taken over just when the bank holds those same bytes at that index.
TEST(Lv2Lilv, APresetSelectsItsProgramOnlyWhenTheNumberIsInRangeAndTheBytesAreTheBanks)
{
    std::vector<char> lead;
    {
        Instance a(world(), world().stereo, kBlock);
        ASSERT_TRUE(a.valid());
        ASSERT_TRUE(loadPreset(a, KWX_LV2_PRESET_URI_PREFIX "2"));
        lead = a.presetBytes();
    }
    ASSERT_FALSE(lead.empty());
    struct Case
    {
        const char* program;
        // All cases carry the bytes of program 2. Number 2 therefore matches; 3 exists but holds
        // other bytes; 99, -1 and the largest 32-bit integer lie outside the bank and must not be
        // used as an index.
        int selected; // the start-up program 0 stays selected unless the preset names the bank's own bytes
    } cases[] = {{"2", 2}, {"3", 0}, {"99", 0}, {"-1", 0}, {"2147483647", 0}};
    for (const Case& c : cases) {
        Instance inst(world(), world().stereo, kBlock);
        ASSERT_TRUE(inst.valid());
        ASSERT_EQ(inst.engine()->getCurrentProgram(), 0);
        const std::string text =
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
            "<urn:korvanti-test:numbered> a pset:Preset ;\n"
            "    lv2:appliesTo <" KWX_LV2_STEREO_URI "> ;\n"
            "    state:state [\n"
            "        <" KWX_LV2_STATE_PRESET_KEY "> \"" +
            kwxBase64(lead.data(), lead.size()) +
            "\"^^xsd:base64Binary ;\n"
            "        <" KWX_LV2_STATE_PROGRAM_KEY "> \"" +
            c.program + "\"^^xsd:int\n    ] .\n";
        LilvState* state = stateFromText(text);
        ASSERT_NE(state, nullptr);
        lilv_state_restore(state, inst.instance, nullptr, nullptr, 0, world().features.data());
        lilv_state_free(state);
        EXPECT_EQ(inst.engine()->getCurrentProgram(), c.selected) << c.program;
        // The bytes load in every case: a number that is not accepted does not make the plug-in
        // refuse the program.
        EXPECT_EQ(inst.presetBytes(), lead) << c.program;
    }
}

// A host's view of the parameters is its control ports. A host that writes
// back the values the engine holds, turns a switch over and back, or sends
// every control to its minimum and back, leaves the sound and the engine's
// values as an untouched instance of the same program has them, block for
// block.
namespace {

constexpr int kHostValueSettleBlocks = 200; // about a second
// The level is taken over 80 * 256 = 20480 frames of each channel.
constexpr int kHostValueMeasureBlocks = 80;
// Programs 0 to 5, the same six that the preset test finds in the bank.
constexpr int kFactoryPrograms = 6;

// A stereo instance with one program loaded and a steady tone at its input. The tests play two of
// them through the same number of blocks, one with its ports left alone, so that a difference in
// level comes from what was written to the other's ports.
class TonePlayer
{
public:
    explicit TonePlayer(int program) : inst(world(), world().stereo, kBlock)
    {
        // The order of the checks matters: the preset is loaded into a valid instance, and the
        // engine is tested for null before it is asked for its program. Tests must check this flag
        // before calling the methods below, which use the engine directly.
        ready = inst.valid() && loadPreset(inst, KWX_LV2_PRESET_URI_PREFIX + std::to_string(program)) &&
                inst.engine() != nullptr && inst.engine()->getCurrentProgram() == program;
    }
    // Runs one block and returns the sum of the squared output samples of both channels. levelDb()
    // adds these sums up; elsewhere the result is ignored.
    double play()
    {
        for (int i = 0; i < kBlock; ++i) {
            const float v = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(t + i) /
                                                               Instance::kRate));
            inst.in[0][static_cast<std::size_t>(i)] = inst.in[1][static_cast<std::size_t>(i)] = v;
        }
        // Carrying the sample position on keeps the sine's phase continuous, so no click at a
        // block boundary disturbs the measured level.
        t += kBlock;
        inst.run(kBlock);
        double e = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                e += static_cast<double>(inst.out[c][static_cast<std::size_t>(i)]) * inst.out[c][static_cast<std::size_t>(i)];
        return e;
    }
    void play(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            play();
    }
    // Plays 80 further blocks, so calling it moves the instance on in time. The energy is divided
    // by 2 * 256 * 80 = 40960 samples to get the mean square: 0.005, the value of a sine of
    // amplitude 0.1, gives about -23 dB. The added 1e-30 keeps the logarithm finite, so silence
    // reads as -300 dB.
    double levelDb()
    {
        double e = 0.0;
        for (int b = 0; b < kHostValueMeasureBlocks; ++b)
            e += play();
        return 10.0 * std::log10(e / (2.0 * kBlock * kHostValueMeasureBlocks) + 1e-30);
    }
    // Refers to the value the port is connected to; a change takes effect in the next play().
    float& control(int index) { return inst.values[inst.layout.firstControl() + static_cast<std::uint32_t>(index)]; }
    int controls() { return inst.engine()->getAutomatableParameters(); }
    bool isSwitch(int index) { return inst.engine()->getAutomatableParameterInfo(index)->iKind == KWX_PARAM_KIND_BOOL; }
    // A snapshot in host order, read from the engine and not from the ports, so it shows what the
    // plug-in made of the port values.
    std::vector<float> engineValues()
    {
        std::vector<float> v;
        for (int i = 0; i < controls(); ++i)
            v.push_back(inst.engine()->getHostAutomationFloat_Now(i));
        return v;
    }
    // The ports show what the engine holds, as a host does once it read the program's values.
    void portsToEngine()
    {
        for (int i = 0; i < controls(); ++i) {
            const AUTO_PARAMETER_INFO* info = inst.engine()->getAutomatableParameterInfo(i);
            float v = inst.engine()->getHostAutomationFloat_Now(i);
            // Some engine values cannot be shown on the port, being non-finite or outside the
            // range; the port then gets the minimum. A switch gets exactly 0 or 1, so an engine
            // value of 0.7 is shown as 1.
            if (!std::isfinite(v) || v < info->fMin || v > info->fMax)
                v = info->fMin;
            control(i) = isSwitch(i) ? (v > 0.5f ? 1.0f : 0.0f) : v;
        }
    }

    Instance inst;
    bool ready = false;

private:
    // Samples played so far, from which the tone's phase is taken.
    long long t = 0;
};

// The tolerance grows with the value: 0.0001 at zero, about 0.3 at 3000. That allows for rounding
// when a value passes through the port's scale, over ranges of very different size.
void expectSameValues(const std::vector<float>& before, const std::vector<float>& after, const std::string& what)
{
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4f * (1.0f + std::fabs(before[i]))) << what << ", parameter " << i;
}

} // namespace

// The case of a host that reads the program's values and writes them straight back. The port
// values change from what they were, yet the engine must end up with the values it had.
TEST(Lv2HostValues, PortsGivenTheEngineValuesChangeNeitherSoundNorValues)
{
    for (int program = 0; program < kFactoryPrograms; ++program) {
        TonePlayer untouched(program), host(program);
        ASSERT_TRUE(untouched.ready && host.ready) << program;
        untouched.play(kHostValueSettleBlocks);
        host.play(kHostValueSettleBlocks);
        // Taken before the ports are written, so that a change caused by the writing itself is
        // caught.
        const std::vector<float> before = host.engineValues();
        host.portsToEngine();
        untouched.play();
        host.play();
        const std::string what = "program " + std::to_string(program);
        expectSameValues(before, host.engineValues(), what);
        untouched.play(kHostValueSettleBlocks);
        host.play(kHostValueSettleBlocks);
        EXPECT_NEAR(host.levelDb(), untouched.levelDb(), 0.1) << what;
    }
}

// A switch that resets or reloads something when turned may not find its way back. Each switch of
// each program is tried alone.
TEST(Lv2HostValues, ASwitchPortTurnedOverAndBackReturnsWhereItWas)
{
    for (int program = 0; program < kFactoryPrograms; ++program) {
        // Used just to count the controls and find the switches; it plays nothing.
        TonePlayer probe(program);
        ASSERT_TRUE(probe.ready) << program;
        for (int s = 0; s < probe.controls(); ++s) {
            if (!probe.isSwitch(s))
                continue;
            // A new pair for every switch, so that what one switch leaves behind cannot reach the
            // next measurement.
            TonePlayer untouched(program), host(program);
            ASSERT_TRUE(untouched.ready && host.ready) << program;
            untouched.play(kHostValueSettleBlocks);
            host.play(kHostValueSettleBlocks);
            // Both instances get the engine's values on their ports, which leaves the turned
            // switch as the one difference between them.
            untouched.portsToEngine();
            host.portsToEngine();
            untouched.play();
            host.play();
            const std::vector<float> before = host.engineValues();
            const float was = host.control(s);
            // Turned over for exactly one block. The untouched instance plays that block too, so
            // both stay at the same point of the tone.
            host.control(s) = was > 0.5f ? 0.0f : 1.0f;
            untouched.play();
            host.play();
            host.control(s) = was;
            // Both play on for the settling time before the comparison, so fades or tails started
            // by the switch can die away.
            untouched.play(kHostValueSettleBlocks);
            host.play(kHostValueSettleBlocks);
            const std::string what = "program " + std::to_string(program) + ", switch " + std::to_string(s);
            expectSameValues(before, host.engineValues(), what);
            EXPECT_NEAR(host.levelDb(), untouched.levelDb(), 0.1) << what;
        }
    }
}

// Moves all controls in the same block, where the switch test moves one. Parameters that act on
// each other are thus changed together and restored together.
TEST(Lv2HostValues, EveryControlToItsMinimumAndBackReturnsWhereItWas)
{
    for (int program = 0; program < kFactoryPrograms; ++program) {
        TonePlayer untouched(program), host(program);
        ASSERT_TRUE(untouched.ready && host.ready) << program;
        untouched.play(kHostValueSettleBlocks);
        host.play(kHostValueSettleBlocks);
        untouched.portsToEngine();
        host.portsToEngine();
        untouched.play();
        host.play();
        const std::vector<float> before = host.engineValues();
        std::vector<float> ports;
        for (int i = 0; i < host.controls(); ++i) {
            // The port value is kept before it is overwritten. It is the port's value that goes
            // back and not the engine's, which may lie outside the port's range.
            ports.push_back(host.control(i));
            host.control(i) = host.inst.engine()->getAutomatableParameterInfo(i)->fMin;
        }
        // One block with every control at its minimum; the plug-in has to take up these values
        // before the old ones return.
        untouched.play();
        host.play();
        for (int i = 0; i < host.controls(); ++i)
            host.control(i) = ports[static_cast<std::size_t>(i)];
        untouched.play(kHostValueSettleBlocks);
        host.play(kHostValueSettleBlocks);
        const std::string what = "program " + std::to_string(program);
        expectSameValues(before, host.engineValues(), what);
        EXPECT_NEAR(host.levelDb(), untouched.levelDb(), 0.1) << what;
    }
}

// Saved state through the plug-in's state interface, with a store of our own.
namespace {

// Stands in for the host's side of saving: store() fills the map under each key's URID and
// retrieve() reads it back. Calling the plug-in directly lets a test alter the stored bytes and
// see the returned status, which lilv_state_restore() does not pass on.
struct StateItems
{
    struct Item
    {
        uint32_t type;
        std::vector<char> bytes;
    };
    std::map<uint32_t, Item> items;

    static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t)
    {
        // The bytes are copied because the plug-in's pointer need not stay valid after the call. A
        // key stored twice keeps its latest value.
        static_cast<StateItems*>(h)->items[key] = {type, std::vector<char>(static_cast<const char*>(value),
                                                                           static_cast<const char*>(value) + size)};
        return LV2_STATE_SUCCESS;
    }
    // An unknown key gives null and leaves the output arguments alone. The returned pointer goes
    // into the map's own storage, so it holds as long as the item is not changed or removed.
    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& items = static_cast<StateItems*>(h)->items;
        auto it = items.find(key);
        if (it == items.end())
            return nullptr;
        *size = it->second.bytes.size();
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.bytes.data();
    }
};

const LV2_State_Interface* stateInterface(Instance& inst)
{
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(inst.instance, LV2_STATE__interface));
}

} // namespace

// Bytes that are no program, and a saved program with bytes flipped, are
// refused with an error and the program stays; the saved state itself loads.
TEST(Lv2Lilv, RestoreRefusesBytesItCannotValidateAndKeepsTheProgram)
{
    // The source is the lead program with one edit, so the saved bytes equal no factory program
    // and a successful restore cannot come from the bank.
    Instance source(world(), world().stereo, kBlock);
    ASSERT_TRUE(source.valid());
    ASSERT_TRUE(loadPreset(source, KWX_LV2_PRESET_URI_PREFIX "2"));
    source.port("amp_presence") = 2.5f;
    source.run(kBlock);
    StateItems saved;
    ASSERT_EQ(stateInterface(source)->save(lilv_instance_get_handle(source.instance), &StateItems::store, &saved, 0,
                                           world().features.data()),
              LV2_STATE_SUCCESS);
    const uint32_t presetKey = world().urids.map(KWX_LV2_STATE_PRESET_KEY);
    ASSERT_EQ(saved.items.count(presetKey), 1u);
    const std::vector<char> block = saved.items[presetKey].bytes;
    // Guards the damage below: with more than 1000 bytes, the 40 flipped positions lie at least 25
    // apart.
    ASSERT_GT(block.size(), 1000u);

    StateItems random = saved;
    // The digest is removed here, so the random bytes must be refused for what they are and not
    // for a digest that fails to match. The flipped copy below keeps its digest.
    random.items.erase(world().urids.map(KWX_LV2_STATE_DIGEST_KEY));
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 gen(7);
    for (char& c : random.items[presetKey].bytes)
        c = static_cast<char>(gen());
    StateItems flipped = saved;
    // Spreads the positions evenly from the first byte (k = 0) to the last (k = 39): for 1001
    // bytes they are 0, 25, 51 and so on up to 1000. No position comes twice, which would undo the
    // change, as a second XOR with the same value restores the byte.
    for (int k = 0; k < 40; ++k)
        flipped.items[presetKey].bytes[(block.size() - 1) * static_cast<std::size_t>(k) / 39] ^= 0x5A;
    const struct
    {
        const char* what;
        StateItems* state;
        bool loads;
    } cases[] = {{"random bytes", &random, false}, {"40 bytes flipped", &flipped, false}, {"as saved", &saved, true}};
    for (const auto& c : cases) {
        Instance inst(world(), world().stereo, kBlock);
        ASSERT_TRUE(inst.valid());
        // Program 1 is neither the start-up program nor the saved one, so both a fallback and a
        // partial load would show in the bytes or the number.
        ASSERT_TRUE(loadPreset(inst, KWX_LV2_PRESET_URI_PREFIX "1"));
        const std::vector<char> before = inst.presetBytes();
        const LV2_State_Status status = stateInterface(inst)->restore(
            lilv_instance_get_handle(inst.instance), &StateItems::retrieve, c.state, 0, world().features.data());
        if (c.loads) {
            EXPECT_EQ(status, LV2_STATE_SUCCESS) << c.what;
            EXPECT_EQ(inst.presetBytes(), block) << c.what;
        } else {
            EXPECT_EQ(status, LV2_STATE_ERR_BAD_TYPE) << c.what;
            EXPECT_EQ(inst.presetBytes(), before) << c.what;
            EXPECT_EQ(inst.engine()->getCurrentProgram(), 1) << c.what;
        }
    }
}

// A host may run its first blocks on the thread that made the plug-in: a
// program change then still loads through the worker, never inside run().
TEST(Lv2Lilv, AProgramChangeNeverLoadsInsideRunOnTheThreadThatMadeThePlugin)
{
    Instance inst(world(), world().stereo, kBlock);
    ASSERT_TRUE(inst.valid());
    // The plug-in gets its first block on this thread, the one that made it, so it could take this
    // thread for one on which loading is allowed.
    inst.run(kBlock);
    const int start = inst.engine()->getCurrentProgram();
    // If the instance already played program 3, the checks below could not tell a change from
    // none.
    ASSERT_NE(start, 3);
    inst.addMidi(0, {0xC0, 3});
    inst.run(kBlock);
    inst.clearMidi();
    // The program is still the old one after the block that carried the change; it moves when the
    // job runs, and the output port follows in the next block.
    EXPECT_EQ(inst.engine()->getCurrentProgram(), start);
    runWorkerJobs(inst);
    inst.run(kBlock);
    EXPECT_EQ(inst.engine()->getCurrentProgram(), 3);
    EXPECT_EQ(inst.program(), 3.0f);
}

// A new instance starts without a program: its host restores a state of its
// own, and only when none came before activation does the first program play.
TEST(Lv2Lilv, AnInstanceLoadsNoProgramBeforeItsHostRestoresItsState)
{
    std::string text;
    std::vector<char> saved;
    {
        // Also the process's first instance, which learns the ports' defaults.
        Instance a(world(), world().stereo, kBlock);
        ASSERT_TRUE(a.valid());
        ASSERT_TRUE(loadPreset(a, KWX_LV2_PRESET_URI_PREFIX "3"));
        a.run(kBlock);
        saved = a.presetBytes();
        LilvState* state = saveState(a);
        ASSERT_NE(state, nullptr);
        text = stateText(state);
        lilv_state_free(state);
    }
    // Works on a bare lilv instance, because the test has to look at the engine between
    // instantiation and activation.
    const auto engineOf = [](LilvInstance* instance) {
        const auto* f = static_cast<const kwxLv2FilterObject*>(
            lilv_instance_get_extension_data(instance, KWX_LV2_FILTER_OBJECT_URI));
        return f->engine(lilv_instance_get_handle(instance));
    };
    struct Case
    {
        const char* what;
        bool restore;
        // The expected number after activation. A restored state brings its bytes but selects no
        // bank program here, so the number stays -1; without a state, activation loads program 0.
        int program;
    } cases[] = {{"restored before activation", true, -1}, {"activated without a state", false, 0}};
    for (const Case& c : cases) {
        LilvInstance* instance = lilv_plugin_instantiate(world().stereo, Instance::kRate, world().features.data());
        ASSERT_NE(instance, nullptr);
        II_miscNativeAccess* engine = engineOf(instance);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->getCurrentProgram(), -1) << c.what;
        // No modules yet: the engine has built nothing that a restore would have to throw away.
        EXPECT_EQ(engine->getCurrentModuleNumber(), 0) << c.what;
        if (c.restore) {
            LilvState* state = stateFromText(text);
            ASSERT_NE(state, nullptr);
            lilv_state_restore(state, instance, nullptr, nullptr, 0, world().features.data());
            lilv_state_free(state);
        }
        // The state has to be restored before this call, since activation decides whether the
        // first program is needed.
        lilv_instance_activate(instance);
        EXPECT_EQ(engine->getCurrentProgram(), c.program) << c.what;
        char* block = nullptr;
        int length = 0;
        // getPreset() hands over an array that the caller must delete. The bytes are copied first,
        // so the comparison needs no further clean-up.
        ASSERT_TRUE(engine->getPreset(&block, &length));
        const std::vector<char> bytes(block, block + length);
        delete[] block;
        if (c.restore)
            EXPECT_EQ(bytes, saved) << c.what;
        else
            EXPECT_GT(engine->getCurrentModuleNumber(), 0) << c.what;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

namespace {

// A host's audio thread as JACK runs a client's: cancelled at any instruction.
struct AudioThread
{
    Instance* instance;
    int frames;
    // Counts the finished blocks. It is atomic because the audio thread adds to it while the main
    // thread waits on it.
    std::atomic<int> blocks{0};

    static void* loop(void* arg)
    {
        auto* self = static_cast<AudioThread*>(arg);
        // The default type would wait for a cancellation point such as a blocking system call.
        // Asynchronous cancellation can strike in the middle of the processing code.
        pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
        for (;;) {
            self->instance->run(self->frames);
            self->blocks.fetch_add(1);
        }
        return nullptr;
    }
};

// Twenty audio threads of the lead program, each cancelled a few blocks in;
// ends the process with 0 when every one has ended.
[[noreturn]] void cancelRunsMidway()
{
    // Long blocks keep the thread inside run() nearly all the time, so that is where a
    // cancellation most likely lands.
    constexpr int frames = 16 * kBlock;
    for (int round = 0; round < 20; ++round) {
        // Never freed: a run cancelled half-way may hold the engine's locks,
        // as a host's closing client would.
        auto* instance = new Instance(world(), world().stereo, frames);
        // The exit codes tell the failures apart: 2 for an instance or preset that did not load, 3
        // for a thread that did not start, 4 for a failed join. _exit() skips static destructors,
        // which could otherwise wait for a lock that a cancelled thread still holds.
        if (!instance->valid() || !loadPreset(*instance, KWX_LV2_PRESET_URI_PREFIX "2"))
            _exit(2);
        fillTone(*instance, frames);
        // Lives on this round's stack while the thread uses it, so the join below must come before
        // the round ends.
        AudioThread audio{instance, frames};
        pthread_t thread;
        if (pthread_create(&thread, nullptr, AudioThread::loop, &audio) != 0)
            _exit(3);
        // Waits for 2, 3 or 4 finished blocks in turn, so the thread is well under way and the
        // rounds are not all cancelled after the same block.
        while (audio.blocks.load() < 2 + round % 3)
            std::this_thread::yield();
        pthread_cancel(thread);
        // Its loop never ends of itself: joined, it ended cancelled.
        if (pthread_join(thread, nullptr) != 0)
            _exit(4);
    }
    _exit(0);
}

} // namespace

// JACK cancels a client's audio thread that has not finished its cycle when
// the client closes, which on a busy machine lands inside run(): the thread
// ends and the host goes on (seen as jalv ending on "FATAL: exception not
// rethrown"). In a child process, as the fault ends the whole process.
TEST(Lv2LilvDeathTest, AnAudioThreadCancelledInsideRunEndsAndTheHostGoesOn)
{
    // This style starts the test program afresh for the child instead of just forking, so the
    // child does not inherit locks or a half-used world from tests that ran threads before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cancelRunsMidway(), ::testing::ExitedWithCode(0), "");
}
