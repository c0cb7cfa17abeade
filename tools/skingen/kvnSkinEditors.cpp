/*
 * Draws the pictures for the model editors with cairo and hands each finished one to a Writer as a
 * PNG or JPEG: the circuit board background, tool tiles, component pictures, connecting symbols
 * and tube schematics. writeModelEditorPictures runs the five groups in turn; they share constants
 * and drawing helpers but no canvas, so a picture depends on nothing drawn for another. Within a
 * picture the order of calls matters, because later paint covers earlier paint and colour, line
 * width and font stay set on the cairo context until changed. boardFootprints is the one source
 * for the places of the unfitted parts: writeBoard draws from it, and other code can call it for
 * the same boxes.
 */
#include "kvnSkinEditors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kvnskin {
namespace {

// Written out here because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;
const Rgb kSolder = hex(0xd9dcd6);
const Rgb kCopper = hex(0xc78a3a);
const Rgb kSilk = hex(0xf2f0e6);

// ---- the board -------------------------------------------------------------

void pad(cairo_t* cr, double x, double y, double r)
{
    // The drill hole is a second, darker disc of 0.42 times the radius, so a pad of 2.6 has a hole
    // of about 1.1. The context is left with the hole's colour, so callers must set their own
    // colour again before drawing on.
    setRgb(cr, kSolder);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    setRgb(cr, hex(0x2a2a26));
    cairo_arc(cr, x, y, r * 0.42, 0, 2 * kPi);
    cairo_fill(cr);
}

// Strokes one open polyline. pts holds n points as x, y pairs, so it must have 2 * n values, and n
// must be at least 1 because the first pair is read unconditionally. The round cap and join stay
// set on the context afterwards.
void trace(cairo_t* cr, const double* pts, int n, double width, Rgb colour)
{
    setRgb(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, pts[0], pts[1]);
    for (int i = 1; i < n; ++i)
        cairo_line_to(cr, pts[2 * i], pts[2 * i + 1]);
    cairo_stroke(cr);
}

// Paints from the bottom layer up: mask, grain, hatching, buses, signal traces with their pads,
// footprints, header, mounting holes and lettering. Moving a step changes what covers what.
void writeBoard(Writer& w)
{
    const int W = 750, H = 402;
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    // FR4 under a green solder mask, darker towards the edges.
    cairo_pattern_t* base = cairo_pattern_create_radial(W / 2.0, H / 2.0, 60, W / 2.0, H / 2.0, W * 0.62);
    // The gradient runs from radius 60 to 465 around the centre. A corner is about 425 away, so it
    // reaches roughly 0.9 of the way to the darker stop.
    cairo_pattern_add_color_stop_rgb(base, 0, 0.10, 0.38, 0.22);
    cairo_pattern_add_color_stop_rgb(base, 1, 0.04, 0.20, 0.11);
    cairo_set_source(cr, base);
    cairo_paint(cr);
    // The context keeps its own reference to the source pattern, so dropping ours here is right
    // and avoids a leak. The other gradients in these functions follow the same pattern.
    cairo_pattern_destroy(base);
    grain(c, 0, 0, W, H, 0.05, 0x51c0b0a7u);

    // The fixed seed makes each run draw the same sequence. Buses and signal traces take their
    // numbers from this one generator, so adding, removing or reordering a draw shifts everything
    // that comes after it.
    Random rnd(0xb0a2d5u);
    const Rgb traceColour = hex(0x2f8a55);
    const Rgb traceLight = hex(0x3fa266);
    // Ground plane hatching along the edges.
    setRgb(cr, hex(0x1a5a35), 0.55);
    cairo_set_line_width(cr, 1.0);
    // Each x gives one 45-degree diagonal, of which only the first 26 and the last 26 pixels of
    // height are drawn, so the hatching shows along the top and bottom. Starting at -H fills the
    // bottom strip from the left: for x = -402 the lower piece runs from (-26, 376) to (0, 402).
    for (int x = -H; x < W; x += 7) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 26, 26);
        cairo_move_to(cr, x + H - 26, H - 26);
        cairo_line_to(cr, x + H, H);
    }
    // One stroke for the whole path keeps the half-transparent colour even; separate strokes would
    // darken wherever lines overlap.
    cairo_stroke(cr);
    // Buses running across the board.
    for (int bus = 0; bus < 5; ++bus) {
        // Buses are 62 apart with up to 10 of jitter for draws from 0 to 1, so the first starts at
        // y 92 to 102 and the last at 340 to 350.
        const double y = 92 + bus * 62 + rnd.uniform() * 10;
        // Six points: the bus enters at x 16, dips by 22 for the middle stretch and comes back to
        // its first height before x 734. The bends are drawn at random, so the slopes differ from
        // bus to bus.
        const double pts[] = {16, y, 120 + rnd.uniform() * 40, y, 150 + rnd.uniform() * 40, y + 22,
                              560 + rnd.uniform() * 40, y + 22, 600 + rnd.uniform() * 40, y, 734, y};
        trace(cr, pts, 6, 3.0, mix(bus % 2 ? traceColour : traceLight, hex(0x1a5a35), 0.7));
    }
    // Short signal traces between pads: horizontal or vertical runs with one
    // 45-degree jog, drawn a little lighter than the mask.
    for (int i = 0; i < 46; ++i) {
        // Starting points snap to a grid of 10, which makes traces line up as on a routed board.
        // For draws below 1, x0 lies in 24 to 714 and y0 in 96 to 366; what runs past the right
        // edge is cut off by the surface.
        const double x0 = 24 + std::floor(rnd.uniform() * 70) * 10;
        const double y0 = 96 + std::floor(rnd.uniform() * 28) * 10;
        const double run = 30 + rnd.uniform() * 70;
        // The size is 8, 14 or 20, and the sign picks the side to which the trace steps.
        const double jog = (rnd.uniform() < 0.5 ? -1 : 1) * (8 + std::floor(rnd.uniform() * 3) * 6);
        const bool horizontal = rnd.uniform() < 0.7;
        double pts[8];
        if (horizontal) {
            // Moving by |jog| along the run while moving by jog across it gives the 45 degrees.
            // With x0 100, y0 200, run 60 and jog -14 the points are (100, 200), (130, 200), (144,
            // 186) and (174, 186).
            const double pp[] = {x0, y0, x0 + run * 0.5, y0, x0 + run * 0.5 + std::fabs(jog), y0 + jog,
                                 x0 + run + std::fabs(jog), y0 + jog};
            std::copy(pp, pp + 8, pts);
        } else {
            // Same idea turned upright, with the straight parts only 0.3 of the run each. The
            // values of the horizontal example give (100, 200), (100, 218), (86, 232) and (86,
            // 250).
            const double pp[] = {x0, y0, x0, y0 + run * 0.3, x0 + jog, y0 + run * 0.3 + std::fabs(jog),
                                 x0 + jog, y0 + run * 0.6 + std::fabs(jog)};
            std::copy(pp, pp + 8, pts);
        }
        trace(cr, pts, 4, 1.6, mix(traceLight, hex(0x1a5a35), 0.75));
        // Pads go on after the trace so that they cover its round ends. Indices 6 and 7 are the
        // fourth and last point.
        pad(cr, pts[0], pts[1], 2.6);
        pad(cr, pts[6], pts[7], 2.6);
    }
    // Silk-screened footprints of parts not fitted.
    setFont(cr, Face::Mono, 8);
    for (const BoardFootprint& f : boardFootprints()) {
        setRgb(cr, kSilk, 0.5);
        cairo_set_line_width(cr, 1.0);
        if (f.resistor) {
            // The pad has radius 2.4, so this puts its left edge exactly on f.x. The right pad
            // then ends at f.x + 2.4 + 32 + 2.4, which is the 36.8 that boardFootprints gives as
            // the width; change the two places together.
            const double ox = f.x + 2.4; // the left pad's centre
            cairo_rectangle(cr, ox + 5, f.y, 22, 8);
            cairo_stroke(cr);
            pad(cr, ox, f.y + 4, 2.4);
            pad(cr, ox + 32, f.y + 4, 2.4);
        } else {
            // The circle fills the 16 by 16 box that boardFootprints gives for a capacitor, with
            // both pads inside it.
            cairo_arc(cr, f.x + 8, f.y + 8, 8, 0, 2 * kPi);
            cairo_stroke(cr);
            pad(cr, f.x + 4, f.y + 8, 2.2);
            pad(cr, f.x + 12, f.y + 8, 2.2);
        }
        // Needed again because pad() has left its hole colour on the context.
        setRgb(cr, kSilk, 0.55);
        // The label box is stored by its top edge, while the text is placed by the box's bottom,
        // hence the added height.
        textLeft(cr, f.labelX, f.labelY + f.labelH, f.label);
    }
    // A dual-row header and mounting holes in the corners.
    for (int i = 0; i < 12; ++i) {
        // Twelve columns 9 apart, from x 260 to 359. With the radius of 2.8 they cover about 257
        // to 362, the gap that boardFootprints leaves free between its fifth and sixth part.
        pad(cr, 260 + i * 9.0, H - 14, 2.8);
        pad(cr, 260 + i * 9.0, H - 23, 2.8);
    }
    for (double x : {14.0, W - 14.0})
        for (double y : {14.0, H - 14.0}) {
            setRgb(cr, kSolder);
            cairo_arc(cr, x, y, 8, 0, 2 * kPi);
            cairo_fill(cr);
            setRgb(cr, hex(0x101010));
            cairo_arc(cr, x, y, 4.5, 0, 2 * kPi);
            cairo_fill(cr);
        }
    // A line under the tool row, and the board's marking.
    setRgb(cr, kSilk, 0.5);
    cairo_set_line_width(cr, 1.0);
    // The half pixel puts the one-pixel line on a single pixel row; at a whole number it would be
    // smeared over two.
    cairo_move_to(cr, 10, 78.5);
    cairo_line_to(cr, W - 10, 78.5);
    cairo_stroke(cr);
    setFont(cr, Face::Bold, 10);
    setRgb(cr, kSilk, 0.7);
    textRight(cr, W - 28, H - 10, "KORVANTI  MODEL BOARD  REV C");
    w.jpeg("circuitboard.jpg", c);
}

