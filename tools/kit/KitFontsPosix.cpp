#include "tools/kit/KitFonts.h"

std::unique_ptr<TrueTypeTextRenderer> MakeKitTextRenderer() {
    return std::make_unique<TrueTypeTextRenderer>(TrueTypeFontFiles::Debian());
}
