#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/archive/EntryBytes.h"
#include "toolkit/core/text/DuiString.h"

// The pixels of one image: premultiplied BGRA, rows top-down, width * height words. The
// storage is either owned here or borrowed from a platform bitmap (a DIB section on Windows),
// which the release function frees when the bitmap goes.
class ImageBitmap {
public:
    ImageBitmap() = default;
    ImageBitmap(std::vector<uint32_t> pixels, int width, int height);
    ImageBitmap(uint32_t* bits, int width, int height, std::function<void()> release, void* nativeHandle);
    ~ImageBitmap();
    ImageBitmap(ImageBitmap&& other) noexcept;
    ImageBitmap& operator=(ImageBitmap&& other) noexcept;
    ImageBitmap(const ImageBitmap&) = delete;
    ImageBitmap& operator=(const ImageBitmap&) = delete;

    const uint32_t* Bits() const { return m_bits; }
    uint32_t* Bits() { return m_bits; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsEmpty() const { return !m_bits || m_width <= 0 || m_height <= 0; }
    // The platform bitmap behind the pixels, if any (an HBITMAP on Windows).
    void* NativeHandle() const { return m_native; }

private:
    void Free();

    std::vector<uint32_t> m_owned;
    uint32_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::function<void()> m_release;
    void* m_native = nullptr;
};

// One entry of a window's image cache.
struct TImageInfo {
    ImageBitmap bitmap;
    int nX = 0;  // width in pixels
    int nY = 0;  // height in pixels
    bool alphaChannel = false;
    CDuiString sResType;  // empty: the skin package
    uint32_t dwMask = 0;
};

// Where image bytes come from: the kept-open skin package first, then a file of that name in
// the current directory. Replaceable for tests and for the kit's --skin folders. The bytes
// are the package reader's own buffer, moved in, never copied.
using ImageByteSource = std::function<bool(std::u16string_view name, EntryBytes& bytes)>;

// Where an image with a resource type (a descriptor's restype) comes from: the executable's
// resources on Windows. A cache without one treats such images as missing.
using ImageResourceSource =
    std::function<bool(std::u16string_view name, std::u16string_view resourceType, EntryBytes& bytes)>;

// A window's decoded images, keyed by their exact name. The mask is not part of the key: the
// first load of a name decides its pixels. Missing images are not remembered, so a later
// paint tries again.
class ImageCache {
public:
    ImageCache();
    explicit ImageCache(ImageByteSource source);

    // In a window with a transparent background every image is alpha-blended: those already
    // cached as well as those loaded or added later.
    void SetForceAlpha(bool force);
    void SetResourceSource(ImageResourceSource source) { m_resourceSource = std::move(source); }

    // The cached image, loading and decoding it on a miss; null when it is missing.
    const TImageInfo* GetImageEx(std::u16string_view name, std::u16string_view resourceType, uint32_t mask);
    const TImageInfo* GetImage(std::u16string_view name) const;
    // Registers a ready bitmap under a name. Refuses (null) an empty bitmap, a width or height
    // not above 0 or other than the bitmap's own (draws would read past its pixels), or a name
    // already present; a refused bitmap is freed. In a window with a transparent background
    // the record is alpha-blended whatever alpha says.
    const TImageInfo* AddImage(std::u16string_view name, ImageBitmap bitmap, int width, int height,
                               bool alpha);
    void RemoveAll() {
        m_images.clear();
        m_heldBytes = 0;
    }
    size_t Count() const { return m_images.size(); }

    // The decoded bytes a window's cache holds at most: far above what a skin needs (the
    // shipped one holds about 10 MiB), far below what a 32-bit process can spare. An image
    // that would take the cache past it is treated as missing.
    static constexpr uint64_t kDefaultBudgetBytes = uint64_t{256} << 20;
    uint64_t HeldBytes() const { return m_heldBytes; }
    // For tests, which show the rule with small images.
    void SetBudgetBytes(uint64_t budget) { m_budgetBytes = budget; }

private:
    static uint64_t BitmapBytes(int width, int height) { return uint64_t(width) * uint64_t(height) * 4; }
    uint64_t RoomLeft() const { return m_heldBytes < m_budgetBytes ? m_budgetBytes - m_heldBytes : 0; }

    ImageByteSource m_source;
    ImageResourceSource m_resourceSource;
    bool m_forceAlpha = false;
    uint64_t m_budgetBytes = kDefaultBudgetBytes;
    uint64_t m_heldBytes = 0;
    std::map<std::u16string, std::unique_ptr<TImageInfo>, std::less<>> m_images;
};

// Decodes PNG, JPEG, BMP, GIF, PSD or PIC bytes into a premultiplied bitmap: a pixel of alpha
// 255 keeps its colour, any other has each channel times alpha / 255, truncated; then a pixel
// equal to mask (0xAARRGGBB, after premultiplication) becomes fully transparent. hasAlpha
// tells whether any pixel is not opaque or the mask matched. False for undecodable bytes and
// for images too large to hold, or whose bitmap would take more than largestBitmapBytes.
bool DecodeImage(const uint8_t* bytes, size_t length, uint32_t mask, ImageBitmap& bitmap, bool& hasAlpha,
                 uint64_t largestBitmapBytes = UINT64_MAX);
