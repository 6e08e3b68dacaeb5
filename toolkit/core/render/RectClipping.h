#pragma once

#include <algorithm>
#include <cstdint>

#include "toolkit/core/controls/Geometry.h"

// The rectangle arithmetic the drawing code clips with. Widths are taken in 64 bits: a
// control rectangle from a layout may span the whole 32-bit range.

inline int64_t RectWidth(const RECT& r) {
    return int64_t{r.right} - r.left;
}
inline int64_t RectHeight(const RECT& r) {
    return int64_t{r.bottom} - r.top;
}

inline bool HasArea(const RECT& r) {
    return r.right > r.left && r.bottom > r.top;
}

// The common part of two rectangles; without area when they do not meet.
inline RECT ClipRect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