// ---- common looks ----------------------------------------------------------

// A raised tile with a soft shadow, the face of a tool.
void tile(Canvas& c, Rgb face)
{
    // The face starts at 2 and is 7 smaller than the canvas, which leaves 5 pixels at the right
    // and bottom for the shadow. On a 56 wide canvas it spans 2 to 51, so its middle is 26.5 and
    // captions are centred near 27, not 28.
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    softShadow(cr, 3, 4, w - 7, h - 7, 7, 3, 0.45);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    // A bright face colour times 1.15 may go above 1; cairo clamps colour components to the range
    // 0 to 1.
    cairo_pattern_add_color_stop_rgb(g, 0, face.r * 1.15, face.g * 1.15, face.b * 1.15);
    cairo_pattern_add_color_stop_rgb(g, 1, face.r * 0.7, face.g * 0.7, face.b * 0.7);
    roundRect(cr, 2, 2, w - 7, h - 7, 7);
    cairo_set_source(cr, g);
    // Keeping the path lets the outline below follow exactly the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setRgb(cr, hex(0x0b0b0c));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // A faint white line just inside the dark outline gives the edge its raised look.
    roundRect(cr, 3.5, 3.5, w - 10, h - 10, 6);
    setRgb(cr, hex(0xffffff), 0.18);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// A small screen inside a tool tile.
void screen(cairo_t* cr, double x, double y, double w, double h)
{
    roundRect(cr, x, y, w, h, 3);
    setRgb(cr, hex(0x06140c));
    cairo_fill_preserve(cr);
    setRgb(cr, hex(0x000000));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    setRgb(cr, palette::green, 0.18);
    cairo_set_line_width(cr, 0.6);
    // Three lines each way cut the screen into quarters. They stop 1 pixel short of the edge so
    // that they don't run over the frame.
    for (int i = 1; i < 4; ++i) {
        cairo_move_to(cr, x + w * i / 4, y + 1);
        cairo_line_to(cr, x + w * i / 4, y + h - 1);
        cairo_move_to(cr, x + 1, y + h * i / 4);
        cairo_line_to(cr, x + w - 1, y + h * i / 4);
    }
    cairo_stroke(cr);
}

// Leaves the bold 7.5 font and the given colour set on the context. It does not draw a background,
// so it has to follow tile().
void caption(cairo_t* cr, double cx, double y, const std::string& text, Rgb colour = kSilk)
{
    setFont(cr, Face::Bold, 7.5);
    setRgb(cr, colour);
    textCentre(cr, cx, y, text);
}

// ---- the tools of the top row (56 x 58) -----------------------------------

void writeTools(Writer& w)
{
    // Every tool starts from a fresh canvas of this size, a tile and the same 38 by 30 screen at
    // (8, 8), so the curves below must stay within x 8 to 46 and y 8 to 38.
    const int S = 56, T = 58;
    const Rgb face = hex(0x3a3d44);
    {
        Canvas c(S, T);
        tile(c, face);
        cairo_t* cr = c.cr();
        screen(cr, 8, 8, 38, 30);
        setRgb(cr, palette::green);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 10, 30);
        cairo_curve_to(cr, 16, 18, 22, 16, 30, 16);
        cairo_curve_to(cr, 36, 16, 40, 20, 44, 32);
        cairo_stroke(cr);
        caption(cr, 27, 49, "FREQ");
        w.png("tweak_frequency_response.png", c);
    }
    {
        Canvas c(S, T);
        tile(c, face);
        cairo_t* cr = c.cr();
        screen(cr, 8, 8, 38, 30);
        // Bar heights in pixels, standing on y 36, so the tallest reaches up to y 12. The first is
        // green to set it apart from the smaller ones that follow.
        const double bars[] = {24, 14, 9, 6, 4, 3};
        for (int i = 0; i < 6; ++i) {
            setRgb(cr, i == 0 ? palette::green : palette::amber);
            cairo_rectangle(cr, 11 + i * 5.8, 36 - bars[i], 3.6, bars[i]);
            cairo_fill(cr);
        }
        caption(cr, 27, 49, "THD");
        w.png("tweak_thd_analysis.png", c);
    }
    {
        Canvas c(S, T);
        tile(c, face);
        cairo_t* cr = c.cr();
        screen(cr, 8, 8, 38, 30);
        setRgb(cr, palette::green);
        cairo_set_line_width(cr, 1.6);
        for (int i = 0; i <= 36; ++i) {
            // 36 steps cover 4 pi, which is two full periods of 18 pixels each. The sine is
            // subtracted because y grows downwards, and 23 is the middle of the screen.
            const double x = 9 + i, y = 23 - 10 * std::sin(i / 36.0 * 4 * kPi);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        caption(cr, 27, 49, "SCOPE");
        w.png("tweak_oscilloscope.png", c);
    }
    {
        Canvas c(S, T);
        tile(c, face);
        cairo_t* cr = c.cr();
        screen(cr, 8, 8, 38, 30);
        setRgb(cr, palette::green);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 9, 33);
        cairo_line_to(cr, 18, 33);
        // The vertical jump of the step, from the rest level at y 33 up to y 13.
        cairo_line_to(cr, 18, 13);
        // Falls back exponentially with a time constant of 6 pixels: y is 13 at i = 0, about 25.6
        // at i = 6 and about 32.7 at the end, close to the rest level again.
        for (int i = 0; i <= 26; ++i)
            cairo_line_to(cr, 18 + i, 13 + 20 * (1 - std::exp(-i / 6.0)));
        cairo_stroke(cr);
        caption(cr, 27, 49, "STEP");
        w.png("tweak_transient.png", c);
    }
    {
        Canvas c(S, T);
        tile(c, hex(0x44373a));
        cairo_t* cr = c.cr();
        screen(cr, 8, 8, 38, 30);
        setRgb(cr, palette::amber);
        cairo_set_line_width(cr, 1.4);
        // Begins with a short flat stretch at the rest level, from which the first loop point
        // jumps to the peak.
        cairo_move_to(cr, 9, 28);
        // A decaying oscillation around y 28. It starts at y 11, changes sign about every 2.4
        // pixels and shrinks by a factor of e every 7 pixels.
        for (int i = 0; i <= 34; ++i)
            cairo_line_to(cr, 11 + i, 28 - 17 * std::exp(-i / 7.0) * std::cos(i * 1.3));
        cairo_stroke(cr);
        caption(cr, 27, 49, "SAVE IR");
        w.png("tweak_ir.png", c);
    }
}

