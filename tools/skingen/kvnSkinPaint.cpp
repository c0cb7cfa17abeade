/*
 * Supplies what the skin pictures are painted with: colours, a cairo canvas that encodes itself as
 * PNG or JPEG, an image loader, text, and surfaces such as metal, vinyl, screws and lamps. The
 * text helpers draw with the state of the context, so font and colour must be set before them.
 * Brushed metal, grain and vinyl build a field of brightness offsets and hand it to addToPixels,
 * which edits the canvas memory directly between a flush and a mark-dirty call. Encoding errors
 * and missing fonts throw, while loadImage answers null.
 */
#include "kvnSkinPaint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <stdexcept>

namespace kvnskin {

// Takes 0xRRGGBB and ignores the top byte: 0xffa531 gives 1.0, 165 / 255 = 0.647 and 49 / 255 =
// 0.192.
Rgb hex(std::uint32_t rgb)
{
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

// f is the share of a, not of b: 1 gives a, 0 gives b. Values outside 0 to 1 aren't clamped.
Rgb mix(Rgb a, Rgb b, double f)
{
    return {a.r * f + b.r * (1 - f), a.g * f + b.g * (1 - f), a.b * f + b.b * (1 - f)};
}

Canvas::Canvas(int width, int height) : w(width), h(height)
{
    // The surface starts fully transparent, and its colours are stored premultiplied by alpha,
    // which jpeg() and addToPixels rely on.
    surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    context = cairo_create(surf);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas()
{
    cairo_destroy(context);
    cairo_surface_destroy(surf);
}

namespace {

// cairo calls this once per piece of the PNG stream; closure is the vector that png() passes in,
// and the pieces are appended in order.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

struct JpegError
{
    // Must stay the first member: libjpeg knows only this part, and jpegFail casts its address
    // back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit doesn't return, and its default ends the program. The jump
// leads back to the setjmp of the running encoder or loader, so it is valid only while that
// function is active.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

} // namespace

std::vector<unsigned char> Canvas::png() const
{
    cairo_surface_flush(surf);
    std::vector<unsigned char> out;
    if (cairo_surface_write_to_png_stream(surf, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot encode a PNG image");
    return out;
}

std::vector<unsigned char> Canvas::jpeg(int quality) const
{
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    jpeg_compress_struct info;
    JpegError err;
    // The error manager has to be in place before the create call, which may already report an
    // error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("cannot encode a JPEG image");
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0 the library allocates the memory and enlarges it as needed;
    // freeing it is left to us.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the other settings, so quality and coding
    // options must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Computes Huffman tables for this image, which makes the file smaller without changing a
    // pixel.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        // Each pixel is one native 32-bit word with alpha on top, so the shifts hold for either
        // byte order. Rows lie stride bytes apart, which may be more than w * 4.
        const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            // Premultiplied over black is exactly the stored colour.
            row[x * 3 + 0] = (px[x] >> 16) & 255;
            row[x * 3 + 1] = (px[x] >> 8) & 255;
            row[x * 3 + 2] = px[x] & 255;
        }
        JSAMPROW r = row.data();
        // This call advances next_scanline, the loop's only counter.
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Pointer and size are final only after jpeg_finish_compress, so the copy can't be made
    // earlier.
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The caller owns the surface and must destroy it; null means the file couldn't be opened or
// decoded. Only a name ending in lower-case ".jpg" is read as JPEG, so ".JPG" and ".jpeg" go to
// the PNG reader.
cairo_surface_t* loadImage(const std::string& path)
{
    const bool isJpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    if (!isJpeg) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        // cairo reports failure through an error surface, never a null pointer, so the status has
        // to be asked.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        return s;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    cairo_surface_t* s = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        if (s != nullptr)
            cairo_surface_destroy(s);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Must come after jpeg_read_header, which sets the default, and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress. RGB24 ignores the top byte of a pixel;
    // the loop fills it with FF.
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                   static_cast<int>(info.output_height));
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        // Read before the next call, which moves output_scanline on to the following row.
        const unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, &r, 1);
        auto* px = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (unsigned x = 0; x < info.output_width; ++x)
            px[x] = 0xFF000000u | (row[x * 3] << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
    }
    // Tells cairo that the pixels were changed behind its back, so that it drops anything cached.
    cairo_surface_mark_dirty(s);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return s;
}

namespace {

cairo_font_face_t* loadFace(const char* file)
{
    // Started once and shared by the faces; it lives until the program ends.
    static FT_Library library = nullptr;
    if (library == nullptr && FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("cannot start FreeType");
    const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + file;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        throw std::runtime_error("missing font " + path + " (install fonts-dejavu-core)");
    // cairo doesn't take over the FT_Face, which must outlive the font face made from it. It is
    // never released here, so that holds.
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

cairo_font_face_t* face(Face f)
{
    // The first call loads all three fonts, so a missing one throws even if another was asked for.
    // The static stays unset after a throw, and the next call tries again.
    static cairo_font_face_t* sans = loadFace("DejaVuSans.ttf");
    static cairo_font_face_t* bold = loadFace("DejaVuSans-Bold.ttf");
    static cairo_font_face_t* mono = loadFace("DejaVuSansMono.ttf");
    return f == Face::Bold ? bold : f == Face::Mono ? mono : sans;
}

} // namespace

void setFont(cairo_t* cr, Face f, double size)
{
    cairo_set_font_face(cr, face(f));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    // Leaves advances unrounded, so measured widths follow the font size smoothly and add up
    // without rounding errors.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    // The context keeps its own copy of the options.
    cairo_font_options_destroy(o);
}

double textWidth(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The advance, not the inked width, so spaces at the ends count too.
    return e.x_advance;
}

void textLeft(cairo_t* cr, double x, double y, const std::string& text)
{
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

void textCentre(cairo_t* cr, double x, double y, const std::string& text)
{
    // The left edge is rounded to a whole unit: around 11 a text 8.7 wide would start at 6.65 and
    // is moved to 7. textRight doesn't round.
    textLeft(cr, std::round(x - textWidth(cr, text) / 2), y, text);
}

void textRight(cairo_t* cr, double x, double y, const std::string& text)
{
    textLeft(cr, x - textWidth(cr, text), y, text);
}

// Goes byte by byte, so the text must be plain ASCII; a longer UTF-8 character would be torn
// apart.
void textSpaced(cairo_t* cr, double cx, double y, const std::string& text, double spacing)
{
    double total = 0;
    for (char ch : text)
        total += textWidth(cr, std::string(1, ch)) + spacing;
    // The last letter has no gap after it: three letters of 10 with spacing 2 make 36 - 2 = 34, so
    // the text starts 17 left of cx.
    total -= spacing;
    double x = std::round(cx - total / 2);
    for (char ch : text) {
        const std::string s(1, ch);
        textLeft(cr, x, y, s);
        x += textWidth(cr, s) + spacing;
    }
}

// A dark copy one unit higher and a light one a unit lower make the edges of the cut; the coloured
// text comes last and covers their middle. Without centred, cx is the left edge.
void textEngraved(cairo_t* cr, double cx, double y, const std::string& text, Rgb colour, bool centred)
{
    auto draw = [&](double dx, double dy) {
        if (centred)
            textCentre(cr, cx + dx, y + dy, text);
        else
            textLeft(cr, cx + dx, y + dy, text);
    };
    setRgb(cr, {0, 0, 0}, 0.55);
    draw(0, -1);
    setRgb(cr, {1, 1, 1}, 0.18);
    draw(0, 1);
    setRgb(cr, colour);
    draw(0, 0);
}

void setRgb(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Only builds the path; the caller fills or strokes it. The arcs run clockwise from the top right,
// and cairo joins them with the straight sides.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Caps the radius at half the shorter side, or the arcs would overlap: a 20 by 10 box with
    // radius 8 gets 5.
    r = std::min({r, w / 2, h / 2});
    // Keeps a current point left by earlier drawing from being joined to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

namespace {

// Adds signed offsets (in 0..255 units) to the colour of each pixel, keeping alpha.
void addToPixels(Canvas& c, int x0, int y0, int w, int h, const std::vector<float>& offsets)
{
    // Finishes pending drawing, so the memory read below is up to date.
    cairo_surface_flush(c.surface());
    unsigned char* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    for (int y = 0; y < h; ++y) {
        // Rows and columns outside the canvas are skipped, while the offsets are still indexed by
        // the full area, so clipping doesn't shift the pattern.
        const int py = y0 + y;
        if (py < 0 || py >= c.height())
            continue;
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(py) * stride);
        for (int x = 0; x < w; ++x) {
            const int px = x0 + x;
            if (px < 0 || px >= c.width())
                continue;
            const std::uint32_t p = row[px];
            const int a = p >> 24;
            if (a == 0)
                continue;
            // Stored colours are premultiplied, so the offset shrinks with alpha: 10 at alpha 128
            // becomes about 5.
            const float d = offsets[static_cast<size_t>(y) * w + x] * a / 255.0f;
            auto ch = [&](int shift) {
                const int v = static_cast<int>(std::lround(((p >> shift) & 255) + d));
                // A premultiplied channel may not exceed its alpha, hence the upper limit a
                // instead of 255.
                return static_cast<std::uint32_t>(std::clamp(v, 0, a)) << shift;
            };
            row[px] = (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
        }
    }
    cairo_surface_mark_dirty(c.surface());
}

} // namespace

void brushedMetal(Canvas& c, int x, int y, int w, int h, Rgb base, double strength, std::uint32_t seed, bool vertical)
{
    cairo_t* cr = c.cr();
    setRgb(cr, base);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    // Streaks: noise smoothed along the brushing direction, plus fine grain.
    Random rnd(seed);
    std::vector<float> off(static_cast<size_t>(w) * h);
    // Each line runs along the brushing direction; across counts the lines side by side.
    const int len = vertical ? h : w, across = vertical ? w : h;
    std::vector<float> line(len), smooth(len);
    for (int a = 0; a < across; ++a) {
        for (int i = 0; i < len; ++i)
            line[i] = static_cast<float>(rnd.uniform() - 0.5);
        const int k = 24;
        float acc = 0;
        // A running mean over 24 samples that wraps around the end of the line. After adding
        // sample i and dropping i - 24, the sum covers i - 23 to i and is stored at i - 12, near
        // its middle. The k extra steps fill the window first, so each position is written once.
        for (int i = 0; i < len + k; ++i) {
            acc += line[i % len];
            if (i >= k)
                acc -= line[(i - k) % len];
            if (i >= k)
                smooth[(i - k / 2) % len] = acc / k;
        }
        // One tone for the whole line sets it off from its neighbours; the smoothed noise varies
        // along it.
        const float rowTone = static_cast<float>(rnd.uniform() - 0.5) * 0.6f;
        for (int i = 0; i < len; ++i) {
            const float v = (smooth[i] * 5.0f + rowTone + static_cast<float>(rnd.uniform() - 0.5) * 0.35f) *
                            static_cast<float>(strength);
            // Turns line and position back into row-major order, whichever way the brushing runs.
            const size_t idx = vertical ? static_cast<size_t>(i) * w + a : static_cast<size_t>(a) * w + i;
            off[idx] = v;
        }
    }
    addToPixels(c, x, y, w, h, off);
}

void grain(Canvas& c, int x, int y, int w, int h, double strength, std::uint32_t seed)
{
    Random rnd(seed);
    std::vector<float> off(static_cast<size_t>(w) * h);
    // The three channels of a pixel get the same offset, so brightness changes and what was
    // painted before shows through.
    for (float& v : off)
        v = static_cast<float>((rnd.uniform() - 0.5) * strength);
    addToPixels(c, x, y, w, h, off);
}

void tolex(Canvas& c, int x, int y, int w, int h, Rgb base, std::uint32_t seed)
{
    cairo_t* cr = c.cr();
    setRgb(cr, base);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    // Pebbled vinyl: a cell pattern of small bumps lit from the top left.
    Random rnd(seed);
    std::vector<float> height(static_cast<size_t>(w) * h, 0.0f);
    // One bump per ten pixels of area: 100 by 50 gives 500. They may overlap, and their heights
    // add up.
    for (int i = 0; i < w * h / 10; ++i) {
        const int cx = static_cast<int>(rnd.uniform() * w), cy = static_cast<int>(rnd.uniform() * h);
        const float amp = static_cast<float>(0.5 + rnd.uniform());
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = cx + dx, py = cy + dy;
                if (px < 0 || py < 0 || px >= w || py >= h)
                    continue;
                const float d2 = static_cast<float>(dx * dx + dy * dy);
                // A bell shape: 0.61 of the height one pixel from the middle and 0.14 at two, so
                // stopping there hardly shows.
                height[static_cast<size_t>(py) * w + px] += amp * std::exp(-d2 / 2.0f);
            }
    }
    std::vector<float> off(static_cast<size_t>(w) * h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // The slope is the difference between the two neighbours; at the border the pixel
            // itself replaces the absent one. Flat ground gives 0 and keeps the base colour.
            const float hx = height[static_cast<size_t>(py) * w + std::min(px + 1, w - 1)] -
                             height[static_cast<size_t>(py) * w + std::max(px - 1, 0)];
            const float hy = height[static_cast<size_t>(std::min(py + 1, h - 1)) * w + px] -
                             height[static_cast<size_t>(std::max(py - 1, 0)) * w + px];
            off[static_cast<size_t>(py) * w + px] = -(hx + hy) * 9.0f;
        }
    addToPixels(c, x, y, w, h, off);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double alpha)
{
    // At least two layers, even for a spread below 2.
    const int steps = std::max(2, static_cast<int>(spread));
    // Layers go from the widest to the narrowest and add up towards the middle. With spread 4 and
    // alpha 0.5 there are four of 0.175: the rim shows one, the centre all four, about 0.54.
    for (int i = steps; i >= 1; --i) {
        const double g = i * spread / steps;
        roundRect(cr, x - g, y - g, w + 2 * g, h + 2 * g, r + g);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps * 1.4);
        cairo_fill(cr);
    }
}

void screw(cairo_t* cr, double cx, double cy, double radius, double turn)
{
    cairo_arc(cr, cx, cy + 0.6, radius + 0.8, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    // The inner circle sits up and to the left, which puts the highlight there.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.4, cy - radius * 0.4, radius * 0.1, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.93, 0.93, 0.92);
    cairo_pattern_add_color_stop_rgb(p, 0.6, 0.62, 0.63, 0.64);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.34, 0.35, 0.37);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, std::max(0.8, radius * 0.28));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Two slots at right angles, turned by an angle in radians. They form one path with a single
    // stroke, so the translucent colour isn't doubled where they cross.
    for (int k = 0; k < 2; ++k) {
        const double a = turn + k * M_PI / 2;
        cairo_move_to(cr, cx - std::cos(a) * radius * 0.6, cy - std::sin(a) * radius * 0.6);
        cairo_line_to(cr, cx + std::cos(a) * radius * 0.6, cy + std::sin(a) * radius * 0.6);
    }
    cairo_set_source_rgba(cr, 0.12, 0.12, 0.13, 0.85);
    cairo_stroke(cr);
}

void led(cairo_t* cr, double cx, double cy, double radius, Rgb colour, bool lit)
{
    if (lit) {
        // The glow fades out inside the picture: cut by its edges it would
        // show as a square halo around a small lamp or knob handle.
        double reach = radius * 3.2;
        cairo_surface_t* target = cairo_get_target(cr);
        // Only an image surface can be asked for its size; other targets keep the full reach.
        if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
            double dx = cx, dy = cy;
            // The picture's edges are in device pixels, so the centre is converted before
            // measuring the distance to them.
            cairo_user_to_device(cr, &dx, &dy);
            cairo_matrix_t m;
            cairo_get_matrix(cr, &m);
            // Length of one user unit in pixels, also under rotation; 0 falls back to 1 to keep
            // the division below valid.
            const double scale = std::hypot(m.xx, m.yx) > 0 ? std::hypot(m.xx, m.yx) : 1.0;
            const double room = std::min({dx, dy, cairo_image_surface_get_width(target) - dx,
                                          cairo_image_surface_get_height(target) - dy}) / scale;
            // Half a pixel is kept free at the nearest edge, but the glow stays at least one unit
            // wider than the lamp. With radius 4 in the middle of a 14-pixel picture, 12.8 is cut
            // to 6.5; with radius 6 the lower limit of 7 wins.
            reach = std::max(radius + 1.0, std::min(reach, room - 0.5));
        }
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, reach);
        cairo_pattern_add_color_stop_rgba(glow, 0, colour.r, colour.g, colour.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, colour.r, colour.g, colour.b, 0);
        cairo_arc(cr, cx, cy, reach, 0, 2 * M_PI);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    // The dark rim is drawn in both states and covers the glow's centre, so only the part outside
    // it shows.
    cairo_arc(cr, cx, cy, radius + 1.0, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.05, 0.9);
    cairo_fill(cr);
    // An unlit lamp keeps 28 percent of its colour over near black, so its hue can still be told.
    const Rgb body = lit ? colour : mix(colour, {0.08, 0.08, 0.08}, 0.28);
    // The bright spot is 70 percent white when lit; unlit it is only a little lighter than the
    // body.
    const Rgb hot = lit ? mix({1, 1, 1}, colour, 0.7) : mix(colour, {0.2, 0.2, 0.2}, 0.4);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.35, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(p, 0, hot.r, hot.g, hot.b);
    cairo_pattern_add_color_stop_rgb(p, 1, body.r, body.g, body.b);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

} // namespace kvnskin
