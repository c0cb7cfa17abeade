/*
 * Holds the samples, ranges, zoom and annotations of a plot and computes, without drawing, where
 * lines, labels, curves and markers go. Conversions between values and pixels take their range
 * from xRange and yRange, which choose the zoomed or the full one, so labels, curves, read-out and
 * zoom share one scale. Their pixels count from the corner of the plot area, so callers add or
 * subtract marginX and marginY. faceLayout builds curve points on demand, and new samples, size or
 * zoom discard them. templateDirty tells the drawing side to lay out grid and labels again.
 */
#include "kwxGraphModel.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// Keeps NaN and infinity out of the pixel arithmetic and of the conversions to int, where they
// would have no defined result.
inline float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// A zero range (or one that is not a number) becomes +-1 around its value.
inline void widen(float& low, float& high)
{
    low = finiteOr0(low);
    high = finiteOr0(high);
    // Callers divide by high - low, so the two must differ. A range of 5 to 5 becomes 4 to 6, and
    // NaN to 10 becomes 0 to 10. A reversed range is left reversed.
    if (!(high != low)) {
        low -= 1.0f;
        high += 1.0f;
    }
}

kwxGraphColour black()
{
    return kwxGraphColour{0, 0, 0};
}

// The format must take exactly one double. Output beyond 127 characters is cut by snprintf rather
// than written past the buffer.
wxString formatDouble(const std::string& format, double v)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    return wxString::FromUTF8(buffer);
}

// Turns "50%" into "50%%" for the tip text; kwxGraph::formatTip reverses it.
wxString escapePercent(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// The locale is created on the first call and kept for the life of the process, so callers must
// not free it.
locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

// f is the share of c1 and the rest comes from c2. Black over white with 0.15 gives 0.85 * 255 =
// 216.75, rounded to 217. The clamp matters only for an f outside 0 to 1.
kwxGraphColour kwxGraphBlend(kwxGraphColour c1, kwxGraphColour c2, float f)
{
    auto mix = [f](unsigned char a, unsigned char b) {
        const float v = std::lround(f * static_cast<float>(a) + (1.0f - f) * static_cast<float>(b));
        return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
    };
    return kwxGraphColour{mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b)};
}

// Both arrays belong to this object and are released together; either may be null.
DATA_HOLD::~DATA_HOLD()
{
    delete[] data;
    delete[] points;
}

// A null points pointer is the mark for "not built yet", which makes faceLayout call buildPoints
// again. pointCount must go to 0 with it, as it describes that array.
void DATA_HOLD::freePoints()
{
    delete[] points;
    points = nullptr;
    pointCount = 0;
}

kwxGraphModel::kwxGraphModel() = default;

// Point coordinates and grid positions both depend on the size, so both caches are dropped, even
// if the size passed in is the current one.
void kwxGraphModel::setSize(int w, int h)
{
    m_width = w;
    m_height = h;
    templateDirty = true;
    freeAllPoints();
}

REFRESH_HOW kwxGraphModel::setData(const float* values, int count, REFRESH_HOW how, int curve, kwxGraphColour colour,
                                   int axis)
{
    return setData(values, nullptr, count, how, curve, colour, axis);
}

REFRESH_HOW kwxGraphModel::setData(const double* values, int count, REFRESH_HOW how, int curve, kwxGraphColour colour,
                                   int axis)
{
    return setData(nullptr, values, count, how, curve, colour, axis);
}

// Common worker of the two public forms: one of the pointers is normally null, and if both are
// given the doubles win. The samples are copied, so the caller keeps its own array. A curve or
// axis out of range changes nothing and answers REFRESH_NONE.
REFRESH_HOW kwxGraphModel::setData(const float* floatValues, const double* doubleValues, int count, REFRESH_HOW how,
                                   int curve, kwxGraphColour colour, int axis)
{
    if (curve < 0 || curve >= kCurves || axis < 0 || axis > 1)
        return REFRESH_NONE;
    DATA_HOLD& c = curves[curve];
    if ((floatValues != nullptr || doubleValues != nullptr) && count > 0) {
        // The buffer is reused while the count stays the same, which spares an allocation for each
        // update of a running display.
        if (c.data != nullptr && c.count != count) {
            delete[] c.data;
            c.data = nullptr;
        }
        if (c.data == nullptr)
            c.data = new float[static_cast<std::size_t>(count)];
        c.valid = true;
        c.count = count;
        c.axis = axis;
        c.colour = colour;
        // The points were computed from the old samples and perhaps for the other axis, so they
        // must be rebuilt.
        c.freePoints();
        if (doubleValues != nullptr) {
            for (int k = 0; k < count; ++k)
                c.data[k] = static_cast<float>(doubleValues[k]);
        } else {
            std::copy(floatValues, floatValues + count, c.data);
        }
    } else {
        // No samples means hiding the curve: faceLayout skips it while valid is false. Buffer and
        // count stay for the next call.
        c.valid = false;
    }
    if (how == REFRESH_NONE)
        return REFRESH_NONE;
    return how == REFRESH_NOW ? REFRESH_NOW : REFRESH_LATER;
}