// ---- components ------------------------------------------------------------

// A glass tube: envelope, plates and the glow of the heater.
void glassTube(cairo_t* cr, double cx, double top, double w, double h, bool tall)
{
    const double r = w / 2;
    // Glow.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, top + h * 0.62, 1, cx, top + h * 0.62, w * 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.55, 0.15, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.4, 0.1, 0.0);
    cairo_set_source(cr, glow);
    // This paints the whole canvas, not just the tube's box, so the tube should be drawn before
    // anything the glow must not tint.
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // Base.
    setRgb(cr, hex(0x17171a));
    roundRect(cr, cx - r - 2, top + h - 9, w + 4, 9, 2);
    cairo_fill(cr);
    // Plates and heater.
    setRgb(cr, hex(0x5c5f63));
    cairo_rectangle(cr, cx - r * 0.55, top + h * (tall ? 0.28 : 0.25), r * 1.1, h * 0.48);
    cairo_fill(cr);
    setRgb(cr, hex(0x303236));
    cairo_rectangle(cr, cx - r * 0.18, top + h * 0.3, r * 0.36, h * 0.44);
    cairo_fill(cr);
    setRgb(cr, hex(0xff9a3a));
    cairo_rectangle(cr, cx - 1, top + h * 0.66, 2, h * 0.12);
    cairo_fill(cr);
    // Envelope with its highlight.
    cairo_new_path(cr);
    // The outline goes up the left side, over a half circle and down the right, ending where the
    // base begins. For cx 18, top 2, w 26 and h 54 it spans x 5 to 31 and y 2 to 47, with the base
    // from 47 to 56.
    cairo_move_to(cr, cx - r, top + h - 9);
    cairo_line_to(cr, cx - r, top + r);
    cairo_arc(cr, cx, top + r, r, kPi, 2 * kPi);
    cairo_line_to(cr, cx + r, top + h - 9);
    cairo_close_path(cr);
    setRgb(cr, hex(0xc8d6e0), 0.22);
    cairo_fill_preserve(cr);
    setRgb(cr, hex(0xdfe9ef), 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    setRgb(cr, hex(0xffffff), 0.55);
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, cx - r * 0.6, top + h * 0.75);
    cairo_line_to(cr, cx - r * 0.6, top + r * 0.9);
    cairo_stroke(cr);
    // Getter flash at the top.
    setRgb(cr, hex(0x8a8f96), 0.7);
    // Filling closes the open half circle with a straight line, which gives a dome just under the
    // glass.
    cairo_arc(cr, cx, top + r * 0.9, r * 0.55, kPi, 2 * kPi);
    cairo_fill(cr);
}

