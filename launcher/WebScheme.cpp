/*
 * Measures a leading web scheme by comparing the address with each known prefix, whatever the case
 * of its ASCII letters.
 */
#include "launcher/WebScheme.h"

#include <array>

namespace {

constexpr std::array<std::u16string_view, 2> kWebSchemes = {u"http://", u"https://"};

char16_t LowerAscii(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is folded, so the entries of kWebSchemes must stay lower case: a capital
        // there would never match.
        if (LowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::size_t WebSchemeLength(std::u16string_view address) {
    for (const std::u16string_view scheme : kWebSchemes) {
        if (StartsWithIgnoringAsciiCase(address, scheme)) return scheme.size();
    }
    return 0;
}
