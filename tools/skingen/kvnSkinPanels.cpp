// Panel backgrounds (one per module type, the chain header, the fillers),
// the shell's pictures (message box, splash, logos, markers) and the XRC.
#include "kvnSkinInternal.h"
#include "kvnSkinPanelTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kvnskin {

using namespace palette;

namespace {

// Appends the low byte first: 40 in four bytes becomes 40, 0, 0, 0. The count must not exceed 4,
// because a 32-bit value cannot be shifted by 32 or more.
void putLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A Windows icon file holding each canvas as a 32-bit image with alpha
// (rows bottom-up, then an all-clear AND mask), the form the toolkit reads.
std::vector<unsigned char> icoFile(const std::vector<std::unique_ptr<Canvas>>& images)
{
    // The image bodies are built before the directory, because each directory entry has to state
    // the size and the file offset of its body.
    std::vector<std::vector<unsigned char>> bodies;
    for (const auto& c : images) {
        const int w = c->width(), h = c->height();
        // Cairo may still hold pending drawing; the flush makes the pixel memory current before it
        // is read directly.
        cairo_surface_flush(c->surface());
        const unsigned char* data = cairo_image_surface_get_data(c->surface());
        const int stride = cairo_image_surface_get_stride(c->surface());
        // The mask has one bit per pixel, with rows padded to 32 bits: a width of 48 gives (79 /
        // 32) * 4 = 8 bytes, a width of 32 gives 4.
        const int maskStride = ((w + 31) / 32) * 4;
        std::vector<unsigned char> b;
        // A 40-byte bitmap info header opens each body.
        putLe(b, 40, 4);
        putLe(b, static_cast<std::uint32_t>(w), 4);
        // An icon's bitmap header counts the colour rows and the mask rows together, hence twice
        // the height of the picture.
        putLe(b, static_cast<std::uint32_t>(2 * h), 4);
        putLe(b, 1, 2);
        putLe(b, 32, 2);
        putLe(b, 0, 4);
        // The size covers pixels and mask without the header: for 48 x 48 that is 9216 + 8 * 48 =
        // 9600 bytes.
        putLe(b, static_cast<std::uint32_t>(w * h * 4 + maskStride * h), 4);
        // The remaining four header fields, the two resolutions and the two palette counts, stay
        // zero.
        for (int i = 0; i < 4; ++i)
            putLe(b, 0, 4);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t px;
                // Cairo's ARGB32 pixel is a native-endian 32-bit word, so it is copied into an
                // integer and taken apart with shifts. Reading single bytes would make the result
                // depend on the machine.
                std::memcpy(&px, data + y * stride + x * 4, 4);
                // Dividing by alpha undoes the premultiplication, with rounding: a stored 64 at
                // alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 is handled apart because it
                // would divide by zero, and the cap at 255 keeps the result within a byte.
                const unsigned a = px >> 24;
                // Cairo keeps colour premultiplied; the icon wants it straight.
                auto straight = [a](unsigned v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
                // The file wants blue, green, red, alpha, which is the word from its lowest byte
                // upward.
                b.push_back(static_cast<unsigned char>(straight(px & 0xff)));
                b.push_back(static_cast<unsigned char>(straight((px >> 8) & 0xff)));
                b.push_back(static_cast<unsigned char>(straight((px >> 16) & 0xff)));
                b.push_back(static_cast<unsigned char>(a));
            }
        // A clear mask bit hides nothing, so the alpha channel alone decides what is transparent.
        b.insert(b.end(), static_cast<std::size_t>(maskStride * h), 0);
        bodies.push_back(std::move(b));
    }
    std::vector<unsigned char> out;
    // The directory starts with a reserved zero, the type (1 for icons) and the number of images,
    // two bytes each.
    putLe(out, 0, 2);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(images.size()), 2);
    // The first body follows the 6-byte header and one 16-byte entry per image. With two images
    // that is offset 38; a 48 x 48 body of 40 + 9600 bytes then puts the second at 9678.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Width and height have a single byte each. The mask turns 256 into 0, which is how the
        // icon format writes that size.
        out.push_back(static_cast<unsigned char>(images[i]->width() & 0xff));
        out.push_back(static_cast<unsigned char>(images[i]->height() & 0xff));
        out.push_back(0);
        out.push_back(0);
        putLe(out, 1, 2);
        putLe(out, 32, 2);
        putLe(out, static_cast<std::uint32_t>(bodies[i].size()), 4);
        putLe(out, offset, 4);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    // The bodies must follow in the order of the directory entries, since the offsets above were
    // summed in that order.
    for (const auto& b : bodies)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The XRC sizes and some gallery positions below write 750 as a literal, so a change here has to
// be carried over to them.
constexpr int kWidth = 750;
constexpr int kUnit = 64;

// Gives the side of the square face of a film strip. Types without a size of their own get 56, so
// a new type with another size needs its own case here.
int stripSize(int type)
{
    return type == 34 ? 32 : type == 10 ? kAmpStripFace : 56;
}

// The rectangle a control occupies.
void extent(const Place& p, int& w, int& h)
{
    // Kinds with a fixed size ignore the place's w and h. The kinds under default rely on them, so
    // a slider, meter, lamp, drop-down, display or caption without a size in the table would get a
    // 0 x 0 rectangle.
    switch (p.kind) {
    case Kind::Knob:
        w = h = knobSize(p.type);
        return;
    case Kind::Strip:
        w = h = stripSize(p.type);
        return;
    case Kind::Key:
        w = 40;
        h = 20;
        return;
    case Kind::Foot:
        w = h = 36;
        return;
    case Kind::Small:
        w = 48;
        h = 20;
        return;
    default:
        w = p.w;
        h = p.h;
    }
}

// x0 is the centre of the first knob and step the distance between centres, while a Place stores
// the left edge, hence the subtraction of half the size. With a 48-pixel knob, x0 = 236 and step =
// 58, the left edges are 212, 270, 328 and so on.
std::vector<Place> knobRow(int type, int y, int x0, int step, const std::vector<std::string>& labels)
{
    std::vector<Place> out;
    const int s = knobSize(type);
    for (size_t i = 0; i < labels.size(); ++i)
        out.push_back({Kind::Knob, type, x0 + static_cast<int>(i) * step - s / 2, y, labels[i]});
    return out;
}

// Lets the table below chain rows of places in one expression. The order of the operands is kept,
// and it matters: withXrc assigns controls by position, and the ZEPHRON face looks for its channel
// knob at the end.
std::vector<Place> operator+(std::vector<Place> a, const std::vector<Place>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds a fresh table on each call. The order of the rows matters where two share an XRC id,
// because writeXrc takes the controls from the first one it meets.
std::vector<PanelDef> panels()
{
    std::vector<PanelDef> p;
    const std::vector<std::string> delayKnobs = {"DELAY", "DIRECT", "TAP 1", "TAP 2", "TAP 3", "FEEDBACK", "MIX", "DEPTH"};
    const std::vector<Place> delayPlaces =
        knobRow(2, 26, 236, 58, delayKnobs) + std::vector<Place>{{Kind::Foot, 21, 96, 76, "TAP"}};
    // The copy keeps the positions of the remaining knobs, so erasing elements 3 and 4 leaves a
    // gap in the row instead of closing it up. paintPanel uses that part of the pedal for its tape
    // window.
    std::vector<Place> delay2Places = delayPlaces;
    delay2Places.erase(delay2Places.begin() + 3, delay2Places.begin() + 5); // no taps 2 and 3

    p.push_back({"chorus_background.jpg", "IDS_CHORUS_GUI", 2, Look::Stomp, hex(0x2f6f73), "CHORUS", "stereo ensemble",
                 false, true, knobRow(4, 28, 244, 72, {"DELAY", "MIX", "FEEDBACK", "SPEED", "DEPTH", "WIDTH"})});
    p.push_back({"comp_simple_background.jpg", "IDS_COMPRESSOR_SIMPLE_GUI", 2, Look::Stomp, hex(0x2c3e66), "COMPRESSOR",
                 "optical leveller", false, true,
                 knobRow(4, 28, 262, 84, {"COLOR", "COMPRESS", "THRESHOLD", "ATTACK", "VOLUME"}) +
                     std::vector<Place>{{Kind::Meter, 5, 60, 92, "REDUCTION", 100, 6}}});
    p.push_back({"fx_03_background.jpg", "IDS_FX_03_GUI", 2, Look::Stomp, hex(0x5a3d6b), "PHASER", "six-stage sweep",
                 false, true,
                 knobRow(4, 28, 262, 66, {"FROM", "TO", "RATE", "FEEDBACK", "DEPTH", "COLOR"}) +
                     std::vector<Place>{{Kind::Key, 20, 56, 74, "STEREO"},
                                        {Kind::Key, 20, 104, 74, "SINE"},
                                        {Kind::Key, 20, 152, 74, "RAMP"}}});
    p.push_back({"ped_overdrive_background.jpg", "IDS_PED_OVERDRIVE_GUI", 2, Look::Stomp, hex(0x8e2b25), "OVERDRIVE",
                 "diode clipper", false, true,
                 knobRow(4, 28, 262, 66, {"DRIVE", "TONE", "VOLUME", "BASS", "MID", "MIX"}) +
                     std::vector<Place>{{Kind::Key, 20, 80, 74, "GERMANIUM"}}});
    // Three units give 192 pixels, which leaves room for the second row: keys at y 120 are 20 high
    // and have their labels at 120 + 20 + 12 = 152.
    p.push_back({"wah_background.jpg", "IDS_WAH_GUI", 3, Look::Stomp, hex(0x5d6b36), "WAH", "auto and pedal filter",
                 false, true,
                 knobRow(6, 30, 248, 66, {"FROM FREQ", "FROM Q", "TO FREQ", "TO Q", "AMOUNT", "MIX", "OVERTONES"}) +
                     std::vector<Place>{{Kind::Key, 20, 236, 120, "BPM"},
                                        {Kind::Key, 20, 284, 120, "MIDI"},
                                        {Kind::Key, 20, 332, 120, "SMART"},
                                        {Kind::Key, 20, 380, 120, "AUTO"},
                                        {Kind::Key, 20, 476, 120, "LP"},
                                        {Kind::Key, 20, 524, 120, "BP"},
                                        {Kind::Key, 20, 572, 120, "HP"}}});
    // This row and the next share one XRC id. As this one comes first, its places describe the
    // panel's controls in the XRC, and the next row adds a background of its own but no second
    // panel.
    p.push_back({"delay_background.jpg", "IDS_DELAY_GUI", 2, Look::Rack, hex(0x1d1f23), "DELAY", "multi-tap echo",
                 false, true, delayPlaces});
    p.push_back({"delay2_background.jpg", "IDS_DELAY_GUI", 2, Look::Stomp, hex(0xb8862e), "ECHO", "tape-style delay",
                 false, true, delay2Places});
    p.push_back({"reverb_2_background.jpg", "IDS_REVERB_2_GUI", 2, Look::RackSilver, hex(0xb4b8bd), "REVERB",
                 "studio hall and plate", false, true,
                 knobRow(2, 26, 232, 62, {"LENGTH", "WET", "PREDELAY", "MOD", "DAMPING"}) +
                     std::vector<Place>{{Kind::Key, 20, 520, 38, "CHAR 1"},
                                        {Kind::Key, 20, 574, 38, "CHAR 2"},
                                        {Kind::Key, 20, 628, 38, "CHAR 3"}}});
    // CHANNEL has to stay the last place: paintPanel takes places.back() as the knob around which
    // it prints the channel names.
    p.push_back({"amp_tarvexZephron_background.jpg", "IDS_AMP_TARVEXZEPHRON_GUI", 3, Look::Amp, hex(0xb9bcc1),
                 "ZEPHRON", "three-channel amplifier", true, true,
                 std::vector<Place>{{Kind::Strip, 10, 58, 80, "GAIN 1"}, {Kind::Strip, 10, 134, 80, "GAIN 2"}} +
                     knobRow(7, 76, 236, 68, {"MASTER", "BASS", "MID", "TREBLE", "OUTPUT"}) +
                     std::vector<Place>{{Kind::Knob, 7, 568, 76, "CHANNEL"}}});
    // Shared by the two three-unit GLOWCREST rows, so their four keys stay at the same spots above
    // the knobs.
    const std::vector<Place> glowButtons = {{Kind::Key, 20, 380, 24, "CHANNEL"},
                                            {Kind::Key, 20, 450, 24, "BRIGHT"},
                                            {Kind::Key, 20, 520, 24, "VOL BOOST"},
                                            {Kind::Key, 20, 590, 24, "GAIN BOOST"}};
    p.push_back({"amp_tarvexGlowcrest_background.jpg", "IDS_AMP_TARVEXGLOWCREST_GUI", 3, Look::Amp, hex(0xc9a45c),
                 "GLOWCREST", "all-tube amplifier", true, true,
                 knobRow(8, 94, 72, 66,
                         {"GAIN 1", "GAIN 2", "REVERB", "BASS", "MID", "TREBLE", "RESONANCE", "PRESENCE", "OUTPUT"}) +
                     glowButtons});
    p.push_back({"pre_tarvexGlowcrest_background.jpg", "IDS_PRE_TARVEXGLOWCREST_GUI", 3, Look::Amp, hex(0xc9a45c),
                 "GLOWCREST PRE", "tube preamplifier", true, true,
                 knobRow(8, 94, 72, 76, {"GAIN 1", "GAIN 2", "REVERB", "BASS", "MID", "TREBLE", "OUTPUT"}) +
                     glowButtons});
    p.push_back({"power_tarvexGlowcrest_background.jpg", "IDS_POWER_TARVEXGLOWCREST_GUI", 2, Look::Amp, hex(0xc9a45c),
                 "GLOWCREST POWER", "push-pull power stage", true, true,
                 knobRow(7, 40, 380, 96, {"RESONANCE", "PRESENCE", "OUTPUT"})});
    // With room for the small buttons but not in the low position, this amplifier gets the shorter
    // faceplate, which ends at x 660.
    p.push_back({"power_01_background.jpg", "IDS_POWER_01_GUI", 2, Look::Amp, hex(0xb9bcc1), "POWER AMP",
                 "class AB output stage", false, true, knobRow(7, 40, 430, 110, {"DRIVE", "OUTPUT"})});
    p.push_back({"utl_splitter_a_background.jpg", "IDS_UTL_SPLITTER_GUI", 1, Look::Rack, hex(0x1d1f23),
                 "SIGNAL CHAIN A", "", false, false, {}});
    // With an empty XRC id this row yields a background and a layout but no panel in the XRC.
    p.push_back({"utl_splitter_b_background.jpg", "", 1, Look::Rack, hex(0x1d1f23), "SIGNAL CHAIN B", "", false, false,
                 {}});
    p.push_back({"utl_splitter_merge_background.jpg", "IDS_UTL_SPLITTER_MERGE_GUI", 2, Look::Rack, hex(0x1d1f23),
                 "MERGE", "chains A and B", false, true,
                 knobRow(6, 36, 250, 80, {"PAN A", "PAN B"}) +
                     std::vector<Place>{{Kind::HSlider, 0, 380, 40, "BLEND", 200, 24},
                                        {Kind::Key, 20, 600, 30, "INVERT"},
                                        {Kind::Small, 22, 600, 76, "RESET"}}});
    // The two displays measure 200 x 104 and 560 x 64, the sizes at which writeShell paints
    // tuner_graph.jpg and tuner_strobe.jpg; change them together.
    p.push_back({"utl_tuner_background.jpg", "IDS_UTL_TUNER_GUI", 3, Look::Rack, hex(0x1d1f23), "TUNER",
                 "chromatic strobe", false, true,
                 std::vector<Place>{{Kind::Display, 0, 200, 10, "", 200, 104},
                                    {Kind::Display, 0, 56, 122, "", 560, 64},
                                    {Kind::Key, 20, 456, 26, "A 440"},
                                    {Kind::Key, 20, 520, 26, "SILENCE"},
                                    {Kind::Key, 20, 584, 26, "NOISE"}}});
    p.push_back({"convolver_background.jpg", "IDS_CONVOLVER_GUI", 2, Look::Rack, hex(0x1d1f23), "CABINET",
                 "impulse loader", false, true,
                 std::vector<Place>{{Kind::DropDown, 1, 190, 14, "", 280, 24},
                                    {Kind::Small, 22, 480, 16, "LOAD"},
                                    {Kind::Key, 20, 548, 16, "HALF RATE"},
                                    {Kind::Key, 20, 616, 16, "HI-RES"}} +
                     knobRow(6, 64, 232, 76, {"BASS", "TREBLE", "TYPE A", "TYPE B"})});
    p.push_back({"utl_levels_background.jpg", "IDS_UTL_LEVELS_GUI", 2, Look::Rack, hex(0x1d1f23), "LEVELS",
                 "input trim", false, true,
                 std::vector<Place>{{Kind::Meter, 0, 250, 40, "LEFT", 120, 8},
                                    {Kind::Meter, 0, 250, 76, "RIGHT", 120, 8},
                                    {Kind::Knob, 2, 430, 26, "LEVEL"},
                                    {Kind::Key, 20, 530, 40, "LEARN"}}});
    {
        // The eight sliders stand 52 pixels apart, with left edges from 226 to 226 + 7 * 52 = 590.
        // Their height of 140 also sets the spacing of the scale ticks in controlDecor.
        std::vector<Place> sliders;
        const char* bands[] = {"125", "250", "500", "1K", "2K", "4K", "8K", "16K"};
        for (int i = 0; i < 8; ++i)
            sliders.push_back({Kind::VSlider, 0, 226 + i * 52, 16, bands[i], 28, 140});
        p.push_back({"fx_gr8_background.jpg", "IDS_FX_GR8_GUI", 3, Look::RackSilver, hex(0xb4b8bd), "EQUALISER",
                     "eight-band graphic", false, true, sliders});
    }
    // The empty title makes paintPanel print neither name nor maker's mark here; the product plate
    // is drawn by the file name instead. The label positions 1 and 2 put the text above the
    // selectors and to the left of the meters and the lamp.
    p.push_back({"chainHeader_background.jpg", "IDS_CHAINHEADERPANEL", 2, Look::Rack, hex(0x17181b), "", "", false,
                 false,
                 std::vector<Place>{{Kind::Knob, 2, 44, 12, "INPUT"},
                                    {Kind::Key, 20, 48, 82, "NORM"},
                                    {Kind::Knob, 2, 124, 12, "OUTPUT"},
                                    {Kind::Key, 20, 128, 82, "NORM"},
                                    {Kind::DropDown, 1, 210, 28, "PROGRAM", kHeaderSelectorWidth, 24, 1},
                                    {Kind::DropDown, 1, 210, 84, "BANK", kHeaderSelectorWidth, 24, 1},
                                    {Kind::Meter, 0, 594, 20, "IN", 120, 8, 2},
                                    {Kind::Meter, 0, 594, 40, "OUT", 120, 8, 2},
                                    {Kind::Meter, 0, 594, 60, "DAC", 120, 8, 2},
                                    {Kind::Lamp, 2, 700, 76, "LIMIT", 14, 14, 2}}});
    // Both passes work on rows that are already in the table, so they have to follow the last
    // push_back. Backgrounds, layouts and XRC are all derived from the places as they stand after
    // these calls.
    applyPanelsA(p);
    applyPanelsB(p);
    return p;
}

// ---- faces ----------------------------------------------------------------

void rackEars(Canvas& c, Rgb face)
{
    // Each ear is 30 pixels wide. A dark line and a light one side by side form the seam: at x 29
    // and 30 on the left, at 720 and 721 on the right.
    cairo_t* cr = c.cr();
    const int h = c.height();
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? 0 : kWidth - 30;
        // The ear is the faceplate folded flat; a seam marks the bend.
        cairo_rectangle(cr, side == 0 ? 29 : kWidth - 30, 0, 1, h);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
        cairo_rectangle(cr, side == 0 ? 30 : kWidth - 29, 0, 1, h);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_fill(cr);
        (void)face;
        // One slot per rack unit, centred in it: a face of three units gets slots at y 32, 96 and
        // 160.
        const int holes = h / kUnit;
        for (int i = 0; i < holes; ++i) {
            const double cy = i * kUnit + kUnit / 2.0;
            roundRect(cr, x + 8, cy - 5, 14, 10, 5);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
            cairo_fill(cr);
            // cairo_fill consumes the path, so the outline has to be built again before it can be
            // stroked.
            roundRect(cr, x + 8, cy - 5, 14, 10, 5);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
            cairo_stroke(cr);
            // The angle depends on the unit and on the side, so the screws do not all point the
            // same way, yet the picture stays the same from run to run.
            screw(cr, x + 15, cy, 4.2, 0.3 + i * 0.7 + side);
        }
    }
}

void unitEdges(Canvas& c)
{
    cairo_t* cr = c.cr();
    const int h = c.height();
    // A light top row and a dark bottom edge keep units apart when they are stacked without a gap.
    // The faces draw them last, so that they run over ears, plate and shadow alike.
    cairo_rectangle(cr, 0, 0, kWidth, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 2, kWidth, 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_fill(cr);
}

void rackFace(Canvas& c, Rgb colour, bool silver, std::uint32_t seed)
{
    if (silver)
        brushedMetal(c, 0, 0, kWidth, c.height(), colour, 9.0, seed);
    else {
        // The black finish is brushed more faintly than the silver one and gets grain on top. The
        // grain has its own seed so that its pattern is not tied to that of the brushing.
        brushedMetal(c, 0, 0, kWidth, c.height(), colour, 3.0, seed);
        grain(c, 0, 0, kWidth, c.height(), 5.0, seed + 1);
    }
    rackEars(c, colour);
    unitEdges(c);
}

// plateRight is the x of the plate's right edge on the panel, not a width. The vinyl goes down
// first over the full face, and the plate is laid on it.
void ampFace(Canvas& c, Rgb plate, std::uint32_t seed, double plateRight)
{
    cairo_t* cr = c.cr();
    const int h = c.height();
    tolex(c, 0, 0, kWidth, h, hex(0x1a1a1b), seed);
    // Brushed faceplate with cream piping, set into the cabinet.
    const double px = 34, py = 10, pw = plateRight - px, ph = h - 20;
    // The shadow must be drawn before the plate, which covers its inner part and leaves the soft
    // rim. It sits 2 pixels lower, as if lit from above.
    softShadow(cr, px, py + 2, pw, ph, 6, 5, 0.5);
    // The plate is painted square on a canvas of its own and then copied through a rounded clip,
    // because the texture functions fill whole rectangles. For a three-unit face with the right
    // edge at 716 it measures 682 x 172.
    Canvas plateTex(static_cast<int>(pw), static_cast<int>(ph));
    brushedMetal(plateTex, 0, 0, plateTex.width(), plateTex.height(), plate, 10.0, seed + 7);
    // Darken towards the bottom for depth.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, ph);
    // White fades out by mid-height and black grows from there to a quarter strength at the
    // bottom, so the middle of the plate keeps its own colour.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.25);
    cairo_rectangle(plateTex.cr(), 0, 0, pw, ph);
    cairo_set_source(plateTex.cr(), g);
    cairo_fill(plateTex.cr());
    cairo_pattern_destroy(g);
    roundRect(cr, px, py, pw, ph, 6);
    // The clip lasts until the matching restore; without the pair, the piping and screws below
    // would be cut off at the plate's edge.
    cairo_save(cr);
    cairo_clip(cr);
    cairo_set_source_surface(cr, plateTex.surface(), px, py);
    cairo_paint(cr);
    cairo_restore(cr);
    // The piping is stroked on an outline 2.5 pixels outside the plate; the thin dark line after
    // it marks the joint between the two.
    roundRect(cr, px - 2.5, py - 2.5, pw + 5, ph + 5, 8);
    cairo_set_line_width(cr, 2.5);
    setRgb(cr, hex(0xd8cca8));
    cairo_stroke(cr);
    roundRect(cr, px - 1, py - 1, pw + 2, ph + 2, 7);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_stroke(cr);
    // One screw in each corner, 9 pixels in from both edges. The angle is computed from the
    // position, which varies it without using random numbers.
    for (double sx : {px + 9, px + pw - 9})
        for (double sy : {py + 9, py + ph - 9})
            screw(cr, sx, sy, 3.6, sx * 0.01 + sy * 0.02);
    unitEdges(c);
}

void stompFace(Canvas& c, Rgb enamel, std::uint32_t seed)
{
    cairo_t* cr = c.cr();
    const int h = c.height();
    // Pedalboard: ribbed rubber mat between rails.
    cairo_rectangle(cr, 0, 0, kWidth, h);
    setRgb(cr, hex(0x1b1c1e));
    cairo_fill(cr);
    // A rib repeats every 6 pixels: two faintly light rows, then a dark one beneath them, then
    // three rows of plain mat.
    for (int y = 3; y < h; y += 6) {
        cairo_rectangle(cr, 0, y, kWidth, 2);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, y + 2, kWidth, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        cairo_fill(cr);
    }
    // The grain is laid over the ribs but under the ears and the pedal, which therefore keep their
    // own surfaces.
    grain(c, 0, 0, kWidth, h, 6.0, seed);
    rackEars(c, hex(0x26282c));
    // Die-cast enclosure in enamel, with a bevelled edge.
    const double x = 40, y = 7, w = 624, eh = h - 14;
    // The pedal spans x 40 to 664 and leaves 7 pixels of board above and below; the rest of the
    // board stays visible between it and the right ear.
    softShadow(cr, x, y + 3, w, eh, 10, 6, 0.55);
    // As with the amplifier plate, the enamel is finished on its own canvas and then copied
    // through a rounded clip.
    Canvas body(static_cast<int>(w), static_cast<int>(eh));
    cairo_rectangle(body.cr(), 0, 0, w, eh);
    setRgb(body.cr(), enamel);
    cairo_fill(body.cr());
    grain(body, 0, 0, body.width(), body.height(), 14.0, seed + 3);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, eh);
    // The light is concentrated in the top 12 percent and the shade in the bottom 15, which makes
    // the edges look rounded while the face between them stays nearly even.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 0.12, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(g, 0.85, 0, 0, 0, 0.05);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.35);
    cairo_rectangle(body.cr(), 0, 0, w, eh);
    cairo_set_source(body.cr(), g);
    cairo_fill(body.cr());
    cairo_pattern_destroy(g);
    roundRect(cr, x, y, w, eh, 10);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_set_source_surface(cr, body.surface(), x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    // The half-pixel inset puts the one-pixel line exactly on a row of pixels; on whole
    // coordinates it would blur over two.
    roundRect(cr, x + 0.5, y + 0.5, w - 1, eh - 1, 10);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_stroke(cr);
    // The inner line of the bevel reuses the line width of 1 set for the outer one.
    roundRect(cr, x + 4.5, y + 4.5, w - 9, eh - 9, 7);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_stroke(cr);
    for (double sx : {x + 11, x + w - 11})
        for (double sy : {y + 11, y + eh - 11})
            screw(cr, sx, sy, 3.4, sx * 0.013 + sy * 0.05);
    unitEdges(c);
}

// Control labels: spaced capitals under each control.
void labels(Canvas& c, const PanelDef& p, Rgb ink)
{
    cairo_t* cr = c.cr();
    for (const Place& pl : p.places) {
        if (pl.label.empty())
            continue;
        int w, h;
        extent(pl, w, h);
        // The font has to be set before the width is measured, since textWidth uses the context's
        // current font. The spacing is added per letter: a nine-letter name counts 9 pixels more
        // than its plain width.
        setFont(cr, Face::Bold, 9);
        double spacing = 1.0;
        if (textWidth(cr, pl.label) + spacing * pl.label.size() > 58) {
            // Long names on a tight row: a size smaller, closer set.
            setFont(cr, Face::Bold, 8);
            spacing = 0.5;
        }
        // The default baseline lies 12 pixels below the control. Knobs and strips use 8, and a
        // horizontal slider has its label 6 pixels above its top edge.
        double cx = pl.x + w / 2.0;
        double y = pl.y + h + 12;
        if (pl.kind == Kind::Knob || pl.kind == Kind::Strip)
            y = pl.y + h + 8;
        if (pl.kind == Kind::HSlider)
            y = pl.y - 6;
        // Testing red alone is enough to recognise the dark ink 0x17171a, whose red is 23 / 255,
        // about 0.09. The edge under the letters takes the opposite tone: white under dark ink,
        // black under light ink.
        const bool dark = ink.r < 0.5;
        // Side labels are set without letter spacing. A label on the left ends 7 pixels before the
        // control, and adding 3.5 to the middle centres its capitals: a meter 8 high at y 20 gives
        // the baseline 27.5.
        if (pl.labelAt != 0) {
            const double tx = pl.labelAt == 1 ? pl.x + 1 : pl.x - 7 - textWidth(cr, pl.label);
            const double ty = pl.labelAt == 1 ? pl.y - 7 : pl.y + h / 2.0 + 3.5;
            setRgb(cr, dark ? Rgb{1, 1, 1} : Rgb{0, 0, 0}, dark ? 0.25 : 0.6);
            textLeft(cr, tx, ty + 1, pl.label);
            setRgb(cr, ink);
            textLeft(cr, tx, ty, pl.label);
            continue;
        }
        // The edge goes down first, one pixel lower, so that the ink covers all but its lower rim
        // and the text looks cut into the panel.
        setRgb(cr, dark ? Rgb{1, 1, 1} : Rgb{0, 0, 0}, dark ? 0.25 : 0.6);
        textSpaced(cr, cx, y + 1, pl.label, spacing);
        setRgb(cr, ink);
        textSpaced(cr, cx, y, pl.label, spacing);
    }
}

// What the background prints around particular controls.
void controlDecor(Canvas& c, const PanelDef& p, Rgb ink)
{
    cairo_t* cr = c.cr();
    for (const Place& pl : p.places) {
        int w, h;
        extent(pl, w, h);
        switch (pl.kind) {
        case Kind::VSlider: {
            // Scale ticks (+12, 0, -12 dB) beside the travel.
            const double top = pl.y + 8, bottom = pl.y + h - 8;
            for (int i = 0; i <= 8; ++i) {
                const double y = top + (bottom - top) * i / 8.0;
                const double len = (i % 4 == 0) ? 6 : 3;
                // The ticks end 2 pixels short of the control on either side, so the control's own
                // picture does not cover them. Rounding y keeps each tick on a single row of
                // pixels.
                cairo_rectangle(cr, pl.x - len - 2, std::round(y), len, 1);
                cairo_rectangle(cr, pl.x + w + 2, std::round(y), len, 1);
            }
            // All rectangles collected by the loop are filled in one go, so they share one colour.
            setRgb(cr, ink, 0.8);
            cairo_fill(cr);
            break;
        }
        case Kind::Display:
        case Kind::DropDown:
        case Kind::Meter: {
            // A recessed window.
            roundRect(cr, pl.x - 3, pl.y - 3, w + 6, h + 6, 3);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_fill(cr);
            roundRect(cr, pl.x - 2.5, pl.y - 2.5, w + 5, h + 5, 3);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
            cairo_stroke(cr);
            break;
        }
        default:
            break;
        }
    }
}

void title(Canvas& c, const PanelDef& p, Rgb ink)
{
    // Leaving here also skips the subtitle and the maker's mark.
    if (p.title.empty())
        return;
    cairo_t* cr = c.cr();
    double x = 56, y = 40;
    if (p.look == Look::Amp)
        x = 54, y = 44;
    if (p.units == 1)
        y = 38;
    double size = p.units == 1 ? 17 : 20;
    setFont(cr, Face::Bold, size);
    // A panel with controls keeps its name within 150 pixels, so that it stays in the left-hand
    // part of the face. A panel without places may use 600.
    const double limit = p.places.empty() ? 600 : 150;
    // The size drops by one point at a time until the name fits. At 11 the loop ends even if the
    // name is still too wide, which keeps it readable and the loop finite.
    while (textWidth(cr, p.title) > limit && size > 11) {
        size -= 1;
        setFont(cr, Face::Bold, size);
    }
    const bool dark = ink.r < 0.5;
    setRgb(cr, dark ? Rgb{1, 1, 1} : Rgb{0, 0, 0}, dark ? 0.3 : 0.65);
    textLeft(cr, x, y + 1, p.title);
    setRgb(cr, ink);
    textLeft(cr, x, y, p.title);
    if (!p.subtitle.empty()) {
        setFont(cr, Face::Sans, 10);
        setRgb(cr, ink, 0.75);
        textLeft(cr, x + 1, y + 15, p.subtitle);
    }
    // The maker's mark, bottom right of every unit.
    setFont(cr, Face::Bold, 8);
    setRgb(cr, ink, 0.55);
    // Racks and pedals have the mark near the bottom right corner, inside the ear or the
    // enclosure. On an amplifier it goes to the bottom left instead, under the name, and the
    // function ends there.
    const bool rack = p.look == Look::Rack || p.look == Look::RackSilver;
    if (p.look == Look::Amp) {
        textLeft(cr, x + 1, c.height() - 17, "K O R V A N T I");
        return;
    }
    // The text is centred 24 pixels to the left of this x: at 668 on a rack and at 618 on a pedal,
    // whose enclosure ends at 664.
    const double mx = rack ? 692 : 642;
    textSpaced(cr, mx - 24, c.height() - (rack ? 9 : 15), "KORVANTI", 1.5);
}

// This is the 32-bit FNV-1a hash, whose multiplication wraps on purpose. The cast to unsigned char
// gives the same seed whether char is signed or not, which the reproducible output depends on.
std::uint32_t seedOf(const std::string& s)
{
    std::uint32_t h = 2166136261u;
    for (char ch : s)
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

void paintPanel(Canvas& c, const PanelDef& p)
{
    // The texture seed comes from the file name: each name gets its own pattern, a repeated run
    // repeats it, and renaming a background changes its grain.
    const std::uint32_t seed = seedOf(p.file);
    Rgb ink = cream;
    switch (p.look) {
    case Look::Amp:
        // With the small buttons at the top the plate stops short of them:
        // they sit on the cabinet's vinyl.
        ampFace(c, p.colour, seed, p.buttons && !p.buttonsLow ? 660 : kWidth - 34);
        ink = hex(0x17171a);
        break;
    case Look::Stomp:
        stompFace(c, p.colour, seed);
        // The threshold applies to the sum of the three channels, which can reach 3. The ECHO
        // enamel 0xb8862e gives 364 / 255, about 1.43, and so still gets cream ink.
        ink = p.colour.r + p.colour.g + p.colour.b > 1.6 ? hex(0x17171a) : cream;
        break;
    case Look::Rack:
        rackFace(c, p.colour, false, seed);
        break;
    case Look::RackSilver:
        rackFace(c, p.colour, true, seed);
        ink = hex(0x17171a);
        break;
    }
    cairo_t* cr = c.cr();
    // The special decorations below are chosen by file name, so a renamed row in the table loses
    // its decoration without any error.
    if (p.file == "convolver_background.jpg") {
        // A speaker grille window beside the name.
        const double gx = 44, gy = 58, gw = 130, gh = 56;
        roundRect(cr, gx, gy, gw, gh, 4);
        setRgb(cr, hex(0x0d0d0e));
        cairo_fill(cr);
        // Dots of 2 x 2 pixels stand 4 apart in rows 3 apart, and every second row starts 2 pixels
        // further right, which gives the staggered pattern of a grille.
        for (int y = 0; y < gh; y += 3)
            for (int x = (y / 3) % 2 * 2; x < gw; x += 4) {
                cairo_rectangle(cr, gx + x, gy + y, 2, 2);
                cairo_set_source_rgba(cr, 0.6, 0.55, 0.45, 0.25);
                cairo_fill(cr);
            }
    }
    if (p.file == "amp_tarvexZephron_background.jpg") {
        // Channel names where the integer-locked knob points: it gives each
        // of its three positions a third of the travel.
        const Place& k = p.places.back();
        // Adding 32 takes the knob to be 64 pixels across. If its type had another size, the names
        // would no longer be centred on it.
        const double cx = k.x + 32, cy = k.y + 32;
        setFont(cr, Face::Bold, 8);
        setRgb(cr, hex(0x17171a));
        const char* names[] = {"CLEAN", "CRUNCH", "ULTRA"};
        for (int n = 0; n < 3; ++n) {
            // The fractions are 0, 1/3 and 2/3 of the travel. A radius of 36 puts each name just
            // outside the knob's edge, and the extra 3 pixels bring the small capitals level with
            // the point.
            const double a = pointerAngle(n / 3.0);
            const double tx = cx + std::cos(a) * 36, ty = cy + std::sin(a) * 36 + 3;
            // The first two names end at their point and the last one starts there, so the text
            // runs away from the knob. The small shifts of 4 and 2 pixels pull the upper two
            // closer to it.
            if (n == 0)
                textRight(cr, tx, ty, names[n]);
            else if (n == 1)
                textRight(cr, tx + 4, ty - 2, names[n]);
            else
                textLeft(cr, tx - 4, ty - 2, names[n]);
        }
    }
    if (p.file == "delay2_background.jpg") {
        // Where the rack unit has taps 2 and 3, the pedal shows its tape.
        const double wx = 368, wy = 24, ww = 100, wh = 54;
        roundRect(cr, wx, wy, ww, wh, 5);
        setRgb(cr, hex(0x0e0e10));
        cairo_fill(cr);
        // The two reels are centred at x 395 and 441, both at y 51; with a radius of 19 they stay
        // 8 pixels apart.
        for (double rx : {wx + 27, wx + ww - 27}) {
            cairo_arc(cr, rx, wy + wh / 2, 19, 0, 2 * M_PI);
            setRgb(cr, hex(0x3a2a1c));
            cairo_fill(cr);
            cairo_arc(cr, rx, wy + wh / 2, 9, 0, 2 * M_PI);
            setRgb(cr, hex(0xb9bcc1));
            cairo_fill(cr);
            for (int k = 0; k < 3; ++k) {
                // The three holes are a third of a turn apart. Adding rx * 0.01 turns each reel by
                // a different angle, so that they do not look like copies.
                const double a = k * 2 * M_PI / 3 + rx * 0.01;
                cairo_arc(cr, rx + std::cos(a) * 5.5, wy + wh / 2 + std::sin(a) * 5.5, 2.2, 0, 2 * M_PI);
                setRgb(cr, hex(0x0e0e10));
                cairo_fill(cr);
            }
        }
        // The tape runs along the lowest points of both reels, at y 51 + 19 = 70.
        cairo_move_to(cr, wx + 27, wy + wh / 2 + 19);
        cairo_line_to(cr, wx + ww - 27, wy + wh / 2 + 19);
        cairo_set_line_width(cr, 1.5);
        setRgb(cr, hex(0x3a2a1c));
        cairo_stroke(cr);
        // A faint highlight over the top left quarter suggests glass. It comes after the reels
        // because it has to lie over them.
        roundRect(cr, wx, wy, ww / 2, wh / 2, 5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
        cairo_fill(cr);
        roundRect(cr, wx - 0.5, wy - 0.5, ww + 1, wh + 1, 5.5);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_stroke(cr);
    }
    // Searching with rfind from position 0 is a test for the prefix. The merge panel shares the
    // prefix but has two units, so the second condition leaves it out.
    if (p.file.rfind("utl_splitter_", 0) == 0 && p.units == 1) {
        // A patch-bay strip of jacks.
        for (int i = 0; i < 8; ++i) {
            // The jacks stand 34 pixels apart, from x 420 to 658, at half the height of the single
            // unit.
            const double cx = 420 + i * 34, cy = 32;
            cairo_arc(cr, cx, cy, 9, 0, 2 * M_PI);
            setRgb(cr, hex(0x3b3e44));
            cairo_fill(cr);
            cairo_arc(cr, cx, cy, 4, 0, 2 * M_PI);
            setRgb(cr, hex(0x050505));
            cairo_fill(cr);
        }
    }
    if (p.file == "chainHeader_background.jpg") {
        // The product's name plate.
        setFont(cr, Face::Bold, 14);
        setRgb(cr, {0, 0, 0}, 0.6);
        textSpaced(cr, 640, 114, kProductPlate, 2.0);
        setRgb(cr, cream);
        textSpaced(cr, 640, 113, kProductPlate, 2.0);
        setRgb(cr, amber);
        // The rule is 148 pixels wide from x 566, which centres it on 640 like the text above it.
        cairo_rectangle(cr, 566, 97, 148, 1.5);
        cairo_fill(cr);
        // A divider between the level section and the selectors.
        cairo_rectangle(cr, 186, 12, 1, 104);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_fill(cr);
        cairo_rectangle(cr, 187, 12, 1, 104);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_fill(cr);
    }
    if (p.look == Look::Amp && p.buttons && p.buttonsLow) {
        // A recessed bay for the small buttons, cut into the faceplate.
        const double gy = p.buttonsLow ? 58 : 5;
        // The bay covers x 669 to 713 and y 55 to 115. It lies within the plate, which reaches to
        // x 716 when the buttons are low.
        roundRect(cr, 669, gy - 3, 44, 60, 5);
        setRgb(cr, hex(0x141416));
        cairo_fill(cr);
        roundRect(cr, 669.5, gy - 2.5, 43, 59, 5);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_stroke(cr);
    }
    // Windows and ticks come first and text last, so that no recess is painted over a name or a
    // label.
    controlDecor(c, p, ink);
    title(c, p, ink);
    labels(c, p, ink);
}

void writeBackgrounds(Writer& w, const std::vector<PanelDef>& defs)
{
    for (const PanelDef& p : defs) {
        // The height follows from the units alone: three units make a canvas of 750 x 192.
        Canvas c(kWidth, p.units * kUnit);
        paintPanel(c, p);
        w.jpeg(p.file, c);
    }
    // Fillers: a blank vented plate; the first one holds the insert button.
    for (int first = 0; first < 2; ++first) {
        Canvas c(kWidth, kUnit);
        // The two fillers use neighbouring seeds, so their surfaces differ slightly.
        rackFace(c, hex(0x1a1b1e), false, 991 + first);
        cairo_t* cr = c.cr();
        for (int i = 0; i < 24; ++i) {
            const double x = 60 + i * 26.5;
            // This leaves out the slots from i = 8 (x 272) to i = 15 (x 457.5), which opens a
            // clear stretch between x 263.5 and 484 in empty_above.jpg.
            if (first && x > 270 && x < 480)
                continue;
            roundRect(cr, x, 22, 18, 4, 2);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
            cairo_fill(cr);
            // The second slot reuses the colour set for the first; filling clears the path but not
            // the source.
            roundRect(cr, x, 36, 18, 4, 2);
            cairo_fill(cr);
        }
        w.jpeg(first ? "empty_above.jpg" : "empty_below.jpg", c);
    }
}

// Does the same as the helper in the panel controls' source, which is local to that file. The two
// have to change together if panel and gallery text are to be escaped alike.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char ch : s)
        out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
    return out;
}


// ---- the gallery ---------------------------------------------------------------

// The gallery shows every control kind the system has, in each of its types
// and states: knobs of each type at the minimum, the middle and the maximum,
// a disabled knob and one showing its value tip. Later kinds add rows.
struct GalleryItem
{
    // The class also decides which attributes writeGalleryXrc writes. A class it does not name
    // gets its extra text or, when that is empty, the knob attributes.
    std::string cls;   // "kwxKnob" or "wxStaticText"
    std::string name;  // XRC name
    int x, y, w, h;
    int type = 0;      // knob type
    double value = 0;  // 0..1
    bool enabled = true;
    std::string text;  // label text, or the knob's tip format
    std::string extra; // further XRC attributes, or a word of the slider, meter, button and drop-down kinds
};

// Fifteen units make 960 pixels. The lowest bays end at 582 + 256 + 110 = 948, so another row
// needs a greater height here.
constexpr int kGalleryHeight = 15 * kUnit;
// Sliders, meters and lamps, buttons and drop-downs sit below the rows above.
constexpr int kGalleryControlsShift = 256;
// Rows of the second share's kinds: labels, picture and text display in
// bays; film strips and perspective buttons across the whole width.
constexpr int kGalleryStaticRow = 382;
constexpr int kGalleryStripRow = 494;
constexpr int kGalleryButtonRow = 576;
// The second half: sliders, meters and lamps, buttons, drop-downs (before the shift).
constexpr int kGalleryBays2[][4] = {{39, 400, 332, 170}, {379, 400, 332, 170}, {39, 582, 332, 110}, {379, 582, 332, 110}};
// These are the centres of three bays of 222 pixels, 225 apart, which leaves 3 pixels between
// neighbours. Both the items and the painted bays use them, so they move together.
constexpr int kGalleryColumns[] = {150, 375, 600};
constexpr int kGalleryRows[] = {46, 158, 270};

// Sliders (both orientations, labelled, three values), meters and lamps at
// several levels, buttons released and pressed (type 22 made from its
// released image only), drop-downs plain, editable with the extra box, and
// disabled.
void galleryControlItems(std::vector<GalleryItem>& items)
{
    // Here x is the left edge of a label 150 wide, unlike the helper of the same name in
    // galleryItems, which takes the centre. All positions in this function are before the shift,
    // which the caller adds to y.
    auto label = [&](const std::string& name, int x, int y, const std::string& text) {
        items.push_back({"wxStaticText", name, x, y, 150, 16, 0, 0, true, text, ""});
    };
    const double values[] = {0.0, 0.5, 1.0};
    const char* at[] = {"MIN", "MID", "MAX"};
    label("IDS_GALLERY_LABEL_SLIDERS", 50, 552, "SLIDERS");
    for (int k = 0; k < 3; ++k)
        items.push_back({"kwxSlider", std::string("IDS_GALLERY_SLIDER_V_") + at[k], 52 + 40 * k, 408, 28, 124, 0,
                         values[k], true, "Gain", "vertical"});
    items.push_back({"kwxSlider", "IDS_GALLERY_SLIDER_V1", 172, 408, 28, 124, 1, 0.7, true, "", "vertical"});
    for (int k = 0; k < 3; ++k)
        items.push_back({"kwxSlider", std::string("IDS_GALLERY_SLIDER_H_") + at[k], 212, 408 + 34 * k, 150, 24, 0,
                         values[k], true, "Level", "horizontal"});
    items.push_back({"kwxSlider", "IDS_GALLERY_SLIDER_H1", 212, 512, 150, 12, 1, 0.3, true, "", "horizontal"});
    label("IDS_GALLERY_LABEL_METERS", 390, 552, "METERS AND LAMPS");
    const double levels[] = {0.1, 0.5, 0.9};
    for (int k = 0; k < 3; ++k)
        items.push_back({"kwxSimpleProgress", "IDS_GALLERY_METER_0_" + std::to_string(k), 392, 412 + 16 * k, 120, 8,
                         0, levels[k], true, "", ""});
    // Two filled states of the same meter, at 0.3 and 0.75.
    for (int k = 0; k < 2; ++k)
        items.push_back({"kwxSimpleProgress", "IDS_GALLERY_METER_5_" + std::to_string(k), 392, 466 + 12 * k, 100, 6,
                         5, 0.3 + 0.45 * k, true, "", ""});
    for (int k = 0; k < 3; ++k)
        items.push_back({"kwxSimpleProgress", "IDS_GALLERY_METER_1_" + std::to_string(k), 530 + 18 * k, 410, 10, 100,
                         1, 0.25 + 0.375 * k, true, "", ""});
    // Each lamp type has its own column, dark above and lit below: types 2, 3 and 4 stand at x
    // 600, 630 and 660.
    for (int type = 2; type <= 4; ++type)
        for (int lit = 0; lit < 2; ++lit)
            items.push_back({"kwxSimpleProgress", "IDS_GALLERY_LAMP_" + std::to_string(type) + "_" + std::to_string(lit),
                             600 + 30 * (type - 2), 420 + 30 * lit, 14, 14, type, lit * 1.0, true, "", ""});
    // The half-lit lamp stands level with the middle of the two rows, at y 435 between 420 and
    // 450.
    items.push_back({"kwxSimpleProgress", "IDS_GALLERY_LAMP_HALF", 690, 435, 14, 14, 2, 0.5, true, "", ""});
    label("IDS_GALLERY_LABEL_BUTTONS", 50, 668, "BUTTONS");
    // Each row holds a type with its width and height. The sizes of types 20 to 22 repeat those
    // that extent gives to keys, foot switches and small buttons, so both places have to agree.
    const int buttons[][3] = {{80, 16, 16}, {81, 16, 16}, {82, 16, 16}, {85, 16, 16},
                              {20, 40, 20}, {21, 36, 36}, {22, 48, 20}};
    int x = 52;
    for (const auto& b : buttons) {
        for (int on = 0; on < 2; ++on)
            items.push_back({"kwxPushButton", "IDS_GALLERY_BUTTON_" + std::to_string(b[0]) + (on ? "_ON" : "_OFF"), x,
                             592 + on * 40, b[1], b[2], b[0], on * 1.0, true, "", on ? "pressed" : ""});
        // Columns advance by the width of the button plus 8, so buttons of unequal width keep
        // equal gaps: the 40-pixel type 20 starts at 148 and the next one at 196.
        x += b[1] + 8;
    }
    label("IDS_GALLERY_LABEL_DROPDOWNS", 390, 668, "DROP-DOWNS");
    items.push_back({"kwxDropDown", "IDS_GALLERY_DROPDOWN_PLAIN", 392, 590, 256, 24, 1, 0, true, "", "plain"});
    items.push_back({"kwxDropDown", "IDS_GALLERY_DROPDOWN_EDITABLE", 392, 616, 256, 24, 1, 0, true, "", "editable"});
    items.push_back({"kwxDropDown", "IDS_GALLERY_DROPDOWN_DISABLED", 392, 642, 256, 24, 1, 0, false, "", "plain"});
}

std::vector<GalleryItem> galleryItems()
{
    std::vector<GalleryItem> items;
    const int* columns = kGalleryColumns;
    const int* rows = kGalleryRows;
    auto label = [&](const std::string& name, int cx, int y, const std::string& text) {
        items.push_back({"wxStaticText", name, cx - 50, y, 100, 16, 0, 0, true, text, ""});
    };
    // Eight knob types fill a grid of three columns: type 5 is slot 4, so it lands in the middle
    // column of the second row. The ninth slot is left for the tip and the disabled knob.
    for (int type = 1; type <= 8; ++type) {
        const int slot = type - 1, cx = columns[slot % 3], y0 = rows[slot / 3];
        const int s = knobSize(type);
        const char* at[] = {"MIN", "MID", "MAX"};
        for (int k = 0; k < 3; ++k) {
            // The middle knob sits on the centre of the bay, its neighbours one knob and 14 pixels
            // away. Three 64-pixel knobs take 2 * 78 + 64 = 220 pixels and so just fit the 222 of
            // the bay.
            const int kx = cx + (k - 1) * (s + 14);
            items.push_back({"kwxKnob", "IDS_GALLERY_KNOB_" + std::to_string(type) + "_" + at[k], kx - s / 2,
                             y0 + (64 - s) / 2, s, s, type, k * 0.5, true, "%.2f", ""});
        }
        label("IDS_GALLERY_LABEL_" + std::to_string(type), cx, y0 + 72,
              "KNOB " + std::to_string(type) + (type == 5 ? " HANDLE" : ""));
    }
    const int y0 = rows[2];
    // The ninth bay is shared: its two knobs are centred at 540 and 665, on either side of the
    // column's centre at 600.
    items.push_back({"kwxKnob", "IDS_GALLERY_KNOB_TIP", 540 - 24, y0 + 8, 48, 48, 2, 0.65, true, "%.1f dB", ""});
    label("IDS_GALLERY_LABEL_TIP", 540, y0 + 72, "VALUE TIP");
    items.push_back({"kwxKnob", "IDS_GALLERY_KNOB_DISABLED", 665 - 32, y0, 64, 64, 1, 0.3, false, "%.2f", ""});
    label("IDS_GALLERY_LABEL_DISABLED", 665, y0 + 72, "DISABLED");

    // Static label, picture and text display.
    const int ys = kGalleryStaticRow;
    // The extra text of these items is XRC markup that writeGalleryXrc copies unescaped, so it has
    // to be well formed as it stands here.
    items.push_back({"kwxStaticText", "IDS_GALLERY_STATIC_TEXT", 70, ys + 2, 160, 22, 0, 0, true, "",
                     "<SETLABEL>STATIC LABEL</SETLABEL><fg>#efe6d2</fg>"});
    items.push_back({"kwxStaticText", "IDS_GALLERY_STATIC_TEXT_SMALL", 70, ys + 32, 160, 16, 0, 0, true, "",
                     "<SETLABEL>clickable caption</SETLABEL><SetAdditionalID_int>9100</SetAdditionalID_int>"
                     "<fg>#ffa531</fg>"});
    label("IDS_GALLERY_LABEL_STATIC_TEXT", 150, ys + 72, "LABELS");
    // The picture is one of the module logos that writeShell paints, at its full size of 160 x 80.
    items.push_back({"kwxStaticBitmap", "IDS_GALLERY_STATIC_BITMAP", 295, ys - 4, 160, 80, 0, 0, true, "",
                     "<BitmapFile>skins/chorus_logo.jpg</BitmapFile>"});
    label("IDS_GALLERY_LABEL_STATIC_BITMAP", 375, ys + 78, "PICTURE");
    items.push_back({"kwxTextDisplay", "IDS_GALLERY_TEXT_DISPLAY", 490, ys + 4, 220, 48, 0, 0, true, "",
                     "<BITMAP_PATH>skins</BITMAP_PATH><TYPE>1</TYPE><ROWS>3</ROWS>"});
    label("IDS_GALLERY_LABEL_TEXT_DISPLAY", 600, ys + 72, "TEXT DISPLAY");

    // Film strips at the left edge, the middle and the right edge: the
    // background darkens towards the edges.
    const int yf = kGalleryStripRow;
    // The outer strips touch the panel's edges: 750 - 56 = 694 for the right one, which ends
    // exactly at 750. The middle one is centred on 375.
    const struct
    {
        const char* at;
        int x;
        double value;
    } strips[] = {{"LEFT", 0, 0.2}, {"MIDDLE", 375 - 28, 0.5}, {"RIGHT", 750 - 56, 0.85}};
    for (const auto& s : strips) {
        // The value is formatted into the markup so that fValue in the XRC cannot differ from the
        // item's own value.
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", s.value);
        items.push_back({"kwxFilmStripControl", std::string("IDS_GALLERY_FILMSTRIP_") + s.at, s.x, yf, 56, 56, 10,
                         s.value, true, "%.2f",
                         std::string("<fMin>0</fMin><fMax>1</fMax><fValue>") + value +
                             "</fValue><BITMAP_PATH>skins</BITMAP_PATH><ColorDepthEffect>0.8</ColorDepthEffect>"
                             "<Type>10</Type><kwxToolTip>%.2f</kwxToolTip><midiAware>1</midiAware>"});
    }
    label("IDS_GALLERY_LABEL_FILMSTRIP_LEFT", 50, yf + 60, "STRIP LEFT");
    label("IDS_GALLERY_LABEL_FILMSTRIP_MIDDLE", 375, yf + 60, "STRIP MIDDLE");
    label("IDS_GALLERY_LABEL_FILMSTRIP_RIGHT", 700, yf + 60, "STRIP RIGHT");
    items.push_back({"kwxFilmStripControl", "IDS_GALLERY_FILMSTRIP_QGF", 170, yf, 56, 56, 11, 0.6, true, "%.2f",
                     "<fMin>0</fMin><fMax>10</fMax><fValue>6</fValue><BITMAP_PATH>skins</BITMAP_PATH>"
                     "<Type>11</Type><INTEGER_LOCKED>1</INTEGER_LOCKED>"});
    label("IDS_GALLERY_LABEL_FILMSTRIP_QGF", 198, yf + 60, "STEPPED");
    items.push_back({"kwxFilmStripControl2", "IDS_GALLERY_FILMSTRIP2_A", 540, yf + 12, 32, 32, 34, 0.3, true, "",
                     "<fMin>0</fMin><fMax>1</fMax><fValue>0.3</fValue><BITMAP_PATH>skins</BITMAP_PATH>"
                     "<ColorDepthEffect>0.8</ColorDepthEffect><Type>34</Type>"});
    items.push_back({"kwxFilmStripControl2", "IDS_GALLERY_FILMSTRIP2_B", 590, yf + 12, 32, 32, 34, 0.9, true, "",
                     "<fMin>0</fMin><fMax>1</fMax><fValue>0.9</fValue><BITMAP_PATH>skins</BITMAP_PATH>"
                     "<ColorDepthEffect>0.8</ColorDepthEffect><Type>34</Type>"});
    label("IDS_GALLERY_LABEL_FILMSTRIP2", 581, yf + 60, "SMALL STRIPS");

    // Perspective buttons, released and pressed, at both edges and the middle.
    const int yb = kGalleryButtonRow;
    // The positions reach from the very left to 734, where a 16-pixel button ends at the right
    // edge of the panel.
    const struct
    {
        const char* at;
        int x;
    } buttons[] = {{"LEFT_OFF", 0},     {"LEFT_ON", 22},      {"MIDDLE_OFF", 353},
                   {"MIDDLE_ON", 381},  {"RIGHT_OFF", 712},   {"RIGHT_ON", 734}};
    for (const auto& b : buttons)
        items.push_back({"kwxPerspectiveButton", std::string("IDS_GALLERY_PERSPECTIVE_") + b.at, b.x, yb + 8, 16, 16,
                         1, 0, true, "",
                         "<BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type><STICKY>1</STICKY><ShapeID>100</ShapeID>"});
    label("IDS_GALLERY_LABEL_PERSPECTIVE_LEFT", 80, yb + 30, "BUTTONS LEFT");
    label("IDS_GALLERY_LABEL_PERSPECTIVE_MIDDLE", 375, yb + 30, "MIDDLE");
    label("IDS_GALLERY_LABEL_PERSPECTIVE_RIGHT", 695, yb + 30, "RIGHT");
    // Remembering the count before the call limits the shift to the items that the call appends;
    // everything placed earlier keeps its y.
    const std::size_t firstControl = items.size();
    galleryControlItems(items);
    for (std::size_t i = firstControl; i < items.size(); ++i)
        items[i].y += kGalleryControlsShift;
    return items;
}

void writeGalleryBackground(Writer& w)
{
    // The bays are painted from the same constants that place the items, so items and background
    // have to be generated together.
    Canvas c(kWidth, kGalleryHeight);
    rackFace(c, hex(0x1d1f23), false, 4711);
    cairo_t* cr = c.cr();
    setFont(cr, Face::Bold, 14);
    setRgb(cr, {0, 0, 0}, 0.6);
    textLeft(cr, 46, 29, "CONTROL GALLERY");
    setRgb(cr, cream);
    textLeft(cr, 46, 28, "CONTROL GALLERY");
    setRgb(cr, amber);
    cairo_rectangle(cr, 46, 34, 150, 1.5);
    cairo_fill(cr);
    // Recessed bays, one per group.
    for (int slot = 0; slot < 9; ++slot) {
        const double cx = kGalleryColumns[slot % 3], y0 = kGalleryRows[slot / 3];
        // Each bay runs from 6 pixels above its row to 94 below it. That encloses the knobs and
        // the label, which starts at 72 and is 16 high.
        roundRect(cr, cx - 111, y0 - 6, 222, 100, 6);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
        roundRect(cr, cx - 110.5, y0 - 5.5, 221, 99, 6);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
        cairo_stroke(cr);
    }
    // The second share: three bays, then two bands across the whole width.
    for (int slot = 0; slot < 3; ++slot) {
        const double cx = kGalleryColumns[slot], y0 = kGalleryStaticRow;
        roundRect(cr, cx - 111, y0 - 10, 222, 104, 6);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
    }
    for (const int y0 : {kGalleryStripRow, kGalleryButtonRow}) {
        // The strip band covers y 488 to 570 and the button band starts at 570, so the two meet
        // without a gap and the light line below marks the border.
        cairo_rectangle(cr, 0, y0 - 6, kWidth, y0 == kGalleryStripRow ? 82 : 52);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, y0 - 6, kWidth, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
        cairo_fill(cr);
    }
    for (const auto& b : kGalleryBays2) {
        // The shift added here must be the one galleryItems adds to the controls, or the bays
        // would no longer lie behind them.
        roundRect(cr, b[0], b[1] + kGalleryControlsShift, b[2], b[3], 6);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
    }
    w.jpeg("gallery_background.jpg", c);
}

// Attributes of the other control kinds, in their handlers' order.
void writeGalleryControl(std::ostringstream& x, const GalleryItem& g)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", g.value);
    if (g.cls == "kwxSlider") {
        x << "      <IsVertical>" << (g.extra == "vertical" ? 1 : 0) << "</IsVertical>\n"
          << "      <fMin>0</fMin>\n      <fMax>1</fMax>\n      <fValue>" << value << "</fValue>\n"
          << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << g.type << "</Type>\n";
        // A slider without text gets no label and no value format. The format goes through a
        // stream, so its percent signs reach the XRC unchanged.
        if (!g.text.empty())
            x << "      <Label>" << xmlEscape(g.text) << "</Label>\n      <ValuePrintf>%.2f %s</ValuePrintf>\n"
              << "      <fg>#efe6d2</fg>\n";
    } else if (g.cls == "kwxSimpleProgress") {
        x << "      <fMin>0</fMin>\n      <fMax>1</fMax>\n      <fValue>" << value << "</fValue>\n"
          << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << g.type << "</Type>\n";
    } else if (g.cls == "kwxPushButton") {
        x << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << g.type << "</Type>\n"
          << "      <STICKY>1</STICKY>\n";
    } else if (g.cls == "kwxDropDown") {
        // The extra box follows the editable flag, so the gallery shows them together or not at
        // all.
        x << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << g.type << "</Type>\n"
          << "      <Editable>" << (g.extra == "editable" ? 1 : 0) << "</Editable>\n"
          << "      <Extra>" << (g.extra == "editable" ? 1 : 0) << "</Extra>\n"
          << "      <fg>#efe6d2</fg>\n      <bg>#202226</bg>\n";
    }
    // Enabled is the default state, so the tag is written only to switch a control off.
    if (!g.enabled)
        x << "      <enabled>0</enabled>\n";
}

void writeGalleryXrc(std::ostringstream& x)
{
    x << "  <object class=\"wxPanel\" name=\"IDS_SKIN_GALLERY\">\n"
      << "    <size>750," << kGalleryHeight << "</size>\n"
      << "    <bg>#1d1f23</bg>\n"
      << "    <!-- background gallery_background.jpg -->\n";
    for (const GalleryItem& g : galleryItems()) {
        x << "    <object class=\"" << g.cls << "\" name=\"" << g.name << "\">\n"
          << "      <pos>" << g.x << "," << g.y << "</pos>\n"
          << "      <size>" << g.w << "," << g.h << "</size>\n";
        // The order of the branches matters: the classes with a writer of their own must be caught
        // before the test for extra text, because their extra field holds a plain word such as
        // "vertical" and not markup.
        if (g.cls == "wxStaticText") {
            x << "      <label>" << xmlEscape(g.text) << "</label>\n"
              << "      <style>wxALIGN_CENTRE_HORIZONTAL|wxST_NO_AUTORESIZE</style>\n"
              << "      <fg>#efe6d2</fg>\n"
              << "      <font><size>8</size><weight>bold</weight><face>DejaVu Sans</face></font>\n";
        } else if (g.cls == "kwxSlider" || g.cls == "kwxSimpleProgress" || g.cls == "kwxPushButton" ||
                   g.cls == "kwxDropDown") {
            writeGalleryControl(x, g);
        } else if (!g.extra.empty()) {
            x << "      " << g.extra << "\n";
        } else {
            // With no extra text, the item is written as a knob with a range of 0 to 1 and its
            // text as the tip format.
            char value[32];
            std::snprintf(value, sizeof value, "%.2f", g.value);
            x << "      <fMin>0</fMin>\n      <fMax>1</fMax>\n      <fValue>" << value << "</fValue>\n"
              << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << g.type << "</Type>\n"
              << "      <kwxToolTip>" << xmlEscape(g.text) << "</kwxToolTip>\n"
              << "      <midiAware>1</midiAware>\n";
            if (!g.enabled)
                x << "      <enabled>0</enabled>\n";
        }
        x << "    </object>\n";
    }
    x << "  </object>\n";
}

void writeXrc(Writer& w, const std::vector<PanelDef>& defs)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- Korvanti skin, written by skingen. Panels are 750 pixels wide, in 64-pixel units. -->\n"
      << "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n";
    // With a null definition the panel is written empty, holding just its size, background colour
    // and note.
    auto panel = [&](const std::string& id, int height, const std::string& note, const PanelDef* def) {
        x << "  <object class=\"wxPanel\" name=\"" << id << "\">\n"
          << "    <size>750," << height << "</size>\n"
          << "    <bg>#000000</bg>\n";
        if (!note.empty())
            x << "    <!-- " << xmlEscape(note) << " -->\n";
        if (def != nullptr)
            writePanelControlsXrc(x, *def);
        x << "  </object>\n";
    };
    panel("IDS_EMPTYPANEL", kUnit, "filler: empty_above.jpg, empty_below.jpg", nullptr);
    // Collects the ids already written. It is passed to writeHeaderXrc first, so an id recorded
    // there is not written again by the loop.
    std::vector<std::string> done;
    writeHeaderXrc(x, done);
    for (const PanelDef& p : defs) {
        // Rows without an id are painted only. Of several rows with the same id the first one
        // wins, so the XRC never gets two panels of one name from this loop.
        if (p.xrcId.empty() || std::find(done.begin(), done.end(), p.xrcId) != done.end())
            continue;
        done.push_back(p.xrcId);
        panel(p.xrcId, p.units * kUnit, "background " + p.file, &p);
    }
    writeGalleryXrc(x);
    writeRackEditXrc(x);
    x << "</resource>\n";
    w.text("KorvantiNova.xrc", x.str());
}

// ---- shell pictures ----------------------------------------------------------

void writeShell(Writer& w, const std::vector<PanelDef>& defs)
{
    {
        // Message box background: dark brushed panel with an amber rule.
        Canvas c(1200, 600);
        brushedMetal(c, 0, 0, 1200, 600, hex(0x2a2c31), 5.0, 4242);
        cairo_t* cr = c.cr();
        // The rule is painted before the gradient, so it shares the light at the top of the panel.
        cairo_rectangle(cr, 0, 0, 1200, 6);
        setRgb(cr, amber);
        cairo_fill(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 600);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.06);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.35);
        cairo_rectangle(cr, 0, 0, 1200, 600);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        w.jpeg("mb_background.jpg", c);
    }
    const struct
    {
        const char* name;
        Rgb colour;
        char mark;
    } icons[] = {{"mb_exclamation", amber, '!'}, {"mb_question", hex(0x5aa9e6), '?'}, {"mb_error", red, 'x'}};
    for (const auto& ic : icons) {
        Canvas c(48, 48);
        cairo_t* cr = c.cr();
        // The shadow is a slightly larger disc, one pixel lower than the button, so it shows
        // mostly at the bottom.
        cairo_arc(cr, 24, 25, 21, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_fill(cr);
        // The inner circle of the gradient lies up and to the left of the middle, which makes the
        // disc look like a ball lit from there. It runs from 35 percent white mixed into the
        // colour down to 70 percent of its brightness.
        cairo_pattern_t* p = cairo_pattern_create_radial(18, 16, 2, 24, 24, 22);
        const Rgb hi = mix({1, 1, 1}, ic.colour, 0.35);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(p, 1, ic.colour.r * 0.7, ic.colour.g * 0.7, ic.colour.b * 0.7);
        cairo_arc(cr, 24, 24, 20, 0, 2 * M_PI);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        setRgb(cr, hex(0x141414));
        // The cross is drawn as two strokes from 16 to 32, which centres it exactly on 24; the
        // other marks are glyphs of the font.
        if (ic.mark == 'x') {
            cairo_set_line_width(cr, 5);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, 16, 16);
            cairo_line_to(cr, 32, 32);
            cairo_move_to(cr, 32, 16);
            cairo_line_to(cr, 16, 32);
            cairo_stroke(cr);
        } else {
            setFont(cr, Face::Bold, 28);
            textCentre(cr, 24, 34, std::string(1, ic.mark));
        }
        w.png(std::string(ic.name) + ".png", c);
    }
    {
        // Splash: the product name over a lit amplifier faceplate; the lower
        // part stays plain for the lines of text the splash stacks upward.
        Canvas c(600, 420);
        tolex(c, 0, 0, 600, 420, hex(0x19191a), 777);
        cairo_t* cr = c.cr();
        Canvas plate(540, 160);
        brushedMetal(plate, 0, 0, 540, 160, gold, 10.0, 778);
        roundRect(cr, 30, 40, 540, 160, 10);
        // The square plate is copied through a rounded clip, and the clip is dropped again before
        // the piping is stroked outside it.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_set_source_surface(cr, plate.surface(), 30, 40);
        cairo_paint(cr);
        cairo_restore(cr);
        roundRect(cr, 28, 38, 544, 164, 11);
        cairo_set_line_width(cr, 3);
        setRgb(cr, hex(0xd8cca8));
        cairo_stroke(cr);
        // Five knobs at x 90 to 510 are turned step by step from 0.2 to 0.8 of their travel.
        for (int i = 0; i < 5; ++i) {
            const double cx = 90 + i * 105, cy = 150;
            paintKnobShadow(cr, cx + 3, cy + 4, 26, 0.5);
            paintKnobFace(cr, cx, cy, 26, KnobLook::Amp, pointerAngle(0.2 + i * 0.15));
            cairo_save(cr);
            // The clip holds the light inside the knob's circle, so that it cannot spill onto the
            // plate.
            cairo_arc(cr, cx, cy, 26, 0, 2 * M_PI);
            cairo_clip(cr);
            paintKnobLight(cr, cx, cy, 26);
            cairo_restore(cr);
        }
        setFont(cr, Face::Bold, 38);
        // The light copy lies 2 pixels below the dark one and shows as the lit lower edge of
        // engraved letters.
        setRgb(cr, {1, 1, 1}, 0.35);
        textSpaced(cr, 300, 103, kProductPlate, 4);
        setRgb(cr, hex(0x141414));
        textSpaced(cr, 300, 101, kProductPlate, 4);
        setFont(cr, Face::Sans, 13);
        setRgb(cr, cream, 0.85);
        textLeft(cr, 30, 250, "Guitar amplifier and effects modelling");
        w.jpeg("splash.jpg", c);
    }
    {
        // The standalone program's window icon: an amplifier knob on a dark
        // rounded square, at 48 and 32 pixels.
        std::vector<std::unique_ptr<Canvas>> sizes;
        for (int size : {48, 32}) {
            auto icon = std::make_unique<Canvas>(size, size);
            cairo_t* ic = icon->cr();
            // All coordinates are given for 48 pixels and scaled, so the smaller picture is drawn
            // afresh at two thirds of the size and not shrunk from the larger one.
            const double k = size / 48.0;
            roundRect(ic, 1 * k, 1 * k, 46 * k, 46 * k, 9 * k);
            setRgb(ic, hex(0x202124));
            // The preserving fill keeps the path, so the stroke that follows uses the same
            // outline.
            cairo_fill_preserve(ic);
            cairo_set_line_width(ic, 2 * k);
            setRgb(ic, gold);
            cairo_stroke(ic);
            paintKnobFace(ic, 24 * k, 24 * k, 15 * k, KnobLook::Amp, pointerAngle(0.7));
            paintKnobLight(ic, 24 * k, 24 * k, 15 * k);
            sizes.push_back(std::move(icon));
        }
        w.raw("live.ico", icoFile(sizes), 48, 48);
    }
    {
        // The file selector's list icons (18 x 18): folder, file, file matching the typed filter.
        const std::array<std::pair<const char*, int>, 3> icons{
            {{"generic_folder.png", 0}, {"generic_file.png", 1}, {"filtered_file.png", 2}}};
        // Kind 0 draws a folder; the others share the sheet of paper, and kind 2 differs from kind
        // 1 only in its blue fill.
        for (const auto& [name, kind] : icons) {
            Canvas icon(18, 18);
            cairo_t* ic = icon.cr();
            if (kind == 0) {
                roundRect(ic, 1.5, 3.5, 7, 3, 1);
                setRgb(ic, hex(0xc98f2e));
                cairo_fill(ic);
                roundRect(ic, 1.5, 5.5, 15, 10, 1.5);
                setRgb(ic, hex(0xe6b45a));
                cairo_fill(ic);
            } else {
                roundRect(ic, 3.5, 1.5, 11, 15, 1.5);
                setRgb(ic, kind == 2 ? hex(0x8cc4f0) : hex(0xeceef2));
                cairo_fill_preserve(ic);
                setRgb(ic, hex(0x6a6e76));
                cairo_set_line_width(ic, 1);
                cairo_stroke(ic);
                // This gives three lines, at y 5, 8 and 11. The half pixel added below keeps each
                // of them on one row of pixels.
                for (int y = 5; y <= 13; y += 3) {
                    cairo_move_to(ic, 6, y + 0.5);
                    cairo_line_to(ic, 12, y + 0.5);
                }
                cairo_stroke(ic);
            }
            w.png(name, icon);
        }
    }
    {
        // Markers of the rack's drag and drop.
        Canvas del(64, 64);
        cairo_t* cr = del.cr();
        cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
        setRgb(cr, red, 0.85);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3);
        setRgb(cr, {1, 1, 1});
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The strokes build a waste bin: first the rim, then the handle on it, then the tapering
        // body below.
        cairo_move_to(cr, 20, 22);
        cairo_line_to(cr, 44, 22);
        cairo_stroke(cr);
        cairo_move_to(cr, 27, 22);
        cairo_line_to(cr, 27, 18);
        cairo_line_to(cr, 37, 18);
        cairo_line_to(cr, 37, 22);
        cairo_stroke(cr);
        cairo_move_to(cr, 23, 26);
        cairo_line_to(cr, 25, 47);
        cairo_line_to(cr, 39, 47);
        cairo_line_to(cr, 41, 26);
        cairo_stroke(cr);
        w.png("deletemodule.png", del);
        Canvas move(kWidth, 12);
        cr = move.cr();
        roundRect(cr, 2, 3, kWidth - 4, 6, 3);
        setRgb(cr, amber, 0.9);
        cairo_fill(cr);
        // Two triangles meet with their tips at half the height and form a marker at each end of
        // the bar, centred 12 pixels from the edge. Both are closed as separate shapes and filled
        // together.
        for (double x : {12.0, kWidth - 12.0}) {
            cairo_move_to(cr, x - 6, 0);
            cairo_line_to(cr, x + 6, 0);
            cairo_line_to(cr, x, 6);
            cairo_close_path(cr);
            cairo_move_to(cr, x - 6, 12);
            cairo_line_to(cr, x + 6, 12);
            cairo_line_to(cr, x, 6);
            cairo_close_path(cr);
            setRgb(cr, amber);
            cairo_fill(cr);
        }
        w.png("move_here.png", move);
    }
    // Module logos for the chooser: a miniature of the face with its name.
    auto logo = [&](const std::string& name, const PanelDef* p, const std::string& caption) {
        // Each logo is 160 x 80. When a panel is given, its whole face is painted again at full
        // size and only a corner of it is used.
        Canvas c(160, 80);
        cairo_t* cr = c.cr();
        if (p != nullptr) {
            // The face's name corner, reduced.
            Canvas face(kWidth, p->units * kUnit);
            paintPanel(face, *p);
            // The factor fills the height of 80 but never drops below 0.5, so the name stays
            // legible. Two units give 80 / 128 = 0.625; three units would give 0.417, get 0.5
            // instead and lose their lower part.
            const double s = std::max(0.5, 80.0 / face.height());
            cairo_save(cr);
            cairo_scale(cr, s, s);
            // The offset is applied after scaling was set, so it counts in pixels of the face: it
            // moves the left 30 out of view, the width of a rack ear.
            cairo_set_source_surface(cr, face.surface(), -30, 0);
            // The filter belongs to the pattern that the previous call created, so it can only be
            // set after it.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            brushedMetal(c, 0, 0, 160, 80, hex(0x2a2c31), 5.0, 55);
        }
        // A painted face already carries its title, so the caption is needed only on the plain
        // plate.
        if (p == nullptr) {
            setFont(cr, Face::Bold, 13);
            setRgb(cr, cream);
            textCentre(cr, 80, 46, caption);
        }
        w.jpeg(name, c);
    };
    // The ids here have to match those of the description table below, since both the logo and the
    // description file of a module are named after its id. A new module needs a row in each.
    const struct
    {
        const char* id;
        const char* background;
        const char* caption;
    } stock[] = {{"fx_gr8", "fx_gr8_background.jpg", "Equaliser"},
                 {"reverb_2", "reverb_2_background.jpg", "Reverb"},
                 {"amp_tarvexGlowcrest", "amp_tarvexGlowcrest_background.jpg", "Glowcrest"},
                 {"amp_tarvexZephron", "amp_tarvexZephron_background.jpg", "Zephron"},
                 {"pre_tarvexGlowcrest", "pre_tarvexGlowcrest_background.jpg", "Glowcrest Pre"},
                 {"power_tarvexGlowcrest", "power_tarvexGlowcrest_background.jpg", "Glowcrest Power"},
                 {"power_01", "power_01_background.jpg", "Power Amp"},
                 {"convolver", "convolver_background.jpg", "Cabinet"},
                 {"ped_overdrive", "ped_overdrive_background.jpg", "Overdrive"},
                 {"compressor_simple", "comp_simple_background.jpg", "Compressor"},
                 {"chorus", "chorus_background.jpg", "Chorus"},
                 {"wah", "wah_background.jpg", "Wah"},
                 {"fx_03", "fx_03_background.jpg", "Phaser"},
                 {"delay2", "delay2_background.jpg", "Echo"},
                 {"utl_tuner", "utl_tuner_background.jpg", "Tuner"},
                 {"utl_levels", "utl_levels_background.jpg", "Levels"}};
    for (const auto& s : stock) {
        // A background that is not in the table leaves the pointer null, and the module then gets
        // the plain plate with its caption.
        const PanelDef* def = nullptr;
        for (const PanelDef& p : defs)
            if (p.file == s.background)
                def = &p;
        logo(std::string(s.id) + "_logo.jpg", def, s.caption);
    }
    logo("no_logo.jpg", nullptr, "Module");
    // The chooser's description files: "Module name" and "Description".
    const struct
    {
        const char* id;
        const char* name;
        const char* description;
    } texts[] = {
        {"fx_gr8", "Graphic Equaliser", "Eight octave bands from 125 Hz to 16 kHz, each 12 dB up or down."},
        {"reverb_2", "Studio Reverb", "A dense hall and plate reverb with pre-delay, damping and three characters."},
        {"amp_tarvexGlowcrest", "Glowcrest", "All-tube combo with two gain stages, spring reverb and a boost for leads."},
        {"amp_tarvexZephron", "Zephron", "Three channels from sparkling clean through crunch to a searing lead."},
        {"pre_tarvexGlowcrest", "Glowcrest Preamp", "The Glowcrest's preamplifier and tone stack on their own."},
        {"power_tarvexGlowcrest", "Glowcrest Power Amp", "The Glowcrest's push-pull power stage with resonance and presence."},
        {"power_01", "Power Amp", "A class AB output stage that compresses and sags as it is driven."},
        {"convolver", "Speaker Cabinet", "Loads cabinet and microphone impulses from the library or your own files."},
        {"ped_overdrive", "Overdrive", "A diode-clipping overdrive pedal with a germanium option."},
        {"compressor_simple", "Compressor", "An optical-style leveller that evens out picking dynamics."},
        {"chorus", "Chorus", "A lush stereo chorus with delay, speed, depth and width."},
        {"wah", "Wah", "Auto, tempo, MIDI or smart wah with low-pass, band-pass and high-pass filters."},
        {"fx_03", "Phaser", "A six-stage phaser with sine or ramp sweep, in mono or stereo."},
        {"delay2", "Echo", "A tape-style echo with tap tempo."},
        {"utl_tuner", "Tuner", "A chromatic tuner with needle and strobe."},
        {"utl_levels", "Levels", "Input trim with meters and an automatic level learn."},
    };
    for (const auto& t : texts)
        w.text(std::string(t.id) + ".ini",
               std::string("Module name = ") + t.name + "\nDescription = " + t.description + "\n");
    {
        // The tuner's pictures: a meter face and the strobe window.
        Canvas g(200, 104);
        cairo_t* cr = g.cr();
        // The gradient spreads from the point (100, 99), which is also the centre of the scale's
        // arcs and of the hub, so the light seems to come from the pivot.
        cairo_pattern_t* p = cairo_pattern_create_radial(100, 99, 10, 100, 99, 120);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.96, 0.92, 0.8);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.78, 0.72, 0.58);
        cairo_rectangle(cr, 0, 0, 200, 104);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Green zone around zero cents.
        const double zero = -M_PI / 2, cent = 1.45 * M_PI / 180;
        // In cairo -90 degrees points straight up and angles grow clockwise, so flat notes lie to
        // the left. At 1.45 degrees per cent the green zone of 5 cents covers 7.25 degrees on each
        // side.
        cairo_arc(cr, 100, 99, 78, zero - 5 * cent, zero + 5 * cent);
        cairo_set_line_width(cr, 6);
        setRgb(cr, hex(0x3f9a3a));
        cairo_stroke(cr);
        cairo_arc(cr, 100, 99, 78, zero - 50 * cent, zero - 5 * cent);
        cairo_arc(cr, 100, 99, 78, zero + 5 * cent, zero + 50 * cent);
        cairo_set_line_width(cr, 1.2);
        setRgb(cr, hex(0x3a342a));
        cairo_new_path(cr);
        // The thin line spans 50 cents each way, that is 72.5 degrees to the left and to the
        // right, on the same radius as the green zone.
        cairo_arc(cr, 100, 99, 78, zero - 50 * cent, zero + 50 * cent);
        cairo_stroke(cr);
        setFont(cr, Face::Bold, 9);
        setRgb(cr, hex(0x3a342a));
        textCentre(cr, 36, 96, "-50");
        textCentre(cr, 164, 96, "+50");
        textCentre(cr, 100, 14, "0");
        setFont(cr, Face::Sans, 8);
        textCentre(cr, 100, 70, "CENTS");
        // Drawing text leaves a current point, and cairo_arc would join it to the start of the arc
        // with a line; clearing the path keeps the hub a clean half disc.
        cairo_new_path(cr);
        cairo_arc(cr, 100, 99, 6, M_PI, 2 * M_PI);
        setRgb(cr, hex(0x222222));
        cairo_fill(cr);
        w.jpeg("tuner_graph.jpg", g);
        Canvas s(560, 64);
        cr = s.cr();
        cairo_rectangle(cr, 0, 0, 560, 64);
        setRgb(cr, hex(0x0b0c0d));
        cairo_fill(cr);
        // Three rows of unlit LED cells behind smoked glass.
        for (int row = 0; row < 3; ++row)
            for (int x = 4; x + 6 < 560; x += 8) {
                // Cells 6 wide stand 8 apart, from x 4 to 548, which makes 69 in a row. The rows
                // start at y 7, 25 and 43, so the last one ends at 57.
                roundRect(cr, x, 7 + row * 18, 6, 14, 1.5);
                setRgb(cr, amberDim, 0.55);
                cairo_fill(cr);
            }
        // The light ends almost abruptly between 0.45 and 0.5 of the height, which reads as a
        // reflection on the glass. It has to come after the cells to lie over them.
        cairo_pattern_t* glass = cairo_pattern_create_linear(0, 0, 0, 64);
        cairo_pattern_add_color_stop_rgba(glass, 0, 1, 1, 1, 0.1);
        cairo_pattern_add_color_stop_rgba(glass, 0.45, 1, 1, 1, 0.02);
        cairo_pattern_add_color_stop_rgba(glass, 0.5, 0, 0, 0, 0.0);
        cairo_pattern_add_color_stop_rgba(glass, 1, 0, 0, 0, 0.2);
        cairo_rectangle(cr, 0, 0, 560, 64);
        cairo_set_source(cr, glass);
        cairo_fill(cr);
        cairo_pattern_destroy(glass);
        w.jpeg("tuner_strobe.jpg", s);
    }
}

} // namespace

