#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/core/image/ImageCache.h"

// The skin's own kind of picture, decoded the quick way: 8-bit RGB or RGBA PNGs, interlaced
// or not, with zlib's inflate streaming the scanlines through a cache-sized buffer, the row
// filters undone with vectors and the pixels premultiplied into the bitmap as they come.
//
// It takes a file only where it is certain that the general decoder (stb_image) would read
// it and give the same pixels: the same chunk rules, the same limits on the buffers that
// decoder would grow (none of them may pass largestBuffer, see LargestDecoderBuffer), an
// image data stream that ends exactly where the pixels do. Anything else it leaves to the
// general decoder, which then accepts or refuses the file just as it always did: other colour
// types and depths, palettes, transparency chunks, damaged or unusual streams.
enum class TrueColourPngResult {
    Decoded,
    LeftToGeneralDecoder,
};

// bitmap and hasAlpha as DecodeImage gives them; untouched unless Decoded.
TrueColourPngResult DecodeTrueColourPng(const uint8_t* bytes, size_t length, uint32_t mask,
                                        ImageBitmap& bitmap, bool& hasAlpha, uint64_t largestBuffer);
