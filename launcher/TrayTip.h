#pragma once

#include <cstddef>
#include <string_view>

// The notification area's tip field holds this many UTF-16 units, its terminating zero
// included.
inline constexpr size_t kTrayTipCapacity = 128;

// The part of tip that goes into the field: all of it when it fits, otherwise the first
// kTrayTipCapacity - 1 units, one fewer when the cut would fall between the two halves of
// a surrogate pair (the shell would show half a character as a box).
std::u16string_view FitTrayTip(std::u16string_view tip);
