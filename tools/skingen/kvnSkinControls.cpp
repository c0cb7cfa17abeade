// Control images: knobs, film strips, sliders, bars and lamps, push and
// perspective buttons, drop-down parts, text displays and graph pictures.
#include "kvnSkinInternal.h"
#include "kvnQgfWriter.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace kvnskin {

using namespace palette;

namespace {

// Fills one integer into a file name pattern. The pattern must hold exactly one int conversion
// such as %d, since snprintf gets nothing else to print; a result longer than 95 characters would
// be cut short, which the short names used here stay well below.
std::string num(const char* format, int n)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// One row per rotary knob. The type number ends up in the file names, size is the side of the
// knob's square in pixels, and handle asks for the extra lit and unlit marker images.
struct KnobType
{
    int type;
    int size;
    KnobLook look;
    bool handle;
    bool darkScale; // for light faceplates
};

// Face radius as a share of the face width: room for the scale around it.
constexpr double kFaceShare = 0.34;

// Both knobSize and writeKnobs read this table, so a size changed here changes the images and the
// reported size together. Types 7 and 8 repeat 1 and 2 with a dark scale. Keep the type numbers
// distinct: a repeated one would produce the same file names twice, and knobSize would stop at the
// first.
const KnobType kKnobs[] = {
    {1, 64, KnobLook::Amp, false, false},   {2, 48, KnobLook::Amp, false, false},
    {3, 32, KnobLook::Amp, false, false},   {4, 48, KnobLook::Ivory, false, false},
    {5, 56, KnobLook::Dot, true, false},    {6, 40, KnobLook::Rack, false, false},
    {7, 64, KnobLook::Amp, false, true},    {8, 48, KnobLook::Amp, false, true},
};

} // namespace

// Looks the type up in kKnobs and gives the side of its square in pixels, or 0 for a type that is
// not in the table. The film strip types 10, 11 and 34 are not listed there, so they give 0 as
// well.
int knobSize(int type)
{
    for (const KnobType& k : kKnobs)
        if (k.type == type)
            return k.size;
    return 0;
}

// Maps a coefficient of 0 to 1 onto a 270 degree sweep, in radians. Cairo's y axis points down, so
// angles grow clockwise: 0 gives 135 degrees (lower left), 0.5 gives 270 (straight up) and 1 gives
// 405 (lower right). The value is not clamped, so callers must keep it in range.
double pointerAngle(double c)
{
    return (135.0 + 270.0 * c) * M_PI / 180.0;
}

// Draws tick marks along the same sweep that the pointer uses, so ticks and pointer agree. It
// needs at least two ticks, because positions are divided by ticks - 1. The longest ticks end at
// 1.42 r; with r at 0.34 of the width that is 0.483 of it, just inside the square.
void paintKnobScale(cairo_t* cr, double cx, double cy, double r, int ticks, Rgb colour)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < ticks; ++i) {
        const double a = pointerAngle(static_cast<double>(i) / (ticks - 1));
        // The first, last and middle ticks are longer and thicker. With 11 ticks these are 0, 5
        // and 10, with 7 they are 0, 3 and 6; an even count has no middle tick, so just the two
        // ends stand out.
        const bool major = i == 0 || i == ticks - 1 || i * 2 == ticks - 1;
        const double r0 = r * 1.18, r1 = r * (major ? 1.42 : 1.34);
        // The first pass draws a contrasting copy 0.7 pixels lower, the second the tick itself on
        // top of it. Swapping the passes would let the copy cover the ink.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(cr, cx + std::cos(a) * r0, cy + std::sin(a) * r0 + (pass == 0 ? 0.7 : 0));
            cairo_line_to(cr, cx + std::cos(a) * r1, cy + std::sin(a) * r1 + (pass == 0 ? 0.7 : 0));
            cairo_set_line_width(cr, std::max(1.0, r * (major ? 0.075 : 0.055)));
            // The red channel alone decides whether the ink counts as dark. The 0x16161a of the
            // light faceplates has a red of about 0.09 and so gets a pale edge, while ink with a
            // red of 0.5 or more gets a black one.
            if (pass == 0 && colour.r < 0.5)
                cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
            else if (pass == 0)
                cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
            else
                setRgb(cr, colour, major ? 0.95 : 0.75);
            cairo_stroke(cr);
        }
    }
}

void paintKnobShadow(cairo_t* cr, double cx, double cy, double r, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * 0.7, cx, cy, r * 1.22);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 0, 0, 0, alpha * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_arc(cr, cx, cy, r * 1.22, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // This drops the creator's reference only. The context holds its own reference until another
    // source is set, which is why patterns can be destroyed straight after use, here and in the
    // other painters.
    cairo_pattern_destroy(p);
}

