#pragma once

#include <cstddef>
#include <cstdint>

// Decoded pixels as the image cache keeps them: premultiplied 0xAARRGGBB words. A pixel of
// alpha 255 keeps its colour, any other has each channel times alpha / 255, truncated; then
// a word equal to mask becomes 0 (fully transparent). Each returns whether the row needs
// blending: a pixel that is not opaque, or one the mask matched.

// Straight RGBA bytes, four a pixel. words may be the very bytes rgba points at: each word
// replaces exactly the four bytes it is made from.
bool PremultiplyRgbaRow(const uint8_t* rgba, uint32_t* words, size_t count, uint32_t mask);

// RGB bytes, three a pixel, all opaque.
bool OpaqueRgbRow(const uint8_t* rgb, uint32_t* words, size_t count, uint32_t mask);
