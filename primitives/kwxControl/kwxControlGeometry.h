#pragma once
// Window-free arithmetic of the film-strip controls, the perspective button
// and the popup menu's layout: which frames show and how they mix, the
// parallax of a cap, the shade of a background, the rows of a menu level.
#include <string>
#include <vector>

// Two neighbouring frames and the weight of the first (the second gets 1 - weight).
struct kwxFrameMix
{
    int first = 0;
    int second = 0;
    float weight = 1.0f;
};

// Frames of a strip for a position p in [0, 1]: x = (count - 1) p, first =
// floor(x) and the one after it, both kept inside the strip.
kwxFrameMix kwxFilmStripFrames(float p, int frameCount);
// Position of a film strip: c its linear coefficient; with an integer lock
// q is the coefficient of the integer it reports and p = (c + 2 q) / 3. Then
// the taper (strength a >= 0; 0 and negative are linear).
float kwxFilmStripPosition(float c, float q, bool integerLocked, float taper);
// "10x" for 105, "x" for 7: the decade of an image number.
std::string kwxDecadeName(int number);
// 1 - depth |placement - 50| / 50.
float kwxShadeFactor(float colorDepth, float placementPercent);
// Label heights whose font search stays inside 1 ... 127.
int kwxLimitLabelSize(int size);

// Perspective button: the view of a button at x within a parent of width P
// from a strip with framesPerHalf views per state; a width of 0 or less
// counts as the middle. framesPerHalf < 1 gives first = -1 (no housing).
kwxFrameMix kwxPerspectiveFrames(float x, float parentWidth, int framesPerHalf);
// Offset of the pressed cap in the 4x image: (0.5 - x / P) (w * 6 / 10),
// truncated toward zero; 0 for a parent width of 0 or less.
int kwxParallaxOffset(int x, int parentWidth, int naturalWidth);

// One row of a popup level.
enum class kwxPopupKind { normal, check, radio, separator };
struct kwxPopupRowSpec
{
    int labelWidth = 0;
    kwxPopupKind kind = kwxPopupKind::normal;
    bool submenu = false;
};
struct kwxPopupLayout
{
    int width = 0;   // L + M + 12
    int height = 0;  // sum of the rows
    int labelWidth = 0;  // L
    std::vector<int> top, rowHeight;
};
// Rows 26 high (2 for separators); arrowWidth counts only when a row has a submenu.
kwxPopupLayout kwxLayoutPopup(const std::vector<kwxPopupRowSpec>& rows, int arrowWidth);
