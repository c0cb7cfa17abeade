// Software drawing on the raster: anti-aliased lines, boxes, outlines,
// etched frames, the corner highlight, single pixels and the horizontal scroll.
#include "kwxBitmap.h"

#include "kwxBitmapLog.h"
#include "kwxBitmapPixel.h"

#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using kwx_bitmap::clampInt;
using kwx_bitmap::Rgb;
using kwx_bitmap::rgbOf;
using kwx_bitmap::store;

namespace {

// Lines longer than this are clipped to the raster before sampling, so that
// the sample count stays bounded whatever the end points.
constexpr float kLongLine = 65536.0f;

// Draws lines, boxes, frames and single pixels by writing straight into the raster's four-byte
// pixels. Soft edges are mixed in with blend and solid parts are overwritten with paint, and both
// leave the alpha byte alone. The shapes are first cut to the raster, since the pixel writes
// themselves test no bounds, and much of that is done in 64 bits so that large coordinates do not
// overflow. The etched frame drawn on a wxDC stands apart: it uses pens and touches no pixels
// here.
inline void blend(unsigned char* p, const Rgb& c, float k)
{
    const float rest = 1.0f - k;
    p[1] = store(c.r * k + p[1] * rest);
    p[2] = store(c.g * k + p[2] * rest);
    p[3] = store(c.b * k + p[3] * rest);
}

inline void paint(unsigned char* p, const Rgb& c)
{
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
}

} // namespace

// Draws each neighbouring pair of points as its own line, so n points give n - 1 lines and the
// figure is not closed. Fewer than two points only leave a warning in the log.
void kwxBitmap::DrawLines(int count, const wxRealPoint* points, const wxColour& colour, float strength, int offsetX, int offsetY)
{
    if (count < 2 || points == nullptr) {
        KWX_BITMAP_LOG(ULX_LOG_WARNING, "Need more than 1 point to draw a line. Duh.");
        return;
    }
    for (int i = 1; i < count; ++i)
        drawLine(static_cast<float>(points[i - 1].x + offsetX), static_cast<float>(points[i - 1].y + offsetY),
                 static_cast<float>(points[i].x + offsetX), static_cast<float>(points[i].y + offsetY), colour, strength);
}

// Walks from the first point in steps of one pixel length and spreads each sample over the four
// pixels around it. Strength scales the weights, and the rest of a broken length becomes a weaker
// last sample.
void kwxBitmap::drawLine(float x0, float y0, float x1, float y1, const wxColour& colour, float strength)
{
    if (!m_hasRaw || m_raw.pixels == nullptr)
        return;
    // Infinite or NaN coordinates must go before the conversions to integer below, which have no
    // defined result for them.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Length 0 is one sample of weight 0: no change.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const float sx = dx / length;
    const float sy = dy / length;
    const float right = static_cast<float>(m_width - 1);
    const float bottom = static_cast<float>(m_height - 1);
    const Rgb c = rgbOf(colour);

    long long first = 0;
    long long n = 0;
    float px = x0;
    float py = y0;
    float f = 0.0f;
    if (length <= kLongLine) {
        // Samples 0 to n - 1 count in full and sample n with the fraction. A length of 2.5 gives n
        // = 2 and f = 0.5: two full samples and one at half weight.
        n = static_cast<long long>(length);
        f = length - static_cast<float>(n);
    } else {
        // Only the samples whose position can lie inside the raster.
        double ta = 0.0;
        double tb = length;
        // Narrows ta..tb to the distances at which one coordinate lies between 0 and hi. A line
        // parallel to that axis's borders has no crossing: it either keeps the range or, when
        // outside, empties it by setting tb below ta.
        auto limit = [&](double start, double step, double hi) {
            if (step == 0.0) {
                if (!(start > 0.0 && start < hi))
                    tb = -1.0;
                return;
            }
            double a = (0.0 - start) / step;
            double b = (hi - start) / step;
            if (a > b)
                std::swap(a, b);
            ta = std::max(ta, a);
            tb = std::min(tb, b);
        };
        limit(x0, sx, right);
        limit(y0, sy, bottom);
        if (!(ta <= tb))
            return;
        n = static_cast<long long>(length);
        f = length - static_cast<float>(n);
        // Both ends are rounded outwards so that no inside sample is lost. The surplus ones are
        // dropped by the position test in the loop.
        first = static_cast<long long>(std::floor(ta));
        const long long last = std::min<long long>(n, static_cast<long long>(std::ceil(tb)));
        // If the walk stops before the line's true end, its last sample is an ordinary one and
        // needs full weight, not the fraction.
        if (last < n)
            n = last, f = 1.0f;
        // The start is computed directly in double, because adding the step in float over a long
        // skipped stretch would drift.
        px = static_cast<float>(x0 + first * static_cast<double>(sx));
        py = static_cast<float>(y0 + first * static_cast<double>(sy));
    }
    for (long long i = first; i <= n; ++i) {
        const float w = i < n ? strength : strength * f;
        // The strict limits keep the right and lower neighbours inside too: px < m_width - 1 means
        // ix + 1 is at most the last column. A line lying exactly on row 0 or on the last row
        // therefore gets no samples.
        if (px > 0.0f && py > 0.0f && px < right && py < bottom) {
            const int ix = static_cast<int>(px);
            const int iy = static_cast<int>(py);
            const float fx = px - ix;
            const float fy = py - iy;
            // The four weights add up to w. At px = 2.25, py = 5.5 they are 0.375 for each pixel
            // on the left and 0.125 for each on the right.
            blend(at(ix, iy), c, (1.0f - fx) * (1.0f - fy) * w);
            blend(at(ix, iy + 1), c, (1.0f - fx) * fy * w);
            blend(at(ix + 1, iy), c, fx * (1.0f - fy) * w);
            blend(at(ix + 1, iy + 1), c, fx * fy * w);
        }
        px += sx;
        py += sy;
    }
}

