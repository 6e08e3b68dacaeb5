#include "launcher/ServiceAddressPolicy.h"

#include <array>

namespace {

constexpr std::array<std::u16string_view, 2> kWebSchemes = {u"http://", u"https://"};

char16_t LowerAscii(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Units that end an argument on a command line, or have no place in an address at all.
bool BreaksOutOfAddress(char16_t unit) {
    return unit <= u' ' || unit == u'\x7F' || unit == u'"';
}

// The first unit after "scheme://" must begin a host: "http:///path" and "http://?x" name
// none, and handlers guess wildly at what they mean.
bool BeginsHost(char16_t unit) {
    return unit != u'/' && unit != u'\\' && unit != u'?' && unit != u'#';
}

}  // namespace

bool IsOpenableServiceAddress(std::u16string_view address) {
    for (const char16_t unit : address) {
        if (BreaksOutOfAddress(unit)) return false;
    }
    for (const std::u16string_view scheme : kWebSchemes) {
        if (!StartsWithIgnoringAsciiCase(address, scheme)) continue;
        return address.size() > scheme.size() && BeginsHost(address[scheme.size()]);
    }
    return false;
}
