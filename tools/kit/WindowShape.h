#pragma once

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/Surface.h"

// What a player sees of a window's drawn client area.

// A window without a transparent background is opaque: its controls are drawn over black,
// so each premultiplied pixel keeps its colour and becomes fully opaque.
void ShowOverOpaqueBlack(Surface& surface);

// A window with `roundcorner` has the region the launcher gives it at every size change: the
// rounded rectangle from (0, 0) to (width + 1, height + 1) with corner ellipses roundCorner.cx
// wide and roundCorner.cy high. The system's region leaves its right and bottom edge out, so
// it covers the window's own pixels with all four corners rounded alike. Pixels whose centre
// lies outside the corner ellipses are not shown and become fully transparent. The system
// rasterises the ellipses in its own way, which can differ from this by a pixel along larger
// curves; for the skin's 5 x 5 corners both cut the one corner pixel (measured under Wine).
// A corner size of 0, 0 leaves the window square.
void CutToRoundedRegion(Surface& surface, SIZE roundCorner);