void kwxGraphModel::setUnitX(const wxString& unit, int axis)
{
    if (axis < 0 || axis > 1)
        return;
    unitX[axis] = unit;
    templateDirty = true;
}

void kwxGraphModel::setUnitY(const wxString& unit, int axis)
{
    if (axis < 0 || axis > 1)
        return;
    unitY[axis] = unit;
    templateDirty = true;
}

void kwxGraphModel::setColor(kwxGraphColour colour, int axis)
{
    if (axis < 0 || axis > 1)
        return;
    axisColour[axis] = colour;
    axisColourSet[axis] = true;
}

// An empty text marks a free slot, and the first free one is taken. When all slots are in use the
// new annotation is dropped, and an annotation with an empty text leaves its slot free.
void kwxGraphModel::annotate(float x, float y, const wxString& text, int axis)
{
    for (VALUE_ANNOTATION& a : annotations) {
        if (a.text.empty()) {
            a.x = x;
            a.y = y;
            a.text = text;
            a.axis = axis;
            return;
        }
    }
}

void kwxGraphModel::clearAnnotations()
{
    for (VALUE_ANNOTATION& a : annotations)
        a.text.clear();
}

// Maps a share p of the plot width to a share of the value range by (e^(a*p) - 1) / (e^a - 1). For
// a = 2 the middle, p = 0.5, gives 1.718 / 6.389, about 0.27, so the low values get more room. 0
// and 1 map to themselves.
float kwxGraphModel::getLinearity(float p, float a)
{
    if (!(a > 0.0f))
        return p; // negative: linear; 0 is the limit of the formula, also linear
    const float ap = a * p;
    const double den = static_cast<double>(std::exp(a)) - 1.0;
    // The denominator becomes 0 when a is so small that e^a rounds to 1, and infinite when e^a
    // overflows a float. Both cases fall back to a linear scale.
    if (den == 0.0 || !std::isfinite(den))
        return p;
    float c = static_cast<float>((std::exp(static_cast<double>(ap)) - 1.0) / den);
    if (std::isnan(c))
        return 0.0f;
    return std::clamp(c, 0.0f, 1.0f);
}

// Solves the formula of getLinearity for p: with a = 2, a share of 0.269 gives 0.5 again. The
// result is not clamped. A value far enough below the range makes the logarithm's argument
// negative and the result NaN, which callers have to handle.
float kwxGraphModel::getInverseLinearity(float c, float a)
{
    if (!(a > 0.0f))
        return c;
    const double den = static_cast<double>(std::exp(a)) - 1.0;
    if (den == 0.0 || !std::isfinite(den))
        return c;
    return static_cast<float>(std::log(1.0 + static_cast<double>(c) * den) / static_cast<double>(a));
}

// Gives the visible x range and the alinearity that goes with it. Equal zoom limits mean no zoom.
// Otherwise the alinearity shrinks with the visible share: 2 on a full range of 0 to 100 becomes
// 0.5 when 25 to 50 is shown.
void kwxGraphModel::xRange(int i, float& low, float& high, float& a) const
{
    float fullLow = xMin[i];
    float fullHigh = xMax[i];
    widen(fullLow, fullHigh);
    if (zoomXMin[i] != zoomXMax[i]) {
        low = zoomXMin[i];
        high = zoomXMax[i];
        a = alinearityX[i] * (zoomXMax[i] - zoomXMin[i]) / (fullHigh - fullLow);
    } else {
        low = fullLow;
        high = fullHigh;
        a = alinearityX[i];
    }
    widen(low, high);
    // A negative alinearity means linear, so a result that is not finite falls back to a plain
    // scale.
    if (!std::isfinite(a))
        a = -1.0f;
}

// Same choice as xRange, for an axis that is linear throughout. The final widen protects the
// divisions in the y conversions.
void kwxGraphModel::yRange(int i, float& low, float& high) const
{
    if (zoomYMin[i] != zoomYMax[i]) {
        low = zoomYMin[i];
        high = zoomYMax[i];
    } else {
        low = yMin[i];
        high = yMax[i];
    }
    widen(low, high);
}

float kwxGraphModel::effectiveAlinearityX(int axis) const
{
    float low, high, a;
    xRange(axis, low, high, a);
    return a;
}

// On a linear scale 200 pixels wide showing 0 to 100, pixel 50 gives 25. Pixels outside the plot
// are extrapolated on a linear scale, but give the end of the range when the alinearity is
// positive, because getLinearity clamps there.
float kwxGraphModel::xPixel2Value(float px, int i) const
{
    float low, high, a;
    xRange(i, low, high, a);
    const int w = plotWidth(i);
    const float p = w > 0 ? finiteOr0(px) / static_cast<float>(w) : 0.0f;
    const float c = getLinearity(p, a);
    return finiteOr0(low + c * (high - low));
}

