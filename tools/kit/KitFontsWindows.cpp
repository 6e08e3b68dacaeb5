#include "tools/kit/KitFonts.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kit/KitFontResources.h"

namespace {

struct CarriedFont {
    std::string_view name;
    int resource;
};
constexpr CarriedFont kCarriedFonts[] = {
    {"DejaVuSans.ttf", MC_KIT_FONT_REGULAR},        {"DejaVuSans-Bold.ttf", MC_KIT_FONT_BOLD},
    {"DejaVuSans-Oblique.ttf", MC_KIT_FONT_ITALIC}, {"DejaVuSans-BoldOblique.ttf", MC_KIT_FONT_BOLD_ITALIC},
    {"wqy-microhei.ttc", MC_KIT_FONT_CJK},
};

// The bytes of a font the executable carries.
bool ReadCarriedFont(const std::string& name, std::vector<uint8_t>& bytes) {
    for (const CarriedFont& font : kCarriedFonts) {
        if (font.name != name) continue;
        HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(font.resource), RT_RCDATA);
        HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
        const void* data = loaded ? ::LockResource(loaded) : nullptr;
        const DWORD size = found ? ::SizeofResource(nullptr, found) : 0;
        if (!data || size == 0) return false;
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.assign(first, first + size);
        return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<TrueTypeTextRenderer> MakeKitTextRenderer() {
    TrueTypeFontFiles carried{std::string(kCarriedFonts[0].name), std::string(kCarriedFonts[1].name),
                              std::string(kCarriedFonts[2].name), std::string(kCarriedFonts[3].name),
                              std::string(kCarriedFonts[4].name)};
    return std::make_unique<TrueTypeTextRenderer>(std::move(carried), ReadCarriedFont);
}
