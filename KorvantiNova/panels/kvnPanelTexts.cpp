#include "kvnPanelTexts.h"

#include <cmath>

wxString kvnBlendLabel(float blend)
{
    // Truncated toward zero; out-of-range and non-numbers are held to the slider's range.
    if (!std::isfinite(blend))
        blend = 0.0f;
    blend = blend < 0.0f ? 0.0f : (blend > 100.0f ? 100.0f : blend);
    const int n = static_cast<int>(blend);
    return wxString::Format("%d/%d", 100 - n, n);
}

wxString kvnBandTip(float gainDb, float frequencyHz)
{
    return wxString::Format("%.1f dB (%.0f Hz)", static_cast<double>(gainDb), static_cast<double>(frequencyHz));
}

wxString kvnChainLabel(bool sideB)
{
    return wxString("Signal chain ") + (sideB ? "B" : "A");
}
