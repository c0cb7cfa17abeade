// The chain header's skin: its button faces (program and bank keys, clear,
// options for either engine, help, about) and its XRC panel with every control
// at its place over chainHeader_background.jpg.
#include "kvnSkinInternal.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace kvnskin {

using namespace palette;

namespace {

enum class Glyph
{
    Save, New, Delete, Import, Export, Clear, Options, Help, About
};

// One row serves both outputs: the pictures drawn by writeHeaderSkin and the control placed by
// writeHeaderXrc.
struct HeaderButton
{
    const char* id;
    // Goes into the image file names and into the control's Type, which ties the two together.
    int type;
    Glyph glyph;
    int x, y;
    const char* tip;
};

// Program row at y 29, bank row at y 85, the global keys under the meters.
constexpr int kRowX = 418, kStep = 24, kKey = 22;
// Keys are 22 wide on a step of 24, so two pixels stay free between neighbours: the sixth starts
// at 418 + 5 * 24 = 538 and ends at 560. A new row needs a type of its own, or its pictures
// overwrite another key's; 96 is also taken, by the second options key.
const HeaderButton kButtons[] = {
    {"IDS_SAVE_PROGRAM", 400, Glyph::Save, kRowX + 0 * kStep, 29, "Save program"},
    {"IDS_NEW_PROGRAM", 401, Glyph::New, kRowX + 1 * kStep, 29, "New program"},
    {"IDS_DELETE_PROGRAM", 402, Glyph::Delete, kRowX + 2 * kStep, 29, "Delete program"},
    {"IDS_IMPORT_PROGRAM", 403, Glyph::Import, kRowX + 3 * kStep, 29, "Import program..."},
    {"IDS_EXPORT_PROGRAM", 404, Glyph::Export, kRowX + 4 * kStep, 29, "Export program..."},
    {"IDS_CLEAR_PRESET", 405, Glyph::Clear, kRowX + 5 * kStep, 29, "Clear the chain"},
    {"IDS_SAVE_BANK", 406, Glyph::Save, kRowX + 0 * kStep, 85, "Save bank"},
    {"IDS_NEW_BANK", 407, Glyph::New, kRowX + 1 * kStep, 85, "New bank"},
    {"IDS_DELETE_BANK", 408, Glyph::Delete, kRowX + 2 * kStep, 85, "Delete bank"},
    {"IDS_IMPORT_BANK", 409, Glyph::Import, kRowX + 3 * kStep, 85, "Import bank..."},
    {"IDS_EXPORT_BANK", 410, Glyph::Export, kRowX + 4 * kStep, 85, "Export bank..."},
    {"IDS_OPTIONS", 88, Glyph::Options, 590, 74, "Program options."},
    {"IDS_HELP_FILE", 411, Glyph::Help, 614, 74, "User guide"},
    {"IDS_ABOUT", 412, Glyph::About, 638, 74, "About Korvanti"},
};

// Strokes with the line width, caps and colour the caller has set. The shaft runs from tail to
// tip, and the two wings start 3.2 behind the tip, so the sign of that offset follows the
// direction: a down arrow ending at 12.5 has its wings at 9.3.
void arrow(cairo_t* cr, double cx, double top, double bottom, bool down)
{
    const double tip = down ? bottom : top, tail = down ? top : bottom;
    cairo_move_to(cr, cx, tail);
    cairo_line_to(cr, cx, tip);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 3.2, tip + (down ? -3.2 : 3.2));
    cairo_line_to(cr, cx, tip);
    cairo_line_to(cr, cx + 3.2, tip + (down ? -3.2 : 3.2));
    cairo_stroke(cr);
}

// y is the floor of the tray; the sides rise 3 above it and the top stays open for the arrow.
void tray(cairo_t* cr, double cx, double y)
{
    cairo_move_to(cr, cx - 6, y - 3);
    cairo_line_to(cr, cx - 6, y);
    cairo_line_to(cr, cx + 6, y);
    cairo_line_to(cr, cx + 6, y - 3);
    cairo_stroke(cr);
}

