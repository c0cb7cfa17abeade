// Pictures of the circuit-part editors: the transformer editor's drawing
// card and the overview's component pictures of a level control, a speaker
// cabinet (its size, and its front with one, two or four speakers) and the
// microphones (one per model of the miking editor's list, and none).
#include "kvnSkinInternal.h"

#include <cmath>
#include <cstdio>

namespace kvnskin {

namespace {

// Draws a set of small fixed-size pictures with cairo and hands each one to a Writer under a file
// name. Each write function makes its own Canvas, paints from back to front and ends in w.png, so
// the pictures share no drawing state and their order does not matter. The helpers for shadow,
// plate, cone, metal and mesh paint on the caller's context; metal and mesh expect the shape to be
// the current path and use it up. The microphones are driven by the table kMics, whose index also
// becomes the number in the file name.
constexpr int kPart = 56; // overview component pictures are 56 x 56

// Formats a numbered file name; format must hold exactly one conversion for an int.
// "tweak_mike_%d.png" with 7 gives "tweak_mike_7.png".
std::string numbered(const char* format, int n)
{
    char name[64];
    // snprintf cuts a longer name off at 63 characters and still terminates it.
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// Paints a soft elliptical shadow centred at (cx, cy) with half axes rx and ry. Callers draw it
// first so that the object covers its middle.
void shadowUnder(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Scaling turns the unit circle and its radial gradient into the ellipse together, so the
    // shadow fades to nothing exactly at the edge. A zero radius would make the matrix singular,
    // which cairo treats as an error.
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// A small label plate with dark text, as stuck on a part.
void plate(cairo_t* cr, double cx, double y, const std::string& text, Rgb back, Rgb ink, double size = 7.5)
{
    // The font has to be set before textWidth, because the plate's width follows from the measured
    // text plus 3 units on either side. writeMic repeats that 6 in its fitting test; change both
    // together.
    setFont(cr, Face::Bold, size);
    const double w = textWidth(cr, text) + 6;
    roundRect(cr, cx - w / 2, y, w, size + 3, 1.5);
    setRgb(cr, back);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    setRgb(cr, ink);
    // y is the plate's top edge, while the text is placed lower, at y + size + 0.5, inside a plate
    // of height size + 3.
    textCentre(cr, cx, y + size + 0.5, text);
}

// ---- the transformer editor's picture ------------------------------------------

void writeLoopCard(Writer& w)
{
    // Graph paper; the editor paints it white and draws the loop over it.
    Canvas c(200, 200);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 200, 200);
    setRgb(cr, hex(0xfbfaf4));
    cairo_fill(cr);
    // Each step strokes its own pair of lines, since width and opacity change: every fifth line,
    // at 0, 50, 100 and so on, is heavier. The half-pixel offset centres a 1-wide line on one
    // pixel column instead of smearing it over two.
    for (int i = 0; i <= 200; i += 10) {
        cairo_set_line_width(cr, i % 50 == 0 ? 1.0 : 0.5);
        cairo_set_source_rgba(cr, 0.35, 0.55, 0.75, i % 50 == 0 ? 0.45 : 0.2);
        cairo_move_to(cr, i + 0.5, 0);
        cairo_line_to(cr, i + 0.5, 200);
        cairo_move_to(cr, 0, i + 0.5);
        cairo_line_to(cr, 200, i + 0.5);
        cairo_stroke(cr);
    }
    w.png("200x200.png_", c);
}

// ---- level control -------------------------------------------------------------------

void writeLevel(Writer& w)
{
    // A panel-mount attenuator: a stepped knob over a printed dB scale.
    Canvas c(kPart, kPart);
    cairo_t* cr = c.cr();
    roundRect(cr, 3, 3, 50, 50, 5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 3, 0, 53);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.24, 0.25, 0.28);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.10, 0.10, 0.12);
    cairo_set_source(cr, p);
    // The path is kept for the light outline below. The context holds its own reference to the
    // pattern, so ours can be released straight away.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double cx = 28, cy = 30, r = 13;
    // The scale gets a radius one larger than the knob and goes down first, followed by shadow,
    // face and light, so that the later layers lie on top.
    paintKnobScale(cr, cx, cy, r + 1, 11, palette::cream);
    paintKnobShadow(cr, cx, cy, r, 0.5);
    paintKnobFace(cr, cx, cy, r, KnobLook::Rack, pointerAngle(0.62));
    paintKnobLight(cr, cx, cy, r);
    setFont(cr, Face::Bold, 8);
    setRgb(cr, palette::amber);
    textCentre(cr, cx, 11.5, "dB");
    setFont(cr, Face::Sans, 6);
    setRgb(cr, palette::cream);
    textLeft(cr, 6, 51, "-32");
    textRight(cr, 50, 51, "+32");
    w.png("tweak_db.png", c);
}

// ---- cabinets ---------------------------------------------------------------------------

// A closed-back cabinet seen from above-left: tolex box with a grille front.
void writeCabinetBox(Writer& w)
{
    Canvas c(kPart, kPart);
    cairo_t* cr = c.cr();
    shadowUnder(cr, 28, 50, 24, 4);
    // Front face.
    const double fx = 6, fy = 14, fw = 34, fh = 34, d = 10;
    // The front spans 6 to 40 across and 14 to 48 down. With the depth d of 10 the box reaches x =
    // 50 and y = 4, which leaves room in the 56-pixel picture for the arrows.
    tolex(c, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fw), static_cast<int>(fh), hex(0x1d1d1f), 7);
    // Top and side, in perspective.
    cairo_move_to(cr, fx, fy);
    // The back edge is the front edge moved by (d, -d). The side face uses the same shift, so top
    // and side meet without a gap; keep the two in step.
    cairo_line_to(cr, fx + d, fy - d);
    cairo_line_to(cr, fx + fw + d, fy - d);
    cairo_line_to(cr, fx + fw, fy);
    cairo_close_path(cr);
    setRgb(cr, hex(0x37373b));
    cairo_fill(cr);
    cairo_move_to(cr, fx + fw, fy);
    cairo_line_to(cr, fx + fw + d, fy - d);
    cairo_line_to(cr, fx + fw + d, fy + fh - d);
    cairo_line_to(cr, fx + fw, fy + fh);
    cairo_close_path(cr);
    setRgb(cr, hex(0x141416));
    cairo_fill(cr);
    // Grille cloth with its weave.
    cairo_rectangle(cr, fx + 3, fy + 3, fw - 6, fh - 6);
    setRgb(cr, hex(0x4a4438));
    cairo_fill(cr);
    // The threads are collected in one path and stroked once after the loop, at y = 17, 19 and so
    // on up to 43, half a pixel lower each.
    for (double y = fy + 3; y < fy + fh - 3; y += 2) {
        cairo_move_to(cr, fx + 3, y + 0.5);
        cairo_line_to(cr, fx + fw - 3, y + 0.5);
    }
    cairo_set_source_rgba(cr, 0.85, 0.78, 0.6, 0.25);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    // Piping and corners.
    cairo_rectangle(cr, fx + 2.5, fy + 2.5, fw - 5, fh - 5);
    setRgb(cr, palette::cream, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    for (double px : {fx, fx + fw - 4})
        for (double py : {fy, fy + fh - 4}) {
            cairo_rectangle(cr, px, py, 4, 4);
            setRgb(cr, palette::steel);
            cairo_fill(cr);
        }
    // Dimension arrows: width below, height on the left.
    cairo_set_source_rgba(cr, 1.0, 0.65, 0.19, 0.95);
    cairo_set_line_width(cr, 1);
    // Draws a line with a head at both ends, in the colour and line width set by the caller.
    auto arrow = [&](double x0, double y0, double x1, double y1) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
        const double a = std::atan2(y1 - y0, x1 - x0);
        // e is the direction in which a head points: a at the far end, the opposite at the near
        // end. The exact comparison works because the first e is a plain copy of a. For the width
        // arrow a is 0, so its heads sit at x = 40 pointing right and at x = 6 pointing left.
        for (double e : {a, a + M_PI}) {
            const double ex = e == a ? x1 : x0, ey = e == a ? y1 : y0;
            cairo_move_to(cr, ex, ey);
            cairo_line_to(cr, ex - 3 * std::cos(e - 0.5), ey - 3 * std::sin(e - 0.5));
            cairo_line_to(cr, ex - 3 * std::cos(e + 0.5), ey - 3 * std::sin(e + 0.5));
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    };
    arrow(fx, fy + fh + 4, fx + fw, fy + fh + 4);
    arrow(fx - 3, fy, fx - 3, fy + fh);
    // The third arrow shows the depth: it runs from (43, 49) to (53, 39), parallel to the lower
    // edge of the side face.
    arrow(fx + fw + 3, fy + fh + 1, fx + fw + d + 3, fy + fh - d + 1);
    w.png("tweak_cabinet_box.png", c);
}

// A speaker cone of radius r at (cx, cy): basket rim, paper cone, dust cap.
void speakerCone(cairo_t* cr, double cx, double cy, double r)
{
    // Built from discs of shrinking radius, each painted over the last, so the order matters: what
    // stays visible of a larger disc is the ring around the next one.
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setRgb(cr, hex(0x8a8d92));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.88, 0, 2 * M_PI);
    setRgb(cr, hex(0x222224));
    cairo_fill(cr);
    // The light centre is moved up and to the left for a lit look. The outer gradient circle, 0.84
    // r, is larger than the disc of 0.8 r, so the shading reaches across the whole cone.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.25, cy - r * 0.3, r * 0.1, cx, cy, r * 0.84);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.30, 0.29, 0.27);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.08, 0.08);
    cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    for (double k : {0.62, 0.46}) {
        cairo_arc(cr, cx, cy, r * k, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    }
    p = cairo_pattern_create_radial(cx - r * 0.1, cy - r * 0.1, 0, cx, cy, r * 0.3);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.55, 0.56);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.16, 0.17);
    cairo_arc(cr, cx, cy, r * 0.28, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The cabinet's front without its grille: tolex frame, baffle, the cones.
void writeSpeakers(Writer& w, int count)
{
    // Expects a count of 1, 2 or 4; any other value would be drawn with four cones but keep its
    // own number in the file name.
    Canvas c(kPart, kPart);
    cairo_t* cr = c.cr();
    shadowUnder(cr, 28, 52, 25, 3.5);
    // Two speakers get a lower cabinet, from 10 to 46 instead of 3 to 53. Both are centred on 28,
    // which the cone positions below rely on.
    const double x = 3, y = count == 2 ? 10 : 3, cw = 50, ch = count == 2 ? 36 : 50;
    roundRect(cr, x, y, cw, ch, 3);
    setRgb(cr, hex(0x19191b));
    cairo_fill(cr);
    // The covering is inset by one on each side, which keeps the rounded base showing as a thin
    // edge.
    tolex(c, static_cast<int>(x + 1), static_cast<int>(y + 1), static_cast<int>(cw - 2), static_cast<int>(ch - 2),
          hex(0x1d1d1f), 11 + count);
    cairo_rectangle(cr, x + 3.5, y + 3.5, cw - 7, ch - 7);
    setRgb(cr, hex(0x2a2724));
    cairo_fill_preserve(cr);
    setRgb(cr, palette::cream, 0.75);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    if (count == 1) {
        speakerCone(cr, 28, 28, 17);
    } else if (count == 2) {
        // Centres 22 apart with a radius of 11 let the two cones just touch at x = 28; a larger
        // radius would make them overlap.
        speakerCone(cr, 17, 28, 11);
        speakerCone(cr, 39, 28, 11);
    } else {
        // With a radius of 10 the cones span 7 to 27 and 29 to 49, leaving a gap of 2 between
        // them.
        for (double cx : {17.0, 39.0})
            for (double cy : {17.0, 39.0})
                speakerCone(cr, cx, cy, 10);
    }
    for (double px : {x, x + cw - 4})
        for (double py : {y, y + ch - 4}) {
            cairo_rectangle(cr, px, py, 4, 4);
            setRgb(cr, palette::steel);
            cairo_fill(cr);
        }
    w.png(numbered("tweak_speakers_%d.png", count), c);
}

// ---- microphones ---------------------------------------------------------------------------

enum class MicBody
{
    Dynamic,     // slim instrument dynamic: long body, grille at the front
    Broadcast,   // fat end-address dynamic with a large grille
    Ribbon,      // box-shaped ribbon housing, slotted front
    Pencil,      // small-diaphragm condenser
    LargeDiaphragm // side-address condenser with a round head
};

// One row of kMics. The rows are filled by position, so a change in the order of the fields has to
// be made in the table too.
struct MicLook
{
    // Selects the shape that paintMic draws.
    MicBody body;
    // Base colour, from which metal() mixes its highlight and shade.
    Rgb finish;
    const char* model; // printed on the plate
    // Must not be null, since writeMic reads its first character to see whether there is a tag.
    const char* tag;   // what sets this one apart; may be empty
};

// The list of the miking editor, without "None": picture n is microphone n.
const MicLook kMics[20] = {
    {MicBody::Dynamic, hex(0x2b2d31), "DX10", ""},
    {MicBody::Broadcast, hex(0x3a3c40), "DX90", "U"},
    {MicBody::Dynamic, hex(0x5b5f66), "DX20", ""},
    {MicBody::Dynamic, hex(0x5b5f66), "DX20", "-6dB"},
    {MicBody::Dynamic, hex(0x5b5f66), "DX20", "-9dB"},
    {MicBody::Dynamic, hex(0x5b5f66), "DX20", "-12dB"},
    {MicBody::Dynamic, hex(0x5b5f66), "DX20", "-18dB"},
    {MicBody::Ribbon, hex(0x8d7a4f), "LX70", "OMNI"},
    {MicBody::Ribbon, hex(0x8d7a4f), "LX70", "CARD"},
    {MicBody::Ribbon, hex(0x8d7a4f), "LX70", "FIG 8"},
    {MicBody::Ribbon, hex(0x6e5d3a), "LX70", "O-BC"},
    {MicBody::Ribbon, hex(0x6e5d3a), "LX70", "C-BC"},
    {MicBody::Ribbon, hex(0x6e5d3a), "LX70", "8-BC"},
    {MicBody::Pencil, hex(0xb8bcc2), "CX30", ""},
    {MicBody::LargeDiaphragm, hex(0xc9a45c), "CX60", "OMNI"},
    {MicBody::LargeDiaphragm, hex(0xc9a45c), "CX60", "CARD"},
    {MicBody::LargeDiaphragm, hex(0xa8acb2), "CX60", "O 75"},
    {MicBody::LargeDiaphragm, hex(0xa8acb2), "CX60", "C 75"},
    {MicBody::LargeDiaphragm, hex(0x7d8188), "CX60", "O 150"},
    {MicBody::LargeDiaphragm, hex(0x7d8188), "CX60", "C 150"},
};

// Fills the current path with a metallic gradient from (x0, y0) to (x1, y1) and clears the path.
// Callers give both points the same y, so the shading runs across the part and makes it look
// round.
void metal(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb base)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    const Rgb hi = mix(base, hex(0xffffff), 0.45);
    const Rgb lo = mix(base, hex(0x000000), 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0, lo.r, lo.g, lo.b);
    cairo_pattern_add_color_stop_rgb(p, 0.35, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 0.6, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A wire-mesh grille over the current path's bounds.
void mesh(cairo_t* cr, double x, double y, double w, double h, double pitch)
{
    cairo_save(cr);
    // Clipping turns the caller's path into the limit of the grille and clears it, so the
    // rectangle starts a fresh path. The restore at the end lifts the clip; without it the later
    // parts of the microphone would be cut off.
    cairo_clip(cr);
    cairo_rectangle(cr, x, y, w, h);
    setRgb(cr, hex(0x9da1a7));
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.7);
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 0.8);
    // Starting at -h lets the slanted lines reach the left corners. With h = 13 the first falling
    // line begins 13 left of the box and ends in its lower left corner, and the first rising one
    // touches the upper left corner.
    for (double t = -h; t < w + h; t += pitch) {
        cairo_move_to(cr, x + t, y);
        cairo_line_to(cr, x + t + h, y + h);
        cairo_move_to(cr, x + t + h, y);
        cairo_line_to(cr, x + t, y + h);
    }
    cairo_stroke(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 0.4, 1, 1, 1, 0.15);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.5);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// The microphone stands upright, its capsule at the top; the plate below names it.
