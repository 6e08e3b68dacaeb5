#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/core/controls/Geometry.h"

// What a page asked of its popup window's place and size (the browser's WindowSetLeft,
// WindowSetTop, WindowSetWidth and WindowSetHeight, as window.open's features or a script
// give them); each one asked or not. The sizes are those of the page, without the window's
// caption and borders; the position is the window's own corner on the screen.
struct PopupAsked {
    std::optional<int32_t> left;
    std::optional<int32_t> top;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
};

// A popup window's size, caption and borders included, unless its page asks for one.
inline constexpr SIZE kPopupDefaultSize = {1024, 768};
// The smallest page a popup shows: a window too small to see or to close would still count
// against the popups that may be open.
inline constexpr SIZE kPopupLeastPageSize = {100, 100};

// Where a popup window goes on the screen: at its default size, or around the page size
// asked for, centred over anchor (the window whose page opened it) unless the page asked for
// a position, and always kept inside workArea, shrunk to it when larger. frame holds the
// thickness of the window's frame on each side (left and right borders, caption and top
// border, bottom border); leastWindow is the smallest window the system makes of that style,
// which the placement counts with so that the window it makes still lies inside.
RECT PlacePopup(const PopupAsked& asked, const RECT& anchor, const RECT& workArea, const RECT& frame,
                const SIZE& leastWindow);
