// Pictures of the measurement dialogs' plots (graph image 0): a faint light
// from the upper left over the light plot face, and the point marker of the
// harmonic lines.
#include "kvnSkinInternal.h"

#include <cmath>

namespace kvnskin {

void writeMeasureGraph(Writer& w)
{
    // Added to the plot at one eighth: bright only where the light falls.
    Canvas hi(256, 128);
    cairo_pattern_t* p = cairo_pattern_create_radial(40, 0, 8, 80, 20, 260);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.55, 0.52);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.0, 0.0, 0.0);
    cairo_rectangle(hi.cr(), 0, 0, 256, 128);
    cairo_set_source(hi.cr(), p);
    cairo_fill(hi.cr());
    cairo_pattern_destroy(p);
    w.jpeg("graph_highlight_0.jpg", hi);

    // A dark ring on the plot's own grey.
    Canvas circle(11, 11);
    cairo_rectangle(circle.cr(), 0, 0, 11, 11);
    setRgb(circle.cr(), hex(0xd7d7d2));
    cairo_fill(circle.cr());
    cairo_arc(circle.cr(), 5.5, 5.5, 3.4, 0, 2 * M_PI);
    cairo_set_line_width(circle.cr(), 1.6);
    setRgb(circle.cr(), hex(0x202020));
    cairo_stroke(circle.cr());
    w.jpeg("graph_circle_0.jpg", circle);
}

} // namespace kvnskin