void paintMic(cairo_t* cr, const MicLook& m)
{
    // Each case builds a path and passes it to metal or mesh, which consumes it before the next
    // shape starts. Handles come before heads, so that the head hides the joint.
    const double cx = 28;
    switch (m.body) {
    case MicBody::Dynamic:
        roundRect(cr, cx - 5, 16, 10, 24, 2);
        metal(cr, cx - 5, 0, cx + 5, 0, m.finish);
        cairo_move_to(cr, cx - 5, 18);
        cairo_line_to(cr, cx - 7, 12);
        cairo_line_to(cr, cx + 7, 12);
        cairo_line_to(cr, cx + 5, 18);
        cairo_close_path(cr);
        metal(cr, cx - 7, 0, cx + 7, 0, m.finish);
        // y grows downwards, so the arc from pi to 2 pi runs over the top and forms a dome; the
        // two lines add the straight skirt beneath it.
        cairo_arc(cr, cx, 8, 7.5, M_PI, 2 * M_PI);
        cairo_line_to(cr, cx + 7.5, 13);
        cairo_line_to(cr, cx - 7.5, 13);
        cairo_close_path(cr);
        mesh(cr, cx - 8, 0, 16, 13, 2.2);
        break;
    case MicBody::Broadcast:
        roundRect(cr, cx - 7, 20, 14, 20, 3);
        metal(cr, cx - 7, 0, cx + 7, 0, m.finish);
        cairo_arc(cr, cx, 12, 10, M_PI, 2 * M_PI);
        cairo_line_to(cr, cx + 10, 21);
        cairo_line_to(cr, cx - 10, 21);
        cairo_close_path(cr);
        mesh(cr, cx - 10, 1, 20, 20, 2.4);
        // The dark band spans y = 19 to 22 and is painted last to cover the seam where the grille
        // ends at 21 over the body that begins at 20.
        roundRect(cr, cx - 10.5, 19, 21, 3, 1);
        metal(cr, cx - 10.5, 0, cx + 10.5, 0, hex(0x202124));
        break;
    case MicBody::Ribbon:
        // A rounded box on a yoke, slotted front and back.
        cairo_set_line_width(cr, 2);
        setRgb(cr, hex(0x3c3d40));
        // From 0 to pi is the lower half circle, so the yoke passes beneath the housing and ends
        // at cx - 12 and cx + 12, where the pivots are painted later.
        cairo_arc(cr, cx, 24, 12, 0, M_PI);
        cairo_stroke(cr);
        roundRect(cr, cx - 2, 35, 4, 6, 1);
        metal(cr, cx - 2, 0, cx + 2, 0, hex(0x5a5c60));
        roundRect(cr, cx - 9, 3, 18, 31, 6);
        metal(cr, cx - 9, 0, cx + 9, 0, m.finish);
        // Nine slots, from y = 7 to y = 27.8 in steps of 2.6, each filled on its own.
        for (double y = 7; y < 30; y += 2.6) {
            cairo_rectangle(cr, cx - 6, y, 12, 1.3);
            cairo_set_source_rgba(cr, 0.05, 0.04, 0.03, 0.85);
            cairo_fill(cr);
        }
        // Both pivots share one path. The line that cairo adds between the arcs runs along y = 24
        // and back, encloses no area and so leaves no trace in the fill.
        cairo_arc(cr, cx - 12, 24, 1.6, 0, 2 * M_PI);
        cairo_arc(cr, cx + 12, 24, 1.6, 0, 2 * M_PI);
        setRgb(cr, palette::steel);
        cairo_fill(cr);
        break;
    case MicBody::Pencil:
        roundRect(cr, cx - 4, 6, 8, 35, 2);
        metal(cr, cx - 4, 0, cx + 4, 0, m.finish);
        roundRect(cr, cx - 4.5, 3, 9, 9, 2);
        mesh(cr, cx - 4.5, 3, 9, 9, 1.8);
        cairo_rectangle(cr, cx - 4, 13, 8, 1);
        setRgb(cr, hex(0x1a1a1a));
        cairo_fill(cr);
        break;
    case MicBody::LargeDiaphragm:
        roundRect(cr, cx - 6, 22, 12, 19, 3);
        metal(cr, cx - 6, 0, cx + 6, 0, m.finish);
        cairo_arc(cr, cx, 12, 10, 0, 2 * M_PI);
        mesh(cr, cx - 10, 2, 20, 20, 2.0);
        // The mesh used up the circle, so it is traced again for the rim.
        cairo_arc(cr, cx, 12, 10, 0, 2 * M_PI);
        setRgb(cr, mix(m.finish, hex(0x000000), 0.6));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        cairo_arc(cr, cx, 12, 2, 0, 2 * M_PI); // front badge
        setRgb(cr, palette::amber);
        cairo_fill(cr);
        break;
    }
    // The clip and the stand's thread below every body.
    roundRect(cr, cx - 3, 40, 6, 4, 1);
    metal(cr, cx - 3, 0, cx + 3, 0, hex(0x303236));
}