void writeComponents(Writer& w)
{
    {
        Canvas c(36, 58);
        glassTube(c.cr(), 18, 2, 26, 54, false);
        w.png("tweak_tube_v2.png", c);
    }
    {
        Canvas c(44, 60);
        glassTube(c.cr(), 22, 1, 34, 58, true);
        w.png("tweak_pentode.png", c);
    }
    {
        // A filter section: a chip with its response drawn on top.
        Canvas c(60, 44);
        cairo_t* cr = c.cr();
        softShadow(cr, 4, 6, 52, 34, 3, 3, 0.5);
        // The pins come before the body, which then covers their inner ends: the upper ones reach
        // down to y 7 while the body starts at 5.
        for (int i = 0; i < 5; ++i) {
            setRgb(cr, kSolder);
            cairo_rectangle(cr, 9 + i * 10, 1, 4, 6);
            cairo_rectangle(cr, 9 + i * 10, 37, 4, 6);
            cairo_fill(cr);
        }
        roundRect(cr, 3, 5, 53, 33, 3);
        setRgb(cr, hex(0x1c1d20));
        cairo_fill(cr);
        setRgb(cr, hex(0x6a6d72));
        cairo_arc(cr, 9, 11, 2, 0, 2 * kPi);
        cairo_fill(cr);
        setRgb(cr, palette::amber);
        cairo_set_line_width(cr, 1.8);
        cairo_move_to(cr, 8, 28);
        cairo_line_to(cr, 20, 28);
        // Two mirrored curves make a peak at x 30. Their control points lie level with the end
        // points, so the line stays smooth where the pieces meet.
        cairo_curve_to(cr, 26, 28, 26, 13, 30, 13);
        cairo_curve_to(cr, 34, 13, 34, 28, 40, 28);
        cairo_line_to(cr, 52, 28);
        cairo_stroke(cr);
        w.png("tweak_genfilter.png", c);
    }
    {
        // Tone stack: three pots on a strip.
        Canvas c(58, 50);
        cairo_t* cr = c.cr();
        roundRect(cr, 2, 8, 54, 36, 4);
        setRgb(cr, hex(0x2b2d31));
        cairo_fill(cr);
        const char* names[] = {"B", "M", "T"};
        for (int i = 0; i < 3; ++i) {
            // Knob centres are at 12, 29 and 46, even about the middle of the strip. The pointers
            // are set to 0.3, 0.5 and 0.7 so that the knobs don't all look alike.
            const double x = 12 + i * 17;
            paintKnobShadow(cr, x, 24, 7, 0.5);
            paintKnobFace(cr, x, 24, 7, KnobLook::Amp, pointerAngle(0.3 + 0.2 * i));
            paintKnobLight(cr, x, 24, 7);
            setFont(cr, Face::Bold, 7);
            setRgb(cr, kSilk);
            textCentre(cr, x, 42, names[i]);
        }
        w.png("tweak_tonestack.png", c);
    }
    {
        // Power supply: a rectifier tube beside a filter capacitor.
        Canvas c(56, 58);
        cairo_t* cr = c.cr();
        // The tube goes first because its glow is painted over the entire canvas and would
        // otherwise tint the capacitor.
        glassTube(cr, 16, 4, 24, 52, false);
        // Dark, light, dark from left to right makes the flat rectangle read as a cylinder.
        cairo_pattern_t* g = cairo_pattern_create_linear(32, 0, 54, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.28, 0.55);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 0.45, 0.55, 0.85);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.20, 0.45);
        roundRect(cr, 32, 14, 21, 40, 4);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, hex(0xc0c4c8));
        cairo_rectangle(cr, 32, 14, 21, 4);
        cairo_fill(cr);
        setFont(cr, Face::Bold, 9);
        setRgb(cr, hex(0xffffff));
        textCentre(cr, 42.5, 38, "+");
        w.png("tweak_rectifier.png", c);
    }
    {
        // Output transformer: laminated core and windings.
        Canvas c(58, 52);
        cairo_t* cr = c.cr();
        softShadow(cr, 3, 6, 52, 42, 3, 3, 0.5);
        setRgb(cr, hex(0x3b3e43));
        cairo_rectangle(cr, 4, 6, 50, 42);
        cairo_fill(cr);
        setRgb(cr, hex(0x55595f));
        cairo_set_line_width(cr, 0.8);
        // Lines every 3 pixels suggest the core's sheets. They are drawn before the windings,
        // which then cover the middle.
        for (int y = 8; y < 48; y += 3) {
            cairo_move_to(cr, 4, y + 0.5);
            cairo_line_to(cr, 54, y + 0.5);
        }
        cairo_stroke(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 14, 0, 40);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.80, 0.45, 0.18);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 0.95, 0.62, 0.30);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.30, 0.12);
        cairo_rectangle(cr, 15, 14, 28, 26);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, hex(0x6b3a14), 0.6);
        // Vertical lines every 2 pixels, from 16.5 to 42.5, stay inside the winding block that
        // spans x 15 to 43.
        for (int x = 16; x < 43; x += 2) {
            cairo_move_to(cr, x + 0.5, 14);
            cairo_line_to(cr, x + 0.5, 40);
        }
        cairo_stroke(cr);
        w.png("tweak_transformer.png", c);
    }
    {
        // Negative feedback: a loop arrow around an amplifier symbol.
        Canvas c(56, 52);
        cairo_t* cr = c.cr();
        tile(c, hex(0x2f3c36));
        setRgb(cr, kSilk);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 18, 16);
        cairo_line_to(cr, 36, 25);
        cairo_line_to(cr, 18, 34);
        cairo_close_path(cr);
        cairo_stroke(cr);
        setRgb(cr, palette::amber);
        // The loop leaves the triangle's tip, passes below it and returns to the flat input side.
        // The arrow head is filled separately, since a stroke alone would leave it hollow.
        cairo_move_to(cr, 38, 25);
        cairo_line_to(cr, 44, 25);
        cairo_line_to(cr, 44, 40);
        cairo_line_to(cr, 10, 40);
        cairo_line_to(cr, 10, 25);
        cairo_line_to(cr, 15, 25);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 25);
        cairo_line_to(cr, 12, 22);
        cairo_line_to(cr, 12, 28);
        cairo_close_path(cr);
        cairo_fill(cr);
        caption(cr, 27, 13, "NFB");
        w.png("tweak_nfb.png", c);
    }
    {
        // Signal input/output shaping: two small response curves on a card.
        Canvas c(60, 56);
        cairo_t* cr = c.cr();
        tile(c, hex(0x33384a));
        screen(cr, 8, 8, 19, 24);
        screen(cr, 31, 8, 19, 24);
        setRgb(cr, palette::green);
        cairo_set_line_width(cr, 1.3);
        cairo_move_to(cr, 9, 26);
        cairo_curve_to(cr, 14, 26, 16, 14, 26, 14);
        cairo_stroke(cr);
        setRgb(cr, palette::amber);
        cairo_move_to(cr, 32, 15);
        cairo_curve_to(cr, 40, 15, 42, 27, 49, 27);
        cairo_stroke(cr);
        caption(cr, 29, 44, "IN / OUT");
        w.png("tweak_signalio.png", c);
    }
}