float kwxGraphModel::xValue2Pixel(float v, int i) const
{
    return finiteOr0(xValue2PixelUnlimited(v, i));
}

// May return a pixel far outside the plot, or NaN from the logarithm. xValue2Pixel turns what is
// not finite into 0, while faceLayout uses the raw result to find annotations it cannot mark.
float kwxGraphModel::xValue2PixelUnlimited(float v, int i) const
{
    float low, high, a;
    xRange(i, low, high, a);
    const int w = plotWidth(i);
    if (w <= 0)
        return 0.0f;
    const float c = (finiteOr0(v) - low) / (high - low);
    const float p = getInverseLinearity(c, a);
    return p * static_cast<float>(w);
}

float kwxGraphModel::yValue2Pixel(float v, int i) const
{
    return finiteOr0(yValue2PixelUnlimited(v, i));
}

float kwxGraphModel::yValue2PixelUnlimited(float v, int i) const
{
    float low, high;
    yRange(i, low, high);
    const float h = static_cast<float>(plotHeight(i));
    if (h <= 0.0f)
        return 0.0f;
    // Pixel rows grow downwards, so the value is measured from the bottom. With a height of 100
    // and a range of 0 to 10, the value 2.5 lands on row 75.
    return h - (finiteOr0(v) - low) / (high - low) * h;
}

float kwxGraphModel::yPixel2Value(float py, int i) const
{
    float low, high;
    yRange(i, low, high);
    const float h = static_cast<float>(plotHeight(i));
    if (h <= 0.0f)
        return low;
    // The reverse of yValue2Pixel: row 75 of 100 on a range of 0 to 10 gives 2.5 again.
    return finiteOr0(low + (h - finiteOr0(py)) / h * (high - low));
}

// Samples are spread evenly over the full range, so zoom and alinearity play no part here. With
// 100 samples over 0 to 50, the value 12.3 gives 24.6 and so bin 24. For a curve with samples the
// result is a valid index; for one without it is 0, which must not be used as an index.
float kwxGraphModel::xValue2Bin(float v, int n, int i) const
{
    const int count = (n >= 0 && n < kCurves) ? curves[n].count : 0;
    if (count <= 0)
        return 0.0f;
    float low = xMin[i];
    float high = xMax[i];
    widen(low, high);
    const float k = finiteOr0((finiteOr0(v) - low) / (high - low) * static_cast<float>(count));
    // Truncation toward zero; limits first so that no huge float is converted.
    if (k <= 0.0f)
        return 0.0f;
    if (k >= static_cast<float>(count - 1))
        return static_cast<float>(count - 1);
    return static_cast<float>(static_cast<int>(k));
}

// Gives the value at the lower edge of a bin: bin 24 of 100 over 0 to 50 starts at 12. The last
// bin starts at 49.5, so the upper end of the range is reached only for k equal to the count.
float kwxGraphModel::xBin2Value(float k, int n, int i) const
{
    const int count = (n >= 0 && n < kCurves) ? curves[n].count : 0;
    float low = xMin[i];
    float high = xMax[i];
    widen(low, high);
    if (count <= 0)
        return low;
    return finiteOr0(low + finiteOr0(k) / static_cast<float>(count) * (high - low));
}

// Scales the number and appends the matching prefix letter to the format before printing: with
// "%.2f", 1234 becomes "1.23k" and 0.0005 becomes "500.00u". Values from 1 up to 1000 get no
// prefix. Zero and values that are not finite give "0.0", whatever the format.
wxString kwxGraphModel::getStringFromNumber(float value, const wxString&, wxString format)
{
    std::string f = format.empty() ? std::string("%.2f") : format.ToStdString();
    double v = finiteOr0(value);
    const float m = std::fabs(static_cast<float>(v));
    if (m == 0.0f)
        return "0.0";
    if (m < 0.001f) {
        f += "u";
        v *= 1000000.0;
    } else if (m < 1.0f) {
        f += "m";
        v *= 1000.0;
    } else if (m < 1000.0f) {
    } else if (m < 1000000.0f) {
        f += "k";
        v *= 0.001;
    } else if (m < 1000000000.0f) {
        f += "M";
        v *= 0.000001;
    } else {
        f += "G";
        v *= 0.000000001;
    }
    return formatDouble(f, v);
}

