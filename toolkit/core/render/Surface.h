#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit pixel surface, rows top-down, each pixel premultiplied alpha in the byte order
// blue, green, red, alpha (read as a little-endian 0xAARRGGBB word). On Windows the
// surface is the bits of the paint DIB, so drawing is the same code on every platform.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // in pixels

    uint32_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
    bool IsEmpty() const { return !pixels || width <= 0 || height <= 0; }
};

// A surface that owns its pixels; starts fully transparent.
class OwnedSurface {
public:
    OwnedSurface() = default;
    OwnedSurface(int width, int height) { Resize(width, height); }

    void Resize(int width, int height) {
        const int w = width > 0 ? width : 0;
        const int h = height > 0 ? height : 0;
        m_pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
        m_view = Surface{m_pixels.data(), w, h, w};
    }
    Surface& View() { return m_view; }
    const Surface& View() const { return m_view; }

private:
    std::vector<uint32_t> m_pixels;
    Surface m_view;
};
