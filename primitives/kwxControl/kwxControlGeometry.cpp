/*
 * Works out which film-strip frames show and how they mix, how dark a background gets and where
 * popup rows lie. The functions are pure: they keep no state and touch no window. A strip's
 * coefficient passes through kwxFilmStripPosition to kwxFilmStripFrames; a frame index of -1 in
 * the result means there is nothing to draw.
 */
#include "kwxControlGeometry.h"

#include "kwxControlValue.h"

#include <algorithm>
#include <cmath>

kwxFrameMix kwxFilmStripFrames(float p, int frameCount)
{
    kwxFrameMix m;
    if (frameCount <= 0) {
        m.first = m.second = -1;
        return m;
    }
    // A skin with fMin equal to fMax gives 0 / 0: such a position shows the
    // first frame, and no float beyond int is ever converted.
    const float q = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
    // With 5 frames, q = 0.625 gives x = 2.5: frames 2 and 3 at a weight of 0.5. At q = 1 both
    // indices are 4 and the weight is 1.
    const float x = static_cast<float>(frameCount - 1) * q;
    const float k0 = std::floor(x);
    m.first = std::clamp(static_cast<int>(k0), 0, frameCount - 1);
    m.second = std::clamp(m.first + 1, 0, frameCount - 1);
    m.weight = 1.0f - (x - k0);
    return m;
}

float kwxFilmStripPosition(float c, float q, bool integerLocked, float taper)
{
    const float p = integerLocked ? (c + 2.0f * q) / 3.0f : c;
    // kwxTaperPosition is linear for a strength of 0 and below.
    return kwxTaperPosition(p, taper);
}

std::string kwxDecadeName(int number)
{
    std::string s = std::to_string(number);
    s.back() = 'x';
    return s;
}

float kwxShadeFactor(float colorDepth, float placementPercent)
{
    return 1.0f - colorDepth * std::fabs(placementPercent - 50.0f) / 50.0f;
}

int kwxLimitLabelSize(int size)
{
    // The label renderer tries font sizes from twice this value down to 8 less: 5 gives 10 to 2,
    // 63 gives 126 to 118.
    return std::clamp(size, 5, 63);
}

kwxFrameMix kwxPerspectiveFrames(float x, float parentWidth, int framesPerHalf)
{
    kwxFrameMix m;
    if (framesPerHalf < 1) {
        m.first = m.second = -1;
        return m;
    }
    const float share = parentWidth > 0.0f ? x / parentWidth : 0.5f;
    const float p = static_cast<float>(framesPerHalf - 1) * share;
    const float i = std::floor(p);
    m.first = std::clamp(static_cast<int>(i), 0, framesPerHalf - 1);
    m.second = std::clamp(m.first + 1, 0, framesPerHalf - 1);
    m.weight = 1.0f - (p - i);
    return m;
}

int kwxParallaxOffset(int x, int parentWidth, int naturalWidth)
{
    if (parentWidth <= 0)
        return 0;
    // x = 100 in a parent of 400 with a width of 50 gives 0.25 * 30 = 7.5, so 7; right of the
    // middle the offset is negative.
    const float s = (0.5f - static_cast<float>(x) / static_cast<float>(parentWidth)) *
                    static_cast<float>(naturalWidth * 6 / 10);
    return static_cast<int>(s);
}

kwxPopupLayout kwxLayoutPopup(const std::vector<kwxPopupRowSpec>& rows, int arrowWidth)
{
    kwxPopupLayout out;
    bool submenu = false;
    for (const kwxPopupRowSpec& r : rows) {
        out.labelWidth = std::max(out.labelWidth, r.labelWidth);
        submenu = submenu || r.submenu;
        const int h = r.kind == kwxPopupKind::separator ? 2 : 26;
        // The top is stored before the height grows: normal, separator, normal gives tops 0, 26,
        // 28 and a height of 54.
        out.top.push_back(out.height);
        out.rowHeight.push_back(h);
        out.height += h;
    }
    out.width = out.labelWidth + (submenu ? arrowWidth : 0) + 12;
    return out;
}