// Axis labels use one decimal. Below 0.001 the y axis switches to micro and the x axis stays with
// milli, so 0.0005 reads "500.0u" on one and "0.5m" on the other.
static wxString labelText(float value, bool withMicro)
{
    const double v = finiteOr0(value);
    const float m = std::fabs(static_cast<float>(v));
    if (m == 0.0f)
        return "0.0";
    if (m < 0.001f)
        return withMicro ? formatDouble("%.1fu", v * 1000000.0) : formatDouble("%.1fm", v * 1000.0);
    if (m < 1.0f)
        return formatDouble("%.1fm", v * 1000.0);
    if (m < 1000.0f)
        return formatDouble("%.1f", v);
    if (m < 1000000.0f)
        return formatDouble("%.1fk", v * 0.001);
    if (m < 1000000000.0f)
        return formatDouble("%.1fM", v * 0.000001);
    return formatDouble("%.1fG", v * 0.000000001);
}

wxString kwxGraphModel::yLabelText(float value)
{
    return labelText(value, true);
}

wxString kwxGraphModel::xLabelText(float value)
{
    return labelText(value, false);
}

void kwxGraphModel::freeAllPoints()
{
    for (DATA_HOLD& c : curves)
        c.freePoints();
}

// Turns samples into line points relative to the plot area. With fewer samples than pixel columns
// each sample gets a point; otherwise the columns are walked and each takes its value from the
// samples below it, which bounds the work of drawing by the width.
void kwxGraphModel::buildPoints(int n)
{
    if (n < 0 || n >= kCurves)
        return;
    DATA_HOLD& curve = curves[n];
    curve.freePoints();
    const int i = curve.axis == 1 ? 1 : 0;
    const int c = curve.data != nullptr ? curve.count : 0;
    const int w = plotWidth(i);
    const int h = plotHeight(i);
    if (c <= 0 || w <= 0 || h <= 0) {
        // A one-element array instead of null keeps faceLayout from calling this again on every
        // paint.
        curve.points = new kwxGraphPoint[1]; // built, with nothing to draw
        return;
    }
    // Each branch adds at most one point per sample or per column, so the smaller of the two
    // numbers is enough.
    curve.points = new kwxGraphPoint[static_cast<std::size_t>(std::min(c, w))];
    const float hf = static_cast<float>(h);
    // Values below the range are held on the bottom edge. There is no limit at the top, so values
    // above the range give a negative y.
    auto yOf = [&](float v) { return std::min(yValue2Pixel(finiteOr0(v), i), hf); };
    int filled = 0;
    if (c < w) {
        for (int k = 0; k < c; ++k) {
            curve.points[filled].x = xValue2Pixel(xBin2Value(static_cast<float>(k), n, i), i);
            curve.points[filled].y = yOf(curve.data[k]);
            ++filled;
        }
    } else {
        // With a first annotation present, each column shows the largest of its samples, so a
        // narrow peak between two columns is not lost. With 1000 samples on 200 columns a column
        // spans about five samples; otherwise only the first of them is looked at.
        const bool peaks = !annotations[0].text.empty();
        int lastBin = -1;
        for (int col = 0; col < w; ++col) {
            const float v = xPixel2Value(static_cast<float>(col), i);
            // Columns outside xDrawMin to xDrawMax get no point, which limits the drawn part of
            // the curve without changing its scale.
            if (v < xDrawMin || v > xDrawMax)
                continue;
            int b;
            float value;
            if (!peaks) {
                b = static_cast<int>(xValue2Bin(v, n, i));
                value = finiteOr0(curve.data[b]);
            } else {
                const int b1 = static_cast<int>(xValue2Bin(v, n, i));
                // This is the bin of the next column, where the search stops. The column number is
                // limited to w - 1 so that the lookup stays inside the plot.
                b = static_cast<int>(xValue2Bin(xPixel2Value(static_cast<float>(std::min(col + 1, w - 1)), i), n, i));
                value = finiteOr0(curve.data[b1]);
                for (int k = b1 + 1; k < b; ++k)
                    value = std::max(value, finiteOr0(curve.data[k]));
            }
            // When zoomed in, several columns can fall on the same bin. One point per bin makes
            // the line run straight between samples instead of in steps.
            if (b != lastBin) {
                curve.points[filled].x = static_cast<float>(col);
                curve.points[filled].y = yOf(value);
                ++filled;
                lastBin = b;
            }
        }
    }
    curve.pointCount = filled;
}

kwxGraphColour kwxGraphModel::gridColour() const
{
    // 15 percent black over the background, which keeps the grid fainter than the scale colour, an
    // even mix of the two.
    return kwxGraphBlend(black(), backgroundColour, 0.15f);
}

kwxGraphColour kwxGraphModel::scaleColour() const
{
    return kwxGraphBlend(backgroundColour, black(), 0.5f);
}

kwxGraphColour kwxGraphModel::yAxisColour(int i) const
{
    return axisColourSet[i] ? axisColour[i] : scaleColour();
}

kwxGraphColour kwxGraphModel::leaderColour(int i) const
{
    return kwxGraphBlend(backgroundColour, axisColour[i], 0.5f);
}

