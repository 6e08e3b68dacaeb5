/*
 * Marks a rectangle on a painted surface: a translucent wash inside, an opaque outline one pixel
 * wide, and a centred label on top. The colours are premultiplied once and then blended pixel by
 * pixel over what is already there, so the surface must hold its finished picture first. Pixels
 * are clipped to the surface, while the outline and the label follow the full area.
 */
#include "tools/kit/PageAreaMarker.h"

#include <algorithm>
#include <cstdint>

namespace {

// Straight-alpha colours, 0xAARRGGBB.
constexpr uint32_t kWashColour = 0x38FF00FFu;
constexpr uint32_t kOutlineColour = 0xFFFF00FFu;
constexpr uint32_t kLabelColour = 0xFFFFFFFFu;

// Over adds channels directly, so colours must be scaled by their alpha first: 0x38FF00FF has
// alpha 56 and becomes 0x38380038.
uint32_t Premultiplied(uint32_t colour) {
    const uint32_t alpha = colour >> 24;
    const uint32_t red = ((colour >> 16) & 0xFF) * alpha / 255;
    const uint32_t green = ((colour >> 8) & 0xFF) * alpha / 255;
    const uint32_t blue = (colour & 0xFF) * alpha / 255;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Source over, both premultiplied.
uint32_t Over(uint32_t source, uint32_t destination) {
    // The share of the destination that stays. The wash over opaque black keeps 199 of 255, giving
    // alpha 56 + 199 = 255 and the pixel 0xFF380038.
    const uint32_t keep = 255 - (source >> 24);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = ((source >> shift) & 0xFF) + ((destination >> shift) & 0xFF) * keep / 255;
        // The cap stops a sum above 255 from spilling into the next channel.
        result |= std::min<uint32_t>(channel, 255) << shift;
    }
    return result;
}

}  // namespace

void MarkPageArea(Surface& surface, const RECT& area, std::u16string_view label, ITextRenderer& text) {
    // An empty or inverted area draws nothing, not even the label.
    if (area.right <= area.left || area.bottom <= area.top) return;
    const int left = std::max<int>(area.left, 0);
    const int top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, surface.width);
    const int bottom = std::min<int>(area.bottom, surface.height);
    const uint32_t wash = Premultiplied(kWashColour);
    const uint32_t outline = Premultiplied(kOutlineColour);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = left; x < right; ++x) {
            // Compared with the unclipped area, so a side lying off the surface gets no outline:
            // with left at -10, column 0 is plain wash.
            const bool edge = x == area.left || x == area.right - 1 || y == area.top || y == area.bottom - 1;
            row[x] = Over(edge ? outline : wash, row[x]);
        }
    }
    // Drawn last so the wash does not tint it, and given the whole area so clipping does not shift
    // its centre.
    text.DrawText(surface, area, label, kLabelColour,
                  kTextCenter | kTextVCenter | kTextSingleLine | kTextNoPrefix, -1);
}
