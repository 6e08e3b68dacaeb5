/*
 * Shortens a tray tip to what its field holds, keeping surrogate pairs whole.
 */
#include "launcher/TrayTip.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string_view FitTrayTip(std::u16string_view tip) {
    constexpr size_t kMaxUnits = kTrayTipCapacity - 1;
    if (tip.size() <= kMaxUnits) return tip;
    size_t length = kMaxUnits;
    // With 128 units, tip[126] and tip[127] are tested; a pair there leaves 126.
    if (IsHighSurrogate(tip[length - 1]) && IsLowSurrogate(tip[length])) --length;
    return tip.substr(0, length);
}