kwxGraphColour kwxGraphModel::curveColour(int n) const
{
    const int i = curves[n].axis == 1 ? 1 : 0;
    // A colour set for the axis overrides the colour passed with the curve, so a curve matches the
    // scale it is read against.
    return axisColourSet[i] ? axisColour[i] : curves[n].colour;
}

// Lays out all that depends on scale and size but not on samples. A y axis appears only if its
// unit is set, and the x scale always follows axis 0. The extent callback supplies text sizes, so
// the model needs no font of its own.
kwxGraphTemplateLayout kwxGraphModel::templateLayout(const kwxGraphTextExtent& extent) const
{
    kwxGraphTemplateLayout out;
    const float wf = static_cast<float>(m_width);
    const float hf = static_cast<float>(m_height);
    // The sizes are zeroed first, so a callback that sets nothing leaves a text of no extent
    // rather than random numbers.
    auto measure = [&](const wxString& t, int* tw, int* th) {
        *tw = 0;
        *th = 0;
        extent(t, 12, tw, th);
    };
    const kwxGraphColour grid = gridColour();
    const kwxGraphColour scale = scaleColour();
    for (int i = 0; i < 2; ++i) {
        if (unitY[i].empty())
            continue;
        const kwxGraphColour a = yAxisColour(i);
        int tw, th;
        measure(unitY[i], &tw, &th);
        // The left unit ends 2 pixels before the left margin, the right one 2 pixels before the
        // edge of the control.
        out.texts.push_back({unitY[i], i == 0 ? marginX[0] - tw - 2 : m_width - tw - 2, 2, a});
        const int h = plotHeight(i);
        if (h <= 0 || plotWidth(i) <= 0)
            continue;
        // Adding 1 keeps the spacing below 20 pixels and n above 0. A height of 200 gives n = 11,
        // so 12 lines that are 18.18 pixels apart, with the first and last exactly on the plot
        // edges.
        const int n = h / 20 + 1;
        const float s = static_cast<float>(h) / static_cast<float>(n);
        for (int j = 0; j <= n; ++j) {
            const float y = static_cast<float>(marginY[i]) + static_cast<float>(j) * s;
            out.lines.push_back({static_cast<float>(marginX[i]), y, wf - static_cast<float>(marginX[i]), y, grid, 1.0f});
            if (i == 0)
                out.lines.push_back({static_cast<float>(marginX[0] - 3), y, static_cast<float>(marginX[0]), y, a, 1.0f});
            else
                out.lines.push_back({wf - static_cast<float>(marginX[1]), y, wf - static_cast<float>(marginX[1]) + 3.0f,
                                     y, a, 1.0f});
            // The label is read back from the pixel position, so it follows zoom and range while
            // the lines stay in place.
            const wxString label = yLabelText(yPixel2Value(static_cast<float>(j) * s, i));
            measure(label, &tw, &th);
            // Subtracting the text height puts the bottom of the label on its grid line.
            const int top = static_cast<int>(static_cast<float>(marginY[i] - th) + static_cast<float>(j) * s);
            const int left = i == 0 ? marginX[0] - tw - 2 : m_width - marginX[1] + 4;
            out.texts.push_back({label, left, top, a});
        }
    }
    const int w0 = plotWidth(0);
    if (w0 > 0 && plotHeight(0) > 0) {
        const int n = w0 / 40 + 1;
        const float s = static_cast<float>(w0) / static_cast<float>(n);
        const float bottom = hf - static_cast<float>(marginY[0]);
        for (int k = 0; k <= n; ++k) {
            const float x = static_cast<float>(marginX[0]) + static_cast<float>(k) * s;
            out.lines.push_back({x, static_cast<float>(marginY[0]), x, bottom + 5.0f, grid, 1.0f});
            out.lines.push_back({x, bottom, x, bottom + 5.0f, scale, 1.0f});
            const wxString label = xLabelText(xPixel2Value(static_cast<float>(k) * s, 0));
            int tw, th;
            measure(label, &tw, &th);
            const int left = static_cast<int>(static_cast<float>(3 - tw / 2 + marginX[0]) + static_cast<float>(k) * s);
            // kwxGraph::doComposeTemplate finds the x labels by this exact y in order to drop
            // colliding ones, so the two expressions have to change together.
            out.texts.push_back({label, left, m_height - marginY[0] + 5, scale});
        }
    }
    {
        int tw, th;
        measure(unitX[0], &tw, &th);
        if (!unitX[0].empty())
            out.texts.push_back({unitX[0], m_width - tw - 2, m_height - marginY[0] + 5, scale});
    }
    // The axis lines come last so that they are drawn over the grid lines at the same place.
    for (int i = 0; i < 2; ++i) {
        if (plotWidth(i) <= 0 || plotHeight(i) <= 0)
            continue;
        const float y = hf - static_cast<float>(marginY[i]);
        out.lines.push_back({static_cast<float>(marginX[i]), y, wf - static_cast<float>(marginX[i]), y, scale, 1.0f});
        if (!unitY[i].empty()) {
            const float x = i == 0 ? static_cast<float>(marginX[0]) : wf - static_cast<float>(marginX[1]);
            out.lines.push_back({x, static_cast<float>(marginY[i]), x, y, yAxisColour(i), 1.0f});
        }
    }
    return out;
}

