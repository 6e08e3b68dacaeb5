#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// Whether the bytes begin as every PNG file does.
inline bool StartsWithPngSignature(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// One picture of an icon as an icon file (.ico) and an executable's icon group describe it:
// the directory entry's fields, which the system uses to pick the picture for a size, and the
// picture itself, a PNG or a DIB (BITMAPINFOHEADER, colours, AND mask).
struct IconImage {
    std::uint8_t width = 0;  // 0 stands for 256
    std::uint8_t height = 0;
    std::uint8_t colourCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> bytes;

    int Width() const { return width == 0 ? 256 : width; }
    int Height() const { return height == 0 ? 256 : height; }
    bool IsPng() const { return StartsWithPngSignature(bytes); }
    bool operator==(const IconImage&) const = default;
};
