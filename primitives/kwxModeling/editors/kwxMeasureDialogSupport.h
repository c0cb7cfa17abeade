#pragma once
// What the five measurement dialogs share: their graph and alinearity slider
// as the dialogs create them, the copy of a measurement's plot onto the
// graph, the choice controls filled from the engine's entry lists, and the
// message of a run that ended early. The measuring itself is the engine's
// (kwxMeasure.h); the dialogs only gather choices and show what comes back.
#include "kwxMeasure.h"

#include <wx/gdicmn.h>

class kwxGraph;
class kwxSlider;
class wxChoice;
class wxWindow;

// Identifiers the dialogs share.
constexpr int kKwxMeasureGraphId = 10032;
constexpr int kKwxMeasureSliderId = 10000;

// The plot: no border, skin image 0 from "skins", the given x alinearity on
// value axis 0 (below 0 linear) and linear y.
kwxGraph* kwxMeasureCreateGraph(wxWindow* parent, const wxSize& size, float xAlinearity);

// The alinearity slider of the spectral dialogs: horizontal, 500 x 16, skin
// image 1, linear travel from 1 to 12, no label, the value shown as "%.02f".
kwxSlider* kwxMeasureCreateAlinearitySlider(wxWindow* parent);

// Puts a measurement's axes, curves and texts on the graph and redraws it.
// Curves the plot does not name are hidden.
void kwxMeasureShowPlot(kwxGraph* graph, const kwxMeasurePlot& plot);

// Sets the x alinearity of both value axes and redraws later (the slider).
void kwxMeasureSetAlinearity(kwxGraph* graph, float alinearity);

// Fills a choice with the list's texts, each entry carrying its index into
// the list, and selects the entry of current (the first when none matches).
void kwxMeasureFillChoice(wxChoice* choice, const kwxMeasureChoiceList& list, float current);
// The value of the selected entry; fallback when nothing is selected.
float kwxMeasureChosenValue(const wxChoice* choice, const kwxMeasureChoiceList& list, float fallback);

// Tells the user why a run ended early; nothing for a run that completed.
void kwxMeasureReport(const kwxMeasurement& m);
