#pragma once

#include <span>
#include <vector>

#include "toolkit/core/controls/Geometry.h"

class CControlUI;

enum class StackAxis {
    Vertical,    // top to bottom
    Horizontal,  // left to right
};

// The stacking rule of our vertical and horizontal layouts, along either axis. children are
// the layout's visible non-floating children in document order; rects receives one
// rectangle for each.
//
// Along the axis, a child wants its estimated size (bounded by its minimum and maximum);
// one wanting 0 is flexible. Flexible children share what the wanted sizes leave free (the
// share truncated toward zero, never below 0), except the last of them, which takes what
// is left below the children already placed, less what the fixed children after it want
// (never below 0); both are then bounded by the child's minimum and maximum. Children are
// placed one after another from the layout's start. Across the axis a child takes its fixed
// size or the layout's whole breadth, bounded by its minimum and maximum, from the layout's
// edge. A minimum above the maximum yields the maximum.
void StackChildren(const RECT& area, std::span<CControlUI* const> children, StackAxis axis,
                   std::vector<RECT>& rects);
