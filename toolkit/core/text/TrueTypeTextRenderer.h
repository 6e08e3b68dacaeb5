#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/text/TextRenderer.h"

// The font files the portable text renderer draws with: a Latin family in four styles and a
// CJK face that every style falls back to, glyph by glyph. A file that cannot be read is
// left out.
struct TrueTypeFontFiles {
    std::string regular;
    std::string bold;
    std::string italic;
    std::string boldItalic;
    std::string cjk;

    // DejaVu Sans (fonts-dejavu-core) and WenQuanYi Micro Hei (fonts-wqy-microhei).
    static TrueTypeFontFiles Debian();
};

// Reads the font file of that name whole; false when it cannot. The default reads the named
// file from disk; a program that carries its fonts inside itself reads them from there.
using TrueTypeFontReader = std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)>;

// Text for previews and tests, drawn with stb_truetype where the launcher uses GDI. Every
// face name draws in the files above: the kit has none of the Windows fonts a layout names.
// Metrics follow GDI's: a FontSpec size above 0 is the character (em) height, below 0 the
// cell height, 0 the default; the line height is the font's Windows ascent plus descent at
// that size, each rounded; advances are whole pixels. The window's default font (-1) is a
// 12-pixel sans, as the Windows default GUI font is a small sans.
//
// DrawText follows DrawText's rules for one line: kTextCenter and kTextRight place the line
// horizontally; kTextVCenter and kTextBottom place it vertically only together with
// kTextSingleLine; without kTextNoPrefix "&&" draws "&" and "&x" draws x underlined;
// kTextEndEllipsis ends a line too long for the rectangle with "...". Everything is clipped
// to the rectangle and the surface; the background is left as it is; only the colour's red,
// green and blue are used, blended over the surface with the glyphs' coverage. Glyphs are
// rasterised once and then kept by the renderer (a bounded cache), so repainting the same
// text costs only the blending.
class TrueTypeTextRenderer : public ITextRenderer {
public:
    TrueTypeTextRenderer();
    explicit TrueTypeTextRenderer(TrueTypeFontFiles files);
    // The files' names are handed to `read` instead of being opened.
    TrueTypeTextRenderer(TrueTypeFontFiles files, TrueTypeFontReader read);
    ~TrueTypeTextRenderer() override;
    TrueTypeTextRenderer(const TrueTypeTextRenderer&) = delete;
    TrueTypeTextRenderer& operator=(const TrueTypeTextRenderer&) = delete;

    void AddFont(const FontSpec& declared) override;
    int GetFontCount() const override;
    int GetLineHeight(int font) override;
    void DrawText(Surface& target, const RECT& rect, std::u16string_view text, uint32_t colour,
                  uint32_t style, int font) override;

    // The width in pixels of text drawn in one line (after prefix processing when style has
    // no kTextNoPrefix), without ellipsis. An unknown font index means the default font.
    int MeasureText(std::u16string_view text, uint32_t style, int font);
    // False when none of the font files could be read: nothing will be drawn.
    bool HasFonts();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
