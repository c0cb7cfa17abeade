#pragma once
// Text for control faces drawn from cached glyph masks: each character of a
// pixel size and weight is rendered once through the toolkit, then strings
// are blended glyph by glyph. A string's width is the sum of its glyphs'
// advances. Characters above 255 draw as '?'. GUI thread only.
#include "kwxBitmap.h"

#include <wx/colour.h>
#include <wx/string.h>

int kwxGlyphTextWidth(const wxString& text, int pixelSize, bool bold = false);
// Line height of the size and weight.
int kwxGlyphTextHeight(int pixelSize, bool bold = false);
// Top-left corner at (x, y); amount scales the coverage. Clipped to the raster.
void kwxGlyphDrawText(kwxBitmap* raster, const wxString& text, int x, int y, int pixelSize, bool bold,
                      const wxColour& colour, float amount = 1.0f);