// ---- connecting symbols ----------------------------------------------------

void jack(Canvas& c, const char* text)
{
    cairo_t* cr = c.cr();
    // Only the horizontal centre follows the canvas width; the height is fixed, so the disc ends
    // at y 36 and leaves room for the text at 47.
    const double cx = c.width() / 2.0, cy = 20;
    softShadow(cr, cx - 17, cy - 17, 34, 34, 17, 3, 0.5);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - 16, cy - 16, cx + 16, cy + 16);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.92, 0.93, 0.94);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.47, 0.50);
    cairo_arc(cr, cx, cy, 16, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        // Starting a new subpath for each dot matters: cairo_arc draws a line from the current
        // point, so without it the six dots would be joined into one filled shape.
        cairo_move_to(cr, cx + 12 * std::cos(a), cy + 12 * std::sin(a));
        cairo_arc(cr, cx + 12 * std::cos(a), cy + 12 * std::sin(a), 1.2, 0, 2 * kPi);
    }
    setRgb(cr, hex(0x6c6f73));
    cairo_fill(cr);
    setRgb(cr, hex(0x0a0a0a));
    cairo_arc(cr, cx, cy, 6, 0, 2 * kPi);
    cairo_fill(cr);
    setFont(cr, Face::Bold, 8);
    setRgb(cr, kSilk);
    textCentre(cr, cx, 47, text);
}

