// CRenderEngine::LoadImageFromHICON under Wine: icons with straight alpha, icons that have only
// a mask, monochrome icons, and who frees the bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/RenderEngine.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// Draws small icons by hand, sends them through CRenderEngine::LoadImageFromHICON and compares the
// pixels of the record that comes back. ColourBitmap and MaskBitmap make the two parts of an icon,
// MakeIcon joins them, Load takes ownership of the record, and At and ExpectPixel read and
// compare. Pixel lists run row by row from the top, kSize to a row, so pixel (x, y) is entry y *
// kSize + x. The last test follows the bitmap's GDI handle to see when it is freed.
constexpr int kSize = 4;

// 0xAARRGGBB, as icons store them: straight alpha.
constexpr uint32_t kOpaqueRed = 0xFFFF0000;
constexpr uint32_t kHalfGreen = 0x8000FF00;
// Alpha 0x40 is 64 of 255, so after premultiplying each colour channel goes from 255 to 64.
constexpr uint32_t kQuarterWhite = 0x40FFFFFF;
constexpr uint32_t kClearBlue = 0x000000FF;  // colour without coverage

struct Pixel {
    int a, r, g, b;
};
// Takes the channels apart in the order of Pixel's fields: 0x8000FF00 becomes {128, 0, 255, 0}.
Pixel Split(uint32_t value) {
    return {static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
            static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
}

// A DIB section of 32 bits per pixel with these pixels, rows top-down.
UniqueGdiObject ColourBitmap(const std::vector<uint32_t>& pixels, int bitsPerPixel = 32) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSize;
    // A negative height makes the rows run top-down, so the pixels can be copied in the order they
    // are listed.
    info.bmiHeader.biHeight = -kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bits belong to the DIB section and are valid only as long as the bitmap lives.
    UniqueGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return bitmap;
    if (bitsPerPixel == 32) {
        // Rows of 32-bit pixels need no padding, so one copy fills the bitmap. The list must hold
        // no more than kSize * kSize entries.
        std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
    } else {
        // 24 bits: three bytes per pixel, rows padded to four bytes.
        auto* rows = static_cast<uint8_t*>(bits);
        // Rounds a row up to a multiple of four bytes: 4 pixels take 12 bytes and stay at 12,
        // while 5 pixels would take 15 and be padded to 16.
        const int stride = (kSize * 3 + 3) & ~3;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y * kSize + x)];
                uint8_t* at = rows + y * stride + x * 3;
                // Blue comes first in memory: 0x00336699 is stored as 99, 66, 33. The alpha byte
                // is dropped.
                at[0] = p & 0xFF;
                at[1] = (p >> 8) & 0xFF;
                at[2] = (p >> 16) & 0xFF;
            }
        }
    }
    return bitmap;
}

// A 1-bit mask, rows of 16 bits (word-aligned); bit set = transparent.
UniqueGdiObject MaskBitmap(const std::vector<bool>& transparent, int height = kSize) {
    std::vector<uint16_t> rows(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint16_t row = 0;
        for (int x = 0; x < kSize; ++x) {
            // The leftmost pixel is the top bit of the first byte: x = 0 gives 0x80 and x = 3
            // gives 0x10. This holds for widths up to 8.
            if (transparent[static_cast<size_t>(y * kSize + x)]) row |= static_cast<uint16_t>(0x80 >> x);
        }
        rows[static_cast<size_t>(y)] = row;  // little-endian: the first byte is the leftmost
    }
    // CreateBitmap copies the bits, so rows may go away on return.
    return UniqueGdiObject(::CreateBitmap(kSize, height, 1, 1, rows.data()));
}

// CreateIconIndirect copies both bitmaps, so the caller still owns the ones it passed. Without a
// colour bitmap the mask must be twice the icon's height.
UniqueIcon MakeIcon(HGDIOBJ colour, HGDIOBJ mask) {
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(colour);
    info.hbmMask = static_cast<HBITMAP>(mask);
    return UniqueIcon(::CreateIconIndirect(&info));
}

std::unique_ptr<TImageInfo> Load(HICON icon) {
    return std::unique_ptr<TImageInfo>(CRenderEngine::LoadImageFromHICON(icon));
}

