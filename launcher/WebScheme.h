#pragma once

#include <cstddef>
#include <string_view>

// The length of the web scheme the address starts with, "http://" or "https://" in any
// letter case; 0 when it starts with neither.
std::size_t WebSchemeLength(std::u16string_view address);
