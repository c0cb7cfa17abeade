// The plug-in's own share of a block, on an engine stand-in: which ports reach
// the engine, how MIDI is handed over, slicing, the program output, reports
// to an announced UI, and the engine's saved state.
#include "kwxLv2ControlGate.h"
#include "kwxLv2Midi.h"
#include "kwxLv2Plugin.h"
#include "kwxLv2SpyEngine.h"

#include <gtest/gtest.h>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

using namespace kwxlv2test;

namespace {

// No default is set here. The plug-in takes its defaults from the values the engine holds, which
// the spy gets as a separate list.
AUTO_PARAMETER_INFO param(float min, float max, int kind)
{
    AUTO_PARAMETER_INFO p;
    p.fMin = min;
    p.fMax = max;
    p.iKind = kind;
    return p;
}

// Three parameters: a float 0..10 at 8, a switch at on, a whole number 0..20 at 7.
SpyEngine makeSpy()
{
    return SpyEngine({param(0, 10, KWX_PARAM_KIND_FLOAT), param(0, 1, KWX_PARAM_KIND_BOOL),
                      param(0, 20, KWX_PARAM_KIND_INT)},
                     {8.0f, 1.0f, 7.0f});
}

// The feature structs hold pointers into this object, so a copied or moved Map would still refer
// to the old one.
struct Map
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                             auto& m = static_cast<Map*>(h)->ids;
                             // Ids start at 1 because LV2 keeps 0 for "no URID". A URI seen before
                             // keeps its first id, since emplace leaves an existing entry alone.
                             auto it = m.emplace(uri, static_cast<LV2_URID>(m.size() + 1)).first;
                             return it->second;
                         }};
    LV2_Feature mapFeature{LV2_URID__map, &feature};
    // LV2 feature arrays end with a null pointer.
    const LV2_Feature* features[2] = {&mapFeature, nullptr};
    LV2_URID operator()(const char* uri) { return feature.map(this, uri); }
};

// A plug-in on the stand-in with every port connected.
struct Rig
{
    // Ports are connected by address, so the buffers must not be reallocated while the rig is in
    // use. The control values equal the spy's, which leaves the first block nothing to apply. In
    // mono, in[1] and out[1] stay empty.
    explicit Rig(const kwxLv2Layout& layout = kwxLv2Stereo, int frames = 64)
        : spy(makeSpy()), plugin(layout, 48000.0, map.features, &spy), l(layout)
    {
        for (int c = 0; c < layout.channels; ++c) {
            in[c].assign(static_cast<std::size_t>(frames), 0.25f);
            out[c].assign(static_cast<std::size_t>(frames), 0.0f);
            plugin.connectPort(layout.audioIn(c), in[c].data());
            plugin.connectPort(layout.audioOut(c), out[c].data());
        }
        controls = {8.0f, 1.0f, 7.0f};
        for (int i = 0; i < 3; ++i)
            plugin.connectPort(layout.firstControl() + i, &controls[static_cast<std::size_t>(i)]);
        plugin.connectPort(layout.programOut(), &program);
        plugin.connectPort(layout.midiIn(), sequence);
        clearMidi();
    }
    // The spy is a member of the rig and not the plug-in's to dispose of, so the pointer is
    // cleared before the members are destroyed.
    ~Rig() { plugin.m_pCurrentEngine = nullptr; }

    void clearMidi()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
        seq->atom.type = map(LV2_ATOM__Sequence);
        // An atom's size leaves out its own header, so an empty sequence counts just the 8 bytes
        // of unit and pad.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    // Appends an event at frame 0. The caller must keep the total within the 1024 bytes of the
    // buffer.
    void addEvent(LV2_URID type, std::vector<std::uint8_t> bytes)
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
        // The 8 bytes of atom header come on top of the size. The first event lands at 8 + 8 = 16;
        // with three data bytes it takes 16 + 3, padded to 24, so the size grows to 32 and the
        // next event starts at 40.
        const std::size_t at = sizeof(LV2_Atom) + lv2_atom_pad_size(seq->atom.size);
        LV2_Atom_Event ev{};
        ev.time.frames = 0;
        ev.body.type = type;
        ev.body.size = static_cast<std::uint32_t>(bytes.size());
        std::memcpy(sequence + at, &ev, sizeof ev);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(sequence + at + sizeof ev, bytes.data(), bytes.size());
        seq->atom.size += static_cast<std::uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + bytes.size()));
    }

    Map map;
    // Map and spy come before the plug-in because its constructor is given pointers to both, and
    // members are built in declaration order.
    SpyEngine spy;
    kwxLv2Plugin plugin;
    kwxLv2Layout l;
    std::vector<float> in[2], out[2];
    std::vector<float> controls;
    // Starts at a value that is neither a program number nor the -1 used for no program, so a
    // missing write shows.
    float program = -2.0f;
    // Atoms must lie on 8-byte boundaries.
    alignas(8) std::uint8_t sequence[1024] = {};
};

} // namespace

