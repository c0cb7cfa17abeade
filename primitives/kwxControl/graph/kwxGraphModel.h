#pragma once
// Everything of the graph control that is not a window: curves, the two axis
// pairs and their scales (taper, value <-> pixel, value <-> sample index), the
// label texts, annotations, the thinning of curves into pixel columns, the
// rubber-band zoom and the hover read-out. The window class derives from it and
// only draws the layouts answered here and routes mouse input into it.
//
// Axis index i: 0 is the left y axis with the primary x scale, 1 the right y
// axis with the secondary x scale. The plot area of index i spans x from
// marginX[i] to width - marginX[i] and y from marginY[i] to height - marginY[i];
// pixels handed to the conversions are measured from its left and top edges.
//
// Robustness rules every conversion keeps: a zero range is widened to +-1
// around its value, a plot area of width or height <= 0 draws nothing, a taper
// of 0 is linear, and no value that is not finite becomes a pixel or a sample
// index (it reads as 0, then the usual limits apply). An annotation whose point
// is not finite or lies farther from the control than its size has no mark.
#include <wx/string.h>

#include <functional>
#include <vector>

struct kwxGraphColour
{
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    bool operator==(const kwxGraphColour&) const = default;
};

// f * c1 + (1 - f) * c2 per channel, rounded and kept within 0..255.
kwxGraphColour kwxGraphBlend(kwxGraphColour c1, kwxGraphColour c2, float f);

// One vertex of a curve's polyline, in plot-area pixels.
struct kwxGraphPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

enum REFRESH_HOW
{
    REFRESH_NONE = 0,  // nothing is redrawn now
    REFRESH_NOW = 1,   // recompose and repaint at once
    REFRESH_LATER = 2, // recompose at the next paint
};

// One curve. Owns its samples and its cached polyline.
struct DATA_HOLD
{
    DATA_HOLD() = default;
    ~DATA_HOLD();
    DATA_HOLD(const DATA_HOLD&) = delete;
    DATA_HOLD& operator=(const DATA_HOLD&) = delete;

    void freePoints();

    float* data = nullptr;
    int count = 0;
    kwxGraphColour colour;
    int axis = 0;
    bool valid = true;
    kwxGraphPoint* points = nullptr; // null: rebuilt before the next drawing
    int pointCount = 0;
};

// A point mark with a leader line (axis 0 or 1) or a legend line (any other axis).
struct VALUE_ANNOTATION
{
    float x = 0.0f;
    float y = 0.0f;
    wxString text; // empty: a free slot
    int axis = 0;
};

// What the window draws, in control pixels.
struct kwxGraphLine
{
    float x1, y1, x2, y2;
    kwxGraphColour colour;
    float opacity;
};
struct kwxGraphText
{
    wxString text;
    int x, y; // top-left corner
    kwxGraphColour colour;
};
struct kwxGraphPolyline
{
    int curve;
    const kwxGraphPoint* points; // the curve's cache; valid until the cache is freed
    int count;
    int dx, dy; // offset of the plot area
    kwxGraphColour colour;
    float opacity;
};
struct kwxGraphMarker
{
    int x, y; // the point; the marker image is centred on it
};

// Text extent at a pixel size, measured by the window's font.
using kwxGraphTextExtent = std::function<void(const wxString& text, int pixelSize, int* width, int* height)>;

// Grid, ticks, labels, units, base and axis lines (drawn at 12 px after filling
// the background; then the etched frame and the highlight).
struct kwxGraphTemplateLayout
{
    std::vector<kwxGraphLine> lines;
    std::vector<kwxGraphText> texts;
};

// Curves (drawn first, in order), then the markers, leader lines and the
// annotation texts (11 px, black).
struct kwxGraphFaceLayout
{
    std::vector<kwxGraphPolyline> curves;
    std::vector<kwxGraphMarker> markers;
    std::vector<kwxGraphLine> leaders;
    std::vector<kwxGraphText> texts;
};

class kwxGraphModel
{
public:
    static constexpr int kCurves = 8;
    static constexpr int kAnnotations = 12;

    kwxGraphModel();
    virtual ~kwxGraphModel() = default;
    kwxGraphModel(const kwxGraphModel&) = delete;
    kwxGraphModel& operator=(const kwxGraphModel&) = delete;

    // The control's size in pixels (from the window's client size). A change
    // frees every curve's polyline and asks for a new template.
    void setSize(int w, int h);
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int plotWidth(int axis) const { return m_width - 2 * marginX[axis]; }
    int plotHeight(int axis) const { return m_height - 2 * marginY[axis]; }

    // Curve data. Both pointers null or count <= 0: the curve is only hidden
    // (its samples stay). The double values win when both are given. Answers
    // how the caller's window should refresh (0 none, 1 now, 2 later). A curve
    // index outside 0..7 or an axis outside 0..1 changes nothing.
    REFRESH_HOW setData(const float* values, int count, REFRESH_HOW how, int curve, kwxGraphColour colour, int axis);
    REFRESH_HOW setData(const double* values, int count, REFRESH_HOW how, int curve, kwxGraphColour colour, int axis);
    REFRESH_HOW setData(const float* floatValues, const double* doubleValues, int count, REFRESH_HOW how, int curve,
                        kwxGraphColour colour, int axis);

