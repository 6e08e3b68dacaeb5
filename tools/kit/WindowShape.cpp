#include "tools/kit/WindowShape.h"

#include <cstdint>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Whether the point lies inside the ellipse quarter that rounds a corner: (centreX, centreY)
// is the ellipse's centre, rx and ry its half-axes.
bool InsideEllipse(double x, double y, double centreX, double centreY, double rx, double ry) {
    const double dx = (x - centreX) / rx;
    const double dy = (y - centreY) / ry;
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace

void ShowOverOpaqueBlack(Surface& surface) {
    for (int y = 0; y < surface.height; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = 0; x < surface.width; ++x) row[x] |= kOpaque;
    }
}

void CutToRoundedRegion(Surface& surface, SIZE roundCorner) {
    if (roundCorner.cx <= 0 || roundCorner.cy <= 0) return;
    const double right = surface.width;
    const double bottom = surface.height;
    const double rx = roundCorner.cx / 2.0;
    const double ry = roundCorner.cy / 2.0;
    for (int y = 0; y < surface.height; ++y) {
        uint32_t* row = surface.Row(y);
        const double centreY = y + 0.5;
        for (int x = 0; x < surface.width; ++x) {
            const double centreX = x + 0.5;
            const bool left = centreX < rx;
            const bool rightSide = centreX > right - rx;
            const bool top = centreY < ry;
            const bool bottomSide = centreY > bottom - ry;
            if (!(left || rightSide) || !(top || bottomSide)) continue;
            const double cornerX = left ? rx : right - rx;
            const double cornerY = top ? ry : bottom - ry;
            if (!InsideEllipse(centreX, centreY, cornerX, cornerY, rx, ry)) row[x] = 0;
        }
    }
}
