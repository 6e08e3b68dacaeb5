#pragma once

#include <windows.h>

#include <vector>

#include "toolkit/core/text/TextRenderer.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// Text for a window's controls, rasterised by GDI and blended onto the paint surface. GDI
// draws into a private coverage bitmap (white on black) rather than onto the surface itself,
// because it would clear the alpha of every pixel it touches and so punch holes into windows
// with a per-pixel transparent background.
class GdiTextRenderer : public ITextRenderer {
public:
    GdiTextRenderer();

    void AddFont(const FontSpec& declared) override;
    int GetFontCount() const override { return static_cast<int>(m_fonts.size()); }
    int GetLineHeight(int font) override;
    void DrawText(Surface& target, const RECT& rect, std::u16string_view text, uint32_t colour,
                  uint32_t style, int font) override;

private:
    HFONT FontAt(int index) const;
    bool EnsureScratch(int width, int height);

    UniqueFont m_defaultFont;
    std::vector<UniqueFont> m_fonts;
    UniqueBitmap m_scratch;
    uint32_t* m_scratchBits = nullptr;
    int m_scratchWidth = 0;
    int m_scratchHeight = 0;
    // Declared after the objects it draws with, so that it is deleted before them: the scratch
    // bitmap stays selected into it, and a selected bitmap cannot be deleted.
    UniqueMemoryDc m_dc;
};
