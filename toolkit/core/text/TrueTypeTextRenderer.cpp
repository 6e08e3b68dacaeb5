#include "toolkit/core/text/TrueTypeTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/RowCompositing.h"
#include "toolkit/core/text/GlyphCoverageCache.h"
#include "toolkit/core/text/TrueTypeFace.h"

namespace {

constexpr int kDefaultFontSize = 12;
// The largest em or cell height drawn, in pixels: taller than any screen, and small enough
// that a line's metrics and advances stay far inside an int. A layout may declare any size;
// a larger one draws at this one.
constexpr int kLargestFontSize = 4096;
// A line is laid out up to this far right and no further: no surface is that wide, and the
// sum of many wide advances could otherwise leave the range of an int.
constexpr int kFarthestGlyphStart = 1 << 24;
constexpr char32_t kEllipsisDot = u'.';  // DrawText ends a cut line with three of them
constexpr int kEllipsisDots = 3;
constexpr char16_t kPrefixMark = u'&';
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

constexpr const char* kDejaVuDirectory = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kMicroHeiFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// One character of a line after prefix processing.
struct LineCharacter {
    char32_t codePoint;
    bool underlined;
};

// A character placed on the line.
struct PlacedGlyph {
    const TrueTypeFace* face;
    float scale;
    int glyph;
    int x;        // pen position from the line's start
    int advance;  // whole pixels, as GDI's hinted widths
    bool underlined;
};

// UTF-16 to code points; an unpaired surrogate is U+FFFD. Without kTextNoPrefix, "&&" is
// one "&", and "&" marks the next character to be underlined (a final "&" marks nothing).
void ReadLine(std::u16string_view text, bool prefixes, std::vector<LineCharacter>& out) {
    out.clear();
    bool underlineNext = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (prefixes && unit == kPrefixMark) {
            if (i + 1 < text.size() && text[i + 1] == kPrefixMark) {
                out.push_back({kPrefixMark, false});
                ++i;
            } else {
                underlineNext = true;
            }
            continue;
        }
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codePoint = kReplacementCharacter;
        }
        out.push_back({codePoint, underlineNext});
        underlineNext = false;
    }
}

}  // namespace

TrueTypeFontFiles TrueTypeFontFiles::Debian() {
    const std::string dejaVu = kDejaVuDirectory;
    return TrueTypeFontFiles{dejaVu + "DejaVuSans.ttf", dejaVu + "DejaVuSans-Bold.ttf",
                             dejaVu + "DejaVuSans-Oblique.ttf", dejaVu + "DejaVuSans-BoldOblique.ttf",
                             kMicroHeiFile};
}

struct TrueTypeTextRenderer::Impl {
    // A font of the window: the faces to try for each glyph, its scale in each, and its
    // vertical metrics in pixels.
    struct Font {
        std::vector<const TrueTypeFace*> faces;
        std::vector<float> scales;
        int ascent = 0;
        int descent = 0;
    };

    Impl(TrueTypeFontFiles fontFiles, TrueTypeFontReader fontReader)
        : files(std::move(fontFiles)), read(std::move(fontReader)) {}

    // Faces are read once per renderer; a file that failed is not read again.
    const TrueTypeFace* FaceOf(const std::string& path) {
        if (path.empty()) return nullptr;
        auto found = faces.find(path);
        if (found == faces.end()) found = faces.emplace(path, LoadFace(path)).first;
        return found->second.get();
    }

    std::unique_ptr<TrueTypeFace> LoadFace(const std::string& path) const {
        if (!read) return TrueTypeFace::Load(path);
        std::vector<uint8_t> bytes;
        if (!read(path, bytes)) return nullptr;
        return TrueTypeFace::FromBytes(std::move(bytes));
    }

    Font MakeFont(const FontSpec& declared) {
        const std::string& latin = declared.bold ? (declared.italic ? files.boldItalic : files.bold)
                                                 : (declared.italic ? files.italic : files.regular);
        Font font;
        const std::string* const candidates[] = {&latin, &files.regular, &files.cjk};
        for (const std::string* path : candidates) {
            const TrueTypeFace* face = FaceOf(*path);
            if (face && std::find(font.faces.begin(), font.faces.end(), face) == font.faces.end()) {
                font.faces.push_back(face);
            }
        }
        if (font.faces.empty()) return font;
        const TrueTypeFace& primary = *font.faces.front();
        // GDI's sign convention: a positive size is the em, a negative one the cell.
        const int size = std::clamp(declared.size == 0 ? kDefaultFontSize : declared.size, -kLargestFontSize,
                                    kLargestFontSize);
        const float em = size > 0 ? static_cast<float>(size) : primary.EmForCellHeight(-size);
        for (const TrueTypeFace* face : font.faces) font.scales.push_back(face->ScaleForEm(em));
        const float scale = font.scales.front();
        font.ascent = static_cast<int>(std::lround(primary.AscentUnits() * scale));
        font.descent = static_cast<int>(std::lround(primary.DescentUnits() * scale));
        return font;
    }

