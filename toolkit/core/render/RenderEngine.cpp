#include "toolkit/core/render/RenderEngine.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/core/image/ImageDescriptor.h"
#include "toolkit/core/render/ImagePieceDrawing.h"
#include "toolkit/core/render/NineGrid.h"
#include "toolkit/core/render/RectClipping.h"

namespace {

bool IsAllZero(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The source part of a descriptor: all zeros is the whole image; otherwise it is cut to the
// image, on the left and top too, so a negative value can never reach outside the pixels.
RECT SourcePart(const RECT& source, const TImageInfo& image) {
    if (IsAllZero(source)) return RECT{0, 0, image.nX, image.nY};
    return RECT{std::max<int32_t>(source.left, 0), std::max<int32_t>(source.top, 0),
                std::min<int32_t>(source.right, image.nX), std::min<int32_t>(source.bottom, image.nY)};
}

// The rectangle a descriptor draws into: the control's, or its dest part (counted from the
// control's top-left corner) kept inside the control.
RECT DestinationPart(const RECT& dest, const RECT& item) {
    if (IsAllZero(dest)) return item;
    const auto offset = [](int32_t base, int32_t by) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{base} + by, INT32_MIN, INT32_MAX));
    };
    const RECT placed{offset(item.left, dest.left), offset(item.top, dest.top), offset(item.left, dest.right),
                      offset(item.top, dest.bottom)};
    return ClipRect(placed, item);
}

bool DrawOneImage(Surface& target, ImageCache& images, const RECT& item, const RECT& paint,
                  const ImageDrawAttributes& attributes, PendingClear* clear) {
    if (attributes.file.empty()) return false;
    const TImageInfo* image = images.GetImageEx(attributes.file, attributes.resourceType, attributes.mask);
    if (!image) return false;
    const RECT source = SourcePart(attributes.source, *image);
    if (!HasArea(ClipRect(item, paint))) return true;
    CRenderEngine::DrawImage(target, *image, DestinationPart(attributes.dest, item), paint, source,
                             attributes.corner, image->alphaChannel, attributes.fade, attributes.hole,
                             attributes.xTiled, attributes.yTiled, clear);
    return true;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

bool CRenderEngine::DrawImageString(Surface& target, ImageCache& images, const RECT& item, const RECT& paint,
                                    std::u16string_view descriptor, std::u16string_view modify,
                                    PendingClear* clear) {
    // Every image of the descriptor is drawn even when one of them is missing.
    bool allDrawn = true;
    ImageDescriptorReader reader(descriptor, modify);
    ImageDrawAttributes attributes;
    while (reader.Next(attributes)) {
        if (!DrawOneImage(target, images, item, paint, attributes, clear)) allDrawn = false;
    }
    return allDrawn;
}

void CRenderEngine::DrawImage(Surface& target, const TImageInfo& image, const RECT& dest, const RECT& paint,
                              const RECT& source, const RECT& corners, bool alpha, uint8_t fade, bool hole,
                              bool xTiled, bool yTiled, PendingClear* clear) {
    if (target.IsEmpty() || image.bitmap.IsEmpty()) return;
    // The record's size is what descriptors are measured against; the pixels are what is
    // read, so the smaller of the two bounds every source rectangle.
    const int32_t width = std::min(image.nX, image.bitmap.Width());
    const int32_t height = std::min(image.nY, image.bitmap.Height());
    const RECT cut{std::max<int32_t>(source.left, 0), std::max<int32_t>(source.top, 0),
                   std::min<int32_t>(source.right, width), std::min<int32_t>(source.bottom, height)};
    if (!HasArea(cut) || !HasArea(dest)) return;
    // Pieces never spill outside the rectangle they were given, even when borders are wider
    // than it.
    const RECT clip = ClipRect(ClipRect(paint, dest), RECT{0, 0, target.width, target.height});
    if (!HasArea(clip)) return;

    PieceStyle style;
    style.blend = alpha;
    style.fade = fade;
    style.xFit = xTiled ? AxisFit::Tile : AxisFit::Stretch;
    style.yFit = yTiled ? AxisFit::Tile : AxisFit::Stretch;
    const NineGrid grid = CutNineGrid(cut, dest, corners);
    if (clear && clear->IsPending()) {
        // One piece over all of the area still to be cleared, whose pixels do not depend on
        // what is under it: copied, or blended over transparent black, which leaves the
        // source's own pixels. It is drawn as a copy and the clearing is left out.
        const NineGridPiece& only = grid.pieces[0];
        const bool coversArea = grid.count == 1 && !(hole && only.middle) && fade == 255 &&
                                (!alpha || clear->Background() == 0) &&
                                Contains(ClipRect(only.dest, clip), clear->Area());
        if (coversArea) {
            PieceStyle copy = style;
            copy.blend = false;
            if (DrawImagePiece(target, image.bitmap, only.source, only.dest, clip, copy)) {
                clear->Covered();
                return;
            }
        }
        clear->ClearNow(target);
    }
    for (int i = 0; i < grid.count; ++i) {
        const NineGridPiece& piece = grid.pieces[i];
        if (hole && piece.middle) continue;
        DrawImagePiece(target, image.bitmap, piece.source, piece.dest, clip, style);
    }
}
