#pragma once

#include <cstddef>
#include <cstdint>

class ImageBitmap;

// The image decoder's size rule. DecodeImage itself is declared with the image cache.

// An image claiming more pixels than this is treated as missing, judged from its header
// before anything is decoded: decoding it would need four bytes a pixel at least, which a
// 32-bit launcher cannot spare for a skin picture.
inline constexpr int64_t kLargestImagePixelCount = 64'000'000;

// The most any one buffer of the decoder may take while it decodes an image of this many
// pixels: every format it reads needs at most 8 bytes a pixel (16-bit RGBA) plus a row
// filter byte in any one buffer, beyond a little room for small pictures' blocks and
// tables, and compressed data is never larger than what it inflates to; doubling that
// leaves room for buffers that grow by doubling. A file whose
// data would inflate beyond it (a few kilobytes of zeros can stand for gigabytes) is
// refused at that point, as undecodable.
constexpr int64_t LargestDecoderBuffer(int64_t pixelCount) {
    return 2 * 9 * pixelCount + (int64_t{1} << 20);
}

// True when an image of this size may be decoded: both sides above 0 and the pixel count
// within kLargestImagePixelCount.
constexpr bool IsImageSizeAccepted(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kLargestImagePixelCount / height;
}

// DecodeImage as it is without its quick way for the skin's kind of PNG (see
// PngTrueColourDecoder.h): every file through the general decoder. For the tests and the
// fuzzer that hold the two against each other; the launcher has no use for it.
bool DecodeImageWithGeneralDecoderOnly(const uint8_t* bytes, size_t length, uint32_t mask,
                                       ImageBitmap& bitmap, bool& hasAlpha);
