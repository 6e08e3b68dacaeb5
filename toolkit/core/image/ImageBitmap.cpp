#include "toolkit/core/image/ImageCache.h"

#include <utility>

ImageBitmap::ImageBitmap(std::vector<uint32_t> pixels, int width, int height) {
    // A buffer shorter than the size it claims would be read past its end by every draw, so
    // such a bitmap is born empty (and AddImage refuses it).
    if (width <= 0 || height <= 0) return;
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    m_owned = std::move(pixels);
    m_bits = m_owned.data();
    m_width = width;
    m_height = height;
}

ImageBitmap::ImageBitmap(uint32_t* bits, int width, int height, std::function<void()> release,
                         void* nativeHandle)
    : m_bits(bits), m_width(width), m_height(height), m_release(std::move(release)), m_native(nativeHandle) {}

ImageBitmap::~ImageBitmap() {
    Free();
}

ImageBitmap::ImageBitmap(ImageBitmap&& other) noexcept {
    *this = std::move(other);
}

ImageBitmap& ImageBitmap::operator=(ImageBitmap&& other) noexcept {
    if (this == &other) return *this;
    Free();
    // Moving a vector keeps its buffer, so borrowed and owned bits stay where they are.
    m_owned = std::move(other.m_owned);
    m_bits = other.m_bits;
    m_width = other.m_width;
    m_height = other.m_height;
    m_release = std::move(other.m_release);
    m_native = other.m_native;
    // A moved-from std::function is not guaranteed to be empty: clear it so the pixels are
    // released exactly once.
    other.m_release = nullptr;
    other.m_owned.clear();
    other.m_bits = nullptr;
    other.m_width = 0;
    other.m_height = 0;
    other.m_native = nullptr;
    return *this;
}

void ImageBitmap::Free() {
    if (m_release) {
        std::function<void()> release = std::move(m_release);
        m_release = nullptr;
        release();
    }
    m_owned.clear();
    m_owned.shrink_to_fit();
    m_bits = nullptr;
    m_width = 0;
    m_height = 0;
    m_native = nullptr;
}