// Paints the outermost pixels of the raster. Corners are written twice, which does no harm because
// paint overwrites.
void kwxBitmap::drawFrame(const wxColour& colour)
{
    if (!usable() || m_width <= 0 || m_height <= 0)
        return;
    const Rgb c = rgbOf(colour);
    for (int x = 0; x < m_width; ++x)
        paint(at(x, 0), c);
    for (int x = 0; x < m_width; ++x)
        paint(at(x, m_height - 1), c);
    for (int y = 0; y < m_height; ++y)
        paint(at(0, y), c);
    for (int y = 0; y < m_height; ++y)
        paint(at(m_width - 1, y), c);
}

// Fills from x1, y1 up to but not including x2, y2. The clip edges work the same way and can only
// make the box smaller; -1 switches off the clip on that side.
void kwxBitmap::fillBox(const wxColour& colour, int x1, int y1, int x2, int y2,
                        int clipLeft, int clipTop, int clipRight, int clipBottom)
{
    if (!usable())
        return;
    long long left = x1, top = y1;
    long long w = static_cast<long long>(x2) - x1;
    long long h = static_cast<long long>(y2) - y1;
    // Once the left edge is moved to 0, the width up to the exclusive edge is x2 itself: x1 = -5,
    // x2 = 10 leaves 10 columns. The top works alike.
    if (left < 0) {
        left = 0;
        w = x2;
    }
    if (top < 0) {
        top = 0;
        h = y2;
    }
    if (top + h >= m_height)
        h = m_height - top;
    if (left + w >= m_width)
        w = m_width - left;
    w = std::min<long long>(w, m_width);
    h = std::min<long long>(h, m_height);
    if (w < 1 || h < 1)
        return;
    long long right = left + w, bottom = top + h;
    // A clip that leaves nothing makes right or bottom no greater than left or top, and the loops
    // below do not run.
    if (clipLeft != -1)
        left = std::max<long long>(left, clipLeft);
    if (clipTop != -1)
        top = std::max<long long>(top, clipTop);
    if (clipRight != -1)
        right = std::min<long long>(right, clipRight);
    if (clipBottom != -1)
        bottom = std::min<long long>(bottom, clipBottom);
    const Rgb c = rgbOf(colour);
    for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x)
            paint(at(static_cast<int>(x), static_cast<int>(y)), c);
}

// Outlines a rectangle whose rows end at x + w - 2 while the right side stands at x + w - 1. For x
// = 10, y = 20, w = 5, h = 4 it paints rows 20 and 22 over columns 10 to 13, and columns 10 and 14
// over rows 20 to 22.
void kwxBitmap::drawRectangle(const wxRect& rect, const wxColour& colour)
{
    if (!usable())
        return;
    const Rgb c = rgbOf(colour);
    const long long x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const long long W = m_width, H = m_height;
    auto row = [&](long long r) {
        if (r < 0 || r >= H)
            return;
        // Positions outside are skipped: walk only the part inside.
        for (long long i = std::max<long long>(x, 0); i <= std::min(x + w - 2, W - 1); ++i)
            paint(at(static_cast<int>(i), static_cast<int>(r)), c);
    };
    const long long r0 = std::clamp<long long>(y, 0, std::max<long long>(H - 1, 0));
    auto column = [&](long long col) {
        if (col < 0 || col >= W)
            return;
        for (long long j = r0; j <= std::min(y + h - 2, H - 1); ++j)
            paint(at(static_cast<int>(col), static_cast<int>(j)), c);
    };
    row(y);
    // The bottom side is tested on the rectangle's last row but drawn one above;
    // both must lie inside.
    if (y + h - 1 >= 0 && y + h - 1 < H)
        row(y + h - 2);
    column(x);
    column(x + w - 1);
}

