#pragma once

#include <cstdint>

// The image decoder's size rule. DecodeImage itself is declared with the image cache.

// An image claiming more pixels than this is treated as missing, judged from its header
// before anything is decoded: decoding it would need four bytes a pixel at least, which a
// 32-bit launcher cannot spare for a skin picture.
inline constexpr int64_t kLargestImagePixelCount = 64'000'000;

// True when an image of this size may be decoded: both sides above 0 and the pixel count
// within kLargestImagePixelCount.
constexpr bool IsImageSizeAccepted(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kLargestImagePixelCount / height;
}