// Collects what lies over the template. The curves in the result point into arrays owned by the
// model, so the layout must be used before setData, setSize or a zoom frees them.
kwxGraphFaceLayout kwxGraphModel::faceLayout(const kwxGraphTextExtent& extent)
{
    kwxGraphFaceLayout out;
    for (int i = 0; i < 2; ++i) {
        // Counting down puts the lowest curve number last, so it is drawn on top of the others on
        // its axis. Curves of the right axis come after those of the left.
        for (int n = kCurves - 1; n >= 0; --n) {
            DATA_HOLD& c = curves[n];
            if (c.data == nullptr || c.axis != i || !c.valid)
                continue;
            if (c.points == nullptr)
                buildPoints(n);
            // A single point makes no line.
            if (c.pointCount < 2)
                continue;
            out.curves.push_back({n, c.points, c.pointCount, marginX[i], marginY[i], curveColour(n), 0.5f});
        }
    }
    // annotate fills from the first slot and clearAnnotations empties them all, so an empty first
    // slot means there is nothing to list.
    if (annotations[0].text.empty())
        return out;
    auto measure = [&](const wxString& t, int* tw, int* th) {
        *tw = 0;
        *th = 0;
        extent(t, 11, tw, th);
    };
    for (int i = 0; i < 2; ++i) {
        if (plotWidth(i) <= 0 || plotHeight(i) <= 0)
            continue;
        for (int j = 0; j < kAnnotations; ++j) {
            const VALUE_ANNOTATION& a = annotations[j];
            if (a.text.empty() || a.axis != i)
                continue;
            // A point that is not a number, or lies farther from the control than
            // its own size, has no mark: its pixel would not fit an int.
            if (!std::isfinite(a.x) || !std::isfinite(a.y))
                continue;
            const float fx = static_cast<float>(marginX[i]) + xValue2PixelUnlimited(a.x, i);
            const float fy = static_cast<float>(marginY[i]) + yValue2PixelUnlimited(a.y, i);
            const float wf = static_cast<float>(m_width);
            const float hf = static_cast<float>(m_height);
            // Written as a negated test so that NaN, for which each comparison is false, is
            // rejected as well.
            if (!(fx > -wf && fx < 2.0f * wf && fy > -hf && fy < 2.0f * hf))
                continue;
            const int px = static_cast<int>(fx);
            const int py = static_cast<int>(fy);
            out.markers.push_back({px, py});
            int tw, th;
            measure(a.text, &tw, &th);
            // The leader ends 5 pixels left of the text, at the middle of its row. For the third
            // annotation, j = 2, with a height of 12 that is 6 + 28 + 5 = 39, while the text
            // itself starts at row 33.
            out.leaders.push_back({static_cast<float>(px), static_cast<float>(py), static_cast<float>(m_width - tw - 10),
                                   static_cast<float>(th / 2 + 14 * j + 5), leaderColour(i), 0.5f});
        }
    }
    // This loop looks at neither axis nor position, so an annotation without a mark still has its
    // text listed, in the row of its slot.
    for (int j = 0; j < kAnnotations; ++j) {
        const VALUE_ANNOTATION& a = annotations[j];
        if (a.text.empty())
            continue;
        int tw, th;
        measure(a.text, &tw, &th);
        out.texts.push_back({a.text, m_width - tw - 5, 14 * j + 5, black()});
    }
    return out;
}

// Start and current point are made equal, so rubberBand reports nothing until the mouse has moved
// in both directions.
void kwxGraphModel::pressAt(int x, int y)
{
    dragStartX = dragCurrentX = x;
    dragStartY = dragCurrentY = y;
}

void kwxGraphModel::dragTo(int x, int y)
{
    dragCurrentX = x;
    dragCurrentY = y;
}

