#pragma once

#include <cstdint>
#include <limits>

#include "toolkit/core/controls/Geometry.h"

// Coordinates of the control tree. Rectangles are right/bottom exclusive, as on Windows.
// Layout arithmetic runs in 64 bits, so sizes and positions read from a layout cannot
// overflow; a result is stored back as the nearest coordinate a RECT can hold.

inline bool RectContains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

inline int32_t ClampToCoordinate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline RECT MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return RECT{ClampToCoordinate(left), ClampToCoordinate(top), ClampToCoordinate(right),
                ClampToCoordinate(bottom)};
}