void writeSymbols(Writer& w)
{
    {
        Canvas c(40, 50);
        jack(c, "IN");
        w.png("tweak_input.png", c);
    }
    {
        Canvas c(40, 50);
        jack(c, "OUT");
        w.png("tweak_output.png", c);
    }
    {
        Canvas c(28, 24);
        cairo_t* cr = c.cr();
        setRgb(cr, kSilk);
        cairo_set_line_width(cr, 2.4);
        cairo_move_to(cr, 3, 12);
        cairo_line_to(cr, 17, 12);
        cairo_stroke(cr);
        // The head starts at x 15, 2 pixels before the shaft ends, so no gap shows where they
        // meet.
        cairo_move_to(cr, 26, 12);
        cairo_line_to(cr, 15, 5);
        cairo_line_to(cr, 15, 19);
        cairo_close_path(cr);
        cairo_fill(cr);
        w.png("tweak_arrow_right.png", c);
    }
    {
        Canvas c(34, 36);
        cairo_t* cr = c.cr();
        cairo_move_to(cr, 4, 4);
        cairo_line_to(cr, 31, 18);
        cairo_line_to(cr, 4, 32);
        cairo_close_path(cr);
        setRgb(cr, hex(0x1d1f22));
        cairo_fill_preserve(cr);
        setRgb(cr, kSilk);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        setFont(cr, Face::Bold, 9);
        // Still uses the silk colour set for the outline above.
        textCentre(cr, 14, 22, "G");
        w.png("tweak_gain.png", c);
    }
    {
        Canvas c(34, 34);
        cairo_t* cr = c.cr();
        cairo_arc(cr, 17, 17, 14, 0, 2 * kPi);
        setRgb(cr, hex(0x1d1f22));
        cairo_fill_preserve(cr);
        setRgb(cr, kSilk);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        cairo_move_to(cr, 17, 9);
        cairo_line_to(cr, 17, 25);
        cairo_move_to(cr, 9, 17);
        cairo_line_to(cr, 25, 17);
        cairo_stroke(cr);
        w.png("tweak_add_2.png", c);
    }
    {
        // Delay taps: impulses of falling height along a line.
        Canvas c(54, 40);
        cairo_t* cr = c.cr();
        roundRect(cr, 2, 2, 50, 36, 4);
        setRgb(cr, hex(0x1d1f22));
        cairo_fill_preserve(cr);
        setRgb(cr, kSilk, 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_move_to(cr, 6, 32);
        cairo_line_to(cr, 48, 32);
        cairo_stroke(cr);
        setRgb(cr, palette::amber);
        cairo_set_line_width(cr, 2.2);
        for (int i = 0; i < 5; ++i) {
            cairo_move_to(cr, 10 + i * 9, 32);
            // Each tap is 0.7 times as high as the one before: 22, 15.4, 10.8, 7.5 and 5.3 pixels
            // above the base line.
            cairo_line_to(cr, 10 + i * 9, 32 - 22 * std::pow(0.7, i));
        }
        cairo_stroke(cr);
        w.png("tweak_taps.png", c);
    }
    {
        // A note plate for a module without components.
        Canvas c(150, 36);
        cairo_t* cr = c.cr();
        roundRect(cr, 2, 2, 146, 32, 5);
        // Slightly transparent, so that whatever the plate is placed on shows through a little.
        setRgb(cr, hex(0x101512), 0.85);
        cairo_fill_preserve(cr);
        setRgb(cr, kSilk, 0.7);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        setFont(cr, Face::Bold, 11);
        setRgb(cr, kSilk);
        textCentre(cr, 75, 22, "NO COMPONENTS");
        w.png("tweak_none.png", c);
    }
}

// ---- the tube editor's configuration schematics (200 x 200) ---------------

struct Pen
{
    cairo_t* cr;
    void line(double x0, double y0, double x1, double y1)
    {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }
    void resistor(double x, double y0, double y1) // vertical zigzag
    {
        // Eight equal steps with seven corners, alternately 5 right and 5 left of the axis. From
        // 40 to 70 a step is 3.75, so the first corner is at y 43.75 to the right. Both ends lie
        // on the axis, where the wires connect.
        const double len = y1 - y0, seg = len / 8;
        cairo_move_to(cr, x, y0);
        for (int i = 1; i < 8; ++i)
            cairo_line_to(cr, x + (i % 2 ? 5 : -5), y0 + seg * i);
        cairo_line_to(cr, x, y1);
        cairo_stroke(cr);
    }
    void ground(double x, double y)
    {
        // The point given is the middle of the top bar; two shorter bars follow 3 pixels apart.
        line(x - 8, y, x + 8, y);
        line(x - 5, y + 3, x + 5, y + 3);
        line(x - 2, y + 6, x + 2, y + 6);
    }
    void dot(double x, double y)
    {
        cairo_arc(cr, x, y, 2.2, 0, 2 * kPi);
        cairo_fill(cr);
    }
    void label(double x, double y, const char* text) { textCentre(cr, x, y, text); }
    // A tube symbol: envelope circle, grid, plate, cathode.
    void tube(double cx, double cy, bool pentode)
    {
        // Drops any current point left over, for instance by text drawn before, which the arc
        // would otherwise connect to with a stray line.
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, 22, 0, 2 * kPi);
        cairo_stroke(cr);
        line(cx - 10, cy - 10, cx + 10, cy - 10); // plate
        line(cx, cy - 10, cx, cy - 22);
        // Save and restore confine the dash pattern to the grid lines; without them all later
        // wires would be dashed.
        cairo_save(cr);
        const double dash[] = {3, 2};
        cairo_set_dash(cr, dash, 2, 0);
        line(cx - 12, cy, cx + 12, cy); // grid
        if (pentode)
            line(cx - 12, cy - 5, cx + 12, cy - 5);
        cairo_restore(cr);
        line(cx - 22, cy, cx - 12, cy);
        cairo_move_to(cr, cx - 9, cy + 14); // cathode
        cairo_line_to(cr, cx - 9, cy + 10);
        cairo_line_to(cr, cx + 9, cy + 10);
        cairo_stroke(cr);
        line(cx, cy + 10, cx, cy + 22);
    }
};

