#pragma once
// The model editors' pictures: the circuit board of the tweak overview, its
// tools, components and connecting symbols, and the tube editor's three
// configuration schematics.
#include "kvnSkinInternal.h"

#include <string>
#include <vector>

namespace kvnskin {
void writeModelEditorPictures(Writer& w);

// A silk-screened footprint of a part not fitted on the overview's board:
// its outline with pads, and its designator printed above it.
struct BoardFootprint
{
    double x, y, w, h; // outline and pads
    double labelX, labelY, labelW, labelH;
    std::string label;
    bool resistor;
};
// Where the board shows them: in the strip below the parts the overview
// places (centred on the board, up to four rows 64 pixels apart) and beside
// the header and the board's marking, none over another.
std::vector<BoardFootprint> boardFootprints();
} // namespace kvnskin
