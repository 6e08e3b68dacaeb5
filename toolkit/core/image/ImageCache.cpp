#include "toolkit/core/image/ImageCache.h"

#include <utility>

#include "toolkit/core/image/SkinImageSource.h"

ImageCache::ImageCache() : m_source(ReadSkinImageBytes) {}

ImageCache::ImageCache(ImageByteSource source) : m_source(std::move(source)) {}

void ImageCache::SetForceAlpha(bool force) {
    m_forceAlpha = force;
    if (!force) return;
    // This overwrites each record's own flag, so turning force off later does not bring the old
    // values back.
    for (auto& [name, info] : m_images) info->alphaChannel = true;
}

const TImageInfo* ImageCache::GetImage(std::u16string_view name) const {
    const auto found = m_images.find(name);
    return found == m_images.end() ? nullptr : found->second.get();
}

const TImageInfo* ImageCache::GetImageEx(std::u16string_view name, std::u16string_view resourceType,
                                         uint32_t mask) {
    if (const TImageInfo* cached = GetImage(name)) return cached;

    EntryBytes bytes;
    const bool read = resourceType.empty()
                          ? (m_source && m_source(name, bytes))
                          : (m_resourceSource && m_resourceSource(name, resourceType, bytes));
    // Nothing is remembered about a miss: the skin may gain the file later, and the next
    // paint simply asks again.
    if (!read) return nullptr;

    auto info = std::make_unique<TImageInfo>();
    bool hasAlpha = false;
    if (!DecodeImage(bytes.data(), bytes.size(), mask, info->bitmap, hasAlpha, RoomLeft())) {
        return nullptr;
    }
    m_heldBytes += BitmapBytes(info->bitmap.Width(), info->bitmap.Height());
    info->nX = info->bitmap.Width();
    info->nY = info->bitmap.Height();
    info->alphaChannel = hasAlpha || m_forceAlpha;
    info->sResType = CDuiString(resourceType);
    info->dwMask = mask;
    const TImageInfo* entered = info.get();
    m_images.emplace(std::u16string(name), std::move(info));
    return entered;
}

const TImageInfo* ImageCache::AddImage(std::u16string_view name, ImageBitmap bitmap, int width, int height,
                                       bool alpha) {
    // Every refusal returns with the bitmap still owned by this call, which frees it.
    if (bitmap.IsEmpty() || width <= 0 || height <= 0) return nullptr;
    if (width != bitmap.Width() || height != bitmap.Height()) return nullptr;
    if (GetImage(name)) return nullptr;
    if (BitmapBytes(width, height) > RoomLeft()) return nullptr;
    m_heldBytes += BitmapBytes(width, height);

    auto info = std::make_unique<TImageInfo>();
    info->bitmap = std::move(bitmap);
    info->nX = width;
    info->nY = height;
    info->alphaChannel = alpha || m_forceAlpha;
    const TImageInfo* entered = info.get();
    m_images.emplace(std::u16string(name), std::move(info));
    return entered;
}