    Font& FontAt(int index) {
        if (!defaultFont) defaultFont = std::make_unique<Font>(MakeFont(FontSpec{}));
        if (index < 0 || static_cast<size_t>(index) >= declaredFonts.size()) return *defaultFont;
        if (!fonts[static_cast<size_t>(index)]) {
            fonts[static_cast<size_t>(index)] =
                std::make_unique<Font>(MakeFont(declaredFonts[static_cast<size_t>(index)]));
        }
        return *fonts[static_cast<size_t>(index)];
    }

    PlacedGlyph Place(const Font& font, const LineCharacter& character, int x) const {
        size_t chosen = 0;
        int glyph = 0;
        for (size_t i = 0; i < font.faces.size(); ++i) {
            glyph = font.faces[i]->GlyphIndex(character.codePoint);
            if (glyph != 0) {
                chosen = i;
                break;
            }
        }
        // No face has it: the primary face's missing-glyph box stands in, as on Windows.
        const TrueTypeFace* face = font.faces[chosen];
        const float scale = font.scales[chosen];
        const int advance = static_cast<int>(std::lround(face->AdvanceUnits(glyph) * scale));
        return PlacedGlyph{face, scale, glyph, x, advance, character.underlined};
    }

    // Places the characters and returns the line's width.
    int Layout(const Font& font, const std::vector<LineCharacter>& characters,
               std::vector<PlacedGlyph>& out) const {
        out.clear();
        int x = 0;
        for (const LineCharacter& character : characters) {
            if (x > kFarthestGlyphStart) break;
            out.push_back(Place(font, character, x));
            x += out.back().advance;
        }
        return x;
    }

    // Cuts a line too wide for width back to the longest start that leaves room for "...".
    int EndWithEllipsis(const Font& font, std::vector<PlacedGlyph>& glyphs, int width) const {
        const LineCharacter dot{kEllipsisDot, false};
        const int dotsWidth = kEllipsisDots * Place(font, dot, 0).advance;
        size_t keep = 0;
        while (keep < glyphs.size() && glyphs[keep].x + glyphs[keep].advance + dotsWidth <= width) ++keep;
        glyphs.resize(keep);
        int x = keep ? glyphs.back().x + glyphs.back().advance : 0;
        for (int i = 0; i < kEllipsisDots; ++i) {
            glyphs.push_back(Place(font, dot, x));
            x += glyphs.back().advance;
        }
        return x;
    }

    void BlendCoverageRow(uint32_t* dst, const uint8_t* cover, size_t count, uint32_t rgb) {
        if (sourceRow.size() < count) sourceRow.resize(count);
        const uint32_t red = (rgb >> 16) & 0xFF;
        const uint32_t green = (rgb >> 8) & 0xFF;
        const uint32_t blue = rgb & 0xFF;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t c = cover[i];
            sourceRow[i] = c << 24 | DivideBy255Rounded(red * c) << 16 | DivideBy255Rounded(green * c) << 8 |
                           DivideBy255Rounded(blue * c);
        }
        BlendRowOver(dst, sourceRow.data(), count);
    }

    void DrawGlyph(Surface& target, const RECT& clip, const PlacedGlyph& placed, int originX, int baseline,
                   uint32_t rgb) {
        const GlyphCoverageCache::Glyph& glyph = glyphCache.Find(*placed.face, placed.glyph, placed.scale);
        const RECT& box = glyph.box;
        const RECT onSurface{box.left + originX, box.top + baseline, box.right + originX,
                             box.bottom + baseline};
        const RECT visible = ClipRect(onSurface, clip);
        if (!HasArea(visible)) return;
        const auto width = static_cast<size_t>(RectWidth(visible));
        const auto height = static_cast<size_t>(RectHeight(visible));
        const bool whole = visible.left == onSurface.left && visible.top == onSurface.top &&
                           visible.right == onSurface.right && visible.bottom == onSurface.bottom;
        const uint8_t* rows = nullptr;
        if (whole && glyph.IsKept()) {
            rows = glyph.coverage.data();
        } else {
            // Only what shows is rasterised: a cut glyph may come out a rounding step away from
            // the same part of the whole one, so it never comes from the cache.
            const RECT window{visible.left - originX, visible.top - baseline, visible.right - originX,
                              visible.bottom - baseline};
            if (coverage.size() < width * height) coverage.resize(width * height);
            placed.face->Rasterize(placed.glyph, placed.scale, window, coverage.data());
            rows = coverage.data();
        }
        for (size_t row = 0; row < height; ++row) {
            uint32_t* dst = target.Row(visible.top + static_cast<int>(row)) + visible.left;
            BlendCoverageRow(dst, rows + row * width, width, rgb);
        }
    }

    void DrawUnderline(Surface& target, const RECT& clip, int left, int right, int y, uint32_t rgb) {
        const RECT visible = ClipRect(RECT{left, y, right, y + 1}, clip);
        if (!HasArea(visible)) return;
        const auto width = static_cast<size_t>(RectWidth(visible));
        if (coverage.size() < width) coverage.resize(width);
        std::fill(coverage.begin(), coverage.begin() + static_cast<ptrdiff_t>(width), uint8_t{0xFF});
        BlendCoverageRow(target.Row(y) + visible.left, coverage.data(), width, rgb);
    }

    TrueTypeFontFiles files;
    TrueTypeFontReader read;  // empty: the files are read from disk
    std::map<std::string, std::unique_ptr<TrueTypeFace>> faces;
    GlyphCoverageCache glyphCache;
    std::vector<FontSpec> declaredFonts;
    std::vector<std::unique_ptr<Font>> fonts;  // made on first use, one per declared font
    std::unique_ptr<Font> defaultFont;
    // Scratch reused from draw to draw.
    std::vector<LineCharacter> characters;
    std::vector<PlacedGlyph> glyphs;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> sourceRow;
};