// Paints the knob body and its pointer without directional light. The light is left to
// paintKnobLight, so a face image can be turned while the highlight stays at the upper left. The
// angle is in radians as pointerAngle gives it and moves nothing but the pointer.
void paintKnobFace(cairo_t* cr, double cx, double cy, double r, KnobLook look, double angle)
{
    Rgb skirt{}, skirtEdge{}, top{}, topEdge{}, line{};
    // The cap's radius as a share of r. Amp keeps this default and the other looks set their own
    // below. The skirt gradient, the cap, the rings and the Dot pointer are measured from it.
    double topShare = 0.72;
    bool knurl = true, lineOnSkirt = true;
    switch (look) {
    case KnobLook::Amp:
        skirt = hex(0x1b1c1f);
        skirtEdge = hex(0x0c0c0d);
        top = hex(0xc9ccd0);
        topEdge = hex(0x7d8187);
        line = hex(0xf4f1ea);
        break;
    case KnobLook::Ivory:
        skirt = hex(0xd9cfb4);
        skirtEdge = hex(0x9b8f72);
        top = hex(0xece4cf);
        topEdge = hex(0xb5aa8c);
        line = hex(0x1a1a1a);
        topShare = 0.8;
        break;
    case KnobLook::Rack:
        skirt = hex(0xa9adb3);
        skirtEdge = hex(0x5d6167);
        top = hex(0xd0d3d7);
        topEdge = hex(0x8a8e94);
        line = hex(0x15161a);
        topShare = 0.84;
        knurl = false;
        break;
    case KnobLook::Dot:
        skirt = hex(0x2a2c31);
        skirtEdge = hex(0x101114);
        top = hex(0x3a3d43);
        topEdge = hex(0x1c1d21);
        line = hex(0x7a7f86);
        topShare = 0.78;
        lineOnSkirt = false;
        break;
    }
    // Skirt with its knurled rim.
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    // The gradient starts at the cap's edge and not at the centre, because the cap painted later
    // hides what lies inside. The visible ring of skirt thus gets the whole run from skirt to
    // skirtEdge.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * topShare, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, skirt.r, skirt.g, skirt.b);
    cairo_pattern_add_color_stop_rgb(p, 1, skirtEdge.r, skirtEdge.g, skirtEdge.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (knurl) {
        // Larger faces get more ridges so that the rim does not look coarse. The rotating images
        // are drawn at 2 r: type 1 has r = 2 * 21.76 = 43.5 and gets 60, type 5 has 2 * 19.04 =
        // 38.1 and gets 40.
        const int ridges = r > 40 ? 60 : 40;
        cairo_set_line_width(cr, std::max(0.6, r * 0.035));
        // The ridges are collected as separate pieces of one path and stroked together after the
        // loop, so neighbouring lines do not add up their alpha where they touch.
        for (int i = 0; i < ridges; ++i) {
            const double a = 2 * M_PI * i / ridges;
            cairo_move_to(cr, cx + std::cos(a) * r * 0.86, cy + std::sin(a) * r * 0.86);
            cairo_line_to(cr, cx + std::cos(a) * r * 0.995, cy + std::sin(a) * r * 0.995);
        }
        const Rgb ridge = mix(skirtEdge, skirt, 0.6);
        setRgb(cr, ridge, 0.9);
        cairo_stroke(cr);
    }
    // Cap: concentric machining rings (turning does not show on them).
    const double tr = r * topShare;
    cairo_arc(cr, cx, cy, tr, 0, 2 * M_PI);
    p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, tr);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 0.85, top.r * 0.93, top.g * 0.93, top.b * 0.93);
    cairo_pattern_add_color_stop_rgb(p, 1, topEdge.r, topEdge.g, topEdge.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Ivory is left out here, so its cap stays smooth.
    if (look == KnobLook::Amp || look == KnobLook::Rack || look == KnobLook::Dot) {
        cairo_set_line_width(cr, std::max(0.4, r * 0.012));
        // Rings are spaced by 5 percent of r but at least 1.2 pixels, which keeps small knobs from
        // turning into a solid grey.
        for (double rr = tr * 0.12; rr < tr * 0.95; rr += std::max(1.2, r * 0.05)) {
            cairo_arc(cr, cx, cy, rr, 0, 2 * M_PI);
            // Picks a light or dark ring from the fraction of the radius times 7.31. It looks
            // irregular yet gives the same picture on each run, unlike a random number. For the
            // Amp face at r = 43.52 the first ring is at 3.76, 3.76 * 7.31 is about 27.49, and the
            // fraction 0.49 makes it black.
            const double shade = std::fmod(rr * 7.31, 1.0);
            cairo_set_source_rgba(cr, shade > 0.5 ? 1 : 0, shade > 0.5 ? 1 : 0, shade > 0.5 ? 1 : 0, 0.06);
            cairo_stroke(cr);
        }
    }
    cairo_arc(cr, cx, cy, tr, 0, 2 * M_PI);
    cairo_set_line_width(cr, std::max(0.6, r * 0.03));
    setRgb(cr, topEdge, 0.8);
    cairo_stroke(cr);
    // Pointer.
    const double ca = std::cos(angle), sa = std::sin(angle);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Dot has a short mark across the edge of the cap instead of a long pointer, from 0.78 * 0.88
    // = 0.69 r out to 0.99 r. The early return keeps the long pointer below from being drawn over
    // it.
    if (look == KnobLook::Dot) {
        cairo_move_to(cr, cx + ca * tr * 0.88, cy + sa * tr * 0.88);
        cairo_line_to(cr, cx + ca * r * 0.99, cy + sa * r * 0.99);
        cairo_set_line_width(cr, r * 0.07);
        setRgb(cr, line);
        cairo_stroke(cr);
        return;
    }
    const double from = look == KnobLook::Ivory ? 0.18 : 0.3;
    const double to = lineOnSkirt ? 0.97 : 0.9;
    // A wider dark line goes down first and the pointer is drawn over it, leaving a border of
    // (0.11 - 0.075) / 2 = 0.0175 r on both sides. Ivory has a dark pointer on a pale cap, so its
    // border is much fainter.
    cairo_set_line_width(cr, r * 0.11);
    cairo_move_to(cr, cx + ca * r * from, cy + sa * r * from);
    cairo_line_to(cr, cx + ca * r * to, cy + sa * r * to);
    cairo_set_source_rgba(cr, 0, 0, 0, look == KnobLook::Ivory ? 0.15 : 0.45);
    cairo_stroke(cr);
    cairo_set_line_width(cr, r * 0.075);
    cairo_move_to(cr, cx + ca * r * from, cy + sa * r * from);
    cairo_line_to(cr, cx + ca * r * to, cy + sa * r * to);
    setRgb(cr, line);
    cairo_stroke(cr);
}

// Lays the light over a face that is already painted, or onto an empty canvas as a separate
// overlay. It uses translucent black and white alone, so it suits each knob look; it must come
// after paintKnobFace, which would otherwise cover it.
void paintKnobLight(cairo_t* cr, double cx, double cy, double r)
{
    // Key light from the upper left, falling off to the lower right.
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    // The gradient runs corner to corner of the bounding square, so the circle meets just the part
    // from about 0.15 to 0.85. The strongest light inside it is therefore about 0.24 and the
    // deepest shade about 0.28, not the 0.34 and 0.42 of the end stops.
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.34);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.42);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Specular spot and rim light.
    p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, 0, cx - r * 0.35, cy - r * 0.4, r * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The arc runs from 189 to 279 degrees, from the left edge to just past the top. Its radius is
    // pulled in by at least half the line width, so the stroke stays inside the knob's outline.
    cairo_arc(cr, cx, cy, r - std::max(0.5, r * 0.03), M_PI * 1.05, M_PI * 1.55);
    cairo_set_line_width(cr, std::max(0.8, r * 0.05));
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_stroke(cr);
}

