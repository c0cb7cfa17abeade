// The effects' and amplifiers' rows of the panel table: stomp boxes with
// ivory knobs, a rack echo and the amplifiers' faceplates, each control named
// for its module panel and ranged as its module reads the value.
#include "kvnSkinInternal.h"
#include "kvnSkinPanelTable.h"

namespace kvnskin {

namespace {

// Fills in the controls of the effect and amplifier panels in a table that the caller already
// holds. The function at the end looks up a panel by its background file name, builds a list of
// places from small helpers and assigns it over whatever list the panel had. A file name that is
// not in the table is skipped, so the panels do not depend on each other. Lists that several
// panels share are built once, outside the lookups, and copied. The lookup hands out pointers into
// the vector, so nothing may be added to or removed from it while one is in use.
PanelDef* find(std::vector<PanelDef>& defs, const std::string& file)
{
    for (PanelDef& d : defs)
        if (d.file == file)
            return &d;
    return nullptr;
}

// Knobs of one type in a row, centres x0, x0 + step, ...
std::vector<Place> row(int type, int y, int x0, int step, std::initializer_list<std::pair<const char*, Xrc>> knobs)
{
    // Callers give knob centres, but a Place holds the left edge, so half the knob's size is taken
    // off each centre. With x0 238 and step 62 the centres run 238, 300, 362 and so on, whatever
    // size the type has. The y is stored as given and is the top edge. The order of the list
    // becomes the order of the result, which the echo panels rely on when they pick knobs by
    // index.
    std::vector<Place> out;
    const int s = knobSize(type);
    int i = 0;
    for (const auto& [label, xrc] : knobs)
        out.push_back({Kind::Knob, type, x0 + i++ * step - s / 2, y, label, 0, 0, 0, xrc});
    return out;
}

// Unlike row(), this takes x and y as they will be stored, with no centring.
Place key(int x, int y, const char* label, Xrc xrc)
{
    return {Kind::Key, 20, x, y, label, 0, 0, 0, std::move(xrc)};
}

// Joins lists with a's places first and b's after them, so positions in the left operand stay
// valid in the result. A bare braced list cannot be an operand of +, which is why callers spell
// out std::vector<Place>.
std::vector<Place> operator+(std::vector<Place> a, const std::vector<Place>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tip is a printf-style format for the value, so a literal percent sign is written %%, and 90
// with "%.0f %%" reads "90 %". An empty tip gives no format. The taper is stored as passed; -1
// stands for knobs that ask for none, and only a few time and frequency knobs with wide ranges
// pass their own.
Xrc knob(const char* name, float min, float max, float value, const char* tip, float taper = -1.0f)
{
    Xrc x;
    x.name = name;
    x.min = min;
    x.max = max;
    x.value = value;
    x.tip = tip;
    x.taper = taper;
    return x;
}

// Keys that are alternatives to each other share a non-zero group number, and the numbers start
// again at 1 on each panel. Keys outside such a set pass 0.
Xrc button(const char* name, int group, bool sticky = true)
{
    Xrc x;
    x.name = name;
    x.group = group;
    x.sticky = sticky;
    return x;
}

// The rack echo's taps 2 and 3: their captions are windows, so that the
// two-tap module's panel can take them away with the knobs.
Place caption(const Place& knob, const char* name, const char* text)
{
    // The knob's x is a left edge, so half its size is added back to find the centre before half
    // the caption's width is taken off. For a knob centred on 390 the caption starts at 390 - 29 =
    // 361. It sits one pixel below the knob.
    const int w = 58;
    Xrc x;
    x.name = name;
    x.label = text;
    // The text travels in the Xrc's label and the Place's own label stays empty, the reverse of
    // knobs made by row().
    return {Kind::Caption, 0, knob.x + knobSize(knob.type) / 2 - w / 2, knob.y + knobSize(knob.type) + 1, "", w, 14, 0,
            x};
}

} // namespace

// Replaces the places of the panels it finds and leaves their other fields alone, except for the
// one echo panel that also gets a look and a colour. Running it twice gives the same table.
void applyPanelsA(std::vector<PanelDef>& defs)
{
    if (PanelDef* p = find(defs, "chorus_background.jpg"))
        p->places = row(4, 28, 238, 62,
                        {{"DELAY", knob("IDS_DELAY", 0, 100, 20, "%.1f ms")},
                         {"MIX", knob("IDS_MIX", 0, 100, 90, "%.0f %%")},
                         {"FEEDBACK", knob("IDS_FEEDBACK", 0, 10, 4, "%.1f")},
                         {"SPEED", knob("IDS_SPEED", 0, 10, 0.1f, "%.2f")},
                         {"DEPTH", knob("IDS_DEPTH", 0, 10, 2, "%.1f")},
                         {"WIDTH", knob("IDS_WIDTH", 0, 10, 9, "%.1f")},
                         {"COLOUR", knob("IDS_COLORING", 0, 10, 5, "%.1f")}});
    if (PanelDef* p = find(defs, "comp_simple_background.jpg")) {
        // Filled by hand because it is neither a knob nor a key: it has a range of 0 to 1 but no
        // tip or taper. Its Place also gives an explicit size, 100 by 6.
        Xrc meter;
        meter.name = "IDS_PROGRESS_COMPRESSION";
        meter.min = 0;
        meter.max = 1;
        meter.value = 0;
        p->places = row(4, 28, 300, 90,
                        {{"COMPRESS", knob("IDS_COMPRESSION", 0, 10, 5, "%.1f")},
                         {"THRESHOLD", knob("IDS_THRESHOLD", -48, 0, -48, "%.1f dB")},
                         {"ATTACK", knob("IDS_ATTACK_MS", 1, 500, 100, "%.0f ms", 3.0f)},
                         {"VOLUME", knob("IDS_VOLUME", -16, 16, 0, "%.1f dB")}}) +
                    std::vector<Place>{{Kind::Meter, 5, 60, 92, "REDUCTION", 100, 6, 0, meter}};
    }
    if (PanelDef* p = find(defs, "fx_03_background.jpg"))
        p->places = row(4, 28, 250, 62,
                        {{"FROM", knob("IDS_FROM_FREQ", 100, 500, 150, "%.0f Hz")},
                         {"TO", knob("IDS_TO_FREQ", 200, 2000, 1500, "%.0f Hz")},
                         {"RATE", knob("IDS_RATE", 0, 10, 1, "%.2f")},
                         {"FEEDBACK", knob("IDS_FEEDBACK", 0, 10, 5, "%.1f")},
                         {"DEPTH", knob("IDS_DEPTH", 0, 10, 7, "%.1f")},
                         {"COLOUR", knob("IDS_COLORING_AMOUNT", -16, 16, 0, "%.1f dB")},
                         {"STEREO", knob("IDS_STEREO", 0, 10, 5, "%.1f")}}) +
                    std::vector<Place>{key(56, 74, "SINE", button("IDS_SINE", 1)),
                                       key(104, 74, "RAMP", button("IDS_RAMP", 1))};
    if (PanelDef* p = find(defs, "ped_overdrive_background.jpg"))
        p->places = row(4, 28, 262, 66,
                        {{"DRIVE", knob("IDS_DRIVE", 0, 10, 2, "%.1f")},
                         {"TONE", knob("IDS_TONE", 0, 10, 5, "%.1f")},
                         {"VOLUME", knob("IDS_VOLUME", -32, 32, 0, "%.1f dB")},
                         {"BASS", knob("IDS_BASS", 0, 10, 5, "%.1f")},
                         {"MID", knob("IDS_MID", 0, 10, 5, "%.1f")},
                         {"MIX", knob("IDS_MIX", 0, 100, 100, "%.0f %%")}}) +
                    std::vector<Place>{key(80, 74, "GERMANIUM", button("IDS_GERMANIUM", 0))};
    // The keys form two independent sets, group 1 for BPM to AUTO and group 2 for LP to HP. Keys
    // within a set are 48 apart, and the step of 96 from AUTO to LP separates the sets to the eye.
    if (PanelDef* p = find(defs, "wah_background.jpg"))
        p->places = row(6, 30, 240, 64,
                        {{"FROM FREQ", knob("IDS_MIN_FREQ", 100, 1500, 200, "%.0f Hz", 2.0f)},
                         {"FROM Q", knob("IDS_MIN_Q", 0.1f, 10, 1.5f, "%.2f")},
                         {"TO FREQ", knob("IDS_MAX_FREQ", 500, 5000, 1500, "%.0f Hz", 2.0f)},
                         {"TO Q", knob("IDS_MAX_Q", 0.1f, 10, 1.6f, "%.2f")},
                         {"AMOUNT", knob("IDS_AMOUNT", 0, 10, 2, "%.1f")},
                         {"MIX", knob("IDS_MIX", 0, 100, 100, "%.0f %%")},
                         {"OVERTONES", knob("IDS_OVERTONES", 0, 10, 0, "%.1f")}}) +
                    std::vector<Place>{key(236, 120, "BPM", button("IDS_TYPE_BPM", 1)),
                                       key(284, 120, "MIDI", button("IDS_TYPE_MIDI", 1)),
                                       key(332, 120, "SMART", button("IDS_TYPE_SMART", 1)),
                                       key(380, 120, "AUTO", button("IDS_TYPE_AUTO", 1)),
                                       key(476, 120, "LP", button("IDS_LP", 2)),
                                       key(524, 120, "BP", button("IDS_BP", 2)),
                                       key(572, 120, "HP", button("IDS_HP", 2))};
    // The echo: the delay knob's tip is the panel's; its range stays above 0
    // because the tip divides by it.
    const std::vector<Place> taps = row(2, 26, 222, 56,
                                        {{"DELAY", knob("IDS_DELAY", 10, 1000, 300, "")},
                                         {"DIRECT", knob("IDS_TAP_DIRECT", 0, 10, 10, "%.1f")},
                                         {"TAP 1", knob("IDS_TAP1", 0, 10, 2.5f, "%.1f")},
                                         {"", knob("IDS_TAP2", 0, 10, 0.6f, "%.1f")},
                                         {"", knob("IDS_TAP3", 0, 10, 0.2f, "%.1f")},
                                         {"FEEDBACK", knob("IDS_FEEDBACK", 0, 10, 3, "%.1f")},
                                         {"MIX", knob("IDS_MIX", 0, 100, 25, "%.0f %%")},
                                         {"DEPTH", knob("IDS_DEPTH", 0, 10, 1.5f, "%.1f")}});
    // Shared by both echo panels. It passes false for sticky, as a tap is a momentary press and
    // not a state to hold.
    Place tap{Kind::Foot, 21, 96, 62, "TAP", 0, 0, 0, button("IDS_TAP", 0, false)};
    if (PanelDef* p = find(defs, "delay_background.jpg")) {
        // An effect: a pedal like its two-tap sibling, in blue enamel.
        p->look = Look::Stomp;
        p->colour = hex(0x2f4c6e);
        // Indices 3 and 4 are the two knobs left without a label in the row above, so their text
        // comes only from these captions. A knob inserted ahead of them would shift these indices
        // and the erase below alike.
        p->places = taps + std::vector<Place>{tap, caption(taps[3], "ID_KWXSTATICTEXT3", "TAP 2"),
                                              caption(taps[4], "ID_KWXSTATICTEXT4", "TAP 3")};
    }
    if (PanelDef* p = find(defs, "delay2_background.jpg")) {
        std::vector<Place> two = taps;
        // The end of the range is exclusive, so this drops exactly indices 3 and 4, the knobs of
        // taps 2 and 3. The others keep their positions, leaving a gap between TAP 1, centred on
        // 334, and FEEDBACK, centred on 502. The captions are simply not added here.
        two.erase(two.begin() + 3, two.begin() + 5);
        p->places = two + std::vector<Place>{tap};
    }
    if (PanelDef* p = find(defs, "amp_tarvexZephron_background.jpg")) {
        // The gains are film strips that carry their own labels; the channel
        // knob stays last (its positions are printed around it).
        Xrc first = knob("IDS_FIRST_GAIN", 0, 10, 5, "%.1f");
        first.label = "GAIN";
        // Markup carried as text, with its own indentation and line break; the second strip reuses
        // it so that both match.
        first.extra = "      <fg>#17171a</fg>\n      <LabelSize>11</LabelSize>";
        Xrc second = knob("IDS_SECOND_GAIN", 0, 10, 9, "%.1f");
        second.label = "VOLUME";
        second.extra = first.extra;
        // Set up apart from the row because integerLocked has no parameter in knob(); the range 0
        // to 2 holds three whole positions. Its x of 568 below is a left edge, not a centre as in
        // row().
        Xrc channel = knob("IDS_CHANNEL", 0, 2, 1.5f, "");
        channel.integerLocked = true;
        // Their knobs centred where they were (86 and 162, 108 down, as the row's).
        p->places = std::vector<Place>{{Kind::Strip, 10, 86 - kAmpStripFace / 2, 80, "", 0, 0, 0, first},
                                       {Kind::Strip, 10, 162 - kAmpStripFace / 2, 80, "", 0, 0, 0, second}} +
                    row(7, 76, 236, 68,
                        {{"MASTER", knob("IDS_MASTER", 0, 10, 5, "%.1f")},
                         {"BASS", knob("IDS_BASS", 0, 10, 5, "%.1f")},
                         {"MID", knob("IDS_MID", 0, 10, 5, "%.1f")},
                         {"TREBLE", knob("IDS_TREBLE", 0, 10, 5, "%.1f")},
                         {"OUTPUT", knob("IDS_OUTPUT_ADJUST", -32, 32, 0, "%.1f")}}) +
                    std::vector<Place>{key(330, 22, "CLEAN", button("IDC_SELECT_CLEAN", 0, false)),
                                       key(392, 22, "CRUNCH", button("IDC_SELECT_CRUNCH", 0, false)),
                                       key(454, 22, "ULTRA", button("IDC_SELECT_ULTRA", 0, false)),
                                       {Kind::Knob, 7, 568, 76, "CHANNEL", 0, 0, 0, channel}};
    }
    // Shared by the full amplifier and the preamplifier panels. All are in group 0, so they do not
    // form a set. IDS_CHANNEL names a key here but a knob on the panel above, so the name alone
    // does not tell the kind of control.
    const std::vector<Place> glowButtons = {key(380, 24, "CHANNEL", button("IDS_CHANNEL", 0)),
                                            key(450, 24, "BRIGHT", button("IDS_BRIGHT", 0)),
                                            key(520, 24, "VOL BOOST", button("IDS_VOLUME_BOOST", 0)),
                                            key(590, 24, "GAIN BOOST", button("IDS_GAIN_BOOST", 0))};
    // These knobs are defined once so that the same control has the same range and starting value
    // on each of the three panels that draw on them. The full amplifier takes all nine, the
    // preamplifier leaves out resonance and presence, and the power stage takes those two; output
    // is on all three. Changing one here changes it on each panel that lists it.
    const std::pair<const char*, Xrc> gain1{"GAIN 1", knob("IDS_FIRST_GAIN", 0, 10, 2, "%.1f")};
    const std::pair<const char*, Xrc> gain2{"GAIN 2", knob("IDS_SECOND_GAIN", 0, 10, 5, "%.1f")};
    const std::pair<const char*, Xrc> reverb{"REVERB", knob("IDS_REVERB", 0, 10, 5, "%.1f")};
    const std::pair<const char*, Xrc> bass{"BASS", knob("IDS_BASS", 0, 10, 8, "%.1f")};
    const std::pair<const char*, Xrc> mid{"MID", knob("IDS_MID", 0, 10, 4, "%.1f")};
    const std::pair<const char*, Xrc> treble{"TREBLE", knob("IDS_TREBLE", 0, 10, 6, "%.1f")};
    const std::pair<const char*, Xrc> resonance{"RESONANCE", knob("IDS_RESONANCE", 0, 10, 10, "%.1f")};
    const std::pair<const char*, Xrc> presence{"PRESENCE", knob("IDS_PRESENCE", 0, 10, 10, "%.1f")};
    const std::pair<const char*, Xrc> output{"OUTPUT", knob("IDS_OUTPUT_ADJUST", -32, 32, 0, "%.1f")};
    if (PanelDef* p = find(defs, "amp_tarvexGlowcrest_background.jpg"))
        p->places = row(8, 94, 72, 66, {gain1, gain2, reverb, bass, mid, treble, resonance, presence, output}) +
                    glowButtons;
    // Seven knobs instead of nine allow a wider step: the centres run from 72 to 528 at 76 apart,
    // against 72 to 600 at 66 apart on the full amplifier. The keys stay where they are.
    if (PanelDef* p = find(defs, "pre_tarvexGlowcrest_background.jpg"))
        p->places = row(8, 94, 72, 76, {gain1, gain2, reverb, bass, mid, treble, output}) + glowButtons;
    if (PanelDef* p = find(defs, "power_tarvexGlowcrest_background.jpg"))
        p->places = row(7, 40, 380, 96, {resonance, presence, output});
    if (PanelDef* p = find(defs, "power_01_background.jpg"))
        p->places = row(7, 40, 430, 110,
                        {{"DRIVE", knob("IDS_DRIVE", 0, 10, 3, "%.1f")},
                         {"OUTPUT", knob("IDS_OUTPUT_ADJUST", -32, 32, 0, "%.1f")}});
}

} // namespace kvnskin
