#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/Surface.h"

// DrawText-style flags, with the values the Windows DT_* flags have, so the Win32 side can
// hand them to GDI unchanged.
enum TextStyle : uint32_t {
    kTextLeft = 0x0000,
    kTextTop = 0x0000,
    kTextCenter = 0x0001,
    kTextRight = 0x0002,
    kTextVCenter = 0x0004,
    kTextBottom = 0x0008,
    kTextSingleLine = 0x0020,
    kTextNoPrefix = 0x0800,
    kTextEndEllipsis = 0x8000,
};

// A font declared by a layout: face name, character height in pixels, bold, italic.
struct FontSpec {
    std::u16string face;
    int size = 12;
    bool bold = false;
    bool italic = false;
};

// How controls measure and draw text. GDI on Windows; a TrueType rasteriser in the kit.
class ITextRenderer {
public:
    virtual ~ITextRenderer() = default;
    // Appends a font to the window's font list (index 0 first).
    virtual void AddFont(const FontSpec& font) = 0;
    virtual int GetFontCount() const = 0;
    // The text-metric height of a font of the window (-1: the window's default font).
    virtual int GetLineHeight(int font) = 0;
    // One line of text inside rect, clipped to it, with a transparent background. colour is
    // 0xAARRGGBB; only red, green and blue are used.
    virtual void DrawText(Surface& target, const RECT& rect, std::u16string_view text, uint32_t colour,
                          uint32_t style, int font) = 0;
};