// The offsets are in pixels around the centre and fit a 22-pixel key; they don't scale with the
// canvas. Only the options glyph looks at engineBits.
void paintGlyph(cairo_t* cr, Glyph g, double cx, double cy, Rgb colour, int engineBits)
{
    // Keeps the widths, caps, fonts and colours set below from reaching the caller's later
    // drawing.
    cairo_save(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRgb(cr, colour);
    switch (g) {
    case Glyph::Save:
        // A disk: body with a cut corner, the shutter on top, the label below.
        cairo_set_line_width(cr, 1.4);
        cairo_move_to(cr, cx - 5.5, cy - 5.5);
        cairo_line_to(cr, cx + 3.5, cy - 5.5);
        cairo_line_to(cr, cx + 5.5, cy - 3.5);
        cairo_line_to(cr, cx + 5.5, cy + 5.5);
        cairo_line_to(cr, cx - 5.5, cy + 5.5);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - 2.8, cy - 5.5, 5, 3.6);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - 3.2, cy + 0.8, 6.4, 4.7);
        // cairo takes the width when the path is stroked, not when it is built, so the label still
        // gets the thin line.
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        break;
    case Glyph::New:
        paintIcon(cr, Icon::Plus, cx, cy, 11, colour, 2.0);
        break;
    case Glyph::Delete:
        // A bin: lid, body, two ribs.
        cairo_move_to(cr, cx - 5.5, cy - 4);
        cairo_line_to(cr, cx + 5.5, cy - 4);
        cairo_move_to(cr, cx - 1.5, cy - 5.5);
        cairo_line_to(cr, cx + 1.5, cy - 5.5);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 4, cy - 2);
        cairo_line_to(cr, cx - 3.2, cy + 5.5);
        cairo_line_to(cr, cx + 3.2, cy + 5.5);
        cairo_line_to(cr, cx + 4, cy - 2);
        cairo_stroke(cr);
        // The ribs are thinner than the walls and lean inwards like them; both lie in one path and
        // are stroked together.
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, cx - 1.2, cy - 0.5);
        cairo_line_to(cr, cx - 1.0, cy + 3.8);
        cairo_move_to(cr, cx + 1.2, cy - 0.5);
        cairo_line_to(cr, cx + 1.0, cy + 3.8);
        cairo_stroke(cr);
        break;
    case Glyph::Import:
        // Import and export share the arrow's span and the tray; only the direction differs.
        arrow(cr, cx, cy - 6, cy + 2, true);
        tray(cr, cx, cy + 5.5);
        break;
    case Glyph::Export:
        arrow(cr, cx, cy - 6, cy + 2, false);
        tray(cr, cx, cy + 5.5);
        break;
    case Glyph::Clear:
        // An empty rack: a frame with a slash through it.
        cairo_arc(cr, cx, cy, 5.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        // The slash ends on the ring: 3.9 out on both axes is a distance of about 5.5, the radius.
        cairo_move_to(cr, cx - 3.9, cy + 3.9);
        cairo_line_to(cr, cx + 3.9, cy - 3.9);
        cairo_stroke(cr);
        break;
    case Glyph::Options: {
        // Moved up and left to leave the lower right corner to the engine digits.
        paintIcon(cr, Icon::Wrench, cx - 2, cy - 2, 11, colour, 1.5);
        setFont(cr, Face::Bold, 6.5);
        // The digits take their colour from the engine instead of the colour passed in, so 64 is
        // amber on a key that isn't held too. Any value other than 64 prints as 32.
        setRgb(cr, engineBits == 64 ? amber : cream);
        textCentre(cr, cx + 4.5, cy + 7.5, engineBits == 64 ? "64" : "32");
        break;
    }
    case Glyph::Help:
        setFont(cr, Face::Bold, 13);
        // Text is placed by its baseline, hence 5 below the centre to bring the sign to the
        // middle.
        textCentre(cr, cx, cy + 5, "?");
        break;
    case Glyph::About:
        setFont(cr, Face::Bold, 12);
        textCentre(cr, cx, cy + 5, "i");
        cairo_set_line_width(cr, 1.2);
        cairo_arc(cr, cx, cy, 7.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    }
    cairo_restore(cr);
}