TEST(Lv2Run, FirstBlockAppliesOnlyPortsAwayFromTheirDefaults)
{
    Rig rig;
    rig.plugin.run(64);
    EXPECT_TRUE(rig.spy.sets.empty());
    rig.controls[0] = 3.0f;
    rig.plugin.run(64);
    rig.plugin.run(64); // unchanged: not applied again
    ASSERT_EQ(rig.spy.sets, (std::vector<SpyEngine::Set>{{0, 3.0f}}));
}

// A port is applied when its value has moved since the last block and isn't the one the engine
// itself reported. After a report of 9, a port going from 6 to 9 is only the echo of that report;
// going back to 6 is a host change and is applied.
TEST(Lv2Run, PortsFollowTheDecisionRule)
{
    struct Step
    {
        const char* what;
        int report;        // parameter the engine reports before the block, -1 none
        float reported;
        std::vector<float> ports;
        std::vector<SpyEngine::Set> applied;
    } steps[] = {
        {"defaults", -1, 0, {8, 1, 7}, {}},
        {"host moves the float", -1, 0, {5, 1, 7}, {{0, 5}}},
        // The switch goes first: a selector decides where knobs are stored.
        {"host moves all three", -1, 0, {6, 0, 12}, {{1, 0}, {0, 6}, {2, 12}}},
        {"engine reports 9 and the UI writes it", 0, 9, {9, 0, 12}, {}},
        {"port still stale after a report", 2, 3.1f, {9, 0, 12}, {}},
        {"the UI's write arrives", -1, 0, {9, 0, 3.1f}, {}},
        {"host returns to an old value", -1, 0, {6, 0, 3.1f}, {{0, 6}}},
        {"not a number is never applied", -1, 0, {NAN, 0, 3.1f}, {}},
        {"infinity neither", -1, 0, {INFINITY, 0, 3.1f}, {}},
        {"a number again", -1, 0, {6.5f, 0, 3.1f}, {{0, 6.5f}}},
    };
    // One rig serves the whole table, so each step starts from the ports and reports the earlier
    // ones left; reordering steps changes what they expect.
    Rig rig;
    for (const Step& s : steps) {
        if (s.report == 0)
            rig.plugin.OnSendAutomationToHost(0, s.reported, 0.0f, 10.0f);
        // Whole numbers go to the host with a tenth added, so a report of 3 is matched by a port
        // at 3.1, not 3.0.
        if (s.report == 2)
            rig.plugin.OnSendAutomationToHost(2, 3, 0, 20);
        // Three values replace three, so the vector keeps its storage and the connected port
        // addresses stay good.
        rig.controls = s.ports;
        rig.spy.sets.clear();
        rig.plugin.run(64);
        EXPECT_EQ(rig.spy.sets, s.applied) << s.what;
    }
}

