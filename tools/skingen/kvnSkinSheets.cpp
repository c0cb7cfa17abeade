// Review sheets: the written skin files composed the way the controls will
// compose them (knobs turned, film-strip frames picked, panels with their
// controls in place), so a person can judge the look at 100 %.
#include "kvnSkinGen.h"
#include "kvnSkinInternal.h"
#include "kwxAtomicWrite.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace kvnskin {

using namespace palette;

namespace {

// Composes pictures from a skin folder into larger PNG sheets for judging by eye. Images loads
// each picture once and lends its surface to the compose functions, which imitate how knobs, film
// strips and perspective buttons look at a given setting. The sheet functions place those and
// plain pictures on a Canvas, and save writes the result and records its path. writeSheets runs
// them in a fixed order, because the detail sheet reads back PNG files that the knob and panel
// sheets have just written. A required picture that cannot be read ends the run with an exception.
class Images
{
public:
    explicit Images(std::string folder) : dir(std::move(folder)) {}
    ~Images()
    {
        // The cache owns the surfaces, so a pointer from get is good only while this object lives
        // and must not be destroyed by the caller. Pass Images by reference, as the functions here
        // do: a copy would release the same surfaces a second time.
        for (auto& [name, s] : cache)
            if (s != nullptr)
                cairo_surface_destroy(s);
    }
    cairo_surface_t* get(const std::string& name)
    {
        auto it = cache.find(name);
        if (it != cache.end())
            return it->second;
        // A failed load throws before anything is stored, so the cache holds no null entry and a
        // later request for the same name tries the disk again.
        cairo_surface_t* s = loadImage(dir + "/" + name);
        if (s == nullptr)
            throw std::runtime_error("sheet: cannot read " + dir + "/" + name);
        cache[name] = s;
        return s;
    }
    int width(const std::string& n) { return cairo_image_surface_get_width(get(n)); }
    int height(const std::string& n) { return cairo_image_surface_get_height(get(n)); }

private:
    std::string dir;
    std::map<std::string, cairo_surface_t*> cache;
};

std::string num(const char* format, int n)
{
    // The format must contain exactly one %d and nothing else that takes an argument. Text beyond
    // 95 characters is cut off rather than overrunning the buffer.
    char b[96];
    std::snprintf(b, sizeof b, format, n);
    return b;
}

void blit(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha = 1.0)
{
    // The offset is in the current user space, so any scale or rotation in force applies to it.
    // The paint covers the whole clip region, but outside the picture the source is transparent;
    // callers set a clip to show only part of a picture.
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint_with_alpha(cr, alpha);
}

void caption(cairo_t* cr, double x, double y, const std::string& text)
{
    setFont(cr, Face::Sans, 11);
    setRgb(cr, hex(0xb0b4ba));
    textLeft(cr, x, y, text);
}

void heading(cairo_t* cr, double x, double y, const std::string& text)
{
    setFont(cr, Face::Bold, 14);
    setRgb(cr, cream);
    textLeft(cr, x, y, text);
}

// A knob as the control composes it: back (enabled only), the turning shadow
// moved by a sixteenth, the face at half size, the overlay on the face only.
void composeKnob(cairo_t* cr, Images& img, int type, double x, double y, double coeff, bool enabled)
{
    const std::string t = std::to_string(type);
    // The back's width sets the size of every layer, so the back is loaded even for a disabled
    // knob that does not show it.
    const int s = img.width("knob_back_" + t + ".png");
    const double alpha = enabled ? 1.0 : 0.33;
    // A coefficient of 0 to 1 becomes 0 to 270 degrees, clockwise because y grows downwards: 0.5
    // gives 135 degrees.
    const double turn = coeff * 1.5 * M_PI;
    if (enabled)
        blit(cr, img.get("knob_back_" + t + ".png"), x, y);
    Canvas face(s, s);
    cairo_t* f = face.cr();
    cairo_save(f);
    // The shift by a sixteenth comes before the rotation, so the shadow always falls to the lower
    // right while its shape turns. With s = 64 the picture's middle lands on 36, 36 instead of 32,
    // 32.
    cairo_translate(f, s / 2.0 + s / 16.0, s / 2.0 + s / 16.0);
    cairo_rotate(f, turn);
    cairo_translate(f, -s / 2.0, -s / 2.0);
    blit(f, img.get("knob_rotateshadow_" + t + ".png"), 0, 0);
    cairo_restore(f);
    Canvas cap(s, s);
    cairo_t* c = cap.cr();
    cairo_translate(c, s / 2.0, s / 2.0);
    cairo_rotate(c, turn);
    cairo_scale(c, 0.5, 0.5);
    // The face picture is expected at twice the knob size. For s = 64 a 128 px picture spans -64
    // to 64, is halved to -32 to 32, and the translation to the centre brings it to 0 to 64.
    cairo_set_source_surface(c, img.get("knob_rotate_" + t + ".png"), -s, -s);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint(c);
    // Dropping the rotation keeps the overlay still while the face turns beneath it. ATOP then
    // leaves the alpha of the cap unchanged, so the overlay cannot spill past the edge of the
    // face.
    cairo_identity_matrix(c);
    cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
    blit(c, img.get("knob_overlay_" + t + ".png"), 0, 0);
    cairo_set_operator(f, CAIRO_OPERATOR_OVER);
    blit(f, cap.surface(), 0, 0);
    {
        const std::string hmin = "knob_handle_min_" + t + ".png", hmax = "knob_handle_max_" + t + ".png";
        cairo_surface_t* a = nullptr;
        // The handle pictures are optional: a type without the minimum one is drawn without
        // handles. The maximum one is fetched outside this try, so a type that has the first must
        // also have the second or the sheet fails.
        try {
            a = img.get(hmin);
        } catch (const std::exception&) {
            a = nullptr;
        }
        if (a != nullptr) {
            const double r = s * 0.65 * 0.5, m = s * 0.5;
            // In radians, about 225 degrees at 0 falling to about -45 at 1, counted anticlockwise,
            // hence the minus before the sine below. For s = 100 the radius is 32.5: coefficient 0
            // puts the handle's centre near 27, 73 at the lower left, and 0.5 puts it at the top.
            const double angle = 3.926875 - coeff * 4.7122498;
            const double hx = m + r * std::cos(angle), hy = m - r * std::sin(angle);
            const int hw = img.width(hmin);
            // The two handles cross-fade: at 0.3 the minimum one is painted at 0.7 and the maximum
            // one at 0.3. Both use the width of the minimum picture for x and y alike, so they
            // should be square and of equal size. Truncating keeps them on whole pixels.
            blit(f, a, std::trunc(hx - hw / 2), std::trunc(hy - hw / 2), 1.0 - coeff);
            blit(f, img.get(hmax), std::trunc(hx - hw / 2), std::trunc(hy - hw / 2), coeff);
        }
    }
    // The disabled fade is applied once to the finished face, so overlapping layers do not show
    // through one another.
    blit(cr, face.surface(), x, y, alpha);
}

// The film strip's face: background, then the frame for the coefficient.
void composeStrip(cairo_t* cr, Images& img, int type, double x, double y, double coeff, const std::string& back)
{
    const std::string name = num("filmstrip_%d.png", type);
    const int s = img.width(name);
    // Frames are square and stacked downwards, so height divided by width is their number.
    const int frames = img.height(name) / s;
    if (!back.empty())
        blit(cr, img.get(back), x, y);
    // Subtracting one makes a coefficient of 1 land on the last frame: with 64 frames, 1 gives 63
    // and 0.5 gives 31.5, rounded to 32. A value outside 0 to 1 would move the strip out of the
    // clip and show nothing.
    const int k = static_cast<int>(std::lround(coeff * (frames - 1)));
    cairo_save(cr);
    cairo_rectangle(cr, x, y, s, s);
    cairo_clip(cr);
    // The strip is pushed up by k frames, and the clip lets only the chosen one through; without
    // it the neighbours would cover the sheet above and below.
    blit(cr, img.get(name), x, y - static_cast<double>(k) * s);
    cairo_restore(cr);
}

void composePerspective(cairo_t* cr, Images& img, int type, double x, double y, double where, bool on)
{
    const std::string strip = "filmstrip_100.png";
    // The strip holds two equal halves, the off frames above the on frames, so h is the count for
    // one state.
    const int c = img.width(strip), h = img.height(strip) / c / 2;
    // With h = 15, a position of 0.5 picks frame 7 when off and 7 + 15 = 22 when on.
    const int k = static_cast<int>(std::lround(where * (h - 1))) + (on ? h : 0);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, c, c);
    cairo_clip(cr);
    blit(cr, img.get(strip), x, y - static_cast<double>(k) * c);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 0.25, 0.25);
    const std::string cap = num(on ? "perspectivebutton_on_%d.png" : "perspectivebutton_off_%d.png", type);
    // The caps are drawn at four times the size, so the offset is multiplied by 4 to undo the
    // scale of a quarter. For c = 16 the cap moves 4.8 px right at position 0, not at all at 0.5,
    // and 4.8 px left at 1.
    cairo_set_source_surface(cr, img.get(cap), (0.5 - where) * (c * 6.0 / 10.0) * 4, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

void save(const Canvas& c, const std::string& path, std::vector<std::string>& out)
{
    const std::vector<unsigned char> bytes = c.png();
    // The path is recorded only after the write has succeeded, so the list names just the sheets
    // that reached the disk.
    if (!kwxAtomicWrite(wxString::FromUTF8(path.c_str()), bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
    out.push_back(path);
}

void fill(Canvas& c, Rgb colour)
{
    cairo_rectangle(c.cr(), 0, 0, c.width(), c.height());
    setRgb(c.cr(), colour);
    cairo_fill(c.cr());
}

void knobSheet(Images& img, const std::string& out, std::vector<std::string>& written)
{
    Canvas c(900, 720);
    fill(c, hex(0x151619));
    cairo_t* cr = c.cr();
    heading(cr, 20, 30, "Knobs: minimum, middle, maximum, 30 %, disabled");
    double y = 50;
    const int types[] = {1, 2, 3, 4, 5, 6};
    for (int t : types) {
        const int s = img.width("knob_back_" + std::to_string(t) + ".png");
        caption(cr, 20, y + s / 2.0 + 4, "type " + std::to_string(t) + "  (" + std::to_string(s) + " px)");
        // The fifth value is the disabled example: composeKnob gets enabled = false for i = 4
        // alone.
        const double coeffs[] = {0.0, 0.5, 1.0, 0.3, 0.7};
        for (int i = 0; i < 5; ++i) {
            const double x = 200 + i * 110;
            // A faceplate patch behind, as on a panel.
            cairo_rectangle(cr, x - 8, y - 8, s + 16, s + 16);
            setRgb(cr, i % 2 == 0 ? hex(0x2a2c31) : hex(0x5d3a2a));
            cairo_fill(cr);
            composeKnob(cr, img, t, x, y, coeffs[i], i != 4);
        }
        // Rows advance by the knob's own size, as the types may differ in width.
        y += s + 36;
    }
    caption(cr, 200, y + 8, "pointer at the minimum points lower left; 270 degrees clockwise to the maximum");
    save(c, out + "/skin-knobs.png", written);
}

void stripSheet(Images& img, const std::string& out, std::vector<std::string>& written)
{
    Canvas c(900, 430);
    fill(c, hex(0x151619));
    cairo_t* cr = c.cr();
    heading(cr, 20, 30, "Film strips (64 frames): frames 0, 16, 32, 48, 63 over their backgrounds");
    struct Row
    {
        int type;
        std::string back;
    } rows[] = {{10, "filmstrip_10_b.png"}, {11, "filmstrip_1x_b.png"}, {34, "filmstrip_3x_b.png"}};
    double y = 60;
    for (const Row& r : rows) {
        const int s = img.width(num("filmstrip_%d.png", r.type));
        // Dropping the last four characters removes .png, so the caption reads filmstrip_10 +
        // filmstrip_10_b.
        caption(cr, 20, y + s / 2.0 + 4, num("filmstrip_%d", r.type) + " + " + r.back.substr(0, r.back.size() - 4));
        for (int i = 0; i < 5; ++i) {
            const double x = 300 + i * 100;
            cairo_rectangle(cr, x - 8, y - 8, s + 16, s + 16);
            setRgb(cr, hex(0x2a2c31));
            cairo_fill(cr);
            composeStrip(cr, img, r.type, x, y, i / 4.0 * (i == 4 ? 1.0 : 1.0), r.back);
        }
        y += s + 40;
    }
    heading(cr, 20, y + 10, "Perspective buttons (filmstrip_100 + caps at 4x), left, middle, right; off and on");
    y += 30;
    const int caps[] = {1, 6, 7, 8, 9, 95};
    for (int on = 0; on < 2; ++on)
        for (int i = 0; i < 6; ++i)
            for (int p = 0; p < 3; ++p) {
                // Each cap takes 140 px and shows its three positions 30 px apart; the on state
                // repeats the row 40 px lower.
                const double x = 40 + i * 140 + p * 30;
                cairo_rectangle(cr, x - 4, y - 4 + on * 40, 24, 24);
                setRgb(cr, hex(0x2a2c31));
                cairo_fill(cr);
                composePerspective(cr, img, caps[i], x, y + on * 40, p / 2.0, on == 1);
            }
    save(c, out + "/skin-filmstrips.png", written);
}

void controlSheet(Images& img, const std::string& out, std::vector<std::string>& written)
{
    Canvas c(900, 760);
    fill(c, hex(0x151619));
    cairo_t* cr = c.cr();
    heading(cr, 20, 30, "Sliders (vertical and horizontal, top and bottom images), bars and lamps");
    double x = 30;
    for (int t = 0; t < 2; ++t) {
        for (const char* end : {"top", "bottom"}) {
            blit(cr, img.get(num("slider_%d_", t) + end + ".png"), x, 50);
            blit(cr, img.get(num("slider_%d_h_", t) + end + ".png"), x + 6, 80);
            x += 50;
        }
    }
    caption(cr, 30, 130, "slider_0_*, slider_1_*");
    caption(cr, 30, 146, "28 x 16; horizontal 14 x 12");
    const struct
    {
        int type;
        double fill;
    } bars[] = {{0, 0.7}, {5, 0.4}};
    double by = 50;
    for (const auto& b : bars) {
        const std::string mx = num("progress_max_%d.png", b.type), mn = num("progress_min_%d.png", b.type);
        const int w = img.width(mx);
        // The min picture goes down whole and the max picture covers it from the left as far as
        // the fill: 0.7 of a 200 px bar uncovers 140 px.
        blit(cr, img.get(mn), 260, by);
        cairo_save(cr);
        cairo_rectangle(cr, 260, by, w * b.fill, 20);
        cairo_clip(cr);
        blit(cr, img.get(mx), 260, by);
        cairo_restore(cr);
        by += 24;
    }
    {
        // Vertical: the min image grows from the bottom.
        const int h = img.height("progress_min_1.png");
        blit(cr, img.get("progress_max_1.png"), 420, 40);
        cairo_save(cr);
        // The clip starts 35 % down, so the min picture covers the lower 65 %. Its height reaches
        // past the bar, which is harmless since the picture ends there. Note that min and max swap
        // roles compared with the horizontal bars.
        cairo_rectangle(cr, 420, 40 + h * 0.35, 20, h);
        cairo_clip(cr);
        blit(cr, img.get("progress_min_1.png"), 420, 40);
        cairo_restore(cr);
    }
    for (int t = 2; t <= 4; ++t) {
        blit(cr, img.get(num("progress_min_%d.png", t)), 470 + (t - 2) * 60, 50);
        blit(cr, img.get(num("progress_max_%d.png", t)), 495 + (t - 2) * 60, 50);
    }
    caption(cr, 470, 100, "bars 0 and 5; 1 vertical (min image lit);");
    caption(cr, 470, 116, "lamps 2, 3, 4 off and on");

    heading(cr, 20, 170, "Push buttons, off and on");
    const int small[] = {84, 85, 80, 95, 81, 82};
    x = 30;
    for (int t : small) {
        blit(cr, img.get(num("pushbutton_off_%d.png", t)), x, 185);
        blit(cr, img.get(num("pushbutton_on_%d.png", t)), x + 22, 185);
        caption(cr, x, 218, std::to_string(t));
        x += 56;
    }
    x = 380;
    for (int t : {20, 21, 300, 301}) {
        blit(cr, img.get(num("pushbutton_off_%d.png", t)), x, 185);
        blit(cr, img.get(num("pushbutton_on_%d.png", t)), x + img.width(num("pushbutton_off_%d.png", t)) + 6, 185);
        caption(cr, x, 236, std::to_string(t));
        // These types differ in width, so the next pair is placed by measurement: a 40 px button
        // moves x on by 104.
        x += 2 * img.width(num("pushbutton_off_%d.png", t)) + 24;
    }
    // Only the off picture of type 22 is used, and panelSheets likewise never picks the on picture
    // for that type.
    blit(cr, img.get("pushbutton_off_22.png"), 770, 185);
    caption(cr, 770, 236, "22 (off only)");
    blit(cr, img.get("pushbutton_off_192.png"), 30, 250);
    blit(cr, img.get("pushbutton_on_192.png"), 220, 250);
    caption(cr, 410, 270, "192 insert module");
    for (int i = 0; i < 7; ++i) {
        blit(cr, img.get(num("pushbutton_off_%d.png", 8 + i)), 30 + i * 120, 300);
        blit(cr, img.get(num("pushbutton_on_%d.png", 8 + i)), 30 + i * 120 + 50, 320, 1.0);
        caption(cr, 30 + i * 120, 395, num("category %d", 8 + i));
    }

    heading(cr, 20, 440, "Drop-down parts, text displays, graph pictures, message icons");
    {
        const int w = 300, h = 24;
        cairo_rectangle(cr, 30, 460, w, h);
        setRgb(cr, hex(0x1e1f22));
        cairo_fill(cr);
        setFont(cr, Face::Sans, 12);
        setRgb(cr, cream);
        textLeft(cr, 38, 476, "Factory / Clean Glow");
        blit(cr, img.get("graph_icon_1.png"), 30 + w - 24 - 6, 460 + h / 2 - 4);
        blit(cr, img.get("graph_icon_1b.png"), 30 + w - 8 - 4, 460 + h / 4 - 3);
        blit(cr, img.get("graph_icon_1c.png"), 30 + w - 8 - 4, 460 + 3 * h / 4 - 3);
        cairo_save(cr);
        cairo_translate(cr, 30, 460);
        // The overlay is stretched sideways only, on the assumption that it is 256 px wide: 300 /
        // 256 is about 1.17.
        cairo_scale(cr, w / 256.0, 1);
        blit(cr, img.get("graph_overlay_1.png"), 0, 0);
        cairo_restore(cr);
    }
    for (int t = 1; t <= 2; ++t) {
        const double dx = t == 1 ? 30 : 300, dy = t == 1 ? 500 : 500;
        blit(cr, img.get(num("textdisplay_background_%d.png", t)), dx + (t == 2 ? 20 : 0), dy);
        setFont(cr, Face::Sans, 11);
        setRgb(cr, hex(0x111111));
        textLeft(cr, dx + 5 + (t == 2 ? 20 : 0), dy + 16, "Welcome...");
        textLeft(cr, dx + 5 + (t == 2 ? 20 : 0), dy + 27, "Program 4: Crunch");
        // Painted after the text, so that the highlight lies over the letters like glass.
        blit(cr, img.get(num("textdisplay_highlight_%d.png", t)), dx + (t == 2 ? 20 : 0), dy);
    }
    blit(cr, img.get("graph_highlight_1.jpg"), 660, 460, 1.0);
    blit(cr, img.get("graph_circle_1.jpg"), 660, 600);
    x = 30;
    for (const char* n : {"mb_exclamation.png", "mb_question.png", "mb_error.png", "deletemodule.png"}) {
        blit(cr, img.get(n), x, 620);
        x += 80;
    }
    blit(cr, img.get("tuner_graph.jpg"), 360, 600);
    caption(cr, 580, 700, "move_here.png");
    cairo_save(cr);
    // The clip limits the picture to a band 12 px high.
    cairo_rectangle(cr, 0, 715, 900, 12);
    cairo_clip(cr);
    blit(cr, img.get("move_here.png"), 75, 715);
    cairo_restore(cr);
    save(c, out + "/skin-controls.png", written);
}

// Panels with mock controls placed on them, as the rack will show them.
void panelSheets(Images& img, const std::string& out, std::vector<std::string>& written)
{
    const std::vector<PanelLayout> layouts = panelLayouts();
    // The sheets hold pointers into layouts, so that vector must stay alive and unchanged until
    // the last sheet is saved.
    std::vector<std::vector<const PanelLayout*>> sheets(1);
    int height = 0;
    for (const PanelLayout& l : layouts) {
        const int h = img.height(l.background);
        // Panels keep their order and fill a sheet up to 700 px. With panels of 128 px, five make
        // 640 and the sixth, which would make 768, starts the next sheet.
        if (height + h > 700) {
            sheets.emplace_back();
            height = 0;
        }
        sheets.back().push_back(&l);
        height += h;
    }
    int index = 1;
    for (const auto& sheet : sheets) {
        int total = 0;
        for (const PanelLayout* l : sheet)
            total += img.height(l->background);
        // The heights are summed first because the canvas needs its final size before anything is
        // drawn.
        Canvas c(750, total);
        cairo_t* cr = c.cr();
        int y = 0, n = 0;
        for (const PanelLayout* l : sheet) {
            blit(cr, img.get(l->background), 0, y);
            int k = 0;
            for (const PlacedControl& pc : l->controls) {
                // Gives mock settings that vary but are the same on every run: the first panel
                // goes 0.15, 0.38, 0.61, 0.84, 0.07, and the next starts at 0.38. k has already
                // moved on when the push branch tests it, so the third, sixth and ninth controls
                // are the candidates for being lit. A kind that no branch knows draws nothing.
                const double coeff = std::fmod(0.15 + 0.23 * (k++ + n), 1.0);
                const double px = pc.x, py = y + pc.y;
                if (pc.kind == "knob")
                    composeKnob(cr, img, pc.type, px, py, coeff, true);
                else if (pc.kind == "strip")
                    composeStrip(cr, img, pc.type, px, py, coeff,
                                 pc.type == 10 ? "filmstrip_10_b.png" : pc.type == 34 ? "filmstrip_3x_b.png" : "filmstrip_1x_b.png");
                else if (pc.kind == "push")
                    blit(cr, img.get(num(k % 3 == 0 && pc.type != 22 ? "pushbutton_on_%d.png" : "pushbutton_off_%d.png",
                                         pc.type)),
                         px, py);
                else if (pc.kind == "vslider") {
                    // The thumb counts as 16 px high, and its middle travels between the ends of
                    // the groove, 8 px inside the control. With h = 110, a coefficient of 1 puts
                    // its top at py, 0.5 at py + 47 and 0 at py + 94.
                    const double t = py + 8 + (1 - coeff) * (pc.h - 16) - 8;
                    cairo_rectangle(cr, px + pc.w / 2.0 - 1, py + 8, 2, pc.h - 16);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
                    cairo_fill(cr);
                    blit(cr, img.get("slider_0_top.png"), px, t);
                } else if (pc.kind == "hslider") {
                    cairo_rectangle(cr, px, py + pc.h / 2.0 - 1, pc.w, 3);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
                    cairo_fill(cr);
                    // The travel is shortened by the 14 px thumb so that it stays inside: w = 200
                    // and 0.5 give an offset of 93.
                    blit(cr, img.get("slider_0_h_top.png"), px + coeff * (pc.w - 14), py + pc.h / 2.0 - 6);
                } else if (pc.kind == "meter") {
                    blit(cr, img.get(num("progress_min_%d.png", pc.type)), px, py);
                    cairo_save(cr);
                    cairo_rectangle(cr, px, py, pc.w * coeff, pc.h);
                    cairo_clip(cr);
                    blit(cr, img.get(num("progress_max_%d.png", pc.type)), px, py);
                    cairo_restore(cr);
                } else if (pc.kind == "lamp")
                    blit(cr, img.get(num("progress_max_%d.png", pc.type)), px, py);
                else if (pc.kind == "dropdown") {
                    cairo_rectangle(cr, px, py, pc.w, pc.h);
                    setRgb(cr, hex(0x1e1f22));
                    cairo_fill(cr);
                    setFont(cr, Face::Sans, 12);
                    setRgb(cr, cream);
                    textLeft(cr, px + 8, py + 16, "Factory / 1 Clean Glow");
                    blit(cr, img.get("graph_icon_1.png"), px + pc.w - 30, py + pc.h / 2 - 4);
                } else if (pc.kind == "display") {
                    // Width alone tells the two tuner displays apart; applyPanelsB declares them
                    // 200 and 560 wide, so a new width there needs a matching test here.
                    const std::string pic = pc.w == 200 ? "tuner_graph.jpg" : "tuner_strobe.jpg";
                    blit(cr, img.get(pic), px, py);
                }
            }
            // The small buttons where the panel puts them.
            const bool low = l->background.find("Glowcrest") != std::string::npos ||
                             l->background.find("Zephron") != std::string::npos;
            const bool none = l->background.find("splitter_a") != std::string::npos ||
                              l->background.find("splitter_b") != std::string::npos ||
                              l->background.find("chainHeader") != std::string::npos;
            if (!none) {
                const int gy = y + (low ? 58 : 5);
                const int caps[] = {1, 6, 7, 95, 8, 9};
                for (int b = 0; b < 6; ++b) {
                    // Skipping the fourth cap leaves the top of the second column empty; the fifth
                    // and sixth keep their places in rows 1 and 2.
                    if (b == 3)
                        continue;
                    const int col = b < 3 ? 0 : 1, row = b % 3;
                    // The position is where the buttons stand across the 750 px panel, about 0.9,
                    // so they are seen as from far right. Only the first one is drawn on.
                    composePerspective(cr, img, caps[b], 674 + 18 * col, gy + 18 * row, 674.0 / 750.0, b == 0);
                }
            }
            y += img.height(l->background);
            ++n;
        }
        // Numbering starts at 1, and detailSheet opens sheets 1, 3 and 6 by these names.
        save(c, out + "/skin-panels-" + std::to_string(index++) + ".png", written);
    }
}

void shellSheet(Images& img, const std::string& out, std::vector<std::string>& written)
{
    Canvas c(1380, 840);
    fill(c, hex(0x151619));
    cairo_t* cr = c.cr();
    heading(cr, 20, 30, "Shell: splash, fillers, message box, logos");
    blit(cr, img.get("splash.jpg"), 20, 45);
    blit(cr, img.get("empty_above.jpg"), 630, 45);
    blit(cr, img.get("pushbutton_off_192.png"), 630 + 375 - 88, 45 + 16);
    blit(cr, img.get("empty_below.jpg"), 630, 109);
    blit(cr, img.get("empty_below.jpg"), 630, 173);
    {
        // A message box face: background, icon, text, two buttons.
        cairo_save(cr);
        // The background is clipped to the size of the mock box, 420 by 130.
        cairo_rectangle(cr, 630, 260, 420, 130);
        cairo_clip(cr);
        blit(cr, img.get("mb_background.jpg"), 630, 260);
        cairo_restore(cr);
        blit(cr, img.get("mb_question.png"), 650, 280);
        setFont(cr, Face::Sans, 14);
        setRgb(cr, cream);
        textLeft(cr, 718, 300, "Delete the current bank?");
        textLeft(cr, 718, 320, "This cannot be undone.");
        blit(cr, img.get("pushbutton_off_22.png"), 880, 355);
        blit(cr, img.get("pushbutton_off_22.png"), 960, 355);
    }
    double x = 20, y = 490;
    for (const char* id : {"amp_tarvexZephron", "amp_tarvexGlowcrest", "pre_tarvexGlowcrest", "power_tarvexGlowcrest",
                           "power_01", "convolver", "ped_overdrive", "compressor_simple", "chorus", "wah", "fx_03",
                           "delay2", "utl_tuner", "utl_levels", "fx_gr8", "reverb_2", "no"}) {
        blit(cr, img.get(std::string(id) + "_logo.jpg"), x, y);
        x += 170;
        // Starting at 20 in steps of 170, x passes 1300 after eight logos, so the seventeen fill
        // two rows and begin a third.
        if (x > 1300) {
            x = 20;
            y += 90;
        }
    }
    save(c, out + "/skin-shell.png", written);
}

// Details at twice and three times the size, to judge edges and text.
void detailSheet(const std::string& out, std::vector<std::string>& written)
{
    Canvas c(900, 820);
    fill(c, hex(0x151619));
    cairo_t* cr = c.cr();
    heading(cr, 20, 26, "Details: knobs at 3x, panel corners at 2x");
    auto zoom = [&](const std::string& file, double sx, double sy, double sw, double sh, double dx, double dy,
                    double scale) {
        // Reads from the output folder and past the Images cache, so the surface is released here
        // at the end of each call.
        cairo_surface_t* s = loadImage(out + "/" + file);
        if (s == nullptr)
            throw std::runtime_error("sheet: cannot read " + file);
        cairo_save(cr);
        // The clip is set before the scaling, hence in sheet pixels. The first call below shows
        // 280 by 90 source pixels as 840 by 270, with source pixel 190, 40 landing at 20, 40.
        cairo_rectangle(cr, dx, dy, sw * scale, sh * scale);
        cairo_clip(cr);
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, s, -sx, -sy);
        // Nearest keeps each source pixel a sharp square, so the edges are judged as drawn and not
        // smoothed.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    };
    zoom("skin-knobs.png", 190, 40, 280, 90, 20, 40, 3.0);
    zoom("skin-panels-1.png", 30, 0, 420, 128, 20, 320, 2.0);
    zoom("skin-panels-3.png", 470, 60, 260, 110, 20, 585, 2.0);
    // At least six panel sheets must exist by now; with fewer, loading fails and the detail sheet
    // is not written.
    zoom("skin-panels-6.png", 0, 0, 330, 128, 560, 600, 1.0);
    save(c, out + "/skin-detail.png", written);
}

} // namespace

std::vector<std::string> writeSheets(const std::string& skinsFolder, const std::string& outFolder)
{
    std::error_code ec;
    // An error here is not reported at once; if the folder is really missing, the first save
    // throws.
    std::filesystem::create_directories(outFolder, ec);
    Images img(skinsFolder);
    std::vector<std::string> written;
    knobSheet(img, outFolder, written);
    stripSheet(img, outFolder, written);
    controlSheet(img, outFolder, written);
    panelSheets(img, outFolder, written);
    shellSheet(img, outFolder, written);
    // Must come last, after the knob and panel sheets are on disk. An exception from any step
    // leaves the sheets already saved in place and loses the list of paths.
    detailSheet(outFolder, written);
    return written;
}

} // namespace kvnskin
