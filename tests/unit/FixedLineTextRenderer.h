#pragma once

#include <string>
#include <vector>

#include "toolkit/core/text/TextRenderer.h"

// A text renderer with exact metrics, so layout tests can predict every pixel: the default
// font's lines are kDefaultLineHeight high, a declared font's lines are its size. Drawn text
// is recorded, not rasterised.
class FixedLineTextRenderer : public ITextRenderer {
public:
    static constexpr int kDefaultLineHeight = 14;

    struct DrawnText {
        const uint32_t* origin;  // the target's first pixel
        int width;
        int height;
        RECT rect;
        std::u16string text;
        uint32_t colour;
        uint32_t style;
        int font;
    };

    void AddFont(const FontSpec& font) override { fonts.push_back(font); }
    int GetFontCount() const override { return static_cast<int>(fonts.size()); }
    int GetLineHeight(int font) override {
        if (font < 0 || font >= GetFontCount()) return kDefaultLineHeight;
        return fonts[static_cast<size_t>(font)].size;
    }
    void DrawText(Surface& target, const RECT& rect, std::u16string_view text, uint32_t colour,
                  uint32_t style, int font) override {
        drawn.push_back(
            {target.pixels, target.width, target.height, rect, std::u16string(text), colour, style, font});
    }

    std::vector<FontSpec> fonts;
    std::vector<DrawnText> drawn;
};