TEST(Lv2Run, EngineReportsReachAnAnnouncedUiAsHostValues)
{
    Rig rig;
    struct Seen
    {
        std::vector<std::pair<int, float>> writes;
        std::vector<std::pair<int, bool>> touches;
        int unhooked = 0;
    } seen;
    // The callbacks are, in order, unhook, write and touch.
    kwxLv2AnnouncedView view{&seen, [](void* v) { ++static_cast<Seen*>(v)->unhooked; },
                             [](void* v, int i, float x) { static_cast<Seen*>(v)->writes.push_back({i, x}); },
                             [](void* v, int i, bool g) { static_cast<Seen*>(v)->touches.push_back({i, g}); }};
    rig.plugin.OnSendAutomationToHost(0, 4.5f, 0.0f, 10.0f); // nobody announced: nothing told
    rig.plugin.announce(&view);
    rig.plugin.OnSendAutomationToHostBegin(2);
    rig.plugin.OnSendAutomationToHost(2, 7, 0, 20);
    rig.plugin.OnSendAutomationToHost(1, true);
    rig.plugin.OnSendAutomationToHost(1, false);
    rig.plugin.OnSendAutomationToHost(0, 2.25f, 0.0f, 10.0f);
    rig.plugin.OnSendAutomationToHostEnd(2);
    // The integer 7 arrives as 7.1 and the switch as 1.0 or 0.0. The report made before the
    // announcement is absent.
    EXPECT_EQ(seen.writes, (std::vector<std::pair<int, float>>{{2, 7.1f}, {1, 1.0f}, {1, 0.0f}, {0, 2.25f}}));
    EXPECT_EQ(seen.touches, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    // Announcing null withdraws the view: later reports no longer reach it, and its unhook
    // callback isn't called.
    rig.plugin.announce(nullptr);
    rig.plugin.OnSendAutomationToHost(0, 3.0f, 0.0f, 10.0f);
    EXPECT_EQ(seen.writes.size(), 4u);
    EXPECT_EQ(seen.unhooked, 0);
    EXPECT_EQ(std::string(rig.plugin.OnGetFormatType().utf8_str()), "LV2");
}

TEST(Lv2Run, CleanupUnhooksAUiStillAnnounced)
{
    // Lives outside the block so it can be read once the plug-in is gone.
    int unhooked = 0;
    {
        Rig rig;
        kwxLv2AnnouncedView view{&unhooked, [](void* v) { ++*static_cast<int*>(v); }, nullptr, nullptr};
        rig.plugin.announce(&view);
    }
    EXPECT_EQ(unhooked, 1);
}

TEST(Lv2Run, MidiGoesToTheEngineBeforeTheBlockOnTheFirstChannel)
{
    Rig rig;
    const LV2_URID midiEvent = rig.map(LV2_MIDI__MidiEvent);
    rig.addEvent(midiEvent, {0x99, 60, 100});     // note-on, channel 10
    rig.addEvent(midiEvent, {0x8F, 60, 0});       // note-off, channel 16
    rig.addEvent(midiEvent, {0xB3, 7, 127});      // controller, channel 4
    rig.addEvent(midiEvent, {0xC9, 5});           // program change, two bytes
    rig.addEvent(midiEvent, {0xE0, 0x00, 0x40});  // pitch bend, channel 1
    rig.addEvent(midiEvent, {0xF8});              // clock: system, dropped
    rig.addEvent(midiEvent, {0xF0, 0x7E, 0xF7});  // system exclusive, dropped
    rig.addEvent(midiEvent, {0x40, 0x40});        // running status, dropped
    rig.addEvent(midiEvent, {});                  // empty, dropped
    rig.addEvent(midiEvent, {0x90, 0xC5, 0xFF});  // data bytes held to seven bits
    // These bytes would pass as a note-on, so only the event's type can keep them out.
    rig.addEvent(rig.map(LV2_ATOM__Int), {0x90, 1, 2, 0}); // not MIDI
    rig.plugin.run(64);
    // The channel nibble is cleared, as 0x99 becomes 0x90, and data bytes lose their top bit, as
    // 0xC5 becomes 0x45. The program change gets 0 for the byte it lacks.
    const std::vector<SpyEngine::Midi> expected = {{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 7, 127}, {0xC0, 5, 0},
                                                   {0xE0, 0x00, 0x40}, {0x90, 0x45, 0x7F}};
    EXPECT_EQ(rig.spy.midi, expected);
    EXPECT_EQ(rig.spy.calls.size(), 1u);
}

// Status bytes 0x80 to 0xEF are taken, and missing data bytes count as 0, so a bare 0xC0 passes.
// For refused input just the return value is checked, not what is left in the message.
TEST(Lv2Run, ShortMessageRuleTable)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        bool taken;
        kwxLv2ShortMessage m;
    } cases[] = {{{0x9A, 1, 2}, true, {0x90, 1, 2}}, {{0xD2, 9}, true, {0xD0, 9, 0}}, {{0xC0}, true, {0xC0, 0, 0}},
                 {{0xEF, 0xFF, 0xFF}, true, {0xE0, 0x7F, 0x7F}}, {{0x7F, 1, 2}, false, {}}, {{0xF0}, false, {}},
                 {{0xFF}, false, {}}, {{}, false, {}}};
    for (const Case& c : cases) {
        kwxLv2ShortMessage m{};
        ASSERT_EQ(kwxLv2ToShortMessage(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), m), c.taken);
        if (c.taken) {
            EXPECT_EQ(m.status, c.m.status);
            EXPECT_EQ(m.data1, c.m.data1);
            EXPECT_EQ(m.data2, c.m.data2);
        }
    }
}