// A square key of the header: dark cap, light rim, the glyph lit amber when held.
void paintHeaderKey(Canvas& c, Glyph g, bool on, int engineBits)
{
    cairo_t* cr = c.cr();
    const double s = c.width();
    // The dark base stays put in both states. It reaches down to 22 on a 22-pixel key, while the
    // cap ends at 20, or at 21 when held, so pressing hides one pixel of it.
    roundRect(cr, 0.5, 1.5, s - 1, s - 1.5, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
    cairo_fill(cr);
    const double dy = on ? 1 : 0;
    roundRect(cr, 1, 0.5 + dy, s - 2, s - 2.5, 4);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, s);
    // A held cap is darker at the top; the lower stop is the same in both states.
    cairo_pattern_add_color_stop_rgb(p, 0, on ? 0.24 : 0.34, on ? 0.25 : 0.35, on ? 0.27 : 0.38);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.11, 0.115, 0.13);
    cairo_set_source(cr, p);
    // Preserving the path lets the rim be stroked along the same outline.
    cairo_fill_preserve(cr);
    // cairo holds its own reference while the pattern is the source, so ours can go here.
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.12 : 0.2);
    cairo_stroke(cr);
    paintGlyph(cr, g, s / 2, s / 2 - 0.5 + dy, on ? amber : cream, engineBits);
}

// The format must take exactly one int: 400 with "pushbutton_on_%d.png" gives
// "pushbutton_on_400.png". Results over 63 characters are cut.
std::string num(const char* format, int n)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// cx is the middle of the knob but y is its top edge. Like the other XRC helpers, it writes id and
// tip unescaped, so they must not contain characters that XML reserves.
void knob(std::ostringstream& x, const char* id, int cx, int y, const char* tip)
{
    const int s = knobSize(2);
    x << "    <object class=\"kwxKnob\" name=\"" << id << "\">\n"
      << "      <pos>" << cx - s / 2 << "," << y << "</pos>\n      <size>" << s << "," << s << "</size>\n"
      << "      <fMin>-32</fMin>\n      <fMax>32</fMax>\n      <fValue>0</fValue>\n"
      << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>2</Type>\n"
      << "      <kwxToolTip>" << tip << "</kwxToolTip>\n      <midiAware>1</midiAware>\n"
      << "    </object>\n";
}

// px and py are the top left corner, unlike the knob's centred x.
void push(std::ostringstream& x, const char* id, int px, int py, int w, int h, int type, bool sticky,
          const char* tip)
{
    x << "    <object class=\"kwxPushButton\" name=\"" << id << "\">\n"
      << "      <pos>" << px << "," << py << "</pos>\n      <size>" << w << "," << h << "</size>\n"
      << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << type << "</Type>\n"
      << "      <kwxToolTip>" << tip << "</kwxToolTip>\n      <STICKY>" << (sticky ? 1 : 0) << "</STICKY>\n"
      << "    </object>\n";
}

// The limits are copied as text, and min also serves as the starting value: -60 for the level
// bars, 0 for the lamp.
void meter(std::ostringstream& x, const char* id, int px, int py, int w, int h, int type, const char* min,
           const char* max, const char* tip)
{
    x << "    <object class=\"kwxSimpleProgress\" name=\"" << id << "\">\n"
      << "      <pos>" << px << "," << py << "</pos>\n      <size>" << w << "," << h << "</size>\n"
      << "      <fMin>" << min << "</fMin>\n      <fMax>" << max << "</fMax>\n      <fValue>" << min
      << "</fValue>\n"
      << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>" << type << "</Type>\n"
      << "      <kwxToolTip>" << tip << "</kwxToolTip>\n"
      << "    </object>\n";
}

