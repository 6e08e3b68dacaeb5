#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/unit/KitProcess.h"
#include "toolkit/core/image/ImageCache.h"

// A PNG that the kit wrote, read back: what its header says and its pixels, decoded by the
// launcher's own decoder (premultiplied 0xAARRGGBB words, which for opaque pixels are the
// colours as stored).
struct KitPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;  // 6: red, green, blue and alpha
    ImageBitmap pixels;

    uint32_t At(int x, int y) const { return pixels.Bits()[static_cast<size_t>(y) * pixels.Width() + x]; }
    uint32_t AlphaAt(int x, int y) const { return At(x, y) >> 24; }
};

inline KitPicture ReadKitPicture(const std::filesystem::path& path) {
    const std::string bytes = kit_test::ReadFile(path);
    // The signature (8 bytes), then the IHDR chunk: length, type, width, height, depth, colour.
    constexpr size_t kHeaderEnd = 26;
    if (bytes.size() < kHeaderEnd || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        throw std::runtime_error(path.string() + " is no PNG");
    auto big32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    KitPicture picture;
    picture.width = big32(16);
    picture.height = big32(20);
    picture.bitDepth = static_cast<uint8_t>(bytes[24]);
    picture.colourType = static_cast<uint8_t>(bytes[25]);
    bool hasAlpha = false;
    if (!DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, picture.pixels,
                     hasAlpha))
        throw std::runtime_error(path.string() + " does not decode");
    return picture;
}