// Counts nX pixels to a row with no padding between rows.
uint32_t At(const TImageInfo& image, int x, int y) {
    return image.bitmap.Bits()[y * image.nX + x];
}

// Half green shows why one step of tolerance is needed: 255 * 128 / 255 is 128, but dividing by
// 256 instead gives 127.
void ExpectPixel(uint32_t actual, Pixel expected) {
    const Pixel p = Split(actual);
    // Blending rounds one way or the other.
    EXPECT_NEAR(p.a, expected.a, 1);
    EXPECT_NEAR(p.r, expected.r, 1);
    EXPECT_NEAR(p.g, expected.g, 1);
    EXPECT_NEAR(p.b, expected.b, 1);
}

TEST(LoadImageFromHICON, NoIconGivesNoRecord) {
    EXPECT_EQ(CRenderEngine::LoadImageFromHICON(nullptr), nullptr);
}

TEST(LoadImageFromHICON, AnIconWithAlphaBecomesItsPremultipliedPixels) {
    // The first row holds one pixel of each kind. The rest stay opaque red, so the check at (3, 3)
    // also covers the last row.
    std::vector<uint32_t> pixels(kSize * kSize, kOpaqueRed);
    pixels[1] = kHalfGreen;
    pixels[2] = kQuarterWhite;
    pixels[3] = kClearBlue;
    const UniqueGdiObject colour = ColourBitmap(pixels);
    // The mask plays no part once the colours carry alpha.
    const UniqueGdiObject mask = MaskBitmap(std::vector<bool>(kSize * kSize, false));
    const UniqueIcon icon = MakeIcon(colour.Get(), mask.Get());
    ASSERT_TRUE(icon);

    const std::unique_ptr<TImageInfo> image = Load(icon.Get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nX, kSize);
    EXPECT_EQ(image->nY, kSize);
    EXPECT_EQ(image->bitmap.Width(), kSize);
    EXPECT_EQ(image->bitmap.Height(), kSize);
    EXPECT_TRUE(image->alphaChannel);
    ExpectPixel(At(*image, 0, 0), {255, 255, 0, 0});
    ExpectPixel(At(*image, 1, 0), {128, 0, 128, 0});
    ExpectPixel(At(*image, 2, 0), {64, 64, 64, 64});
    // Compared exactly, because a tolerance would let a trace of the blue through.
    EXPECT_EQ(At(*image, 3, 0), 0u) << "no coverage, no colour";
    ExpectPixel(At(*image, 3, 3), {255, 255, 0, 0});
}

TEST(LoadImageFromHICON, AnIconWithoutAlphaTakesItsShapeFromItsMask) {
    struct Case {
        const char* what;
        int bitsPerPixel;
    };
    for (const Case c : {Case{"32 bits, alpha all zero", 32}, Case{"24 bits", 24}}) {
        SCOPED_TRACE(c.what);
        // The top byte is zero, so the 0xFF alpha expected below can come only from the mask.
        std::vector<uint32_t> pixels(kSize * kSize, 0x00336699);
        std::vector<bool> transparent(kSize * kSize, false);
        // Entry 5 is pixel (1, 1), as 1 * 4 + 1 = 5. A diagonal pair would show up rows or columns
        // read in the wrong order.
        transparent[0] = transparent[5] = true;
        pixels[0] = pixels[5] = 0;  // what a transparent part of such an icon holds
        const UniqueGdiObject colour = ColourBitmap(pixels, c.bitsPerPixel);
        const UniqueGdiObject mask = MaskBitmap(transparent);
        const UniqueIcon icon = MakeIcon(colour.Get(), mask.Get());
        ASSERT_TRUE(icon);

        const std::unique_ptr<TImageInfo> image = Load(icon.Get());
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->alphaChannel);
        EXPECT_EQ(At(*image, 0, 0), 0u);
        EXPECT_EQ(At(*image, 1, 1), 0u);
        EXPECT_EQ(At(*image, 1, 0), 0xFF336699u);
        EXPECT_EQ(At(*image, 3, 3), 0xFF336699u);
    }
}

