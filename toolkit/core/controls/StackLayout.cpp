/*
 * Computes the rectangles of stacked children in two passes. The first asks each child for its
 * size wishes and totals the fixed part; the second walks them in the same order, giving each its
 * extent and moving a running position along the axis. One body serves both directions, because
 * sizes are read as main and cross values and turned back into x and y only when a rectangle is
 * made.
 */
#include "toolkit/core/controls/StackLayout.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/CoordinateMath.h"

namespace {

// The maximum is applied last and so wins: a minimum of 50 with a maximum of 30 gives 30.
int64_t Bound(int64_t extent, int minimum, int maximum) {
    if (extent < minimum) extent = minimum;
    if (extent > maximum) extent = maximum;
    return extent;
}

// One child's layout inputs seen along the stacking axis ("main") and across it ("cross").
struct AxisInputs {
    int64_t wanted;
    int mainMin;
    int mainMax;
    int64_t crossFixed;
    int crossMin;
    int crossMax;
};

AxisInputs ReadInputs(const CControlUI& child, SIZE available, StackAxis axis) {
    const SIZE estimate = child.EstimateSize(available);
    if (axis == StackAxis::Vertical) {
        return {.wanted = estimate.cy,
                .mainMin = child.GetMinHeight(),
                .mainMax = child.GetMaxHeight(),
                .crossFixed = child.GetFixedWidth(),
                .crossMin = child.GetMinWidth(),
                .crossMax = child.GetMaxWidth()};
    }
    return {.wanted = estimate.cx,
            .mainMin = child.GetMinWidth(),
            .mainMax = child.GetMaxWidth(),
            .crossFixed = child.GetFixedHeight(),
            .crossMin = child.GetMinHeight(),
            .crossMax = child.GetMaxHeight()};
}

}  // namespace

void StackChildren(const RECT& area, std::span<CControlUI* const> children, StackAxis axis,
                   std::vector<RECT>& rects) {
    const bool vertical = axis == StackAxis::Vertical;
    const int64_t mainStart = vertical ? area.top : area.left;
    const int64_t mainEnd = vertical ? area.bottom : area.right;
    const int64_t crossStart = vertical ? area.left : area.top;
    // Widening before the subtraction keeps the length of a very large rectangle from overflowing.
    const int64_t crossLength = vertical ? int64_t{area.right} - area.left : int64_t{area.bottom} - area.top;
    const SIZE available{ClampToCoordinate(int64_t{area.right} - area.left),
                         ClampToCoordinate(int64_t{area.bottom} - area.top)};

    std::vector<AxisInputs> inputs;
    inputs.reserve(children.size());
    int64_t wantedSum = 0;
    int64_t flexibleCount = 0;
    for (const CControlUI* child : children) {
        AxisInputs in = ReadInputs(*child, available, axis);
        // A flexible child's minimum is not reserved here; if it later pushes the child past its
        // share, less is left for the last flexible one.
        if (in.wanted <= 0) {
            in.wanted = 0;
            ++flexibleCount;
        } else {
            in.wanted = Bound(in.wanted, in.mainMin, in.mainMax);
            wantedSum += in.wanted;
        }
        inputs.push_back(in);
    }
    // With a length of 100, a wantedSum of 30 and three flexible children, share is 70 / 3 = 23;
    // testing the count first avoids a division by zero.
    const int64_t share =
        flexibleCount > 0 ? std::max<int64_t>(0, (mainEnd - mainStart - wantedSum) / flexibleCount) : 0;

    rects.clear();
    rects.reserve(children.size());
    int64_t position = mainStart;
    int64_t fixedPlaced = 0;
    int64_t flexibleSeen = 0;
    for (const AxisInputs& in : inputs) {
        int64_t extent;
        if (in.wanted > 0) {
            extent = in.wanted;
            fixedPlaced += extent;
        } else {
            ++flexibleSeen;
            const bool lastFlexible = flexibleSeen == flexibleCount;
            const int64_t fixedAfter = wantedSum - fixedPlaced;
            // In that example two shares take 46 and the last flexible child gets 100 - 46 - 30 =
            // 24, so the rounding remainder leaves no gap.
            extent = lastFlexible ? std::max<int64_t>(0, mainEnd - position - fixedAfter) : share;
            extent = Bound(extent, in.mainMin, in.mainMax);
        }
        const int64_t cross =
            Bound(in.crossFixed > 0 ? in.crossFixed : crossLength, in.crossMin, in.crossMax);
        rects.push_back(vertical ? MakeRect(crossStart, position, crossStart + cross, position + extent)
                                 : MakeRect(position, crossStart, position + extent, crossStart + cross));
        position += extent;
    }
}