// Makes the local size rule available to the XRC writer, so a control's size in the XRC is the
// rectangle its background was painted around.
void placeExtent(const Place& p, int& w, int& h)
{
    extent(p, w, h);
}

std::vector<PanelLayout> panelLayouts()
{
    std::vector<PanelLayout> out;
    // Goes through all rows, including those without an XRC id, and reports all places whether or
    // not they are named controls.
    for (const PanelDef& p : panels()) {
        PanelLayout l{p.file, {}};
        for (const Place& pl : p.places) {
            int w, h;
            extent(pl, w, h);
            // Indexed by the numeric value of Kind, so the names must follow the order of the
            // enumeration. The three push button kinds share one name; a new kind needs an entry
            // at the same position.
            static const char* names[] = {"knob", "strip", "push", "push", "push", "vslider",
                                          "hslider", "meter", "lamp", "dropdown", "display", "caption"};
            l.controls.push_back({names[static_cast<int>(pl.kind)], pl.type, pl.x, pl.y, w, h});
        }
        out.push_back(l);
    }
    return out;
}

void writePanels(Writer& w)
{
    // One table serves all steps, so backgrounds, logos and XRC come from the same places. The
    // gallery background does not depend on it.
    const std::vector<PanelDef> defs = panels();
    writeBackgrounds(w, defs);
    writeShell(w, defs);
    writeGalleryBackground(w);
    writeXrc(w, defs);
}

} // namespace kvnskin
