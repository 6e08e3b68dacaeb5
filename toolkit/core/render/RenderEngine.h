#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/PendingClear.h"
#include "toolkit/core/render/Surface.h"

struct HICON__;

// The drawing routines of the toolkit, on a premultiplied BGRA surface.
class CRenderEngine {
public:
    // Draws one image descriptor ("name.png" or key='value' pairs) into the control rectangle
    // item, touching only pixels inside paint. modify holds pairs that override the first
    // descriptor's (may be empty). False when an image it names is missing (the others are
    // drawn all the same) or when it names none; a control outside paint is no failure.
    // clear, when given, is the clearing the paint still owes its area (see PendingClear).
    static bool DrawImageString(Surface& target, ImageCache& images, const RECT& item, const RECT& paint,
                                std::u16string_view descriptor, std::u16string_view modify = {},
                                PendingClear* clear = nullptr);

    // Draws source (image pixels, right/bottom exclusive) of an image into dest as a nine-grid
    // with the given corner widths; alpha-blended when alpha, else an opaque smooth stretch.
    // Nothing lands outside dest, paint or the target. source is cut to the image. fade below
    // 255 blends at that constant opacity; hole leaves out the middle piece of a grid; xTiled
    // and yTiled repeat the stretching pieces along that axis instead of stretching them.
    // clear as for DrawImageString.
    static void DrawImage(Surface& target, const TImageInfo& image, const RECT& dest, const RECT& paint,
                          const RECT& source, const RECT& corners, bool alpha, uint8_t fade = 255,
                          bool hole = false, bool xTiled = false, bool yTiled = false,
                          PendingClear* clear = nullptr);

    // Windows only: a new image record for an icon (32-bit bitmap, width, height), or null.
    // The caller deletes the record; its bitmap may be handed on to a cache first.
    static TImageInfo* LoadImageFromHICON(HICON__* icon);
};
