#pragma once

#include <cstdint>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/AxisMapping.h"
#include "toolkit/core/render/Surface.h"

// Drawing one rectangle of an image into one rectangle of a surface: the building block of
// nine-grids and plain stretches.
struct PieceStyle {
    bool blend = false;   // source over; otherwise the pixels are copied
    uint32_t fade = 255;  // constant opacity; below 255 the piece is always blended
    AxisFit xFit = AxisFit::Stretch;
    AxisFit yFit = AxisFit::Stretch;
};

// Draws source (inside the image, right and bottom exclusive) into dest, touching only
// pixels inside clip, which must lie inside the target. Equal sizes copy or blend pixel for
// pixel; other sizes are filtered bilinearly from the source rectangle alone. The mapping is
// that of the whole dest rectangle, so drawing it in clipped parts gives the same pixels as
// drawing it at once. Allocates nothing once its scratch rows have grown to the surface's
// width. True when it drew: then every pixel of dest inside clip and the target was written.
bool DrawImagePiece(Surface& target, const ImageBitmap& image, const RECT& source, const RECT& dest,
                    const RECT& clip, const PieceStyle& style);