// Converts the dragged rectangle into new limits for both axes and reports whether the zoom
// changed. A rectangle without width or height leaves everything as it was.
bool kwxGraphModel::releaseZoom()
{
    if (dragStartX == dragCurrentX || dragStartY == dragCurrentY)
        return false;
    const int x1 = std::min(dragStartX, dragCurrentX);
    const int x2 = std::max(dragStartX, dragCurrentX);
    const int y1 = std::min(dragStartY, dragCurrentY);
    const int y2 = std::max(dragStartY, dragCurrentY);
    float nxMin[2], nxMax[2], nyMin[2], nyMax[2];
    // All limits are computed before any is stored. The conversions read the current zoom, so
    // storing a lower limit first would shift the upper one.
    for (int i = 0; i < 2; ++i) {
        nxMin[i] = xPixel2Value(static_cast<float>(x1 - marginX[i]), i);
        nxMax[i] = xPixel2Value(static_cast<float>(x2 - marginX[i]), i);
        // The larger pixel row is the lower one on screen and so gives the smaller value.
        nyMin[i] = yPixel2Value(static_cast<float>(y2 - marginY[i]), i);
        nyMax[i] = yPixel2Value(static_cast<float>(y1 - marginY[i]), i);
    }
    for (int i = 0; i < 2; ++i) {
        zoomXMin[i] = nxMin[i];
        zoomXMax[i] = nxMax[i];
        zoomYMin[i] = nyMin[i];
        zoomYMax[i] = nyMax[i];
    }
    templateDirty = true;
    // Equal start and end points make rubberBand return false, so the next paint shows no band.
    dragStartX = dragCurrentX = dragStartY = dragCurrentY = 0;
    freeAllPoints();
    return true;
}

void kwxGraphModel::zoomOutFull()
{
    // Equal limits are what xRange and yRange take as "not zoomed"; the value 0 itself has no
    // meaning.
    for (int i = 0; i < 2; ++i)
        zoomXMin[i] = zoomXMax[i] = zoomYMin[i] = zoomYMax[i] = 0.0f;
    dragStartX = dragCurrentX = dragStartY = dragCurrentY = 0;
    templateDirty = true;
    freeAllPoints();
}

// Uses the same test as releaseZoom, so a band is visible exactly when letting go would zoom.
bool kwxGraphModel::rubberBand(int* x, int* y, int* w, int* h) const
{
    if (dragStartX == dragCurrentX || dragStartY == dragCurrentY)
        return false;
    *x = std::min(dragStartX, dragCurrentX);
    *y = std::min(dragStartY, dragCurrentY);
    *w = std::max(dragStartX, dragCurrentX) - *x;
    *h = std::max(dragStartY, dragCurrentY) - *y;
    return true;
}

// Builds the tip for the mouse position from axis 0 and curve 0. It shows the value at the
// cursor's height next to the sample below the cursor. Outside the plot area, or without samples,
// it returns false with an empty tip.
bool kwxGraphModel::readout(int mx, int my, wxString& tip) const
{
    tip.clear();
    const int px = mx - marginX[0];
    const int py = my - marginY[0];
    const DATA_HOLD& c0 = curves[0];
    if (px < 0 || px >= plotWidth(0) || py < 0 || py >= plotHeight(0) || c0.count <= 0 || c0.data == nullptr)
        return false;
    const float xv = xPixel2Value(static_cast<float>(px), 0);
    const int b = static_cast<int>(xValue2Bin(xv, 0, 0));
    const float gv = c0.data[b];
    const float yv = yPixel2Value(static_cast<float>(py), 0);
    const wxString xs = getStringFromNumber(xv, wxString(), wxString());
    const wxString ys = getStringFromNumber(yv, wxString(), wxString());
    const wxString gs = getStringFromNumber(gv, wxString(), "%.2f");
    wxString text = "Cursor position: " + xs + unitX[0] + " = " + ys + unitY[0];
    wxString band;
    if (unitY[0] == "dB") {
        float low = -1.0f, high = -1.0f;
        // The result is not needed, because a boundary found on one side only is shown too, with
        // "<" or ">" standing for the other.
        findBoundariesDB(b, low, high, 3.0f, 0);
        wxString left = "<", right = ">";
        if (low >= 0.0f)
            left = formatDouble("%.0f", low);
        if (high >= 0.0f)
            right = formatDouble("%.0f", high);
        if (low >= 0.0f || high >= 0.0f)
            band = "\nBandwidth: " + left + " - " + right + " Hz (+/-3dB)";
    }
    text += "\n\nGraph values: " + xs + unitX[0] + " = " + gs + unitY[0] + band;
    tip = escapePercent(text);
    return true;
}

// Walks outwards from the bin to the nearest sample on each side that lies at least drop below the
// level of curve 0 there. With 100 samples over 0 to 1000, a hit at bin 40 gives 400. A side
// without a hit stays at -1, and the result is true only if both were found.
bool kwxGraphModel::findBoundariesDB(int bin, float& low, float& high, float drop, int index) const
{
    low = high = -1.0f;
    if (index < 0 || index > 1)
        return false;
    const DATA_HOLD& c0 = curves[0];
    const DATA_HOLD& ci = curves[index];
    const int c = c0.count;
    if (c0.data == nullptr || ci.data == nullptr || c <= 0 || bin < 0 || bin >= c)
        return false;
    const int limit = std::min(c, ci.count); // samples of the searched curve that exist
    const float r = c0.data[bin];
    // If the searched curve is shorter than curve 0, the walk starts at its last sample instead of
    // reading beyond it.
    for (int k = std::min(bin, limit - 1); k >= 0; --k) {
        if (ci.data[k] <= r - drop) {
            low = xMin[index] + (xMax[index] - xMin[index]) * static_cast<float>(k) / static_cast<float>(c);
            break;
        }
    }
    for (int k = bin; k < limit; ++k) {
        if (ci.data[k] <= r - drop) {
            high = xMin[index] + (xMax[index] - xMin[index]) * static_cast<float>(k) / static_cast<float>(c);
            break;
        }
    }
    return low >= 0.0f && high >= 0.0f;
}