// n indexes kMics without a check and must lie in 0 to 19; the same number goes into the file
// name, so moving a table row renames its picture.
void writeMic(Writer& w, int n)
{
    const MicLook& m = kMics[n];
    Canvas c(kPart, kPart);
    cairo_t* cr = c.cr();
    shadowUnder(cr, 28, 44, 12, 2.5);
    paintMic(cr, m);
    // An empty tag adds no trailing space: "DX10" stands alone, while a tagged entry becomes "DX20
    // -6dB".
    const std::string label = *m.tag ? std::string(m.model) + " " + m.tag : std::string(m.model);
    // The largest face whose plate still fits the picture.
    double size = 7.5;
    // Tries 7.5, 7, 6.5 and 6, and takes the first at which the text plus plate() padding is at
    // most 54 wide. If none fits, size ends at 5.5, which is used without being measured.
    for (; size > 5.5; size -= 0.5) {
        setFont(cr, Face::Bold, size);
        if (textWidth(cr, label) + 6 <= kPart - 2)
            break;
    }
    // At the largest size the plate reaches from 44.5 to 55, just inside the picture and right
    // below the clip, which ends at 44.
    plate(cr, 28, 44.5, label, palette::cream, palette::ink, size);
    w.png(numbered("tweak_mike_%d.png", n), c);
}

