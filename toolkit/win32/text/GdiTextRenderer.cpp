#include "toolkit/win32/text/GdiTextRenderer.h"

#include <algorithm>
#include <utility>

#include "toolkit/win32/text/WideText.h"

static_assert(kTextCenter == DT_CENTER && kTextRight == DT_RIGHT && kTextVCenter == DT_VCENTER &&
                  kTextBottom == DT_BOTTOM && kTextSingleLine == DT_SINGLELINE &&
                  kTextNoPrefix == DT_NOPREFIX && kTextEndEllipsis == DT_END_ELLIPSIS,
              "text style flags are handed to DrawTextW unchanged");

namespace {

// Every font of a window starts from the system's default GUI font.
LOGFONTW DefaultGuiLogFont() {
    LOGFONTW font = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    font.lfCharSet = DEFAULT_CHARSET;
    return font;
}

// A layout's bold adds the bold weight to the default font's weight.
constexpr LONG kBoldWeightIncrease = FW_BOLD;
constexpr size_t kMaxFaceLength = LF_FACESIZE - 1;

}  // namespace

GdiTextRenderer::GdiTextRenderer() : m_dc(::CreateCompatibleDC(nullptr)) {
    LOGFONTW font = DefaultGuiLogFont();
    m_defaultFont.Reset(::CreateFontIndirectW(&font));
}

void GdiTextRenderer::AddFont(const FontSpec& declared) {
    LOGFONTW font = DefaultGuiLogFont();
    const size_t length = std::min(declared.face.size(), kMaxFaceLength);
    std::copy_n(declared.face.data(), length, font.lfFaceName);
    font.lfFaceName[length] = L'\0';
    font.lfHeight = -declared.size;
    if (declared.bold) font.lfWeight += kBoldWeightIncrease;
    font.lfItalic = declared.italic ? TRUE : FALSE;
    m_fonts.emplace_back(::CreateFontIndirectW(&font));
}

HFONT GdiTextRenderer::FontAt(int index) const {
    if (index >= 0 && index < static_cast<int>(m_fonts.size()) && m_fonts[static_cast<size_t>(index)]) {
        return m_fonts[static_cast<size_t>(index)].Get();
    }
    return m_defaultFont.Get();
}

int GdiTextRenderer::GetLineHeight(int font) {
    if (!m_dc) return 0;
    const ScopedSelection selection(m_dc.Get(), FontAt(font));
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(m_dc.Get(), &metrics);
    return metrics.tmHeight;
}

bool GdiTextRenderer::EnsureScratch(int width, int height) {
    if (m_scratch && width <= m_scratchWidth && height <= m_scratchHeight) return true;
    const int w = std::max(width, m_scratchWidth);
    const int h = std::max(height, m_scratchHeight);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(m_dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return false;
    // The scratch stays selected for the DC's life; selecting the new one deselects the old
    // one, which can then be deleted.
    ::SelectObject(m_dc.Get(), bitmap.Get());
    m_scratch = std::move(bitmap);
    m_scratchBits = static_cast<uint32_t*>(bits);
    m_scratchWidth = w;
    m_scratchHeight = h;
    return true;
}

void GdiTextRenderer::DrawText(Surface& target, const RECT& rect, std::u16string_view text, uint32_t colour,
                               uint32_t style, int font) {
    if (text.empty() || target.IsEmpty() || !m_dc) return;
    // The part of the text rectangle that lies on the surface.
    const int left = std::max<int>(rect.left, 0);
    const int top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, target.width);
    const int bottom = std::min<int>(rect.bottom, target.height);
    if (left >= right || top >= bottom) return;
    const int width = right - left;
    const int height = bottom - top;
    if (!EnsureScratch(width, height)) return;

    // Coverage: white text on black, laid out in the full text rectangle so alignment is the
    // same as drawing straight onto the surface.
    for (int y = 0; y < height; ++y)
        std::fill_n(m_scratchBits + static_cast<ptrdiff_t>(y) * m_scratchWidth, width, 0u);
    {
        const HDC dc = m_dc.Get();
        const ScopedSelection selection(dc, FontAt(font));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        RECT box = {rect.left - left, rect.top - top, rect.right - left, rect.bottom - top};
        const RECT clip = {0, 0, width, height};
        ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &box,
                    style | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectClipRgn(dc, nullptr);
    }
    ::GdiFlush();

    // Only red, green and blue of the colour count; the coverage is the alpha of the text.
    const uint32_t red = (colour >> 16) & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = colour & 0xFF;
    for (int y = 0; y < height; ++y) {
        const uint32_t* coverageRow = m_scratchBits + static_cast<ptrdiff_t>(y) * m_scratchWidth;
        uint32_t* row = target.Row(top + y) + left;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = coverageRow[x];
            const uint32_t a = std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
            if (a == 0) continue;
            const uint32_t d = row[x];
            const uint32_t inverse = 255 - a;
            auto mix = [&](uint32_t source, int shift) {
                return (source * a + ((d >> shift) & 0xFF) * inverse + 127) / 255;
            };
            row[x] = (mix(255, 24) << 24) | (mix(red, 16) << 16) | (mix(green, 8) << 8) | mix(blue, 0);
        }
    }
}