// Gives the picture an etched look by darkening the top and left sides and brightening the bottom
// and right ones. It shifts the pixels already there, so a corner shared by a row and a column is
// changed twice.
void kwxBitmap::DrawEtchedRectangle(const wxRect& rect, int amount)
{
    if (!usable())
        return;
    const long long x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const long long W = m_width, H = m_height;
    auto change = [&](unsigned char* p, float factor, bool brighten) {
        // The change is cut to a whole number and is the same for the three colours, so the hue is
        // largely kept.
        const int d = static_cast<int>(static_cast<float>(amount) * factor);
        for (int k = 1; k <= 3; ++k)
            p[k] = clampInt(brighten ? p[k] + d : p[k] - d);
    };
    auto row = [&](long long r, float factor, float step, bool brighten) {
        if (r < 0 || r >= H)
            return;
        // A skipped position does not advance the factor: start at the first inside.
        for (long long i = std::max<long long>(x, 0); i <= std::min(x + w - 2, W - 1); ++i) {
            change(at(static_cast<int>(i), static_cast<int>(r)), factor, brighten);
            factor += step;
        }
    };
    auto column = [&](long long col, float factor, float step, bool brighten) {
        if (col < 0 || col >= W)
            return;
        for (long long j = std::max<long long>(y, 0); j <= std::min(y + h - 2, H - 1); ++j) {
            change(at(static_cast<int>(col), static_cast<int>(j)), factor, brighten);
            factor += step;
        }
    };
    // The factor moves by a little under a half along the full side. With w = 9 the step is 0.05,
    // so at amount 40 the top row starts at 40 and ends near 26 on its eighth pixel.
    const float stepW = 0.5f / static_cast<float>(w + 1);
    const float stepH = 0.5f / static_cast<float>(h + 1);
    row(y, 1.0f, -stepW, false);
    row(y + h - 2, 0.5f, stepW, true);
    column(x, 1.0f, -stepH, false);
    column(x + w - 1, 0.5f, stepH, true);
}

// Paints the etched outline from the given colour alone and does not read the picture below it.
// The lighter and darker tones lie 64 steps to either side, and swap exchanges them so that the
// frame looks turned inside out.
void kwxBitmap::DrawEtchedRectangle(const wxRect& rect, const wxColour& colour, bool swap)
{
    if (!usable())
        return;
    const Rgb c = rgbOf(colour);
    Rgb light{clampInt(c.r + 64), clampInt(c.g + 64), clampInt(c.b + 64)};
    Rgb dark{clampInt(c.r - 64), clampInt(c.g - 64), clampInt(c.b - 64)};
    if (swap)
        std::swap(light, dark);
    const long long x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const long long W = m_width, H = m_height;
    auto shade = [&](unsigned char* p, const Rgb& s, float f) {
        // At f = 1 the pixel has the full tone and at 0.5 it is halfway back to the colour: 100
        // with a light tone of 164 gives 132.
        p[1] = store(c.r * (1.0f - f) + s.r * f);
        p[2] = store(c.g * (1.0f - f) + s.g * f);
        p[3] = store(c.b * (1.0f - f) + s.b * f);
    };
    auto row = [&](long long r, const Rgb& s, float f, float step) {
        if (r < 0 || r >= H)
            return;
        // A skipped position does not advance the factor: start at the first inside.
        for (long long i = std::max<long long>(x, 0); i <= std::min(x + w - 2, W - 1); ++i) {
            shade(at(static_cast<int>(i), static_cast<int>(r)), s, f);
            f += step;
        }
    };
    const long long r0 = std::clamp<long long>(y, 0, std::max<long long>(H - 1, 0));
    auto column = [&](long long col, const Rgb& s, float f, float step) {
        if (col < 0 || col >= W)
            return;
        for (long long j = r0; j <= std::min(y + h - 2, H - 1); ++j) {
            shade(at(static_cast<int>(col), static_cast<int>(j)), s, f);
            f += step;
        }
    };
    const float stepW = 0.5f / static_cast<float>(w);
    // The vertical fade is spread over the rows from r0 on, not over the full height. With y = -10
    // and h = 30 it covers 20 rows in steps of 0.025.
    const float stepH = 0.5f / static_cast<float>(y + h - r0);
    row(y, light, 1.0f, -stepW);
    if (y + h - 1 >= 0 && y + h - 1 < H)
        row(y + h - 2, dark, 0.5f, stepW);
    // The columns come after the rows and overwrite them where they meet, so the bottom left
    // corner ends up light.
    column(x, light, 1.0f, -stepH);
    column(x + w - 1, dark, 0.5f, stepH);
}