namespace {

// Splits a knob into layers: a still back with recess and scale, a face to be turned, a still
// light overlay and a shadow. Because the layers share the same centre and proportions, a change
// to c, r or kFaceShare must reach them all, or they no longer line up.
void writeKnobs(Writer& w)
{
    for (const KnobType& k : kKnobs) {
        const int s = k.size;
        // A 64 pixel knob gets c = 32 and r = 21.76. Its major ticks then end at 1.42 * 21.76 =
        // 30.9, which leaves about one pixel for half the line width.
        const double c = s / 2.0, r = s * kFaceShare;
        {
            Canvas back(s, s);
            // A recess in the panel and the printed scale.
            cairo_pattern_t* p = cairo_pattern_create_radial(c, c, r * 0.9, c, c, r * 1.16);
            cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.55);
            cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
            cairo_arc(back.cr(), c, c, r * 1.16, 0, 2 * M_PI);
            cairo_set_source(back.cr(), p);
            cairo_fill(back.cr());
            cairo_pattern_destroy(p);
            // Knobs below 48 pixels get 7 ticks in place of 11, which are types 3 (32 pixels) and
            // 6 (40 pixels). Both counts are odd, so a middle tick exists.
            paintKnobScale(back.cr(), c, c, r, s >= 48 ? 11 : 7, k.darkScale ? hex(0x16161a) : cream);
            w.png(num("knob_back_%d.png", k.type), back);
        }
        {
            // The face is drawn at twice the size, with centre s and radius 2 r on a square of 2
            // s, so more detail is left when it is turned and scaled down. Its pointer rests at
            // the minimum, 135 degrees, and not straight up, so rotation has to be counted from
            // there.
            Canvas rot(2 * s, 2 * s);
            paintKnobFace(rot.cr(), s, s, 2 * r, k.look, pointerAngle(0.0));
            w.png(num("knob_rotate_%d.png", k.type), rot);
        }
        {
            Canvas over(s, s);
            paintKnobLight(over.cr(), c, c, r);
            w.png(num("knob_overlay_%d.png", k.type), over);
        }
        {
            // The shadow is drawn centred here, whereas paintStripKnob builds the offset into its
            // picture. It ends at 1.22 * 0.34 = 0.415 of the width, so a shift of a sixteenth
            // (0.0625) brings it to 0.477, still short of the edge at 0.5.
            Canvas shadow(s, s);
            // The control moves it right and down by a sixteenth of the width.
            paintKnobShadow(shadow.cr(), c, c, r, 0.6);
            w.png(num("knob_rotateshadow_%d.png", k.type), shadow);
        }
        if (k.handle) {
            // Integer division: the 56 pixel knob of type 5 gets a marker of 11 pixels. Its centre
            // is computed as 11 / 2.0 = 5.5, so the lamp sits exactly in the middle despite the
            // odd size.
            const int hs = s / 5;
            for (int lit = 0; lit < 2; ++lit) {
                Canvas handle(hs, hs);
                led(handle.cr(), hs / 2.0, hs / 2.0, hs * 0.26, amber, lit == 1);
                w.png(num(lit ? "knob_handle_max_%d.png" : "knob_handle_min_%d.png", k.type), handle);
            }
        }
    }
}

// A whole knob as the film strip control shows it: shadow, face, light.
void paintStripKnob(cairo_t* cr, double cx, double cy, double r, KnobLook look, double coeff)
{
    // The shift is part of the picture, since a strip frame has no separate shadow layer.
    // Downwards the shadow reaches 1.22 r + 0.16 r = 1.38 r, or 26.3 pixels of the 28 available in
    // a 56 pixel frame. A larger shift could spill into the next frame, as nothing clips it.
    paintKnobShadow(cr, cx + r * 0.12, cy + r * 0.16, r, 0.55);
    paintKnobFace(cr, cx, cy, r, look, pointerAngle(coeff));
    // The clip must be undone for the next frame. Cairo intersects clips, so without the restore
    // the circle of frame 1 would be cut with that of frame 0, which it does not touch, and
    // nothing more would be drawn on the strip.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_clip(cr);
    paintKnobLight(cr, cx, cy, r);
    cairo_restore(cr);
}

void writeFilmStrips(Writer& w)
{
    // One strip to make: type names the file, size is the side of a square frame, and qgf asks for
    // a second copy of the strip in that format.
    struct Strip
    {
        int type, size, frames;
        KnobLook look;
        bool qgf;
    };
    const Strip strips[] = {{10, kAmpStripFace, 64, KnobLook::Amp, false},
                            {11, 56, 64, KnobLook::Ivory, true},
                            {34, 32, 64, KnobLook::Rack, false}};
    // The knob of a 56-pixel square; type 10's taller face keeps it at the
    // top and leaves the label the room the plate's captions have.
    auto knobCentre = [](int size) { return std::min(size, 56) / 2.0; };
    for (const Strip& s : strips) {
        // Frames are stacked top to bottom without gaps, so frame f starts at y = size * f. Type
        // 11 becomes 56 by 3584 pixels.
        Canvas strip(s.size, s.size * s.frames);
        // Faces larger than 56 pixels still get the knob of a 56 pixel one, r = 19.04. This limit
        // must match the one in knobCentre, or the knob leaves its centre. Type 34 stays below it
        // with r = 10.88.
        const double r = std::min(s.size, 56) * kFaceShare;
        // Dividing by frames - 1 puts the minimum on the first frame and the maximum on the last.
        // With 64 frames no frame stands exactly at the middle: frame 31 is at 0.492 and frame 32
        // at 0.508.
        for (int f = 0; f < s.frames; ++f)
            paintStripKnob(strip.cr(), s.size / 2.0, s.size * f + knobCentre(s.size), r, s.look,
                           static_cast<double>(f) / (s.frames - 1));
        w.png(num("filmstrip_%d.png", s.type), strip);
        if (s.qgf) {
            // Encoded from the strip's own PNG bytes, so both files hold the same picture. An
            // empty result means the conversion failed; the .qgf is then left out without a
            // message while the PNG has already been handed over.
            const std::vector<unsigned char> q = encodeQgf(strip.png());
            if (!q.empty())
                w.raw(num("filmstrip_%d.qgf", s.type), q, strip.width(), strip.height());
        }
    }
    // Backgrounds: the type's own (a numbered scale) and the decade ones.
    auto scaleBack = [&knobCentre](int size, bool numbered, Rgb ink) {
        // The centre and radius repeat those of the strip frames, so the scale fits round the knob
        // drawn over it. The numbered form means 11 ticks and two end dots; no digits are drawn.
        // The caller gets ownership, and the temporary lives until the w.png call that uses it is
        // done.
        auto c = std::make_unique<Canvas>(size, size);
        const double m = size / 2.0, my = knobCentre(size), r = std::min(size, 56) * kFaceShare;
        cairo_pattern_t* p = cairo_pattern_create_radial(m, my, r * 0.9, m, my, r * 1.16);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.5);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
        cairo_arc(c->cr(), m, my, r * 1.16, 0, 2 * M_PI);
        cairo_set_source(c->cr(), p);
        cairo_fill(c->cr());
        cairo_pattern_destroy(p);
        paintKnobScale(c->cr(), m, my, r, numbered ? 11 : 7, ink);
        if (numbered) {
            // Dots beyond the ends mark minimum and maximum.
            for (double e : {0.0, 1.0}) {
                // The dots sit at 1.47 r, a little outside the major ticks, which end at 1.42 r.
                // As they lie on the diagonals, they are just 1.04 r from the centre across and
                // down, well within the square.
                const double a = pointerAngle(e);
                cairo_arc(c->cr(), m + std::cos(a) * r * 1.47, my + std::sin(a) * r * 1.47, std::min(size, 56) * 0.025, 0,
                          2 * M_PI);
                setRgb(c->cr(), amber);
                cairo_fill(c->cr());
            }
        }
        return c;
    };
    // Type 10 sits on the light amplifier plates, the decades on dark faces.
    w.png("filmstrip_10_b.png", *scaleBack(kAmpStripFace, true, hex(0x16161a)));
    // These two must have the frame sizes of the strips they go behind: 56 as type 11 and 32 as
    // type 34.
    w.png("filmstrip_1x_b.png", *scaleBack(56, false, cream));
    w.png("filmstrip_3x_b.png", *scaleBack(32, false, cream));
}

