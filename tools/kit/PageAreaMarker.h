#pragma once

#include <string_view>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/TextRenderer.h"

// Marks where a browser window lies over a window in a preview, since the page itself is not
// drawn: a faint magenta wash over the area, a one-pixel outline along its inside edge, and a
// label in its middle. It is meant to look like a marker, never like part of the skin.
// Nothing is marked for an area without width or height.
void MarkPageArea(Surface& surface, const RECT& area, std::u16string_view label, ITextRenderer& text);