void kwxBitmap::drawEtchedFrame(wxDC* dc, const wxRect& rect, bool swap, const wxColour& colour)
{
    if (dc == nullptr || !colour.IsOk())
        return;
    const Rgb c = rgbOf(colour);
    wxColour light(clampInt(c.r + 64), clampInt(c.g + 64), clampInt(c.b + 64));
    wxColour dark(clampInt(c.r - 64), clampInt(c.g - 64), clampInt(c.b - 64));
    if (swap)
        std::swap(light, dark);
    const wxPen lightPen(light, 1, wxPENSTYLE_SOLID);
    const wxPen darkPen(dark, 1, wxPENSTYLE_SOLID);
    // A copy is kept because the dc's pen is changed several times below and has to be put back at
    // the end.
    const wxPen previous = dc->GetPen();
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    dc->SetPen(lightPen);
    dc->DrawLine(x, y, x + w - 1, y);
    dc->SetPen(darkPen);
    dc->DrawLine(x, y + h - 1, x + w - 1, y + h - 1);
    // wxDC leaves out the end point of a line. The top right corner is therefore drawn by this
    // dark line, and the bottom left one keeps the dark of the bottom line.
    dc->DrawLine(x + w - 1, y, x + w - 1, y + h - 1);
    dc->SetPen(lightPen);
    dc->DrawLine(x, y, x, y + h - 1);
    dc->SetPen(previous);
}

// Replaces the whole raster with one colour whose alpha fades from the top left corner. The radius
// is the shorter side: at 100 x 60 the pixel (30, 0) has t = 0.5 and about half alpha, and from 60
// pixels on alpha is 0.
void kwxBitmap::fillAsHighlight(const wxColour& colour)
{
    if (!usable() || m_width <= 0 || m_height <= 0)
        return;
    const Rgb c = rgbOf(colour);
    const float r = static_cast<float>(std::min(m_width, m_height));
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            const long long d2 = static_cast<long long>(x) * x + static_cast<long long>(y) * y;
            const float t = std::clamp(std::sqrt(static_cast<float>(d2)) / r, 0.0f, 1.0f);
            p[0] = store((1.0f - t) * 255.0f);
            paint(p, c);
        }
    }
}

// Draws one column with a solid part between a and b and a fading tail towards whichever of c and
// d lies beyond it. Each pair may come in either order.
void kwxBitmap::drawVerticalLine(const wxColour& colour, int x, float a, float b, float c, float d)
{
    if (!usable() || x < 0 || x >= m_width || m_height <= 0)
        return;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return;
    // Holding all four ends to the raster here keeps the rows of the solid part inside without a
    // test for each pixel.
    const float top = static_cast<float>(m_height - 1);
    a = std::clamp(a, 0.0f, top);
    b = std::clamp(b, 0.0f, top);
    c = std::clamp(c, 0.0f, top);
    d = std::clamp(d, 0.0f, top);
    const float lo = std::min(a, b), hi = std::max(a, b);
    const float tailTop = std::min(c, d), tailBottom = std::max(c, d);
    // Only rows wholly between the ends are solid: 10.3 to 14.6 paints rows 11 to 14. A span that
    // holds no whole row, such as 10.3 to 10.6, ends the call, tail included.
    const int first = static_cast<int>(std::ceil(lo));
    const int last = static_cast<int>(hi);
    if (last < first)
        return;
    const Rgb col = rgbOf(colour);
    for (int i = first; i <= last; ++i)
        paint(at(x, i), col);
    // The tail starts on the last solid row, where weight 1 changes nothing, and loses an equal
    // share per row. From hi = 14 to 19 the weights are 1, 0.8, 0.6, 0.4 and 0.2.
    if (tailBottom > hi) {
        const float step = 1.0f / (tailBottom - hi);
        float L = 1.0f;
        for (int i = last; i < static_cast<int>(tailBottom) && i < m_height && L > 0.0f; ++i) {
            blend(at(x, i), col, L);
            L -= step;
        }
    } else if (hi - last > 0.0f && last + 1 < m_height) {
        // Without a tail the broken end is softened by its fraction: hi = 14.6 puts weight 0.6 on
        // row 15. The upper end is treated likewise, with 0.7 on row 10 for lo = 10.3.
        blend(at(x, last + 1), col, hi - last);
    }
    if (lo > tailTop) {
        const float step = 1.0f / (lo - tailTop);
        float M = 1.0f;
        for (int i = first; i > static_cast<int>(tailTop) && i >= 0 && M > 0.0f; --i) {
            blend(at(x, i), col, M);
            M -= step;
        }
    } else if (first - lo > 0.0f && first - 1 >= 0) {
        blend(at(x, first - 1), col, first - lo);
    }
}