// The perspective housing of the small buttons: eight views across the
// panel, released then pressed, each 16 x 16.
void writePerspectiveHousing(Writer& w)
{
    // Here half is the number of views per state, not half the size. The strip is 16 by 256
    // pixels, with the eight released views first and the eight pressed ones below them.
    const int size = 16, half = 8;
    Canvas strip(size, size * half * 2);
    cairo_t* cr = strip.cr();
    for (int pressed = 0; pressed < 2; ++pressed)
        for (int k = 0; k < half; ++k) {
            // The top of the current frame. The fourth pressed view (pressed 1, k 3) is frame 11
            // and starts at y = 176. Gradients are built anew for each frame because their
            // coordinates are those of the whole strip.
            const double y0 = size * (pressed * half + k);
            // Seen from the left, the bore's right wall shows, and so on.
            const double lean = (static_cast<double>(k) / (half - 1) - 0.5) * 2.0;
            roundRect(cr, 0.5, y0 + 0.5, size - 1, size - 1, 3);
            cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y0 + size);
            cairo_pattern_add_color_stop_rgb(p, 0, 0.05, 0.05, 0.06);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.2, 0.21, 0.23);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            // Pressed views look deeper: the bore is shifted sideways by up to 0.8 pixels against
            // 0.5 when released, opposite to the lean, and also sits slightly lower.
            const double depth = pressed ? 1.6 : 1.0;
            roundRect(cr, 1.5 - lean * depth * 0.5 + (lean < 0 ? 0 : 0), y0 + 1.5 + depth * 0.4,
                      size - 3 + std::fabs(lean) * 0.0, size - 3, 2.5);
            cairo_set_source_rgba(cr, 0, 0, 0, pressed ? 0.8 : 0.6);
            cairo_fill(cr);
            // The lit wall on the side that faces the viewer.
            const double wallX = lean < 0 ? size - 2.0 : 1.0;
            cairo_rectangle(cr, wallX, y0 + 2, 1.0, size - 4);
            // The wall gets brighter the more the view is turned, from about 0.13 in the middle
            // views to 0.28 at both ends.
            cairo_set_source_rgba(cr, 1, 1, 1, 0.1 + 0.18 * std::fabs(lean));
            cairo_fill(cr);
            roundRect(cr, 0.5, y0 + 0.5, size - 1, size - 1, 3);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
            cairo_stroke(cr);
        }
    w.png("filmstrip_100.png", strip);
}

// A square key cap with an icon, drawn at any size (caps at 4x).
void paintKeyCap(cairo_t* cr, double x, double y, double s, Icon icon, bool on)
{
    // Measures here are shares of s, so one routine serves the 15 pixel key, the 52 pixel
    // perspective cap and the 60 pixel category button.
    const double rad = s * 0.16;
    roundRect(cr, x, y + s * 0.04, s, s * 0.96, rad);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    // A pressed cap drops by 3 percent of its side. The icon's centre below adds the same inset,
    // so cap and icon move together, while the dark base stays where it is.
    const double inset = on ? s * 0.03 : 0;
    roundRect(cr, x + s * 0.03, y + s * 0.02 + inset, s * 0.94, s * 0.9, rad);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + s);
    const Rgb top = on ? hex(0x4a4c52) : hex(0x5a5d63), bottom = on ? hex(0x222326) : hex(0x2b2d31);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The path is kept so that the stroke below can draw the cap's edge without building the
    // rounded rectangle again.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, std::max(0.6, s * 0.03));
    cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.12 : 0.22);
    cairo_stroke(cr);
    const double cx = x + s / 2, cy = y + s * 0.47 + inset;
    if (on) {
        // The glow is drawn before the icon and fades to nothing at 0.45 s; drawn after, it would
        // tint the icon's strokes.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s * 0.45);
        cairo_pattern_add_color_stop_rgba(g, 0, amber.r, amber.g, amber.b, 0.35);
        cairo_pattern_add_color_stop_rgba(g, 1, amber.r, amber.g, amber.b, 0);
        cairo_arc(cr, cx, cy, s * 0.45, 0, 2 * M_PI);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // The lower limit of one pixel keeps thin lines visible on very small caps. At the sizes used
    // here the share decides: 15 * 0.085 = 1.3 pixels and 52 * 0.085 = 4.4.
    paintIcon(cr, icon, cx, cy, s * 0.56, on ? amber : hex(0xb9bcc1), std::max(1.0, s * 0.085));
}

// Ties one icon to its number in two separate series, the flat push buttons and the perspective
// ones. The numbers need not agree: Power is 84 in one and 1 in the other.
struct SmallButton
{
    int pushType, perspectiveType;
    Icon icon;
};
const SmallButton kSmallButtons[] = {
    {84, 1, Icon::Power}, {85, 6, Icon::Wrench}, {80, 7, Icon::Stereo},
    {95, 95, Icon::Normalize}, {81, 8, Icon::Load}, {82, 9, Icon::Save},
};

// A rectangular panel key with an LED window (radio sets and switches).
void paintPanelKey(cairo_t* cr, double w, double h, bool on, bool ledOn)
{
    roundRect(cr, 0.5, 1.5, w - 1, h - 2, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    // The pressed state moves the face and LED window down by one pixel; the window's light is a
    // separate argument. For a height of 20 the face covers 0.5 to 18 released and 1.5 to 19
    // pressed, so it stays above the base's lower edge at 19.5.
    const double dy = on ? 1 : 0;
    roundRect(cr, 1, 0.5 + dy, w - 2, h - 2.5, 3);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, on ? 0.27 : 0.36, on ? 0.28 : 0.37, on ? 0.3 : 0.4);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.13, 0.135, 0.15);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_stroke(cr);
    roundRect(cr, w / 2 - w * 0.28, 3.5 + dy, w * 0.56, 3, 1.5);
    // The window's outline from the line above is still the current path, and whichever branch
    // runs fills it. A path added in between would be filled with it.
    if (ledOn) {
        setRgb(cr, amber);
        cairo_fill(cr);
        // The light fades out at 0.45 of the width. On the 40 pixel key that is 18 pixels from a
        // centre 20 pixels from either side, so the left and right edges stay unlit.
        cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, 5 + dy, 0, w / 2, 5 + dy, w * 0.45);
        cairo_pattern_add_color_stop_rgba(g, 0, amber.r, amber.g, amber.b, 0.35);
        cairo_pattern_add_color_stop_rgba(g, 1, amber.r, amber.g, amber.b, 0);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else {
        setRgb(cr, amberDim);
        cairo_fill(cr);
    }
}