// Removes one separator at most, of either kind: "a/b/" becomes "a/b", and a path without one is
// returned unchanged.
wxString kwxGraphCutTrailingSeparator(const wxString& path)
{
    if (!path.empty() && (path.Last() == '/' || path.Last() == '\\'))
        return path.Left(path.length() - 1);
    return path;
}

float kwxGraphReadFloat(const wxString& text)
{
    const std::string s = text.ToStdString();
    // Reads with a decimal point whatever locale the program runs in; under a locale with decimal
    // commas, plain strtod would read "0.5" as 0. Text that does not start with a number gives 0.
    return static_cast<float>(strtod_l(s.c_str(), nullptr, cLocale()));
}

bool kwxAutoGraphWanted(int key)
{
    return key == 13;
}

// Fits one axis to its samples, counting values that are not finite as 0. The y range gets a tenth
// of the span on each side, so samples from 0 to 10 give -1 to 11. A constant 5 gives 4 to 6, and
// no samples give -1 to 1.
static void autoAxis(kwxGraphModel& g, int i, const float* values, unsigned long count, float xFrom, float xTo,
                     float alinearity, const wxString& unitY, const wxString& unitX)
{
    float lo = 0.0f, hi = 0.0f;
    if (count > 0) {
        lo = hi = finiteOr0(values[0]);
        for (unsigned long k = 1; k < count; ++k) {
            const float v = finiteOr0(values[k]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    const float r = hi - lo;
    g.unitX[i] = unitX;
    g.unitY[i] = unitY;
    g.xMin[i] = xFrom;
    g.xMax[i] = xTo;
    if (r == 0.0f) {
        g.yMin[i] = lo - 1.0f;
        g.yMax[i] = hi + 1.0f;
    } else {
        g.yMin[i] = lo - 0.1f * r;
        g.yMax[i] = hi + 0.1f * r;
    }
    g.alinearityX[i] = alinearity;
    g.templateDirty = true;
}

// Puts the first array on curve 0 with the left axis and the second on curve 1 with the right one,
// each with its own y range over a common x range. A null array leaves its curve and axis
// untouched.
void kwxAutoGraphFill(kwxGraphModel& g, const float* values, unsigned long count, float xFrom, float xTo,
                      const float* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                      const wxString& unitX)
{
    // setData counts in int, so a larger count is cut to the largest int before it is converted.
    const int n = static_cast<int>(std::min<unsigned long>(count, 0x7fffffffUL));
    if (values != nullptr) {
        autoAxis(g, 0, values, static_cast<unsigned long>(n), xFrom, xTo, alinearity, unitY, unitX);
        g.setData(values, n, REFRESH_LATER, 0, kwxGraphColour{0, 0, 0}, 0);
    }
    if (values2 != nullptr) {
        autoAxis(g, 1, values2, static_cast<unsigned long>(n), xFrom, xTo, alinearity, unitY2, unitX);
        g.setData(values2, n, REFRESH_LATER, 1, kwxGraphColour{170, 50, 50}, 1);
        // Once set, this axis colour takes precedence in curveColour, so the second curve is drawn
        // in it and not in the colour passed to setData above.
        g.axisColour[1] = kwxGraphColour{160, 80, 80};
        g.axisColourSet[1] = true;
    }
}

void kwxAutoGraphFill(kwxGraphModel& g, const double* values, unsigned long count, float xFrom, float xTo,
                      const double* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                      const wxString& unitX)
{
    // One spare element keeps the pointers non-null for a count of 0.
    std::vector<float> a, b;
    // Null has to stay null, since the float form reads it as "leave this curve alone". The spare
    // element is not included in the count passed on, so it is not treated as a sample.
    if (values != nullptr) {
        a.assign(values, values + count);
        a.push_back(0.0f);
    }
    if (values2 != nullptr) {
        b.assign(values2, values2 + count);
        b.push_back(0.0f);
    }
    kwxAutoGraphFill(g, values != nullptr ? a.data() : nullptr, count, xFrom, xTo,
                     values2 != nullptr ? b.data() : nullptr, alinearity, unitY, unitY2, unitX);
}
