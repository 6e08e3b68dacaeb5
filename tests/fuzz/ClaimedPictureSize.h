#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The pixel count a picture's header claims, read by a private copy of the decoder's own
// header reader: fuzz_image passes over pictures that are accepted but too big to decode
// many times a second (they run the same code as small ones, only longer). Nothing when the
// header cannot be read.
std::optional<int64_t> ClaimedPixelCount(const uint8_t* bytes, size_t length);
