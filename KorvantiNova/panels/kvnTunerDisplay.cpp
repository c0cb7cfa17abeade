/*
 * Draws a tuner's needle gauge and its strobe bars from successive pitch readings. Each tick
 * compares the new reading with the previous one, and the size of the jump decides how strongly
 * the needle shows and whether the note name may appear. The smoothed needle, the bar phase and
 * the last accepted reading live on between ticks, so ticks must arrive in order.
 */
#include "kvnTunerDisplay.h"

#include <cmath>

void kvnTunerDisplay::pointAt(int w, int h, float cents, float r, float& x, float& y)
{
    // The gauge was drawn with this rounded pi; the ticks must meet its face.
    const float theta = (1.45f * cents - 90.0f) * 3.1415f * 2.0f / 360.0f;
    // The pivot is the middle of the width, 5 pixels above the bottom. 0 cents is -90 degrees,
    // straight up since y grows downwards; +50 cents is -17.5 degrees, leaning right.
    x = static_cast<float>(w / 2) + r * std::cos(theta);
    y = static_cast<float>(h - 5) + r * std::sin(theta);
}

void kvnTunerDisplay::drawScale(kwxBitmap& graph)
{
    const int w = graph.GetWidth();
    const int h = graph.GetHeight();
    for (int c = -50; c <= 50; c += 10) {
        if (c == 0)
            continue;
        float x0, y0, x1, y1;
        pointAt(w, h, static_cast<float>(c), 84.0f, x0, y0);
        pointAt(w, h, static_cast<float>(c), 91.0f, x1, y1);
        graph.drawLine(x0, y0, x1, y1, wxColour(64, 64, 64), 0.5f);
    }
}

float kvnTunerDisplay::wrapPhase(float phase)
{
    // Bars stand 60 apart, so a shift by 60 looks the same: -130 becomes -70 and 5 becomes -55.
    // One step is enough while a tick moves the phase by at most 60.
    if (phase < -120.0f)
        phase += 60.0f;
    if (phase > 0.0f)
        phase -= 60.0f;
    return phase;
}

KvnTunerTick kvnTunerDisplay::tick(const KvnTunerReading& r, kwxBitmap* graph, const kwxBitmap* graphTemplate,
                                   kwxBitmap* strobe, const kwxBitmap* strobeTemplate)
{
    KvnTunerTick out;
    // Measured across notes at 100 cents each: from note 57 at +45 to note 58 at -45 is a jump of
    // 10, not 90.
    const float jump = std::fabs((100.0f * static_cast<float>(r.note) + r.cents) -
                                 (100.0f * static_cast<float>(previousNote) + previousCents));
    const bool steady = r.confidence > kValid && previousConfidence > kValid;

    if (graph != nullptr && graphTemplate != nullptr) {
        const int w = graph->GetWidth();
        const int h = graph->GetHeight();
        // The template over the raster leaves a quarter of the last needle: a short trail.
        graph->normal(graphTemplate, 0, 0, 0.75f);
        // A jump of 10 cents gives 0.2, and from about 16.7 the needle vanishes. The negated test
        // below also turns a NaN into 0.
        float opacity = 0.5f - 0.03f * jump;
        if (!(opacity > 0.0f))
            opacity = 0.0f;
        out.needleOpacity = opacity;
        // A quarter of the way per tick: from 0 towards a steady 20 the needle goes 5, 8.75,
        // 11.56.
        smoothedCents = 0.25f * r.cents + 0.75f * smoothedCents;
        float x0, y0, x1, y1;
        pointAt(w, h, smoothedCents, 16.0f, x0, y0);
        pointAt(w, h, smoothedCents, 90.0f, x1, y1);
        graph->drawLine(x0, y0, x1, y1, wxColour(0, 0, 0), opacity);
        out.graphName = steady && jump < kGraphJump;
    }

    if (strobe != nullptr && strobeTemplate != nullptr) {
        const int w = strobe->GetWidth();
        const int h = strobe->GetHeight();
        strobe->normal(strobeTemplate, 0, 0, 0.75f);
        if (steady && jump < kStrobeJump) {
            out.strobeName = true;
            acceptedCents = r.cents;
            acceptedConfidence = r.confidence;
            // The bars move with the error: 10 cents sharp shifts them 5 pixels a tick, flat moves
            // them the other way, and 0 holds them still.
            phase += 0.5f * r.cents;
            out.barColour = wxColour(255, 66, 66);
        } else {
            // Drifts on at a slower rate set by the last reading it accepted.
            phase += 0.125f * acceptedCents * 0.5f * acceptedConfidence / 1.5f;
            out.barColour = wxColour(150, 70, 70);
        }
        phase = wrapPhase(phase);
        for (int i = 0; i < 10; ++i) {
            const int x = static_cast<int>(60.0f * static_cast<float>(i) + phase);
            strobe->fillBox(out.barColour, x, 50, x + 15, 60, 3, 3, w - 3, h - 3);
        }
    }

    // Saved last and even without bitmaps; any earlier, and the jump above would compare the
    // reading with itself.
    previousCents = r.cents;
    previousConfidence = r.confidence;
    previousNote = r.note;
    return out;
}