TrueTypeTextRenderer::TrueTypeTextRenderer() : TrueTypeTextRenderer(TrueTypeFontFiles::Debian()) {}

TrueTypeTextRenderer::TrueTypeTextRenderer(TrueTypeFontFiles files)
    : m_impl(std::make_unique<Impl>(std::move(files), TrueTypeFontReader())) {}

TrueTypeTextRenderer::TrueTypeTextRenderer(TrueTypeFontFiles files, TrueTypeFontReader read)
    : m_impl(std::make_unique<Impl>(std::move(files), std::move(read))) {}

TrueTypeTextRenderer::~TrueTypeTextRenderer() = default;

void TrueTypeTextRenderer::AddFont(const FontSpec& declared) {
    m_impl->declaredFonts.push_back(declared);
    m_impl->fonts.emplace_back();
}

int TrueTypeTextRenderer::GetFontCount() const {
    return static_cast<int>(m_impl->declaredFonts.size());
}

int TrueTypeTextRenderer::GetLineHeight(int font) {
    const Impl::Font& chosen = m_impl->FontAt(font);
    return chosen.ascent + chosen.descent;
}

bool TrueTypeTextRenderer::HasFonts() {
    return !m_impl->FontAt(-1).faces.empty();
}

int TrueTypeTextRenderer::MeasureText(std::u16string_view text, uint32_t style, int font) {
    const Impl::Font& chosen = m_impl->FontAt(font);
    if (chosen.faces.empty()) return 0;
    ReadLine(text, (style & kTextNoPrefix) == 0, m_impl->characters);
    return m_impl->Layout(chosen, m_impl->characters, m_impl->glyphs);
}

void TrueTypeTextRenderer::DrawText(Surface& target, const RECT& rect, std::u16string_view text,
                                    uint32_t colour, uint32_t style, int font) {
    if (text.empty() || target.IsEmpty()) return;
    const RECT clip = ClipRect(rect, RECT{0, 0, target.width, target.height});
    if (!HasArea(clip)) return;
    Impl& impl = *m_impl;
    const Impl::Font& chosen = impl.FontAt(font);
    if (chosen.faces.empty()) return;

    ReadLine(text, (style & kTextNoPrefix) == 0, impl.characters);
    int lineWidth = impl.Layout(chosen, impl.characters, impl.glyphs);
    const int64_t rectWidth = RectWidth(rect);
    if ((style & kTextEndEllipsis) && lineWidth > rectWidth) {
        lineWidth = impl.EndWithEllipsis(chosen, impl.glyphs,
                                         static_cast<int>(std::min<int64_t>(rectWidth, INT32_MAX)));
    }

    int64_t left = rect.left;
    if (style & kTextRight)
        left = int64_t{rect.right} - lineWidth;
    else if (style & kTextCenter)
        left = rect.left + (rectWidth - lineWidth) / 2;
    const int lineHeight = chosen.ascent + chosen.descent;
    int64_t top = rect.top;
    // As with DrawText, vertical placement needs a single line.
    if (style & kTextSingleLine) {
        if (style & kTextBottom)
            top = int64_t{rect.bottom} - lineHeight;
        else if (style & kTextVCenter)
            top = rect.top + (RectHeight(rect) - lineHeight) / 2;
    }
    // Beyond the 32-bit range nothing could show anyway.
    if (left < INT32_MIN / 2 || left > INT32_MAX / 2 || top < INT32_MIN / 2 || top > INT32_MAX / 2) return;
    const int baseline = static_cast<int>(top) + chosen.ascent;
    const uint32_t rgb = colour & kColourMask;

    for (const PlacedGlyph& placed : impl.glyphs) {
        const int originX = static_cast<int>(left) + placed.x;
        impl.DrawGlyph(target, clip, placed, originX, baseline, rgb);
        if (placed.underlined)
            impl.DrawUnderline(target, clip, originX, originX + placed.advance, baseline + 1, rgb);
    }
}
