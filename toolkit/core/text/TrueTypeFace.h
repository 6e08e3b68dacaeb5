#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <stb_truetype.h>
#include "toolkit/core/controls/Geometry.h"

// One font file read into memory and opened with stb_truetype (the first face of a
// collection). Glyph boxes and rasterising are in pixels with y growing downwards, relative
// to the glyph's origin on the baseline.
class TrueTypeFace {
public:
    // Null when the file cannot be read or is no font.
    static std::unique_ptr<TrueTypeFace> Load(const std::string& utf8Path);
    // The same for a font file already read; null when it is no font.
    static std::unique_ptr<TrueTypeFace> FromBytes(std::vector<uint8_t> bytes);

    TrueTypeFace(const TrueTypeFace&) = delete;
    TrueTypeFace& operator=(const TrueTypeFace&) = delete;

    // 0 when the face has no glyph for the code point.
    int GlyphIndex(char32_t codePoint) const;
    // Scale from font units to pixels for an em of that many pixels.
    float ScaleForEm(float emPixels) const;
    // The em in pixels at which ascent plus descent (the cell) is that many pixels.
    float EmForCellHeight(int cellPixels) const;
    // The Windows ascent and descent (OS/2 usWinAscent, usWinDescent), in font units; the
    // horizontal header's when the face has no OS/2 table.
    int AscentUnits() const { return m_ascent; }
    int DescentUnits() const { return m_descent; }
    int AdvanceUnits(int glyph) const;
    RECT GlyphBox(int glyph, float scale) const;
    // Fills coverage (window's width times height bytes, rows top-down) with the part window
    // of the glyph, window given in glyph box coordinates. Only the window is rasterised, so
    // a glyph much larger than what shows costs no more memory than what shows.
    void Rasterize(int glyph, float scale, const RECT& window, uint8_t* coverage) const;

private:
    TrueTypeFace() = default;
    void ReadWindowsMetrics();

    std::vector<uint8_t> m_bytes;
    stbtt_fontinfo m_info{};
    int m_ascent = 0;
    int m_descent = 0;
};
