// The rows of the reverb, splitters, tuner, cabinet, levels and equaliser in
// the panel table: rack units whose controls are named for their panels and
// ranged as their modules read the values.
#include "kvnSkinInternal.h"
#include "kvnSkinPanelTable.h"

namespace kvnskin {

namespace {

// Replaces the control lists of panels that are already in the table; no panel is added here.
// applyPanelsB looks each one up by its background file name, and a panel that is not found is
// passed over without an error. Small builders fill the Xrc part of a control, row spaces knobs
// evenly, and the + on lists joins such groups into one. The joined list is assigned to the panel,
// so whatever places it held before are gone.
PanelDef* find(std::vector<PanelDef>& defs, const std::string& file)
{
    for (PanelDef& d : defs)
        if (d.file == file)
            return &d;
    return nullptr;
}

std::vector<Place> operator+(std::vector<Place> a, const std::vector<Place>& b)
{
    // The left operand arrives as a copy, so the caller's list stays as it was and sums can be
    // chained. Order is kept: sliders + resets + tweaks puts the sliders first, then the resets,
    // then the tweaks.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Knobs of one type in a row, centres x0, x0 + step, ...
std::vector<Place> row(int type, int y, int x0, int step, std::initializer_list<std::pair<const char*, Xrc>> knobs)
{
    std::vector<Place> out;
    // x0 and step describe centres but a Place takes the left edge, hence the half size taken off
    // below; y is passed on unchanged. With a size of 50, x0 = 232 and step = 62, the left edges
    // are 207, 269 and 331.
    const int s = knobSize(type);
    int i = 0;
    for (const auto& [label, xrc] : knobs)
        out.push_back({Kind::Knob, type, x0 + i++ * step - s / 2, y, label, 0, 0, 0, xrc});
    return out;
}

Xrc knob(const char* name, float min, float max, float value, const char* tip, float taper = -1.0f)
{
    Xrc x;
    x.name = name;
    x.min = min;
    x.max = max;
    x.value = value;
    x.tip = tip;
    // Stays at -1 unless the caller gives a taper; of the knobs below only LENGTH does, with 3.
    x.taper = taper;
    return x;
}

Xrc button(const char* name, bool sticky)
{
    Xrc x;
    x.name = name;
    x.sticky = sticky;
    return x;
}

Xrc caption(const char* name, const char* text)
{
    Xrc x;
    x.name = name;
    x.label = text;
    return x;
}

Xrc picture(const char* name, const char* file)
{
    Xrc x;
    x.name = name;
    x.cls = "kwxStaticBitmap";
    // This is ready-made markup, so the file name must hold no characters that are special in XML.
    x.extra = std::string("      <BitmapFile>") + file + "</BitmapFile>";
    return x;
}

} // namespace

void applyPanelsB(std::vector<PanelDef>& defs)
{
    // The five knob centres fall at 232, 294, 356, 418 and 480; the three keys follow with left
    // edges 54 apart.
    if (PanelDef* p = find(defs, "reverb_2_background.jpg"))
        p->places = row(2, 26, 232, 62,
                        {{"LENGTH", knob("IDS_LENGTH", 0, 3000, 600, "%.0f ms", 3.0f)},
                         {"WET", knob("IDS_WET", 0, 100, 5, "%.0f %%")},
                         {"PREDELAY", knob("IDS_PREDELAY", 0, 100, 70, "%.0f ms")},
                         {"MOD", knob("IDS_MODULATION", 0, 10, 2, "%.1f")},
                         {"DAMPING", knob("IDS_DAMPING", 0, 10, 5, "%.1f")}}) +
                    std::vector<Place>{{Kind::Key, 20, 520, 38, "CHAR 1", 0, 0, 0, button("IDS_CHAR1", false)},
                                       {Kind::Key, 20, 574, 38, "CHAR 2", 0, 0, 0, button("IDS_CHAR2", false)},
                                       {Kind::Key, 20, 628, 38, "CHAR 3", 0, 0, 0, button("IDS_CHAR3", false)}};
    // The splitters' faces name their chain in a label window, not in paint.
    for (const char* file : {"utl_splitter_a_background.jpg", "utl_splitter_b_background.jpg"})
        if (PanelDef* p = find(defs, file)) {
            p->title.clear();
            p->places = {{Kind::Caption, 0, 56, 22, "", 220, 20, 0, caption("IDS_SAY_CHAIN", "Signal chain A")}};
        }
    if (PanelDef* p = find(defs, "utl_splitter_merge_background.jpg")) {
        // The start value of 50 on a range of 0 to 100 agrees with the caption's first text,
        // 50/50; change the two together.
        Xrc blend = knob("IDS_MIX", 0, 100, 50, "%.0f");
        p->places = row(6, 36, 250, 80,
                        {{"PAN A", knob("IDS_PAN_A", 0, 100, 50, "%.0f")},
                         {"PAN B", knob("IDS_PAN_B", 0, 100, 50, "%.0f")}}) +
                    std::vector<Place>{{Kind::HSlider, 0, 380, 40, "BLEND", 200, 24, 0, blend},
                                       {Kind::Caption, 0, 440, 72, "", 80, 16, 0, caption("IDS_SAY_BLEND", "50/50")},
                                       {Kind::Key, 20, 600, 30, "INVERT B", 0, 0, 0, button("IDS_INVERT", true)},
                                       {Kind::Small, 22, 596, 70, "RESET", 0, 0, 0,
                                        button("IDS_RESET_BLEND", false)}};
    }
    if (PanelDef* p = find(defs, "utl_tuner_background.jpg")) {
        Xrc reference = knob("IDS_A", 400, 480, 440, "A = %.0f Hz");
        // Set by hand because the knob builder has no parameter for it.
        reference.integerLocked = true;
        p->places = std::vector<Place>{
            {Kind::Display, 0, 200, 10, "", 200, 104, 0, picture("IDS_GRAPH_BITMAP", "skins/tuner_graph.jpg")},
            {Kind::Display, 0, 56, 122, "", 560, 64, 0, picture("IDS_STROBE_BITMAP", "skins/tuner_strobe.jpg")},
            {Kind::Knob, 2, 446, 24, "A", 0, 0, 0, reference},
            {Kind::Key, 20, 518, 38, "SILENCE", 0, 0, 0, button("IDS_SILENCE", true)},
            {Kind::Key, 20, 584, 38, "NOISE", 0, 0, 0, button("IDS_NOISE", false)}};
    }
    if (PanelDef* p = find(defs, "convolver_background.jpg")) {
        Xrc files;
        files.name = "IDS_DROPDOWN_FILES";
        // The vector type is spelled out because a bare braced list cannot be an operand of +.
        p->places = std::vector<Place>{{Kind::DropDown, 1, 190, 14, "", 280, 24, 0, files},
                                       {Kind::Small, 22, 480, 16, "LOAD", 0, 0, 0, button("IDS_LOAD", false)},
                                       {Kind::Key, 20, 548, 16, "HALF RATE", 0, 0, 0,
                                        button("IDS_FORCE_DOWNSAMPLING", true)},
                                       {Kind::Key, 20, 616, 16, "HI-RES", 0, 0, 0, button("IDS_HIRES", true)}} +
                    row(6, 64, 232, 76,
                        {{"BASS", knob("IDS_BASS", -12, 12, 0, "%.1f dB")},
                         {"TREBLE", knob("IDS_TREBLE", -12, 12, 0, "%.1f dB")},
                         {"TYPE A", knob("IDS_TYPE_A", 0, 10, 1.2f, "%.1f")},
                         {"TYPE B", knob("IDS_TYPE_B", 0, 10, 2.4f, "%.1f")}});
    }
    if (PanelDef* p = find(defs, "utl_levels_background.jpg")) {
        // Both meters start at the bottom of their range, -60, whereas the LEVEL knob starts at 0,
        // the middle of -32 to 32.
        Xrc left = knob("IDS_LEFT", -60, 6, -60, "");
        Xrc right = knob("IDS_RIGHT", -60, 6, -60, "");
        p->places = std::vector<Place>{{Kind::Meter, 0, 250, 40, "LEFT", 120, 8, 0, left},
                                       {Kind::Meter, 0, 250, 76, "RIGHT", 120, 8, 0, right},
                                       {Kind::Knob, 2, 430, 26, "LEVEL", 0, 0, 0,
                                        knob("IDS_LEVEL_ADJUST", -32, 32, 0, "%.1f dB")},
                                       {Kind::Key, 20, 530, 40, "LEARN", 0, 0, 0, button("IDS_LEARN", true)}};
    }
    if (PanelDef* p = find(defs, "fx_gr8_background.jpg")) {
        const char* bands[] = {"125", "250", "500", "1K", "2K", "4K", "8K", "16K"};
        std::vector<Place> sliders, resets, tweaks;
        for (int i = 0; i < 8; ++i) {
            // Control names count from 1 while the loop counts from 0: i = 2 is the band labelled
            // 500, with IDS_DB3, IDS_RESET3 and IDS_TWEAK3 and its slider at x = 226 + 104 = 330.
            const std::string n = std::to_string(i + 1);
            Xrc db = knob(("IDS_DB" + n).c_str(), -12, 12, 0, "%.1f dB");
            sliders.push_back({Kind::VSlider, 0, 226 + i * 52, 10, bands[i], 28, 110, 0, db});
            // Only the first key of the row carries the label, so one word stands for all eight;
            // the tweak row does the same.
            resets.push_back({Kind::Key, 20, 220 + i * 52, 140, i == 0 ? "RESET" : "", 0, 0, i == 0 ? 2 : 0,
                              button(("IDS_RESET" + n).c_str(), false)});
            tweaks.push_back({Kind::Key, 20, 220 + i * 52, 166, i == 0 ? "TWEAK" : "", 0, 0, i == 0 ? 2 : 0,
                              button(("IDS_TWEAK" + n).c_str(), false)});
        }
        p->places = sliders + resets + tweaks;
    }
}

} // namespace kvnskin