void paintFootswitch(cairo_t* cr, double s, bool on)
{
    const double c = s / 2;
    cairo_arc(cr, c, c + 1, s * 0.46, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    // Hex nut, then the chrome plunger.
    cairo_new_path(cr);
    // No cairo_move_to is needed, because a line added to an empty path just sets its starting
    // point; this is why the path is cleared first. Corners fall at 30, 90, 150 degrees and so on,
    // giving points at top and bottom and flat sides left and right.
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 6 + i * M_PI / 3;
        cairo_line_to(cr, c + std::cos(a) * s * 0.45, c + std::sin(a) * s * 0.45);
    }
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, s, s);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.86, 0.88);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.35, 0.36, 0.38);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A smaller plunger suggests that it is pushed in: 9.7 pixels of radius against 10.8 on the 36
    // pixel switch. The gradient's bright point lies half a radius from the centre at the upper
    // left, inside the outer circle, so the whole disc is covered.
    const double r = s * (on ? 0.27 : 0.3);
    p = cairo_pattern_create_radial(c - r * 0.3, c - r * 0.4, 0, c, c, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.7, 0.72, 0.75);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.31, 0.33);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (on)
        led(cr, c, c, s * 0.07, red, true);
}

void writeButtons(Writer& w)
{
    // Each entry gives four images: a 16 pixel key and a 64 pixel cap, both released and pressed.
    // The large cap is 52 pixels wide with 6 pixels of empty border on each side, the key 15 with
    // half a pixel.
    for (const SmallButton& b : kSmallButtons) {
        for (int on = 0; on < 2; ++on) {
            Canvas key(16, 16);
            paintKeyCap(key.cr(), 0.5, 0.5, 15, b.icon, on == 1);
            w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", b.pushType), key);
            Canvas cap(64, 64);
            paintKeyCap(cap.cr(), 6, 6, 52, b.icon, on == 1);
            w.png(num(on ? "perspectivebutton_on_%d.png" : "perspectivebutton_off_%d.png", b.perspectiveType), cap);
        }
    }
    // For types 20 and 21 the pressed picture is also the lit one, so a single flag drives both.
    for (int on = 0; on < 2; ++on) {
        Canvas key(40, 20);
        paintPanelKey(key.cr(), 40, 20, on == 1, on == 1);
        w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", 20), key);
        Canvas foot(36, 36);
        paintFootswitch(foot.cr(), 36, on == 1);
        w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", 21), foot);
    }
    {
        // Only the released face: the button makes its pressed one itself.
        Canvas key(48, 20);
        paintPanelKey(key.cr(), 48, 20, false, false);
        w.png("pushbutton_off_22.png", key);
    }
    for (int on = 0; on < 2; ++on) {
        // The filler panel's insert button.
        Canvas b(176, 32);
        cairo_t* cr = b.cr();
        roundRect(cr, 1, 2, 174, 29, 6);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_fill(cr);
        // The face, the plus sign and the caption all add on to their y position, so the whole key
        // moves down by one pixel against its fixed shadow.
        roundRect(cr, 1.5, 1.5 + on, 173, 27, 6);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 32);
        cairo_pattern_add_color_stop_rgb(p, 0, on ? 0.25 : 0.33, on ? 0.26 : 0.34, on ? 0.28 : 0.37);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.12, 0.125, 0.14);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        cairo_set_line_width(cr, 1);
        setRgb(cr, on ? amber : hex(0x6a6e75), 0.8);
        cairo_stroke(cr);
        paintIcon(cr, Icon::Plus, 22, 15.5 + on, 14, amber, 2.4);
        setFont(cr, Face::Bold, 11);
        setRgb(cr, on ? amber : cream);
        textLeft(cr, 40, 20 + on, "INSERT MODULE");
        w.png(on ? "pushbutton_on_192.png" : "pushbutton_off_192.png", b);
    }
    const struct
    {
        int type;
        Icon icon;
    } selector[] = {{300, Icon::Up}, {301, Icon::Home}};
    // The LED window stays dim in both states of these keys; the pressed one is told apart by its
    // amber icon and the one pixel drop.
    for (const auto& s : selector)
        for (int on = 0; on < 2; ++on) {
            Canvas b(28, 24);
            paintPanelKey(b.cr(), 28, 24, on == 1, false);
            paintIcon(b.cr(), s.icon, 14, 13.5 + on, 11, on ? amber : cream, 1.6);
            w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", s.type), b);
        }
    // The module chooser's category buttons (64 x 64), numbered as the
    // stock's categories name them: 8 preamps ... 14 amps.
    const Icon categories[] = {Icon::Tube, Icon::Bolt, Icon::Speaker, Icon::Pedal, Icon::Wave, Icon::Meter,
                               Icon::AmpHead};
    // The position in the array sets the file number: Tube at 0 becomes 8 and AmpHead at 6 becomes
    // 14. Reordering the array gives the buttons other icons, and a new entry also needs a higher
    // loop limit. The numbers share the pushbutton names with the sets above, so they must not
    // overlap.
    for (int i = 0; i < 7; ++i)
        for (int on = 0; on < 2; ++on) {
            Canvas b(64, 64);
            paintKeyCap(b.cr(), 2, 2, 60, categories[i], on == 1);
            w.png(num(on ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png", 8 + i), b);
        }
}

void writeSliders(Writer& w)
{
    // Type 0 has a dark body and type 1 a light one. Two types, two ends and two directions give
    // eight images.
    for (int type = 0; type < 2; ++type) {
        const Rgb body = type == 0 ? hex(0x2e3035) : hex(0xb5b9bf);
        const Rgb body2 = type == 0 ? hex(0x121316) : hex(0x6d7177);
        for (int end = 0; end < 2; ++end) {
            // Vertical cap, 28 x 16: grooved fader cap; the top image has a lit index.
            Canvas v(28, 16);
            cairo_t* cr = v.cr();
            roundRect(cr, 1, 1.5, 26, 14, 2.5);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_fill(cr);
            roundRect(cr, 1, 0.5, 26, 13.5, 2.5);
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 16);
            cairo_pattern_add_color_stop_rgb(p, 0, body.r, body.g, body.b);
            cairo_pattern_add_color_stop_rgb(p, 1, body2.r, body2.g, body2.b);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            // A dark line with a pale one right under it reads as a groove cut into the cap. The
            // two grooves lie at 3.5 to 5.5 and 10.5 to 12.5, leaving room for the index line from
            // 6.5 to 8.5.
            for (int g = 0; g < 2; ++g) {
                cairo_rectangle(cr, 3, 3.5 + g * 7, 22, 1);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                cairo_fill(cr);
                cairo_rectangle(cr, 3, 4.5 + g * 7, 22, 1);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
                cairo_fill(cr);
            }
            cairo_rectangle(cr, 2, 6.5, 24, 2);
            // The top image gets the lit index. In the bottom image the index has to stand out
            // against the body, hence cream on the dark cap and near black on the light one.
            setRgb(cr, end == 0 ? amber : (type == 0 ? cream : hex(0x1a1a1a)));
            cairo_fill(cr);
            w.png(num(end == 0 ? "slider_%d_top.png" : "slider_%d_bottom.png", type), v);
            // Horizontal cap, 14 x 12.
            Canvas hcap(14, 12);
            // From here on cr points to the horizontal cap's context; the vertical cap has been
            // handed to the writer already.
            cr = hcap.cr();
            roundRect(cr, 0.5, 1, 13, 11, 2);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_fill(cr);
            roundRect(cr, 0.5, 0.5, 13, 10.5, 2);
            // The shading runs from left to right here, along the cap's direction of travel, as
            // the vertical cap's runs from top to bottom.
            p = cairo_pattern_create_linear(0, 0, 14, 0);
            cairo_pattern_add_color_stop_rgb(p, 0, body.r, body.g, body.b);
            cairo_pattern_add_color_stop_rgb(p, 1, body2.r, body2.g, body2.b);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            cairo_rectangle(cr, 6, 1.5, 2, 8.5);
            setRgb(cr, end == 0 ? amber : (type == 0 ? cream : hex(0x1a1a1a)));
            cairo_fill(cr);
            w.png(num(end == 0 ? "slider_%d_h_top.png" : "slider_%d_h_bottom.png", type), hcap);
        }
    }
}