// Stands in for the entry without a microphone, which has no row in kMics and therefore a fixed
// file name.
void writeNoMic(Writer& w)
{
    // An empty boom stand: nothing picks the speaker up.
    Canvas c(kPart, kPart);
    cairo_t* cr = c.cr();
    shadowUnder(cr, 28, 50, 16, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setRgb(cr, hex(0x2b2c30));
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, 28, 48);
    cairo_line_to(cr, 28, 20);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 14, 26);
    cairo_line_to(cr, 44, 14);
    cairo_stroke(cr);
    // Three legs spread from (28, 44) to x = 16, 28 and 40 at y = 50.
    for (double dx : {-12.0, 0.0, 12.0}) {
        cairo_move_to(cr, 28, 44);
        cairo_line_to(cr, 28 + dx, 50);
        cairo_stroke(cr);
    }
    // The joint goes on after the lines and hides the point where boom and stand cross, near y =
    // 20.4.
    cairo_arc(cr, 28, 22, 2.2, 0, 2 * M_PI);
    setRgb(cr, palette::steel);
    cairo_fill(cr);
    // The empty clip at the boom's end, and a red "none" mark.
    roundRect(cr, 42, 10, 6, 6, 1.5);
    setRgb(cr, hex(0x3a3b3f));
    cairo_fill(cr);
    cairo_arc(cr, 45, 13, 8, 0, 2 * M_PI);
    setRgb(cr, palette::red);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The bar ends on the ring: 8 divided by the square root of 2 is about 5.7, which is added to
    // and taken from the centre (45, 13). Moving or resizing the ring means recomputing these four
    // numbers.
    cairo_move_to(cr, 39.3, 18.7);
    cairo_line_to(cr, 50.7, 7.3);
    cairo_stroke(cr);
    plate(cr, 28, 2, "NO MIC", palette::cream, palette::ink, 6.5);
    w.png("tweak_mike_none.png", c);
}

} // namespace

// Writes the whole set through w, one w.png call per picture.
void writeCircuitPartPictures(Writer& w)
{
    writeLoopCard(w);
    writeLevel(w);
    writeCabinetBox(w);
    for (int count : {1, 2, 4})
        writeSpeakers(w, count);
    // The limit has to match the length of kMics, which is written out as 20 there as well.
    for (int n = 0; n < 20; ++n)
        writeMic(w, n);
    writeNoMic(w);
}

} // namespace kvnskin