TEST(Lv2Run, AnyLengthIsSlicedToAtMost4096Frames)
{
    struct Case
    {
        int frames;
        std::vector<int> calls;
    } cases[] = {{1, {1}}, {4096, {4096}}, {4097, {4096, 1}}, {8192, {4096, 4096}}, {10000, {4096, 4096, 1808}}};
    for (const Case& c : cases) {
        Rig rig(kwxLv2Stereo, c.frames);
        // A ramp gives every frame its own value, so a slice read or written at a wrong offset
        // shows up. The spy doubles its input, hence 2 * i in the output.
        for (int i = 0; i < c.frames; ++i)
            rig.in[1][static_cast<std::size_t>(i)] = static_cast<float>(i);
        rig.plugin.run(static_cast<std::uint32_t>(c.frames));
        EXPECT_EQ(rig.spy.calls, c.calls) << c.frames;
        // Each slice starts where the last ended.
        for (int i = 0; i < c.frames; ++i)
            ASSERT_EQ(rig.out[1][static_cast<std::size_t>(i)], 2.0f * static_cast<float>(i)) << c.frames;
    }
    Rig none;
    none.plugin.run(0);
    EXPECT_TRUE(none.spy.calls.empty());
}

TEST(Lv2Run, MonoHandsOneChannelAndTheProgramOutputFollowsTheEngine)
{
    Rig rig(kwxLv2Mono);
    rig.plugin.run(64);
    // The engine must be told that there is no second channel. The 0.5 below is the rig's input of
    // 0.25 doubled.
    EXPECT_EQ(rig.spy.secondChannel, std::vector<bool>{false});
    EXPECT_EQ(rig.out[0][10], 0.5f);
    EXPECT_EQ(rig.program, 4.0f);
    rig.spy.program = -1;
    rig.plugin.run(64);
    EXPECT_EQ(rig.program, -1.0f);
}

TEST(Lv2Run, UnconnectedAudioIsNotProcessed)
{
    Rig rig;
    // One missing audio port is enough to keep the engine from being called, yet the program
    // output is still written.
    rig.plugin.connectPort(kwxLv2Stereo.audioOut(1), nullptr);
    rig.plugin.run(64);
    EXPECT_TRUE(rig.spy.calls.empty());
    EXPECT_EQ(rig.program, 4.0f);
    // Ports past the parameters are ignored.
    float stray = 1.0f;
    // Three parameters fill offsets 0 to 2, so offset 3 is the first port past them.
    rig.plugin.connectPort(kwxLv2Stereo.firstControl() + 3, &stray);
    rig.plugin.connectPort(1000, &stray);
}

TEST(Lv2Run, DefaultsOfTheGateAreTheEnginesValuesHeldInRange)
{
    // A float outside its range and a NaN fall back to the minimum; switches are 0 or 1.
    SpyEngine spy({param(0, 10, KWX_PARAM_KIND_FLOAT), param(-5, 5, KWX_PARAM_KIND_FLOAT),
                   param(0, 1, KWX_PARAM_KIND_BOOL), param(1, 20, KWX_PARAM_KIND_INT)},
                  {12.0f, NAN, 0.7f, 6.999f});
    Map map;
    kwxLv2Plugin plugin(kwxLv2Stereo, 48000.0, map.features, &spy);
    // Each port holds the default expected for it: 12 lies above 10 and falls to 0, NaN to -5, the
    // switch at 0.7 becomes 1 and 6.999 becomes 7. A different default would make its port look
    // moved by the host.
    std::vector<float> ports = {0.0f, -5.0f, 1.0f, 7.0f};
    for (int i = 0; i < 4; ++i)
        plugin.connectPort(kwxLv2Stereo.firstControl() + i, &ports[static_cast<std::size_t>(i)]);
    plugin.run(0);
    EXPECT_TRUE(spy.sets.empty());
    // The spy is a local of this test, so the plug-in must let go of it before it is destroyed.
    plugin.m_pCurrentEngine = nullptr;
}