// The width is fixed: a selector at 210 ends at 410, eight pixels before the first key at 418. The
// fg value repeats palette::cream by hand, so a change of the palette must be made here too.
void dropDown(std::ostringstream& x, const char* id, int px, int py, const char* tip)
{
    x << "    <object class=\"kwxDropDown\" name=\"" << id << "\">\n"
      << "      <pos>" << px << "," << py << "</pos>\n      <size>" << kHeaderSelectorWidth << ",24</size>\n"
      << "      <BITMAP_PATH>skins</BITMAP_PATH>\n      <Type>1</Type>\n"
      << "      <kwxToolTip>" << tip << "</kwxToolTip>\n"
      << "      <Editable>1</Editable>\n      <Extra>1</Extra>\n"
      << "      <fg>#efe6d2</fg>\n      <bg>#202226</bg>\n"
      << "    </object>\n";
}

} // namespace

// Draws an off and an on picture for each table row. The canvas has the same kKey size that
// writeHeaderXrc gives the controls, so both must change together.
void writeHeaderSkin(Writer& w)
{
    for (const HeaderButton& b : kButtons)
        for (int on = 0; on < 2; ++on) {
            Canvas key(kKey, kKey);
            paintHeaderKey(key, b.glyph, on == 1, 32);
            w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", b.type), key);
        }
    // The options key of the quality engine.
    for (int on = 0; on < 2; ++on) {
        // Type 96 has no row in the table, and the header panel places the options key as type 88,
        // so this pair is drawn separately.
        Canvas key(kKey, kKey);
        paintHeaderKey(key, Glyph::Options, on == 1, 64);
        w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", 96), key);
    }
}

// Writes only the panel element; the surrounding resource element is the caller's task.
void writeHeaderXrc(std::ostringstream& x, std::vector<std::string>& done)
{
    done.push_back("IDS_CHAINHEADERPANEL");
    x << "  <object class=\"wxPanel\" name=\"IDS_CHAINHEADERPANEL\">\n"
      << "    <size>750,128</size>\n    <bg>#000000</bg>\n"
      << "    <!-- background chainHeader_background.jpg -->\n";
    // Adds half the knob size that knob() takes off again. Both halves are rounded alike, so the
    // left edge is exactly 44 for odd sizes too: with 51 it is 44 + 25 - 25.
    knob(x, "IDS_INPUT_LEVEL", 44 + knobSize(2) / 2, 12, "Input level: %.1f dB");
    knob(x, "IDS_OUTPUT_LEVEL", 124 + knobSize(2) / 2, 12, "Output level: %.1f dB");
    // These two are the panel's only buttons written with STICKY 1.
    push(x, "IDS_NORMALIZE_INPUT", 48, 82, 40, 20, 20, true, "Normalise the input level");
    push(x, "IDS_NORMALIZE_OUTPUT", 128, 82, 40, 20, 20, true, "Normalise the output level");
    dropDown(x, "IDS_DROPDOWN_PROGRAMS", 210, 28, "Program");
    dropDown(x, "IDS_DROPDOWN_BANKS", 210, 84, "Bank");
    meter(x, "IDS_PROGRESS_INPUT", 594, 20, 120, 8, 0, "-60", "0", "Input level");
    meter(x, "IDS_PROGRESS_OUTPUT", 594, 40, 120, 8, 0, "-60", "0", "Output level");
    meter(x, "IDS_PROGRESS_DAC", 594, 60, 120, 8, 0, "-60", "0", "Level at the converter");
    // The lamp is a meter with a range of 0 to 1. It ends at 700 + 14 = 714, flush with the bars,
    // which end at 594 + 120.
    meter(x, "IDS_LIMIT_LAMP", 700, 76, 14, 14, 2, "0", "1", "Output limiter");
    for (const HeaderButton& b : kButtons)
        push(x, b.id, b.x, b.y, kKey, kKey, b.type, false, b.tip);
    x << "  </object>\n";
}

} // namespace kvnskin