// LED segment meters; green, then amber, then red towards the top.
void paintSegments(cairo_t* cr, int w, int h, bool vertical, bool lit)
{
    cairo_rectangle(cr, 0, 0, w, h);
    setRgb(cr, hex(0x0b0b0c));
    cairo_fill(cr);
    const int length = vertical ? h : w;
    // Three pixels of segment and one of gap. A length of 120 gives 30 segments, one of 100 gives
    // 25.
    const int step = 4;
    for (int i = 0; i * step + 1 < length; ++i) {
        // The colour depends on where the segment starts. At a length of 120, segments 0 to 20 are
        // green, 21 to 26 amber and 27 to 29 red; segment 21 starts at 84 / 120 = 0.7 exactly and
        // is therefore already amber.
        const double f = static_cast<double>(i * step) / length;
        Rgb c = f < 0.7 ? green : f < 0.88 ? amber : red;
        // Unlit segments keep a trace of their colour, so the zones can be told apart on a dark
        // bar too. Position and colour zones come from the same sums in both states, so a lit
        // image covers its dark partner exactly.
        if (!lit)
            c = mix(c, hex(0x101010), 0.2);
        // Vertical bars count from the bottom, since y grows downwards. At a height of 100 the
        // first segment covers 96 to 99 and the last 0 to 3.
        if (vertical)
            cairo_rectangle(cr, 1, h - 1 - (i * step + 3), w - 2, 3);
        else
            cairo_rectangle(cr, 1 + i * step, 1, 3, h - 2);
        setRgb(cr, c);
        cairo_fill(cr);
    }
}

void writeBarsAndLamps(Writer& w)
{
    // Horizontal bar: the max image grows from the left.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas bar(120, 8);
        paintSegments(bar.cr(), 120, 8, false, lit == 1);
        w.png(lit ? "progress_max_0.png" : "progress_min_0.png", bar);
    }
    // Vertical bar: the min image grows from the bottom as the value rises.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas bar(10, 100);
        paintSegments(bar.cr(), 10, 100, true, lit == 1);
        // The names are the reverse of those of the horizontal bar and the lamps: here the lit
        // picture is the min image and the dark one the max image. Making them alike would turn
        // the bar's display around.
        w.png(lit ? "progress_min_1.png" : "progress_max_1.png", bar);
    }
    // Lamps: min dark, max lit.
    const struct
    {
        int type, size;
        Rgb colour;
    } lamps[] = {{2, 14, amber}, {3, 10, red}, {4, 10, green}};
    for (const auto& l : lamps)
        for (int lit = 0; lit < 2; ++lit) {
            Canvas lamp(l.size, l.size);
            led(lamp.cr(), l.size / 2.0, l.size / 2.0, l.size * 0.3, l.colour, lit == 1);
            w.png(num(lit ? "progress_max_%d.png" : "progress_min_%d.png", l.type), lamp);
        }
    // Gain-reduction strip: amber from the left.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas bar(100, 6);
        cairo_rectangle(bar.cr(), 0, 0, 100, 6);
        setRgb(bar.cr(), hex(0x0b0b0c));
        cairo_fill(bar.cr());
        // Thirty-three segments of two pixels with a gap of one: the last starts at 1 + 32 * 3 =
        // 97 and ends at 99, leaving a pixel of border. The finer step and single colour are why
        // paintSegments is not used.
        for (int i = 0; i < 33; ++i) {
            cairo_rectangle(bar.cr(), 1 + i * 3, 1, 2, 4);
            setRgb(bar.cr(), lit ? amber : amberDim);
            cairo_fill(bar.cr());
        }
        w.png(lit ? "progress_max_5.png" : "progress_min_5.png", bar);
    }
}