// Prepares the paper, grid and title, and leaves the dark colour, line width 1.5 and the plain 9
// point font set, which the Pen calls afterwards rely on. The size is fixed at 200 by 200 and not
// taken from the canvas.
Canvas* schematicCanvas(Canvas& c, const char* title)
{
    cairo_t* cr = c.cr();
    setRgb(cr, hex(0xf6f3ea));
    cairo_paint(cr);
    setRgb(cr, hex(0x1c3f8c), 0.08);
    cairo_set_line_width(cr, 1.0);
    // Faint lines every 10 pixels, offset by a half to stay sharp. A single stroke keeps the
    // crossings from turning darker.
    for (int i = 10; i < 200; i += 10) {
        cairo_move_to(cr, i + 0.5, 0);
        cairo_line_to(cr, i + 0.5, 200);
        cairo_move_to(cr, 0, i + 0.5);
        cairo_line_to(cr, 200, i + 0.5);
    }
    cairo_stroke(cr);
    setFont(cr, Face::Bold, 11);
    setRgb(cr, hex(0x1a1a1a));
    textCentre(cr, 100, 16, title);
    setRgb(cr, hex(0x1a1a1a));
    cairo_set_line_width(cr, 1.5);
    setFont(cr, Face::Sans, 9);
    return &c;
}

