#include "tools/kit/IconFromPicture.h"

#include <cstdint>
#include <string>

#include "tools/kit/BitmapScaling.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/PngFile.h"
#include "tools/kit/StraightAlpha.h"

using little_endian::Append16;
using little_endian::Append32;

namespace {

constexpr int kLargestDibSize = 48;  // larger pictures go in as PNG
constexpr std::uint16_t kBitsPerPixel = 32;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kUncompressed = 0;     // BI_RGB

// An icon's DIB: the header with twice the height (the picture and its AND mask), the colour
// rows bottom-up in blue, green, red, alpha with straight alpha, then the mask rows bottom-up,
// each padded to 32 bits, a bit set where the screen shows through.
std::vector<std::uint8_t> IconDib(const ImageBitmap& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t colourBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::string dib;
    Append32(dib, kInfoHeaderSize);
    Append32(dib, static_cast<std::uint32_t>(width));
    Append32(dib, static_cast<std::uint32_t>(2 * height));
    Append16(dib, 1);  // planes
    Append16(dib, kBitsPerPixel);
    Append32(dib, kUncompressed);
    Append32(dib, static_cast<std::uint32_t>(colourBytes + maskStride * static_cast<std::size_t>(height)));
    for (int unused = 0; unused < 4; ++unused) Append32(dib, 0);  // resolution, colours used and important

    std::string mask;
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row =
            picture.Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::string maskRow(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                Append32(dib, 0);
                maskRow[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
                continue;
            }
            dib += static_cast<char>(Unpremultiplied(pixel & 0xFF, alpha));
            dib += static_cast<char>(Unpremultiplied((pixel >> 8) & 0xFF, alpha));
            dib += static_cast<char>(Unpremultiplied((pixel >> 16) & 0xFF, alpha));
            dib += static_cast<char>(alpha);
        }
        mask += maskRow;
    }
    dib += mask;
    return std::vector<std::uint8_t>(dib.begin(), dib.end());
}

}  // namespace

std::vector<IconImage> IconImagesFromPicture(const ImageBitmap& picture) {
    std::vector<IconImage> images;
    for (const int size : kIconPictureSizes) {
        ImageBitmap scaled = ScaleByArea(picture, size, size);
        IconImage image;
        // A size byte of 0 stands for 256.
        image.width = static_cast<std::uint8_t>(size & 0xFF);
        image.height = image.width;
        image.planes = 1;
        image.bitCount = kBitsPerPixel;
        if (size <= kLargestDibSize) {
            image.bytes = IconDib(scaled);
        } else {
            const Surface surface{scaled.Bits(), scaled.Width(), scaled.Height(), scaled.Width()};
            const std::string png = EncodePng(surface);
            image.bytes.assign(png.begin(), png.end());
        }
        images.push_back(std::move(image));
    }
    return images;
}
