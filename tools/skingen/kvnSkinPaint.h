#pragma once
// Drawing helpers of the skin generator: an ARGB canvas on cairo, the DejaVu
// faces loaded straight from their files (so the system's font configuration
// cannot change a glyph), seeded textures, and PNG/JPEG output. Everything is
// deterministic: the same build writes the same bytes.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvnskin {

struct Rgb
{
    double r, g, b;
};
Rgb hex(std::uint32_t rgb);
Rgb mix(Rgb a, Rgb b, double f); // f of a, 1 - f of b

class Canvas
{
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    cairo_t* cr() const { return context; }
    cairo_surface_t* surface() const { return surf; }

    // Encoded file contents; the JPEG drops alpha (over black).
    std::vector<unsigned char> png() const;
    std::vector<unsigned char> jpeg(int quality = 92) const;

private:
    int w, h;
    cairo_surface_t* surf;
    cairo_t* context;
};

// Decodes a PNG or JPEG file into a new image surface (null when unreadable).
cairo_surface_t* loadImage(const std::string& path);

enum class Face
{
    Sans,
    Bold,
    Mono
};
void setFont(cairo_t* cr, Face face, double size);
double textWidth(cairo_t* cr, const std::string& text);
// Text with its baseline at y: x is the left edge, the centre or the right edge.
void textLeft(cairo_t* cr, double x, double y, const std::string& text);
void textCentre(cairo_t* cr, double x, double y, const std::string& text);
void textRight(cairo_t* cr, double x, double y, const std::string& text);
// Letter-spaced capitals, centred, as silk-screened on hardware.
void textSpaced(cairo_t* cr, double cx, double y, const std::string& text, double spacing);
// Debossed or embossed text: a light edge below and a dark one above.
void textEngraved(cairo_t* cr, double cx, double y, const std::string& text, Rgb colour, bool centred = true);

void setRgb(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Seeded pseudo-random numbers (xorshift), identical on every machine.
class Random
{
public:
    explicit Random(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }

private:
    std::uint32_t s;
};

// Textures painted over a rectangle of the canvas with the given strength.
void brushedMetal(Canvas& c, int x, int y, int w, int h, Rgb base, double strength, std::uint32_t seed,
                  bool vertical = false);
void grain(Canvas& c, int x, int y, int w, int h, double strength, std::uint32_t seed);
void tolex(Canvas& c, int x, int y, int w, int h, Rgb base, std::uint32_t seed);

// A soft shadow of a rounded rectangle (several widening outlines).
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double alpha);
// A Phillips screw head seen from the front.
void screw(cairo_t* cr, double cx, double cy, double radius, double turn);
// A small status LED, lit or dark.
void led(cairo_t* cr, double cx, double cy, double radius, Rgb colour, bool lit);

} // namespace kvnskin