// A positive dx moves the picture left, a negative one right. The columns set free keep their old
// pixels, so the caller has to redraw them, and a shift of the full width or more changes nothing.
void kwxBitmap::scrollX(int dx)
{
    if (dx == 0 || !usable())
        return;
    const long long shift = dx > 0 ? static_cast<long long>(dx) : -static_cast<long long>(dx);
    const long long n = m_width - shift;
    if (n <= 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(n) * 4;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* row = at(0, y);
        // Source and target overlap within the row, which memmove allows and memcpy does not.
        if (dx > 0)
            std::memmove(row, row + shift * 4, bytes);
        else
            std::memmove(row + shift * 4, row, bytes);
    }
}

// Ignores positions outside the raster and keeps the pixel's alpha.
void kwxBitmap::setPixel(int x, int y, const wxColour& colour)
{
    if (!usable() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    paint(at(x, y), rgbOf(colour));
}

// Writes all four bytes, alpha included. Unlike the wxColour overload it makes no test of its own,
// so the position must lie inside a usable raster.
void kwxBitmap::setPixel(int x, int y, unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    unsigned char* p = at(x, y);
    p[0] = alpha;
    p[1] = red;
    p[2] = green;
    p[3] = blue;
}

void kwxBitmap::getPixel(int x, int y, unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha) const
{
    const unsigned char* p = at(x, y);
    alpha = p[0];
    red = p[1];
    green = p[2];
    blue = p[3];
}

// Adds a share of the colour to the pixel and keeps its alpha. The share is cut to a whole number
// first: 200 at amount 0.25 adds 50. A negative amount darkens.
void kwxBitmap::overlayPixel(int x, int y, const wxColour& colour, float amount)
{
    unsigned char* p = at(x, y);
    const Rgb c = rgbOf(colour);
    p[1] = clampInt(p[1] + static_cast<int>(c.r * amount));
    p[2] = clampInt(p[2] + static_cast<int>(c.g * amount));
    p[3] = clampInt(p[3] + static_cast<int>(c.b * amount));
}

// Reads a colour, averaged over a square when radius is above 1. Magenta is returned when there
// are no pixels to read.
wxColour kwxBitmap::getPixel(int x, int y, int radius) const
{
    if (!m_hasRaw || m_raw.pixels == nullptr)
        return wxColour(255, 0, 255);
    if (radius <= 1) {
        const unsigned char* p = at(x, y);
        return wxColour(p[1], p[2], p[3]);
    }
    float sum[3] = {0, 0, 0};
    float total = 0.0f;
    // Only the part of the square inside the raster counts.
    const long long j0 = std::max<long long>(static_cast<long long>(y) - radius, 0);
    const long long j1 = std::min<long long>(static_cast<long long>(y) + radius, m_height - 1);
    const long long i0 = std::max<long long>(static_cast<long long>(x) - radius, 0);
    const long long i1 = std::min<long long>(static_cast<long long>(x) + radius, m_width - 1);
    for (long long j = j0; j <= j1; ++j) {
        for (long long i = i0; i <= i1; ++i) {
            // The centre counts 1 and each neighbour an eighth. At radius 2 the 24 neighbours add
            // up to 3, so the centre makes up a quarter of the result; in a corner of the raster
            // only 8 are left and it makes up half.
            const float w = (i == x && j == y) ? 1.0f : 0.125f;
            const unsigned char* p = at(static_cast<int>(i), static_cast<int>(j));
            sum[0] += p[1] * w;
            sum[1] += p[2] * w;
            sum[2] += p[3] * w;
            total += w;
        }
    }
    // Reached when the square lies wholly outside the raster, where the division would be by zero.
    if (total == 0.0f)
        return wxColour(0, 0, 0);
    return wxColour(store(sum[0] / total), store(sum[1] / total), store(sum[2] / total));
}
