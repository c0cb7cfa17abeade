#pragma once
// The model editors' pictures: the circuit board of the tweak overview, its
// tools, components and connecting symbols, and the tube editor's three
// configuration schematics.
#include "kvnSkinInternal.h"

namespace kvnskin {
void writeModelEditorPictures(Writer& w);
}
