/*
 * Splits a source and a destination rectangle into matching pieces. CutAxis computes the cut lines
 * for x and y separately, and CutNineGrid pairs neighbouring lines into up to nine pieces,
 * dropping the empty ones. Destination pieces may overlap or pass the far edge when the borders
 * are wider than the destination, so the drawing code has to clip them.
 */
#include "toolkit/core/render/NineGrid.h"

#include <algorithm>
#include <cstdint>

namespace {

// The three spans of one axis, as four cut lines on each side.
struct AxisCuts {
    int32_t source[4];
    int32_t dest[4];
};

AxisCuts CutAxis(int32_t sourceBegin, int32_t sourceEnd, int32_t destBegin, int32_t destEnd, int32_t before,
                 int32_t after) {
    const int64_t length = int64_t{sourceEnd} - sourceBegin;
    const auto nearWidth = static_cast<int32_t>(std::clamp<int64_t>(before, 0, length));
    const auto farWidth = static_cast<int32_t>(std::clamp<int64_t>(after, 0, length));
    AxisCuts cuts{};
    cuts.source[0] = sourceBegin;
    cuts.source[1] = sourceBegin + nearWidth;
    cuts.source[2] = sourceEnd - farWidth;
    cuts.source[3] = sourceEnd;
    // The borders keep their size on the destination side too; the 64-bit sums keep a
    // rectangle at the edge of the 32-bit range from wrapping.
    cuts.dest[0] = destBegin;
    cuts.dest[1] = static_cast<int32_t>(std::min<int64_t>(int64_t{destBegin} + nearWidth, INT32_MAX));
    cuts.dest[2] = static_cast<int32_t>(std::max<int64_t>(int64_t{destEnd} - farWidth, INT32_MIN));
    cuts.dest[3] = destEnd;
    return cuts;
}

}  // namespace

NineGrid CutNineGrid(const RECT& source, const RECT& dest, const RECT& corners) {
    NineGrid grid;
    const bool hasBorders = corners.left > 0 || corners.top > 0 || corners.right > 0 || corners.bottom > 0;
    // One positive border is enough for the grid path: with only left = 3, a left band and a piece
    // marked middle remain.
    if (!hasBorders) {
        if (source.right > source.left && source.bottom > source.top && dest.right > dest.left &&
            dest.bottom > dest.top) {
            grid.pieces[grid.count++] = NineGridPiece{source, dest, false};
        }
        return grid;
    }
    const AxisCuts x = CutAxis(source.left, source.right, dest.left, dest.right, corners.left, corners.right);
    const AxisCuts y = CutAxis(source.top, source.bottom, dest.top, dest.bottom, corners.top, corners.bottom);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const RECT from{x.source[column], y.source[row], x.source[column + 1], y.source[row + 1]};
            const RECT to{x.dest[column], y.dest[row], x.dest[column + 1], y.dest[row + 1]};
            if (from.right <= from.left || from.bottom <= from.top) continue;
            // When the borders meet or cross, cut 2 is not beyond cut 1, and the middle span drops
            // out here.
            if (to.right <= to.left || to.bottom <= to.top) continue;
            grid.pieces[grid.count++] = NineGridPiece{from, to, row == 1 && column == 1};
        }
    }
    return grid;
}