TEST(LoadImageFromHICON, AFullyOpaqueIconNeedsNoBlending) {
    // With 24 bits there is no alpha to read, and the mask leaves no pixel transparent, so
    // alphaChannel must be false while the pixels still carry 0xFF.
    const UniqueGdiObject colour = ColourBitmap(std::vector<uint32_t>(kSize * kSize, 0x00102030), 24);
    const UniqueGdiObject mask = MaskBitmap(std::vector<bool>(kSize * kSize, false));
    const UniqueIcon icon = MakeIcon(colour.Get(), mask.Get());
    const std::unique_ptr<TImageInfo> image = Load(icon.Get());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->alphaChannel);
    EXPECT_EQ(At(*image, 2, 2), 0xFF102030u);
}

TEST(LoadImageFromHICON, AMonochromeIconIsMeasuredByHalfItsMask) {
    // AND mask above XOR mask: transparent where AND is set and XOR clear, white where AND is
    // clear and XOR set.
    std::vector<bool> bits(kSize * kSize * 2, false);
    for (int x = 0; x < kSize; ++x) bits[static_cast<size_t>(x)] = true;  // AND, row 0
    // XOR entries start at 16, after the AND half, so row 1 of XOR is entries 20 to 23.
    for (int x = 0; x < kSize; ++x)
        bits[static_cast<size_t>(kSize * kSize + kSize + x)] = true;  // XOR, row 1
    const UniqueGdiObject masks = MaskBitmap(bits, kSize * 2);
    // The missing colour bitmap is what makes the icon monochrome. Its mask is 4 by 8, and the
    // record must report 4 by 4.
    const UniqueIcon icon = MakeIcon(nullptr, masks.Get());
    ASSERT_TRUE(icon);
    const std::unique_ptr<TImageInfo> image = Load(icon.Get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nX, kSize);
    EXPECT_EQ(image->nY, kSize);
    EXPECT_EQ(At(*image, 0, 0), 0u);
    EXPECT_EQ(At(*image, 0, 1), 0xFFFFFFFFu);
    // Both masks are clear in row 2, which means opaque black.
    EXPECT_EQ(At(*image, 0, 2), 0xFF000000u);
}

TEST(LoadImageFromHICON, TheRecordsBitmapIsADibSectionFreedWithWhoeverHoldsIt) {
    const UniqueGdiObject colour = ColourBitmap(std::vector<uint32_t>(kSize * kSize, kOpaqueRed));
    const UniqueGdiObject mask = MaskBitmap(std::vector<bool>(kSize * kSize, false));
    const UniqueIcon icon = MakeIcon(colour.Get(), mask.Get());

    // Deleted without being handed on: the record takes the bitmap with it.
    std::unique_ptr<TImageInfo> image = Load(icon.Get());
    ASSERT_NE(image, nullptr);
    // Keeps the bare handle so that GDI can still be asked about it once its owner is gone.
    const auto bitmap = static_cast<HGDIOBJ>(image->bitmap.NativeHandle());
    DIBSECTION section = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for any other bitmap it returns
    // the smaller size of a BITMAP.
    ASSERT_EQ(::GetObjectW(bitmap, sizeof(section), &section), static_cast<int>(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmBits, image->bitmap.Bits()) << "the pixels are the DIB's own";
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    image.reset();
    // Zero means that the handle no longer names an object. Ask before creating other GDI objects,
    // as they could reuse the value.
    EXPECT_EQ(::GetObjectType(bitmap), 0u);

    // Handed to a cache: the bitmap outlives the record and goes with the cache.
    image = Load(icon.Get());
    ASSERT_NE(image, nullptr);
    const auto handedOn = static_cast<HGDIOBJ>(image->bitmap.NativeHandle());
    {
        // The callback supplies no bytes, so the image found below must be the one that AddImage
        // was given.
        ImageCache cache([](std::u16string_view, EntryBytes&) { return false; });
        // The handle was read before this move, which takes the bitmap out of the record.
        // Resetting the record afterwards must therefore leave the bitmap alive.
        ASSERT_NE(cache.AddImage(u"Logo.png", std::move(image->bitmap), kSize, kSize, true), nullptr);
        image.reset();
        EXPECT_EQ(::GetObjectType(handedOn), static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(cache.GetImage(u"Logo.png")->bitmap.NativeHandle(), handedOn);
    }
    EXPECT_EQ(::GetObjectType(handedOn), 0u);
}

}  // namespace
