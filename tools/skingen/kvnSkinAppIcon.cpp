// The desktop icon of KorvantiLive: an amplifier knob on its tolex-covered
// face, in the rack's palette, so the menu entry looks like the product.
#include "kvnSkinInternal.h"

#include <cmath>

namespace kvnskin {

using namespace palette;

// Paints a square icon of size by size pixels and returns it as PNG data. Nearly every length is a
// fraction of size, with lower limits on the rim width and the lamp radius so that both stay
// visible on small icons. The layers go from back to front.
std::vector<unsigned char> drawAppIcon(int size)
{
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    const double s = size;
    const double inset = s * 0.04, corner = s * 0.18;
    softShadow(cr, inset, inset * 1.5, s - 2 * inset, s - 2 * inset, corner, s * 0.03, 0.45);
    roundRect(cr, inset, inset, s - 2 * inset, s - 2 * inset, corner);
    cairo_save(cr);
    cairo_clip(cr);
    tolex(c, 0, 0, size, size, graphite, 0x1c0b5);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 0, 0, 0, 0.3);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
    // cairo_clip consumed the outline, so it is built again; stroking after the restore keeps the
    // clip from cutting off the rim's outer half.
    roundRect(cr, inset, inset, s - 2 * inset, s - 2 * inset, corner);
    setRgb(cr, gold, 0.9);
    cairo_set_line_width(cr, std::max(1.0, s * 0.02));
    cairo_stroke(cr);

    // The knob's top edge lies at 0.53 - 0.27 = 0.26 of the height, clear of the lamp at 0.14.
    const double cx = s * 0.5, cy = s * 0.53, r = s * 0.27;
    paintKnobScale(cr, cx, cy, r, 11, cream);
    paintKnobShadow(cr, cx, cy + s * 0.02, r, 0.6);
    paintKnobFace(cr, cx, cy, r, KnobLook::Amp, pointerAngle(0.8));
    paintKnobLight(cr, cx, cy, r);
    led(cr, s * 0.5, s * 0.14, std::max(1.5, s * 0.035), amber, true);
    return c.png();
}

} // namespace kvnskin