void writeDropDownAndDisplays(Writer& w)
{
    {
        // Glass over the drop-down face; scaled to the control's size.
        Canvas over(256, 24);
        cairo_t* cr = over.cr();
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 24);
        // The stops at 0.48 and 0.5 are only half a pixel apart on this 24 pixel image, so the
        // light breaks off sharply at the middle, as a reflection on glass does, and the lower
        // half darkens slowly.
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.16);
        cairo_pattern_add_color_stop_rgba(p, 0.48, 1, 1, 1, 0.05);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 0, 0, 0, 0.0);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.2);
        cairo_rectangle(cr, 0, 0, 256, 24);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        w.png("graph_overlay_1.png", over);
    }
    // Fills an arrowhead of width s and height s / 2 centred on the given point. With s = 10 at
    // (6, 4) it spans 1 to 11 across and 1.5 to 6.5 down, which leaves the bottom row of the 12 by
    // 8 icon to the amber bar.
    auto triangle = [](cairo_t* cr, double cx, double cy, double s, bool down) {
        cairo_move_to(cr, cx - s / 2, cy + (down ? -s / 4 : s / 4));
        cairo_line_to(cr, cx + s / 2, cy + (down ? -s / 4 : s / 4));
        cairo_line_to(cr, cx, cy + (down ? s / 4 : -s / 4));
        cairo_close_path(cr);
        setRgb(cr, cream);
        cairo_fill(cr);
    };
    {
        Canvas icon(12, 8);
        triangle(icon.cr(), 6, 4, 10, true);
        cairo_rectangle(icon.cr(), 1, 7, 10, 1);
        setRgb(icon.cr(), amber);
        cairo_fill(icon.cr());
        w.png("graph_icon_1.png", icon);
        Canvas prev(8, 6);
        triangle(prev.cr(), 4, 3, 7, false);
        w.png("graph_icon_1b.png", prev);
        Canvas next(8, 6);
        triangle(next.cr(), 4, 3, 7, true);
        w.png("graph_icon_1c.png", next);
    }
    const struct
    {
        int type, w, h;
    } displays[] = {{1, 220, 48}, {2, 320, 100}};
    for (const auto& d : displays) {
        Canvas back(d.w, d.h);
        cairo_t* cr = back.cr();
        roundRect(cr, 0, 0, d.w, d.h, 5);
        setRgb(cr, hex(0x0a0a0b));
        cairo_fill(cr);
        // A backlit LCD: the display writes its rows in the memory DC's
        // default colour, black, so the screen is light.
        roundRect(cr, 3, 3, d.w - 6, d.h - 6, 3);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, d.h);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.80, 0.84, 0.66);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.66, 0.72, 0.52);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Inner shadow of the bezel and a faint pixel grid.
        roundRect(cr, 3.5, 3.5, d.w - 7, d.h - 7, 3);
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        cairo_stroke(cr);
        // Darkens every second pixel row of the screen by a very small amount. The grid is part of
        // the background image, so text written later is not dimmed by it.
        for (int y = 5; y < d.h - 4; y += 2) {
            cairo_rectangle(cr, 4, y, d.w - 8, 1);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
            cairo_fill(cr);
        }
        w.png(num("textdisplay_background_%d.png", d.type), back);
        // The reflection is a separate image, transparent outside a slanted area at the upper
        // left. On the 220 by 48 display its top edge ends at x = 154 and its lower edge at x =
        // 99, 21.6 pixels down.
        Canvas glass(d.w, d.h);
        cr = glass.cr();
        cairo_move_to(cr, 3, 3);
        cairo_line_to(cr, d.w * 0.7, 3);
        cairo_line_to(cr, d.w * 0.45, d.h * 0.45);
        cairo_line_to(cr, 3, d.h * 0.45);
        cairo_close_path(cr);
        p = cairo_pattern_create_linear(0, 0, 0, d.h * 0.45);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.14);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.02);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        w.png(num("textdisplay_highlight_%d.png", d.type), glass);
    }
    {
        // Graph pictures: a soft light over plots, and the point marker.
        Canvas hi(256, 128);
        // The bright spot lies off centre at the upper left, while the outer circle is centred on
        // the picture. The corners are 143 pixels from that centre and the circle's radius is 170,
        // so the gradient covers the whole picture.
        cairo_pattern_t* p = cairo_pattern_create_radial(90, 20, 10, 128, 64, 170);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.85, 0.65);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.1, 0.08, 0.06);
        cairo_rectangle(hi.cr(), 0, 0, 256, 128);
        cairo_set_source(hi.cr(), p);
        cairo_fill(hi.cr());
        cairo_pattern_destroy(p);
        w.jpeg("graph_highlight_1.jpg", hi);
        Canvas circle(11, 11);
        // JPEG has no transparency, so the marker needs an opaque ground, painted before the ring.
        cairo_rectangle(circle.cr(), 0, 0, 11, 11);
        setRgb(circle.cr(), hex(0x101010));
        cairo_fill(circle.cr());
        cairo_arc(circle.cr(), 5.5, 5.5, 3.6, 0, 2 * M_PI);
        cairo_set_line_width(circle.cr(), 1.6);
        setRgb(circle.cr(), amber);
        cairo_stroke(circle.cr());
        w.jpeg("graph_circle_1.jpg", circle);
    }
}

} // namespace

