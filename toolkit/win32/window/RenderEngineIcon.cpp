// CRenderEngine::LoadImageFromHICON: an icon as an image record the window's image cache can
// take, so that window code can show an icon (the program's, as the game window's logo)
// wherever a layout names an image.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/RenderEngine.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

// The icon's size in pixels, from its own bitmaps. A monochrome icon keeps its AND and XOR
// masks one above the other in a single bitmap of twice the height.
bool MeasureIcon(HICON icon, SIZE& size) {
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info)) return false;
    const UniqueBitmap colour(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    BITMAP bitmap = {};
    if (colour) {
        if (!::GetObjectW(colour.Get(), sizeof(bitmap), &bitmap)) return false;
        size = SIZE{bitmap.bmWidth, bitmap.bmHeight};
    } else if (mask) {
        if (!::GetObjectW(mask.Get(), sizeof(bitmap), &bitmap)) return false;
        size = SIZE{bitmap.bmWidth, bitmap.bmHeight / 2};
    } else {
        return false;
    }
    return size.cx > 0 && size.cy > 0;
}

// A 32-bit DIB section with rows top-down, all pixels zero (fully transparent).
UniqueBitmap CreateTransparentDib(SIZE size, uint32_t*& bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    UniqueBitmap dib(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
    if (!dib || !memory) return UniqueBitmap();
    bits = static_cast<uint32_t*>(memory);
    std::memset(bits, 0, static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * sizeof(uint32_t));
    return dib;
}

// The DIB is selected for the drawing only: a bitmap still selected into a DC cannot be
// deleted.
bool DrawIconInto(HDC dc, HBITMAP dib, HICON icon, SIZE size, UINT flags) {
    const ScopedSelection selection(dc, dib);
    if (!selection.Selected()) return false;
    const bool drawn = ::DrawIconEx(dc, 0, 0, icon, size.cx, size.cy, 0, nullptr, flags) != FALSE;
    ::GdiFlush();
    return drawn;
}

}  // namespace

TImageInfo* CRenderEngine::LoadImageFromHICON(HICON__* icon) {
    if (!icon) return nullptr;
    SIZE size = {};
    if (!MeasureIcon(icon, size)) return nullptr;
    const size_t count = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);

    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return nullptr;
    uint32_t* pixels = nullptr;
    UniqueBitmap picture = CreateTransparentDib(size, pixels);
    if (!picture) return nullptr;

    // An icon with an alpha channel (straight alpha, as icons store it) is blended over the
    // transparent pixels, which leaves exactly its premultiplied colours and its alpha.
    if (!DrawIconInto(dc.Get(), picture.Get(), icon, size, DI_NORMAL)) return nullptr;
    bool drawnWithAlpha = false;
    for (size_t i = 0; i < count && !drawnWithAlpha; ++i) drawnWithAlpha = (pixels[i] & kAlphaMask) != 0;

    // An icon without one is drawn through its mask, which leaves the alpha bytes at zero:
    // its mask says which pixels are there.
    if (!drawnWithAlpha) {
        uint32_t* maskPixels = nullptr;
        const UniqueBitmap mask = CreateTransparentDib(size, maskPixels);
        if (!mask || !DrawIconInto(dc.Get(), mask.Get(), icon, size, DI_MASK)) return nullptr;
        for (size_t i = 0; i < count; ++i) {
            const bool transparent = (maskPixels[i] & kColourMask) != 0;
            pixels[i] = transparent ? 0u : ((pixels[i] & kColourMask) | kAlphaMask);
        }
    }

    bool hasAlpha = false;
    for (size_t i = 0; i < count && !hasAlpha; ++i) hasAlpha = (pixels[i] & kAlphaMask) != kAlphaMask;

    auto record = std::make_unique<TImageInfo>();
    HBITMAP handle = picture.Get();
    // The release function must be copyable (it is a std::function), so the one owner of the
    // DIB section is shared by its copies; releasing frees the pixels at once.
    auto owner = std::make_shared<UniqueBitmap>(std::move(picture));
    record->bitmap = ImageBitmap(
        pixels, size.cx, size.cy, [owner] { owner->Reset(); }, handle);
    record->nX = size.cx;
    record->nY = size.cy;
    record->alphaChannel = hasAlpha;
    return record.release();
}
