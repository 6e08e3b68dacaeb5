// The one translation unit that holds stb_truetype.
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include "toolkit/core/text/TrueTypeFace.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cmath>
#include <cstring>
#include <utility>

#include "toolkit/core/archive/FileReader.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// Font files are a few MiB; a CJK collection may reach some tens.
constexpr size_t kLargestFontFile = 64u * 1024u * 1024u;
// stb_truetype's recommended curve flattening, in pixels.
constexpr float kFlatness = 0.35f;

constexpr uint32_t kTableDirectoryOffset = 12;
constexpr uint32_t kTableRecordSize = 16;
constexpr uint32_t kWinAscentOffset = 74;  // in the OS/2 table
constexpr uint32_t kWinDescentOffset = 76;

uint32_t BigEndian16(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | p[1];
}
uint32_t BigEndian32(const uint8_t* p) {
    return BigEndian16(p) << 16 | BigEndian16(p + 2);
}

struct ShapeReleaser {
    const stbtt_fontinfo* info;
    void operator()(stbtt_vertex* vertices) const { stbtt_FreeShape(info, vertices); }
};

}  // namespace

std::unique_ptr<TrueTypeFace> TrueTypeFace::Load(const std::string& utf8Path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(Utf8ToUtf16(utf8Path), kLargestFontFile, bytes)) return nullptr;
    return FromBytes(std::move(bytes));
}

std::unique_ptr<TrueTypeFace> TrueTypeFace::FromBytes(std::vector<uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    std::unique_ptr<TrueTypeFace> face(new TrueTypeFace());
    face->m_bytes = std::move(bytes);
    const int offset = stbtt_GetFontOffsetForIndex(face->m_bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->m_info, face->m_bytes.data(), offset)) return nullptr;
    face->ReadWindowsMetrics();
    return face;
}

// GDI's text metrics come from the OS/2 table's Windows ascent and descent; stb_truetype
// offers only the typographic values there, so the two fields are read here.
void TrueTypeFace::ReadWindowsMetrics() {
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&m_info, &ascent, &descent, &lineGap);
    m_ascent = ascent;
    m_descent = -descent;

    const size_t size = m_bytes.size();
    const auto fontStart = static_cast<size_t>(m_info.fontstart);
    if (fontStart + kTableDirectoryOffset > size) return;
    const uint32_t tableCount = BigEndian16(m_bytes.data() + fontStart + 4);
    for (uint32_t i = 0; i < tableCount; ++i) {
        const size_t record = fontStart + kTableDirectoryOffset + size_t{i} * kTableRecordSize;
        if (record + kTableRecordSize > size) return;
        if (std::memcmp(m_bytes.data() + record, "OS/2", 4) != 0) continue;
        const size_t table = BigEndian32(m_bytes.data() + record + 8);
        if (table + kWinDescentOffset + 2 > size) return;
        m_ascent = static_cast<int>(BigEndian16(m_bytes.data() + table + kWinAscentOffset));
        m_descent = static_cast<int>(BigEndian16(m_bytes.data() + table + kWinDescentOffset));
        return;
    }
}

int TrueTypeFace::GlyphIndex(char32_t codePoint) const {
    return stbtt_FindGlyphIndex(&m_info, static_cast<int>(codePoint));
}

float TrueTypeFace::ScaleForEm(float emPixels) const {
    return stbtt_ScaleForMappingEmToPixels(&m_info, emPixels);
}

float TrueTypeFace::EmForCellHeight(int cellPixels) const {
    const int cellUnits = m_ascent + m_descent;
    if (cellUnits <= 0) return static_cast<float>(cellPixels);
    return static_cast<float>(cellPixels) / (static_cast<float>(cellUnits) * ScaleForEm(1.0f));
}

int TrueTypeFace::AdvanceUnits(int glyph) const {
    int advance = 0;
    int leftBearing = 0;
    stbtt_GetGlyphHMetrics(&m_info, glyph, &advance, &leftBearing);
    return advance;
}

RECT TrueTypeFace::GlyphBox(int glyph, float scale) const {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetGlyphBitmapBox(&m_info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    return RECT{x0, y0, x1, y1};
}

void TrueTypeFace::Rasterize(int glyph, float scale, const RECT& window, uint8_t* coverage) const {
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (width <= 0 || height <= 0) return;
    std::memset(coverage, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    stbtt_vertex* rawVertices = nullptr;
    const int vertexCount = stbtt_GetGlyphShape(&m_info, glyph, &rawVertices);
    const std::unique_ptr<stbtt_vertex, ShapeReleaser> vertices(rawVertices, ShapeReleaser{&m_info});
    if (vertexCount <= 0 || !vertices) return;
    // The bitmap's origin is the window's corner: stb_truetype translates the outline by
    // the offsets and clips it to the bitmap, so only the window is filled.
    //
    // Outline edges that end above the window are cut off at its top only when the window
    // does not start on the baseline (stb_truetype tells a cut window by a y offset other
    // than 0). A window starting on the baseline of a glyph that reaches above it would get
    // those edges whole: a wrong first row, and an assertion in builds that keep them. Such
    // a window is rasterised from one row higher, and that row left out.
    if (window.top == 0 && GlyphBox(glyph, scale).top < 0) {
        std::vector<uint8_t> taller(static_cast<size_t>(width) * static_cast<size_t>(height + 1), 0);
        stbtt__bitmap bitmap{width, height + 1, width, taller.data()};
        stbtt_Rasterize(&bitmap, kFlatness, vertices.get(), vertexCount, scale, scale, 0.0f, 0.0f,
                        window.left, -1, 1, nullptr);
        std::memcpy(coverage, taller.data() + width,
                    static_cast<size_t>(width) * static_cast<size_t>(height));
        return;
    }
    stbtt__bitmap bitmap{width, height, width, coverage};
    stbtt_Rasterize(&bitmap, kFlatness, vertices.get(), vertexCount, scale, scale, 0.0f, 0.0f, window.left,
                    window.top, 1, nullptr);
}