// Draws an icon in a box of side s centred on (cx, cy); lw is in the same units and does not scale
// with s. Save and restore keep colour, width, caps and joins from leaking to the caller, but they
// do not cover the path, so each case has to end by stroking or filling what it built. A leftover
// point would be joined by a line to the next cairo_arc.
void paintIcon(cairo_t* cr, Icon icon, double cx, double cy, double s, Rgb colour, double lw)
{
    cairo_save(cr);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRgb(cr, colour);
    const double h = s / 2;
    switch (icon) {
    case Icon::Power:
        // The ring is open for 0.7 radians on either side of the top, a gap of about 80 degrees in
        // which the vertical bar stands.
        cairo_arc(cr, cx, cy + h * 0.1, h * 0.72, -M_PI / 2 + 0.7, 1.5 * M_PI - 0.7);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy - h * 0.85);
        cairo_line_to(cr, cx, cy + h * 0.05);
        cairo_stroke(cr);
        break;
    case Icon::Wrench:
        cairo_move_to(cr, cx - h * 0.7, cy + h * 0.7);
        cairo_line_to(cr, cx + h * 0.15, cy - h * 0.15);
        cairo_stroke(cr);
        // The arc runs from 171 to 459 degrees and leaves open 99 to 171, the lower left side,
        // where the handle comes in.
        cairo_arc(cr, cx + h * 0.35, cy - h * 0.35, h * 0.42, M_PI * 0.95, M_PI * 2.55);
        cairo_stroke(cr);
        break;
    case Icon::Stereo:
        cairo_arc(cr, cx - h * 0.35, cy, h * 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx + h * 0.35, cy, h * 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case Icon::Load:
    case Icon::Save: {
        // As the header's import and export: loading brings the arrow down
        // into the tray, saving takes it up out of it.
        const bool down = icon == Icon::Load;
        cairo_move_to(cr, cx - h * 0.8, cy + h * 0.25);
        cairo_line_to(cr, cx - h * 0.8, cy + h * 0.8);
        cairo_line_to(cr, cx + h * 0.8, cy + h * 0.8);
        cairo_line_to(cr, cx + h * 0.8, cy + h * 0.25);
        cairo_stroke(cr);
        // Load and Save share the tray and differ in which end of the shaft is the tip. For Load
        // the tip is the lower end and d = -1 puts the barbs above it; for Save the tip is the
        // upper end and the barbs hang below.
        const double tip = down ? cy + h * 0.35 : cy - h * 0.85, tail = down ? cy - h * 0.85 : cy + h * 0.35;
        cairo_move_to(cr, cx, tail);
        cairo_line_to(cr, cx, tip);
        cairo_stroke(cr);
        const double d = down ? -1 : 1;
        cairo_move_to(cr, cx - h * 0.4, tip + d * h * 0.4);
        cairo_line_to(cr, cx, tip);
        cairo_line_to(cr, cx + h * 0.4, tip + d * h * 0.4);
        cairo_stroke(cr);
        break;
    }
    case Icon::Normalize:
        // The two passes draw mirrored chevrons, one pointing up and one pointing down, away from
        // the middle line.
        for (double d : {-1.0, 1.0}) {
            cairo_move_to(cr, cx - h * 0.45, cy + d * h * 0.35);
            cairo_line_to(cr, cx, cy + d * h * 0.8);
            cairo_line_to(cr, cx + h * 0.45, cy + d * h * 0.35);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, cx - h * 0.8, cy);
        cairo_line_to(cr, cx + h * 0.8, cy);
        cairo_stroke(cr);
        break;
    case Icon::Up:
        cairo_move_to(cr, cx, cy + h * 0.8);
        cairo_line_to(cr, cx, cy - h * 0.7);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - h * 0.6, cy - h * 0.1);
        cairo_line_to(cr, cx, cy - h * 0.75);
        cairo_line_to(cr, cx + h * 0.6, cy - h * 0.1);
        cairo_stroke(cr);
        break;
    case Icon::Home:
        cairo_move_to(cr, cx - h * 0.85, cy - h * 0.05);
        cairo_line_to(cr, cx, cy - h * 0.85);
        cairo_line_to(cr, cx + h * 0.85, cy - h * 0.05);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - h * 0.55, cy - h * 0.2);
        cairo_line_to(cr, cx - h * 0.55, cy + h * 0.8);
        cairo_line_to(cr, cx + h * 0.55, cy + h * 0.8);
        cairo_line_to(cr, cx + h * 0.55, cy - h * 0.2);
        cairo_stroke(cr);
        break;
    case Icon::Plus:
        cairo_move_to(cr, cx - h * 0.8, cy);
        cairo_line_to(cr, cx + h * 0.8, cy);
        cairo_move_to(cr, cx, cy - h * 0.8);
        cairo_line_to(cr, cx, cy + h * 0.8);
        cairo_stroke(cr);
        break;
    case Icon::Tube:
        // The corner radius is half the width, so both ends become half circles. The glass ends at
        // 0.6 h below the centre, which is where the two pins start.
        roundRect(cr, cx - h * 0.45, cy - h * 0.9, h * 0.9, h * 1.5, h * 0.45);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - h * 0.2, cy + h * 0.1);
        cairo_line_to(cr, cx + h * 0.2, cy + h * 0.1);
        cairo_move_to(cr, cx - h * 0.25, cy + h * 0.6);
        cairo_line_to(cr, cx - h * 0.25, cy + h * 0.95);
        cairo_move_to(cr, cx + h * 0.25, cy + h * 0.6);
        cairo_line_to(cr, cx + h * 0.25, cy + h * 0.95);
        cairo_stroke(cr);
        break;
    case Icon::Wave:
        cairo_move_to(cr, cx - h * 0.9, cy);
        for (int i = 0; i <= 24; ++i) {
            const double t = i / 24.0;
            // Two full periods over the width, with the height falling from 0.5 h to 0.25 h. The
            // minus sign makes the curve rise first, as y grows downwards. At i = 0 the point
            // equals the starting point set above.
            cairo_line_to(cr, cx - h * 0.9 + t * h * 1.8, cy - std::sin(t * 4 * M_PI) * h * 0.5 * (1 - t * 0.5));
        }
        cairo_stroke(cr);
        break;
    case Icon::Bolt:
        cairo_move_to(cr, cx + h * 0.2, cy - h * 0.9);
        cairo_line_to(cr, cx - h * 0.45, cy + h * 0.1);
        cairo_line_to(cr, cx + h * 0.05, cy + h * 0.1);
        cairo_line_to(cr, cx - h * 0.2, cy + h * 0.9);
        cairo_line_to(cr, cx + h * 0.45, cy - h * 0.15);
        cairo_line_to(cr, cx - h * 0.05, cy - h * 0.15);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    case Icon::Speaker:
        cairo_arc(cr, cx, cy, h * 0.85, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, h * 0.3, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case Icon::AmpHead:
        roundRect(cr, cx - h * 0.9, cy - h * 0.6, h * 1.8, h * 1.2, h * 0.12);
        cairo_stroke(cr);
        // The arcs are chained without a cairo_move_to, so cairo joins them by lines. These run
        // along the dots' shared centre line and enclose no area, so the fill does not show them;
        // a stroke would, and so would dots at different heights.
        for (int i = 0; i < 4; ++i)
            cairo_arc(cr, cx - h * 0.54 + i * h * 0.36, cy + h * 0.18, h * 0.08, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, cx - h * 0.7, cy - h * 0.25);
        cairo_line_to(cr, cx + h * 0.7, cy - h * 0.25);
        cairo_stroke(cr);
        break;
    case Icon::Pedal:
        roundRect(cr, cx - h * 0.6, cy - h * 0.9, h * 1.2, h * 1.8, h * 0.15);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy + h * 0.4, h * 0.22, 0, 2 * M_PI);
        cairo_stroke(cr);
        // As with the amplifier's dots, the two lamps share one path and one height, so the line
        // joining them vanishes in the fill.
        cairo_arc(cr, cx - h * 0.25, cy - h * 0.45, h * 0.12, 0, 2 * M_PI);
        cairo_arc(cr, cx + h * 0.25, cy - h * 0.45, h * 0.12, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Icon::Meter:
        // The scale is an arc from 207 to 333 degrees about a pivot below the centre. The needle
        // starts at the same pivot and is 0.83 h long, so it ends just short of the scale at 0.9
        // h.
        cairo_arc(cr, cx, cy + h * 0.5, h * 0.9, M_PI * 1.15, M_PI * 1.85);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy + h * 0.5);
        cairo_line_to(cr, cx + h * 0.35, cy - h * 0.25);
        cairo_stroke(cr);
        break;
    }
    cairo_restore(cr);
}

// The entry point for the control images. The writers paint on canvases of their own and have just
// w in common; none reads what another drew, so a new set can be added as a further call.
void writeControls(Writer& w)
{
    writeKnobs(w);
    writeFilmStrips(w);
    writePerspectiveHousing(w);
    writeButtons(w);
    writeSliders(w);
    writeBarsAndLamps(w);
    writeDropDownAndDisplays(w);
}

// Decodes PNG bytes into a wxImage and passes it to the encoder. A failure in either step gives an
// empty vector, which callers must check before writing. The PNG handler is registered once if
// none is present; wxImage then owns it, so it must not be deleted here.
std::vector<unsigned char> encodeQgf(const std::vector<unsigned char>& png)
{
    // The bitmap loader's own writer, so that both sides share one scheme.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // The stream reads straight from the caller's buffer without copying it, so png must stay
    // unchanged until the image is loaded.
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image;
    {
        // Silences wxWidgets' own log messages for the decoding alone; the surrounding block ends
        // its life before the encoder runs, so logging is back by then.
        wxLogNull quiet;
        if (!image.LoadFile(in, wxBITMAP_TYPE_PNG))
            return {};
    }
    std::vector<unsigned char> out;
    if (!kvnQgfEncode(image, out))
        return {};
    return out;
}

} // namespace kvnskin
