#pragma once
// Texts the B-family panels write on their controls.
#include <wx/string.h>

// The merge panel's blend label: "A/B" shares that add up to 100 ("70/30" for 30).
wxString kvnBlendLabel(float blend);
// The equaliser's band tip: "4.5 dB (500 Hz)", shown as it stands.
wxString kvnBandTip(float gainDb, float frequencyHz);
// "Signal chain A" or "Signal chain B".
wxString kvnChainLabel(bool sideB);