    void setUnitX(const wxString& unit, int axis);
    void setUnitY(const wxString& unit, int axis);
    void setColor(kwxGraphColour colour, int axis);

    // First free slot of twelve; a thirteenth is dropped.
    void annotate(float x, float y, const wxString& text, int axis);
    void clearAnnotations();

    // Scales.
    float xPixel2Value(float pixel, int axis) const;
    float xValue2Pixel(float value, int axis) const;
    float yPixel2Value(float pixel, int axis) const;
    float yValue2Pixel(float value, int axis) const;
    float xValue2Bin(float value, int curve, int axis) const;
    float xBin2Value(float bin, int curve, int axis) const;
    // The effective x taper of a scale (scaled by the zoomed fraction).
    float effectiveAlinearityX(int axis) const;
    static float getLinearity(float position, float alinearity);
    static float getInverseLinearity(float coefficient, float alinearity);

    // Number texts: the read-out's (SI prefix after the format) and the labels'.
    static wxString getStringFromNumber(float value, const wxString& unused, wxString format);
    static wxString yLabelText(float value);
    static wxString xLabelText(float value);

    // Builds curve n's polyline when it has none (the window calls it through
    // faceLayout; public for tests and benchmarks).
    void buildPoints(int curve);
    void freeAllPoints();

    kwxGraphTemplateLayout templateLayout(const kwxGraphTextExtent& extent) const;
    // Builds missing polylines.
    kwxGraphFaceLayout faceLayout(const kwxGraphTextExtent& extent);

    // Mouse. press: the left button went down at (x, y) in control pixels.
    void pressAt(int x, int y);
    // A move while the left button is recorded as pressed.
    void dragTo(int x, int y);
    // Release of a recorded press: zooms into the band when it is a real
    // rectangle, then answers true (the window refreshes).
    bool releaseZoom();
    void zoomOutFull();
    bool rubberBand(int* x, int* y, int* w, int* h) const;

    // The hover read-out at (mx, my) in control pixels: answers false when no
    // tip should show (outside the plot area of index 0, or curve 0 empty).
    // The text has every "%" doubled, ready to serve as the tip's format.
    bool readout(int mx, int my, wxString& tip) const;
    bool findBoundariesDB(int bin, float& low, float& high, float drop, int index) const;

    // Settings written by the callers directly; set templateDirty afterwards.
    bool templateDirty = true;
    kwxGraphColour backgroundColour{215, 215, 210};
    VALUE_ANNOTATION annotations[kAnnotations];
    float alinearityX[2] = {-1.0f, -1.0f};
    float alinearityY[2] = {-1.0f, -1.0f}; // kept; y axes are always linear
    int marginX[2] = {45, 45};
    int marginY[2] = {45, 45};
    float yMin[2] = {0.0f, 0.0f};
    float yMax[2] = {1.0f, 1.0f};
    float xMin[2] = {0.0f, 0.0f};
    float xMax[2] = {1.0f, 1.0f};
    wxString unitX[2];
    wxString unitY[2];
    kwxGraphColour axisColour[2];
    bool axisColourSet[2] = {false, false};
    float zoomXMin[2] = {0.0f, 0.0f};
    float zoomXMax[2] = {0.0f, 0.0f};
    float zoomYMin[2] = {0.0f, 0.0f};
    float zoomYMax[2] = {0.0f, 0.0f};
    DATA_HOLD curves[kCurves];
    float xDrawMin = -1000000.0f;
    float xDrawMax = 1000000.0f;
    int dragStartX = 0;
    int dragCurrentX = 0;
    int dragStartY = 0;
    int dragCurrentY = 0;

    // Derived colours.
    kwxGraphColour gridColour() const;
    kwxGraphColour scaleColour() const;
    kwxGraphColour yAxisColour(int axis) const;
    kwxGraphColour leaderColour(int axis) const;
    kwxGraphColour curveColour(int curve) const;

protected:
    int m_width = 0;
    int m_height = 0;

private:
    // The scales before a result that is not finite reads as 0.
    float xValue2PixelUnlimited(float value, int axis) const;
    float yValue2PixelUnlimited(float value, int axis) const;
    void xRange(int axis, float& low, float& high, float& alinearity) const;
    void yRange(int axis, float& low, float& high) const;
};

// Skin-attribute helpers of the XRC handler: one trailing '/' or '\' cut, and
// a leading decimal number read like atof in the C locale (0 when none).
wxString kwxGraphCutTrailingSeparator(const wxString& path);
float kwxGraphReadFloat(const wxString& text);

// The automatic graph window's data rules. Only the Return key code (13)
// shows a window. Fills the graph as the window shows it: first curve on the
// left axis in black, the optional second on the right axis, the right axis
// and second curve in (160, 80, 80); y ranges with 10 % of the span added
// above and below (a constant array gets +-1 around its value).
bool kwxAutoGraphWanted(int key);
void kwxAutoGraphFill(kwxGraphModel& graph, const float* values, unsigned long count, float xFrom, float xTo,
                      const float* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                      const wxString& unitX);
// The double form rounds both arrays to single precision first.
void kwxAutoGraphFill(kwxGraphModel& graph, const double* values, unsigned long count, float xFrom, float xTo,
                      const double* values2, float alinearity, const wxString& unitY, const wxString& unitY2,
                      const wxString& unitX);