void writeSchematics(Writer& w)
{
    {
        Canvas c(200, 200);
        schematicCanvas(c, "PLATE FOLLOWER");
        Pen p{c.cr()};
        p.tube(100, 110, false);
        p.line(100, 88, 100, 70);
        p.resistor(100, 40, 70);
        p.line(80, 36, 120, 36);
        p.label(100, 31, "VPP");
        p.label(116, 58, "Rp");
        // The capacitor is a gap between two upright plates at x 140 and 146; the wires stop at
        // one plate and start again at the other.
        p.line(100, 70, 140, 70); // plate to coupling cap
        p.line(140, 62, 140, 78);
        p.line(146, 62, 146, 78);
        p.line(146, 70, 185, 70);
        p.label(143, 90, "Co");
        p.label(185, 64, "OUT");
        p.line(78, 110, 30, 110);
        p.label(22, 104, "IN");
        p.resistor(50, 110, 160);
        p.label(38, 140, "Rg");
        p.ground(50, 162);
        p.line(100, 132, 100, 140);
        // Resistor and capacitor stand side by side between this rail and the one at y 168, which
        // shows them in parallel from cathode to ground.
        p.line(82, 140, 118, 140);
        p.resistor(82, 140, 168);
        p.line(118, 140, 118, 150);
        p.line(110, 150, 126, 150);
        p.line(110, 155, 126, 155);
        p.line(118, 155, 118, 168);
        p.line(82, 168, 118, 168);
        p.label(68, 158, "Rk");
        p.label(138, 158, "Ck");
        p.ground(100, 170);
        w.jpeg("tube_config_pf.jpg", c);
    }
    {
        Canvas c(200, 200);
        schematicCanvas(c, "SINGLE ENDED");
        Pen p{c.cr()};
        p.tube(80, 120, true);
        p.line(80, 98, 80, 80);
        // Output transformer: two coils and a core.
        for (int i = 0; i < 4; ++i) {
            // Four half circles of radius 4.5 stack up without gaps from y 46 to 82. The left coil
            // bulges right and the other, drawn in the negative direction, bulges left, so both
            // face the core lines between them.
            cairo_arc(c.cr(), 80, 46 + i * 9 + 4.5, 4.5, -kPi / 2, kPi / 2);
            cairo_stroke(c.cr());
            cairo_arc_negative(c.cr(), 126, 46 + i * 9 + 4.5, 4.5, -kPi / 2, -3 * kPi / 2);
            cairo_stroke(c.cr());
        }
        p.line(100, 44, 100, 84);
        p.line(104, 44, 104, 84);
        p.line(80, 40, 80, 46);
        p.line(60, 40, 80, 40);
        p.label(50, 44, "VPP");
        p.line(126, 46, 170, 46);
        p.line(126, 82, 170, 82);
        p.label(176, 66, "Z");
        p.line(58, 120, 24, 120);
        p.label(20, 114, "IN");
        p.line(80, 142, 80, 160);
        p.resistor(80, 160, 180);
        p.label(94, 174, "Rk");
        p.ground(80, 182);
        w.jpeg("tube_config_se.jpg", c);
    }
    {
        Canvas c(200, 200);
        schematicCanvas(c, "PUSH-PULL");
        Pen p{c.cr()};
        p.tube(55, 130, true);
        p.tube(145, 130, true);
        p.line(55, 108, 55, 90);
        p.line(145, 108, 145, 90);
        // Centre-tapped primary across the top.
        p.line(55, 90, 70, 90);
        p.line(130, 90, 145, 90);
        for (int i = 0; i < 6; ++i) {
            // Six half circles of width 10 run from x 70 to 130. Being even in number, they meet
            // at x 100, exactly where the centre tap is drawn below.
            cairo_arc(c.cr(), 70 + i * 10 + 5, 90, 5, kPi, 2 * kPi);
            cairo_stroke(c.cr());
        }
        p.line(70, 78, 130, 78);
        p.line(70, 74, 130, 74);
        for (int i = 0; i < 6; ++i) {
            cairo_arc(c.cr(), 70 + i * 10 + 5, 62, 5, 0, kPi);
            cairo_stroke(c.cr());
        }
        p.line(100, 95, 100, 90);
        p.line(100, 95, 100, 100);
        p.label(100, 110, "VPP");
        p.line(70, 62, 60, 62);
        p.line(130, 62, 140, 62);
        p.label(100, 46, "Z (each side)");
        p.line(33, 130, 15, 130);
        p.line(167, 130, 185, 130);
        p.label(15, 124, "+");
        p.label(185, 124, "-");
        p.line(55, 152, 55, 168);
        p.line(145, 152, 145, 168);
        p.line(55, 168, 145, 168);
        p.ground(100, 170);
        p.label(100, 190, "class A ... B");
        w.jpeg("tube_config_pp.jpg", c);
    }
}

} // namespace

// Gives positions, sizes and label boxes in board pixels, always in the same order with the same
// labels. A new entry has to keep clear of the areas named below.
std::vector<BoardFootprint> boardFootprints()
{
    // Below y 336 the overview's parts may stand; the header's pads run
    // from x 257 to 362 at the bottom edge, the marking from x 520 on.
    std::vector<BoardFootprint> out;
    int resistors = 10, capacitors = 10;
    // Numbers each kind separately and counts up as it goes, so labels depend on the order of the
    // calls. The list below gives R10, C10, R11, R12, C11, R13, C12 and R14.
    auto add = [&](double x, double y, bool resistor) {
        BoardFootprint f;
        f.resistor = resistor;
        f.x = x;
        f.y = y;
        // Must match what writeBoard draws: pads 32 apart plus a pad radius of 2.4 at each end.
        f.w = resistor ? 32 + 4.8 : 16;
        f.h = resistor ? 8 : 16;
        f.label = (resistor ? "R" : "C") + std::to_string(resistor ? resistors++ : capacitors++);
        f.labelX = x;
        f.labelH = 8;
        // Leaves 3 pixels between the label and the part. For a capacitor at y 352 the label box
        // runs from 341 to 349, still below the limit of 336.
        f.labelY = y - 3 - f.labelH;
        f.labelW = 6.0 * static_cast<double>(f.label.size()); // mono 8: under 6 pixels a glyph
        out.push_back(f);
    };
    // kinds and xs are read in parallel, so both need an entry for each of the eight parts.
    const bool kinds[] = {true, false, true, true, false, true, false, true};
    const double xs[] = {40, 92, 132, 184, 236, 384, 436, 470};
    for (int i = 0; i < 8; ++i)
        add(xs[i], kinds[i] ? 356 : 352, kinds[i]);
    return out;
}

void writeModelEditorPictures(Writer& w)
{
    writeBoard(w);
    writeTools(w);
    writeComponents(w);
    writeSymbols(w);
    writeSchematics(w);
}

} // namespace kvnskin
