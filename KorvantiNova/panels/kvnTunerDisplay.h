#pragma once
// What the tuner panel draws on each tick, apart from the toolkit: the needle
// gauge and the strobe strip painted into rasters from their templates, with
// the state that carries from one tick to the next. Names of notes are drawn
// by the panel where tick() says so.
#include "kwxBitmap.h"

struct KvnTunerReading
{
    int note = 0;
    float cents = 0.0f;
    float confidence = 0.0f;
};

struct KvnTunerTick
{
    float needleOpacity = 0.0f;
    bool graphName = false;  // name the note on the gauge
    bool strobeName = false; // the strobe accepted the reading: name it there
    wxColour barColour;
};

class kvnTunerDisplay
{
public:
    static constexpr float kValid = 1.5f;        // confidence above this counts
    static constexpr float kGraphJump = 90.0f;   // cents: the gauge names below this jump
    static constexpr float kStrobeJump = 50.0f;  // cents: the strobe accepts below this jump

    // Point at radius r on the ray of a cents value, for a raster w x h: pivot
    // (w / 2, h - 5), 0 cents straight up, +50 cents 72.5 degrees to the right.
    static void pointAt(int w, int h, float cents, float r, float& x, float& y);
    // The scale ticks every 10 cents from -50 to +50 (none at 0), radius 84 to 91.
    static void drawScale(kwxBitmap& graph);
    // Keeps the strobe phase in its band: below -120 add 60, then above 0 subtract 60.
    static float wrapPhase(float phase);

    // One tick of an enabled tuner. Either raster (and its template) may be
    // null; its part is then skipped.
    KvnTunerTick tick(const KvnTunerReading& r, kwxBitmap* graph, const kwxBitmap* graphTemplate, kwxBitmap* strobe,
                      const kwxBitmap* strobeTemplate);

    int previousNote = -1;
    float previousCents = 0.0f;
    float acceptedCents = 0.0f;
    float previousConfidence = 0.0f;
    float acceptedConfidence = 0.0f;
    float phase = 0.0f;         // strobe bars' offset, pixels
    float smoothedCents = 0.0f; // what the needle shows
};
